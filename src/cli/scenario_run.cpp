/*
 * Runs a parsed scenario against a simulated machine. RunScenarioText stops at the first parse
 * error; otherwise it feeds the lines one by one to a ScenarioRun's Execute until one fails, then
 * calls Finish and collects Failures. RunScenarioFile and RunScenarioFiles wrap this for files and
 * print a tally. ScenarioRun dispatches each line's first word to a Cmd handler through a table.
 * `machine` has to come first: it loads the image and builds the change gate, the journal and the
 * AppContext that later commands reach through App(). Failures are stored with their line numbers
 * rather than thrown to the caller, and the headless Ui's dialog queues are checked after every
 * line.
 */
#include "cli/scenario_run.h"

#include <algorithm>
#include <fstream>
#include <ostream>
#include <set>
#include <span>
#include <sstream>

#include "cli/plan.h"
#include "cli/scenario_values.h"
#include "program/all_windows.h"

namespace bt::cli {

namespace {

// Going through u8string makes the bytes be read as UTF-8, whatever the platform's narrow encoding
// is.
std::filesystem::path PathFromUtf8(std::string_view s) {
  return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

// With the four results shown, YesNoCancel accepts Yes, No or Cancel. An enum value outside the
// switch falls through to false.
bool AnswerFits(MsgButtons buttons, MsgResult r) {
  switch (buttons) {
    case MsgButtons::Ok: return r == MsgResult::Ok;
    case MsgButtons::OkCancel: return r == MsgResult::Ok || r == MsgResult::Cancel;
    case MsgButtons::YesNo: return r == MsgResult::Yes || r == MsgResult::No;
    case MsgButtons::YesNoCancel: return r != MsgResult::Ok;
  }
  return false;
}

std::string ButtonChoices(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::Ok: return "OK";
    case MsgButtons::OkCancel: return "OK or Cancel";
    case MsgButtons::YesNo: return "Yes or No";
    case MsgButtons::YesNoCancel: return "Yes, No or Cancel";
  }
  return "?";
}

std::string AnswerName(MsgResult r) {
  switch (r) {
    case MsgResult::Ok: return "OK";
    case MsgResult::Cancel: return "Cancel";
    case MsgResult::Yes: return "Yes";
    case MsgResult::No: return "No";
  }
  return "?";
}

// One row of Dispatch's table: the command word and the member handler it runs.
struct CommandEntry {
  std::string_view name;
  void (ScenarioRun::*handler)(Args&);
};

}  // namespace

ScenarioRun::ScenarioRun(std::string label, const RunnerOptions& options, std::filesystem::path baseFolder)
    : label_(std::move(label)), options_(options), baseFolder_(std::move(baseFolder)) {}

ScenarioRun::~ScenarioRun() {
  // The windows go before the Ui, the session and the machine they point at.
  app_.reset();
}

// The line is stored next to the message so that Failures can sort. The text reads `label:line:
// message`.
void ScenarioRun::Fail(const std::string& message) {
  failures_.push_back({line_, label_ + ":" + std::to_string(line_) + ": " + message});
}

std::vector<std::string> ScenarioRun::Failures() const {
  // In the order of the lines, so the report reads along with the file.
  auto sorted = failures_;
  // stable_sort keeps failures of the same line in the order they were raised. Finish reports at
  // earlier lines after later ones, for example at the line of an unused answer.
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (auto& f : sorted) out.push_back(std::move(f.second));
  return out;
}

void ScenarioRun::Expected(const std::string& expected, const std::string& found) {
  Fail("expected " + expected + ", found " + found);
}

AppContext& ScenarioRun::App() {
  if (!app_) Stop("no machine yet: a scenario starts with `machine NAME`");
  return *app_;
}

sim::SimMachine& ScenarioRun::Sim() {
  // Called only for its check, so that a run with no machine is stopped with App's message before
  // sim_ is dereferenced.
  App();
  return *sim_;
}

// Runs one command; a failure is reported at its line, never thrown on: false then.
bool ScenarioRun::DispatchReported(const ScenarioLine& line) {
  // ScenarioStop carries the runner's own message, which is reported as is. Any other exception
  // means the program under test failed.
  try {
    Dispatch(line);
    return true;
  } catch (const ScenarioStop& e) {
    Fail(e.what());
  } catch (const std::exception& e) {
    Fail(std::string("the program failed: ") + e.what());
  } catch (...) {
    Fail("the program failed with an unknown exception");
  }
  return false;
}

bool ScenarioRun::Execute(const ScenarioLine& line) {
  line_ = line.line;
  // lastLine_ is the line of the last list item, if there are items. A report of unlisted changes
  // is placed there.
  lastLine_ = line.items.empty() ? line.line : line.items.back().line;
  lineNow_ = &line;
  bool goOn = DispatchReported(line);
  // Once duringFailed_ is set, the file stops even though this dispatch returned true.
  if (duringFailed_) goOn = false;
  // The queues are checked even after a failed command, so a dialog that the failing action
  // answered wrongly is still reported.
  try {
    CheckQueues();
  } catch (const std::exception& e) {
    Fail(std::string("the runner's checks of the dialog queues failed: ") + e.what());
    goOn = false;
  } catch (...) {
    Fail("the runner's checks of the dialog queues failed with an unknown exception");
    goOn = false;
  }
  // stopped_ makes Finish skip its checks for leftovers.
  if (!goOn) stopped_ = true;
  return goOn;
}

void ScenarioRun::Dispatch(const ScenarioLine& line) {
  static const CommandEntry kCommands[] = {
      {"machine", &ScenarioRun::CmdMachine},
      {"reg", &ScenarioRun::CmdReg},
      {"service", &ScenarioRun::CmdService},
      {"env", &ScenarioRun::CmdEnv},
      {"file", &ScenarioRun::CmdFile},
      {"dir", &ScenarioRun::CmdDir},
      {"junction", &ScenarioRun::CmdJunction},
      {"memory", &ScenarioRun::CmdMemory},
      {"screen", &ScenarioRun::CmdScreen},
      {"wmi", &ScenarioRun::CmdWmi},
      {"firewall", &ScenarioRun::CmdFirewall},
      {"restore-point", &ScenarioRun::CmdRestorePoint},
      {"drive", &ScenarioRun::CmdDrive},
      {"special-folder", &ScenarioRun::CmdSpecialFolder},
      {"top-window", &ScenarioRun::CmdTopWindow},
      {"start", &ScenarioRun::CmdStart},
      {"open", &ScenarioRun::CmdOpen},
      {"menu", &ScenarioRun::CmdMenu},
      {"window", &ScenarioRun::CmdWindow},
      {"click", &ScenarioRun::CmdClick},
      {"check", &ScenarioRun::CmdCheck},
      {"select", &ScenarioRun::CmdSelect},
      {"type", &ScenarioRun::CmdType},
      {"leave", &ScenarioRun::CmdLeave},
      {"choose", &ScenarioRun::CmdChoose},
      {"tick", &ScenarioRun::CmdTick},
      {"pick", &ScenarioRun::CmdPick},
      {"node", &ScenarioRun::CmdNode},
      {"sort", &ScenarioRun::CmdSort},
      {"answer", &ScenarioRun::CmdAnswer},
      {"answer-input", &ScenarioRun::CmdAnswerInput},
      {"answer-file", &ScenarioRun::CmdAnswerFile},
      {"close", &ScenarioRun::CmdClose},
      {"tick-timer", &ScenarioRun::CmdTickTimer},
      {"during", &ScenarioRun::CmdDuring},
      {"failures", &ScenarioRun::CmdFailures},
      {"expect", &ScenarioRun::CmdExpect},
      {"mark", &ScenarioRun::CmdMark},
  };
  const Word& cmd = line.words.front();
  // Only an unquoted `expect changes` may carry `- ...` items. `"expect" changes` followed by
  // items is stopped here.
  const bool takesList = !cmd.quoted && cmd.text == "expect" && line.words.size() > 1 &&
                         !line.words[1].quoted && line.words[1].text == "changes";
  if (!line.items.empty() && !takesList)
    Stop("a list (`- ...` lines) follows only `expect changes`, not " + QuoteWord(cmd.text));
  for (const auto& c : kCommands) {
    if (!cmd.quoted && cmd.text == c.name) {
      if (c.name != "machine" && !app_) Stop("`machine NAME` must come first");
      // The Args start at word 1, past the command word.
      Args args(line, 1);
      (this->*c.handler)(args);
      return;
    }
  }
  // A quoted command word never matches the table, so a hint is added for that case.
  Stop("unknown command " + QuoteWord(cmd.text) + (cmd.quoted ? " (a command is not quoted)" : ""));
}

void ScenarioRun::CheckQueues() {
  if (!app_) return;
  // Each line deque is cut from the front until it is no longer than its answer queue. The lines
  // left belong to answers still unused, and Finish reports them.
  const HeadlessUi& h = ui_.headless;
  while (answerLines_.size() > h.answers.size()) answerLines_.pop_front();
  while (inputAnswerLines_.size() > h.inputAnswers.size()) inputAnswerLines_.pop_front();
  while (fileAnswerLines_.size() > h.fileAnswers.size()) fileAnswerLines_.pop_front();
  // An answer the dialog has no button for is a mistake in the scenario.
  for (; dialogsChecked_ < h.dialogs.size(); ++dialogsChecked_) {
    // dialogsChecked_ and unansweredSeen_ are cursors kept across lines, so each record is judged
    // only once.
    const DialogRecord& d = h.dialogs[dialogsChecked_];
    if (!AnswerFits(d.request.buttons, d.result))
      Expected(ButtonChoices(d.request.buttons) + " for the dialog " + QuoteWord(d.request.text),
               "the answer " + AnswerName(d.result));
  }
  for (; unansweredSeen_ < h.unanswered.size(); ++unansweredSeen_) {
    const MessageRequest& r = h.unanswered[unansweredSeen_];
    Expected("an answer queued for the dialog " + IconName(r.icon) + " " + ButtonsName(r.buttons) + " " +
                 QuoteWord(r.title) + " " + QuoteWord(r.text),
             "none (queue `answer ...` before the action)");
  }
}

void ScenarioRun::Finish() {
  if (!app_) {
    if (failures_.empty()) {
      line_ = 1;
      Fail("expected `machine NAME` first, found no command");
    }
    return;
  }
  // A file that stopped early leaves its later answers unused: no news.
  if (stopped_) return;
  // Each unused answer is reported at the line that queued it, and its deque is emptied.
  auto leftOver = [&](std::deque<int>& lines, const std::string& what) {
    for (int l : lines) {
      line_ = l;
      Expected(what + " to take this answer", "none");
    }
    lines.clear();
  };
  leftOver(answerLines_, "a dialog");
  leftOver(inputAnswerLines_, "an input box");
  leftOver(fileAnswerLines_, "a file-open dialog");
  // A `during` line still listed here never found a long work to run in.
  for (int l : duringLines_) {
    line_ = l;
    Expected("a long work to run this `during` command", "none");
  }
  duringLines_.clear();
  CheckChangesAccounted();
}

void ScenarioRun::CheckChangesAccounted() {
  // changesAccounted_ counts the changes since the mark that `expect changes` has already listed.
  // For example, 5 changes with 3 listed gives "found 2 changes not listed after the 3 listed
  // last", followed by the two changes themselves.
  const std::vector<ChangeRecord> since = gate_->ChangesSinceMark();
  if (since.size() <= changesAccounted_) return;
  std::string from = markLine_ > 0 ? "the mark on line " + std::to_string(markLine_) : "the start";
  std::size_t unlisted = since.size() - changesAccounted_;
  std::string report = "expected every change since " + from + " listed by `expect changes` (or `expect no-changes`), found " +
                       std::to_string(unlisted) + (unlisted == 1 ? " change" : " changes") + " not listed";
  if (changesAccounted_ == 0) {
    report += "; to list them, add at the end:\nexpect changes";
  } else {
    report += " after the " + std::to_string(changesAccounted_) +
              " listed last; to list them, add `mark` after that list and at the end:\nexpect changes";
  }
  for (std::size_t i = changesAccounted_; i < since.size(); ++i) report += "\n  - " + ChangeText(since[i]);
  // The report sits at the last line the run executed, where the suggested `expect changes` would
  // go.
  line_ = lastLine_;
  Fail(report);
}

Form& ScenarioRun::LoadedForm(const std::string& name) {
  Form* f = App().forms.Loaded(name);
  if (f == nullptr) {
    // Known separates a window that exists but is not loaded from a name that has no window at
    // all.
    Stop(App().forms.Known(name) ? "the window " + name + " is not loaded" : "there is no window named " + name);
  }
  return *f;
}

Form& ScenarioRun::CurrentForm() {
  if (current_.empty()) Stop("no current window (no window of the program is shown)");
  Form* f = App().forms.Loaded(current_);
  if (f == nullptr) Stop("the current window " + current_ + " is no longer loaded");
  return *f;
}

Control* ScenarioRun::TryFindControl(Form& form, const ControlRef& ref, std::string* why) {
  switch (ref.kind) {
    case ControlRef::Kind::Name: {
      // When the name matches controls but no index was given, the message suggests naming a
      // member, such as `name(0)`.
      if (Control* c = form.Find(ref.name, ref.index)) return c;
      bool family = false;
      for (const auto& c : form.Controls())
        if (c->name == ref.name) family = true;
      *why = form.Name() + " has no control " + ref.written;
      if (family && ref.index < 0) *why += " (it is a family: name a member, " + ref.name + "(0))";
      return nullptr;
    }
    case ControlRef::Kind::Caption: {
      if (Control* c = form.FindByCaption(ref.name)) return c;
      // Fallback: the text is compared with each control's ShownCaption, skipping frames. The
      // first match wins.
      for (const auto& c : form.Controls())
        if (c->kind != ControlKind::Frame && ShownCaption(c->caption) == ref.name) return c.get();
      *why = form.Name() + " has no control captioned " + ref.written;
      return nullptr;
    }
    case ControlRef::Kind::List: {
      std::vector<Control*> lists;
      for (const auto& c : form.Controls())
        if (c->kind == ControlKind::ListView || c->kind == ControlKind::ListBox) lists.push_back(c.get());
      // A single list view or list box is taken whether it is visible or not. With several, only
      // exactly one visible list qualifies.
      if (lists.size() == 1) return lists.front();
      if (lists.size() > 1) {
        // Several lists: the one the user sees.
        std::vector<Control*> shown;
        for (Control* c : lists)
          if (c->visible) shown.push_back(c);
        if (shown.size() == 1) return shown.front();
        *why = form.Name() + " has more than one list: name it";
      } else {
        *why = form.Name() + " has no list view or list box";
      }
      return nullptr;
    }
  }
  *why = "no such control";
  return nullptr;
}

Control& ScenarioRun::FindControl(Form& form, const ControlRef& ref) {
  std::string why;
  Control* c = TryFindControl(form, ref, &why);
  if (c == nullptr) Stop(why);
  return *c;
}

void ScenarioRun::Act(const std::function<void()>& action, const Form* form, const Control* control) {
  Forms& forms = App().forms;
  struct Before {
    std::string name;
    const Form* form;
    bool visible;
  };
  std::vector<Before> before;
  // Loaded forms, their visibility and the length of ui_.shown are recorded before the action, so
  // that what it showed can be told apart afterwards.
  for (Form* f : forms.LoadedForms()) before.push_back({f->Name(), f, f->visible});
  const std::size_t mark = ui_.shown.size();

  // Without showFailures_, an exception goes up to DispatchReported and fails the line. With it,
  // the failure becomes a message box and the line goes on.
  if (!showFailures_) {
    action();
  } else {
    std::optional<std::string> failed;
    try {
      action();
    } catch (const std::exception& e) {
      failed = e.what();
    }
    if (failed) {
      // As the Win32 windows do: the handler ends, the program goes on, the user is told.
      ui_.SetWaitCursor(false);
      (void)ui_.Message(HandlerFailure(form, control, *failed));
    }
  }

  // A form that was not loaded before the action counts as not shown.
  auto wasShown = [&](const Form* f) {
    for (const auto& b : before)
      if (b.form == f) return b.visible;
    return false;
  };
  // The windows this action showed, in order; also those that became visible without
  // telling the Ui.
  std::vector<std::string> shownNow(ui_.shown.begin() + static_cast<std::ptrdiff_t>(mark), ui_.shown.end());
  for (Form* f : forms.LoadedForms())
    if (f->visible && !wasShown(f)) shownNow.push_back(f->Name());
  // The most recently shown window that is still loaded and visible becomes current.
  for (auto it = shownNow.rbegin(); it != shownNow.rend(); ++it) {
    Form* f = forms.Loaded(*it);
    if (f != nullptr && f->visible) {
      current_ = *it;
      return;
    }
  }
  // Nothing new: the current window stays, unless this action closed or hid it.
  if (!current_.empty()) {
    Form* cur = forms.Loaded(current_);
    bool visibleBefore = false;
    for (const auto& b : before)
      if (b.name == current_) visibleBefore = b.visible;
    // The current window stays if it is still loaded and is either visible or was already hidden
    // before the action.
    if (cur != nullptr && (cur->visible || !visibleBefore)) return;
  }
  // Otherwise the most recent visible window shown at any time in the run is used, then the last
  // visible loaded form, and finally none.
  for (auto it = ui_.shown.rbegin(); it != ui_.shown.rend(); ++it) {
    Form* f = forms.Loaded(*it);
    if (f != nullptr && f->visible) {
      current_ = *it;
      return;
    }
  }
  auto loaded = forms.LoadedForms();
  for (auto it = loaded.rbegin(); it != loaded.rend(); ++it) {
    if ((*it)->visible) {
      current_ = (*it)->Name();
      return;
    }
  }
  current_.clear();
}

void ScenarioRun::CmdMachine(Args& a) {
  if (app_) Stop("a scenario loads one machine, with its first line");
  const Word& w = a.Next("machine name or folder");
  a.End();
  if (w.text.empty()) Stop("missing machine name or folder");
  std::filesystem::path chosen = FindMachineImage(w.text, options_.machineFolders, baseFolder_);
  if (chosen.empty()) Stop("no machine image " + QuoteWord(w.text) + " (neither a built-in name nor a folder)");
  auto loaded = sim::LoadMachineImage(chosen);
  if (auto* err = std::get_if<sim::ImageError>(&loaded))
    Stop("the machine image " + w.text + " was refused: " + err->ToString());
  sim_ = std::move(std::get<std::unique_ptr<sim::SimMachine>>(loaded));
  // The shipping program is 32-bit: a mask without a view flag reaches the 32-bit view.
  gate_ = std::make_unique<ChangeGate>(sim_->machine(), RegistryLayout{sim_->Host64Bit(), true});
  Machine raw = sim_->machine();
  // A journal exists only when Journal::UserPath yields a path, and it records through the gate.
  if (auto path = Journal::UserPath(raw.shell)) {
    journal_ = std::make_unique<Journal>(sim_->files, *path);
    journal_->Attach(*gate_);
  }
  // The AppContext is built last, on top of the gate, the session and the Ui; the destructor
  // resets it first.
  app_ = std::make_unique<AppContext>(*gate_, session_, ui_);
  RegisterAllWindows(*app_);
  // An optional hook that registers extra windows after the built-in ones.
  if (options_.registerWindows) options_.registerWindows(*app_);
}

void ScenarioRun::CmdMark(Args& a) {
  a.End();
  App();
  gate_->Mark();
  // Counting starts again from this mark. markLine_ names it in the report of unlisted changes.
  changesAccounted_ = 0;
  markLine_ = line_;
}

std::filesystem::path FindMachineImage(const std::string& nameOrFolder, const std::vector<std::filesystem::path>& folders,
                                       const std::filesystem::path& baseFolder) {
  namespace fs = std::filesystem;
  std::vector<fs::path> candidates;
  // A name that contains a slash or a backslash, or starts with `.`, is only tried as a path.
  // `win10` is tried under each machine folder, then under baseFolder, then relative to the
  // current folder; `./m` skips the machine folders.
  const bool looksLikeFolder =
      nameOrFolder.find_first_of("/\\") != std::string::npos || (!nameOrFolder.empty() && nameOrFolder.front() == '.');
  if (!looksLikeFolder)
    for (const auto& folder : folders) candidates.push_back(folder / nameOrFolder);
  fs::path given = PathFromUtf8(nameOrFolder);
  if (given.is_absolute()) {
    candidates.push_back(given);
  } else {
    if (!baseFolder.empty()) candidates.push_back(baseFolder / given);
    candidates.push_back(given);
  }
  std::error_code ec;
  // The first candidate that is a directory wins. An error from is_directory counts as "not a
  // directory".
  for (const auto& c : candidates)
    if (fs::is_directory(c, ec)) return c;
  return {};
}

// ---- The files -------------------------------------------------------------------

ScenarioResult RunScenarioText(std::string_view label, std::string_view text, const RunnerOptions& options,
                               const std::filesystem::path& baseFolder) {
  ScenarioResult result;
  ParsedScenario parsed = ParseScenario(text);
  if (!parsed.Ok()) {
    // A line that cannot be read makes the story unreadable: nothing runs.
    for (const auto& e : parsed.errors)
      result.failures.push_back(std::string(label) + ":" + std::to_string(e.line) + ": " + e.message);
    return result;
  }
  {
    // The run lives in its own block, so its windows and machine are destroyed before the result
    // is returned.
    ScenarioRun run{std::string(label), options, baseFolder};
    for (const auto& line : parsed.lines)
      if (!run.Execute(line)) break;
    run.Finish();
    result.failures = run.Failures();
  }
  result.passed = result.failures.empty();
  return result;
}

ScenarioResult RunScenarioFile(const std::string& file, const RunnerOptions& options) {
  // Read in binary mode so that the file's bytes reach the parser unchanged; the parser strips
  // carriage returns itself.
  std::ifstream in(PathFromUtf8(file), std::ios::binary);
  if (!in) {
    ScenarioResult r;
    r.failures.push_back(file + ": cannot read the file");
    return r;
  }
  std::ostringstream text;
  text << in.rdbuf();
  // The base folder is the scenario's own folder, so a relative machine folder resolves next to
  // the file.
  return RunScenarioText(file, text.str(), options, PathFromUtf8(file).parent_path());
}

bool RunScenarioFiles(const std::vector<std::string>& files, const RunnerOptions& options, std::ostream& out) {
  int passed = 0, failed = 0;
  for (const auto& f : files) {
    ScenarioResult r = RunScenarioFile(f, options);
    for (const auto& line : r.failures) out << line << '\n';
    out.flush();
    (r.passed ? passed : failed) += 1;
  }
  out << passed << " passed, " << failed << " failed\n";
  // True only if no file failed. An empty list prints "0 passed, 0 failed" and returns true.
  return failed == 0;
}

std::vector<std::filesystem::path> DefaultMachineFolders(std::string_view argv0) {
  namespace fs = std::filesystem;
  std::vector<fs::path> out;
  std::error_code ec;
  fs::path exe;
#ifdef __linux__
  // Linux names the running program exactly; elsewhere argv[0] serves.
  exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) exe.clear();
#endif
  // A relative argv0 is made absolute against the current folder; on error exe stays empty.
  if (exe.empty() && !argv0.empty()) exe = fs::absolute(PathFromUtf8(argv0), ec);
  if (!exe.empty()) {
    fs::path dir = exe.parent_path();
    // A `machines` folder is looked for beside the executable, in its parent and in its
    // grandparent, in that order.
    out.push_back(dir / "machines");
    out.push_back(dir.parent_path() / "machines");
    out.push_back(dir.parent_path().parent_path() / "machines");
  }
#ifdef BT_MACHINES_DIR
  // The compile-time folder, when it is defined, is tried last.
  out.push_back(PathFromUtf8(BT_MACHINES_DIR));
#endif
  return out;
}

}  // namespace bt::cli
