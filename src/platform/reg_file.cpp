/*
 * Reads and writes the text of regedit .reg files. ParseRegFile decodes the bytes to UTF-8 with
 * Decode, which chooses UTF-16LE, UTF-8 or ANSI from the byte-order mark and the first line. It
 * then walks the lines, tracking the current key and whether the current section is REGEDIT4. Each
 * key line or value line becomes a RegFileOp, and the whole file is refused at the first fault,
 * with its line number. HkeyUsersEntries and MoveUserToCurrentUser work on the parsed operations
 * afterwards; FormatRegValue writes one value line back in the same syntax, and RegeditImportFiles
 * picks the files out of a silent regedit command line.
 */
#include "platform/reg_file.h"

#include <cstdio>
#include <optional>

#include "platform/text.h"

namespace bt {
namespace {

// A decoding failure: the 1-based line where the text stopped being readable, and why.
// ParseRegFile turns it into a RegFileError.
struct Refusal {
  int line;
  std::string reason;
};

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Only called after IsHexDigit has accepted c, so anything that is not a decimal digit or a
// lowercase letter is taken as uppercase A-F. Example: 'b' gives 11 and 'F' gives 15.
unsigned HexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  return static_cast<unsigned>(c - 'A' + 10);
}

// Strict UTF-8 check: the registry's text must survive the trip to UTF-16 unchanged.
bool ValidUtf8(std::string_view s, size_t* badAt) {
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte fixes the length: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3 and
    // 11110xxx gives 4. A stray continuation byte or 11111xxx gives 0 and fails, and so does a
    // sequence cut off by the end of the text, at its first byte.
    size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > s.size()) {
      *badAt = i;
      return false;
    }
    // The lead byte's payload bits start the code point, and each continuation byte then shifts in
    // six more bits.
    char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < n; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) {
        *badAt = i;
        return false;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms are refused; for example C0 80 decodes to 0, which is below 0x80. Values past
    // U+10FFFF and the surrogate range are refused too, since none of them becomes valid UTF-16.
    bool overlong = (n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      *badAt = i;
      return false;
    }
    i += n;
  }
  return true;
}

// Counts the newlines before pos to give a 1-based line. A pos at or past the end counts the whole
// text, so npos gives the last line.
int LineAt(std::string_view text, size_t pos) {
  int line = 1;
  for (size_t i = 0; i < pos && i < text.size(); ++i)
    if (text[i] == '\n') ++line;
  return line;
}

