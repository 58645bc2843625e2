/*
 * Checks the registry-file reader and writer. ParseRegFile turns the text of a .reg export into an
 * ordered list of operations: create key, delete key, set value and delete value. Each operation
 * carries its key path and the source line it began on. On a fault, the parser instead refuses the
 * whole file, giving one line number and a reason. FormatRegValue is checked by feeding its output
 * back through the parser, while HkeyUsersEntries, IsUserHiveName and MoveUserToCurrentUser work
 * on an already parsed list to find the user hives of a whole-registry export and move one of them
 * to HKEY_CURRENT_USER. A seeded mangling loop checks that damaged input ends in either operations
 * or an error.
 */
#include "platform/reg_file.h"

#include <gtest/gtest.h>

#include "test_helpers.h"

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "platform/text.h"

namespace bt::sim {
namespace {

using Kind = RegFileOp::Kind;

// Parses text the caller expects to be accepted. A refusal is recorded as a test failure with its
// line and reason, and the empty result then makes the caller's size assertion stop the test.
std::vector<RegFileOp> ParseOk(std::string_view text) {
  auto r = ParseRegFile(text);
  if (auto* e = std::get_if<RegFileError>(&r)) {
    ADD_FAILURE() << "refused at line " << e->line << ": " << e->reason;
    return {};
  }
  return std::get<std::vector<RegFileOp>>(r);
}

using test::Utf16WithBom;

// Covers every line kind once. The comment and blank lines yield no operation, the Blob value
// continues onto the next line after a trailing backslash, and the key path holds non-ASCII UTF-8.
const char kSample[] =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "; a comment\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Caf\xC3\xA9]\r\n"
    "@=\"default\"\r\n"
    "\"Path\"=\"C:\\\\Program Files\\\\\\\"x\\\"\"\r\n"
    "\"Count\"=dword:0000001F\r\n"
    "\"Short\"=hex(4):01,00\r\n"
    "\"Blob\"=hex:00,01,02,\\\r\n"
    "  03,04\r\n"
    "\"Expand\"=hex(2):25,00,41,00,25,00,00,00\r\n"
    "\"Empty\"=hex(0):\r\n"
    "\"Odd\"=hex(7):61\r\n"
    "\"Gone\"=-\r\n"
    "\r\n"
    "[-HKCU\\Software\\Old]\r\n"
    "[HKCR\\.txt]\r\n";

TEST(RegFile, ParsesEveryLineKind) {
  auto ops = ParseOk(kSample);
  // Twelve is three key lines plus nine value lines; the header, the comment, the blank lines and
  // the continuation line add none.
  ASSERT_EQ(ops.size(), 12u);
  EXPECT_EQ(ops[0].kind, Kind::CreateKey);
  EXPECT_EQ(ops[0].keyPath, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Caf\xC3\xA9");
  EXPECT_EQ(ops[0].line, 4);
  EXPECT_EQ(ops[1].valueName, "");
  EXPECT_EQ(ops[1].value, (RegValue{kRegSz, ToRegSz("default")}));
  EXPECT_EQ(ops[2].valueName, "Path");
  // The file text holds a doubled backslash before Program Files and backslash-quote pairs, so
  // each doubled backslash reads as one and each backslash-quote as a plain quote.
  EXPECT_EQ(ops[2].value, (RegValue{kRegSz, ToRegSz("C:\\Program Files\\\"x\"")}));
  EXPECT_EQ(ops[3].value, (RegValue{kRegDword, {0x1F, 0, 0, 0}}));
  // The number in hex(n) becomes the value's type as it stands, and the byte count is not checked
  // against that type.
  EXPECT_EQ(ops[4].value, (RegValue{kRegDword, {1, 0}}));  // odd sizes are kept
  EXPECT_EQ(ops[5].value, (RegValue{kRegBinary, {0, 1, 2, 3, 4}}));
  // A continued value is tagged with the line it starts on, not the line where its data ends.
  EXPECT_EQ(ops[5].line, 9);
  EXPECT_EQ(ops[6].value, (RegValue{kRegExpandSz, {0x25, 0, 0x41, 0, 0x25, 0, 0, 0}}));
  // hex(0) with no bytes gives a none-typed value with empty data, and hex(7):61 keeps its single
  // byte even though multi-string data normally comes in two-byte units.
  EXPECT_EQ(ops[7].value, (RegValue{kRegNone, {}}));
  EXPECT_EQ(ops[8].value, (RegValue{kRegMultiSz, {0x61}}));
  EXPECT_EQ(ops[9].kind, Kind::DeleteValue);
  EXPECT_EQ(ops[9].valueName, "Gone");
  EXPECT_EQ(ops[9].line, 14);
  EXPECT_EQ(ops[10].kind, Kind::DeleteKey);
  EXPECT_EQ(ops[10].keyPath, "HKCU\\Software\\Old");
  EXPECT_EQ(ops[11].kind, Kind::CreateKey);
  // Every value line and the value deletion carry the path of the key line above them, so
  // operations 1 through 9 share operation 0's path.
  for (size_t i = 1; i <= 9; ++i) EXPECT_EQ(ops[i].keyPath, ops[0].keyPath);
}

TEST(RegFile, EncodingsAndLineEndsGiveTheSameOperations) {
  std::string lf = kSample;
  // Erases only the CR of each CR LF pair, leaving LF line ends.
  for (size_t p; (p = lf.find("\r\n")) != std::string::npos;) lf.erase(p, 1);
  // The CR LF UTF-8 parse is the reference. Each variant must match it field by field, line
  // numbers included, so neither a byte-order mark nor a wider encoding may shift the line count.
  auto expected = ParseOk(kSample);
  const std::pair<const char*, std::string> variants[] = {
      {"UTF-16", Utf16WithBom(kSample)},
      {"UTF-8 with a byte-order mark", std::string("\xEF\xBB\xBF") + kSample},
      {"LF line ends", lf},
      {"UTF-16 with LF line ends", Utf16WithBom(lf)},
  };
  for (const auto& [label, text] : variants) {
    SCOPED_TRACE(label);
    auto ops = ParseOk(text);
    ASSERT_EQ(ops.size(), expected.size());
    for (size_t i = 0; i < ops.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "operation " << i);
      EXPECT_EQ(ops[i].kind, expected[i].kind);
      EXPECT_EQ(ops[i].keyPath, expected[i].keyPath);
      EXPECT_EQ(ops[i].valueName, expected[i].valueName);
      EXPECT_EQ(ops[i].value, expected[i].value);
      EXPECT_EQ(ops[i].line, expected[i].line);
    }
  }
  // The REGEDIT4 header is accepted as well, as are the short hive name HKLM and a dword written
  // as one digit instead of eight.
  EXPECT_EQ(ParseOk("REGEDIT4\n[HKLM\\X]\n\"a\"=dword:1\n").size(), 2u);
}

struct ErrorCase {
  std::string text;
  int line;
  const char* reason;  // a part of the reason
};

TEST(RegFile, RefusesTheWholeFileAtItsFirstFault) {
  const std::string h = "Windows Registry Editor Version 5.00\n";
  const ErrorCase cases[] = {
      {"", 1, "missing header"},
      {"\n\nREGEDIT5\n", 3, "missing header"},
      {h + "\"a\"=dword:1\n", 2, "value outside a key"},
      {h + "[-HKCU\\X]\n\"a\"=dword:1\n", 3, "value under a deleted key"},
      {h + "[HKCU\\X]\n\"a\"=dword:xyz\n", 3, "bad dword"},
      {h + "[HKCU\\X]\n\"a\"=dword:123456789\n", 3, "bad dword"},
      {h + "[HKCU\\X]\n\"a\"=dword:\n", 3, "bad dword"},
      {h + "[HKEY_NOWHERE\\X]\n", 2, "unknown hive"},
      {h + "[HKEY_CURRENT_CONFIG\\X]\n", 2, "unknown hive"},
      {h + "[HKCU\\X\n", 2, "']'"},
      {h + "[HKCU\\\\X]\n", 2, "empty key name"},
      {h + "[-HKLM]\n", 2, "whole hive"},
      {h + "[HKCU\\X]\n\"a=\"b\"\n", 3, "missing '='"},
      {h + "[HKCU\\X]\n\"a\"=\"b\n", 3, "unterminated string"},
      {h + "[HKCU\\X]\n\"a\n", 3, "unterminated string"},
      {h + "[HKCU\\X]\n\"a\"=\"b\\t\"\n", 3, "bad escape '\\t'"},
      {h + "[HKCU\\X]\n\"a\"=\"b\\0\"\n", 3, "bad escape '\\0'"},
      {h + "[HKCU\\X]\n" + h + "\"a\"=dword:1\n", 4, "value outside a key"},
      {"REGEDIT4\n[HKCU\\X]\n" + h + "[HKCU\\X]\n\"a\"=\"\xC3\n", 5, "unterminated"},
      {h + "[HKCU\\X]\n\"a\"=\"b\" junk\n", 3, "unexpected text"},
      {h + "[HKCU\\X]\n\"a\"=hex:0g\n", 3, "bad hex byte"},
      {h + "[HKCU\\X]\n\"a\"=hex:123\n", 3, "bad hex byte"},
      {h + "[HKCU\\X]\n\"a\"=hex(zz):00\n", 3, "bad hex type"},
      {h + "[HKCU\\X]\n\"a\"=hex(2:00\n", 3, "bad hex type"},
      {h + "[HKCU\\X]\n\"a\"=hex,00\n", 3, "missing ':'"},
      {h + "[HKCU\\X]\n\"b\"=dword:1\n\"a\"=hex:00,\\\n 01,\\", 4, "past the end"},
      {h + "[HKCU\\X]\n\"a\"=qword:1\n", 3, "unknown value type"},
      {h + "[HKCU\\X]\n\"a\"=\n", 3, "missing value data"},
      {h + "[HKCU\\X]\nstray\n", 3, "unrecognised line"},
      {h + "[HKCU\\X]\n\"bad \xC3\x28\"=dword:1\n", 3, "UTF-8"},
      {"\xFF\xFE" + std::string("W\0\x00\xD8", 4), 1, "surrogate"},
      {Utf16WithBom(h + "[HKCU\\X]\n") + "A", 3, "half a character"},
      {"\xFE\xFF", 1, "big-endian"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = ParseRegFile(c.text);
    ASSERT_TRUE(std::holds_alternative<RegFileError>(r));
    const auto& e = std::get<RegFileError>(r);
    EXPECT_EQ(e.line, c.line);
    // The reason is matched as a substring, so each case names only the words that identify its
    // fault.
    EXPECT_NE(e.reason.find(c.reason), std::string::npos) << e.reason;
  }
}

TEST(RegFile, FormattedValuesReadBackExactly) {
  // Each value is formatted, parsed back under one key and must come back byte for byte. This
  // includes data ordinary text could not produce: a two-byte dword, odd-length text, text without
  // its NUL, a type number beyond the named ones, and 300 bytes that need continuation lines.
  const std::pair<std::string, RegValue> cases[] = {
      {"text", {kRegSz, ToRegSz("C:\\Path \"quoted\" caf\xC3\xA9")}},
      {"", {kRegSz, ToRegSz("")}},
      {"na\"me\\", {kRegDword, {1, 2, 3, 4}}},
      {"short dword", {kRegDword, {1, 0}}},
      {"text without NUL", {kRegSz, {'a', 0}}},
      {"odd text", {kRegSz, {'a', 0, 0}}},
      {"two lines", {kRegSz, ToRegSz("a\r\nb")}},
      {"none", {kRegNone, {}}},
      {"big type", {0xABCDEF01, {9}}},
      {"long binary", {kRegBinary, std::vector<std::uint8_t>(300, 0xAB)}},
      {"multi", {kRegMultiSz, ToRegMultiSz({"one", "two"})}},
  };
  for (const auto& [name, value] : cases) {
    SCOPED_TRACE(name);
    std::string line = FormatRegValue(name, value);
    auto ops = ParseOk("Windows Registry Editor Version 5.00\r\n\r\n[HKCU\\X]\r\n" + line + "\r\n");
    ASSERT_EQ(ops.size(), 2u) << line;
    EXPECT_EQ(ops[1].valueName, name);
    EXPECT_EQ(ops[1].value, value) << line;
  }
  // Exact output forms: a dword as eight lowercase hex digits, the unnamed value as @, binary as
  // lowercase comma-separated bytes, and expandable text as hex(2) bytes.
  EXPECT_EQ(FormatRegValue("n", RegValue{kRegDword, {0x1F, 0, 0, 0}}), "\"n\"=dword:0000001f");
  EXPECT_EQ(FormatRegValue("", RegValue{kRegSz, ToRegSz("x")}), "@=\"x\"");
  EXPECT_EQ(FormatRegValue("b", RegValue{kRegBinary, {0, 0xFF}}), "\"b\"=hex:00,ff");
  EXPECT_EQ(FormatRegValue("e", RegValue{kRegExpandSz, {0x25, 0}}), "\"e\"=hex(2):25,00");
  // Long data is split so that no written line exceeds 80 characters, and the round trip above
  // shows the parser joins the pieces again.
  for (const auto& line : Split(FormatRegValue("long", RegValue{kRegBinary, std::vector<std::uint8_t>(300, 1)}), '\n'))
    EXPECT_LE(line.size(), 80u);
}

// What Wine's regedit writes for a text holding line breaks ("a\r\nb"), and reads back.
TEST(RegFile, LineBreakEscapesAsRegeditWritesThem) {
  // The \r and \n escapes are read in value names as well as in data. An escaped backslash
  // followed by n stays a backslash and the letter n, not a line break.
  auto ops = ParseOk(
      "Windows Registry Editor Version 5.00\r\n\r\n[HKCU\\X]\r\n"
      "\"crlf\"=\"a\\r\\nb\"\r\n"
      "\"name\\nwith a break\"=\"\\n\\\\n\\\"\\r\"\r\n");
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[1].value, (RegValue{kRegSz, ToRegSz("a\r\nb")}));
  EXPECT_EQ(ops[2].valueName, "name\nwith a break");
  EXPECT_EQ(ops[2].value, (RegValue{kRegSz, ToRegSz("\n\\n\"\r")}));
  // CR and LF are written back as the same two escapes, so such text stays on one line of the
  // file.
  EXPECT_EQ(FormatRegValue("crlf", RegValue{kRegSz, ToRegSz("a\r\nb")}), "\"crlf\"=\"a\\r\\nb\"");
}

// "copy /b first.reg+second.reg": the second header (and the byte-order mark before it)
// is skipped, as regedit skips it on import.
TEST(RegFile, TwoJoinedExportsReadAsOne) {
  const std::string first =
      "Windows Registry Editor Version 5.00\r\n\r\n[HKCU\\A]\r\n\"one\"=dword:00000001\r\n\r\n";
  const std::string second =
      "Windows Registry Editor Version 5.00\r\n\r\n[HKLM\\B]\r\n\"two\"=\"2\"\r\n";
  for (const auto& [label, text] : {std::pair<const char*, std::string>{"UTF-16", Utf16WithBom(first) + Utf16WithBom(second)},
                                    {"UTF-8 with marks", "\xEF\xBB\xBF" + first + "\xEF\xBB\xBF" + second},
                                    {"UTF-8", first + second},
                                    {"REGEDIT4 behind 5.00", first + "REGEDIT4\r\n\r\n[HKLM\\B]\r\n\"two\"=\"2\"\r\n"}}) {
    SCOPED_TRACE(label);
    auto ops = ParseOk(text);
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[2].keyPath, "HKLM\\B");
    EXPECT_EQ(ops[2].line, 8);
    EXPECT_EQ(ops[3].value, (RegValue{kRegSz, ToRegSz("2")}));
  }
}

// A "REGEDIT4" export (regedit's Win9x/NT4 format) is ANSI: Windows-1252 text, and the
// data of hex(1), hex(2) and hex(7) is that text a byte per character, which regedit
// makes UTF-16 on import (Wine's regedit does the same: checked with "regedit /s").
TEST(RegFile, Regedit4IsAnsi) {
  const std::string ansi =
      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Caf\xE9]\r\n"
      "\"text\"=\"\x80 caf\xE9\"\r\n"
      "\"expand\"=hex(2):25,41,25,00\r\n"
      "\"multi\"=hex(7):61,00,e9,00,00\r\n"
      "\"sz\"=hex(1):61,62,00\r\n"
      "\"binary\"=hex:e9,00\r\n"
      "\"other\"=hex(4):01,00,00,00\r\n";
  auto ops = ParseOk(ansi);
  ASSERT_EQ(ops.size(), 7u);
  // Key names and string data are converted from the single-byte text to UTF-8 on reading.
  EXPECT_EQ(ops[0].keyPath, "HKEY_CURRENT_USER\\Caf\xC3\xA9");
  EXPECT_EQ(ops[1].value, (RegValue{kRegSz, ToRegSz("\xE2\x82\xAC caf\xC3\xA9")}));
  // Worked: the four bytes 25,41,25,00 widen to eight, each byte followed by a zero byte. Likewise
  // hex(7)'s five bytes become ten.
  EXPECT_EQ(ops[2].value, (RegValue{kRegExpandSz, {0x25, 0, 0x41, 0, 0x25, 0, 0, 0}}));
  EXPECT_EQ(ops[3].value, (RegValue{kRegMultiSz, {0x61, 0, 0, 0, 0xE9, 0, 0, 0, 0, 0}}));
  // hex(1) data becomes a text value whose final NUL is widened too, so 61,62,00 gives six bytes.
  EXPECT_EQ(ops[4].value, (RegValue{kRegSz, {0x61, 0, 0x62, 0, 0, 0}}));
  EXPECT_EQ(ops[5].value, (RegValue{kRegBinary, {0xE9, 0}}));
  EXPECT_EQ(ops[6].value, (RegValue{kRegDword, {1, 0, 0, 0}}));

