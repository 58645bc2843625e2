#pragma once
#include "kit/tweak_page.h"

namespace bt::security {

const tweaks::TweakPageTable& SystemTable();

// The System page: machine-wide security and reliability settings.
class FrmSystem : public tweaks::TweakPage {
 public:
  static constexpr const char* kName = "frmSystem";

  explicit FrmSystem(AppContext& app);
};

}  // namespace bt::security
