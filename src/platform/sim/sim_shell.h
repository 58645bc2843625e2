#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/shell.h"
#include "platform/sim/sim_files.h"
#include "platform/sim/sim_registry.h"

namespace bt::sim {

struct CommandRecord {
  std::string commandLine;
  bool wait = false;
  WindowStyle style = WindowStyle::Normal;
  // The file-system redirection of a 32-bit program on 64-bit Windows, as it stood
  // when the process started.
  bool redirected = true;
};
struct OpenRecord {
  std::string target, parameters, verb;
  WindowStyle show = WindowStyle::Normal;
};
struct RestartRecord {
  std::string prompt;
  std::uint32_t flags = 0;
};

// The shell of a simulated machine: logs every started command and shell open, and
// carries out those whose effect the program relies on ("regedit.exe /s FILE"
// imports the file into the registry).
class SimShell final : public Shell {
 public:
  SimShell(SimFiles& files, SimRegistry& reg) : files_(files), reg_(reg) {}

  bool Open(std::string_view target, std::string_view parameters, std::string_view verb,
            WindowStyle show) override;
  Status Run(std::string_view commandLine, bool wait, WindowStyle style, std::uint32_t* exitCode) override;
  int DeleteFiles(std::string_view path, std::uint32_t flags) override;
  bool MatchSpec(std::string_view name, std::string_view pattern) override;
  std::optional<std::string> SpecialFolder(int csidl) override;
  SpecialFolderPlace LocateSpecialFolder(int csidl) override;
  std::uintptr_t FindWindowByTitle(std::string_view title) override;
  bool CentreWindow(std::uintptr_t window) override;
  int RestartDialog(std::uintptr_t owner, std::string_view prompt, std::uint32_t flags) override;
  bool DisableFsRedirection(void** cookie) override;
  bool RevertFsRedirection(void* cookie) override;

  // Set-up.
  void SetSpecialFolder(int csidl, std::string path) { special_[csidl] = std::move(path); }
  void SetVirtualSpecialFolder(int csidl) { special_[csidl] = std::nullopt; }  // known, no path
  void RemoveSpecialFolder(int csidl) { special_.erase(csidl); }              // unknown to the shell
  void SetExitCode(std::string commandLine, std::uint32_t code) { exitCodes_[std::move(commandLine)] = code; }
  void AddWindow(std::string title) { windows_.push_back(std::move(title)); }

  const std::map<int, std::optional<std::string>>& SpecialFolders() const { return special_; }
  const std::vector<CommandRecord>& Commands() const { return commands_; }
  const std::vector<OpenRecord>& Opens() const { return opens_; }
  const std::vector<RestartRecord>& Restarts() const { return restarts_; }
  // The titles of the windows CentreWindow placed, in order.
  const std::vector<std::string>& Centred() const { return centred_; }
  bool RedirectionDisabled() const { return redirectionDisabled_; }

 private:
  SimFiles& files_;
  SimRegistry& reg_;
  std::map<int, std::optional<std::string>> special_;  // nullopt: a virtual folder
  std::map<std::string, std::uint32_t> exitCodes_;
  std::vector<std::string> windows_;
  std::vector<CommandRecord> commands_;
  std::vector<OpenRecord> opens_;
  std::vector<RestartRecord> restarts_;
  std::vector<std::string> centred_;
  bool redirectionDisabled_ = false;
};

// PathMatchSpecW's rules on one name: '*' any run, '?' exactly one character, case ignored;
// several patterns may be separated by ';'.
bool MatchFileSpec(std::string_view name, std::string_view pattern);

}  // namespace bt::sim
