// Acting on the program as its user would.
#include <algorithm>
#include <cstdint>

#include "app/startup.h"
#include "cli/scenario_run.h"
#include "cli/scenario_values.h"

namespace bt::cli {

namespace {

// Moving the focus to a control validates the text box that held it, as the screen does;
// a refusal keeps the focus there and the action that would have moved it never happens.
bool FocusTo(Form& form, Control& c) {
  // A control that cannot take focus leaves focus where it was and triggers no validation.
  if (!TakesFocus(c.kind)) return true;
  // Moving focus onto the control that already holds it validates nothing. Otherwise the holder's
  // Validate runs, a false result aborts the move, and LostFocus fires only after Validate
  // succeeds. Only the first control whose name equals form.focus is consulted.
  if (!form.focus.empty() && form.focus != c.FullName()) {
    for (const auto& held : form.Controls()) {
      if (held->FullName() != form.focus) continue;
      if (!FireUserEvent(form, *held, "Validate")) return false;
      FireUserEvent(form, *held, "LostFocus");
      break;
    }
  }
  form.focus = c.FullName();
  return true;
}

// Supplies the kind names used in error messages; a kind outside the switch falls back to
// "control".
const char* KindName(ControlKind k) {
  switch (k) {
    case ControlKind::Button: return "button";
    case ControlKind::CheckBox: return "check box";
    case ControlKind::OptionButton: return "option button";
    case ControlKind::TextBox: return "text box";
    case ControlKind::Label: return "label";
    case ControlKind::Frame: return "frame";
    case ControlKind::ListView: return "list view";
    case ControlKind::ListBox: return "list box";
    case ControlKind::TreeView: return "tree view";
    case ControlKind::ComboBox: return "combo box";
    case ControlKind::DriveList: return "drive list";
    case ControlKind::ProgressBar: return "progress bar";
    case ControlKind::HyperLink: return "hyperlink";
    case ControlKind::Picture: return "picture";
    case ControlKind::Image: return "image";
    case ControlKind::Timer: return "timer";
    case ControlKind::ScrollBar: return "scroll bar";
    case ControlKind::Line: return "line";
    case ControlKind::Menu: return "menu";
  }
  return "control";
}

// Stops the run with a message of the form "NAME is a text box, not a check box" when the
// control's kind is none of those listed.
void RequireKind(const Control& c, std::initializer_list<ControlKind> kinds, std::string_view wanted) {
  for (ControlKind k : kinds)
    if (c.kind == k) return;
  Stop(c.FullName() + " is a " + KindName(c.kind) + ", not " + std::string(wanted));
}

// Finds a list-view row by its first cell, compared exactly. Rows with no cells never match, and
// -1 means absent.
int FindItem(const Control& c, std::string_view text) {
  for (std::size_t i = 0; i < c.items.size(); ++i)
    if (!c.items[i].cells.empty() && c.items[i].cells[0] == text) return static_cast<int>(i);
  return -1;
}

// Exact text is tried over all entries before the looser KeywordEquals pass, so an exact match
// later in the list beats a keyword match earlier in it.
int FindEntry(const Control& c, std::string_view text) {
  for (std::size_t i = 0; i < c.entries.size(); ++i)
    if (c.entries[i] == text) return static_cast<int>(i);
  // Drive lists show "c: [Label]"; the letter alone names the entry too.
  for (std::size_t i = 0; i < c.entries.size(); ++i)
    if (KeywordEquals(c.entries[i], text)) return static_cast<int>(i);
  return -1;
}

// A drive list tells of a new choice by Change, the other lists by Click.
const char* ChoiceEvent(const Control& c) { return c.kind == ControlKind::DriveList ? "Change" : "Click"; }

}  // namespace

// Reads the control word and resolves it on the current form, refusing hidden or disabled controls
// as a user would find them. The caller still reads any further words and calls End.
Control& ScenarioRun::ActionableControl(Args& a, std::string_view verb) {
  ControlRef ref = ParseControlRef(a.Next("control"));
  Form& form = CurrentForm();
  Control& c = FindControl(form, ref);
  // What the user cannot reach, the scenario cannot either.
  if (!c.visible) Stop("cannot " + std::string(verb) + " " + ref.written + " of " + form.Name() + ": it is not visible");
  if (!c.enabled) Stop("cannot " + std::string(verb) + " " + ref.written + " of " + form.Name() + ": it is disabled");
  return c;
}

// As the screen does it: the option buttons of one container form a group, and
// selecting the one already selected changes nothing and raises no Click.
bool ScenarioRun::SelectOption(Form& form, Control& option) {
  // changed is captured before the group is cleared. The group is every option button sharing this
  // container, including this one, so afterwards exactly one of them is set.
  bool changed = option.value == 0;
  for (const auto& c : form.Controls())
    if (c->kind == ControlKind::OptionButton && c->container == option.container) c->value = 0;
  option.value = 1;
  return changed;
}

// Runs the program's start routine at most once per scenario, then calls Finish on the change
// gate; a second start stops the run.
void ScenarioRun::CmdStart(Args& a) {
  a.End();
  if (started_) Stop("the program is already started");
  started_ = true;
  Act([this] { StartRoutine(App()); });
  gate_->Finish();
}

void ScenarioRun::CmdOpen(Args& a) {
  std::string caption = a.Text("widget caption");
  a.End();
  // An empty caption is refused before the search, since it would otherwise match a widget whose
  // caption is empty.
  if (caption.empty()) Stop("missing widget caption");
  Form* main = App().forms.Loaded("frmmain");
  if (main == nullptr) Stop("cannot open " + QuoteWord(caption) + ": the main window is not loaded");
  if (!main->visible) Stop("cannot open " + QuoteWord(caption) + ": the main window is hidden");
  Control* widget = nullptr;
  // Only image and picture controls on the main window count as widgets. A caption matches either
  // raw or as ShownCaption renders it, and the first match wins.
  for (const auto& c : main->Controls()) {
    if (c->kind != ControlKind::Image && c->kind != ControlKind::Picture) continue;
    if (c->caption == caption || ShownCaption(c->caption) == caption) {
      widget = c.get();
      break;
    }
  }
  if (widget == nullptr) Stop("the main window has no widget " + QuoteWord(caption));
  if (!widget->enabled) Stop("cannot open " + QuoteWord(caption) + ": the widget is disabled");
  // Click fires with no FocusTo step, and its result is ignored.
  Act([main, widget] { (void)FireUserEvent(*main, *widget, "Click"); });
}

void ScenarioRun::CmdMenu(Args& a) {
  std::string top = a.Text("menu");
  std::string item = a.Text("menu item");
  a.End();
  Form* main = App().forms.Loaded("frmmain");
  if (main == nullptr) Stop("cannot use the menu: the main window is not loaded");
  if (!main->visible) Stop("cannot use the menu: the main window is hidden");
  Control* menu = nullptr;
  // A menu command matches when both its parent caption and its own caption agree with the typed
  // words after ShownCaption is applied to each side.
  for (const auto& c : main->Controls()) {
    if (c->kind == ControlKind::Menu && ShownCaption(c->menuParent) == ShownCaption(top) &&
        ShownCaption(c->caption) == ShownCaption(item)) {
      menu = c.get();
      break;
    }
  }
  if (menu == nullptr) Stop("the main window has no menu command " + QuoteWord(top) + " " + QuoteWord(item));
  // A hidden command and a disabled one are refused with the same message.
  if (!menu->enabled || !menu->visible) Stop("the menu command " + QuoteWord(item) + " is not available");
  Act([main, menu] { (void)FireUserEvent(*main, *menu, "Click"); });
}

void ScenarioRun::CmdWindow(Args& a) {
  std::string name = a.Text("window name");
  a.End();
  LoadedForm(name);
  current_ = name;
}

void ScenarioRun::CmdClick(Args& a) {
  Control& c = ActionableControl(a, "click");
  a.End();
  Form& form = CurrentForm();
  // As on the screen, a check box toggles and an option button is selected before Click fires.
  // Reselecting the chosen option raises no Click, and a refused focus move means nothing changes
  // and nothing fires.
  Act([&] {
    if (!FocusTo(form, c)) return;
    if (c.kind == ControlKind::CheckBox) {
      c.value = c.value != 0 ? 0 : 1;
    } else if (c.kind == ControlKind::OptionButton) {
      if (!SelectOption(form, c)) return;
    }
    FireUserEvent(form, c, "Click");
  }, &form, &c);
}

void ScenarioRun::CmdCheck(Args& a) {
  Control& c = ActionableControl(a, "check");
  RequireKind(c, {ControlKind::CheckBox}, "a check box");
  // Sets the value directly, outside Act and with no focus move or event, so no handler of the box
  // runs. The on/off word is read before End, so a trailing extra word is still refused.
  c.value = a.OnOff("on|off") ? 1 : 0;
  a.End();
}

void ScenarioRun::CmdSelect(Args& a) {
  Control& c = ActionableControl(a, "select");
  a.End();
  RequireKind(c, {ControlKind::OptionButton}, "an option button");
  Form& form = CurrentForm();
  Act([&] {
    if (FocusTo(form, c) && SelectOption(form, c)) FireUserEvent(form, c, "Click");
  });
}

void ScenarioRun::CmdType(Args& a) {
  Control& c = ActionableControl(a, "type into");
  std::string text = a.Text("text");
  a.End();
  RequireKind(c, {ControlKind::TextBox, ControlKind::ComboBox}, "a text box");
  Form& form = CurrentForm();
  Act([&] {
    if (!FocusTo(form, c)) return;
    // Change comes with a change only, as on the screen.
    if (c.text == text) return;
    c.text = text;
    FireUserEvent(form, c, "Change");
  });
}

void ScenarioRun::CmdLeave(Args& a) {
  Control& c = ActionableControl(a, "leave");
  a.End();
  Form& form = CurrentForm();
  Act([&] {
    // Validate runs on the named control wherever the focus is. A refusal puts the focus on that
    // control; a success clears the focus only if the control held it, and then LostFocus fires.
    if (!FireUserEvent(form, c, "Validate")) {
      form.focus = c.FullName();
      return;
    }
    if (form.focus == c.FullName()) form.focus.clear();
    FireUserEvent(form, c, "LostFocus");
  });
}

void ScenarioRun::CmdChoose(Args& a) {
  Control& c = ActionableControl(a, "choose in");
  std::string entry = a.Text("entry");
  a.End();
  RequireKind(c, {ControlKind::ComboBox, ControlKind::DriveList, ControlKind::ListBox}, "a drop-down list");
  // The entry is resolved before Act, so an unknown entry stops the run with the full list of
  // entries; the index is reused inside the action.
  int i = FindEntry(c, entry);
  if (i < 0) Stop(c.FullName() + " has no entry " + QuoteWord(entry) + " (it has " + QuoteList(c.entries) + ")");
  Form& form = CurrentForm();
  Act([&] {
    if (!FocusTo(form, c)) return;
    c.listIndex = i;
    c.text = c.entries[static_cast<std::size_t>(i)];
    FireUserEvent(form, c, ChoiceEvent(c));
  });
}

void ScenarioRun::CmdTick(Args& a) {
  Control& c = ActionableControl(a, "tick");
  const Word& which = a.Next("item or all");
  bool on = a.OnOff("on|off");
  a.End();
  RequireKind(c, {ControlKind::ListView}, "a list view");
  if (!c.checkBoxes) Stop(c.FullName() + " has no tick boxes");
  std::vector<int> targets;
  // Only a bare all ticks every row; a quoted "all" names a row whose first cell is all.
  if (!which.quoted && which.text == "all") {
    for (std::size_t i = 0; i < c.items.size(); ++i) targets.push_back(static_cast<int>(i));
  } else {
    int i = FindItem(c, which.text);
    if (i < 0) Stop(c.FullName() + " has no item " + QuoteWord(which.text));
    targets.push_back(i);
  }
  Form& form = CurrentForm();
  Act([&] {
    if (!FocusTo(form, c)) return;
    for (int i : targets) {
      // The handler may rebuild the list: look the item up again each time.
      if (static_cast<std::size_t>(i) >= c.items.size()) break;
      // Rows already in the wanted state are skipped and fire no ItemCheck; listIndex is pointed
      // at the row before its handler runs.
      if (c.items[static_cast<std::size_t>(i)].ticked == on) continue;
      c.items[static_cast<std::size_t>(i)].ticked = on;
      c.listIndex = i;
      FireUserEvent(form, c, "ItemCheck");
    }
  });
}

void ScenarioRun::CmdPick(Args& a) {
  Control& c = ActionableControl(a, "pick in");
  std::vector<std::string> wanted;
  while (!a.Done()) wanted.push_back(a.Text("item"));
  if (wanted.empty()) Stop("missing item");
  RequireKind(c, {ControlKind::ListView, ControlKind::ListBox, ControlKind::ComboBox}, "a list");
  // A list view clears every selection, then selects each named row in turn with an ItemClick
  // each, leaving all of them selected. Other lists move listIndex and text to each entry in turn
  // and fire Click for each, so the last one named stays chosen.
  if (c.kind == ControlKind::ListView) {
    // All names are checked before Act, so a wrong name stops the run before any handler fires.
    for (const auto& w : wanted)
      if (FindItem(c, w) < 0) Stop(c.FullName() + " has no item " + QuoteWord(w));
    Form& form = CurrentForm();
    Act([&] {
      if (!FocusTo(form, c)) return;
      for (auto& item : c.items) item.selected = false;
      for (const auto& w : wanted) {
        int i = FindItem(c, w);
        if (i < 0) continue;  // the handler of an earlier item changed the list
        c.items[static_cast<std::size_t>(i)].selected = true;
        c.listIndex = i;
        FireUserEvent(form, c, "ItemClick");
      }
    });
    return;
  }
  for (const auto& w : wanted)
    if (FindEntry(c, w) < 0) Stop(c.FullName() + " has no entry " + QuoteWord(w));
  Form& form = CurrentForm();
  Act([&] {
    if (!FocusTo(form, c)) return;
    for (const auto& w : wanted) {
      int i = FindEntry(c, w);
      if (i < 0) continue;
      c.listIndex = i;
      c.text = c.entries[static_cast<std::size_t>(i)];
      FireUserEvent(form, c, "Click");
    }
  });
}

void ScenarioRun::CmdNode(Args& a) {
  Control& c = ActionableControl(a, "click a node of");
  std::string key = a.Text("node key");
  a.End();
  RequireKind(c, {ControlKind::TreeView}, "a tree view");
  bool found = false;
  // Node keys compare exactly and the node is only checked to exist; selectedNode stores the key
  // itself.
  for (const auto& n : c.nodes)
    if (n.key == key) found = true;
  if (!found) Stop(c.FullName() + " has no node with the key " + QuoteWord(key));
  Form& form = CurrentForm();
  Act([&] {
    if (!FocusTo(form, c)) return;
    c.selectedNode = key;
    FireUserEvent(form, c, "NodeClick");
  });
}

// A click on a list view's column header: the model sorts its rows (a second click on
// the same column reverses), then the list's ColumnClick runs.
void ScenarioRun::CmdSort(Args& a) {
  Control& c = ActionableControl(a, "sort");
  // Columns count from 1 in the scenario and from 0 in the model. A list view with no declared
  // columns still accepts column 1, while asking for column 3 of a two-column list stops the run.
  const std::int64_t n = a.Integer("column (from 1)", 1, 1000);
  a.End();
  RequireKind(c, {ControlKind::ListView}, "a list view");
  const auto columns = static_cast<std::int64_t>(std::max<std::size_t>(c.columns.size(), 1));
  if (n > columns) Stop(c.FullName() + " has no column " + std::to_string(n) + " (it has " + std::to_string(columns) + ")");
  const int column = static_cast<int>(n) - 1;
  Form& form = CurrentForm();
  Act([&] {
    if (!FocusTo(form, c)) return;
    SortItems(c, column);
    FireUserEvent(form, c, "ColumnClick");
  });
}

void ScenarioRun::CmdAnswer(Args& a) {
  // Maps the keyword onto a MsgResult and queues it for the headless UI's message boxes;
  // answerLines_ records the scenario line in step with each queued answer.
  std::string s = a.Keyword("answer", {"Yes", "No", "OK", "Cancel"});
  a.End();
  MsgResult r = s == "Yes" ? MsgResult::Yes : s == "No" ? MsgResult::No : s == "OK" ? MsgResult::Ok : MsgResult::Cancel;
  App();
  ui_.headless.answers.push_back(r);
  answerLines_.push_back(line_);
}

namespace {
// An answer for an input box or a file dialog: a text, or the bare word cancel.
void QueueTextAnswer(Args& a, const char* what, std::deque<std::optional<std::string>>& queue) {
  // Only an unquoted cancel dismisses the dialog; a quoted "cancel" is passed on as the text.
  const Word& w = a.Next(what);
  a.End();
  queue.push_back(!w.quoted && w.text == "cancel" ? std::nullopt : std::optional<std::string>(w.text));
}
}  // namespace

void ScenarioRun::CmdAnswerInput(Args& a) {
  App();
  QueueTextAnswer(a, "text or cancel", ui_.headless.inputAnswers);
  inputAnswerLines_.push_back(line_);
}

void ScenarioRun::CmdAnswerFile(Args& a) {
  App();
  QueueTextAnswer(a, "path or cancel", ui_.headless.fileAnswers);
  fileAnswerLines_.push_back(line_);
}

void ScenarioRun::CmdClose(Args& a) {
  Form* form = nullptr;
  if (!a.Done()) {
    form = &LoadedForm(a.Text("window name"));
  } else {
    form = &CurrentForm();
  }
  a.End();
  // The window is resolved before Act, so an unknown name stops the run before anything closes.
  Act([this, form] { App().forms.Close(*form); });
}

void ScenarioRun::CmdTickTimer(Args& a) {
  Form* form = nullptr;
  if (!a.Done()) {
    form = &LoadedForm(a.Text("window name"));
  } else {
    form = &CurrentForm();
  }
  a.End();
  Control* timer = nullptr;
  // Only the form's first timer control is considered, even if it has more than one.
  for (const auto& c : form->Controls()) {
    if (c->kind == ControlKind::Timer) {
      timer = c.get();
      break;
    }
  }
  if (timer == nullptr) Stop(form->Name() + " has no timer");
  // A timer runs while its value is set, it is enabled and it has an interval.
  if (!timer->enabled || timer->value == 0 || timer->interval <= 0) Stop("the timer " + timer->FullName() + " of " + form->Name() + " is not running");
  Act([form, timer] { (void)FireUserEvent(*form, *timer, "Timer"); });
}

namespace {
// What a user can do while the program works: the acting commands.
bool ActsDuringWork(std::string_view command) {
  // Lists the commands allowed after during: those that act on controls or windows. Answers, start
  // and window switching are absent, so they are refused there.
  static constexpr std::string_view kActing[] = {"click", "check", "select", "type", "leave", "choose",
                                                 "tick", "pick", "node", "close", "tick-timer", "sort",
                                                 "open", "menu"};
  for (std::string_view c : kActing)
    if (c == command) return true;
  return false;
}
}  // namespace

void ScenarioRun::CmdDuring(Args& a) {
  const Word& cmd = a.Next("command");
  // A quoted word never names a command, so during "click" is refused.
  if (cmd.quoted || !ActsDuringWork(cmd.text))
    Stop("`during` takes an acting command (click, close, tick, ...), not " + QuoteWord(cmd.text));
  ScenarioLine command;
  command.line = line_;
  command.words.push_back(cmd);
  while (!a.Done()) command.words.push_back(a.Next("word"));
  App();
  duringLines_.push_back(line_);
  // The callback is queued on the headless UI with a copy of the command, so the words outlive
  // this call.
  ui_.headless.during.push_back([this, command] { RunDuring(command); });
}

void ScenarioRun::RunDuring(const ScenarioLine& command) {
  // Each run removes the oldest pending during line, keeping duringLines_ in step with the
  // callbacks still queued.
  if (!duringLines_.empty()) duringLines_.pop_front();
  // The outer line and its parsed form are saved and restored around the dispatch. Messages from
  // the replay then name the during line, and the interrupted command resumes with its own line
  // afterwards.
  const int outerLine = line_;
  const ScenarioLine* outerNow = lineNow_;
  line_ = command.line;
  lineNow_ = &command;
  // A failure here is reported on the `during` line and ends the file once the line whose
  // work ran it is done; it never unwinds through the program's own code.
  if (!DispatchReported(command)) duringFailed_ = true;
  line_ = outerLine;
  lineNow_ = outerNow;
}

void ScenarioRun::CmdFailures(Args& a) {
  // Accepts only the keyword shown and turns showFailures_ on; nothing in these commands turns it
  // off again.
  a.Keyword("failures mode", {"shown"});
  a.End();
  showFailures_ = true;
}

}  // namespace bt::cli
