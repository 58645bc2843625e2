// Expectations: each compares what the program did with what the scenario says, and
// reports "expected ..., found ..." without stopping the file.
#include <cstdint>
#include <cstdio>

#include "cli/scenario_run.h"
#include "cli/scenario_values.h"
#include "platform/change_text.h"
#include "platform/text.h"

namespace bt::cli {

namespace {

std::string DescribeDialog(const MessageRequest& r) {
  std::string s = "dialog " + IconName(r.icon) + " " + ButtonsName(r.buttons) + " " + QuoteWord(r.title) + " " +
                  QuoteWord(r.text);
  if (r.systemModal) s += " system-modal";
  return s;
}

// The redirection is named when it was off, or when the expectation asked for it.
std::string DescribeCommand(const sim::CommandRecord& c, bool redirection = false) {
  std::string s = "command " + QuoteWord(c.commandLine) + (c.wait ? " wait " : " nowait ") + StyleName(c.style);
  if (redirection || !c.redirected) s += c.redirected ? " redirection on" : " redirection off";
  return s;
}

std::string DescribeOpen(const sim::OpenRecord& o) {
  std::string s = "open " + QuoteWord(o.target);
  if (!o.parameters.empty()) s += " with parameters " + QuoteWord(o.parameters);
  if (!o.verb.empty()) s += " verb " + QuoteWord(o.verb);
  return s;
}

std::string CheckState(int value) { return value == 0 ? "off" : value == 1 ? "on" : "grayed"; }

// The entries a list shows, in order (first column of a list view).
std::vector<std::string> ShownEntries(const Control& c) {
  std::vector<std::string> out;
  if (c.kind == ControlKind::ListView || c.entries.empty()) {
    for (const auto& item : c.items) out.push_back(item.cells.empty() ? std::string() : item.cells[0]);
    if (c.kind == ControlKind::ListView || !out.empty()) return out;
  }
  return c.entries;
}

const ListItem* FindListItem(const Control& c, std::string_view text) {
  for (const auto& item : c.items)
    if (!item.cells.empty() && item.cells[0] == text) return &item;
  return nullptr;
}

std::string Plural(std::size_t n, const std::string& one) {
  return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}

std::string FormatWmi(const WmiValue& v) { return WmiDataText(v); }

bool SameWmi(const WmiValue& a, const WmiValue& b) {
  // A number is a number whatever CIM width carried it.
  auto number = [](const WmiValue& v) -> std::optional<double> {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    return std::nullopt;
  };
  auto na = number(a), nb = number(b);
  if (na && nb) return *na == *nb;
  return a == b;
}

}  // namespace

struct ExpectCommands {
  using Fn = void (*)(ScenarioRun&, Args&);

  // A control of the current window, or a failed expectation naming why there is none.
  static Control* ControlFor(ScenarioRun& r, const Word& w, const std::string& expected) {
    ControlRef ref = ParseControlRef(w);
    Form& form = r.CurrentForm();
    std::string why;
    Control* c = r.TryFindControl(form, ref, &why);
    if (c == nullptr) r.Expected(expected, "none: " + why);
    return c;
  }

  static void Dialog(ScenarioRun& r, Args& a, bool pattern) {
    MessageRequest want;
    want.icon = ParseIcon(a);
    want.buttons = ParseButtons(a);
    want.title = a.Text("title");
    want.text = a.Text(pattern ? "text pattern" : "text");
    want.systemModal = a.TakeIf("system-modal");
    a.End();
    const auto& log = r.ui_.headless.dialogs;
    std::string expected = DescribeDialog(want);
    if (r.dialogsTaken_ >= log.size()) return r.Expected(expected, "no further dialog");
    const MessageRequest& got = log[r.dialogsTaken_++].request;
    bool same = got.icon == want.icon && got.buttons == want.buttons && got.title == want.title &&
                (pattern ? MatchPattern(got.text, want.text) : got.text == want.text) &&
                (!want.systemModal || got.systemModal);
    if (!same) r.Expected(expected, DescribeDialog(got));
  }
  static void DialogExact(ScenarioRun& r, Args& a) { Dialog(r, a, false); }
  static void DialogMatch(ScenarioRun& r, Args& a) { Dialog(r, a, true); }

