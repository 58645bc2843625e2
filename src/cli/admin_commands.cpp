/*
 * Implements the command-line admin commands: pages, status, plan, apply, services, startup,
 * clean, sysinfo and report. Each command runs Parse against its own value and switch flags and
 * sends help or a fault to Usage. It then opens a CliSession, on a copy for reading commands, and
 * drives the program's own pages, presets or collectors to print text or JSON. Plan and apply
 * share PlanOrApply: ActionFrom turns the arguments into an ActionRequest, and RunAction runs it.
 * ReportAction then prints the changes, writes fleet exports and chooses among kDone,
 * kFailedInPart and kQuestionRefused. Apply then saves a changed image.
 */
#include "cli/admin_commands.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "cli/plan.h"
#include "cli/session.h"
#include "kit/app.h"
#include "platform/change_text.h"
#include "platform/fleet_export.h"
#include "platform/reg_file.h"
#include "platform/registry_access.h"
#include "platform/text.h"
#include "startup/frm_startup_manager.h"
#include "sysinfo/collectors.h"
#include "sysinfo/report.h"

#if !defined(_WIN32)
#include "cleaner/cleaner_search.h"
#include "platform/host/host_files.h"
#endif

namespace bt::cli {
namespace {

using nlohmann::json;

// The flags of one call: those taking a value, the switches, and the rest in order.
struct Parsed {
  // Keyed by the flag with its dashes, as in "--machine"; a repeated flag keeps its last value.
  std::map<std::string, std::string> values;
  std::set<std::string> switches;
  // Every argument that does not start with "--", including single-dash ones other than "-h".
  std::vector<std::string> positional;
  bool help = false;
  std::string fault;  // a flag not known to the command, or missing its value

  bool Has(const std::string& s) const { return switches.count(s) > 0; }
  // Gives an empty string both for an absent flag and for one given as "", so `--machine ""` reads
  // the same as no --machine.
  std::string Value(const std::string& v) const {
    auto it = values.find(v);
    return it == values.end() ? std::string() : it->second;
  }
};

// A value flag always takes the next argument, even one starting with "--": "--machine --json"
// sets the machine to "--json". Help does not stop parsing. An unknown flag is recorded only if no
// fault has been recorded yet, but a missing value replaces whatever fault was there.
Parsed Parse(const Args& args, std::initializer_list<std::string_view> valueFlags,
             std::initializer_list<std::string_view> switchFlags) {
  Parsed p;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      p.help = true;
      continue;
    }
    // A prefix test: only arguments beginning with "--" are looked up as flags.
    if (a.rfind("--", 0) != 0) {
      p.positional.push_back(a);
      continue;
    }
    bool known = false;
    for (auto v : valueFlags) {
      if (a != v) continue;
      known = true;
      // The flag is last, so there is no value to take.
      if (i + 1 >= args.size()) p.fault = a + " needs a value";
      else p.values[a] = args[++i];
    }
    for (auto s : switchFlags)
      if (a == s) known = true, p.switches.insert(a);
    if (!known && p.fault.empty()) p.fault = "unknown flag " + a;
  }
  // Checked after the loop, and it replaces any earlier fault.
  if (p.Has("--yes") && p.Has("--no")) p.fault = "give --yes or --no, not both";
  return p;
}

struct Help {
  const char* name;
  const char* text;
};

// Help goes to standard output with kDone. Anything else goes to standard error with kUsage, and
// the fault line is printed only when there is one (for a wrong count of names, only the text).
int Usage(const Help& h, const Parsed& p) {
  if (p.help) {
    std::cout << h.text;
    return kDone;
  }
  if (!p.fault.empty()) std::cerr << "brisktune-cli " << h.name << ": " << p.fault << "\n";
  std::cerr << h.text;
  return kUsage;
}

// The default machine differs by platform: this machine on Windows, the vista-x86 image elsewhere.
constexpr const char* kMachineHelp =
    "  --machine NAME|FOLDER  a machine image (vista-x86, vista-x64 or an image folder);\n"
#if defined(_WIN32)
    "                         without it, this machine\n";
#else
    "                         vista-x86 when not given\n";
#endif

// The image folders are searched relative to argv0.
RunnerOptions Options(std::string_view argv0) {
  RunnerOptions options;
  options.machineFolders = DefaultMachineFolders(argv0);
  return options;
}