// Windows-1252, the ANSI code page of Western Windows: what regedit writes a REGEDIT4
// ("Win9x/NT4 registration file") export in. The five bytes it leaves undefined become
// the control characters of the same number, as MultiByteToWideChar makes them.
char16_t FromAnsi(unsigned char b) {
  // The table covers only bytes 0x80 to 0x9F; every other byte maps to the UTF-16 unit of the same
  // number.
  static constexpr char16_t k80[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  return b >= 0x80 && b < 0xA0 ? k80[b - 0x80] : static_cast<char16_t>(b);
}

// Each byte becomes exactly one UTF-16 unit before the whole text is converted to UTF-8.
std::string AnsiToUtf8(std::string_view bytes) {
  std::u16string w;
  w.reserve(bytes.size());
  for (char c : bytes) w += FromAnsi(static_cast<unsigned char>(c));
  return Utf16ToUtf8(w);
}

// The data of hex(1), hex(2) and hex(7) in a REGEDIT4 file is ANSI text, a byte per
// character: regedit turns it into the UTF-16 the registry keeps, byte for byte.
std::vector<std::uint8_t> AnsiDataToUtf16(const std::vector<std::uint8_t>& data) {
  // Writes two bytes per input byte, low byte first, as RegValue keeps texts. No terminator is
  // added, so a 00 the file wrote becomes 00 00.
  std::vector<std::uint8_t> out;
  out.reserve(data.size() * 2);
  for (std::uint8_t b : data) {
    char16_t c = FromAnsi(b);
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return out;
}

constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeader4 = "REGEDIT4";

// Which header a (trimmed) line is: 5, 4, or 0 for none. A file joined behind another
// brings its byte-order mark along to the start of its header.
int HeaderOf(std::string_view line) {
  // The UTF-8 mark is dropped before comparing, so the header of a second file appended to the
  // first still matches.
  if (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
  if (line == kHeader5) return 5;
  if (line == kHeader4) return 4;
  return 0;
}

// A file without a byte-order mark whose first line is "REGEDIT4" is ANSI text.
bool FirstLineIsRegedit4(std::string_view bytes) {
  // Lines that are blank after Trim are skipped, and only the first non-blank line decides. An
  // empty or all-blank text is not REGEDIT4.
  for (std::string_view rest = bytes; !rest.empty();) {
    size_t end = rest.find('\n');
    std::string line = Trim(rest.substr(0, end));
    if (!line.empty()) return line == kHeader4;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

// The file's text as UTF-8, whatever its encoding.
std::variant<std::string, Refusal> Decode(std::string_view bytes) {
  // UTF-16LE with a mark: bytes are paired low byte first. A lone trailing byte is left out here
  // and reported below, after the surrogate check.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    bytes.remove_prefix(2);
    std::u16string w;
    w.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      w += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                 (static_cast<unsigned char>(bytes[i + 1]) << 8));
    // A high surrogate followed by a low one is a pair, and both are stepped over; any other
    // surrogate stops decoding. Its line is found by converting the units before it and counting
    // their newlines.
    for (size_t i = 0; i < w.size(); ++i) {
      bool high = w[i] >= 0xD800 && w[i] <= 0xDBFF;
      bool low = w[i] >= 0xDC00 && w[i] <= 0xDFFF;
      if (high && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
        ++i;
      } else if (high || low) {
        return Refusal{LineAt(Utf16ToUtf8(w.substr(0, i)), std::string::npos),
                       "unpaired UTF-16 surrogate"};
      }
    }
    std::string text = Utf16ToUtf8(w);
    // An odd byte count means the last unit was cut off, and it is reported at the last line of
    // what did decode.
    if (bytes.size() % 2 != 0) return Refusal{LineAt(text, text.size()), "UTF-16 text ends in half a character"};
    return text;
  }
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
      static_cast<unsigned char>(bytes[1]) == 0xFF)
    return Refusal{1, "big-endian UTF-16 is not a registry file encoding"};
  // A UTF-8 mark means UTF-8 even when the first line is REGEDIT4. Only a file without a mark is
  // taken as ANSI, and ANSI text is converted without validation.
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    bytes.remove_prefix(3);
  } else if (FirstLineIsRegedit4(bytes)) {
    return AnsiToUtf8(bytes);
  }
  // Everything else must be strict UTF-8 and is refused at the line of its first bad byte.
  size_t bad = 0;
  if (!ValidUtf8(bytes, &bad)) return Refusal{LineAt(bytes, bad), "text is not valid UTF-8"};
  return std::string(bytes);
}

// Matches the long hive names and their short forms, ignoring case. isRoot, when given, is set
// only on a match.
bool IsHiveName(std::string_view name, bool* isRoot = nullptr) {
  static constexpr std::string_view kHives[] = {
      "HKEY_LOCAL_MACHINE", "HKLM", "HKEY_CURRENT_USER", "HKCU", "HKEY_CLASSES_ROOT", "HKCR",
      "HKEY_USERS",         "HKU"};
  for (auto h : kHives)
    if (IEquals(name, h)) {
      if (isRoot) *isRoot = true;
      return true;
    }
  return false;
}

// "[HKEY_...\Path]" or "[-HKEY_...\Path]" (already trimmed).
std::variant<RegFileOp, std::string> ParseKeyLine(std::string_view line) {
  // The caller has already seen '[', and the ']' must be the last character of the trimmed line.
  if (line.size() < 2 || line.back() != ']') return std::string("key line without a closing ']'");
  std::string_view inner = line.substr(1, line.size() - 2);
  RegFileOp op;
  op.kind = RegFileOp::Kind::CreateKey;
  // A leading '-' inside the brackets makes the line a key deletion; the rest is parsed the same
  // way.
  if (!inner.empty() && inner.front() == '-') {
    op.kind = RegFileOp::Kind::DeleteKey;
    inner.remove_prefix(1);
  }
  // One trailing backslash is tolerated, as regedit does.
  if (!inner.empty() && inner.back() == '\\') inner.remove_suffix(1);
  // Example: [HKLM\SOFTWARE\X\] keeps HKLM\SOFTWARE\X, while [\] is left empty and refused.
  if (inner.empty()) return std::string("empty key name");
  auto parts = Split(inner, '\\');
  // The first part must name a hive, and no later part may be empty, so doubled backslashes are
  // refused. The path is kept as written, hive name included.
  if (!IsHiveName(parts[0])) return "unknown hive '" + parts[0] + "'";
  for (size_t i = 1; i < parts.size(); ++i)
    if (parts[i].empty()) return std::string("empty key name in path");
  // Deleting a bare hive such as [-HKCU] is refused, while [HKCU] alone is accepted as a key line.
  if (op.kind == RegFileOp::Kind::DeleteKey && parts.size() == 1)
    return std::string("a whole hive cannot be deleted");
  op.keyPath = std::string(inner);
  return op;
}

// A quoted text at s[pos] ('"' expected there). The escapes are those regedit writes:
// \\, \", and \r and \n for the line breaks inside a text.
struct Quoted {
  std::string text;
  std::string error;  // empty when the text was read
};
// On success pos is left just past the closing quote, so callers can check what follows. The \r
// and \n escapes become real line breaks, and any other escape letter is an error. Reaching the
// end, even right after a backslash, is an unterminated string.
Quoted ReadQuoted(std::string_view s, size_t& pos) {
  Quoted q;
  ++pos;  // opening quote
  while (pos < s.size()) {
    char c = s[pos++];
    if (c == '"') return q;
    if (c == '\\') {
      if (pos >= s.size()) break;
      char e = s[pos++];
      if (e == 'r' || e == 'n') {
        q.text += e == 'r' ? '\r' : '\n';
        continue;
      }
      if (e != '\\' && e != '"') {
        q.error = "bad escape '\\";
        q.error += e;
        q.error += '\'';
        return q;
      }
      q.text += e;
      continue;
    }
    q.text += c;
  }
  q.error = "unterminated string";
  return q;
}

void SkipSpaces(std::string_view s, size_t& pos) {
  while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
}

bool StartsWithI(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && IEquals(s.substr(0, prefix.size()), prefix);
}

// Blank text yields no bytes and no error, so hex: with nothing after it sets empty data. Each
// item must be one or two hex digits; example: "01, a,FF" gives 01 0A FF.
std::optional<std::string> ParseHexBytes(std::string_view s, std::vector<std::uint8_t>* out) {
  std::string t = Trim(s);
  if (t.empty()) return std::nullopt;
  auto items = Split(t, ',');
  // A trailing comma is what a continued line leaves when the next is empty.
  if (items.size() > 1 && Trim(items.back()).empty()) items.pop_back();
  for (const auto& raw : items) {
    std::string item = Trim(raw);
    if (item.empty() || item.size() > 2 || !IsHexDigit(item[0]) || (item.size() == 2 && !IsHexDigit(item[1])))
      return "bad hex byte '" + item + "'";
    unsigned v = HexValue(item[0]);
    if (item.size() == 2) v = v * 16 + HexValue(item[1]);
    out->push_back(static_cast<std::uint8_t>(v));
  }
  return std::nullopt;
}

// The data after '=' of a value line. Sets op kind, type and bytes.
std::optional<std::string> ParseData(std::string_view data, bool regedit4, RegFileOp* op) {
  // Returns an error text, or nothing once op is filled. The first non-space character picks the
  // form: '-' deletes and '"' is a REG_SZ, while dword: and hex are matched ignoring case.
  // Anything else is an unknown type, quoted by up to 12 characters.
  size_t pos = 0;
  SkipSpaces(data, pos);
  std::string_view rest = data.substr(pos);
  if (rest.empty()) return std::string("missing value data");
  auto onlySpacesAfter = [](std::string_view s, size_t at) {
    return Trim(s.substr(std::min(at, s.size()))).empty();
  };
  if (rest[0] == '-') {
    if (!onlySpacesAfter(rest, 1)) return std::string("unexpected text after '-'");
    op->kind = RegFileOp::Kind::DeleteValue;
    return std::nullopt;
  }
  op->kind = RegFileOp::Kind::SetValue;
  if (rest[0] == '"') {
    size_t p = 0;
    Quoted text = ReadQuoted(rest, p);
    if (!text.error.empty()) return text.error;
    if (!onlySpacesAfter(rest, p)) return std::string("unexpected text after the string");
    op->value = RegValue{kRegSz, ToRegSz(text.text)};
    return std::nullopt;
  }
  if (StartsWithI(rest, "dword:")) {
    std::string digits = Trim(rest.substr(6));
    // One to eight hex digits always fit 32 bits, and the value is stored little-endian. Example:
    // dword:00000102 gives the bytes 02 01 00 00.
    if (digits.empty() || digits.size() > 8) return "bad dword '" + digits + "'";
    std::uint32_t v = 0;
    for (char c : digits) {
      if (!IsHexDigit(c)) return "bad dword '" + digits + "'";
      v = v * 16 + HexValue(c);
    }
    op->value = RegValue{kRegDword, {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                     static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)}};
    return std::nullopt;
  }
  if (StartsWithI(rest, "hex")) {
    // Plain hex: is REG_BINARY, and hex(N): reads N as a hex type number of up to eight digits.
    // For example, hex(b) gives type 11.
    std::uint32_t type = kRegBinary;
    size_t p = 3;
    if (p < rest.size() && rest[p] == '(') {
      size_t close = rest.find(')', p);
      if (close == std::string_view::npos) return std::string("bad hex type: missing ')'");
      std::string_view n = rest.substr(p + 1, close - p - 1);
      if (n.empty() || n.size() > 8) return "bad hex type '" + std::string(n) + "'";
      type = 0;
      for (char c : n) {
        if (!IsHexDigit(c)) return "bad hex type '" + std::string(n) + "'";
        type = type * 16 + HexValue(c);
      }
      p = close + 1;
    }
    if (p >= rest.size() || rest[p] != ':') return std::string("bad hex value: missing ':'");
    // The type is set before the bytes are parsed. On a byte error op is left half filled, but
    // ParseRegFile then refuses the file.
    op->value.type = type;
    op->value.data.clear();
    if (auto err = ParseHexBytes(rest.substr(p + 1), &op->value.data)) return err;
    // The bytes are widened from ANSI to UTF-16LE only in REGEDIT4 sections, and only for the
    // three text types. In version 5 sections every type keeps its bytes as written.
    if (regedit4 && (type == kRegSz || type == kRegExpandSz || type == kRegMultiSz))
      op->value.data = AnsiDataToUtf16(op->value.data);
    return std::nullopt;
  }
  return "unknown value type '" + std::string(rest.substr(0, std::min<size_t>(rest.size(), 12))) + "'";
}

