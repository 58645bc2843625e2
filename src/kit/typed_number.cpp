#include "kit/typed_number.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/text.h"

namespace bt::tweaks {

std::optional<double> TypedNumber(std::string_view text) {
  std::string t = Trim(text);
  // Decimal only: an optional sign, then digits with at most one decimal point. No
  // exponent, no hexadecimal, no thousands separators, no "inf" or "nan".
  std::string_view body = t;
  bool negative = false;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  int digits = 0, points = 0;
  for (char c : body) {
    if (c >= '0' && c <= '9') ++digits;
    else if (c == '.') ++points;
    else return std::nullopt;
  }
  if (digits == 0 || points > 1) return std::nullopt;
  double d = 0;
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), d, std::chars_format::fixed);
  if (ec != std::errc() || end != body.data() + body.size() || !std::isfinite(d)) return std::nullopt;
  return negative ? -d : d;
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
