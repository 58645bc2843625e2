#pragma once
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cli/scenario_parse.h"

namespace bt::cli {

// Ends the run of a scenario file at the current line: the line is malformed, or what
// it asks cannot be done. The message is reported as "FILE:LINE: message".
class ScenarioStop : public std::runtime_error {
 public:
  explicit ScenarioStop(const std::string& message) : std::runtime_error(message) {}
};
[[noreturn]] inline void Stop(const std::string& message) { throw ScenarioStop(message); }

// The words of one line after its command, taken in order.
class Args {
 public:
  Args(const ScenarioLine& line, std::size_t first) : line_(line), pos_(first) {}

  bool Done() const { return pos_ >= line_.words.size(); }
  const Word* Peek() const { return Done() ? nullptr : &line_.words[pos_]; }
  // The next word; a missing one stops the file with "missing WHAT".
  const Word& Next(std::string_view what);
  std::string Text(std::string_view what) { return Next(what).text; }
  // The next word, which must be one of the keywords (case ignored); returns it in the
  // spelling of `choices`.
  std::string Keyword(std::string_view what, std::initializer_list<std::string_view> choices);
  // Takes the next word when it is this unquoted keyword (case ignored).
  bool TakeIf(std::string_view keyword);
  bool NextIs(std::string_view keyword) const;
  std::int64_t Integer(std::string_view what, std::int64_t min, std::int64_t max);
  double Number(std::string_view what);
  bool OnOff(std::string_view what);
  bool YesNo(std::string_view what);
  // No word may follow.
  void End() const;

 private:
  const ScenarioLine& line_;
  std::size_t pos_;
};

// A control as a scenario names it.
struct ControlRef {
  enum class Kind { Name, Caption, List } kind = Kind::Name;
  std::string name;  // Name: the control's name; Caption: the caption
  int index = -1;    // Name: the family index, or -1
  std::string written;  // as the scenario wrote it, for messages
};
ControlRef ParseControlRef(const Word& w);

// Keyword comparison without regard to case (ASCII).
bool KeywordEquals(std::string_view a, std::string_view b);
// Integers: decimal, or hexadecimal with 0x; optional leading minus.
std::optional<std::int64_t> ParseInteger(std::string_view s);
std::optional<double> ParseDecimal(std::string_view s);

}  // namespace bt::cli
