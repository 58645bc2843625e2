// brisktune-cli: the program's core without a screen. Each command is one row of the
// table below, so the administrator's commands join the scenario runner there.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "cli/host_commands.h"
#include "cli/plan.h"
#include "cli/scenario_runner.h"
#include "platform/change_text.h"
#include "platform/fleet_export.h"

namespace {

struct CliCommand {
  std::string_view name;
  std::string_view usage;
  std::string_view summary;
  int (*run)(const std::vector<std::string>& args, std::string_view argv0);
};

int RunScenarios(const std::vector<std::string>& args, std::string_view argv0) {
  if (args.empty()) {
    std::cerr << "brisktune-cli scenario: name at least one scenario file\n";
    return 2;
  }
  bt::cli::RunnerOptions options;
  options.machineFolders = bt::cli::DefaultMachineFolders(argv0);
  return bt::cli::RunScenarioFiles(args, options, std::cout) ? 0 : 1;
}

// Exit codes of the administrator's commands.
constexpr int kDone = 0, kFailedInPart = 1, kUsage = 2, kQuestionRefused = 3;

int PagesUsage(std::ostream& out, int code) {
  out << "Usage: brisktune-cli pages [--machine NAME|FOLDER] [--json]\n"
         "Lists the settings pages (window name and title) a plan can run.\n";
  return code;
}

int ListPages(const std::vector<std::string>& args, std::string_view argv0) {
  std::string machine = "vista-x86";
  bool json = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help") return PagesUsage(std::cout, kDone);
    if (args[i] == "--json") json = true;
    else if (args[i] == "--machine" && i + 1 < args.size()) machine = args[++i];
    else return PagesUsage(std::cerr, kUsage);
  }
  bt::cli::RunnerOptions options;
  options.machineFolders = bt::cli::DefaultMachineFolders(argv0);
  auto pages = bt::cli::TweakPages(machine, options);
  if (json) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& p : pages) out.push_back({{"window", p.window}, {"title", p.caption}});
    std::cout << out.dump(2) << "\n";
  } else {
    for (const auto& p : pages) std::cout << p.window << "\t" << p.caption << "\n";
  }
  return kDone;
}

int PlanUsage(std::ostream& out, int code) {
  out << "Usage: brisktune-cli plan PAGE [--machine NAME|FOLDER] [--recommended] [CONTROL=on|off|TEXT]...\n"
         "                            [--yes|--no] [--json] [--reg FILE] [--pol FOLDER] [--ansible FILE]\n"
         "Runs the page's Save on a copy of the machine image in memory (nothing reaches the\n"
         "image) and prints every change it would make, with what is there now. The image is\n"
         "vista-x86 unless --machine names another. --recommended sets the page's recommended\n"
         "pattern first; CONTROL=... sets a box or text (\"brisktune-cli plan PAGE --json\" on an\n"
         "unknown control lists them). A question the page asks is refused (exit 3, the question\n"
         "printed) unless --yes or --no answers every question.\n"
         "Fleet exports of the plan: --reg FILE (a .reg file), --pol FOLDER (Group Policy\n"
         "Machine/Registry.pol and User/Registry.pol, for the values under policy keys),\n"
         "--ansible FILE (a playbook for the ansible.windows collection). Changes a format\n"
         "cannot carry are named on the standard error.\n"
         "Exit codes: 0 planned, 1 a change failed on the copy, 2 usage, 3 a question refused.\n";
  return code;
}

