#pragma once
#include "kit/app.h"

namespace bt::startup {

// Registers the startup manager with the session's windows.
void RegisterWindows(AppContext& app);

}  // namespace bt::startup
