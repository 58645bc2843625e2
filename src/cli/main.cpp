// brisktune-cli: the program's core without a screen. Each command is one row of the
// table below, so the administrator's commands join the scenario runner there.
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/host_commands.h"
#include "cli/scenario_runner.h"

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
        return 3;
      }
    }
  }
  std::cerr << "brisktune-cli: unknown command \"" << name << "\"\n\n";
  Usage(std::cerr);
  return 2;
}
