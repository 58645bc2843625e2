#pragma once
// The administrator's dry run of a tweak page on a machine image: the page's own code runs
// on a copy of the image loaded in memory, and every change it made there is the plan.
// Nothing reaches the image's files.
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cli/scenario_runner.h"
#include "platform/change_gate.h"

namespace bt::cli {

// A request the plan cannot follow (an unknown page, control or image): a usage fault.
struct PlanError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct PlanRequest {
  std::string machine = "vista-x86";  // a built-in image's name or an image folder
  std::string page;                   // window name or caption
  bool recommended = false;           // the page's Recommended pattern first
  std::vector<std::pair<std::string, std::string>> settings;  // CONTROL, on|off|TEXT
  std::optional<bool> answerYes;      // the answer to every question; none: refused
};

struct PlanResult {
  std::string window, caption;
  std::vector<ChangeRecord> changes;
  std::vector<std::string> refusedQuestions;  // texts of the questions nobody answered
};

struct PageEntry {
  std::string window, caption;
};

// The tweak pages the main window opens, in its order.
std::vector<PageEntry> TweakPages(const std::string& machine, const RunnerOptions& options);

PlanResult PlanPage(const PlanRequest& request, const RunnerOptions& options);

// The image folder a name or path stands for, looked up in `folders` first.
std::filesystem::path FindMachineImage(const std::string& nameOrFolder,
                                       const std::vector<std::filesystem::path>& folders,
                                       const std::filesystem::path& baseFolder = {});

}  // namespace bt::cli
