#pragma once
#include "kit/page.h"
#include "ui/long_work.h"

namespace bt::tweaks {

// The More Tweaks page: the temporary-folder cleaner, the idle-task processing and TCP
// receive-window auto-tuning. The auto tuner presses the cleaner itself.
class FrmMoreTweaks : public Page {
 public:
  static constexpr const char* kName = "frmMoreTweaks";

  explicit FrmMoreTweaks(AppContext& app);

  void Form_Load() override;
  bool Form_QueryUnload() override { return work_.QueryClose(); }

  void Command37_Click();  // Clean Up Temp Folders
  void Command38_Click();  // Process Idle Tasks
  void Command36_Click();  // Enable Autotuning
  void Command40_Click();  // Disable Autotuning

  static constexpr const char* kIdleTasks = "Rundll32.exe advapi32.dll,ProcessIdleTasks";

 private:
  LongWork work_;  // the cleaner's walk, one at a time; closing the window stops it
};

}  // namespace bt::tweaks
