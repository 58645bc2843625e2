// Text conversions at the program's edges: every byte string must survive the trips
// that the registry and the ANSI functions put it through.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/text.h"

namespace {

// Strict UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool ValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < n; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000)) return false;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

bool HasUnpairedSurrogate(std::u16string_view w) {
  for (size_t i = 0; i < w.size(); ++i) {
    bool high = w[i] >= 0xD800 && w[i] <= 0xDBFF, low = w[i] >= 0xDC00 && w[i] <= 0xDFFF;
    if (high && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
      ++i;
    } else if (high || low) {
      return true;
    }
  }
  return false;
}

// Lower case of an ANSI (Windows-1252) byte: the reference for comparing names that
// the program stores in the code page.
unsigned char AnsiLower(unsigned char b) {
  if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7)) return static_cast<unsigned char>(b + 32);
  if (b == 0x8A || b == 0x8C || b == 0x8E) return static_cast<unsigned char>(b + 0x10);
  if (b == 0x9F) return 0xFF;
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Any byte is an ANSI character, and each comes back as itself.
  std::string fromAnsi = bt::AnsiToUtf8(bytes);
  FUZZ_CHECK(ValidUtf8(fromAnsi));
  FUZZ_CHECK(bt::FitsAnsi(fromAnsi));
  FUZZ_CHECK(bt::Utf8ToAnsi(fromAnsi) == bytes);

  // Arbitrary bytes read as UTF-8: the conversions never produce malformed text, and
  // well-formed text is kept exactly.
  bool valid = ValidUtf8(bytes);
  std::u16string wide = bt::Utf8ToUtf16(bytes);
  FUZZ_CHECK(!HasUnpairedSurrogate(wide));
  std::string back = bt::Utf16ToUtf8(wide);
  FUZZ_CHECK(ValidUtf8(back));
  if (valid) FUZZ_CHECK(back == bytes);

  std::string ansi = bt::Utf8ToAnsi(bytes);
  FUZZ_CHECK(ansi.size() <= bytes.size());
  if (valid && bt::FitsAnsi(bytes)) FUZZ_CHECK(bt::AnsiToUtf8(ansi) == bytes);
  if (!valid) FUZZ_CHECK(!bt::FitsAnsi(bytes));

  // The same bytes as UTF-16LE units (as a registry value might hold them).
  std::u16string units;
  for (size_t i = 0; i + 1 < size; i += 2) units += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  std::string fromWide = bt::Utf16ToUtf8(units);
  FUZZ_CHECK(ValidUtf8(fromWide));
  if (!HasUnpairedSurrogate(units)) FUZZ_CHECK(bt::Utf8ToUtf16(fromWide) == units);

  // REG_SZ and REG_MULTI_SZ forms.
  std::vector<std::uint8_t> sz = bt::ToRegSz(bytes);
  FUZZ_CHECK(sz.size() % 2 == 0 && sz.size() >= 2 && sz[sz.size() - 1] == 0 && sz[sz.size() - 2] == 0);
  if (valid && bytes.find('\0') == std::string_view::npos) FUZZ_CHECK(bt::FromRegSz(sz) == bytes);
  std::vector<std::uint8_t> raw(data, data + size);
  FUZZ_CHECK(ValidUtf8(bt::FromRegSz(raw)));
  for (const auto& item : bt::FromRegMultiSz(raw)) FUZZ_CHECK(!item.empty() && ValidUtf8(item));

  if (valid) {
    std::vector<std::string> items;
    for (auto& part : bt::Split(bytes, '\0'))
      if (!part.empty()) items.push_back(part);
    FUZZ_CHECK(bt::FromRegMultiSz(bt::ToRegMultiSz(items)) == items);

    // Case folding: stable, symmetric, and blind to ASCII case.
    std::string folded = bt::FoldCase(bytes);
    FUZZ_CHECK(ValidUtf8(folded));
    FUZZ_CHECK(bt::FoldCase(folded) == folded);
    FUZZ_CHECK(bt::IEquals(bytes, folded) && bt::IEquals(folded, bytes));
    std::string upper(bytes);
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    FUZZ_CHECK(bt::IEquals(upper, bytes));
    FUZZ_CHECK(bt::IStartsWith(bytes, upper.substr(0, upper.size() / 2)) ||
               !ValidUtf8(upper.substr(0, upper.size() / 2)));
  }

  // Names in the code page compare as the code page's own case rules say, both ways.
  std::string lowered(bytes);
  for (char& c : lowered) c = static_cast<char>(AnsiLower(static_cast<unsigned char>(c)));
  FUZZ_CHECK(bt::IEquals(fromAnsi, bt::AnsiToUtf8(lowered)));
  if (size >= 2) {
    std::string_view a = bytes.substr(0, size / 2), b = bytes.substr(size / 2, size / 2);
    std::string la(a), lb(b);
    for (char& c : la) c = static_cast<char>(AnsiLower(static_cast<unsigned char>(c)));
    for (char& c : lb) c = static_cast<char>(AnsiLower(static_cast<unsigned char>(c)));
    FUZZ_CHECK(bt::IEquals(bt::AnsiToUtf8(a), bt::AnsiToUtf8(b)) == (la == lb));
  }

  std::string trimmed = bt::Trim(bytes);
  FUZZ_CHECK(trimmed.size() <= bytes.size() && bytes.find(trimmed) != std::string_view::npos);
  return 0;
}