// Strips spaces, tabs and carriage returns from the right only, so a continuation backslash
// becomes the last character.
std::string TrimRight(std::string_view s) {
  size_t e = s.find_last_not_of(" \t\r");
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

}  // namespace

std::variant<std::vector<RegFileOp>, RegFileError> ParseRegFile(std::string_view bytes) {
  auto decoded = Decode(bytes);
  if (auto* r = std::get_if<Refusal>(&decoded)) return RegFileError{r->line, r->reason};
  const std::string& text = std::get<std::string>(decoded);

  // Lines are numbered by their 1-based index after splitting at '\n' and dropping a trailing
  // '\r', so CRLF and LF files number lines alike.
  std::vector<std::string> lines = Split(text, '\n');
  for (auto& l : lines)
    if (!l.empty() && l.back() == '\r') l.pop_back();

  std::vector<RegFileOp> ops;
  // regedit4 follows the most recent header. inKey means values may follow, and inDeletedKey only
  // picks the error text for values that follow a key deletion.
  bool sawHeader = false;
  bool regedit4 = false;
  bool inKey = false, inDeletedKey = false;
  std::string currentKey;
  auto fail = [](size_t index, std::string reason) {
    return RegFileError{static_cast<int>(index + 1), std::move(reason)};
  };

  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = Trim(lines[i]);
    // Blank lines before the header are skipped, and the first other line must be a header. A file
    // that opens with a ';' comment therefore fails at that line.
    if (!sawHeader) {
      if (line.empty()) continue;
      int header = HeaderOf(line);
      if (header == 0) return fail(i, "missing header 'Windows Registry Editor Version 5.00'");
      sawHeader = true;
      regedit4 = header == 4;
      continue;
    }
    // ';' starts a comment only at the start of the trimmed line. After a quoted value it is
    // refused as unexpected text.
    if (line.empty() || line[0] == ';') continue;
    // Two exports joined into one file: regedit skips the second header on import. Its
    // part starts afresh, read as its own header says.
    if (int header = HeaderOf(line); header != 0) {
      regedit4 = header == 4;
      // A value line right after a second header fails as outside a key until a new key line
      // comes.
      inKey = inDeletedKey = false;
      continue;
    }

    if (line[0] == '[') {
      auto parsed = ParseKeyLine(line);
      if (auto* why = std::get_if<std::string>(&parsed)) return fail(i, *why);
      RegFileOp op = std::get<RegFileOp>(std::move(parsed));
      op.line = static_cast<int>(i + 1);
      // A deleted key closes the section: values after it are refused until the next [KEY] line.
      inKey = op.kind == RegFileOp::Kind::CreateKey;
      inDeletedKey = !inKey;
      currentKey = op.keyPath;
      ops.push_back(std::move(op));
      continue;
    }

    // Names go through ReadQuoted, so the same escapes apply to them. @ names the default value
    // and leaves valueName empty.
    if (line[0] == '"' || line[0] == '@') {
      if (!inKey) return fail(i, inDeletedKey ? "value under a deleted key" : "value outside a key");
      size_t startIndex = i;
      RegFileOp op;
      op.keyPath = currentKey;
      op.line = static_cast<int>(i + 1);
      size_t pos = 0;
      if (line[0] == '@') {
        pos = 1;
      } else {
        Quoted name = ReadQuoted(line, pos);
        if (!name.error.empty()) return fail(i, name.error);
        op.valueName = std::move(name.text);
      }
      SkipSpaces(line, pos);
      if (pos >= line.size() || line[pos] != '=') return fail(i, "missing '=' after the value name");
      ++pos;
      std::string data = line.substr(pos);
      // Only hex data runs on over several lines, each ending in a backslash.
      std::string lead = Trim(data);
      // Continuation is looked for only when the data starts with hex. Each following line is
      // trimmed and appended, then right-trimmed again, so a line that ends in '\' continues
      // further. Example: 'hex:01,\' then '  02' joins to 'hex:01,02'.
      if (StartsWithI(lead, "hex")) {
        std::string joined = TrimRight(data);
        while (!joined.empty() && joined.back() == '\\') {
          joined.pop_back();
          // A backslash on the last line leaves nothing to join, and the file is refused.
          if (i + 1 >= lines.size()) return fail(startIndex, "line continues past the end of the file");
          ++i;
          joined += Trim(lines[i]);
          joined = TrimRight(joined);
        }
        data = joined;
      }
      // Data errors are reported at the value's first line, even when the fault lies in a
      // continued line.
      if (auto err = ParseData(data, regedit4, &op)) return fail(startIndex, *err);
      ops.push_back(std::move(op));
      continue;
    }
    return fail(i, "unrecognised line");
  }
  if (!sawHeader) return RegFileError{1, "missing header 'Windows Registry Editor Version 5.00'"};
  return ops;
}