// Unless --yes or --no is given, answerYes stays as SessionRequest sets it, which the help texts
// describe as refusing questions. Parse has already ruled out giving both.
SessionRequest Request(const Parsed& p, Target target) {
  SessionRequest r;
  r.machine = p.Value("--machine");
  r.target = target;
  if (p.Has("--yes")) r.answerYes = true;
  if (p.Has("--no")) r.answerYes = false;
  return r;
}

// Lowercase with two digits per byte and no separators: {0x0a, 0xff} gives "0aff", and no bytes
// give "".
std::string Hex(const std::vector<std::uint8_t>& d) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (auto b : d) s += {digits[b >> 4], digits[b & 15]};
  return s;
}

json RecordJson(const ChangeRecord& r) {
  auto key = [](const RegKeyPlace& k) { return RegKeyText(k); };
  // Three states: {"readable": false} when the old value could not be read, {"present": false}
  // when it was absent, and otherwise its type and hex data.
  auto prior = [&](const Prior<RegValue>& p) -> json {
    if (!p.Readable()) return {{"readable", false}};
    if (!p.Present()) return {{"present", false}};
    return {{"present", true}, {"type", p.state->type}, {"data", Hex(p.state->data)}};
  };
  // Every record carries text, failed and changedNothing; the branches below add the kind and the
  // fields of that alternative.
  json j = {{"text", ChangeText(r)}, {"failed", ChangeFailed(r)}, {"changedNothing", ChangedNothing(r)}};
  if (const auto* c = std::get_if<RegSetValueChange>(&r)) {
    j.update({{"kind", "reg-set"}, {"key", key(c->key)}, {"name", c->name}, {"type", c->value.type},
              {"data", Hex(c->value.data)}, {"before", prior(c->before)}});
  } else if (const auto* c = std::get_if<RegDeleteValueChange>(&r)) {
    j.update({{"kind", "reg-delete-value"}, {"key", key(c->key)}, {"name", c->name}, {"before", prior(c->before)}});
  } else if (const auto* c = std::get_if<RegCreateKeyChange>(&r)) {
    j.update({{"kind", "reg-create-key"}, {"key", key(c->key)}, {"existed", c->before.Present()}});
  } else if (const auto* c = std::get_if<RegDeleteKeyChange>(&r)) {
    j.update({{"kind", "reg-delete-key"}, {"key", key(c->key)}});
  } else if (const auto* c = std::get_if<ServiceChange>(&r)) {
    // Any op other than SetStartType or Start is reported as "service-stop".
    const char* op = c->op == ServiceOp::SetStartType ? "service-start-type" : c->op == ServiceOp::Start ? "service-start" : "service-stop";
    j.update({{"kind", op}, {"service", c->name}});
    if (c->op == ServiceOp::SetStartType) j["startType"] = c->startType;
  } else if (const auto* c = std::get_if<FileChange>(&r)) {
    static const char* kOps[] = {"file-delete", "file-recycle", "folder-remove", "folder-create", "file-attributes", "file-write"};
    // Indexed by the op's numeric value, so these names must stay in the order of the enum's
    // members.
    j.update({{"kind", kOps[static_cast<int>(c->op)]}, {"path", c->path}});
  } else if (std::holds_alternative<CommandChange>(r)) {
    j["kind"] = "command";
  } else if (const auto* c = std::get_if<WmiMethodChange>(&r)) {
    // A registry provider's write, as the registry change it is, with the value before.
    json registry = json::array();
    // Each registry entry becomes a ChangeRecord and goes through this function again, so nested
    // writes carry the same fields as top-level ones.
    for (const RegChange& e : c->registry) registry.push_back(RecordJson(std::visit([](const auto& x) { return ChangeRecord(x); }, e)));
    j.update({{"kind", "wmi-method"}, {"object", c->objectPath}, {"method", c->method}, {"registry", registry}});
  } else {
    // Any alternative not matched above is named "firewall".
    j["kind"] = "firewall";
  }
  return j;
}

// A folder that cannot be created shows up when the open fails. The stream is tested after close,
// so a failed write or close is reported too, and the file is replaced whole.
bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (!out) std::cerr << "brisktune-cli: cannot write " << path.string() << "\n";
  return static_cast<bool>(out);
}

// The bytes are read as UTF-8 through u8string, so non-ASCII file names are not reinterpreted in
// the local code page.
std::filesystem::path HostPath(const std::string& s) { return std::filesystem::path(std::u8string(s.begin(), s.end())); }

