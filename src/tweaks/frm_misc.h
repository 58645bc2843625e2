#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/tweak_page.h"

namespace bt::tweaks {

const TweakPageTable& MiscTable();

// The Miscellaneous page: menu speed, icon cache, font smoothing, balloon tips, Messenger,
// the recycle bin, user tracking, shortcut arrows, kernel worker threads, the mouse sample
// rate and the registered owner; and two buttons that act at once (More IE Tweaks, Clear
// Icon Cache). The recycle bin and the arrows keep their state in the program's own key.
class FrmMiscellaneous : public TweakPage {
 public:
  static constexpr const char* kName = "frmMiscellaneous";

  explicit FrmMiscellaneous(AppContext& app);

  // NukeOnDelete on every volume under BitBucket\Volume. When that key cannot be opened it
  // says "Cannot open key" and tracking and arrows are skipped for this Save.
  Status RecycleBinWalk(std::uint32_t nukeOnDelete);
  // The shortcut-arrow overlay: the Shell Icons value on 32-bit Windows, the installed
  // .reg files through the 64-bit regedit on 64-bit Windows.
  Status ArrowOverlay(bool remove);
  // Creates the Messenger policy keys (in the view the page reads) and sets PreventRun.
  Status DisableMessenger();
  // An own-key value recording what an earlier step did; written only when it was done.
  Status Remember(std::string_view name, std::uint32_t value, Status done);

  Status WalkStatus() const { return walkStatus_; }
  Status ArrowStatus() const { return arrowStatus_; }
  bool VolumeKeyOpened() const { return volumeKeyOpened_; }

  void Command20_Click();  // More IE Tweaks
  void Command35_Click();  // Clear Icon Cache

  static constexpr const char* kCannotOpenKey = "Cannot open key";
  static constexpr const char* kIconCacheCleared = "Icon Cache has been cleared!";
  static constexpr const char* kIconCacheNotCleared = "Icon Cache could not be cleared!";
  static constexpr const char* kIconCacheMissingTitle = "Iconcache.db File is Missing!";
  static std::string IconCacheMissingText();

 private:
  // Skipped with the recycle-bin walk when its key cannot be opened.
  const TweakBinding* skippedWithWalk_[3] = {&Binding("Check14"), &Binding("Check17"), &Binding("Check19")};
  Status walkStatus_ = kOk;
  Status arrowStatus_ = kOk;
  bool volumeKeyOpened_ = true;
};

}  // namespace bt::tweaks
