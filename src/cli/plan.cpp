/*
 * Runs the command-line actions on a session's application model and reports a tweak page's
 * registry state. RunAction opens a change scope named after the request, then dispatches on its
 * kind: a tweak page's Recommend, settings and Save; a service preset; the auto tuner's button; or
 * the disk cleaner's search, select and delete. After the scope ends, it gathers the session's
 * changes, refused questions and unmodelled steps, plus the save failures of every loaded tweak
 * page. Pages are found only through main-window widgets that open a page. StatusOf reads each
 * binding's registry values directly and compares them with the writes the binding makes when set
 * or cleared.
 */
#include "cli/plan.h"

#include <memory>

#include "app/frm_main.h"
#include "autotuner/frm_autotuner.h"
#include "cleaner/frm_diskcleaner.h"
#include "kit/app.h"
#include "kit/tweak_page.h"
#include "platform/change_text.h"
#include "platform/reg_file.h"
#include "platform/text.h"
#include "services/frm_services.h"
#include "ui/headless/headless_ui.h"

namespace bt::cli {
namespace {

// Matches the name against a widget's window name, caption or window caption, using IEquals for
// each. Widgets that open anything other than a page are skipped even when a name matches, and the
// first match in MainWidgets order wins.
const MainWidget* FindPage(const std::string& page) {
  for (const MainWidget& w : MainWidgets()) {
    if (w.opens != MainWidget::Opens::Page && w.opens != MainWidget::Opens::PageOverMain) continue;
    if (IEquals(page, w.window) || IEquals(page, w.caption) || IEquals(page, w.windowCaption)) return &w;
  }
  return nullptr;
}

tweaks::TweakPage* AsTweakPage(AppContext& app, const MainWidget& w) {
  // Only windows the form registry knows are loaded. A known form that is not a TweakPage gives
  // null through the dynamic_cast.
  if (!app.forms.Known(w.window)) return nullptr;
  return dynamic_cast<tweaks::TweakPage*>(&app.forms.Load(w.window));
}

// Throws PlanError in two distinct cases: a name no page-opening widget carries, and a page that
// exists but is not a tweak page.
tweaks::TweakPage& TweakPageNamed(AppContext& app, const std::string& name) {
  const MainWidget* w = FindPage(name);
  if (w == nullptr) throw PlanError("no page \"" + name + "\" (brisktune-cli pages lists them)");
  tweaks::TweakPage* page = AsTweakPage(app, *w);
  if (page == nullptr) throw PlanError("\"" + name + "\" is not a settings page: it has no settings to run");
  return *page;
}

// Validates one CONTROL/setting pair before anything changes. An unknown control puts every
// binding's full name into the error. Any control that is not a text box accepts only the exact
// lowercase words on and off, so "On" or "1" is refused.
void CheckSetting(tweaks::TweakPage& page, const std::string& control, const std::string& setting) {
  const tweaks::TweakBinding* b = page.Table().Find(control);
  if (b == nullptr) {
    std::string known;
    for (const auto& binding : page.Table().bindings) known += " " + binding.FullName();
    throw PlanError("the page " + page.Table().window + " has no setting " + control + " (its settings:" + known + ")");
  }
  if (b->kind != ControlKind::TextBox && setting != "on" && setting != "off")
    throw PlanError(control + " is a box: give on or off, not \"" + setting + "\"");
}

void ApplySetting(tweaks::TweakPage& page, const std::string& control, const std::string& setting) {
  // Expects CheckSetting to have accepted this control, because Find's result is used directly. A
  // text box takes the setting verbatim; any other control gets 1 for on and 0 for off.
  Control& c = page.Bound(*page.Table().Find(control));
  if (c.kind == ControlKind::TextBox) c.text = setting;
  else c.value = setting == "on" ? 1 : 0;
}

struct PresetName {
  const char* name;
  services::PresetId id;
};
// As the service manager's buttons name them, in its order.
constexpr PresetName kPresets[] = {{"Safe", services::PresetId::Safe},
                                   {"Power User", services::PresetId::PowerUser},
                                   {"Bare Bones", services::PresetId::BareBones},
                                   {"Default", services::PresetId::Default}};

// Drops spaces, hyphens and underscores so that "power-user", "Power_User" and "Power User" reduce
// to the same letters before IEquals compares them.
std::string WithoutBlanks(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '-' && c != '_') out += c;
  return out;
}

services::PresetId FindPreset(const std::string& name) {
  for (const PresetName& p : kPresets)
    if (IEquals(WithoutBlanks(name), WithoutBlanks(p.name))) return p.id;
  std::string known;
  // Builds the error's list as quoted names separated by commas, in kPresets order, with no comma
  // before the first.
  for (const PresetName& p : kPresets) known += std::string(known.empty() ? "" : ", ") + "\"" + p.name + "\"";
  throw PlanError("no service preset \"" + name + "\" (the presets: " + known + ")");
}

// Drives the disk cleaner as a user would. It optionally picks a drive, sets the scope box and
// clears Check9, then presses the three buttons in their on-screen order. An unknown drive throws
// before any button is pressed.
void RunClean(AppContext& app, const ActionRequest& request, ActionResult* r) {
  auto& page = app.forms.Load<cleaner::FrmDiskCleaner>();
  r->window = cleaner::FrmDiskCleaner::kName;
  r->caption = page.caption;
  Control& drives = page.Get("Drive1");
  if (!request.drive.empty()) {
    // Compares the request's first character plus a colon with each entry's first two characters,
    // both case-folded. So "d" or "D:" picks an entry such as "d: [Data]", and only the first
    // matching entry is chosen.
    std::string want = FoldCase(request.drive.substr(0, 1)) + ":";
    bool found = false;
    for (const std::string& e : drives.entries)
      if (!found && FoldCase(e.substr(0, 2)) == want) drives.text = e, found = true;
    if (!found) throw PlanError("the machine has no drive " + request.drive.substr(0, 1));
  }
  // Overrides whatever the page had: topOnly gives 0 and every other request gives 1.
  page.Get("Check15").value = request.topOnly ? 0 : 1;
  // The search alone, without the prefetch clean-up the page can join to it.
  page.Get("Check9", 0).value = 0;
  page.Command22_Click();  // Begin Search
  page.Command23_Click();  // Select All
  page.Command25_Click();  // Delete Selected Files
}

// Decides whether a value as read matches what one write leaves. A delete holds when the value is
// absent. A DWORD must be exactly four bytes. A string is decoded from UTF-16 with its trailing
// zero units dropped. Binary data must match byte for byte. Any other op never holds.
bool ValueHolds(const tweaks::TweakWrite& w, const std::optional<RegValue>& v) {
  using Op = tweaks::TweakWrite::Op;
  switch (w.op) {
    case Op::DeleteValue: return !v.has_value();
    case Op::Dword: {
      if (!v || v->type != kRegDword || v->data.size() != 4) return false;
      // Assembles the DWORD little-endian: bytes 01 00 00 00 give 1. The top byte is widened to
      // uint32 first so that shifting it by 24 cannot overflow a promoted int.
      std::uint32_t n = v->data[0] | (v->data[1] << 8) | (v->data[2] << 16) | (static_cast<std::uint32_t>(v->data[3]) << 24);
      return n == w.number;
    }
    case Op::Sz: {
      if (!v || v->type != kRegSz) return false;
      std::u16string units;
      // Pairs bytes low-first into UTF-16 units and ignores an odd trailing byte. For example,
      // "ab" stored as 61 00 62 00 00 00 gives units a, b, 0, and the terminator is trimmed next.
      for (size_t i = 0; i + 1 < v->data.size(); i += 2) units += static_cast<char16_t>(v->data[i] | (v->data[i + 1] << 8));
      while (!units.empty() && units.back() == 0) units.pop_back();
      return Utf16ToUtf8(units) == w.text;
    }
    case Op::Binary: return v && v->type == kRegBinary && v->data == w.bytes;
    default: return false;
  }
}

// Lists the ops ValueHolds can judge. StatusOf still records the values of other writes that have
// a key, but they do not affect the verdict.
bool Comparable(const tweaks::TweakWrite& w) {
  using Op = tweaks::TweakWrite::Op;
  return w.op == Op::Dword || w.op == Op::Sz || w.op == Op::Binary || w.op == Op::DeleteValue;
}

}  // namespace

