#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bt {

// Text is UTF-8 inside the program. These convert at the edges: UTF-16LE for the
// registry's stored form and the wide Win32 calls, the ANSI code page (Windows-1252)
// where a stored format or a byte limit counts ANSI bytes.
std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);
// How much of s is whole characters: s without a last character whose bytes have not all
// come yet (text arriving in pieces, converted piece by piece).
std::size_t Utf8WholeLength(std::string_view s);
// ANSI bytes (one char per byte) from UTF-8; a character outside the code page becomes '?'.
std::string Utf8ToAnsi(std::string_view s);
std::string AnsiToUtf8(std::string_view ansi);
// True when every character of s has an ANSI code.
bool FitsAnsi(std::string_view s);

// Registry text data: UTF-16LE bytes with a terminating NUL, and back (up to the first NUL).
std::vector<std::uint8_t> ToRegSz(std::string_view utf8);
std::string FromRegSz(const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ToRegMultiSz(const std::vector<std::string>& items);
std::vector<std::string> FromRegMultiSz(const std::vector<std::uint8_t>& bytes);

// Case-insensitive comparison as Windows compares key, value, service and file names.
std::string FoldCase(std::string_view s);
bool IEquals(std::string_view a, std::string_view b);
bool IStartsWith(std::string_view s, std::string_view prefix);

std::string Trim(std::string_view s);
std::vector<std::string> Split(std::string_view s, char sep);

}  // namespace bt
