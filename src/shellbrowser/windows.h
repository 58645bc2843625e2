#pragma once
#include "kit/app.h"

namespace bt::shellbrowser {

// Registers the Shell Browser page with the session's windows.
void RegisterWindows(AppContext& app);

}  // namespace bt::shellbrowser
