#pragma once
#include "kit/tweak_page.h"

namespace bt::tweaks {

const TweakPageTable& ControlPanelTable();

// The Control Panel page: per-user Control Panel policies, and the Administrative Tools
// entry shown or hidden by renaming its namespace key.
class FrmControlPanel : public TweakPage {
 public:
  static constexpr const char* kName = "frmControlPanel";

  explicit FrmControlPanel(AppContext& app);
};

}  // namespace bt::tweaks
