#pragma once
#include "kit/app.h"

namespace bt::app {

// Registers the application's own windows: the main window, login and passwords, About,
// Control Center, restore points.
void RegisterWindows(AppContext& app);

}  // namespace bt::app