  static void NoDialog(ScenarioRun& r, Args& a) {
    a.End();
    const auto& log = r.ui_.headless.dialogs;
    if (r.dialogsTaken_ < log.size()) {
      std::size_t more = log.size() - r.dialogsTaken_ - 1;
      r.Expected("no further dialog", DescribeDialog(log[r.dialogsTaken_].request) +
                                          (more ? " and " + Plural(more, "more dialog") : ""));
      r.dialogsTaken_ = log.size();
    }
  }

  static void Input(ScenarioRun& r, Args& a) {
    InputRecord want;
    want.prompt = a.Text("prompt");
    want.title = a.Text("title");
    want.defaultText = a.Text("default text");
    a.End();
    std::string expected = "input " + QuoteWord(want.prompt) + " " + QuoteWord(want.title) + " " + QuoteWord(want.defaultText);
    const auto& log = r.ui_.headless.inputs;
    if (r.inputsTaken_ >= log.size()) return r.Expected(expected, "no further input box");
    const InputRecord& got = log[r.inputsTaken_++];
    if (got.prompt != want.prompt || got.title != want.title || got.defaultText != want.defaultText)
      r.Expected(expected, "input " + QuoteWord(got.prompt) + " " + QuoteWord(got.title) + " " + QuoteWord(got.defaultText));
  }

  static void FileDialog(ScenarioRun& r, Args& a) {
    std::optional<std::string> title;
    if (!a.Done()) title = a.Text("title");
    a.End();
    const auto& log = r.ui_.headless.fileDialogs;
    std::string expected = "a file-open dialog" + (title ? " " + QuoteWord(*title) : "");
    if (r.fileDialogsTaken_ >= log.size()) return r.Expected(expected, "no further file-open dialog");
    const std::string& got = log[r.fileDialogsTaken_++];
    if (title && got != *title) r.Expected(expected, "a file-open dialog " + QuoteWord(got));
  }

  static void Reg(ScenarioRun& r, Args& a) {
    const Word& pathWord = a.Next("registry path");
    std::string path = RegPath(pathWord);
    const Word& nameWord = a.Next("value name");
    RegValue want = ParseRegData(a);
    std::string expected = pathWord.text + " " + nameWord.text + " " + FormatRegValue(want);
    auto& reg = r.Sim().registry;
    auto got = reg.GetValuePath(path, RegValueName(nameWord));
    if (!got) return r.Expected(expected, reg.KeyExists(path) ? "no such value" : "no such key");
    if (!(*got == want)) r.Expected(expected, FormatRegValue(*got));
  }

  static void NoValue(ScenarioRun& r, Args& a) {
    const Word& pathWord = a.Next("registry path");
    std::string path = RegPath(pathWord);
    const Word& nameWord = a.Next("value name");
    a.End();
    if (auto got = r.Sim().registry.GetValuePath(path, RegValueName(nameWord)))
      r.Expected("no value " + nameWord.text + " under " + pathWord.text, FormatRegValue(*got));
  }

  static void Key(ScenarioRun& r, Args& a, bool present) {
    const Word& pathWord = a.Next("registry path");
    std::string path = RegPath(pathWord);
    a.End();
    bool exists = r.Sim().registry.KeyExists(path);
    if (exists != present)
      r.Expected(std::string(present ? "the key " : "no key ") + pathWord.text, present ? "no such key" : "the key");
  }
  static void KeyPresent(ScenarioRun& r, Args& a) { Key(r, a, true); }
  static void KeyAbsent(ScenarioRun& r, Args& a) { Key(r, a, false); }

  static void Checked(ScenarioRun& r, Args& a) {
    const Word& w = a.Next("control");
    bool on = a.OnOff("on|off");
    a.End();
    std::string expected = w.text + " " + (on ? "on" : "off");
    if (Control* c = ControlFor(r, w, expected))
      if ((c->value != 0) != on) r.Expected(expected, CheckState(c->value));
  }

  static void Selected(ScenarioRun& r, Args& a) {
    const Word& w = a.Next("control");
    bool yes = a.YesNo("yes|no");
    a.End();
    std::string expected = w.text + (yes ? " selected" : " not selected");
    if (Control* c = ControlFor(r, w, expected))
      if ((c->value != 0) != yes) r.Expected(expected, c->value != 0 ? "selected" : "not selected");
  }

