#pragma once
#include <cstdint>
#include <string>

#include "platform/system_facts.h"

namespace bt {

// A whole number with its digits grouped as the locale groups them ("1,234,567").
std::string GroupedNumber(std::uint64_t n, const NumberFormat& format);
// A count of hundredths as a number with two decimals in the locale's way ("1.23",
// "1,234.50" when grouped).
std::string TwoDecimals(std::uint64_t hundredths, const NumberFormat& format, bool grouped);

}  // namespace bt
