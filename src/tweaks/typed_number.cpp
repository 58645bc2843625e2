#include "tweaks/typed_number.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/text.h"

namespace bt::tweaks {

std::optional<double> TypedNumber(std::string_view text) {
  std::string t = Trim(text);
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  double d = std::strtod(t.c_str(), &end);
  if (end == nullptr || *end != '\0' || !std::isfinite(d)) return std::nullopt;
  return d;
}

std::optional<std::uint32_t> TypedDword(std::string_view text) {
  std::optional<double> d = TypedNumber(text);
  if (!d) return std::nullopt;
  // The range is checked on the rounded double, before any conversion to an integer.
  double rounded = std::nearbyint(*d);
  if (!(rounded >= 0.0 && rounded <= 4294967295.0)) return std::nullopt;
  return static_cast<std::uint32_t>(rounded);
}

}  // namespace bt::tweaks