namespace {

// The hive a key path starts with, and the rest after its backslash.
bool InHkeyUsers(std::string_view path, std::string_view* rest) {
  // The hive is everything before the first backslash, matched against both HKEY_USERS spellings
  // ignoring case. For a bare hive rest is empty.
  size_t slash = path.find('\\');
  std::string_view hive = path.substr(0, slash);
  if (!IEquals(hive, "HKEY_USERS") && !IEquals(hive, "HKU")) return false;
  *rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  return true;
}

}  // namespace

// Lists each distinct direct subkey of HKEY_USERS in order of first appearance, comparing names
// without case. Operations on HKEY_USERS itself are skipped.
std::vector<UsersEntry> HkeyUsersEntries(const std::vector<RegFileOp>& ops) {
  std::vector<UsersEntry> out;
  for (const auto& op : ops) {
    std::string_view rest;
    if (!InHkeyUsers(op.keyPath, &rest) || rest.empty()) continue;
    std::string_view name = rest.substr(0, rest.find('\\'));
    bool known = false;
    for (const auto& e : out) known = known || IEquals(e.name, name);
    if (!known) out.push_back(UsersEntry{std::string(name), op.line, IsUserHiveName(name)});
  }
  return out;
}

bool IsUserHiveName(std::string_view name) {
  // startsWith needs at least one character after the prefix. Example: S-1-5-21-1-2-3-1001 is a
  // user hive; the same name ending _Classes (in any case) is not; S-1-5-18 fails the prefix test.
  auto startsWith = [&](std::string_view p) { return name.size() > p.size() && IEquals(name.substr(0, p.size()), p); };
  if (!startsWith("S-1-5-21-") && !startsWith("S-1-12-1-")) return false;
  constexpr std::string_view kClasses = "_Classes";
  return !(name.size() > kClasses.size() && IEquals(name.substr(name.size() - kClasses.size()), kClasses));
}

