#include "platform/number_text.h"

namespace bt {

std::string GroupedNumber(std::uint64_t n, const NumberFormat& format) {
  const std::string digits = std::to_string(n);
  if (format.grouping <= 0) return digits;
  const std::size_t g = static_cast<std::size_t>(format.grouping);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % g == 0) out += format.thousands;
    out += digits[i];
  }
  return out;
}

std::string TwoDecimals(std::uint64_t hundredths, const NumberFormat& format, bool grouped) {
  const std::uint64_t whole = hundredths / 100, cents = hundredths % 100;
  std::string out = grouped ? GroupedNumber(whole, format) : std::to_string(whole);
  out += format.decimal;
  out += static_cast<char>('0' + cents / 10);
  out += static_cast<char>('0' + cents % 10);
  return out;
}

}  // namespace bt
