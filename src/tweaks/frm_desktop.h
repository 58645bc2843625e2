#pragma once
#include "kit/tweak_page.h"

namespace bt::tweaks {

// The Desktop and Explorer page: per-user Explorer, desktop and Active Desktop
// restriction policies.
const TweakPageTable& DesktopTable();

}  // namespace bt::tweaks
