// Every binding of every tweak page, generated from the page tables: set every box, Save,
// open again and find them all shown set with the registry holding the when-set data;
// then clear every box and find the when-cleared data. On the simulated machine both
// images run (so the 64-bit view is proved); in the Windows build the real registry
// does, with the keys the pages need created first.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "backend.h"
#include "kit/app.h"
#include "kit/tweak_page.h"
#include "platform/change_gate.h"
#include "platform/change_text.h"
#include "platform/undo.h"
#include "platform/registry_access.h"
#include "platform/text.h"
#include "program/all_windows.h"
#include "security/windows.h"
#include "tweaks/windows.h"

#if !defined(BT_BACKEND_WIN32)
#include "platform/sim/sim_machine.h"
#endif

namespace bt::conformance {
namespace {

using tweaks::ReadRule;
using tweaks::TweakBinding;
using tweaks::TweakPage;
using tweaks::TweakPageTable;
using tweaks::TweakWrite;
using Op = TweakWrite::Op;

// Answers every question Yes (so a box with a warning keeps its state) and records the
// texts shown.
class YesUi final : public Ui {
 public:
  void SetDialogColors(const DialogColors&) override {}
  MsgResult Message(const MessageRequest& r) override {
    shown.push_back(r.text);
    return r.buttons == MsgButtons::YesNo || r.buttons == MsgButtons::YesNoCancel ? MsgResult::Yes : MsgResult::Ok;
  }
  std::optional<std::string> InputBox(std::string_view, std::string_view, std::string_view) override { return std::nullopt; }
  std::optional<std::string> FileOpen(std::string_view, std::string_view) override { return std::nullopt; }
  void SetWaitCursor(bool) override {}
  void DoEvents() override {}
  std::vector<std::string> shown;
};

// The machine a round trip runs on, with the program's session and windows.
struct Run {
  explicit Run(Machine& m) : gate(m, RegistryLayout::ThisProcess(IsHost64Bit(m.facts))) {
    session.registryView = RegistryView::For(IsHost64Bit(m.facts));
    app = std::make_unique<AppContext>(gate, session, ui);
    RegisterAllWindows(*app);
  }
  ~Run() { app->forms.UnloadAll(); }
  ChangeGate gate;
  Session session;
  YesUi ui;
  std::unique_ptr<AppContext> app;
};

bool SimpleWrite(const TweakWrite& w) { return w.op != Op::Custom; }

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Creates every key the page reads or writes through a simple value, in the program's
// view, so that every write has somewhere to land. Keys whose presence is itself the
// setting are left to the page.
void SeedKeys(const TweakPageTable& t, RegistryAccess& reg) {
  std::set<std::string> opensAsSetting;
  for (const TweakBinding& b : t.bindings)
    if (b.read.test == ReadRule::Test::KeyOpensForWrite) opensAsSetting.insert(Upper(b.read.key));
  auto seed = [&](Hive hive, const std::string& key) {
    if (key.empty() || opensAsSetting.count(Upper(key))) return;
    EXPECT_EQ(reg.TryCreateRegKey(hive, key), kOk) << key;
  };
  for (const TweakBinding& b : t.bindings) {
    for (const ReadRule* r = &b.read; r != nullptr; r = r->also.get())
      if (r->test != ReadRule::Test::None) seed(r->hive, r->key);
    for (const auto* list : {&b.whenSet, b.whenCleared ? &*b.whenCleared : nullptr})
      if (list)
        for (const TweakWrite& w : *list) seed(w.hive, w.key);  // page code names the key it needs
  }
}

// The numbers typed into text boxes that a binding writes as a number.
std::set<std::string> NumberBoxes(const TweakPageTable& t) {
  std::set<std::string> out;
  for (const TweakBinding& b : t.bindings)
    for (const TweakWrite& w : b.whenSet)
      if (w.op == Op::DwordFromText) out.insert(w.text);
  return out;
}

struct Expected {
  Hive hive;
  std::string key, name;
  std::optional<RegValue> value;  // nullopt: absent
};

RegValue DwordValue(std::uint32_t v) { return Dword(v); }

// What the simple writes of the boxes leave, the last write to a value winning. Bindings
// with page code in their lists are proved by the read-back alone.
std::vector<Expected> ExpectedValues(const TweakPageTable& t, bool set, const std::set<const TweakBinding*>& chosen,
                                     const std::set<std::string>& numbers) {
  std::map<std::string, Expected> last;
  std::vector<std::string> order;
  for (const TweakBinding& b : t.bindings) {
    bool on = b.kind == ControlKind::TextBox || (b.kind == ControlKind::CheckBox ? set : chosen.count(&b) > 0);
    const std::vector<TweakWrite>* list = on ? &b.whenSet : (b.whenCleared ? &*b.whenCleared : nullptr);
    if (list == nullptr) continue;
    bool custom = false;
    for (const TweakWrite& w : *list) custom = custom || !SimpleWrite(w);
    if (custom) continue;
    for (const TweakWrite& w : *list) {
      Expected e{w.hive, w.key, w.name, std::nullopt};
      switch (w.op) {
        case Op::Dword: e.value = DwordValue(w.number); break;
        case Op::Sz: e.value = Sz(w.text); break;
        case Op::Binary: e.value = RegValue{kRegBinary, w.bytes}; break;
        case Op::DeleteValue: break;
        case Op::DwordFromText: e.value = DwordValue(numbers.count(w.text) ? 123 : 0); break;
        case Op::SzFromText: e.value = Sz(numbers.count(w.text) ? "123" : "Round Trip"); break;
        case Op::Custom: break;
      }
      std::string id = std::to_string(static_cast<int>(w.hive)) + "\\" + Upper(w.key) + "\\" + Upper(w.name);
      if (!last.count(id)) order.push_back(id);
      last[id] = e;
    }
  }
  std::vector<Expected> out;
  for (const auto& id : order) out.push_back(last[id]);
  return out;
}

// The option buttons of a page by their frame, in table order.
std::map<std::string, std::vector<const TweakBinding*>> OptionGroups(const TweakPageTable& t) {
  std::map<std::string, std::vector<const TweakBinding*>> out;
  for (const TweakBinding& b : t.bindings)
    if (b.kind == ControlKind::OptionButton) out[b.group].push_back(&b);
  return out;
}

// Save changed only what the table declares, and every change it made took.
void CheckChanges(const TweakPageTable& t, std::span<const ChangeRecord> changes) {
  std::set<std::string> declared;
  bool pageCode = false;
  for (const TweakBinding& b : t.bindings)
    for (const auto* list : {&b.whenSet, b.whenCleared ? &*b.whenCleared : nullptr})
      if (list)
        for (const TweakWrite& w : *list) {
          if (!SimpleWrite(w)) pageCode = true;
          else declared.insert(Upper(w.key) + "|" + Upper(w.name));
        }
  for (const auto& step : t.save)
    for (const TweakWrite& w : step.always) declared.insert(Upper(w.key) + "|" + Upper(w.name));
  // A value to delete that was not there is already as Save wants it.
  auto alreadyGone = [](const ChangeRecord& r) {
    auto* del = std::get_if<RegDeleteValueChange>(&r);
    return del != nullptr && del->before.Readable() && !del->before.Present() && del->result == kFileNotFound;
  };
  for (const ChangeRecord& r : changes) {
    // Wine's StdRegProv has no SetBinaryValue: the page carries on without it, as told.
    // Only that method, and only with Wine's answer (Wmi.RegistryProviderWritesBinaryData).
    const auto* method = std::get_if<WmiMethodChange>(&r);
    const bool wineGap = RunningOnWine() && method != nullptr && method->method == "SetBinaryValue" &&
                         method->result == kWbemInvalidMethod;
    EXPECT_FALSE(ChangeFailed(r) && !alreadyGone(r) && !wineGap) << ChangeText(r);
    // Page code (commands, WMI, key steps) is proved by the page's scenarios.
    if (pageCode) continue;
    const RegKeyPlace* place = nullptr;
    std::string name;
    if (auto* set = std::get_if<RegSetValueChange>(&r)) place = &set->key, name = set->name;
    if (auto* del = std::get_if<RegDeleteValueChange>(&r)) place = &del->key, name = del->name;
    if (place == nullptr) {
      ADD_FAILURE() << "not a value the table writes: " << ChangeText(r);
      continue;
    }
    EXPECT_TRUE(declared.count(Upper(place->path) + "|" + Upper(name))) << "not in the table: " << ChangeText(r);
  }
}

void RoundTrip(Machine& m, const TweakPageTable& t, bool set, int option) {
  SCOPED_TRACE(t.window + (set ? " set" : " cleared") + (option >= 0 ? ", option " + std::to_string(option) : ""));
  Run run(m);
  // A page whose table depends on the browser version is opened under that version.
  run.session.ieMajorVersion = security::IEMajorVersionFor(t);
  RegistryAccess& reg = run.app->reg;
  SeedKeys(t, reg);
  const auto numbers = NumberBoxes(t);
  const auto groups = OptionGroups(t);
  std::set<const TweakBinding*> chosen;
  if (set && option >= 0)
    for (const auto& [group, options] : groups)
      if (option < static_cast<int>(options.size())) chosen.insert(options[static_cast<std::size_t>(option)]);
  {
    auto& page = dynamic_cast<TweakPage&>(run.app->forms.Load(t.window));
    for (const TweakBinding& b : t.bindings) {
      Control& c = page.Bound(b);
      if (b.kind == ControlKind::CheckBox) c.value = set ? 1 : 0;
      if (b.kind == ControlKind::OptionButton) c.value = 0;
      if (b.kind == ControlKind::TextBox) c.text = numbers.count(b.FullName()) ? "123" : "Round Trip";
    }
    for (const TweakBinding* b : chosen) page.Bound(*b).value = 1;
    run.ui.shown.clear();
    run.gate.Mark();
    page.Save();
    CheckChanges(t, run.gate.SinceMark());
    // Every box could be written: the confirmation is the page's own, whole.
    ASSERT_FALSE(run.ui.shown.empty());
    EXPECT_EQ(run.ui.shown.back(), t.confirmation);
    run.app->forms.Close(page);
  }
  auto& again = dynamic_cast<TweakPage&>(run.app->forms.Load(t.window));
  for (const TweakBinding& b : t.bindings) {
    SCOPED_TRACE(b.FullName());
    const Control& c = again.Bound(b);
    // A box that changes nothing when cleared keeps what the set pass stored.
    if (b.kind == ControlKind::CheckBox && (set || b.whenCleared)) {
      EXPECT_EQ(c.value, set ? 1 : 0);
    }
    // A cleared pass leaves the options as the set pass stored them, and so does a set
    // pass for a group with fewer options than the index (nothing of it is selected).
    if (b.kind == ControlKind::OptionButton && set && option < static_cast<int>(groups.at(b.group).size())) {
      EXPECT_EQ(c.value, chosen.count(&b) ? 1 : 0);
    }
    if (b.kind == ControlKind::TextBox && b.read.test == ReadRule::Test::ShowText) {
      EXPECT_EQ(c.text, numbers.count(b.FullName()) ? "123" : "Round Trip");
    }
    if (b.kind == ControlKind::TextBox && b.read.test == ReadRule::Test::ShowPositive) {
      // The box that writes this number: cleared, it writes its value 0 (shown empty), or
      // leaves what the set pass stored.
      bool clearedToZero = false;
      for (const TweakBinding& w : t.bindings)
        for (const TweakWrite& wr : w.whenSet)
          if (wr.op == Op::DwordFromText && wr.text == b.FullName() && w.whenCleared)
            for (const TweakWrite& z : *w.whenCleared)
              clearedToZero = clearedToZero || (z.op == Op::Dword && z.number == 0 && IEquals(z.name, wr.name));
      EXPECT_EQ(c.text, set || !clearedToZero ? "123" : "");
    }
  }
  for (const Expected& e : ExpectedValues(t, set, chosen, numbers)) {
    SCOPED_TRACE(e.key + " " + e.name);
    OpenedKey key = reg.OpenForRead(e.hive, e.key);
    ASSERT_TRUE(key.IsOpen());
    RegKey raw;
    RegValue found;
    ASSERT_EQ(OpenKey(m.registry, ToRaw(e.hive), e.key, reg.View().read, &raw), kOk);
    Status s = m.registry.QueryValue(raw.get(), e.name, &found);
    if (e.value) {
      EXPECT_EQ(s, kOk);
      EXPECT_EQ(found.type, e.value->type);
      EXPECT_EQ(found.data, e.value->data);
    } else {
      EXPECT_EQ(s, kFileNotFound);
    }
  }
}

// Save with every box turned over and every text changed, then undo that Save: each
// registry value it touched holds again what it held before.
void SaveThenUndo(Machine& m, const TweakPageTable& t) {
  SCOPED_TRACE(t.window + " saved, then undone");
  Run run(m);
  run.session.ieMajorVersion = security::IEMajorVersionFor(t);
  SeedKeys(t, run.app->reg);
  const auto numbers = NumberBoxes(t);
  auto& page = dynamic_cast<TweakPage&>(run.app->forms.Load(t.window));
  for (const TweakBinding& b : t.bindings) {
    Control& c = page.Bound(b);
    if (b.kind == ControlKind::CheckBox) c.value = c.value != 0 ? 0 : 1;
    if (b.kind == ControlKind::TextBox) c.text = numbers.count(b.FullName()) ? "321" : "Undone";
  }
  run.gate.Mark();
  page.Save();
  const JournalSet saved{ChangeSet{}, run.gate.ChangesSinceMark()};
  run.app->forms.Close(page);
  const UndoReport report = UndoSets(std::span(&saved, 1), run.gate.machine(), run.gate.Layout(), {});
  for (const UndoItem& i : report.items)
    EXPECT_TRUE(i.outcome != UndoOutcome::ChangedSince && i.outcome != UndoOutcome::Failed) << i.change << ": " << i.note;
  std::set<std::string> seen;
  for (const ChangeRecord& r : saved.records) {
    const RegKeyPlace* place = nullptr;
    const Prior<RegValue>* before = nullptr;
    std::string name;
    if (auto* set = std::get_if<RegSetValueChange>(&r)) place = &set->key, before = &set->before, name = set->name;
    if (auto* del = std::get_if<RegDeleteValueChange>(&r)) place = &del->key, before = &del->before, name = del->name;
    if (place == nullptr || !place->known || !before->Readable() || ChangeFailed(r)) continue;
    // The first change of a value holds what was there before the Save.
    if (!seen.insert(std::to_string(static_cast<int>(place->hive)) + Upper(place->path) + "|" + Upper(name)).second)
      continue;
    RegKey key;
    std::optional<RegValue> now;
    const std::uint32_t view = run.gate.Layout().host64 ? kKeyWow64_64Key : 0;
    if (OpenKey(m.registry, ToRaw(place->hive), place->path, kKeyQueryValue | view, &key) == kOk) {
      RegValue v;
      if (m.registry.QueryValue(key.get(), name, &v) == kOk) now = v;
    }
    EXPECT_TRUE(now == before->state) << ChangeText(r);
  }
}

void RoundTripAll(Machine& m) {
  auto tables = tweaks::AllTweakTables();
  for (const TweakPageTable* t : security::AllSecurityTables()) tables.push_back(t);
  for (const TweakPageTable* t : tables) {
    int options = 0;
    for (const auto& [group, list] : OptionGroups(*t)) options = std::max(options, static_cast<int>(list.size()));
    for (int option = 0; option < std::max(options, 1); ++option) RoundTrip(m, *t, true, options ? option : -1);
    RoundTrip(m, *t, false, -1);
    SaveThenUndo(m, *t);
  }
}

#if defined(BT_BACKEND_WIN32)

TEST(TweakRoundTrip, EveryBindingOfEveryPage) {
  Backend b;
  RoundTripAll(b.machine());
}

#else

class TweakRoundTripImage : public ::testing::TestWithParam<const char*> {};

TEST_P(TweakRoundTripImage, EveryBindingOfEveryPage) {
  auto loaded = sim::LoadMachineImage(std::string(BT_MACHINES_DIR) + "/" + GetParam());
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<sim::SimMachine>>(loaded));
  auto& sim = *std::get<std::unique_ptr<sim::SimMachine>>(loaded);
  Machine m = sim.machine();
  RoundTripAll(m);
}

INSTANTIATE_TEST_SUITE_P(Images, TweakRoundTripImage, ::testing::Values("vista-x86", "vista-x64"),
                         [](const auto& info) { return std::string(info.param) == "vista-x86" ? "x86" : "x64"; });

#endif

}  // namespace
}  // namespace bt::conformance
