#pragma once
#include "kit/app.h"

namespace bt::services {

// Registers the service manager with the session's windows.
void RegisterWindows(AppContext& app);

}  // namespace bt::services
