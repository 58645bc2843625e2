#include "cli/plan.h"

#include <memory>

#include "app/frm_main.h"
#include "app/startup.h"
#include "kit/app.h"
#include "kit/tweak_page.h"
#include "platform/overlay.h"
#include "platform/sim/sim_machine.h"
#include "platform/text.h"
#include "program/all_windows.h"
#include "ui/headless/headless_ui.h"

namespace bt::cli {
namespace {

// The program started over a copy-on-write overlay of the machine (here the image loaded in
// memory), its main window up, the change list marked just after the start (whose own
// writes, like "RestorSet", are not planned). Nothing reaches the machine beneath.
class PlanSession {
 public:
  PlanSession(const std::string& machine, const RunnerOptions& options) {
    std::filesystem::path folder = FindMachineImage(machine, options.machineFolders);
    if (folder.empty()) throw PlanError("no machine image \"" + machine + "\" (neither a built-in name nor a folder)");
    auto loaded = sim::LoadMachineImage(folder);
    if (auto* err = std::get_if<sim::ImageError>(&loaded))
      throw PlanError("the machine image " + machine + " was refused: " + err->ToString());
    sim_ = std::move(std::get<std::unique_ptr<sim::SimMachine>>(loaded));
    const RegistryLayout layout{sim_->Host64Bit(), true};
    overlay_ = std::make_unique<MachineOverlay>(sim_->machine(), layout);
    gate_ = std::make_unique<ChangeGate>(overlay_->machine(), layout);
    app_ = std::make_unique<AppContext>(gate_->machine(), session_, ui_);
    RegisterAllWindows(*app_);
    StartRoutine(*app_);
    if (!app_->forms.IsLoaded(FrmMain::kName))
      throw std::runtime_error("the program is locked by a password on " + machine + ": nothing can be planned");
    gate_->Mark();
    ui_.unanswered.clear();
  }
  ~PlanSession() { app_.reset(); }  // the windows go before the Ui and the machine

  AppContext& App() { return *app_; }
  HeadlessUi& Ui() { return ui_; }
  ChangeGate& Gate() { return *gate_; }

 private:
  std::unique_ptr<sim::SimMachine> sim_;
  std::unique_ptr<MachineOverlay> overlay_;
  std::unique_ptr<ChangeGate> gate_;
  Session session_;
  HeadlessUi ui_;
  std::unique_ptr<AppContext> app_;
};

const MainWidget* FindPage(const std::string& page) {
  for (const MainWidget& w : MainWidgets()) {
    if (w.opens != MainWidget::Opens::Page && w.opens != MainWidget::Opens::PageOverMain) continue;
    if (IEquals(page, w.window) || IEquals(page, w.caption) || IEquals(page, w.windowCaption)) return &w;
  }
  return nullptr;
}

tweaks::TweakPage* AsTweakPage(AppContext& app, const MainWidget& w) {
  if (!app.forms.Known(w.window)) return nullptr;
  return dynamic_cast<tweaks::TweakPage*>(&app.forms.Load(w.window));
}

void ApplySetting(tweaks::TweakPage& page, const std::string& control, const std::string& setting) {
  const tweaks::TweakBinding* b = page.Table().Find(control);
  if (b == nullptr) {
    std::string known;
    for (const auto& binding : page.Table().bindings) known += " " + binding.FullName();
    throw PlanError("the page " + page.Table().window + " has no setting " + control + " (its settings:" + known + ")");
  }
  Control& c = page.Bound(*b);
  if (c.kind == ControlKind::TextBox) {
    c.text = setting;
    return;
  }
  if (setting != "on" && setting != "off")
    throw PlanError(control + " is a box: give on or off, not \"" + setting + "\"");
  c.value = setting == "on" ? 1 : 0;
}

}  // namespace

std::vector<PageEntry> TweakPages(const std::string& machine, const RunnerOptions& options) {
  PlanSession s(machine, options);
  std::vector<PageEntry> out;
  for (const MainWidget& w : MainWidgets()) {
    if (w.opens != MainWidget::Opens::Page && w.opens != MainWidget::Opens::PageOverMain) continue;
    if (tweaks::TweakPage* page = AsTweakPage(s.App(), w)) out.push_back({w.window, page->caption});
  }
  return out;
}

PlanResult PlanPage(const PlanRequest& request, const RunnerOptions& options) {
  const MainWidget* w = FindPage(request.page);
  if (w == nullptr) throw PlanError("no page \"" + request.page + "\" (brisktune-cli pages lists them)");
  PlanSession s(request.machine, options);
  tweaks::TweakPage* page = AsTweakPage(s.App(), *w);
  if (page == nullptr) throw PlanError("\"" + request.page + "\" is not a settings page: it has nothing to plan");
  if (request.recommended) {
    bool has = false;
    for (const auto& b : page->Table().buttons) has = has || b.role == tweaks::TweakButton::Role::Recommend;
    if (!has) throw PlanError("the page " + page->Table().window + " has no recommended settings");
  }
  for (const auto& [control, setting] : request.settings) (void)page->Table().Find(control);

  if (request.answerYes)
    s.Ui().answers.assign(256, *request.answerYes ? MsgResult::Yes : MsgResult::No);
  if (request.recommended) page->Recommend();
  for (const auto& [control, setting] : request.settings) ApplySetting(*page, control, setting);
  page->Save();

  PlanResult r;
  r.window = page->Table().window;
  r.caption = page->caption;
  auto since = s.Gate().SinceMark();
  r.changes.assign(since.begin(), since.end());
  for (const auto& q : s.Ui().unanswered) r.refusedQuestions.push_back(q.text);
  return r;
}

}  // namespace bt::cli
