#pragma once
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace bt {
struct AppContext;
}

namespace bt::cli {

struct RunnerOptions {
  // Where the built-in machine images (vista-x86, vista-x64) are looked up, in order.
  std::vector<std::filesystem::path> machineFolders;
  // Registers windows after the program's own (a test's windows may replace them).
  std::function<void(AppContext&)> registerWindows;
};

struct ScenarioResult {
  bool passed = false;
  std::vector<std::string> failures;  // "FILE:LINE: ..." each
};

// Runs one scenario. `label` names the file in the failure lines; a machine image named
// by a relative folder is looked up beside `baseFolder` first.
ScenarioResult RunScenarioText(std::string_view label, std::string_view text, const RunnerOptions& options,
                               const std::filesystem::path& baseFolder = {});
ScenarioResult RunScenarioFile(const std::string& file, const RunnerOptions& options);

// Runs the files in order, writes every failure line and then "N passed, N failed".
// Returns true when every file passed.
bool RunScenarioFiles(const std::vector<std::string>& files, const RunnerOptions& options, std::ostream& out);

// The folders a built-in image name is looked up in: beside the program, one and two
// levels up (a build tree), then the source tree the program was built from.
std::vector<std::filesystem::path> DefaultMachineFolders(std::string_view argv0);

}  // namespace bt::cli