void NotCovered(std::string_view format, const std::vector<std::string>& items) {
  for (const auto& i : items) std::cerr << format << " cannot carry: " << i << "\n";
}

// The fleet exports a plan asked for; false when one could not be written.
bool WriteExports(const Parsed& p, const std::vector<ChangeRecord>& changes, const std::string& title) {
  bool written = true;
  if (auto f = p.Value("--reg"); !f.empty()) {
    auto e = RegFileExport(changes, title);
    NotCovered(".reg", e.notCovered);
    written = WriteFile(HostPath(f), RegFileBytes(e.text)) && written;
  }
  if (auto f = p.Value("--pol"); !f.empty()) {
    auto e = RegistryPolExport(changes);
    NotCovered("Registry.pol", e.notCovered);
    std::filesystem::path folder = HostPath(f);
    // A Registry.pol part is written only when it holds values, so a plan without machine keys
    // creates no Machine folder.
    if (!e.machine.empty()) written = WriteFile(folder / "Machine" / "Registry.pol", e.machine) && written;
    if (!e.user.empty()) written = WriteFile(folder / "User" / "Registry.pol", e.user) && written;
  }
  if (auto f = p.Value("--ansible"); !f.empty()) {
    auto e = AnsibleExport(changes, title);
    NotCovered("the playbook", e.notCovered);
    written = WriteFile(HostPath(f), e.text) && written;
  }
  return written;
}

// Prints what an action changed (or would change) and gives the exit code.
int ReportAction(const Parsed& p, const ActionResult& r, const std::string& machine, bool applied, bool* refused) {
  std::vector<std::string> failed;
  for (const auto& c : r.changes)
    if (ChangeFailed(c) && !ChangedNothing(c)) failed.push_back(ChangeText(c));
  failed.insert(failed.end(), r.notSaved.begin(), r.notSaved.end());
  if (p.Has("--json")) {
    json out = {{"machine", machine}, {"window", r.window}, {"title", r.caption}, {"applied", applied},
                {"refusedQuestions", r.refusedQuestions}, {"failed", failed}, {"notModelled", r.notModelled},
                {"changes", json::array()}};
    for (const auto& c : r.changes) out["changes"].push_back(RecordJson(c));
    std::cout << out.dump(2) << "\n";
  } else {
    std::cout << (applied ? "Applied " : "Plan of ") << r.caption << " (" << r.window << ") on " << machine << ": "
              << r.changes.size() << " change" << (r.changes.size() == 1 ? "" : "s") << "\n";
    for (const auto& c : r.changes) std::cout << "  " << ChangeText(c) << "\n";
    PrintNotModelled(r.notModelled, std::cout);
  }
  *refused = !r.refusedQuestions.empty();
  if (*refused) {
    // The page took the safe answer; a result resting on an answer nobody gave is not one.
    for (const auto& q : r.refusedQuestions) std::cerr << "question refused (answer with --yes or --no): " << q << "\n";
    return kQuestionRefused;
  }
  bool written = WriteExports(p, r.changes, r.caption + " on " + machine);
  for (const auto& f : failed) std::cerr << (applied ? "failed: " : "failed on the copy: ") << f << "\n";
  // Failed changes or an unwritten export both give kFailedInPart.
  return failed.empty() && written ? kDone : kFailedInPart;
}

constexpr Help kPlanHelp{
    "plan",
    "Usage: brisktune-cli plan PAGE (--recommended | CONTROL=on|off|TEXT...) [options]\n"
    "       brisktune-cli plan --preset NAME [options]\n"
    "       brisktune-cli plan autotuner [options]\n"
    "Runs the program's own code for a page's Save (its recommended pattern, or boxes and\n"
    "texts set as given), a service preset (Safe, Power User, Bare Bones, Default) or the\n"
    "One Button Auto Tuner on a copy of the machine, and prints every change it would make\n"
    "with what is there now. Nothing reaches the machine. What the copy cannot carry out (a\n"
    "command it does not start, a restart dialog) is listed after the changes: there the plan\n"
    "is only a forecast.\n"
    "  --yes | --no           the answer to every question the page asks; without one a\n"
    "                         question is refused (exit 3) and printed\n"
    "  --json                 the plan as JSON\n"
    "  --reg FILE             the plan as a .reg file\n"
    "  --pol FOLDER           Group Policy Machine/Registry.pol and User/Registry.pol (values under\n"
    "                         policy keys)\n"
    "  --ansible FILE         a playbook for the ansible.windows collection\n"
    "Changes a format cannot carry are named on the standard error.\n"
    "Exit codes: 0 planned, 1 a change failed on the copy, 2 usage, 3 a question refused.\n"};