  // Text that says what it is keeps its encoding; only the data follows the header.
  auto utf16 = ParseOk(Utf16WithBom("REGEDIT4\r\n[HKCU\\X]\r\n\"t\"=\"caf\xC3\xA9\"\r\n\"e\"=hex(2):41,00\r\n"));
  ASSERT_EQ(utf16.size(), 3u);
  EXPECT_EQ(utf16[1].value, (RegValue{kRegSz, ToRegSz("caf\xC3\xA9")}));
  // Even in a UTF-16 file, data under the REGEDIT4 header is widened: 41,00 becomes 41,00,00,00,
  // while the quoted text is kept as read.
  EXPECT_EQ(utf16[2].value, (RegValue{kRegExpandSz, {0x41, 0, 0, 0}}));
  // A version 5 file without a mark is UTF-8, and bytes that are not are refused.
  auto bad = ParseRegFile("Windows Registry Editor Version 5.00\n[HKCU\\X]\n\"t\"=\"caf\xE9\"\n");
  ASSERT_TRUE(std::holds_alternative<RegFileError>(bad));
  EXPECT_EQ(std::get<RegFileError>(bad).line, 3);
}

TEST(RegFile, UsersOfAWholeRegistryExport) {
  auto ops = ParseOk(
      "Windows Registry Editor Version 5.00\n"
      "[HKEY_USERS]\n"                                           // 2
      "[HKEY_USERS\\.DEFAULT\\Control Panel]\n"                  // 3
      "[HKEY_USERS\\S-1-5-18]\n"                                 // 4
      "[HKEY_USERS\\S-1-5-21-1-2-3-1000]\n"                      // 5
      "[HKEY_USERS\\S-1-5-21-1-2-3-1000\\Control Panel\\Desktop]\n"  // 6
      "\"Wallpaper\"=\"w\"\n"                                     // 7
      "[HKEY_USERS\\S-1-5-21-1-2-3-1000_Classes\\.txt]\n"        // 8
      "[HKU\\s-1-5-21-1-2-3-1000\\Software]\n"                    // 9
      "[-HKEY_USERS\\S-1-5-21-1-2-3-1000\\Old]\n"                 // 10
      "[HKEY_USERS\\S-1-12-1-5-6-7-8\\Software]\n");             // 11
  auto entries = HkeyUsersEntries(ops);
  ASSERT_EQ(entries.size(), 5u);
  const std::tuple<const char*, int, bool> want[] = {{".DEFAULT", 3, false},
                                                     {"S-1-5-18", 4, false},
                                                     {"S-1-5-21-1-2-3-1000", 5, true},
                                                     {"S-1-5-21-1-2-3-1000_Classes", 8, false},
                                                     {"S-1-12-1-5-6-7-8", 11, true}};
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].name, std::get<0>(want[i]));
    EXPECT_EQ(entries[i].line, std::get<1>(want[i]));
    // isUser holds for the S-1-5-21 name with a tail and for the S-1-12-1 name, but not for
    // .DEFAULT, S-1-5-18 or a _Classes name.
    EXPECT_EQ(entries[i].isUser, std::get<2>(want[i]));
  }
  // The name must fit the whole pattern. S-1-5-2100 lacks the dash after 21, S-1-5-21- has nothing
  // after it, and a classes suffix is refused in upper case as well.
  for (const char* notUser : {"S-1-5-19", "S-1-5-20", "S-1-5-21-", "S-1-5-21-9_CLASSES", ".DEFAULT", "S-1-5-2100"})
    EXPECT_FALSE(IsUserHiveName(notUser)) << notUser;

  ASSERT_FALSE(MoveUserToCurrentUser(&ops, "S-1-5-21-1-2-3-1000"));
  EXPECT_EQ(ops[3].keyPath, "HKEY_CURRENT_USER");
  EXPECT_EQ(ops[4].keyPath, "HKEY_CURRENT_USER\\Control Panel\\Desktop");
  // A value operation gets the same new path as the key it belongs to.
  EXPECT_EQ(ops[5].keyPath, ops[4].keyPath);
  EXPECT_EQ(ops[6].keyPath, "HKEY_USERS\\S-1-5-21-1-2-3-1000_Classes\\.txt");
  EXPECT_EQ(ops[7].keyPath, "HKEY_CURRENT_USER\\Software");
  EXPECT_EQ(ops[8].keyPath, "HKEY_CURRENT_USER\\Old");
  EXPECT_EQ(ops[8].kind, Kind::DeleteKey);
  EXPECT_EQ(ops[9].keyPath, "HKEY_USERS\\S-1-12-1-5-6-7-8\\Software");

  // Deleting the user's root key is refused with that deletion's line, 3, and the same whole-hive
  // reason that [-HKLM] gets.
  auto whole = ParseOk("REGEDIT4\n[HKCU\\X]\n[-HKEY_USERS\\S-1-5-21-1]\n");
  auto err = MoveUserToCurrentUser(&whole, "S-1-5-21-1");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->line, 3);
  EXPECT_NE(err->reason.find("whole hive"), std::string::npos);
}

