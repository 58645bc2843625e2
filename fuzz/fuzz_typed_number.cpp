// What a user types into a page's number box becomes a DWORD in the registry: any text
// is read as a number or refused, and a DWORD comes only from a number whose rounded
// value fits one (UBSan stops on a conversion that does not).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "kit/typed_number.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<double> d = bt::tweaks::TypedNumber(text);
  if (d) FUZZ_CHECK(std::isfinite(*d));
  std::optional<std::uint32_t> n = bt::tweaks::TypedDword(text);
  if (n) {
    FUZZ_CHECK(d.has_value());
    FUZZ_CHECK(static_cast<double>(*n) == std::nearbyint(*d));
    // The value reads back as itself, as the page shows it at the next open.
    FUZZ_CHECK(bt::tweaks::TypedDword(std::to_string(*n)) == n);
  } else if (d) {
    double r = std::nearbyint(*d);
    FUZZ_CHECK(r < 0.0 || r > 4294967295.0);
  }
  return 0;
}
