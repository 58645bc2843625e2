#pragma once
#include "kit/app.h"

namespace bt::toolbox {

// Registers the ToolBox with the session's windows.
void RegisterWindows(AppContext& app);

}  // namespace bt::toolbox
