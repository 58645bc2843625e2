// A dry run over the overlay takes, record for record, the changes the same action takes
// on the machine itself, and leaves the machine as it was: for every settings page
// (its recommended pattern, every box set, every box cleared), every service preset and
// a whole auto-tuner run, on both images.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/frm_main.h"
#include "app/startup.h"
#include "autotuner/frm_autotuner.h"
#include "kit/app.h"
#include "kit/tweak_page.h"
#include "platform/change_gate.h"
#include "platform/overlay.h"
#include "platform/sim/sim_machine.h"
#include "platform/text.h"
#include "platform/tree_walk.h"
#include "program/all_windows.h"
#include "services/presets.h"
#include "ui/headless/headless_ui.h"

namespace bt {
namespace {

std::unique_ptr<sim::SimMachine> Image(const std::string& name) {
  auto loaded = sim::LoadMachineImage(std::string(BT_MACHINES_DIR) + "/" + name);
  if (auto* error = std::get_if<sim::ImageError>(&loaded)) throw std::runtime_error(error->ToString());
  return std::move(std::get<std::unique_ptr<sim::SimMachine>>(loaded));
}

// Everything of a simulated machine an action could change, as text.
std::string Dump(sim::SimMachine& m) {
  std::ostringstream out;
  std::function<void(const std::string&)> key = [&](const std::string& path) {
    out << "[" << path << "]\n";
    for (const auto& v : m.registry.Values(path)) out << FormatRegValue(v.name, v.value);
    for (const auto& sub : m.registry.SubKeyNames(path)) key(path + "\\" + sub);
  };
  for (const char* hive : {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_USERS"}) key(hive);
  std::vector<ServiceStatus> services;
  EXPECT_EQ(m.services.List(&services), kOk);
  for (const auto& s : services) out << "service " << s.name << " " << s.startType << " " << static_cast<int>(s.state) << "\n";
  for (const DriveInfo& d : m.files.Drives()) {
    WalkTree(m.files, std::string{d.letter, ':'}, [&](const WalkItem& it) {
      out << it.path << " " << it.entry.attributes << " " << it.entry.size << " " << it.entry.lastWriteTime;
      std::string bytes;
      if (!it.entry.IsDirectory() && m.files.ReadFile(it.path, &bytes) == kOk) out << " " << bytes;
      out << "\n";
      return WalkAction::Continue;
    });
  }
  for (const auto& a : m.firewall.apps) out << "firewall " << a.path << " " << a.name << " " << a.enabled << "\n";
  out << "restore points " << m.wmi.RestorePoints().size() << ", logs cleared " << m.wmi.ClearedLogs().size()
      << ", commands " << m.shell.Commands().size() << ", recycled " << m.files.RecycleBin().size() << "\n";
  return out.str();
}

// The program started over a machine (the image itself, or an overlay over it), its main
// window up and the change list marked after the start, as a plan session builds it.
class ProgramRun {
 public:
  ProgramRun(sim::SimMachine& image, bool overlaid) {
    const RegistryLayout layout{image.Host64Bit(), true};
    if (overlaid) overlay_ = std::make_unique<MachineOverlay>(image.machine(), layout);
    gate_ = std::make_unique<ChangeGate>(overlaid ? overlay_->machine() : image.machine(), layout);
    app_ = std::make_unique<AppContext>(*gate_, session_, ui_);
    RegisterAllWindows(*app_);
    StartRoutine(*app_);
    gate_->Mark();
    ui_.answers.assign(512, MsgResult::Yes);
  }
  ~ProgramRun() { app_.reset(); }

  AppContext& App() { return *app_; }
  HeadlessUi& Ui() { return ui_; }
  MachineOverlay* Overlay() { return overlay_.get(); }
  std::vector<std::string> Changes() const {
    std::vector<std::string> out;
    for (const ChangeRecord& r : gate_->SinceMark()) out.push_back(ChangeText(r));
    return out;
  }

 private:
  std::unique_ptr<MachineOverlay> overlay_;
  std::unique_ptr<ChangeGate> gate_;
  Session session_;
  HeadlessUi ui_;
  std::unique_ptr<AppContext> app_;
};

using Action = std::function<void(ProgramRun&)>;

struct Named {
  std::string name;
  Action action;
  bool changes = true;  // whether the action is sure to change something on these images
};

tweaks::TweakPage* PageOf(AppContext& app, const MainWidget& w) {
  if (!app.forms.Known(w.window)) return nullptr;
  return dynamic_cast<tweaks::TweakPage*>(&app.forms.Load(w.window));
}

void SetEveryBox(tweaks::TweakPage& page, bool on) {
  for (const auto& b : page.Table().bindings)
    if (b.kind == ControlKind::CheckBox) page.SetBox(b, on);
}

// Every action the test compares, found on a running program.
std::vector<Named> Actions(const std::string& image) {
  std::vector<Named> out;
  auto probe = Image(image);
  ProgramRun run(*probe, false);
  for (const MainWidget& w : MainWidgets()) {
    if (w.opens != MainWidget::Opens::Page && w.opens != MainWidget::Opens::PageOverMain) continue;
    tweaks::TweakPage* page = PageOf(run.App(), w);
    if (page == nullptr) continue;
    const std::string window = w.window;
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
    out.push_back({window + " every box set", onPage([](tweaks::TweakPage& p) { SetEveryBox(p, true); }), false});
    out.push_back({window + " every box cleared", onPage([](tweaks::TweakPage& p) { SetEveryBox(p, false); }), false});
  }
  for (auto [presetId, name] : {std::pair{services::PresetId::Default, "default"}, std::pair{services::PresetId::BareBones, "bare bones"},
                                std::pair{services::PresetId::PowerUser, "power user"}, std::pair{services::PresetId::Safe, "safe"}}) {
    const services::PresetId id = presetId;  // clang before 16 cannot capture a structured binding
    out.push_back({std::string("preset ") + name, [id](ProgramRun& r) { services::ApplyPreset(r.App(), id); }});
  }
  out.push_back({"auto tuner", [](ProgramRun& r) {
                   auto& tuner = r.App().forms.Show<autotuner::FrmAutoTuner>(r.App().forms.Loaded("frmmain"));
                   tuner.Command1_Click();
                 }});
  return out;
}

TEST(OverlayPlan, EveryActionPlansTheChangesItsApplyMakesAndTheMachineStaysAsItWas) {
  for (const std::string image : {"vista-x86", "vista-x64"}) {
    const std::vector<Named> actions = Actions(image);
    ASSERT_GT(actions.size(), 20u) << image;
    for (const Named& a : actions) {
      SCOPED_TRACE(image + ": " + a.name);
      auto applied = Image(image);
      ProgramRun apply(*applied, false);
      a.action(apply);

      auto planned = Image(image);
      const std::string before = Dump(*planned);
      std::vector<std::string> plan;
      {
        ProgramRun dry(*planned, true);
        a.action(dry);
        plan = dry.Changes();
      }
      const std::vector<std::string> done = apply.Changes();
      std::size_t same = 0;
      while (same < plan.size() && same < done.size() && plan[same] == done[same]) ++same;
      EXPECT_TRUE(same == plan.size() && same == done.size())
          << "record " << same << " of " << done.size() << " differs:\n plan:  "
          << (same < plan.size() ? plan[same] : "(none)") << "\n apply: " << (same < done.size() ? done[same] : "(none)");
      if (a.changes) {
        EXPECT_FALSE(plan.empty());
      }
      EXPECT_EQ(Dump(*planned), before) << "the plan reached the machine";
    }
  }
}

}  // namespace
}  // namespace bt