// Mangled files must be refused or read, never crash or loop.
TEST(RegFile, SurvivesMangledInput) {
  // A fixed seed makes every round repeatable, so a failing round number from the trace reproduces
  // the same input.
  std::mt19937 rng(1234);
  const std::string base = std::string(kSample);
  const std::string utf16 = Utf16WithBom(kSample);
  int refused = 0;
  for (int i = 0; i < 3000; ++i) {
    SCOPED_TRACE(testing::Message() << "round " << i);
    // Odd rounds mangle the UTF-8 sample and even rounds its UTF-16 form.
    std::string t = (i % 2) ? base : utf16;
    int edits = 1 + static_cast<int>(rng() % 4);
    // Makes one to four edits per round, stopping early if erasing has emptied the text.
    for (int k = 0; k < edits && !t.empty(); ++k) {
      size_t at = rng() % t.size();
      switch (rng() % 3) {
        case 0: t[at] = static_cast<char>(rng() % 256); break;
        case 1: t.erase(at, 1 + rng() % 8); break;
        // The thirteenth entry of the pick list is the literal's terminating NUL, so NUL bytes get
        // inserted too.
        default: t.insert(at, 1, "\\\"[]-=:,\n@;("[rng() % 13]); break;
      }
    }
    auto r = ParseRegFile(t);
    if (auto* e = std::get_if<RegFileError>(&r)) {
      ++refused;
      EXPECT_GE(e->line, 1);
      EXPECT_FALSE(e->reason.empty());
    }
  }
  // At least one refusal shows the edits reach the parser's checks instead of leaving every round
  // parseable.
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace bt::sim