constexpr Help kApplyHelp{
    "apply",
    "Usage: brisktune-cli apply PAGE (--recommended | CONTROL=on|off|TEXT...) [options]\n"
    "       brisktune-cli apply --preset NAME [options]\n"
    "       brisktune-cli apply autotuner [options]\n"
    "Runs the same code as plan against the machine itself and prints what it changed.\n"
#if defined(_WIN32)
    "Without --machine it changes this machine.\n"
#endif
    "On a machine image the changed image is written back to its folder, or to --to FOLDER\n"
    "(the image left as it was). A built-in image (vista-x86, vista-x64) is written only to\n"
    "--to. After a refused question nothing is written to an image.\n"
    "  --to FOLDER            where the changed image goes\n"
    "  --yes | --no, --json, --reg FILE, --pol FOLDER, --ansible FILE   as for plan\n"
    "Exit codes: 0 applied, 1 failed in part (the changes named), 2 usage, 3 a question refused.\n"};

// plan and apply: which action the arguments name.
bool ActionFrom(const Parsed& p, ActionRequest* a, std::string* fault) {
  for (const auto& arg : p.positional) {
    auto eq = arg.find('=');
    if (eq != std::string::npos && eq > 0) a->settings.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
    else if (a->page.empty()) a->page = arg;
    else return *fault = "unexpected argument \"" + arg + "\"", false;
  }
  a->recommended = p.Has("--recommended");
  // --preset is checked first and counts once given, even with an empty value. It excludes any
  // page, --recommended or setting.
  if (p.values.count("--preset")) {
    if (!a->page.empty() || a->recommended || !a->settings.empty())
      return *fault = "--preset takes no page or settings", false;
    a->kind = ActionRequest::Kind::Preset;
    a->preset = p.Value("--preset");
    return true;
  }
  // "autotuner" is matched without regard to case, so a page name equal to it never reaches the
  // page check.
  if (IEquals(a->page, "autotuner")) {
    if (a->recommended || !a->settings.empty()) return *fault = "the auto tuner takes no settings", false;
    a->kind = ActionRequest::Kind::AutoTuner;
    return true;
  }
  if (a->page.empty()) return *fault = "name a page, --preset NAME or autotuner", false;
  if (!a->recommended && a->settings.empty()) return *fault = "give --recommended or CONTROL=on|off|TEXT settings", false;
  return true;
}

// A bare name such as "vista-x64", or no name, is built in; anything with a slash or backslash,
// such as "./img", is a folder.
bool IsBuiltIn(const std::string& machine) {
  return machine.empty() || machine.find_first_of("/\\") == std::string::npos;
}

