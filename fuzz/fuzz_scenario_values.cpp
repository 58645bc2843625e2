// Scenario files come from anyone: after the lexer, the words of a line go through the
// value and argument parsers. Any words are read or refused with a ScenarioStop, never
// crash; registry data reads back from the form a scenario writes it in.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "cli/scenario_args.h"
#include "cli/scenario_parse.h"
#include "cli/scenario_values.h"
#include "fuzz_check.h"

namespace {

using bt::cli::Args;
using bt::cli::ScenarioLine;

// Runs a parse that may refuse the words; any other exception escapes and is a finding.
bool Try(const std::function<void()>& parse) {
  try {
    parse();
    return true;
  } catch (const bt::cli::ScenarioStop& stop) {
    FUZZ_CHECK(std::string(stop.what()).size() > 0);
    return false;
  }
}

void CheckRegDataRoundTrip(const bt::RegValue& v) {
  const std::string written = "x " + bt::cli::FormatRegValue(v);
  bt::cli::ParsedScenario again = bt::cli::ParseScenario(written);
  if (!again.Ok() || again.lines.size() != 1) {
    std::fprintf(stderr, "written form does not read back: %s\n", written.c_str());
    FUZZ_CHECK(false);
  }
  Args a(again.lines[0], 1);
  bt::RegValue back;
  if (!Try([&] { back = bt::cli::ParseRegData(a); })) {
    std::fprintf(stderr, "written form refused: %s\n", written.c_str());
    FUZZ_CHECK(false);
  }
  if (!(back == v)) std::fprintf(stderr, "written form reads back otherwise: %s\n", written.c_str());
  FUZZ_CHECK(back == v);
}

// A word written without quotes keeps "{CR}", "{LF}" or "{CRLF}" as text, but inside the
// quotes its written form needs that is an escape, and the format has no way to write it
// as text there: such a value cannot be written back, so its round trip is not checked.
bool HoldsEscapeText(const ScenarioLine& line, std::size_t first) {
  for (std::size_t i = first; i < line.words.size(); ++i) {
    const bt::cli::Word& w = line.words[i];
    if (w.quoted) continue;
    for (const char* escape : {"{CR}", "{LF}", "{CRLF}"})
      if (w.text.find(escape) != std::string::npos) return true;
  }
  return false;
}

void CheckLine(const ScenarioLine& line) {
  const auto& words = line.words;
  for (std::size_t first = 0; first < words.size(); ++first) {
    const auto& w = words[first];
    bt::RegValue v;
    if (Try([&] {
          Args a(line, first);
          v = bt::cli::ParseRegData(a);
        }) &&
        !HoldsEscapeText(line, first))
      CheckRegDataRoundTrip(v);
    Try([&] {
      Args a(line, first);
      (void)bt::cli::ParseWmiData(a);
    });
    Try([&] {
      Args a(line, first);
      (void)bt::cli::ParseStartType(a);
      (void)bt::cli::ParseIcon(a);
      (void)bt::cli::ParseButtons(a);
      (void)a.OnOff("on or off");
      (void)a.Integer("number", -5, 5);
      (void)a.Number("number");
      a.End();
    });
    std::string path;
    if (Try([&] { path = bt::cli::RegPath(w); })) {
      FUZZ_CHECK(path.rfind("HKEY_", 0) == 0);
      FUZZ_CHECK(path.find("\\\\") == std::string::npos);
    }
    (void)bt::cli::RegValueName(w);
    Try([&] { (void)bt::cli::ParseControlRef(w); });
    if (auto i = bt::cli::ParseInteger(w.text)) FUZZ_CHECK(bt::cli::ParseInteger(std::to_string(*i)) == i);
    if (auto d = bt::cli::ParseDecimal(w.text)) FUZZ_CHECK(std::isfinite(*d));
    FUZZ_CHECK(bt::cli::MatchPattern(w.text, w.text));
    FUZZ_CHECK(bt::cli::MatchPattern(w.text, "*"));
    if (first + 1 < words.size()) (void)bt::cli::MatchPattern(w.text, words[first + 1].text);
  }
  for (const auto& item : line.items) CheckLine(item);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& line : bt::cli::ParseScenario(text).lines) CheckLine(line);
  return 0;
}
