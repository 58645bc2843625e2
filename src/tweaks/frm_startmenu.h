#pragma once
#include "kit/tweak_page.h"

namespace bt::tweaks {

// The Start Menu and Taskbar page: Explorer restriction policies for the Start menu, the
// taskbar and the Documents part of the Start menu.
const TweakPageTable& StartMenuTable();

}  // namespace bt::tweaks
