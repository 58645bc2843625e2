#pragma once
#include "kit/app.h"

namespace bt::autotuner {

// Registers the One Button Auto Tuner with the session's windows.
void RegisterWindows(AppContext& app);

}  // namespace bt::autotuner
