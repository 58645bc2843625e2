#pragma once
#include "kit/tweak_page.h"

namespace bt::security {

const tweaks::TweakPageTable& UacTable();

// The User Account Control page: the machine-wide UAC policy switches and the elevation
// prompt behaviour for administrators and for standard users.
class FrmUAC : public tweaks::TweakPage {
 public:
  static constexpr const char* kName = "frmUAC";

  explicit FrmUAC(AppContext& app);
};

}  // namespace bt::security
