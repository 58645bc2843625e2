/*
 * Runs the One Button Auto Tuner: one click works through a fixed table of steps. Each step loads
 * another settings page through app.forms and calls one of its operations while the session's
 * quiet mode is on. Command1_Click holds work_'s run for the whole pass and sizes the progress bar
 * from the steps that apply to this Windows. After each step it shows the step's status, pauses on
 * work_ and advances the bar. A Restore guard turns quiet mode off and enables the button again on
 * every return. The closing message and CloseWindow come only after the last step.
 */
#include "autotuner/frm_autotuner.h"

#include <iterator>

#include "kit/app.h"
#include "services/presets.h"
#include "tweaks/frm_misc.h"
#include "tweaks/frm_moretweaks.h"
#include "tweaks/frm_performance.h"
#include "tweaks/frm_performance2.h"
#include "ui/layout.h"

namespace bt::autotuner {

namespace {

// Order matters within a page: Recommend sets that page's boxes, and the Save step after it writes
// what they now hold. Only the last entry is marked only32Bit, so on 64-bit Windows seven steps
// run and on 32-bit Windows eight.
constexpr FrmAutoTuner::Step kSteps[] = {
    {"Setting Recommended Settings", [](AppContext& a) { a.forms.Load<tweaks::FrmPerformance>().Recommend(); }, false},
    {"Saving Performance Settings", [](AppContext& a) { a.forms.Load<tweaks::FrmPerformance>().Save(); }, false},
    {"Setting Recommended Settings", [](AppContext& a) { a.forms.Load<tweaks::FrmMiscellaneous>().Recommend(); }, false},
    {"Saving Miscellaneous Settings", [](AppContext& a) { a.forms.Load<tweaks::FrmMiscellaneous>().Save(); }, false},
    {"Clearing Temp Folders", [](AppContext& a) { a.forms.Load<tweaks::FrmMoreTweaks>().Command37_Click(); }, false},
    {"Apply Safe Services Settings", [](AppContext& a) { (void)services::ApplyPreset(a, services::PresetId::Safe); },
     false},
    {"Enabling Processor Check Routine",
     [](AppContext& a) { a.forms.Load<tweaks::FrmPerformance2>().EnableProcessorCheckRoutine(); }, false},
    {"Defragmenting Disk", [](AppContext& a) { a.forms.Load<tweaks::FrmPerformance2>().StartDiskDefrag(); }, true},
};

// The text of Label1, shown above the Tune It Up! button.
constexpr const char* kIntro =
    "Brisktune's \"One Button\" Auto Tuner allows you to tune your system to perfection with the touch of a "
    "button.  The Auto Tuner's process can take up to 15 minutes on some computer systems so be patient.  The Auto "
    "Tuner does not run the internet optimizer, disk cleaner, other maintenance tools.   You must do this yourself "
    "later using Brisktune's other tools.  ";

}  // namespace

// The caller must pass a non-null count, since it is written through; for this table it receives
// 8.
const FrmAutoTuner::Step* FrmAutoTuner::Steps(std::size_t* count) {
  *count = std::size(kSteps);
  return kSteps;
}

// work_ is given the machine's tick source; Form_QueryUnload asks work_ whether the window may
// close.
FrmAutoTuner::FrmAutoTuner(AppContext& app)
    : Page(app, kName, "One Button Auto Tuner"), work_(*this, TickCountOf(app.machine.facts)) {
  icon = "brisktune";
  Control& frame = Add(ControlKind::Frame, "Frame1");
  frame.caption = "One Button Auto Tuner";
  Control& intro = Add(ControlKind::Label, "Label1");
  intro.caption = kIntro;
  intro.width = 5400;
  intro.height = 1500;
  Control& tune = Add(ControlKind::Button, "Command1");
  tune.caption = "Tune It Up!";
  tune.events["Click"] = [this] { Command1_Click(); };
  Control& process = Add(ControlKind::Label, "Label2");
  process.caption = "Process:  ";
  Control& status = Add(ControlKind::Label, "Label3");
  status.caption = "";
  status.width = 4200;
  Control& bar = Add(ControlKind::ProgressBar, "ProgressBar1");
  bar.width = 5400;
  bar.height = 300;

  layout::PageLayout lay;
  lay.columns.resize(1);
  lay.columns[0].groups.push_back({&frame, {{&intro}, {&tune}, {&process, &status}, {&bar}}, false});
  layout::Arrange(*this, lay);
}

// Changed comes before Repaint so that the repaint draws the new caption.
void FrmAutoTuner::ShowStatus(std::string_view text) {
  Get("Label3").caption = std::string(text);
  Changed();
  // Seen while the step runs, which may take long without letting the window repaint.
  App().ui.Repaint();
}

// The value stops at max, so an extra call leaves a full bar as it is.
void FrmAutoTuner::Advance() {
  Control& bar = Get("ProgressBar1");
  if (bar.value < bar.max) ++bar.value;
  Changed();
}

void FrmAutoTuner::Command1_Click() {
  AppContext& app = App();
  LongWork::Run run = work_.Begin();
  if (!run) return;
  // A nonzero registry view flag is taken here as 64-bit Windows; every step with only32Bit set is
  // then skipped and left out of the bar's count.
  const bool host64 = app.session.registryView.ViewFlags() != 0;
  Control& button = Get("Command1");
  // Pressed again mid-run it would start nothing; disabled, it says so.
  button.enabled = false;
  ShowStatus("");
  // Quiet mode stays on for the whole pass; Restore below is what turns it off on any early
  // return.
  app.session.quietMode = true;
  struct Restore {
    AppContext& app;
    FrmAutoTuner& form;
    ~Restore() {
      app.session.quietMode = false;
      // The button is touched only if this object is still the loaded frmAutoTuner, because a
      // window closed during a pause may already be gone.
      if (app.forms.Loaded(FrmAutoTuner::kName) == &form) {
        form.Get("Command1").enabled = true;
        form.Changed();
      }
    }
  } restore{app, *this};

  // Every advance fits: one per step that runs, and the closing one.
  int advances = 1;
  // Worked through: on 64-bit Windows 7 steps run, so max is 7 + 1 = 8; on 32-bit Windows it is 8
  // + 1 = 9. The final Advance therefore fills the bar exactly.
  for (const Step& s : kSteps)
    if (!s.only32Bit || !host64) ++advances;
  Control& bar = Get("ProgressBar1");
  bar.min = 0;
  bar.max = advances;
  bar.value = 0;
  Changed();

  for (const Step& s : kSteps) {
    if (s.only32Bit && host64) continue;
    ShowStatus(s.status);
    s.run(app);
    // Closing the window stops the run here; what ran stays done.
    if (!Pause(work_, app.machine.facts, 1)) return;
    Advance();
  }
  ShowStatus(kFinished);
  Advance();
  // Quiet mode is turned off before the closing message rather than left to Restore, which runs
  // only at return after the message.
  app.session.quietMode = false;
  Message(kClosingMessage, MsgIcon::Information, MsgButtons::Ok, kAppTitle, true);
  run = LongWork::Run();  // the run is over: closing is no longer held back
  CloseWindow();
}

}  // namespace bt::autotuner
