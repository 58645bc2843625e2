// Scenario files come from anyone who writes down a bug; the lexer must take any
// text, and a word it reports must paste back as the same word.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/scenario_parse.h"
#include "fuzz_check.h"

namespace {

// "{CR}" written inside a text reads back as a carriage return; such texts are the
// one form QuoteWord cannot give back, so the round trip leaves them out.
bool HasEscapeLookalike(std::string_view s) {
  return s.find("{CR}") != std::string_view::npos || s.find("{LF}") != std::string_view::npos ||
         s.find("{CRLF}") != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  bt::cli::ParsedScenario parsed = bt::cli::ParseScenario(text);

  int lineCount = 1;
  for (char c : text) lineCount += c == '\n';
  int previous = 0;
  auto check = [&](const bt::cli::ScenarioLine& line) {
    FUZZ_CHECK(line.line > previous && line.line <= lineCount);
    previous = line.line;
    FUZZ_CHECK(!line.words.empty());
    std::string rewritten;
    bool comparable = true;
    for (const auto& w : line.words) {
      if (!w.quoted) {
        FUZZ_CHECK(!w.text.empty());
        FUZZ_CHECK(w.text.find_first_of(" \t#\"\n") == std::string::npos);
      }
      comparable = comparable && !HasEscapeLookalike(w.text);
      rewritten += bt::cli::QuoteWord(w.text) + " ";
    }
    if (!comparable) return;
    std::vector<bt::cli::Word> back;
    std::string error;
    FUZZ_CHECK(bt::cli::ParseScenarioLine(rewritten, &back, &error));
    FUZZ_CHECK(back.size() == line.words.size());
    for (size_t i = 0; i < back.size(); ++i) FUZZ_CHECK(back[i].quoted && back[i].text == line.words[i].text);
  };
  for (const auto& line : parsed.lines) {
    // A command is never a bare `-`: such a line is an item of the list above it.
    FUZZ_CHECK(line.words.front().quoted || line.words.front().text != "-");
    check(line);
    for (const auto& item : line.items) {
      FUZZ_CHECK(item.items.empty());
      check(item);
    }
  }
  previous = 0;
  for (const auto& e : parsed.errors) {
    FUZZ_CHECK(e.line > previous && e.line <= lineCount);
    FUZZ_CHECK(!e.message.empty());
    previous = e.line;
  }
  return 0;
}
