#pragma once
#include "platform/shell.h"

namespace bt::win32 {

class Win32Shell final : public Shell {
 public:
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
};

}  // namespace bt::win32