// Only operations whose first part after the hive matches name (ignoring case) are rewritten,
// keeping their kind, value and line. Example: HKU\S-1-5-21-9\Software becomes
// HKEY_CURRENT_USER\Software. When a whole-hive delete is refused, earlier matches have already
// been rewritten in place.
std::optional<RegFileError> MoveUserToCurrentUser(std::vector<RegFileOp>* ops, std::string_view name) {
  for (auto& op : *ops) {
    std::string_view rest;
    if (!InHkeyUsers(op.keyPath, &rest)) continue;
    std::string_view first = rest.substr(0, rest.find('\\'));
    if (!IEquals(first, name)) continue;
    std::string_view below = rest.substr(first.size());  // "" or "\\..."
    if (below.empty() && op.kind == RegFileOp::Kind::DeleteKey)
      return RegFileError{op.line, "deletes the whole hive of the current user (" + std::string(name) + ")"};
    op.keyPath = "HKEY_CURRENT_USER" + std::string(below);
  }
  return std::nullopt;
}

namespace {

// The inverse of ReadQuoted: backslash and double quote are escaped, line breaks are written as \r
// and \n, and all other bytes are kept.
std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\r' || c == '\n') {
      out += c == '\r' ? "\\r" : "\\n";
      continue;
    }
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// A REG_SZ that reads back byte for byte from the quoted form: even length, one
// terminating NUL, no NUL inside, and text that converts both ways. Line breaks are
// written \r and \n, as regedit writes them.
bool TextForm(const RegValue& v, std::string* text) {
  const auto& d = v.data;
  // Example: the bytes 41 00 00 00 read back as "A". With 41 00 00 00 00 00 an inner unit is 0, so
  // the value is written as hex(1) instead.
  if (d.size() < 2 || d.size() % 2 != 0 || d[d.size() - 1] != 0 || d[d.size() - 2] != 0) return false;
  std::u16string w;
  for (size_t i = 0; i + 2 < d.size(); i += 2) {
    char16_t c = static_cast<char16_t>(d[i] | (d[i + 1] << 8));
    if (c == 0) return false;
    w += c;
  }
  std::string utf8 = Utf16ToUtf8(w);
  // Text that does not come back unchanged after converting both ways is written as hex instead.
  if (Utf8ToUtf16(utf8) != w) return false;
  *text = std::move(utf8);
  return true;
}

}  // namespace