nlohmann::json RecordJson(const bt::ChangeRecord& r) {
  using namespace bt;
  auto hex = [](const std::vector<std::uint8_t>& d) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (auto b : d) s += {digits[b >> 4], digits[b & 15]};
    return s;
  };
  auto key = [](const RegKeyPlace& k) { return RegKeyText(k); };
  auto prior = [&](const Prior<RegValue>& p) -> nlohmann::json {
    if (!p.Readable()) return {{"readable", false}};
    if (!p.Present()) return {{"present", false}};
    return {{"present", true}, {"type", p.state->type}, {"data", hex(p.state->data)}};
  };
  nlohmann::json j = {{"text", ChangeText(r)}, {"failed", ChangeFailed(r)}, {"changedNothing", ChangedNothing(r)}};
  if (const auto* c = std::get_if<RegSetValueChange>(&r)) {
    j.update({{"kind", "reg-set"}, {"key", key(c->key)}, {"name", c->name}, {"type", c->value.type},
              {"data", hex(c->value.data)}, {"before", prior(c->before)}});
  } else if (const auto* c = std::get_if<RegDeleteValueChange>(&r)) {
    j.update({{"kind", "reg-delete-value"}, {"key", key(c->key)}, {"name", c->name}, {"before", prior(c->before)}});
  } else if (const auto* c = std::get_if<RegCreateKeyChange>(&r)) {
    j.update({{"kind", "reg-create-key"}, {"key", key(c->key)}, {"existed", c->before.Present()}});
  } else if (const auto* c = std::get_if<RegDeleteKeyChange>(&r)) {
    j.update({{"kind", "reg-delete-key"}, {"key", key(c->key)}});
  } else if (const auto* c = std::get_if<ServiceChange>(&r)) {
    const char* op = c->op == ServiceOp::SetStartType ? "service-start-type" : c->op == ServiceOp::Start ? "service-start" : "service-stop";
    j.update({{"kind", op}, {"service", c->name}});
    if (c->op == ServiceOp::SetStartType) j["startType"] = c->startType;
  } else {
    j["kind"] = "other";
  }
  return j;
}

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (!out) std::cerr << "brisktune-cli plan: cannot write " << path.string() << "\n";
  return static_cast<bool>(out);
}

void NotCovered(std::string_view format, const std::vector<std::string>& items) {
  for (const auto& i : items) std::cerr << format << " cannot carry: " << i << "\n";
}

int Plan(const std::vector<std::string>& args, std::string_view argv0) {
  bt::cli::PlanRequest request;
  bool json = false;
  std::string regFile, polFolder, ansibleFile;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size()) return false;
      *out = args[++i];
      return true;
    };
    if (a == "--help") return PlanUsage(std::cout, kDone);
    if (a == "--json") json = true;
    else if (a == "--recommended") request.recommended = true;
    else if (a == "--yes" || a == "--no") request.answerYes = a == "--yes";
    else if (a == "--machine") { if (!value(&request.machine)) return PlanUsage(std::cerr, kUsage); }
    else if (a == "--reg") { if (!value(&regFile)) return PlanUsage(std::cerr, kUsage); }
    else if (a == "--pol") { if (!value(&polFolder)) return PlanUsage(std::cerr, kUsage); }
    else if (a == "--ansible") { if (!value(&ansibleFile)) return PlanUsage(std::cerr, kUsage); }
    else if (a.rfind("--", 0) == 0) return PlanUsage(std::cerr, kUsage);
    else if (auto eq = a.find('='); eq != std::string::npos && eq > 0) request.settings.emplace_back(a.substr(0, eq), a.substr(eq + 1));
    else if (request.page.empty()) request.page = a;
    else return PlanUsage(std::cerr, kUsage);
  }
  if (request.page.empty()) return PlanUsage(std::cerr, kUsage);
  if (!request.recommended && request.settings.empty()) {
    std::cerr << "brisktune-cli plan: give --recommended or CONTROL=on|off|TEXT settings\n";
    return kUsage;
  }
  bt::cli::RunnerOptions options;
  options.machineFolders = bt::cli::DefaultMachineFolders(argv0);
  bt::cli::PlanResult plan;
  try {
    plan = bt::cli::PlanPage(request, options);
  } catch (const bt::cli::PlanError& e) {
    std::cerr << "brisktune-cli plan: " << e.what() << "\n";
    return kUsage;
  }
  std::vector<std::string> failed;
  for (const auto& c : plan.changes)
    if (bt::ChangeFailed(c) && !bt::ChangedNothing(c)) failed.push_back(bt::ChangeText(c));

  if (json) {
    nlohmann::json out = {{"machine", request.machine}, {"window", plan.window}, {"title", plan.caption},
                          {"refusedQuestions", plan.refusedQuestions}, {"changes", nlohmann::json::array()}};
    for (const auto& c : plan.changes) out["changes"].push_back(RecordJson(c));
    std::cout << out.dump(2) << "\n";
  } else {
    std::cout << "Plan of " << plan.caption << " (" << plan.window << ") on " << request.machine << ": "
              << plan.changes.size() << " change" << (plan.changes.size() == 1 ? "" : "s") << "\n";
    for (const auto& c : plan.changes) std::cout << "  " << bt::ChangeText(c) << "\n";
  }
  if (!plan.refusedQuestions.empty()) {
    // The page took the safe answer; a plan resting on an answer nobody gave is not one.
    for (const auto& q : plan.refusedQuestions) std::cerr << "question refused (answer with --yes or --no): " << q << "\n";
    return kQuestionRefused;
  }
  const std::string title = plan.caption + " on " + request.machine;
  bool written = true;
  if (!regFile.empty()) {
    auto e = bt::RegFileExport(plan.changes, title);
    NotCovered(".reg", e.notCovered);
    written = WriteFile(regFile, bt::RegFileBytes(e.text)) && written;
  }
  if (!polFolder.empty()) {
    auto e = bt::RegistryPolExport(plan.changes);
    NotCovered("Registry.pol", e.notCovered);
    std::filesystem::path folder(std::u8string(polFolder.begin(), polFolder.end()));
    if (!e.machine.empty()) written = WriteFile(folder / "Machine" / "Registry.pol", e.machine) && written;
    if (!e.user.empty()) written = WriteFile(folder / "User" / "Registry.pol", e.user) && written;
  }
  if (!ansibleFile.empty()) {
    auto e = bt::AnsibleExport(plan.changes, title);
    NotCovered("the playbook", e.notCovered);
    written = WriteFile(ansibleFile, e.text) && written;
  }
  for (const auto& f : failed) std::cerr << "failed on the copy: " << f << "\n";
  return failed.empty() && written ? kDone : kFailedInPart;
}

