#pragma once
// The run of one scenario file: the machine, the session, the windows, and what the
// expectations have taken from the logs so far. Split over scenario_run.cpp (machine,
// windows, dispatch), scenario_setup.cpp, scenario_act.cpp and scenario_expect.cpp.
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/scenario_args.h"
#include "cli/scenario_runner.h"
#include "kit/app.h"
#include "kit/session.h"
#include "platform/change_gate.h"
#include "platform/journal.h"
#include "platform/sim/sim_machine.h"
#include "ui/headless/headless_ui.h"

namespace bt::cli {

// The headless Ui, watched: the runner learns which windows an action showed, so that
// the window a click opens becomes the current one.
class ScenarioUi final : public Ui {
 public:
  void SetDialogColors(const DialogColors& c) override { headless.SetDialogColors(c); }
  MsgResult Message(const MessageRequest& r) override { return headless.Message(r); }
  std::optional<std::string> InputBox(std::string_view prompt, std::string_view title,
                                      std::string_view defaultText) override {
    return headless.InputBox(prompt, title, defaultText);
  }
  std::optional<std::string> FileOpen(std::string_view title, std::string_view filter) override {
    return headless.FileOpen(title, filter);
  }
  void SetWaitCursor(bool on) override { headless.SetWaitCursor(on); }
  void InitCommonControls() override { headless.InitCommonControls(); }
  void DoEvents() override { headless.DoEvents(); }
  void Repaint() override { headless.Repaint(); }
  void ProgressShown(std::string_view title, int max) override { headless.ProgressShown(title, max); }
  void FormLoaded(Form& f) override { headless.FormLoaded(f); }
  void FormShown(Form& f) override {
    headless.FormShown(f);
    shown.push_back(f.Name());
  }
  void FormHidden(Form& f) override { headless.FormHidden(f); }
  void FormUnloaded(Form& f) override { headless.FormUnloaded(f); }
  void FormChanged(Form& f) override { headless.FormChanged(f); }

  HeadlessUi headless;
  std::vector<std::string> shown;  // every showing, in order, by window name
};

class ScenarioRun {
 public:
  ScenarioRun(std::string label, const RunnerOptions& options, std::filesystem::path baseFolder);
  ~ScenarioRun();

  // Runs one line; false when the file cannot go on.
  bool Execute(const ScenarioLine& line);
  // The checks at the end of the file (answers nobody took).
  void Finish();

  std::vector<std::string> Failures() const;

 private:
  using Handler = void (ScenarioRun::*)(Args&);

  // scenario_run.cpp
  void Dispatch(const ScenarioLine& line);
  bool DispatchReported(const ScenarioLine& line);
  void Fail(const std::string& message);
  void Expected(const std::string& expected, const std::string& found);
  void CheckQueues();
  // At the end of the file: every change since the last mark was listed.
  void CheckChangesAccounted();
  AppContext& App();
  sim::SimMachine& Sim();
  Form& CurrentForm();
  Form& LoadedForm(const std::string& name);
  Control& FindControl(Form& form, const ControlRef& ref);
  Control* TryFindControl(Form& form, const ControlRef& ref, std::string* why);
  // Runs the program's code for an action, then works out the current window.
  // Runs a user's action; `form` and `control` name what the user acted on, for the
  // message a failure of its handler shows (with `failures shown`).
  void Act(const std::function<void()>& action, const Form* form = nullptr, const Control* control = nullptr);

  // scenario_setup.cpp
  void CmdMachine(Args& a);
  void CmdMark(Args& a);
  void CmdReg(Args& a);
  void CmdService(Args& a);
  void CmdEnv(Args& a);
  void CmdFile(Args& a);
  void CmdDir(Args& a);
  void CmdJunction(Args& a);
  void CmdMemory(Args& a);
  void CmdScreen(Args& a);
  void CmdWmi(Args& a);
  void CmdFirewall(Args& a);
  void CmdRestorePoint(Args& a);
  void CmdDrive(Args& a);
  void CmdSpecialFolder(Args& a);
  void CmdTopWindow(Args& a);

  // scenario_act.cpp
  void CmdStart(Args& a);
  void CmdOpen(Args& a);
  void CmdMenu(Args& a);
  void CmdWindow(Args& a);
  void CmdClick(Args& a);
  void CmdCheck(Args& a);
  void CmdSelect(Args& a);
  void CmdType(Args& a);
  void CmdLeave(Args& a);
  void CmdChoose(Args& a);
  void CmdTick(Args& a);
  void CmdPick(Args& a);
  void CmdNode(Args& a);
  void CmdSort(Args& a);
  void CmdAnswer(Args& a);
  void CmdAnswerInput(Args& a);
  void CmdAnswerFile(Args& a);
  void CmdClose(Args& a);
  void CmdTickTimer(Args& a);
  void CmdDuring(Args& a);
  void CmdFailures(Args& a);
  // Runs a queued `during` command at a long work's message pump.
  void RunDuring(const ScenarioLine& command);
  Control& ActionableControl(Args& a, std::string_view verb);
  bool SelectOption(Form& form, Control& option);

  // scenario_expect.cpp
  void CmdExpect(Args& a);

  std::string label_;
  const RunnerOptions& options_;
  std::filesystem::path baseFolder_;
  std::vector<std::pair<int, std::string>> failures_;  // line, report
  int line_ = 0;
  const ScenarioLine* lineNow_ = nullptr;  // the line being run, with its list
  bool started_ = false;
  bool stopped_ = false;

  // Torn down in reverse: the windows first, the machine last. Set-up commands reach
  // the simulated machine itself; the windows only ever see it through the gate.
  std::unique_ptr<sim::SimMachine> sim_;
  std::unique_ptr<ChangeGate> gate_;
  std::unique_ptr<Journal> journal_;  // the user's journal inside the image's profile
  Session session_;
  ScenarioUi ui_;
  std::unique_ptr<AppContext> app_;

  std::string current_;  // the current window's name, "" when none

  // How far the expectations have read the logs.
  std::size_t dialogsTaken_ = 0, inputsTaken_ = 0, fileDialogsTaken_ = 0;
  std::size_t commandsTaken_ = 0, opensTaken_ = 0;
  std::size_t unansweredSeen_ = 0, dialogsChecked_ = 0;
  // How many of the changes since the last mark an `expect changes` or `expect
  // no-changes` has accounted for, and the line of that mark (0: none, since `start`).
  std::size_t changesAccounted_ = 0;
  int markLine_ = 0;
  int lastLine_ = 0;
  // The lines that queued the answers still waiting, oldest first.
  std::deque<int> answerLines_, inputAnswerLines_, fileAnswerLines_;
  // The lines of the `during` commands no long work has run yet, oldest first; and
  // whether one that ran failed (the file ends after the line whose work ran it).
  std::deque<int> duringLines_;
  bool duringFailed_ = false;
  // `failures shown`: a handler's failure is shown as the Win32 windows show it, and the
  // scenario goes on, instead of failing the file.
  bool showFailures_ = false;

  friend struct ExpectCommands;
};

}  // namespace bt::cli
