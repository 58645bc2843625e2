#pragma once
#include "kit/tweak_page.h"

namespace bt::security {

const tweaks::TweakPageTable& LoginAuthTable();

// The Login and Authentication page: logon, password and workstation-lock settings.
class FrmLoginAuth : public tweaks::TweakPage {
 public:
  static constexpr const char* kName = "frmLoginAuth";

  explicit FrmLoginAuth(AppContext& app);
};

}  // namespace bt::security