  static void Text(ScenarioRun& r, Args& a) {
    const Word& w = a.Next("control");
    std::string want = a.Text("text");
    a.End();
    std::string expected = "text " + QuoteWord(want) + " in " + w.text;
    if (Control* c = ControlFor(r, w, expected)) {
      // A label shows its caption.
      const std::string& got = c->kind == ControlKind::Label ? c->caption : c->text;
      if (got != want) r.Expected(expected, QuoteWord(got));
    }
  }

  static void Caption(ScenarioRun& r, Args& a) {
    const Word& w = a.Next("control or window");
    std::string want = a.Text("caption");
    a.End();
    std::string expected = "caption " + QuoteWord(want) + " of " + w.text;
    if (!w.quoted && r.App().forms.Known(w.text)) {
      Form* f = r.App().forms.Loaded(w.text);
      if (f == nullptr) return r.Expected(expected, "the window not loaded");
      if (f->caption != want) r.Expected(expected, QuoteWord(f->caption));
      return;
    }
    if (Control* c = ControlFor(r, w, expected))
      if (c->caption != want) r.Expected(expected, QuoteWord(c->caption));
  }

  static void Flag(ScenarioRun& r, Args& a, bool Control::*field, const char* yesWord, const char* noWord) {
    const Word& w = a.Next("control");
    bool yes = a.YesNo("yes|no");
    a.End();
    std::string expected = w.text + " " + (yes ? yesWord : noWord);
    if (Control* c = ControlFor(r, w, expected))
      if (c->*field != yes) r.Expected(expected, c->*field ? yesWord : noWord);
  }
  static void Visible(ScenarioRun& r, Args& a) { Flag(r, a, &Control::visible, "visible", "not visible"); }
  static void Enabled(ScenarioRun& r, Args& a) { Flag(r, a, &Control::enabled, "enabled", "disabled"); }

  static void Items(ScenarioRun& r, Args& a) {
    const Word& w = a.Next("control");
    std::vector<std::string> want;
    while (!a.Done()) want.push_back(a.Text("entry"));
    std::string expected = w.text + " holding " + (want.empty() ? "nothing" : QuoteList(want));
    if (Control* c = ControlFor(r, w, expected)) {
      auto got = ShownEntries(*c);
      if (got != want) r.Expected(expected, got.empty() ? "nothing" : QuoteList(got));
    }
  }

  static void Item(ScenarioRun& r, Args& a) {
    const Word& w = a.Next("control");
    std::string text = a.Text("item");
    std::optional<std::int64_t> column;
    std::string cell;
    if (a.TakeIf("column")) {
      column = a.Integer("column", 1, 1000);
      cell = a.Text("cell text");
    }
    a.End();
    std::string expected = "an item " + QuoteWord(text) + " in " + w.text;
    if (column) expected += " with column " + std::to_string(*column) + " " + QuoteWord(cell);
    Control* c = ControlFor(r, w, expected);
    if (c == nullptr) return;
    auto entries = ShownEntries(*c);
    if (std::find(entries.begin(), entries.end(), text) == entries.end())
      return r.Expected(expected, entries.empty() ? "an empty list" : "only " + QuoteList(entries));
    if (!column) return;
    std::string got;
    if (const ListItem* item = FindListItem(*c, text)) {
      auto i = static_cast<std::size_t>(*column - 1);
      if (i < item->cells.size()) got = item->cells[i];
    } else if (*column == 1) {
      got = text;
    }
    if (got != cell) r.Expected(expected, "column " + std::to_string(*column) + " " + QuoteWord(got));
  }

  static void NoItem(ScenarioRun& r, Args& a) {
    const Word& w = a.Next("control");
    std::string text = a.Text("item");
    a.End();
    std::string expected = "no item " + QuoteWord(text) + " in " + w.text;
    if (Control* c = ControlFor(r, w, expected)) {
      auto entries = ShownEntries(*c);
      if (std::find(entries.begin(), entries.end(), text) != entries.end()) r.Expected(expected, "it there");
    }
  }

