#include "cli/scenario_args.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace bt::cli {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Choices(std::initializer_list<std::string_view> choices) {
  std::string out;
  for (auto c : choices) {
    if (!out.empty()) out += '|';
    out += c;
  }
  return out;
}

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

bool KeywordEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::optional<std::int64_t> ParseInteger(std::string_view s) {
  bool negative = false;
  if (!s.empty() && s.front() == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
  std::uint64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  auto signedV = static_cast<std::int64_t>(v);
  return negative ? -signedV : signedV;
}

std::optional<double> ParseDecimal(std::string_view s) {
  if (s.empty()) return std::nullopt;
  // Plain decimals only: digits, at most one point, an optional leading minus.
  std::size_t i = s.front() == '-' ? 1 : 0;
  bool digit = false, point = false;
  for (std::size_t j = i; j < s.size(); ++j) {
    if (s[j] >= '0' && s[j] <= '9') {
      digit = true;
    } else if (s[j] == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (!digit) return std::nullopt;
  // The text is checked above, so strtod (in the C locale this program never leaves)
  // reads all of it.
  std::string copy(s);
  double v = std::strtod(copy.c_str(), nullptr);
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

const Word& Args::Next(std::string_view what) {
  if (Done()) Stop("missing " + std::string(what));
  return line_.words[pos_++];
}

std::string Args::Keyword(std::string_view what, std::initializer_list<std::string_view> choices) {
  const Word& w = Next(what);
  for (auto c : choices)
    if (KeywordEquals(w.text, c)) return std::string(c);
  Stop("expected " + std::string(what) + " " + Choices(choices) + ", found " + QuoteWord(w.text));
}

bool Args::NextIs(std::string_view keyword) const {
  const Word* w = Peek();
  return w != nullptr && !w->quoted && KeywordEquals(w->text, keyword);
}

bool Args::TakeIf(std::string_view keyword) {
  if (!NextIs(keyword)) return false;
  ++pos_;
  return true;
}

std::int64_t Args::Integer(std::string_view what, std::int64_t min, std::int64_t max) {
  const Word& w = Next(what);
  auto v = ParseInteger(w.text);
  if (!v) Stop("expected " + std::string(what) + " as a whole number, found " + QuoteWord(w.text));
  if (*v < min || *v > max)
    Stop(std::string(what) + " " + w.text + " is out of range (" + std::to_string(min) + " to " +
         std::to_string(max) + ")");
  return *v;
}

double Args::Number(std::string_view what) {
  const Word& w = Next(what);
  auto v = ParseDecimal(w.text);
  if (!v) Stop("expected " + std::string(what) + " as a number, found " + QuoteWord(w.text));
  return *v;
}

bool Args::OnOff(std::string_view what) { return Keyword(what, {"on", "off"}) == "on"; }
bool Args::YesNo(std::string_view what) { return Keyword(what, {"yes", "no"}) == "yes"; }

void Args::End() const {
  if (!Done()) Stop("unexpected " + QuoteWord(line_.words[pos_].text) + " at the end of the line");
}

ControlRef ParseControlRef(const Word& w) {
  ControlRef r;
  r.written = w.quoted ? QuoteWord(w.text) : w.text;
  if (w.quoted) {
    if (w.text.empty()) Stop("an empty caption names no control");
    r.kind = ControlRef::Kind::Caption;
    r.name = w.text;
    return r;
  }
  if (w.text == "list") {
    r.kind = ControlRef::Kind::List;
    return r;
  }
  std::string_view s = w.text;
  std::size_t open = s.find('(');
  std::string_view name = s.substr(0, open);
  if (name.empty()) Stop("expected a control name, found " + QuoteWord(w.text));
  for (char c : name)
    if (!IsNameChar(c)) Stop("expected a control name, found " + QuoteWord(w.text) + " (quote a caption)");
  r.name = std::string(name);
  if (open != std::string_view::npos) {
    std::string_view rest = s.substr(open + 1);
    if (rest.size() < 2 || rest.back() != ')') Stop("expected a control index in parentheses, found " + w.text);
    rest.remove_suffix(1);
    int index = -1;
    auto [p, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), index);
    if (ec != std::errc() || p != rest.data() + rest.size() || index < 0)
      Stop("expected a control index in parentheses, found " + w.text);
    r.index = index;
  }
  return r;
}

}  // namespace bt::cli
