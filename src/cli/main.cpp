// brisktune-cli: the program's core without a screen. Each command is one row of the
// table below, so the administrator's commands join the scenario runner there.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "cli/admin_commands.h"
#include "cli/host_commands.h"
#include "cli/journal_commands.h"
#include "cli/scenario_runner.h"
#include "cli/session.h"

#if defined(_WIN32)
#include "platform/win32/win32_console.h"
#endif

namespace {

// Each row gives the name matched against argv[1], the usage and summary printed by Usage, and
// run, which is called with the arguments after the command name and with argv0. Commands that
// need streams are wrapped in lambdas without captures, which convert to this function pointer.
struct CliCommand {
  std::string_view name;
  std::string_view usage;
  std::string_view summary;
  int (*run)(const std::vector<std::string>& args, std::string_view argv0);
};

// Returns 0 only when RunScenarioFiles reports that every scenario passed, 1 otherwise, and 2 when
// no file is named.
int RunScenarios(const std::vector<std::string>& args, std::string_view argv0) {
  if (args.empty()) {
    std::cerr << "brisktune-cli scenario: name at least one scenario file\n";
    return 2;
  }
  bt::cli::RunnerOptions options;
  options.machineFolders = bt::cli::DefaultMachineFolders(argv0);
  return bt::cli::RunScenarioFiles(args, options, std::cout) ? 0 : 1;
}

// The help lists rows in this order. Lookup takes the first row whose name matches, so two rows
// must never share a name.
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
     "List the settings pages that status, plan and apply run.", &bt::cli::PagesCommand},
    {"status", "status PAGE|--all [--json]",
     "Every setting of a page: its registry values now, and whether they hold what the\n"
     "      box writes when set, when cleared, or neither.", &bt::cli::StatusCommand},
    {"plan", "plan PAGE --recommended|CONTROL=on|off|TEXT... | --preset NAME | autotuner",
     "Print what a page's Save, a service preset or the auto tuner would change, changing\n"
     "      nothing; --reg/--pol/--ansible export it for a fleet.", &bt::cli::PlanCommand},
    {"apply", "apply PAGE --recommended|CONTROL=on|off|TEXT... | --preset NAME | autotuner",
     "Do it: the same code against the machine (an image is written back, or to --to).", &bt::cli::ApplyCommand},
    {"services", "services [--json]", "List the services: name, display name, start type, state.",
     &bt::cli::ServicesCommand},
    {"startup", "startup [--json]", "List the Startup Manager's entries of every location.", &bt::cli::StartupCommand},
    {"clean", "clean --plan [FOLDER] [--drive LETTER] [--json]",
     "What the disk cleaner would send to the Recycle Bin, as a plan.", &bt::cli::CleanCommand},
    {"sysinfo", "sysinfo [CATEGORY] [--json]", "The System Information rows of a category, or of all.",
     &bt::cli::SysinfoCommand},
    {"report", "report [--out FILE]", "The HTML system report.", &bt::cli::ReportCommand},
    {"journal", "journal [ID] [--machine NAME|FOLDER] [--json] [--since DATE]",
     "List the change sets of the user's journal, or one set's changes. \"journal --help\" tells more.",
     [](const std::vector<std::string>& args, std::string_view argv0) {
       return bt::cli::JournalCommand(args, argv0, std::cout, std::cerr);
     }},
    {"undo", "undo ID|--last|--since DATE [--force] [--with-running-state] [--plan] [--json] [--machine NAME|FOLDER]",
     "Put back what change sets changed, as the journal recorded it. \"undo --help\" tells more.",
     [](const std::vector<std::string>& args, std::string_view argv0) {
       return bt::cli::UndoCommand(args, argv0, std::cout, std::cerr);
     }},
};

// The line about --machine depends on the build: on Windows a missing --machine means this
// machine, elsewhere it means vista-x86.
void Usage(std::ostream& out) {
  out << "Usage: brisktune-cli COMMAND [ARGUMENTS]\n\nCommands:\n";
  for (const auto& c : kCommands) out << "  " << c.usage << "\n      " << c.summary << "\n";
  out << "  --help\n      Show this text; COMMAND --help tells more of a command.\n"
         "Every command takes --machine NAME|FOLDER: a machine image (vista-x86, vista-x64, or a folder)"
#if defined(_WIN32)
         ";\nwithout it, this machine.\n"
#else
         ";\nvista-x86 when not given.\n"
#endif
         "Exit codes: 0 done, 1 failed in part, 2 usage, 3 a question refused.\n";
}

int Run(const std::vector<std::string>& argv) {
  // argv is checked for emptiness before argv[0] is read.
  std::string_view argv0 = argv.empty() ? std::string_view() : std::string_view(argv[0]);
  // With no command, the usage goes to err and the exit status is 2.
  if (argv.size() < 2) {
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
      std::vector<std::string> args(argv.begin() + 2, argv.end());
      // The older commands have no help of their own: their row of the table tells it.
      if (args.size() == 1 && args[0] == "--help" && (c.name == "scenario" || c.name == "clean-search" || c.name == "disk-sizes")) {
        std::cout << "Usage: brisktune-cli " << c.usage << "\n  " << c.summary << "\n";
        return 0;
      }
      // A PlanError becomes exit 2 and any other std::exception becomes 1, each named on err.
      // Other thrown types are not caught.
      try {
        return c.run(args, argv0);
      } catch (const bt::cli::PlanError& e) {
        std::cerr << "brisktune-cli " << name << ": " << e.what() << "\n";
        return bt::cli::kUsage;
      } catch (const std::exception& e) {
        std::cerr << "brisktune-cli: " << e.what() << "\n";
        return 1;
      }
    }
  }
  // An unknown command prints the full usage on err and exits with 2.
  std::cerr << "brisktune-cli: unknown command \"" << name << "\"\n\n";
  Usage(std::cerr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
  (void)argc;
  (void)argv;
  // The console object is kept alive until Run returns, and Utf8Arguments takes the place of argc
  // and argv.
  bt::win32::Utf8ConsoleOutput console;
  return Run(bt::win32::Utf8Arguments());
#else
  // On other systems the argument bytes are passed on as they are.
  return Run(std::vector<std::string>(argv, argv + argc));
#endif
}