  static void Ticked(ScenarioRun& r, Args& a) {
    const Word& w = a.Next("control");
    std::string text = a.Text("item");
    bool on = a.OnOff("on|off");
    a.End();
    std::string expected = QuoteWord(text) + " in " + w.text + (on ? " ticked" : " not ticked");
    Control* c = ControlFor(r, w, expected);
    if (c == nullptr) return;
    const ListItem* item = FindListItem(*c, text);
    if (item == nullptr) return r.Expected(expected, "no such item");
    if (item->ticked != on) r.Expected(expected, item->ticked ? "ticked" : "not ticked");
  }

  static void Nodes(ScenarioRun& r, Args& a) {
    const Word& w = a.Next("control");
    std::string parent = a.Text("parent key");
    std::vector<std::string> want;
    while (!a.Done()) want.push_back(a.Text("node text"));
    std::string expected = "under " + QuoteWord(parent) + " in " + w.text + " " + (want.empty() ? "no node" : QuoteList(want));
    Control* c = ControlFor(r, w, expected);
    if (c == nullptr) return;
    std::vector<std::string> got;
    bool parentFound = parent.empty();
    for (const auto& n : c->nodes) {
      if (n.key == parent) parentFound = true;
      if (n.parentKey == parent) got.push_back(n.text);
    }
    if (!parentFound) return r.Expected(expected, "no node with the key " + QuoteWord(parent));
    if (got != want) r.Expected(expected, got.empty() ? "no node" : QuoteList(got));
  }

  static void Window(ScenarioRun& r, Args& a) {
    std::string name = a.Text("window name");
    std::string want = a.Keyword("window state", {"shown", "hidden", "unloaded"});
    a.End();
    // A misspelt window would pass every "unloaded" check: refuse it.
    if (!r.App().forms.Known(name)) Stop("there is no window named " + name);
    Form* f = r.App().forms.Loaded(name);
    std::string got = f == nullptr ? "unloaded" : f->visible ? "shown" : "hidden";
    if (got != want) r.Expected("window " + name + " " + want, got);
  }

  static void Current(ScenarioRun& r, Args& a) {
    std::string name = a.Text("window name");
    a.End();
    if (r.current_ != name)
      r.Expected("the current window " + name, r.current_.empty() ? "no current window" : r.current_);
  }

  static void Service(ScenarioRun& r, Args& a) {
    std::string name = a.Text("service name");
    bool wantAbsent = a.TakeIf("absent");
    std::optional<std::uint32_t> start;
    std::optional<std::string> state;
    while (!wantAbsent && !a.Done()) {
      std::string what = a.Keyword("service trait", {"start", "state"});
      if (what == "start") {
        start = ParseStartType(a);
      } else {
        state = a.Keyword("state", {"running", "stopped", "paused", "start-pending", "stop-pending"});
      }
    }
    a.End();
    ServiceStatus st;
    bool exists = r.Sim().services.Query(name, &st) == kOk;
    std::string expected = "service " + name;
    if (wantAbsent) {
      if (exists) r.Expected(expected + " absent", "it installed");
      return;
    }
    if (start) expected += " start " + StartTypeText(*start);
    if (state) expected += " state " + *state;
    if (!exists) return r.Expected(expected, "no such service");
    std::string got;
    bool same = true;
    if (start && st.startType != *start) same = false;
    if (state && RunStateText(st.state) != *state) same = false;
    if (!same) r.Expected(expected, "start " + StartTypeText(st.startType) + " state " + RunStateText(st.state));
  }

  static void File(ScenarioRun& r, Args& a) {
    std::string path = a.Text("file path");
    std::string want = a.Keyword("file state", {"present", "absent", "recycled"});
    a.End();
    auto& files = r.Sim().files;
    bool exists = files.Exists(path);
    bool recycled = false;
    for (const auto& item : files.RecycleBin())
      if (IEquals(item.originalPath, path)) recycled = true;
    // Three states apart: "absent" is destroyed, which a file in the bin is not.
    std::string got = exists ? "present" : recycled ? "recycled" : "absent";
    if (got != want) r.Expected("file " + QuoteWord(path) + " " + want, got);
  }

