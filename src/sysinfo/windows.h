#pragma once
#include "kit/app.h"

namespace bt::sysinfo {

// Registers the System Information window with the session's windows.
void RegisterWindows(AppContext& app);

}  // namespace bt::sysinfo