int PlanOrApply(const Args& args, std::string_view argv0, bool apply) {
  const Help& help = apply ? kApplyHelp : kPlanHelp;
  Parsed p = apply ? Parse(args, {"--machine", "--preset", "--reg", "--pol", "--ansible", "--to"},
                           {"--json", "--yes", "--no", "--recommended"})
                   : Parse(args, {"--machine", "--preset", "--reg", "--pol", "--ansible"},
                           {"--json", "--yes", "--no", "--recommended"});
  if (p.help || !p.fault.empty()) return Usage(help, p);
  ActionRequest action;
  std::string fault;
  if (!ActionFrom(p, &action, &fault)) {
    p.fault = fault;
    return Usage(help, p);
  }
  const std::string machine = p.Value("--machine");
  const std::string to = p.Value("--to");
#if defined(_WIN32)
  const bool image = !machine.empty();
#else
  // Away from Windows there is no live machine, so there is always an image.
  const bool image = true;
#endif
  // An image named by its bare name is one the program ships with: changed only into a
  // folder of the administrator's choosing.
  if (apply && image && to.empty() && IsBuiltIn(machine)) {
    std::cerr << "brisktune-cli apply: " << (machine.empty() ? std::string("vista-x86") : machine)
              << " is a built-in image: give --to FOLDER for the changed copy, or --machine FOLDER of your own\n";
    return kUsage;
  }
  if (!to.empty()) {
    // The folder is replaced whole: never one that holds anything but an image.
    std::error_code ec;
    std::filesystem::path dest = HostPath(to);
    // A folder counts as an image when it holds both machine.json and registry.reg. With the
    // error_code overloads, a failed test reads as false.
    bool image = std::filesystem::exists(dest / "machine.json", ec) && std::filesystem::exists(dest / "registry.reg", ec);
    // A destination that is missing or empty is accepted.
    if (std::filesystem::exists(dest, ec) && !std::filesystem::is_empty(dest, ec) && !image) {
      std::cerr << "brisktune-cli apply: " << to << " holds something other than a machine image: it is not replaced\n";
      return kUsage;
    }
  }
  // Plan always runs on a copy and apply on the machine itself, so the same RunAction gives a
  // forecast or a change.
  CliSession session(Request(p, apply ? Target::Machine : Target::Copy), Options(argv0));
  ActionResult r = RunAction(session, action);
  bool refused = false;
  int code = ReportAction(p, r, session.Source().Label(), apply, &refused);
  // The image is saved only after an apply with no refused question. An empty path writes it back
  // to its own folder, as the apply help describes.
  if (apply && !refused && session.Source().IsImage()) {
    if (auto err = session.Source().Save(to.empty() ? std::filesystem::path() : HostPath(to))) {
      std::cerr << "brisktune-cli apply: the image was not written: " << *err << "\n";
      // A failed save replaces whatever code ReportAction gave.
      return kFailedInPart;
    }
  }
  return code;
}

// Stopped, and any value not listed, reads as "stopped".
const char* StateText(RunState s) {
  switch (s) {
    case RunState::Running: return "running";
    case RunState::StartPending: return "start pending";
    case RunState::StopPending: return "stop pending";
    case RunState::Paused: return "paused";
    case RunState::Stopped: break;
  }
  return "stopped";
}

// Reading commands run over a copy too: the program's own start-up writes (the first
// start's restore-point flag, its journal) and a report's file must not reach the machine.
Target ReadTarget() { return Target::Copy; }

}  // namespace

// Takes no positional names.
int PagesCommand(const Args& args, std::string_view argv0) {
  static constexpr Help help{"pages",
                             "Usage: brisktune-cli pages [--machine NAME|FOLDER] [--json]\n"
                             "Lists the settings pages (window name and title) that status, plan and apply run.\n"};
  Parsed p = Parse(args, {"--machine"}, {"--json"});
  if (p.help || !p.fault.empty() || !p.positional.empty()) return Usage(help, p);
  CliSession session(Request(p, ReadTarget()), Options(argv0));
  auto pages = TweakPages(session);
  if (p.Has("--json")) {
    json out = json::array();
    for (const auto& pg : pages) out.push_back({{"window", pg.window}, {"title", pg.caption}});
    std::cout << out.dump(2) << "\n";
  } else {
    for (const auto& pg : pages) std::cout << pg.window << "\t" << pg.caption << "\n";
  }
  return kDone;
}