  static void FileHas(ScenarioRun& r, Args& a) {
    std::string path = a.Text("file path");
    std::string text = a.Text("text");
    a.End();
    std::string bytes;
    std::string expected = "file " + QuoteWord(path) + " holding " + QuoteWord(text);
    if (r.Sim().files.ReadFile(path, &bytes) != kOk) return r.Expected(expected, "no such file");
    // The program writes some files in the ANSI code page.
    if (bytes.find(text) == std::string::npos && bytes.find(Utf8ToAnsi(text)) == std::string::npos) {
      std::string shown = bytes.size() > 400 ? bytes.substr(0, 400) + "..." : bytes;
      r.Expected(expected, "the file holding " + QuoteWord(shown));
    }
  }

  static void Command(ScenarioRun& r, Args& a) {
    sim::CommandRecord want;
    want.commandLine = a.Text("command line");
    std::optional<bool> wait;
    std::optional<WindowStyle> style;
    std::optional<bool> redirected;
    while (!a.Done()) {
      std::string t = a.Keyword("command trait",
                                {"wait", "nowait", "hidden", "normal", "minimized", "maximized", "redirection"});
      if (t == "redirection") {
        redirected = a.OnOff("on|off");
      } else if (t == "wait" || t == "nowait") {
        wait = t == "wait";
      } else {
        style = t == "hidden" ? WindowStyle::Hidden : t == "normal" ? WindowStyle::Normal
                : t == "minimized" ? WindowStyle::Minimized : WindowStyle::Maximized;
      }
    }
    std::string expected = "command " + QuoteWord(want.commandLine);
    if (wait) expected += *wait ? " wait" : " nowait";
    if (style) expected += " " + StyleName(*style);
    if (redirected) expected += *redirected ? " redirection on" : " redirection off";
    const auto& log = r.Sim().shell.Commands();
    if (r.commandsTaken_ >= log.size()) return r.Expected(expected, "no further command");
    const sim::CommandRecord& got = log[r.commandsTaken_++];
    if (got.commandLine != want.commandLine || (wait && got.wait != *wait) || (style && got.style != *style) ||
        (redirected && got.redirected != *redirected))
      r.Expected(expected, DescribeCommand(got, redirected.has_value()));
  }

  static void NoCommand(ScenarioRun& r, Args& a) {
    a.End();
    const auto& log = r.Sim().shell.Commands();
    if (r.commandsTaken_ < log.size()) {
      std::size_t more = log.size() - r.commandsTaken_ - 1;
      r.Expected("no further command",
                 DescribeCommand(log[r.commandsTaken_]) + (more ? " and " + Plural(more, "more command") : ""));
      r.commandsTaken_ = log.size();
    }
  }

  static void Open(ScenarioRun& r, Args& a) {
    std::string target = a.Text("target");
    a.End();
    const auto& log = r.Sim().shell.Opens();
    std::string expected = "open " + QuoteWord(target);
    if (r.opensTaken_ >= log.size()) return r.Expected(expected, "no further shell open");
    const sim::OpenRecord& got = log[r.opensTaken_++];
    if (got.target != target) r.Expected(expected, DescribeOpen(got));
  }

  static void NoOpen(ScenarioRun& r, Args& a) {
    a.End();
    const auto& log = r.Sim().shell.Opens();
    if (r.opensTaken_ < log.size()) {
      r.Expected("no further shell open", DescribeOpen(log[r.opensTaken_]));
      r.opensTaken_ = log.size();
    }
  }

  static void RunFlag(ScenarioRun& r, Args& a) {
    std::string name = a.Keyword("flag", {"RestartPending", "QuietMode", "SoundsOff", "MainWindowReady", "At96Dpi"});
    bool on = a.OnOff("on|off");
    a.End();
    r.App();
    const Session& s = r.session_;
    bool got = name == "RestartPending"   ? s.restartPending
               : name == "QuietMode"      ? s.quietMode
               : name == "SoundsOff"      ? s.soundsOff
               : name == "MainWindowReady" ? s.mainWindowReady
                                          : s.at96Dpi;
    if (got != on) r.Expected(name + (on ? " on" : " off"), got ? "on" : "off");
  }

  static void RunValue(ScenarioRun& r, Args& a) {
    std::string name = a.Keyword("value", {"IEMajorVersion"});
    std::int64_t want = a.Integer("number", INT32_MIN, INT32_MAX);
    a.End();
    r.App();
    int got = r.session_.ieMajorVersion;
    if (got != want) r.Expected(name + " " + std::to_string(want), std::to_string(got));
  }

