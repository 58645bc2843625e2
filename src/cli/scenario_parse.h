#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace bt::cli {

// One word of a scenario line. Whether it was quoted matters: `list` names the
// current window's list while "list" is a caption, `null` is a WMI null while "null"
// is a text.
struct Word {
  std::string text;
  bool quoted = false;
  friend bool operator==(const Word&, const Word&) = default;
};

struct ScenarioLine {
  int line = 0;  // 1-based line number in the file
  std::vector<Word> words;
  // The list that follows the command, one line each written `- WORDS...` (the `-` left
  // out): the changes of `expect changes`.
  std::vector<ScenarioLine> items;
};

struct ParseError {
  int line = 0;
  std::string message;
};

struct ParsedScenario {
  std::vector<ScenarioLine> lines;  // blank and comment-only lines left out
  std::vector<ParseError> errors;   // every malformed line, in order
  bool Ok() const { return errors.empty(); }
};

// Splits scenario text into lines of words by the format's lexical rules. A line whose
// first word is a bare `-` is an item of the list of the command above it. Pure and
// total: any input gives a result, never a crash.
ParsedScenario ParseScenario(std::string_view text);

// One line on its own (no line number bookkeeping); errors name no line.
bool ParseScenarioLine(std::string_view line, std::vector<Word>* words, std::string* error);

// Writes a text as a quoted scenario word, so that a reported value can be pasted back.
std::string QuoteWord(std::string_view text);

}  // namespace bt::cli
