/*
 * Carries out the simulated shell on top of the machine's files and registry. Open and Run append
 * their record before doing anything else, so even a failing call is logged. Run applies regedit
 * imports to the shared registry and otherwise reports an exit code set up by the scenario. Window
 * handles are positions in the window list plus one, and recycle-bin places are text built from an
 * entry id that RestoreRecycled parses back.
 */
#include "platform/sim/sim_shell.h"

#include "platform/name_pattern.h"
#include "platform/reg_file.h"
#include "platform/text.h"
#include "platform/tree_walk.h"

namespace bt::sim {
namespace {

// True for "C:\x" or "c:/x": a letter, a colon, then either slash. Strings shorter than three fail
// before any index is read.
bool IsDrivePath(std::string_view p) {
  return p.size() >= 3 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':' &&
         (p[2] == '\\' || p[2] == '/');
}

}  // namespace

bool MatchFileSpec(std::string_view name, std::string_view pattern) { return NamePattern(pattern).Matches(name); }

bool SimShell::Open(std::string_view target, std::string_view parameters, std::string_view verb,
                    WindowStyle show) {
  opens_.push_back({std::string(target), std::string(parameters), std::string(verb), show});
  // A file named by its full path must be there; addresses and program names are
  // the shell's business.
  if (IsDrivePath(target)) return files_.Exists(target);
  return true;
}

Status SimShell::Run(std::string_view commandLine, bool wait, WindowStyle style, std::uint32_t* exitCode) {
  // redirected holds the state at the moment the command starts: false between
  // DisableFsRedirection and RevertFsRedirection.
  commands_.push_back({std::string(commandLine), wait, style, !redirectionDisabled_});
  std::uint32_t code = 0;
  // Each import file is read, parsed and applied in turn. Any failure sets the exit code to 1, but
  // the remaining files are still tried, and the returned Status stays kOk.
  if (auto import = RegeditImportFiles(commandLine)) {
    for (const std::string& file : *import) {
      std::string bytes;
      bool ok = files_.ReadFile(file, &bytes) == kOk;
      if (ok) {
        auto parsed = ParseRegFile(bytes);
        auto* ops = std::get_if<std::vector<RegFileOp>>(&parsed);
        ok = ops != nullptr && reg_.Apply(*ops) == kOk;
      }
      if (!ok) code = 1;
    }
  } else if (auto it = exitCodes_.find(std::string(commandLine)); it != exitCodes_.end()) {
    code = it->second;
  }
  // The code is written out only for a waited-for run.
  if (wait && exitCode != nullptr) *exitCode = code;
  return kOk;
}

int SimShell::DeleteFiles(std::string_view path, std::uint32_t flags) {
  return ShellDeleteOnFiles(files_, path, flags, [this](const std::string& item) { return files_.Recycle(item); });
}

bool SimShell::MatchSpec(std::string_view name, std::string_view pattern) { return MatchFileSpec(name, pattern); }

std::optional<std::string> SimShell::SpecialFolder(int csidl) {
  auto it = special_.find(csidl);
  if (it == special_.end()) return std::nullopt;
  return it->second;
}

SpecialFolderPlace SimShell::LocateSpecialFolder(int csidl) {
  auto it = special_.find(csidl);
  if (it == special_.end()) return {};
  // A virtual folder (nullopt) is reported as found, with an empty path.
  return {true, it->second.value_or("")};
}

std::uintptr_t SimShell::FindWindowByTitle(std::string_view title) {
  for (size_t i = 0; i < windows_.size(); ++i)
    if (IEquals(windows_[i], title)) return static_cast<std::uintptr_t>(i + 1);
  return 0;
}

bool SimShell::CentreWindow(std::uintptr_t window) {
  // Rejects 0 and any handle past the end of the list before indexing with window - 1.
  if (window == 0 || window > windows_.size()) return false;
  centred_.push_back(windows_[window - 1]);
  return true;
}

int SimShell::RestartDialog(std::uintptr_t, std::string_view prompt, std::uint32_t flags) {
  restarts_.push_back({std::string(prompt), flags});
  return 0;  // the user chose not to restart
}

bool SimShell::DisableFsRedirection(void** cookie) {
  if (cookie == nullptr) return false;
  *cookie = &redirectionDisabled_;
  redirectionDisabled_ = true;
  return true;
}

bool SimShell::RevertFsRedirection(void*) {
  redirectionDisabled_ = false;
  return true;
}

constexpr std::string_view kBinPlace = "Recycle Bin #";

std::optional<std::string> SimShell::RecycledPlace(std::string_view originalPath) {
  const auto& bin = files_.RecycleBin();
  // Scans from the last bin entry backwards, so the last matching entry for a path wins.
  for (auto it = bin.rbegin(); it != bin.rend(); ++it)
    if (IEquals(it->originalPath, originalPath)) return std::string(kBinPlace) + std::to_string(it->id);
  return std::nullopt;
}

Status SimShell::RestoreRecycled(std::string_view place, std::string_view originalPath) {
  if (!IStartsWith(place, kBinPlace)) return kFileNotFound;
  int id = 0;
  // "Recycle Bin #12" gives id 12. The prefix is compared ignoring case, any non-digit fails, and
  // a bare prefix gives id 0.
  for (char c : place.substr(kBinPlace.size())) {
    if (c < '0' || c > '9') return kFileNotFound;
    id = id * 10 + (c - '0');
  }
  return files_.RestoreRecycled(id, originalPath);
}

}  // namespace bt::sim
