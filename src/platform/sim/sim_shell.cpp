#include "platform/sim/sim_shell.h"

#include "platform/name_pattern.h"
#include "platform/reg_file.h"
#include "platform/text.h"
#include "platform/tree_walk.h"

namespace bt::sim {
namespace {

int ShellResult(Status s) {
  if (s == kFileNotFound || s == kPathNotFound || s == kInvalidName) return 2;
  return static_cast<int>(s);
}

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
  commands_.push_back({std::string(commandLine), wait, style, !redirectionDisabled_});
  std::uint32_t code = 0;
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
  if (wait && exitCode != nullptr) *exitCode = code;
  return kOk;
}

int SimShell::DeleteFiles(std::string_view path, std::uint32_t flags) {
  const bool recycle = (flags & kFofAllowUndo) != 0;
  // What is in a folder, deepest first, up to the first failure (where the shell stops).
  auto deleteContents = [&](const std::string& folder) -> int {
    int r = 0;
    WalkOptions contents;
    contents.postOrder = true;
    const WalkResult walk = WalkTree(
        files_, folder,
        [&](const WalkItem& it) {
          if (it.event == WalkEvent::Unreadable) r = ShellResult(it.status);
          else if (it.event == WalkEvent::Leave) r = ShellResult(files_.RemoveFolder(it.path));
          else if (!it.entry.IsDirectory()) r = ShellResult(files_.DeleteFile(it.path));
          return r != 0 ? WalkAction::Stop : WalkAction::Continue;
        },
        contents);
    if (walk.status != kOk && walk.status != kFileNotFound) return ShellResult(walk.status);
    return r;
  };
  // One item, never following a junction: a junction is removed, its target kept.
  auto deleteOne = [&](const std::string& item, std::uint32_t attrs) -> int {
    bool folder = (attrs & kAttrDirectory) != 0, junction = (attrs & kAttrReparsePoint) != 0;
    if (recycle) {
      if (!folder && (attrs & kAttrReadOnly)) return static_cast<int>(kAccessDenied);
      return ShellResult(files_.Recycle(item));
    }
    if (!folder) return ShellResult(files_.DeleteFile(item));
    if (!junction)
      if (int r = deleteContents(item); r != 0) return r;
    return ShellResult(files_.RemoveFolder(item));
  };

  size_t slash = path.find_last_of("\\/");
  std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (last.find_first_of("*?") != std::string_view::npos) {
    std::vector<FileEntry> matches;
    if (Status s = files_.Find(path, &matches); s != kOk) return ShellResult(s);
    std::string folder(path.substr(0, slash));
    for (const FileEntry& e : matches)
      if (int r = deleteOne(folder + "\\" + e.name, e.attributes); r != 0) return r;
    return 0;
  }
  std::uint32_t attrs = 0;
  if (Status s = files_.GetAttributes(path, &attrs); s != kOk) return ShellResult(s);
  std::string item(path);
  while (item.size() > 3 && (item.back() == '\\' || item.back() == '/')) item.pop_back();
  if (item.size() <= 3) return static_cast<int>(kAccessDenied);  // a drive's root is not deleted
  return deleteOne(item, attrs);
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
  return {true, it->second.value_or("")};
}

std::uintptr_t SimShell::FindWindowByTitle(std::string_view title) {
  for (size_t i = 0; i < windows_.size(); ++i)
    if (IEquals(windows_[i], title)) return static_cast<std::uintptr_t>(i + 1);
  return 0;
}

bool SimShell::CentreWindow(std::uintptr_t window) {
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
  for (auto it = bin.rbegin(); it != bin.rend(); ++it)
    if (IEquals(it->originalPath, originalPath)) return std::string(kBinPlace) + std::to_string(it->id);
  return std::nullopt;
}

Status SimShell::RestoreRecycled(std::string_view place, std::string_view originalPath) {
  if (!IStartsWith(place, kBinPlace)) return kFileNotFound;
  int id = 0;
  for (char c : place.substr(kBinPlace.size())) {
    if (c < '0' || c > '9') return kFileNotFound;
    id = id * 10 + (c - '0');
  }
  return files_.RestoreRecycled(id, originalPath);
}

}  // namespace bt::sim
