#pragma once
#include "kit/tweak_page.h"

namespace bt::tweaks {

// The Control Panel page: per-user Control Panel policies, and the Administrative Tools
// entry shown or hidden by renaming its namespace key.
const TweakPageTable& ControlPanelTable();

}  // namespace bt::tweaks
