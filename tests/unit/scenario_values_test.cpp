/*
 * Tests two scenario helpers. MatchPattern is a wildcard match in which * spans any run of
 * characters, including none. For registry data, each list of words goes through ParseRegData and
 * then FormatRegValue, and the result must be the spelling a scenario would write. Malformed words
 * must throw ScenarioStop instead.
 */
#include "cli/scenario_values.h"

#include <gtest/gtest.h>

namespace bt::cli {
namespace {

TEST(ScenarioValues, DialogPatterns) {
  // Each row is text, pattern and expected result. "abcbd" against "a*bd" passes only if the star
  // can stretch past the first b, while an empty pattern matches only empty text.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"Error 5 (Access is denied) in x", "Error * (*) in x", true},
      {"abc", "abc", true},
      {"abc", "*", true},
      {"", "*", true},
      {"", "", true},
      {"abc", "ab", false},
      {"abc", "a*c*", true},
      {"aXbXc", "a*b*c", true},
      {"a*c", "a*c", true},
      {"abcbd", "a*bd", true},
      {"abcbe", "a*bd", false},
      {"x", "", false},
  };
  for (const auto& [text, pattern, match] : cases) EXPECT_EQ(MatchPattern(text, pattern), match) << text << " ~ " << pattern;
}

// Data written in a scenario, parsed and then shown back as a scenario writes it.
TEST(ScenarioValues, RegistryDataReadsBackAsWritten) {
  // Words marked true are quoted words. The output is normalized: 0x1F reads back as 31, -1 wraps
  // to 4294967295, and binary bytes come back as two hex digits each, so 3 becomes 03 and 07,80
  // splits into two bytes.
  const std::pair<std::vector<Word>, std::string> cases[] = {
      {{{"dword"}, {"0x1F"}}, "dword 31"},
      {{{"dword"}, {"-1"}}, "dword 4294967295"},
      {{{"sz"}, {"a \"b\"", true}}, "sz \"a \"\"b\"\"\""},
      {{{"expand_sz"}, {"%windir%", true}}, "expand_sz \"%windir%\""},
      {{{"multi_sz"}, {"a", true}, {"b c", true}}, "multi_sz \"a\" \"b c\""},
      {{{"multi_sz"}}, "multi_sz"},
      {{{"binary"}, {"90"}, {"3"}, {"07,80"}}, "binary 90 03 07 80"},
      {{{"none"}}, "none"},
      {{{"raw"}, {"4"}, {"0100"}}, "raw 4 0100"},  // a two-byte dword
      {{{"raw"}, {"1"}, {"6100"}}, "raw 1 6100"},  // text without its NUL
      {{{"raw"}, {"11"}, {"0102030405060708"}}, "raw 11 0102030405060708"},
      {{{"raw"}, {"1"}, {"610000"}}, "raw 1 610000"},  // odd size
  };
  for (const auto& [words, shown] : cases) {
    ScenarioLine line{1, words, {}};
    Args args(line, 0);
    EXPECT_EQ(FormatRegValue(ParseRegData(args)), shown) << shown;
  }
  // Each of these must throw: a dword beyond 32 bits, a dword that is not a number, a non-hex
  // byte, a three-digit byte, qword, data after none, and sz with no text.
  const std::vector<std::vector<Word>> bad = {
      {{"dword"}, {"4294967296"}}, {{"dword"}, {"ten"}}, {{"binary"}, {"9g"}}, {{"binary"}, {"123"}},
      {{"qword"}, {"1"}},          {{"none"}, {"00"}},   {{"sz"}},
  };
  for (const auto& words : bad) {
    std::string written;
    for (const Word& w : words) written += w.text + " ";
    ScenarioLine line{1, words, {}};
    Args args(line, 0);
    EXPECT_THROW(ParseRegData(args), ScenarioStop) << written;
  }
}

}  // namespace
}  // namespace bt::cli
