// Every registry value a tweak page's table writes is listed, as the program wrote it, in
// some scenario's `expect changes`: so each binding's key path, value name, type and data
// has been read against the page by hand at least once, set and cleared.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "cli/scenario_parse.h"
#include "platform/text.h"
#include "kit/tweak_page.h"
#include "security/windows.h"
#include "tweaks/windows.h"

namespace bt {
namespace {

using tweaks::TweakWrite;
using Op = TweakWrite::Op;

std::string HiveName(Hive h) {
  switch (h) {
    case Hive::LocalMachine: return "HKLM";
    case Hive::CurrentUser: return "HKCU";
    case Hive::ClassesRoot: return "HKCR";
    default: return "HKU";
  }
}

// A key as a change list writes it, with the 32-bit view's Wow6432Node left out: a
// 64-bit machine's list checks the same binding as a 32-bit one's.
std::string KeyId(std::string path) {
  const std::string wow = "\\Wow6432Node";
  for (auto at = path.find(wow); at != std::string::npos; at = path.find(wow)) path.erase(at, wow.size());
  return path;
}

// "set|HKLM\X|Name|dword 1": one write; the data is left out where the user types it.
std::string WriteId(const TweakWrite& w) {
  std::string op = w.op == Op::DeleteValue ? "delete-value" : "set";
  std::string id = op + "|" + KeyId(HiveName(w.hive) + "\\" + w.key) + "|" + w.name;
  switch (w.op) {
    case Op::Dword: return id + "|dword " + std::to_string(w.number);
    case Op::Sz: return id + "|sz " + cli::QuoteWord(w.text);
    case Op::Binary: {
      std::string data = "binary";
      for (std::uint8_t b : w.bytes) {
        const char* hex = "0123456789abcdef";
        data += std::string(" ") + hex[b >> 4] + hex[b & 15];
      }
      return id + "|" + data;
    }
    case Op::DwordFromText: return id + "|dword";
    case Op::SzFromText: return id + "|sz";
    default: return id;
  }
}

// Every write listed in the scenarios, in each form WriteId gives.
std::set<std::string> ListedWrites() {
  std::set<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(BT_SCENARIOS_DIR)) {
    if (entry.path().extension() != ".scn") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    cli::ParsedScenario parsed = cli::ParseScenario(text.str());
    for (const cli::ScenarioLine& line : parsed.lines) {
      for (const cli::ScenarioLine& item : line.items) {
        const auto& w = item.words;
        if (w.size() < 4 || w[0].text != "reg") continue;
        std::string id = w[1].text + "|" + KeyId(w[2].text) + "|" + w[3].text;
        if (w[1].text == "delete-value") {
          out.insert(id);
          continue;
        }
        if (w[1].text != "set" || w.size() < 5) continue;
        // The data runs to "was".
        std::string data;
        std::size_t i = 4;
        for (; i < w.size() && !(w[i].text == "was" && !w[i].quoted); ++i)
          data += (data.empty() ? "" : " ") + (w[i].quoted ? cli::QuoteWord(w[i].text) : w[i].text);
        out.insert(id + "|" + data);
        out.insert(id + "|" + w[4].text);  // the type alone, for a typed-in number or text
      }
    }
  }
  return out;
}

TEST(ScenarioCoverage, EveryValueATweakTableWritesIsListedInAScenario) {
  const std::set<std::string> listed = ListedWrites();
  ASSERT_FALSE(listed.empty());
  auto tables = tweaks::AllTweakTables();
  for (const tweaks::TweakPageTable* t : security::AllSecurityTables()) tables.push_back(t);
  std::set<std::string> missing;
  for (const tweaks::TweakPageTable* t : tables) {
    auto check = [&](const std::string& where, const TweakWrite& w) {
      // Page code (commands, WMI calls, key steps) is proved by the page's own scenarios.
      if (w.op == Op::Custom) return;
      if (!listed.count(WriteId(w))) missing.insert(t->window + " " + where + ": " + WriteId(w));
    };
    for (const tweaks::TweakBinding& b : t->bindings) {
      for (const TweakWrite& w : b.whenSet) check(b.FullName() + " set", w);
      if (b.whenCleared)
        for (const TweakWrite& w : *b.whenCleared) check(b.FullName() + " cleared", w);
    }
    for (const tweaks::SaveStep& step : t->save)
      for (const TweakWrite& w : step.always) check("every Save", w);
  }
  std::string report;
  for (const auto& m : missing) report += "\n  " + m;
  EXPECT_TRUE(missing.empty()) << missing.size() << " writes in no scenario's change list:" << report;
}

}  // namespace
}  // namespace bt
