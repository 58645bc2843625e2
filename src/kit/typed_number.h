#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace bt::tweaks {

// A number as the user types it into a text box (blanks around it allowed); nullopt when
// the text is not one, an empty text included. Decimal only: an optional sign, digits and
// at most one decimal point.
std::optional<double> TypedNumber(std::string_view text);

// A typed number as the DWORD a page writes for it: rounded half to even; nullopt when
// the text is not a number or its rounded value lies outside 0..4294967295 (a cast of
// such a value would be undefined, or wrap a negative number round to a huge one).
std::optional<std::uint32_t> TypedDword(std::string_view text);

}  // namespace bt::tweaks
