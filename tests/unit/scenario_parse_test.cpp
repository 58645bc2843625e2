/*
 * Pins the scenario text format through ParseScenarioLine, ParseScenario and QuoteWord. The tests
 * show how one line splits into bare and quoted words and which lines are refused with an error.
 * They also show how a whole text keeps source line numbers while collecting every bad line, and
 * how lines opening with "-" attach as items to the command above. The last test requires every
 * text written by QuoteWord to read back unchanged as one quoted word.
 */
#include "cli/scenario_parse.h"

#include <gtest/gtest.h>

namespace bt::cli {
namespace {

// W builds a bare word and Q a quoted one; every expectation names the flag, so "-" and "\"-\""
// count as different words.
Word W(std::string t) { return Word{std::move(t), false}; }
Word Q(std::string t) { return Word{std::move(t), true}; }

struct LineCase {
  const char* line;
  std::vector<Word> words;
};

// A # ends the line anywhere outside quotes, even glued to a word ("a#b" gives "a"). A doubled
// quote inside quotes stands for one quote. {CRLF}, {CR} and {LF} expand only inside quotes and
// only in upper case, and an unclosed brace stays as written. Backslashes are plain characters, so
// a final one does not hide the closing quote.
TEST(ScenarioParse, LinesToWords) {
  const LineCase cases[] = {
      {"machine vista-x86", {W("machine"), W("vista-x86")}},
      {"  click \t Check1(3)   ", {W("click"), W("Check1(3)")}},
      {"", {}},
      {"   # only a comment", {}},
      {"reg set HKLM\\A\\B x dword 1 # why", {W("reg"), W("set"), W("HKLM\\A\\B"), W("x"), W("dword"), W("1")}},
      {"x a#b", {W("x"), W("a")}},
      {"x \"a # b\"", {W("x"), Q("a # b")}},
      {"x \"a\"#c", {W("x"), Q("a")}},
      {"x \"\" y", {W("x"), Q(""), W("y")}},
      {"x \"  two  blanks  \"", {W("x"), Q("  two  blanks  ")}},
      {"type Text1 \"say \"\"hi\"\"\"", {W("type"), W("Text1"), Q("say \"hi\"")}},
      {"x \"\"\"\"", {W("x"), Q("\"")}},
      {"x \"a{CRLF}b{CR}c{LF}\"", {W("x"), Q("a\r\nb\rc\n")}},
      {"x \"{crlf}{TAB}{CR\"", {W("x"), Q("{crlf}{TAB}{CR")}},
      {"x {CRLF} C:\\new\\table", {W("x"), W("{CRLF}"), W("C:\\new\\table")}},
      {"x \"C:\\Program Files\\\"", {W("x"), Q("C:\\Program Files\\")}},
      {"\"quoted\" list", {Q("quoted"), W("list")}},
      {"x Desktop&&Explorer", {W("x"), W("Desktop&&Explorer")}},
  };
  for (const auto& c : cases) {
    std::vector<Word> words;
    std::string error;
    // ASSERT stops this case on a refused line, so a partly filled word list is never compared.
    ASSERT_TRUE(ParseScenarioLine(c.line, &words, &error)) << c.line << ": " << error;
    EXPECT_EQ(words, c.words) << c.line;
  }
}

// Each case must return false and leave a message. A quote may only open a word, and a closing
// quote must be followed by a blank, a comment or the end of the line.
TEST(ScenarioParse, MalformedLines) {
  const char* cases[] = {
      "x \"open",          // never closed
      "x \"a\"\"",         // the doubled quote leaves it open
      "x \"a\"b",          // text glued to a closing quote
      "x C:\\a\"b",        // a quote inside a bare word
      "x \"{CRLF}",
  };
  for (const char* line : cases) {
    std::vector<Word> words;
    std::string error;
    EXPECT_FALSE(ParseScenarioLine(line, &words, &error)) << line;
    EXPECT_FALSE(error.empty()) << line;
  }
}

TEST(ScenarioParse, FileKeepsLineNumbersAndReportsEveryBadLine) {
  std::string text = "\xEF\xBB\xBF"
                     "machine vista-x86\r\n"
                     "\r\n"
                     "# comment\n"
                     "click \"OK\n"
                     "start\n"
                     "x \"b\"c\n"
                     "expect ended";  // no final line end
  ParsedScenario p = ParseScenario(text);
  ASSERT_EQ(p.lines.size(), 3u);
  EXPECT_EQ(p.lines[0].line, 1);
  EXPECT_EQ(p.lines[0].words, (std::vector<Word>{W("machine"), W("vista-x86")}));
  EXPECT_EQ(p.lines[1].line, 5);
  EXPECT_EQ(p.lines[2].line, 7);
  ASSERT_EQ(p.errors.size(), 2u);
  EXPECT_EQ(p.errors[0].line, 4);
  EXPECT_EQ(p.errors[1].line, 6);
  EXPECT_FALSE(p.Ok());

  // An empty text is not an error, and blank lines give no entries.
  EXPECT_TRUE(ParseScenario("").Ok());
  EXPECT_TRUE(ParseScenario("\n\n").lines.empty());
  // A NUL or a lone CR is an ordinary character, never the end of the text.
  ParsedScenario odd = ParseScenario(std::string("a\0b c\rd", 7));
  // The explicit length 7 keeps the NUL inside the string. Only blanks and tabs split words, so
  // "a\0b" and "c\rd" each stay one word.
  ASSERT_EQ(odd.lines.size(), 1u);
  EXPECT_EQ(odd.lines[0].words, (std::vector<Word>{W(std::string("a\0b", 3)), W("c\rd")}));
}

// A line whose first word is a bare "-", after any blanks or tabs, becomes an item of the nearest
// command above, even across comment and blank lines. Each item keeps its own line number (2 and
// 5). A quoted "-" or a word that merely begins with "-" is an ordinary command.
TEST(ScenarioParse, ListItemsBelongToTheCommandAbove) {
  ParsedScenario p = ParseScenario(
      "expect changes\n"
      "  - reg set \"HKCU\\A B\" X dword 1 was absent\n"
      "# a comment inside the list\n"
      "\n"
      "\t- command \"x.exe\" nowait normal\n"
      "\"-\" quoted is a command\n"
      "-not-an-item\n");
  ASSERT_TRUE(p.Ok());
  ASSERT_EQ(p.lines.size(), 3u);
  ASSERT_EQ(p.lines[0].items.size(), 2u);
  EXPECT_EQ(p.lines[0].items[0].line, 2);
  EXPECT_EQ(p.lines[0].items[0].words,
            (std::vector<Word>{W("reg"), W("set"), Q("HKCU\\A B"), W("X"), W("dword"), W("1"), W("was"), W("absent")}));
  EXPECT_EQ(p.lines[0].items[1].line, 5);
  EXPECT_EQ(p.lines[1].words.front(), Q("-"));
  EXPECT_TRUE(p.lines[1].items.empty());
  EXPECT_EQ(p.lines[2].words.front(), W("-not-an-item"));

  ParsedScenario bad = ParseScenario("- reg set X\nstart\n  -  # nothing\n");
  ASSERT_EQ(bad.errors.size(), 2u);
  EXPECT_EQ(bad.errors[0].line, 1);
  EXPECT_EQ(bad.errors[1].line, 3);
}

// The texts cover doubled quotes, CR and LF, a leading "#" and a trailing backslash. Each must
// come back from "x " plus QuoteWord(t) as exactly one quoted word equal to t.
TEST(ScenarioParse, QuotedWordsReadBackAsWritten) {
  const char* texts[] = {"", "plain", "two  blanks ", "say \"hi\"", "a\r\nb", "\r", "\n\r", "# not a comment",
                         "C:\\path\\"};
  for (const char* t : texts) {
    SCOPED_TRACE(testing::Message() << "'" << t << "'");
    std::vector<Word> words;
    std::string error;
    ASSERT_TRUE(ParseScenarioLine("x " + QuoteWord(t), &words, &error)) << error;
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[1], Q(t));
  }
}

}  // namespace
}  // namespace bt::cli