// An empty name is the default value, written @. A four-byte REG_DWORD goes out as dword: with
// eight lowercase hex digits. Text types that fail TextForm, and all other types, go out as hex
// bytes.
std::string FormatRegValue(std::string_view name, const RegValue& value) {
  std::string out = name.empty() ? std::string("@") : Quote(name);
  out += '=';
  std::string text;
  if (value.type == kRegSz && TextForm(value, &text)) return out + Quote(text);
  if (value.type == kRegDword && value.data.size() == 4) {
    char buf[16];
    std::uint32_t n = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                      (static_cast<std::uint32_t>(value.data[3]) << 24);
    std::snprintf(buf, sizeof buf, "dword:%08x", n);
    return out + buf;
  }
  if (value.type == kRegBinary) {
    out += "hex:";
  } else {
    char buf[24];
    // Other types carry their number in hex; for example, type 2 gives hex(2): and type 11 gives
    // hex(b):.
    std::snprintf(buf, sizeof buf, "hex(%x):", value.type);
    out += buf;
  }
  // Long data is wrapped as regedit wraps it: lines under 80 columns, continued with '\'.
  size_t column = out.size();
  for (size_t i = 0; i < value.data.size(); ++i) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02x", value.data[i]);
    out += buf;
    column += 2;
    if (i + 1 < value.data.size()) {
      out += ',';
      ++column;
      if (column > 75) {
        out += "\\\r\n  ";
        column = 2;
      }
    }
  }
  return out;
}