int StatusCommand(const Args& args, std::string_view argv0) {
  // Built once into a static string, so the c_str held by the static Help stays valid on later
  // calls.
  static const std::string text = std::string(
      "Usage: brisktune-cli status PAGE|--all [--machine NAME|FOLDER] [--json]\n"
      "Every setting of the page (or of every page): the registry values it writes as they are\n"
      "now, and whether they hold what Save writes when the box is set (\"set\"), when it is\n"
      "cleared (\"cleared\"), or neither; \"unknown\" where the page's own code decides, \"text\"\n"
      "for a text box. \"shown\" is what the page shows when opened.\n"
      "Exit codes: 0 done, 1 a value could not be read (shown as unreadable), 2 usage.\n") + kMachineHelp;
  static const Help help{"status", text.c_str()};
  Parsed p = Parse(args, {"--machine"}, {"--json", "--all"});
  // Exactly one page name, or none when --all is given.
  if (p.help || !p.fault.empty() || p.positional.size() != (p.Has("--all") ? 0u : 1u)) return Usage(help, p);
  CliSession session(Request(p, ReadTarget()), Options(argv0));
  std::vector<std::string> pages;
  if (p.Has("--all"))
    for (const auto& pg : TweakPages(session)) pages.push_back(pg.window);
  else
    pages.push_back(p.positional[0]);
  json out = json::array();
  bool unreadable = false;
  for (const auto& name : pages) {
    PageStatus st = StatusOf(session, name);
    json page = {{"window", st.window}, {"title", st.caption}, {"settings", json::array()}};
    if (!p.Has("--json")) std::cout << st.caption << " (" << st.window << ")\n";
    for (const auto& b : st.bindings) {
      json values = json::array();
      std::string shown;
      for (const auto& v : b.values) {
        json jv = {{"hive", v.hive}, {"key", v.key}, {"name", v.name}, {"readable", v.readable},
                   {"present", v.value.has_value()}};
        if (v.value) jv.update({{"type", v.value->type}, {"data", Hex(v.value->data)}});
        // One unreadable value anywhere makes the exit code kFailedInPart; it does not stop the
        // listing.
        unreadable = unreadable || !v.readable;
        values.push_back(jv);
        // An empty value name is shown as "@", the usual notation for a key's default value.
        shown += "    " + v.hive + "\\" + v.key + " " + (v.name.empty() ? "@" : v.name) + " = " +
                 (!v.readable ? "(unreadable)" : v.value ? FormatRegValue("", *v.value).substr(2) : "(absent)") + "\n";
      }
      json jb = {{"control", b.control}, {"caption", b.caption}, {"holds", b.holds}, {"values", values}};
      if (b.isText) jb["text"] = b.text;
      else jb["shown"] = b.shown;
      page["settings"].push_back(jb);
      if (!p.Has("--json"))
        std::cout << "  " << b.control << "  " << b.holds << (b.isText ? "  \"" + b.text + "\"" : b.shown ? "  shown on" : "  shown off")
                  << "  " << b.caption << "\n" << shown;
    }
    out.push_back(page);
  }
  // With --all the output is an array of pages; otherwise it is the single page's object.
  if (p.Has("--json")) std::cout << (p.Has("--all") ? out : out[0]).dump(2) << "\n";
  if (unreadable) std::cerr << "brisktune-cli status: some values could not be read (shown as unreadable)\n";
  return unreadable ? kFailedInPart : kDone;
}

int PlanCommand(const Args& args, std::string_view argv0) { return PlanOrApply(args, argv0, false); }
int ApplyCommand(const Args& args, std::string_view argv0) { return PlanOrApply(args, argv0, true); }

int ServicesCommand(const Args& args, std::string_view argv0) {
  static const std::string text = std::string(
      "Usage: brisktune-cli services [--machine NAME|FOLDER] [--json]\n"
      "Lists the services and drivers: name, display name, start type, state.\n") + kMachineHelp;
  static const Help help{"services", text.c_str()};
  Parsed p = Parse(args, {"--machine"}, {"--json"});
  if (p.help || !p.fault.empty() || !p.positional.empty()) return Usage(help, p);
  CliSession session(Request(p, ReadTarget()), Options(argv0));
  std::vector<ServiceStatus> list;
  // A listing failure ends the command with the status number, without printing partial output.
  if (Status s = session.App().machine.services.List(&list); s != kOk) {
    std::cerr << "brisktune-cli services: the services cannot be listed (error " << s << ")\n";
    return kFailedInPart;
  }
  json out = json::array();
  for (const auto& s : list) {
    if (p.Has("--json"))
      out.push_back({{"name", s.name}, {"displayName", s.displayName}, {"startType", StartTypeText(s.startType)},
                     {"state", StateText(s.state)}, {"driver", s.isDriver}});
    else
      std::cout << s.name << "\t" << s.displayName << "\t" << StartTypeText(s.startType) << "\t" << StateText(s.state) << "\n";
  }
  if (p.Has("--json")) std::cout << out.dump(2) << "\n";
  return kDone;
}

