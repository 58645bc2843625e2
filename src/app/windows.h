#pragma once
#include "kit/app.h"

namespace bt::app {

// Registers the application's own windows: the main window, login and passwords, About,
// Control Center, restore points.
void RegisterWindows(AppContext& app);

// Every page a main-window widget opens that no feature registered opens as a placeholder
// saying it is not in this build. Called after every feature has registered its windows.
void RegisterPlaceholders(AppContext& app);

}  // namespace bt::app