namespace {

// Splits at unquoted spaces and tabs. Quotes toggle quoting and are dropped, so "C:\My
// Files\a.reg" is one token without its quotes, and an empty "" gives an empty token.
std::vector<std::string> SplitCommandLine(std::string_view cl) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < cl.size()) {
    while (i < cl.size() && (cl[i] == ' ' || cl[i] == '\t')) ++i;
    if (i >= cl.size()) break;
    std::string tok;
    bool quoted = false;
    for (; i < cl.size(); ++i) {
      char c = cl[i];
      if (c == '"') {
        quoted = !quoted;
      } else if ((c == ' ' || c == '\t') && !quoted) {
        break;
      } else {
        tok += c;
      }
    }
    out.push_back(std::move(tok));
  }
  return out;
}

std::string_view FileNameOf(std::string_view path) {
  // Takes the part after the last slash of either kind, so C:\Windows\regedit.exe gives
  // regedit.exe.
  size_t slash = path.find_last_of("\\/");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

// "regedit.exe /s FILE...": the files to import, or nothing when the line is not a
// silent import (without /s regedit would ask the user first).
std::optional<std::vector<std::string>> RegeditImportFiles(std::string_view commandLine) {
  std::vector<std::string> tokens = SplitCommandLine(commandLine);
  if (tokens.empty()) return std::nullopt;
  std::string_view prog = FileNameOf(tokens[0]);
  // Only the program's file name counts, so any folder before regedit or regedit.exe is accepted.
  if (!IEquals(prog, "regedit") && !IEquals(prog, "regedit.exe")) return std::nullopt;
  bool silent = false;
  std::vector<std::string> files;
  for (size_t i = 1; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    if (!t.empty() && (t[0] == '/' || t[0] == '-')) {
      // Every switch must be /s or -s in any case; any other switch, even a bare '/', rules the
      // line out.
      if (!IEquals(std::string_view(t).substr(1), "s")) return std::nullopt;  // export and the like
      silent = true;
    } else {
      files.push_back(t);
    }
  }
  // Both a silent switch and at least one file are needed. The files come back unquoted, in
  // command-line order.
  if (!silent || files.empty()) return std::nullopt;
  return files;
}

}  // namespace bt
