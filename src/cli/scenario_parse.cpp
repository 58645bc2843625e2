/*
 * Splits scenario text into lines of words. ParseScenario cuts the text at line feeds, drops a
 * leading UTF-8 byte-order mark and each line's trailing carriage return, and passes every line to
 * ParseScenarioLine, which reads bare and quoted words and stops at `#`. A line whose first word
 * is a bare `-` is attached as an item to the last kept command line. Each malformed line becomes
 * a ParseError with its 1-based number, and parsing goes on with the next line. QuoteWord forwards
 * to QuotedWord from the change-text header.
 */
#include "cli/scenario_parse.h"

#include "platform/change_text.h"

namespace bt::cli {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The escapes a quoted word knows; nothing else (backslashes above all) is one.
struct Escape {
  std::string_view written;
  std::string_view meaning;
};
// These are tried only inside quotes, at a `{`. A `{` that starts none of them stays a literal
// brace.
constexpr Escape kEscapes[] = {{"{CRLF}", "\r\n"}, {"{CR}", "\r"}, {"{LF}", "\n"}};

}  // namespace

// Clears *words first. On failure the words read before the error stay in *words, and *error is
// set; on success *error is left untouched.
bool ParseScenarioLine(std::string_view line, std::vector<Word>* words, std::string* error) {
  words->clear();
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n) {
    char c = line[i];
    if (IsBlank(c)) {
      ++i;
      continue;
    }
    if (c == '#') break;  // a comment runs to the end of the line
    Word w;
    // Inside quotes a `#` or a blank is plain text, because this loop looks only for `"` and `{`.
    if (c == '"') {
      w.quoted = true;
      ++i;
      bool closed = false;
      while (i < n) {
        char q = line[i];
        if (q == '"') {
          // A doubled quote stands for one quote and does not close the word: `"say ""hi"""` reads
          // as `say "hi"`.
          if (i + 1 < n && line[i + 1] == '"') {
            w.text += '"';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        if (q == '{') {
          bool matched = false;
          for (const Escape& e : kEscapes) {
            // substr clamps at the end of the line, so a cut-off `{CR` at the end matches nothing
            // and is kept as written.
            if (line.substr(i, e.written.size()) == e.written) {
              w.text += e.meaning;
              i += e.written.size();
              matched = true;
              break;
            }
          }
          if (matched) continue;
        }
        w.text += q;
        ++i;
      }
      if (!closed) {
        *error = "a quoted word is not closed";
        return false;
      }
      // A closing quote may be followed directly by a comment, as in `"a"# note`, but `"a"b` is
      // refused.
      if (i < n && !IsBlank(line[i]) && line[i] != '#') {
        *error = "a quoted word must be followed by a blank";
        return false;
      }
    } else {
      // A bare word ends at a blank or `#`, so `abc#x` gives the word `abc` and the rest is a
      // comment.
      while (i < n && !IsBlank(line[i]) && line[i] != '#') {
        if (line[i] == '"') {
          *error = "a double quote inside a word (quote the whole word)";
          return false;
        }
        w.text += line[i];
        ++i;
      }
    }
    words->push_back(std::move(w));
  }
  return true;
}

ParsedScenario ParseScenario(std::string_view text) {
  ParsedScenario out;
  // A byte-order mark is how some editors start a UTF-8 file.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  int lineNo = 0;
  std::size_t pos = 0;
  std::vector<Word> words;
  std::string error;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lineNo;
    if (ParseScenarioLine(line, &words, &error)) {
      if (words.empty()) {
        // blank or comment only
      } else if (words.front().quoted || words.front().text != "-") {
        out.lines.push_back({lineNo, std::move(words), {}});
      } else if (out.lines.empty()) {
        out.errors.push_back({lineNo, "a list item (`- ...`) with no command above it"});
      } else if (words.size() == 1) {
        out.errors.push_back({lineNo, "an empty list item"});
      } else {
        // Drops the dash. The item keeps its own line number and an empty items list.
        words.erase(words.begin());
        out.lines.back().items.push_back({lineNo, std::move(words), {}});
      }
    } else {
      out.errors.push_back({lineNo, error});
    }
    // words may have been moved from; clearing it gives ParseScenarioLine a known empty vector.
    words.clear();
    if (end == text.size()) break;
    pos = end + 1;
  }
  return out;
}

std::string QuoteWord(std::string_view text) { return QuotedWord(text); }

}  // namespace bt::cli