  static void Firewall(ScenarioRun& r, Args& a, bool present) {
    std::string path = a.Text("application path");
    std::optional<std::string> name, remote;
    std::optional<bool> enabled;
    std::optional<int> ipVersion, scope;
    if (present && a.TakeIf("name")) name = a.Text("application name");
    // The entry's other properties, each optional, in this order.
    if (present && a.TakeIf("enabled")) enabled = true;
    else if (present && a.TakeIf("disabled")) enabled = false;
    if (present && a.TakeIf("remote")) remote = a.Text("remote addresses");
    if (present && a.TakeIf("ip-version")) ipVersion = static_cast<int>(a.Integer("IP version", 0, 2));
    if (present && a.TakeIf("scope")) scope = static_cast<int>(a.Integer("scope", 0, 2));
    a.End();
    const FirewallApp* found = nullptr;
    for (const auto& app : r.Sim().firewall.apps)
      if (IEquals(app.path, path)) found = &app;
    std::string expected = (present ? "the authorised application " : "no authorised application ") + QuoteWord(path);
    if (name) expected += " named " + QuoteWord(*name);
    if (!present) {
      if (found) r.Expected(expected, "it named " + QuoteWord(found->name));
      return;
    }
    if (found == nullptr) return r.Expected(expected, "none");
    if (name && found->name != *name) return r.Expected(expected, "it named " + QuoteWord(found->name));
    if (enabled && found->enabled != *enabled)
      return r.Expected(expected + (*enabled ? " enabled" : " disabled"), found->enabled ? "enabled" : "disabled");
    if (remote && found->remoteAddresses != *remote)
      return r.Expected(expected + " remote " + QuoteWord(*remote), "remote " + QuoteWord(found->remoteAddresses));
    if (ipVersion && found->ipVersion != *ipVersion)
      return r.Expected(expected + " ip-version " + std::to_string(*ipVersion),
                        "ip-version " + std::to_string(found->ipVersion));
    if (scope && found->scope != *scope)
      r.Expected(expected + " scope " + std::to_string(*scope), "scope " + std::to_string(found->scope));
  }
  static void FirewallPresent(ScenarioRun& r, Args& a) { Firewall(r, a, true); }
  static void FirewallAbsent(ScenarioRun& r, Args& a) { Firewall(r, a, false); }

  static void RestorePoint(ScenarioRun& r, Args& a) {
    std::string desc = a.Text("description");
    std::optional<std::int64_t> type;
    if (a.TakeIf("type")) type = a.Integer("type", 0, 1000);
    a.End();
    const auto& created = r.Sim().wmi.CreatedRestorePoints();
    std::string expected = "a restore point " + QuoteWord(desc) + (type ? " type " + std::to_string(*type) : "") + " created";
    for (const auto& rp : created)
      if (rp.description == desc && (!type || rp.type == *type)) return;
    std::string got;
    for (const auto& rp : created) got += (got.empty() ? "" : ", ") + QuoteWord(rp.description) + " type " + std::to_string(rp.type);
    r.Expected(expected, got.empty() ? "none created" : got);
  }

  static void NoRestorePoint(ScenarioRun& r, Args& a) {
    a.End();
    const auto& created = r.Sim().wmi.CreatedRestorePoints();
    if (!created.empty()) r.Expected("no restore point created", QuoteWord(created.front().description));
  }

  static void Centred(ScenarioRun& r, Args& a) {
    std::string title = a.Text("window title");
    a.End();
    const auto& log = r.Sim().shell.Centred();
    std::string expected = "the window " + QuoteWord(title) + " centred and brought to the front";
    if (std::find(log.begin(), log.end(), title) == log.end())
      r.Expected(expected, log.empty() ? "no window placed" : "only " + QuoteList(log));
  }

  static void NotCentred(ScenarioRun& r, Args& a) {
    a.End();
    const auto& log = r.Sim().shell.Centred();
    if (!log.empty()) r.Expected("no window centred", QuoteList(log));
  }

  static void RestartDialog(ScenarioRun& r, Args& a) {
    a.End();
    if (r.Sim().shell.Restarts().empty()) r.Expected("the restart dialog", "none");
  }

  static void NoRestartDialog(ScenarioRun& r, Args& a) {
    a.End();
    if (!r.Sim().shell.Restarts().empty()) r.Expected("no restart dialog", "the restart dialog");
  }

