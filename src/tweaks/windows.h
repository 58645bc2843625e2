#pragma once
#include "app/app.h"

namespace bt::tweaks {

// Registers the tweak pages with the session's windows.
void RegisterWindows(AppContext& app);

}  // namespace bt::tweaks
