#pragma once
#include <string_view>

#include "kit/tweak_page.h"

namespace bt::security {

const tweaks::TweakPageTable& LockDownTable();

// The ZevevArarod page: blocks or allows USB, floppy, CD-ROM and high-capacity floppy
// drives through the start type of their drivers. Its Save button closes the page.
class FrmLockDown : public tweaks::TweakPage {
 public:
  static constexpr const char* kName = "frmLockDown";

  explicit FrmLockDown(AppContext& app);

  void Label1_Click();    // More Info... of each group
  void Label2_Click();
  void Label3_Click();
  void Label4_Click();
};

}  // namespace bt::security