  static void Progress(ScenarioRun& r, Args& a) {
    std::string title = a.Text("title");
    if (!a.TakeIf("max")) Stop("expected max N after the progress title");
    std::int64_t max = a.Integer("maximum", INT32_MIN, INT32_MAX);
    a.End();
    r.App();
    const auto& log = r.ui_.headless.progress;
    std::string expected = "progress " + QuoteWord(title) + " max " + std::to_string(max);
    if (log.empty()) return r.Expected(expected, "no progress window");
    const auto& got = log.back();
    if (got.first != title || got.second != max)
      r.Expected(expected, "progress " + QuoteWord(got.first) + " max " + std::to_string(got.second));
  }

  // Reads the machine through WMI as the program would: image tables and the classes
  // computed from the services, files and registry alike.
  static void Wmi(ScenarioRun& r, Args& a) {
    std::string cls = a.Text("WMI class");
    std::optional<std::int64_t> count;
    std::size_t index = 0;
    std::string prop;
    WmiValue want;
    if (a.TakeIf("count")) {
      count = a.Integer("count", 0, 1000000);
      a.End();
    } else {
      index = static_cast<std::size_t>(a.Integer("instance index", 0, 1000000));
      prop = a.Text("property name");
      want = ParseWmiData(a);
      a.End();
    }
    std::string expected = count ? Plural(static_cast<std::size_t>(*count), cls + " instance")
                                 : cls + " " + std::to_string(index) + " " + prop + " " + FormatWmi(want);
    bool restoreNamespace = IEquals(cls, "SystemRestore") || IEquals(cls, "StdRegProv");
    std::string moniker = restoreNamespace ? "winmgmts:{impersonationLevel=impersonate}!root/default"
                                           : "winmgmts:{impersonationLevel=impersonate}!\\\\.\\root\\cimv2";
    std::unique_ptr<WmiConnection> conn;
    HResult hr = r.Sim().wmi.Connect(moniker, &conn);
    std::vector<WmiObject> rows;
    if (Succeeded(hr) && conn) hr = conn->InstancesOf(cls, &rows);
    if (!Succeeded(hr)) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
      return r.Expected(expected, std::string("WMI failing with ") + buf);
    }
    if (count) {
      if (rows.size() != static_cast<std::size_t>(*count)) r.Expected(expected, Plural(rows.size(), "instance"));
      return;
    }
    if (index >= rows.size()) return r.Expected(expected, Plural(rows.size(), "instance"));
    auto got = rows[index].Get(prop);
    if (!got) return r.Expected(expected, "no property " + prop);
    if (!SameWmi(*got, want)) r.Expected(expected, FormatWmi(*got));
  }

  // The changes since the mark as the scenario writes them, for the failure reports.
  static std::string ChangeList(const std::vector<std::string>& found) {
    if (found.empty()) return "no changes";
    std::string out = std::to_string(found.size()) + (found.size() == 1 ? " change:" : " changes:");
    for (const auto& f : found) out += "\n  - " + f;
    return out;
  }

  static std::vector<std::string> FoundChanges(ScenarioRun& r) {
    r.App();
    std::vector<std::string> out;
    for (const ChangeRecord& c : r.gate_->ChangesSinceMark()) out.push_back(ChangeText(c));
    return out;
  }

  // Compared word by word, so quoting a word that needs none, or spacing, is no difference.
  static bool SameChange(const std::string& found, const std::vector<Word>& want) {
    std::vector<Word> words;
    std::string error;
    if (!ParseScenarioLine(found, &words, &error) || words.size() != want.size()) return false;
    for (std::size_t i = 0; i < words.size(); ++i)
      if (words[i].text != want[i].text) return false;
    return true;
  }