// Goes through AsTweakPage, so each known page-opening window is loaded just to test whether it is
// a tweak page. The result keeps main-widget order.
std::vector<PageEntry> TweakPages(CliSession& s) {
  std::vector<PageEntry> out;
  for (const MainWidget& w : MainWidgets()) {
    if (w.opens != MainWidget::Opens::Page && w.opens != MainWidget::Opens::PageOverMain) continue;
    if (tweaks::TweakPage* page = AsTweakPage(s.App(), w)) out.push_back({w.window, page->caption});
  }
  return out;
}

std::vector<std::string> PresetNames() {
  std::vector<std::string> out;
  for (const PresetName& p : kPresets) out.emplace_back(p.name);
  return out;
}

// Each branch checks its input before changing the form it acts on. An unknown page, a page
// without a Recommend button, a bad setting pair or an unknown preset throws PlanError before
// Recommend, ApplySetting or ApplyPreset runs.
ActionResult RunAction(CliSession& s, const ActionRequest& request) {
  AppContext& app = s.App();
  ActionResult r;
  {
  // One change set, journalled when the action ends (before an applied image is saved).
  ChangeGate::ActionScope scope(s.Gate(), "brisktune-cli", request.kind == ActionRequest::Kind::Page ? request.page
                                         : request.kind == ActionRequest::Kind::Preset ? "preset " + request.preset
                                         : request.kind == ActionRequest::Kind::AutoTuner ? std::string("autotuner")
                                                                                          : std::string("clean"));
  switch (request.kind) {
    case ActionRequest::Kind::Page: {
      tweaks::TweakPage& page = TweakPageNamed(app, request.page);
      if (request.recommended) {
        bool has = false;
        // Scans the page's buttons for any with the Recommend role, so a recommended request on a
        // page without one fails before a setting is touched.
        for (const auto& b : page.Table().buttons) has = has || b.role == tweaks::TweakButton::Role::Recommend;
        if (!has) throw PlanError("the page " + page.Table().window + " has no recommended settings");
      }
      // Checks every pair first, so one bad pair leaves all the page's controls as they were.
      for (const auto& [control, setting] : request.settings) CheckSetting(page, control, setting);
      r.window = page.Table().window;
      r.caption = page.caption;
      // Recommend runs before the explicit settings so that they override its pattern; Save then
      // writes the resulting control state.
      if (request.recommended) page.Recommend();
      for (const auto& [control, setting] : request.settings) ApplySetting(page, control, setting);
      page.Save();
      break;
    }
    case ActionRequest::Kind::Preset: {
      services::PresetId id = FindPreset(request.preset);
      auto& page = app.forms.Load<services::FrmServices>();
      r.window = services::FrmServices::kName;
      r.caption = page.caption;
      (void)page.ApplyPreset(id);
      break;
    }
    case ActionRequest::Kind::AutoTuner: {
      auto& page = app.forms.Load<autotuner::FrmAutoTuner>();
      r.window = autotuner::FrmAutoTuner::kName;
      r.caption = page.caption;
      page.Command1_Click();
      break;
    }
    case ActionRequest::Kind::Clean: RunClean(app, request, &r); break;
  }
  }
  // These are read only after the inner block has destroyed the ActionScope, so they reflect the
  // action as journalled.
  r.changes = s.Changes();
  r.refusedQuestions = s.RefusedQuestions();
  r.notModelled = s.NotModelled();
  // The pages the action saved stay loaded (the auto tuner's hidden ones too).
  for (Form* f : app.forms.LoadedForms())
    if (auto* page = dynamic_cast<tweaks::TweakPage*>(f))
      for (const std::string& line : page->SaveFailures()) r.notSaved.push_back(page->Table().window + ": " + line);
  return r;
}