int StartupCommand(const Args& args, std::string_view argv0) {
  static const std::string text = std::string(
      "Usage: brisktune-cli startup [--machine NAME|FOLDER] [--json]\n"
      "The Startup Manager's entries of every location it offers: location, name, path.\n") + kMachineHelp;
  static const Help help{"startup", text.c_str()};
  Parsed p = Parse(args, {"--machine"}, {"--json"});
  if (p.help || !p.fault.empty() || !p.positional.empty()) return Usage(help, p);
  CliSession session(Request(p, ReadTarget()), Options(argv0));
  AppContext& app = session.App();
  // The Startup Manager page itself does the reading: setting Combo4's text and calling its click
  // handler fills ListView1 with that location's entries.
  auto& page = app.forms.Load<startup::FrmStartupManager>();
  json out = json::array();
  // The set of locations depends on whether the machine is 64-bit.
  for (const auto& loc : startup::StartupLocations(IsHost64Bit(app.machine.facts))) {
    page.Get("Combo4").text = loc.label;
    page.Combo4_Click();
    for (const ListItem& item : page.Get("ListView1").items) {
      const std::string& name = item.cells.at(0);
      // The path is optional: a row with a single cell prints an empty path.
      const std::string path = item.cells.size() > 1 ? item.cells[1] : std::string();
      if (p.Has("--json")) out.push_back({{"location", loc.label}, {"name", name}, {"path", path}});
      else std::cout << loc.label << "\t" << name << "\t" << path << "\n";
    }
  }
  if (p.Has("--json")) std::cout << out.dump(2) << "\n";
  return kDone;
}

int CleanCommand(const Args& args, std::string_view argv0) {
  static const std::string text = std::string(
      "Usage: brisktune-cli clean --plan [FOLDER] [--drive LETTER] [--top-only] [--yes|--no] [--json]\n"
      "                           [--machine NAME|FOLDER] [--reg FILE] [--pol FOLDER] [--ansible FILE]\n"
      "The disk cleaner's search, and what Delete Selected Files would then send to the Recycle\n"
      "Bin, as a plan: the cleaner runs on a copy of the machine (drive C:, or --drive), every\n"
      "match selected. The cleaner asks before it deletes: answer with --yes, or the question is\n"
      "refused (exit 3).\n"
#if !defined(_WIN32)
      "With FOLDER, a folder of this machine is searched instead, read only, as drive C:.\n"
#endif
      "--top-only searches the top folder alone.\n") + kMachineHelp;
  static const Help help{"clean", text.c_str()};
  Parsed p = Parse(args, {"--machine", "--drive", "--reg", "--pol", "--ansible"},
                   {"--json", "--yes", "--no", "--plan", "--top-only"});
  if (p.help || !p.fault.empty() || !p.Has("--plan") || p.positional.size() > 1) {
    // A missing --plan gets its own message, but only when no other fault is recorded.
    if (p.fault.empty() && !p.help && !p.Has("--plan")) p.fault = "only --plan is offered: name it";
    return Usage(help, p);
  }
  if (p.positional.size() == 1) {
#if defined(_WIN32)
    p.fault = "a folder is searched only on Linux; on Windows the cleaner searches drives (--drive)";
    return Usage(help, p);
#else
    const std::string& folder = p.positional[0];
    if (p.values.count("--reg") || p.values.count("--pol") || p.values.count("--ansible")) {
      p.fault = "a folder's plan is files to recycle, which no fleet export carries";
      return Usage(help, p);
    }
    std::error_code ec;
    // A file, or a folder that cannot be checked, is rejected with usage.
    if (!std::filesystem::is_directory(folder, ec)) {
      p.fault = "no folder " + folder;
      return Usage(help, p);
    }
    host::HostFiles files(folder);
    const NamePattern patterns(cleaner::kCleanerPatterns);
    cleaner::SearchCounts counts;
    cleaner::SearchHooks hooks;
    std::vector<std::string> matches;
    hooks.match = [&](const std::string& path) { matches.push_back(path); };
    // With no keepGoing hook the search always runs to the end, so its return value is not needed.
    cleaner::SearchDrive(files, "C:\\", !p.Has("--top-only"), patterns, counts, hooks);
    if (p.Has("--json")) {
      json out = {{"folder", folder}, {"scanned", counts.scanned}, {"changes", json::array()}};
      // Each match is given the same kind, path and text fields as a file-recycle change record.
      for (const auto& m : matches) out["changes"].push_back({{"kind", "file-recycle"}, {"path", m}, {"text", "file recycle " + m}});
      std::cout << out.dump(2) << "\n";
    } else {
      std::cout << "Plan of the disk cleaner on " << folder << " (as C:): " << matches.size() << " file"
                << (matches.size() == 1 ? "" : "s") << " to the Recycle Bin, " << counts.scanned << " scanned\n";
      for (const auto& m : matches) std::cout << "  file recycle " << m << "\n";
    }
    return kDone;
#endif
  }
  // The drive may be empty; the help text gives C: as the default.
  ActionRequest action;
  action.kind = ActionRequest::Kind::Clean;
  action.drive = p.Value("--drive");
  action.topOnly = p.Has("--top-only");
  CliSession session(Request(p, Target::Copy), Options(argv0));
  ActionResult r = RunAction(session, action);
  bool refused = false;
  // Clean is always a plan on a copy, so it is reported as not applied.
  return ReportAction(p, r, session.Source().Label(), false, &refused);
}

