#pragma once
#include <string>

#include "kit/page.h"

namespace bt::tweaks {

// The Shell Tweaks page: buttons that act at once on the Windows Update services, the
// performance counters, the search history, the event logs and Internet Explorer's
// toolbar layout. Nothing is read when it opens.
class FrmShellTweaks : public Page {
 public:
  static constexpr const char* kName = "frmShellTweaks";

  explicit FrmShellTweaks(AppContext& app);

  void Command45_Click();  // Start WU Services
  void Command46_Click();  // Stop WU Services
  void Command48_Click();  // Disable Performance Counters
  void Command49_Click();  // Enable Performance Counters
  void Command50_Click();  // Clear Search History
  void Command2_Click();   // Clear Event Logs
  void Command47_Click();  // Restore IE Toolbars

  static constexpr const char* kPerflibKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Perflib";
  static constexpr const char* kPerfValue = "Disable Performance Counters";
  static constexpr const char* kEventLogMoniker = "winmgmts:{impersonationLevel=impersonate,(Backup)}!\\\\.\\root\\cimv2";

 private:
  void WindowsUpdateServices(std::int32_t startType, bool start);
  // Deletes each path with the shell object's RegDelete; the failures other than
  // "already gone", one "PATH: reason" line each.
  std::string DeleteAll(const char* const* paths, std::size_t count);
};

}  // namespace bt::tweaks
