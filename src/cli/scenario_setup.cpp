// Setting up the simulated machine.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "cli/scenario_run.h"
#include "cli/scenario_values.h"
#include "platform/text.h"

namespace bt::cli {

namespace {

// The key prefix of a service; CmdService appends the name Query reports, so settings land on the
// installed service's own key.
constexpr const char* kServicesKey = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\";

// Registry failures are reported by the number of their Status.
std::string RegStatusText(Status s) { return "status " + std::to_string(s); }

// Up to a million GiB: beyond any machine, and far inside 64 bits.
std::uint64_t MiB(double mb) {
  // The cap of 1e9 MB is about 1.05e15 bytes, far below 2^64. Negative sizes stop before the
  // conversion.
  if (mb < 0 || mb > 1e9) Stop("memory sizes are from 0 to 1000000000 MB");
  // Rounds to the nearest byte: 0.5 MB gives 524288.
  return static_cast<std::uint64_t>(std::llround(mb * 1048576.0));
}

// Accepts one letter in either case, with an optional colon and then an optional backslash. "d:"
// gives 'D', while "DE" and "D:\x" stop.
char DriveLetter(const Word& w) {
  std::string_view t = w.text;
  // "D", "D:" and "D:\" all name drive D.
  if (t.size() >= 1 && t.size() <= 3 && ((t[0] >= 'A' && t[0] <= 'Z') || (t[0] >= 'a' && t[0] <= 'z')) &&
      (t.size() < 2 || t[1] == ':') && (t.size() < 3 || t[2] == '\\'))
    return static_cast<char>(t[0] >= 'a' ? t[0] - 'a' + 'A' : t[0]);
  Stop("expected a drive letter, found " + QuoteWord(w.text));
}

}  // namespace

// The operation and path come first; only set reads further, a value name and typed data. Deleting
// a missing value or key (kFileNotFound) still succeeds, so a setup line can clear something
// whatever the image holds. Creating and setting must succeed.
void ScenarioRun::CmdReg(Args& a) {
  std::string op = a.Keyword("reg operation", {"set", "delete-value", "delete-key", "create-key"});
  sim::SimRegistry& reg = Sim().registry;
  std::string path = RegPath(a.Next("registry path"));
  if (op == "set") {
    std::string name = RegValueName(a.Next("value name"));
    // ParseRegData ends the line itself, so no End follows here.
    RegValue v = ParseRegData(a);
    if (Status s = reg.SetValuePath(path, name, v); s != kOk) Stop("cannot set the value: " + RegStatusText(s));
  } else if (op == "delete-value") {
    std::string name = RegValueName(a.Next("value name"));
    a.End();
    Status s = reg.DeleteValuePath(path, name);
    if (s != kOk && s != kFileNotFound) Stop("cannot delete the value: " + RegStatusText(s));
  } else if (op == "delete-key") {
    a.End();
    Status s = reg.DeleteTree(path);
    if (s != kOk && s != kFileNotFound) Stop("cannot delete the key: " + RegStatusText(s));
  } else {
    a.End();
    if (Status s = reg.CreateKeyPath(path); s != kOk) Stop("cannot create the key: " + RegStatusText(s));
  }
}

// One of five forms: absent, start-pending N [then running|stopped], refuses CALL..., breaks
// CALL..., or a list of display/start/state settings that installs or updates the service.
void ScenarioRun::CmdService(Args& a) {
  std::string name = a.Text("service name");
  if (name.empty()) Stop("missing service name");
  sim::SimServices& services = Sim().services;
  if (a.TakeIf("absent")) {
    a.End();
    services.Remove(name);
    return;
  }
  if (a.TakeIf("start-pending")) {
    // A start-pending service reports pending for the given number of queries and then settles,
    // running unless `then stopped` is given; the service must already be installed.
    auto queries = static_cast<int>(a.Integer("number of queries", 0, 1000000));
    bool thenRunning = true;
    if (a.TakeIf("then")) thenRunning = a.Keyword("state after", {"running", "stopped"}) == "running";
    a.End();
    ServiceStatus st;
    if (services.Query(name, &st) != kOk) Stop("no service " + QuoteWord(name) + " installed");
    services.StartPending(name, queries, thenRunning);
    return;
  }
  if (a.TakeIf("refuses")) {
    // The do-while demands at least one call and takes calls until the line ends, as in `refuses
    // stop start`.
    do {
      std::string call = a.Keyword("refused call", {"stop", "start", "config"});
      services.Refuse(name, call == "stop" ? sim::SimServices::Call::Stop
                            : call == "start" ? sim::SimServices::Call::Start
                                              : sim::SimServices::Call::Config);
    } while (!a.Done());
    return;
  }
  if (a.TakeIf("breaks")) {
    do {
      std::string call = a.Keyword("broken call", {"stop", "start", "config"});
      services.Break(name, call == "stop" ? sim::SimServices::Call::Stop
                           : call == "start" ? sim::SimServices::Call::Start
                                             : sim::SimServices::Call::Config);
    } while (!a.Done());
    return;
  }
  // Each setting is kept only if the line names it, so an update can leave the rest unchanged.
  std::optional<std::string> display;
  std::optional<std::uint32_t> start;
  std::optional<bool> running;
  while (!a.Done()) {
    std::string what = a.Keyword("service setting", {"display", "start", "state"});
    if (what == "display") {
      display = a.Text("display name");
    } else if (what == "start") {
      start = ParseStartType(a);
    } else {
      running = a.Keyword("state", {"running", "stopped"}) == "running";
    }
  }
  ServiceStatus st;
  // A service not yet installed is installed with defaults for what is not named: its own name as
  // display name, manual start, stopped.
  if (services.Query(name, &st) != kOk) {
    services.Install(name, display.value_or(name), start.value_or(kStartManual), running.value_or(false));
    return;
  }
  // An installed service keeps what the line does not name (its type above all: a
  // driver stays a driver).
  std::string key = kServicesKey + st.name;
  // The results of the registry writes are ignored.
  if (display) (void)Sim().registry.SetValuePath(key, "DisplayName", RegValue{kRegSz, ToRegSz(*display)});
  if (start) {
    std::uint32_t t = *start;
    // A REG_DWORD built with the start type as its first byte and zeros after it.
    RegValue v{kRegDword, {static_cast<std::uint8_t>(t), 0, 0, 0}};
    (void)Sim().registry.SetValuePath(key, "Start", v);
  }
  if (running) services.SetRunning(name, *running);
}

// `unset` as a bare word removes the variable; written in quotes it is stored as that literal
// text.
void ScenarioRun::CmdEnv(Args& a) {
  std::string name = a.Text("variable name");
  if (name.empty()) Stop("missing variable name");
  const Word& v = a.Next("value or unset");
  a.End();
  if (!v.quoted && v.text == "unset") {
    Sim().files.SetEnv(name, std::nullopt);
  } else {
    Sim().files.SetEnv(name, v.text);
  }
}

// Traits come in any order, and a repeated size or content keeps the last one. Attributes always
// include archive, and hidden, readonly and system add to it.
void ScenarioRun::CmdFile(Args& a) {
  std::string path = a.Text("file path");
  std::optional<std::uint64_t> size;
  std::uint32_t attributes = kAttrArchive;
  bool inUse = false;
  std::string content;
  while (!a.Done()) {
    std::string what = a.Keyword("file trait", {"size", "hidden", "readonly", "system", "in-use", "content"});
    if (what == "size") {
      // The range stops at INT64_MAX, so the cast to unsigned never wraps.
      size = static_cast<std::uint64_t>(a.Integer("size", 0, INT64_MAX));
    } else if (what == "hidden") {
      attributes |= kAttrHidden;
    } else if (what == "readonly") {
      attributes |= kAttrReadOnly;
    } else if (what == "system") {
      attributes |= kAttrSystem;
    } else if (what == "in-use") {
      inUse = true;
    } else {
      content = a.Text("content");
    }
  }
  if (Status s = Sim().files.AddFile(path, content, size, attributes, inUse); s != kOk)
    Stop("cannot create the file " + QuoteWord(path) + ": status " + std::to_string(s));
}

// The folder is created before it is made unreachable; without `unreadable` the second step yields
// kOk and does nothing.
void ScenarioRun::CmdDir(Args& a) {
  std::string path = a.Text("folder path");
  const bool unreadable = a.TakeIf("unreadable");
  a.End();
  if (Status s = Sim().files.AddFolder(path); s != kOk)
    Stop("cannot create the folder " + QuoteWord(path) + ": status " + std::to_string(s));
  if (Status s = unreadable ? Sim().files.SetUnreachable(path, kAccessDenied) : kOk; s != kOk)
    Stop("cannot make the folder " + QuoteWord(path) + " unreadable: status " + std::to_string(s));
}

void ScenarioRun::CmdJunction(Args& a) {
  std::string path = a.Text("junction path");
  std::string target = a.Text("target folder");
  a.End();
  if (Status s = Sim().files.AddJunction(path, target); s != kOk)
    Stop("cannot create the junction " + QuoteWord(path) + ": status " + std::to_string(s));
}

// Sizes are positional: total is required, then optionally available, page file and available page
// file. Fields the line leaves out keep their earlier values, or those of a default MemoryStatus
// when none was set.
void ScenarioRun::CmdMemory(Args& a) {
  sim::SimFacts& facts = Sim().facts;
  MemoryStatus m = facts.memory.value_or(MemoryStatus{});
  double total = a.Number("total MB");
  m.totalPhys = MiB(total);
  if (!a.Done()) m.availPhys = MiB(a.Number("available MB"));
  if (!a.Done()) m.totalPageFile = MiB(a.Number("page file MB"));
  if (!a.Done()) m.availPageFile = MiB(a.Number("available page file MB"));
  a.End();
  // The clamp keeps the subtraction below from wrapping.
  if (m.availPhys > m.totalPhys) m.availPhys = m.totalPhys;
  // Load is the used share in whole percent, truncated: 2048 MB total with 512 MB available gives
  // 1536*100/2048 = 75. A total of zero gives 0 instead of dividing by zero.
  m.memoryLoad = m.totalPhys == 0 ? 0
                                  : static_cast<std::uint32_t>((m.totalPhys - m.availPhys) * 100 / m.totalPhys);
  facts.memory = m;
}

void ScenarioRun::CmdScreen(Args& a) {
  sim::SimFacts& facts = Sim().facts;
  int w = static_cast<int>(a.Integer("width", 1, 100000));
  int h = static_cast<int>(a.Integer("height", 1, 100000));
  int dpi = facts.dpi;
  // Without `dpi`, the image's current dpi is kept.
  if (a.TakeIf("dpi")) dpi = static_cast<int>(a.Integer("dpi", 1, 10000));
  a.End();
  facts.screenWidth = w;
  facts.screenHeight = h;
  facts.dpi = dpi;
}

// Forms: `unavailable`; CLASS `none`, which empties that class's table; or CLASS INDEX PROPERTY
// DATA, which sets one property on one instance.
void ScenarioRun::CmdWmi(Args& a) {
  sim::SimWmi& wmi = Sim().wmi;
  if (a.TakeIf("unavailable")) {
    a.End();
    wmi.SetUnavailable(true);
    return;
  }
  std::string cls = a.Text("WMI class");
  if (cls.empty()) Stop("missing WMI class");
  if (a.TakeIf("none")) {
    a.End();
    wmi.Table(cls).clear();
    return;
  }
  std::vector<WmiObject>& rows = wmi.Table(cls);
  auto index = static_cast<std::size_t>(a.Integer("instance index", 0, 1000000));
  // An index may equal the row count, which appends a new instance, so instances are added in
  // order: on an empty table 0 creates row 0, and 2 with one row stops.
  if (index > rows.size())
    Stop("instance " + std::to_string(index) + " of " + cls + " does not exist (the next new one is " +
         std::to_string(rows.size()) + ")");
  std::string prop = a.Text("property name");
  if (prop.empty()) Stop("missing property name");
  WmiValue v = ParseWmiData(a);
  a.End();
  // The row is added only after the data and the line end have parsed, so a line that stops leaves
  // the table unchanged.
  if (index == rows.size()) rows.emplace_back(cls);
  rows[index].Put(prop, std::move(v));
}

void ScenarioRun::CmdFirewall(Args& a) {
  sim::SimFirewall& fw = Sim().firewall;
  std::string what = a.Keyword("firewall set-up", {"app", "service-stopped"});
  if (what == "service-stopped") {
    a.End();
    fw.serviceRunning = false;
    // The firewall objects and the service the pages query tell the same story.
    Sim().services.SetRunning("MpsSvc", false);
    return;
  }
  FirewallApp app;
  app.name = a.Text("application name");
  app.path = a.Text("application path");
  // `disabled` is the only trait an application takes here.
  if (a.TakeIf("disabled")) app.enabled = false;
  a.End();
  fw.apps.push_back(std::move(app));
}

void ScenarioRun::CmdRestorePoint(Args& a) {
  sim::RestorePointRecord rp;
  rp.description = a.Text("description");
  // `type N` overrides this with any number up to 1000.
  rp.type = 0;  // an application install, as most restore points are
  if (a.TakeIf("type")) rp.type = a.Integer("type", 0, 1000);
  a.End();
  sim::SimMachine& m = Sim();
  // The new point gets a sequence at least one past the highest already recorded.
  for (const auto& r : m.wmi.RestorePoints()) rp.sequence = std::max(rp.sequence, r.sequence);
  ++rp.sequence;
  LocalTime t = m.facts.now;
  // The creation time is in WMI datetime form, fourteen digits of date and time and then
  // ".000000-000" for zero fractions and offset; 40 bytes hold it.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d.000000-000", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  rp.creationTime = buf;
  m.wmi.AddRestorePoint(std::move(rp));
}

void ScenarioRun::CmdDrive(Args& a) {
  char letter = DriveLetter(a.Next("drive letter"));
  std::string label;
  if (a.TakeIf("label")) label = a.Text("label");
  const bool notReady = a.TakeIf("not-ready");
  a.End();
  Sim().files.AddDrive(letter, label, notReady);
}

void ScenarioRun::CmdSpecialFolder(Args& a) {
  // Special folders are given by number, 0 to 255. Exactly one of virtual, absent or a non-empty
  // path follows, and then the line must end.
  auto csidl = static_cast<int>(a.Integer("special folder number", 0, 255));
  sim::SimShell& shell = Sim().shell;
  if (a.TakeIf("virtual")) {
    shell.SetVirtualSpecialFolder(csidl);
  } else if (a.TakeIf("absent")) {
    shell.RemoveSpecialFolder(csidl);
  } else {
    std::string path = a.Text("folder path");
    if (path.empty()) Stop("missing folder path (or virtual, absent)");
    shell.SetSpecialFolder(csidl, std::move(path));
  }
  a.End();
}

void ScenarioRun::CmdTopWindow(Args& a) {
  std::string title = a.Text("window title");
  a.End();
  // The line is ended before the check, so an extra word stops first.
  if (title.empty()) Stop("missing window title");
  Sim().shell.AddWindow(std::move(title));
}

}  // namespace bt::cli
