// The auto tuner's run as the window shows it between steps, which a scenario cannot
// see: the status, the button and the progress bar at each message pump.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "autotuner/frm_autotuner.h"
#include "kit/app.h"
#include "platform/change_gate.h"
#include "platform/sim/sim_machine.h"
#include "program/all_windows.h"
#include "ui/headless/headless_ui.h"

namespace bt {
namespace {

using autotuner::FrmAutoTuner;

struct Seen {
  std::string status;
  bool buttonEnabled;
  int value, max;
  bool quiet;
  bool operator==(const Seen&) const = default;
};

struct TunerRun {
  explicit TunerRun(const char* image) {
    auto loaded = sim::LoadMachineImage(std::string(BT_MACHINES_DIR) + "/" + image);
    sim = std::move(std::get<std::unique_ptr<sim::SimMachine>>(loaded));
    gate = std::make_unique<ChangeGate>(sim->machine(), RegistryLayout{sim->Host64Bit(), true});
    app = std::make_unique<AppContext>(*gate, session, ui);
    RegisterAllWindows(*app);
    EXPECT_EQ(sim->registry.SetValuePath("HKEY_CURRENT_USER\\Software\\Holmcraft Software\\Brisktune", "RestorSet",
                                         RegValue{kRegDword, {1, 0, 0, 0}}),
              kOk);
    StartRoutine(*app);
    tuner = &app->forms.Show<FrmAutoTuner>(app->forms.Loaded("frmmain"));
  }
  // What the window shows at each of the next n pumps (recorded from inside the run).
  void Watch(int n) {
    for (int i = 0; i < n; ++i)
      ui.during.push_back([this] {
        seen.push_back({tuner->Get("Label3").caption, tuner->Get("Command1").enabled, tuner->Get("ProgressBar1").value,
                        tuner->Get("ProgressBar1").max, session.quietMode});
      });
  }
  // The pumps in a row that saw the same thing, as one.
  std::vector<Seen> Distinct() const {
    std::vector<Seen> out;
    for (const Seen& s : seen)
      if (out.empty() || !(out.back() == s)) out.push_back(s);
    return out;
  }

  std::unique_ptr<sim::SimMachine> sim;
  std::unique_ptr<ChangeGate> gate;
  Session session;
  HeadlessUi ui;
  std::unique_ptr<AppContext> app;
  FrmAutoTuner* tuner = nullptr;
  std::vector<Seen> seen;
};

TEST(AutoTunerTest, EachStepShowsItsStatusWithTheButtonDisabledAndTheBarWithinItsMaximum) {
  struct Case {
    const char* image;
    std::vector<MsgResult> answers;  // the file-sharing question, then the defragmentation's
    int max;
    std::vector<std::string> statuses;
  };
  const std::vector<std::string> common = {
      "Setting Recommended Settings",  "Saving Performance Settings", "Setting Recommended Settings",
      "Saving Miscellaneous Settings", "Clearing Temp Folders",       "Apply Safe Services Settings",
      "Enabling Processor Check Routine"};
  std::vector<std::string> with32 = common;
  with32.push_back("Defragmenting Disk");
  const Case cases[] = {
      {"vista-x64", {MsgResult::Yes}, 8, common},
      {"vista-x86", {MsgResult::No, MsgResult::No}, 9, with32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    TunerRun run(c.image);
    run.ui.answers.assign(c.answers.begin(), c.answers.end());
    // Enough pumps for the whole run; those left over are dropped after it.
    run.Watch(400);
    run.tuner->Command1_Click();
    ASSERT_FALSE(run.app->forms.IsLoaded(FrmAutoTuner::kName)) << "the run closes its window";
    run.ui.during.clear();
    ASSERT_FALSE(run.seen.empty());
    // Every pump of a step (its own long work, then its pause) shows the step's status,
    // the button disabled, QuietMode set and the bar at the steps done before it.
    std::vector<Seen> expected;
    for (std::size_t i = 0; i < c.statuses.size(); ++i)
      expected.push_back({c.statuses[i], false, static_cast<int>(i), c.max, true});
    EXPECT_EQ(run.Distinct(), expected);
    EXPECT_FALSE(run.session.quietMode);
    ASSERT_FALSE(run.ui.dialogs.empty());
    EXPECT_TRUE(run.ui.dialogs.back().request.systemModal);
  }
}

TEST(AutoTunerTest, ClosedMidRunStopsAtThePauseAndLeavesQuietModeOff) {
  TunerRun run("vista-x64");
  // At the first pump of the run: the pause after the first step.
  run.ui.during.push_back([&run] { run.app->forms.Close(*run.tuner); });
  run.tuner->Command1_Click();
  EXPECT_FALSE(run.app->forms.IsLoaded(FrmAutoTuner::kName));
  EXPECT_FALSE(run.session.quietMode);
  EXPECT_TRUE(run.ui.dialogs.empty()) << "no closing message for a run that did not finish";
  EXPECT_TRUE(run.app->forms.IsLoaded("frmPerformance")) << "the page the first step loaded stays loaded";
  EXPECT_FALSE(run.session.restartPending) << "the run stopped before any Save";
}

}  // namespace
}  // namespace bt