  static std::string Written(const std::vector<Word>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : " ") + (w.quoted ? QuoteWord(w.text) : w.text);
    return out;
  }

  static void Changes(ScenarioRun& r, Args& a) {
    a.End();
    const auto& items = r.lineNow_->items;
    if (items.empty())
      Stop("`expect changes` is followed by its list, one `- CHANGE` line each (`expect no-changes` for none)");
    std::vector<std::string> found = FoundChanges(r);
    // Listed, or reported here as found: either way none of them goes unnoticed.
    r.changesAccounted_ = found.size();
    std::size_t i = 0;
    while (i < items.size() && i < found.size() && SameChange(found[i], items[i].words)) ++i;
    if (i == items.size() && i == found.size()) return;
    const int listLine = r.line_;
    std::string asFound = "; the changes since the mark, as found: " + ChangeList(found);
    if (i < items.size()) {
      r.line_ = items[i].line;  // the report points at the first item that differs
      r.Expected("change " + std::to_string(i + 1) + " " + Written(items[i].words),
                 (i < found.size() ? found[i] : "no further change") + asFound);
    } else {
      r.Expected("no change after the " + std::to_string(items.size()) + " listed",
                 found[i] + asFound);
    }
    r.line_ = listLine;
  }

  static void NoChanges(ScenarioRun& r, Args& a) {
    a.End();
    std::vector<std::string> found = FoundChanges(r);
    r.changesAccounted_ = found.size();
    if (!found.empty()) r.Expected("no changes since the mark", ChangeList(found));
  }

  static void Ended(ScenarioRun& r, Args& a) {
    a.End();
    auto loaded = r.App().forms.LoadedForms();
    if (loaded.empty()) return;
    std::string names;
    for (Form* f : loaded) names += (names.empty() ? "" : ", ") + f->Name();
    r.Expected("the program ended", "still loaded: " + names);
  }
};

void ScenarioRun::CmdExpect(Args& a) {
  struct Entry {
    std::string_view name;
    ExpectCommands::Fn fn;
  };
  static const Entry kExpectations[] = {
      {"dialog", &ExpectCommands::DialogExact},
      {"dialog-match", &ExpectCommands::DialogMatch},
      {"no-dialog", &ExpectCommands::NoDialog},
      {"input", &ExpectCommands::Input},
      {"file-dialog", &ExpectCommands::FileDialog},
      {"reg", &ExpectCommands::Reg},
      {"no-value", &ExpectCommands::NoValue},
      {"key", &ExpectCommands::KeyPresent},
      {"no-key", &ExpectCommands::KeyAbsent},
      {"checked", &ExpectCommands::Checked},
      {"selected", &ExpectCommands::Selected},
      {"text", &ExpectCommands::Text},
      {"caption", &ExpectCommands::Caption},
      {"visible", &ExpectCommands::Visible},
      {"enabled", &ExpectCommands::Enabled},
      {"items", &ExpectCommands::Items},
      {"item", &ExpectCommands::Item},
      {"no-item", &ExpectCommands::NoItem},
      {"ticked", &ExpectCommands::Ticked},
      {"nodes", &ExpectCommands::Nodes},
      {"window", &ExpectCommands::Window},
      {"current", &ExpectCommands::Current},
      {"service", &ExpectCommands::Service},
      {"file", &ExpectCommands::File},
      {"file-has", &ExpectCommands::FileHas},
      {"command", &ExpectCommands::Command},
      {"no-command", &ExpectCommands::NoCommand},
      {"open", &ExpectCommands::Open},
      {"no-open", &ExpectCommands::NoOpen},
      {"flag", &ExpectCommands::RunFlag},
      {"value", &ExpectCommands::RunValue},
      {"firewall", &ExpectCommands::FirewallPresent},
      {"no-firewall", &ExpectCommands::FirewallAbsent},
      {"restore-point", &ExpectCommands::RestorePoint},
      {"no-restore-point", &ExpectCommands::NoRestorePoint},
      {"centred", &ExpectCommands::Centred},
      {"no-centred", &ExpectCommands::NotCentred},
      {"restart-dialog", &ExpectCommands::RestartDialog},
      {"no-restart-dialog", &ExpectCommands::NoRestartDialog},
      {"progress", &ExpectCommands::Progress},
      {"ended", &ExpectCommands::Ended},
      {"changes", &ExpectCommands::Changes},
      {"no-changes", &ExpectCommands::NoChanges},
      {"wmi", &ExpectCommands::Wmi},
  };
  const Word& what = a.Next("expectation");
  for (const auto& e : kExpectations) {
    if (!what.quoted && what.text == e.name) {
      e.fn(*this, a);
      return;
    }
  }
  Stop("unknown expectation " + QuoteWord(what.text));
}

}  // namespace bt::cli