// Reads the machine registry directly rather than trusting the page. For each binding it records
// what the page shows, every registry value the binding's writes touch, and a verdict of text,
// set, cleared, neither or unknown.
PageStatus StatusOf(CliSession& s, const std::string& name) {
  AppContext& app = s.App();
  tweaks::TweakPage& page = TweakPageNamed(app, name);
  PageStatus out;
  out.window = page.Table().window;
  out.caption = page.caption;
  // The session's view flags are ORed into every key open, so each read goes through the session's
  // chosen registry view.
  const std::uint32_t view = app.session.registryView.ViewFlags();
  Registry& reg = app.machine.registry;
  // Fills one ValueState. A missing key or value leaves readable true and value empty, which means
  // absent. Any other open or query failure marks the value unreadable. The key is closed whatever
  // the query returned.
  auto read = [&](const tweaks::TweakWrite& w, ValueState* st) {
    st->hive = HiveText(w.hive);
    st->key = w.key;
    st->name = w.name;
    RawKey key = 0;
    Status open = reg.OpenKey(ToRaw(w.hive), w.key, kKeyQueryValue | view, &key);
    if (open == kFileNotFound) return;
    if (open != kOk) {
      st->readable = false;
      return;
    }
    RegValue v;
    Status q = reg.QueryValue(key, w.name, &v);
    (void)reg.CloseKey(key);
    if (q == kOk) st->value = v;
    else if (q != kFileNotFound) st->readable = false;
  };
  for (const tweaks::TweakBinding& b : page.Table().bindings) {
    BindingState bs;
    bs.control = b.FullName();
    bs.caption = tweaks::ShownCaption(b.caption);
    const Control& c = page.Bound(b);
    bs.isText = b.kind == ControlKind::TextBox;
    // shown comes from the bound control's value as the page holds it; text boxes report their
    // text instead and keep shown false.
    bs.shown = !bs.isText && c.value != 0;
    if (bs.isText) bs.text = c.text;
    // What one list of writes finds: all of them there (true), not (false), nothing to compare.
    auto holds = [&](const std::vector<tweaks::TweakWrite>& writes) -> std::optional<bool> {
      bool any = false, all = true;
      for (const auto& w : writes) {
        // Writes with an empty key and Custom writes are neither read, listed nor counted.
        if (w.key.empty() || w.op == tweaks::TweakWrite::Op::Custom) continue;
        ValueState st;
        read(w, &st);
        // The same value can appear in both whenSet and whenCleared, so it is listed only once.
        // Entries match when the hive is equal and the key and name agree under IEquals.
        bool seen = false;
        for (const auto& known : bs.values)
          seen = seen || (known.hive == st.hive && IEquals(known.key, st.key) && IEquals(known.name, st.name));
        if (!seen) bs.values.push_back(st);
        if (!Comparable(w)) continue;
        any = true;
        // An unreadable value counts as not holding, so it makes the verdict false rather than
        // unknown.
        all = all && st.readable && ValueHolds(w, st.value);
      }
      // The verdict is unknown only when no write was comparable; for example, a list of only
      // Custom writes gives nullopt.
      if (!any) return std::nullopt;
      return all;
    };
    std::optional<bool> set = holds(b.whenSet);
    // A binding without a cleared list gets nullopt there, so only its set writes can decide.
    std::optional<bool> cleared = b.whenCleared ? holds(*b.whenCleared) : std::nullopt;
    // Set wins when both lists hold. Here !set tests emptiness, not falseness, so unknown needs
    // both verdicts empty. For example, set=false with cleared=nullopt gives neither.
    if (bs.isText) bs.holds = "text";
    else if (set == true) bs.holds = "set";
    else if (cleared == true) bs.holds = "cleared";
    else if (!set && !cleared) bs.holds = "unknown";
    else bs.holds = "neither";
    out.bindings.push_back(std::move(bs));
  }
  return out;
}

}  // namespace bt::cli
