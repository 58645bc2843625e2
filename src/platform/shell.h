#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace bt {

enum class WindowStyle { Hidden = 0, Normal = 1, Minimized = 2, Maximized = 3 };

// SHFileOperation flags the program uses.
inline constexpr std::uint32_t kFofSilent = 0x0004;
inline constexpr std::uint32_t kFofNoConfirmation = 0x0010;
inline constexpr std::uint32_t kFofAllowUndo = 0x0040;
inline constexpr std::uint32_t kFofNoErrorUi = 0x0400;

// What the shell knows of a special folder.
struct SpecialFolderPlace {
  bool exists = false;  // the shell has the folder on this system
  std::string path;     // its file-system path; "" for a virtual folder (none of its own)
};

class Shell {
 public:
  virtual ~Shell() = default;
  // ShellExecute with the given verb ("" = default action). True when the shell accepted it.
  virtual bool Open(std::string_view target, std::string_view parameters = {},
                    std::string_view verb = {}, WindowStyle show = WindowStyle::Normal) = 0;
  // Starts a command line. With wait, blocks until it ends and fills exitCode.
  [[nodiscard]] virtual Status Run(std::string_view commandLine, bool wait, WindowStyle style,
                                   std::uint32_t* exitCode) = 0;
  // SHFileOperation delete of one path (a file, a folder, or a pattern in a folder);
  // returns the call's own result (0 on success).
  virtual int DeleteFiles(std::string_view path, std::uint32_t flags) = 0;
  // PathMatchSpecW on a file name.
  virtual bool MatchSpec(std::string_view name, std::string_view pattern) = 0;
  // The path of a CSIDL special folder, nullopt when it has none.
  virtual std::optional<std::string> SpecialFolder(int csidl) = 0;
  // The special folder as the shell has it (SHGetSpecialFolderLocation), with its path.
  virtual SpecialFolderPlace LocateSpecialFolder(int csidl) {
    std::optional<std::string> path = SpecialFolder(csidl);
    return {path.has_value(), path.value_or("")};
  }
  // A top-level window with this title (no class), 0 when none.
  virtual std::uintptr_t FindWindowByTitle(std::string_view title) = 0;
  // Moves another program's top-level window, size unchanged, so that its client area
  // stands in the middle of the screen, at the top of the z-order, and brings it to the
  // front. False when there is no such window. Not a change to the machine.
  virtual bool CentreWindow(std::uintptr_t window) = 0;
  // Where an item just moved to the Recycle Bin is kept there, as the platform names it;
  // nullopt when it cannot tell (then only the user can bring it back).
  virtual std::optional<std::string> RecycledPlace(std::string_view /*originalPath*/) { return std::nullopt; }
  // Brings a recycled item back to where it was.
  [[nodiscard]] virtual Status RestoreRecycled(std::string_view /*place*/, std::string_view /*originalPath*/) {
    return kNotSupported;
  }
  // The shell's restart dialog (RestartDialog, shell32 ordinal 59).
  virtual int RestartDialog(std::uintptr_t owner, std::string_view prompt, std::uint32_t flags) = 0;
  // File-system redirection of a 32-bit process on 64-bit Windows.
  virtual bool DisableFsRedirection(void** cookie) = 0;
  virtual bool RevertFsRedirection(void* cookie) = 0;
};

}  // namespace bt
