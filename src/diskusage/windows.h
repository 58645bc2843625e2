#pragma once
#include "kit/app.h"

namespace bt::diskusage {

// Registers the disk-usage browser and the shared-DLL cleaner with the session's windows.
void RegisterWindows(AppContext& app);

}  // namespace bt::diskusage
