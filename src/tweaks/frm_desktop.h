#pragma once
#include "kit/tweak_page.h"

namespace bt::tweaks {

const TweakPageTable& DesktopTable();

// The Desktop and Explorer page: per-user Explorer, desktop and Active Desktop
// restriction policies.
class FrmDesktop : public TweakPage {
 public:
  static constexpr const char* kName = "frmDesktop";

  explicit FrmDesktop(AppContext& app);
};

}  // namespace bt::tweaks