int SysinfoCommand(const Args& args, std::string_view argv0) {
  static std::string text;
  // The category list is added on the first call only; the static Help then keeps a pointer into
  // this same string.
  if (text.empty()) {
    text = "Usage: brisktune-cli sysinfo [CATEGORY] [--machine NAME|FOLDER] [--json]\n"
           "The System Information window's rows (label and value) of one category, or of all.\n"
           "Categories:";
    for (const auto& c : sysinfo::Categories()) text += " \"" + std::string(c.text) + "\"";
    text += "\n";
    text += kMachineHelp;
  }
  static const Help help{"sysinfo", text.c_str()};
  Parsed p = Parse(args, {"--machine"}, {"--json"});
  if (p.help || !p.fault.empty() || p.positional.size() > 1) return Usage(help, p);
  std::vector<const sysinfo::InfoCategory*> chosen;
  if (p.positional.empty()) {
    for (const auto& c : sysinfo::Categories()) chosen.push_back(&c);
  } else {
    // Category names are matched without regard to case, and every match is kept.
    for (const auto& c : sysinfo::Categories())
      if (IEquals(c.text, p.positional[0])) chosen.push_back(&c);
    if (chosen.empty()) {
      p.fault = "no category \"" + p.positional[0] + "\"";
      return Usage(help, p);
    }
  }
  CliSession session(Request(p, ReadTarget()), Options(argv0));
  sysinfo::InfoSources src{session.App().machine.wmi, session.App().machine.facts};
  json out = json::array();
  for (const auto* c : chosen) {
    json rows = json::array();
    if (!p.Has("--json")) std::cout << c->text << "\n";
    for (const auto& row : sysinfo::Collect(*c, src)) {
      rows.push_back({{"label", row.label}, {"value", row.value}});
      if (!p.Has("--json")) std::cout << "  " << row.label << "\t" << row.value << "\n";
    }
    out.push_back({{"category", c->text}, {"rows", rows}});
  }
  // With no category the output is an array; with one it is that category's object.
  if (p.Has("--json")) std::cout << (p.positional.empty() ? out : out[0]).dump(2) << "\n";
  return kDone;
}

int ReportCommand(const Args& args, std::string_view argv0) {
  static const std::string text = std::string(
      "Usage: brisktune-cli report [--out FILE] [--machine NAME|FOLDER]\n"
      "The HTML system report, as View Report in Browser writes it (to TEMP\\report.html on the\n"
      "machine), copied to FILE or printed.\n") + kMachineHelp;
  static const Help help{"report", text.c_str()};
  Parsed p = Parse(args, {"--machine", "--out"}, {});
  if (p.help || !p.fault.empty() || !p.positional.empty()) return Usage(help, p);
  CliSession session(Request(p, ReadTarget()), Options(argv0));
  AppContext& app = session.App();
  sysinfo::InfoSources src{app.machine.wmi, app.machine.facts};
  std::string bytes;
  // The path is read before the report is written; the error text below takes an empty path to
  // mean TEMP is not set.
  const std::string path = sysinfo::ReportPath(app.machine.files);
  Status s = sysinfo::WriteSystemReport(app.machine.files, src);
  // The report is read back from the session's files only after a successful write.
  if (s == kOk) s = app.machine.files.ReadFile(path, &bytes);
  if (s != kOk) {
    std::cerr << "brisktune-cli report: the report could not be written to "
              << (path.empty() ? std::string("TEMP, which is not set") : path) << " (error " << s << ")\n";
    return kFailedInPart;
  }
  // With --out the bytes go to a host file; otherwise they are printed unchanged.
  if (auto out = p.Value("--out"); !out.empty()) return WriteFile(HostPath(out), bytes) ? kDone : kFailedInPart;
  std::cout << bytes;
  return kDone;
}

}  // namespace bt::cli