constexpr CliCommand kCommands[] = {
    {"scenario", "scenario FILE...",
     "Run scenario files against simulated machines; prints each failed expectation\n"
     "      as FILE:LINE and a last line \"N passed, N failed\". Exit status 0 when all pass.",
     &RunScenarios},
    {"clean-search", "clean-search FOLDER [--top-only] [--list]",
     "The disk cleaner's search over a folder of this machine (Linux), read only: the\n"
     "      folder is drive C:. Prints the matches (--list) and \"scanned N found N\".",
     [](const std::vector<std::string>& args, std::string_view) {
       return bt::cli::CleanSearchCommand(args, std::cout, std::cerr);
     }},
    {"disk-sizes", "disk-sizes FOLDER",
     "The disk usage page's size count of each top-level folder of a folder of this\n"
     "      machine (Linux), read only: prints \"BYTES<tab>NAME\" for each.",
     [](const std::vector<std::string>& args, std::string_view) {
       return bt::cli::DiskSizesCommand(args, std::cout, std::cerr);
     }},
    {"pages", "pages [--machine NAME|FOLDER] [--json]",
     "List the settings pages a plan can run.", &ListPages},
    {"plan", "plan PAGE [--recommended] [CONTROL=on|off|TEXT]... [--reg FILE] [--pol FOLDER] [--ansible FILE]",
     "Print what the page's Save would change on a machine image, changing nothing;\n"
     "      optionally export it for a fleet. \"plan --help\" tells more.",
     &Plan},
};

void Usage(std::ostream& out) {
  out << "Usage: brisktune-cli COMMAND [ARGUMENTS]\n\nCommands:\n";
  for (const auto& c : kCommands) out << "  " << c.usage << "\n      " << c.summary << "\n";
  out << "  --help\n      Show this text.\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::string_view argv0 = argc > 0 ? argv[0] : "";
  if (argc < 2) {
    Usage(std::cerr);
    return 2;
  }
  std::string_view name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    Usage(std::cout);
    return 0;
  }
  for (const auto& c : kCommands) {
    if (name == c.name) {
      std::vector<std::string> args(argv + 2, argv + argc);
      try {
        return c.run(args, argv0);
      } catch (const std::exception& e) {
        std::cerr << "brisktune-cli: " << e.what() << "\n";
        return 1;
      }
    }
  }
  std::cerr << "brisktune-cli: unknown command \"" << name << "\"\n\n";
  Usage(std::cerr);
  return 2;
}
