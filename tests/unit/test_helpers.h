#pragma once
#include <string>
#include <string_view>

#include "platform/text.h"

namespace bt::test {

// Text as regedit writes it: UTF-16LE behind a byte-order mark.
inline std::string Utf16WithBom(std::string_view utf8) {
  std::string out = "\xFF\xFE";
  for (char16_t c : Utf8ToUtf16(utf8)) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

}  // namespace bt::test
