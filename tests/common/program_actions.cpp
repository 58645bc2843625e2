/*
 * Builds the harness the plan, apply and undo tests share. ProgramRun creates an optional
 * copy-on-write overlay, then the change gate over the overlay or the bare machine, then the app
 * context wired to the headless UI; it starts the program and marks the gate, so Records and
 * Changes report only what happens after the start. ProgramActions uses a throwaway overlaid run
 * to find which settings pages exist. It returns named closures that replay each action on
 * whatever run a test passes in. Snapshot reads the places those records touch, plus Run keys,
 * services and startup folders, into a flat map, and ExpectSame compares two such maps.
 */
#include "program_actions.h"

#include <gtest/gtest.h>

#include <set>
#include <type_traits>
#include <variant>

#include "app/frm_main.h"
#include "app/startup.h"
#include "autotuner/frm_autotuner.h"
#include "kit/tweak_page.h"
#include "platform/change_text.h"
#include "program/all_windows.h"
#include "services/presets.h"

namespace bt::test {

ProgramRun::ProgramRun(Machine machine, RegistryLayout layout, bool overlaid) {
  // The overlay is built first because the gate is given the overlay's machine and keeps writing
  // through it. When overlaid, every write lands in the overlay and the underlying machine is left
  // as it was.
  if (overlaid) overlay_ = std::make_unique<MachineOverlay>(machine, layout);
  gate_ = std::make_unique<ChangeGate>(overlaid ? overlay_->machine() : machine, layout);
  app_ = std::make_unique<AppContext>(*gate_, session_, ui_);
  RegisterAllWindows(*app_);
  StartRoutine(*app_);
  // Marking after StartRoutine keeps the start's own writes out of Records and Changes.
  gate_->Mark();
  // Queues 512 Yes answers for the headless UI, one for each question the program asks during the
  // run.
  ui_.answers.assign(512, MsgResult::Yes);
}

// Drops the app context first, while the gate, session and headless UI it refers to still exist.
ProgramRun::~ProgramRun() { app_.reset(); }

std::vector<ChangeRecord> ProgramRun::Records() const {
  // Copies the gate's records since the mark into an owned vector the caller can keep.
  const auto since = gate_->SinceMark();
  return {since.begin(), since.end()};
}

std::vector<std::string> ProgramRun::Changes() const {
  std::vector<std::string> out;
  for (const ChangeRecord& r : gate_->SinceMark()) out.push_back(ChangeText(r));
  return out;
}

namespace {

// Returns the page a main-window widget opens, loading its form through the form registry. Returns
// null when the form is unknown or is not a TweakPage.
tweaks::TweakPage* PageOf(AppContext& app, const MainWidget& w) {
  if (!app.forms.Known(w.window)) return nullptr;
  return dynamic_cast<tweaks::TweakPage*>(&app.forms.Load(w.window));
}

// Only check-box bindings are touched; every other control kind in the table keeps its value.
void SetEveryBox(tweaks::TweakPage& page, bool on) {
  for (const auto& b : page.Table().bindings)
    if (b.kind == ControlKind::CheckBox) page.SetBox(b, on);
}

}  // namespace

std::vector<ProgramAction> ProgramActions(Machine machine, RegistryLayout layout) {
  std::vector<ProgramAction> out;
  // The probe runs over an overlay, so looking for pages changes nothing on the machine. It only
  // serves to see which widgets resolve to a TweakPage and which pages offer a Recommend button.
  ProgramRun probe(machine, layout, true);
  for (const MainWidget& w : MainWidgets()) {
    // Only widgets that open a page, on its own or over the main window, yield page actions.
    if (w.opens != MainWidget::Opens::Page && w.opens != MainWidget::Opens::PageOverMain) continue;
    tweaks::TweakPage* page = PageOf(probe.App(), w);
    if (page == nullptr) continue;
    const std::string window = w.window;
    // Each action captures the window name rather than the probe's page pointer. It looks the page
    // up again on the run it is given and then calls Save, so the change goes through the page's
    // own save path.
    auto onPage = [window](std::function<void(tweaks::TweakPage&)> f) {
      return [window, f](ProgramRun& r) {
        for (const MainWidget& mw : MainWidgets())
          if (window == mw.window) {
            tweaks::TweakPage* p = PageOf(r.App(), mw);
            f(*p);
            p->Save();
          }
      };
    };
    for (const auto& b : page->Table().buttons)
      if (b.role == tweaks::TweakButton::Role::Recommend) {
        out.push_back({window + " recommended", onPage([](tweaks::TweakPage& p) { p.Recommend(); })});
        break;
      }
    // These two are flagged as not sure to change anything, since a page whose boxes already match
    // its target state writes nothing.
    out.push_back({window + " every box set", onPage([](tweaks::TweakPage& p) { SetEveryBox(p, true); }), false});
    out.push_back({window + " every box cleared", onPage([](tweaks::TweakPage& p) { SetEveryBox(p, false); }), false});
  }
  // One action per service preset, each labelled with the preset's name.
  for (auto [presetId, name] : {std::pair{services::PresetId::Default, "default"}, std::pair{services::PresetId::BareBones, "bare bones"},
                                std::pair{services::PresetId::PowerUser, "power user"}, std::pair{services::PresetId::Safe, "safe"}}) {
    const services::PresetId id = presetId;  // clang before 16 cannot capture a structured binding
    out.push_back({std::string("preset ") + name, [id](ProgramRun& r) { services::ApplyPreset(r.App(), id); }});
  }
  out.push_back({"auto tuner", [](ProgramRun& r) {
                   // The auto tuner is shown over the loaded main window and driven through
                   // Command1_Click.
                   auto& tuner = r.App().forms.Show<autotuner::FrmAutoTuner>(r.App().forms.Loaded("frmmain"));
                   tuner.Command1_Click();
                 }});
  return out;
}

// Counts the leading equal lines, then reports the first place where the lists part. Example: plan
// {a,b,c} and done {a,x} give same = 1, so the text is "record 1 of 2 differs" with plan b and
// apply x. Identical lists return the empty string.
std::string FirstDifference(const std::vector<std::string>& plan, const std::vector<std::string>& done) {
  std::size_t same = 0;
  while (same < plan.size() && same < done.size() && plan[same] == done[same]) ++same;
  if (same == plan.size() && same == done.size()) return "";
  return "record " + std::to_string(same) + " of " + std::to_string(done.size()) + " differs:\n plan:  " +
         (same < plan.size() ? plan[same] : "(none)") + "\n apply: " + (same < done.size() ? done[same] : "(none)");
}

namespace {

// A key's values and subkey names, or that it is absent.
void AddKey(Machine& m, std::uint32_t view, Hive hive, const std::string& path, MachineSnapshot& out) {
  // Each entry is prefixed by its kind, so an absent key, a present key with no values, and a
  // subkey name never collide in the map.
  const std::string name = RegKeyText(RegKeyPlace{hive, path, 0, true});
  RegKey key;
  // Opened read-only in the chosen view; a key that fails to open for any reason is recorded as
  // absent.
  if (OpenKey(m.registry, ToRaw(hive), path, kKeyRead | view, &key) != kOk) {
    out["key " + name] = "absent";
    return;
  }
  out["key " + name] = "present";
  RegValueEntry v;
  // Enumerates by rising index until the first non-OK status, writing each value as RegDataText.
  for (std::uint32_t i = 0; m.registry.EnumValue(key.get(), i, &v) == kOk; ++i)
    out["value " + name + " " + v.name] = RegDataText(v.value);
  std::string sub;
  // Subkeys are recorded by name only, with an empty value; their contents enter the snapshot only
  // when a record names them too.
  for (std::uint32_t i = 0; m.registry.EnumKey(key.get(), i, &sub) == kOk; ++i) out["subkey " + name + "\\" + sub] = "";
}

// Adds the key and its parent. A path with no backslash gets the hive root, written as the empty
// path. Example: A\B\C adds A\B\C and A\B, and Software adds Software and "".
void AddKeyAndParent(Hive hive, const std::string& path, std::set<std::pair<Hive, std::string>>& keys) {
  keys.insert({hive, path});
  const auto cut = path.rfind('\\');
  keys.insert({hive, cut == std::string::npos ? "" : path.substr(0, cut)});
}

void AddPlaces(const RegChange& change, std::set<std::pair<Hive, std::string>>& keys) {
  std::visit(
      [&](const auto& c) {
        // A change whose key is not known adds no places.
        if (!c.key.known) return;
        AddKeyAndParent(c.key.hive, c.key.path, keys);
        // The topmost key a create made hangs under a key of its own.
        if constexpr (std::is_same_v<std::decay_t<decltype(c)>, RegCreateKeyChange>)
          if (!c.createdFrom.empty()) AddKeyAndParent(c.key.hive, c.createdFrom, keys);
      },
      change);
}

}  // namespace

MachineSnapshot Snapshot(Machine& m, const RegistryLayout& layout, std::span<const ChangeRecord> records) {
  // Paths are written as the 64-bit view shows them.
  const std::uint32_t view = layout.host64 ? kKeyWow64_64Key : 0;
  // A set, so a key named by several records is read once, in sorted order.
  std::set<std::pair<Hive, std::string>> keys;
  auto addAll = [&](const std::vector<RegChange>& changes) {
    for (const RegChange& c : changes) AddPlaces(c, keys);
  };
  // Direct registry records name their own places. Command and WMI records carry the registry
  // changes they made, and those places are added too. Any other record kind adds nothing.
  for (const ChangeRecord& r : records) {
    if (auto* s = std::get_if<RegSetValueChange>(&r)) AddPlaces(*s, keys);
    if (auto* d = std::get_if<RegDeleteValueChange>(&r)) AddPlaces(*d, keys);
    if (auto* c = std::get_if<RegCreateKeyChange>(&r)) AddPlaces(*c, keys);
    if (auto* k = std::get_if<RegDeleteKeyChange>(&r)) AddPlaces(*k, keys);
    if (auto* c = std::get_if<CommandChange>(&r)) addAll(c->registry);
    if (auto* w = std::get_if<WmiMethodChange>(&r)) addAll(w->registry);
  }
  // The Run and RunOnce keys of both hives are always read, whatever the records name.
  for (Hive hive : {Hive::LocalMachine, Hive::CurrentUser})
    for (const char* run : {"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                            "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce"}) {
      keys.insert({hive, run});
      // On a 64-bit host the machine hive's 32-bit copy is read too. run + 8 skips "Software", so
      // the Run path becomes Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Run.
      if (layout.host64 && hive == Hive::LocalMachine)
        keys.insert({hive, std::string("Software\\Wow6432Node") + (run + 8)});
    }
  MachineSnapshot out;
  for (const auto& [hive, path] : keys) AddKey(m, view, hive, path, out);

  // Start types as stored, and as the Service Control Manager tells them with the states.
  const char* kServices = "SYSTEM\\CurrentControlSet\\Services";
  RegKey services;
  // Opened without a view flag. Each service subkey's Start value is kept; subkeys that fail to
  // open or lack Start are skipped.
  if (OpenKey(m.registry, ToRaw(Hive::LocalMachine), kServices, kKeyRead, &services) == kOk) {
    std::string name;
    for (std::uint32_t i = 0; m.registry.EnumKey(services.get(), i, &name) == kOk; ++i) {
      RegKey svc;
      RegValue start;
      if (OpenKey(m.registry, services.get(), name, kKeyQueryValue, &svc) == kOk &&
          m.registry.QueryValue(svc.get(), "Start", &start) == kOk)
        out["service key " + name] = RegDataText(start);
    }
  }
  std::vector<ServiceStatus> listed;
  // A failed listing fails the test, but the snapshot still returns with everything else it read.
  EXPECT_EQ(m.services.List(&listed), kOk);
  for (const ServiceStatus& s : listed)
    out["service " + s.name] = StartTypeText(s.startType) + ", state " + std::to_string(static_cast<int>(s.state));

  // Folders the shell cannot name are skipped. Each file is recorded with its size, and the dot
  // entries are left out.
  for (int csidl : {7, 24}) {  // the user's and everyone's Startup folders
    auto folder = m.shell.SpecialFolder(csidl);
    if (!folder) continue;
    std::vector<FileEntry> found;
    if (m.files.Find(*folder + "\\*", &found) == kOk)
      for (const FileEntry& f : found)
        if (f.name != "." && f.name != "..") out["startup " + *folder + "\\" + f.name] = std::to_string(f.size);
  }
  return out;
}

// Lists lost and changed entries in key order, then added ones. Only the first twelve are printed,
// but the count covers all of them.
void ExpectSame(const MachineSnapshot& before, const MachineSnapshot& after) {
  std::vector<std::string> diffs;
  for (const auto& [k, v] : before) {
    auto it = after.find(k);
    if (it == after.end()) diffs.push_back("lost " + k + " = " + v);
    else if (it->second != v) diffs.push_back("changed " + k + ": " + v + " -> " + it->second);
  }
  for (const auto& [k, v] : after)
    if (!before.count(k)) diffs.push_back("added " + k + " = " + v);
  std::string text;
  for (std::size_t i = 0; i < diffs.size() && i < 12; ++i) text += "\n  " + diffs[i];
  EXPECT_TRUE(diffs.empty()) << diffs.size() << " differences:" << text;
}

}  // namespace bt::test
