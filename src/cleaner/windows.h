#pragma once
#include "kit/app.h"

namespace bt::cleaner {

// Registers the disk cleaner with the session's windows.
void RegisterWindows(AppContext& app);

}  // namespace bt::cleaner
