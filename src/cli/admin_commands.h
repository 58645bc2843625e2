#pragma once
// The administrator's commands of brisktune-cli (one function each, a row of main.cpp's
// table). Exit codes: 0 done, 1 failed in part (the items named), 2 usage, 3 a question
// was refused (the question printed).
#include <string>
#include <string_view>
#include <vector>

namespace bt::cli {

inline constexpr int kDone = 0, kFailedInPart = 1, kUsage = 2, kQuestionRefused = 3;

using Args = std::vector<std::string>;
int PagesCommand(const Args& args, std::string_view argv0);
int StatusCommand(const Args& args, std::string_view argv0);
int PlanCommand(const Args& args, std::string_view argv0);
int ApplyCommand(const Args& args, std::string_view argv0);
int ServicesCommand(const Args& args, std::string_view argv0);
int StartupCommand(const Args& args, std::string_view argv0);
int CleanCommand(const Args& args, std::string_view argv0);
int SysinfoCommand(const Args& args, std::string_view argv0);
int ReportCommand(const Args& args, std::string_view argv0);

}  // namespace bt::cli
