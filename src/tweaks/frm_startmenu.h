#pragma once
#include "kit/tweak_page.h"

namespace bt::tweaks {

const TweakPageTable& StartMenuTable();

// The Start Menu and Taskbar page: Explorer restriction policies for the Start menu, the
// taskbar and the Documents part of the Start menu.
class FrmStartMenu : public TweakPage {
 public:
  static constexpr const char* kName = "frmStartMenu";

  explicit FrmStartMenu(AppContext& app);
};

}  // namespace bt::tweaks
