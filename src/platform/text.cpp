#include "platform/text.h"

#include <array>

namespace bt {
namespace {

// Windows-1252 bytes 0x80..0x9F; the five unassigned bytes map to the same C1 code,
// as MultiByteToWideChar does, so every byte round-trips.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Decodes one code point; malformed bytes decode as U+FFFD one byte at a time.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  auto cont = [&](size_t k) -> int {
    if (i + k >= s.size()) return -1;
    auto c = static_cast<unsigned char>(s[i + k]);
    return (c & 0xC0) == 0x80 ? (c & 0x3F) : -1;
  };
  if (b < 0x80) {
    ++i;
    return b;
  }
  if ((b & 0xE0) == 0xC0) {
    int c1 = cont(1);
    char32_t cp = ((b & 0x1F) << 6) | static_cast<char32_t>(c1);
    if (c1 >= 0 && cp >= 0x80) {
      i += 2;
      return cp;
    }
  } else if ((b & 0xF0) == 0xE0) {
    int c1 = cont(1), c2 = c1 >= 0 ? cont(2) : -1;
    char32_t cp = ((b & 0x0F) << 12) | (static_cast<char32_t>(c1) << 6) | static_cast<char32_t>(c2);
    if (c1 >= 0 && c2 >= 0 && cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
      i += 3;
      return cp;
    }
  } else if ((b & 0xF8) == 0xF0) {
    int c1 = cont(1), c2 = c1 >= 0 ? cont(2) : -1, c3 = c2 >= 0 ? cont(3) : -1;
    char32_t cp = ((b & 0x07) << 18) | (static_cast<char32_t>(c1) << 12) |
                  (static_cast<char32_t>(c2) << 6) | static_cast<char32_t>(c3);
    if (c1 >= 0 && c2 >= 0 && c3 >= 0 && cp >= 0x10000 && cp <= 0x10FFFF) {
      i += 4;
      return cp;
    }
  }
  ++i;
  return 0xFFFD;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

int AnsiCode(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (size_t k = 0; k < kCp1252High.size(); ++k)
    if (kCp1252High[k] == cp) return static_cast<int>(0x80 + k);
  return -1;
}

char32_t FoldChar(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
  if (c >= 0x391 && c <= 0x3AB) return c + 32;   // Greek
  if (c >= 0x410 && c <= 0x42F) return c + 32;   // Cyrillic
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  // Latin Extended-A pairs upper and lower case even/odd, except in 0x139-0x148 and
  // 0x179-0x17E where the pairs start on odd codes; 0x178 is the capital of 0xFF.
  if (c >= 0x100 && c <= 0x137 && (c % 2) == 0 && c != 0x130) return c + 1;
  if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && (c % 2) == 1) return c + 1;
  if (c >= 0x14A && c <= 0x177 && (c % 2) == 0) return c + 1;
  if (c == 0x178) return 0xFF;
  return c;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t cp = NextCodePoint(s, i);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::size_t Utf8WholeLength(std::string_view s) {
  // The last lead byte, at most three continuation bytes back.
  std::size_t lead = s.size();
  for (std::size_t back = 1; back <= 4 && back <= s.size(); ++back) {
    auto b = static_cast<unsigned char>(s[s.size() - back]);
    if ((b & 0xC0) != 0x80) {
      lead = s.size() - back;
      break;
    }
  }
  if (lead == s.size()) return s.size();
  auto b = static_cast<unsigned char>(s[lead]);
  const std::size_t need = b >= 0xF0 && b < 0xF8 ? 4 : b >= 0xE0 && b < 0xF0 ? 3 : b >= 0xC0 && b < 0xE0 ? 2 : 1;
  return s.size() - lead < need ? lead : s.size();
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::string Utf8ToAnsi(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    int code = AnsiCode(NextCodePoint(s, i));
    out += static_cast<char>(code < 0 ? '?' : code);
  }
  return out;
}

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (char ch : ansi) {
    auto b = static_cast<unsigned char>(ch);
    AppendUtf8(out, (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : char32_t{b});
  }
  return out;
}

bool FitsAnsi(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    size_t start = i;
    char32_t cp = NextCodePoint(s, i);
    if (cp == 0xFFFD && !(i - start == 3)) return false;
    if (AnsiCode(cp) < 0) return false;
  }
  return true;
}

std::vector<std::uint8_t> ToRegSz(std::string_view utf8) {
  std::u16string w = Utf8ToUtf16(utf8);
  std::vector<std::uint8_t> out;
  out.reserve(w.size() * 2 + 2);
  for (char16_t c : w) {
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

namespace {
std::u16string BytesToU16(const std::vector<std::uint8_t>& bytes) {
  std::u16string w;
  w.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    w += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
  return w;
}
}  // namespace

std::string FromRegSz(const std::vector<std::uint8_t>& bytes) {
  std::u16string w = BytesToU16(bytes);
  if (auto nul = w.find(u'\0'); nul != std::u16string::npos) w.resize(nul);
  return Utf16ToUtf8(w);
}

std::vector<std::uint8_t> ToRegMultiSz(const std::vector<std::string>& items) {
  std::vector<std::uint8_t> out;
  for (const auto& item : items) {
    auto part = ToRegSz(item);
    out.insert(out.end(), part.begin(), part.end());
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

std::vector<std::string> FromRegMultiSz(const std::vector<std::uint8_t>& bytes) {
  std::u16string w = BytesToU16(bytes);
  std::vector<std::string> out;
  size_t start = 0;
  while (start < w.size()) {
    size_t nul = w.find(u'\0', start);
    if (nul == std::u16string::npos) nul = w.size();
    if (nul == start) break;  // the empty string ends the list
    out.push_back(Utf16ToUtf8(std::u16string_view(w).substr(start, nul - start)));
    start = nul + 1;
  }
  return out;
}

std::string FoldCase(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out += static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
      ++i;
      continue;
    }
    AppendUtf8(out, FoldChar(NextCodePoint(s, i)));
  }
  return out;
}

bool IEquals(std::string_view a, std::string_view b) {
  if (a.size() == b.size()) {
    bool ascii = true;
    for (size_t i = 0; i < a.size(); ++i) {
      auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
      if (x >= 0x80 || y >= 0x80) {
        ascii = false;
        break;
      }
      if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y)) return false;
    }
    if (ascii) return true;
  }
  return FoldCase(a) == FoldCase(b);
}

bool IStartsWith(std::string_view s, std::string_view prefix) {
  std::string fs = FoldCase(s), fp = FoldCase(prefix);
  return fs.compare(0, fp.size(), fp) == 0;
}

std::string Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t p = s.find(sep, start);
    out.emplace_back(s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
    if (p == std::string_view::npos) break;
    start = p + 1;
  }
  return out;
}

}  // namespace bt
