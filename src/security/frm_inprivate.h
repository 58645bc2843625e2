#pragma once
#include <string_view>

#include "kit/tweak_page.h"

namespace bt::security {

// InPrivate startup mode (Internet Explorer 8), Tracking Protection (Internet Explorer
// 9), and the page with its default captions that acts for no other version.
const tweaks::TweakPageTable& InPrivateTable();
const tweaks::TweakPageTable& TrackingProtectionTable();
const tweaks::TweakPageTable& StartupModeDefaultTable();
const tweaks::TweakPageTable& StartupModeTable(int ieMajorVersion);

// The IE startup mode page (frmInPrivate), opened by the Internet Explorer page as its own.
class FrmInPrivate : public tweaks::TweakPage {
 public:
  static constexpr const char* kName = "frmInPrivate";

  explicit FrmInPrivate(AppContext& app);

  void Form_Load() override;
  // Its owner, the Internet Explorer page, is still open: nothing to bring back.
  void Form_Unload() override {}

 private:
  // Looked up when the page is built: every version's table has both.
  const tweaks::TweakBinding& enable_ = Binding("Option1");
  const tweaks::TweakBinding& disable_ = Binding("Option2");
};

}  // namespace bt::security
