#pragma once
#include "kit/app.h"

namespace bt {

inline constexpr std::uint32_t kOleColorWindowBackground = 0x80000005;

// The start routine: fixes the registry view, the dialog colour, the common controls,
// then shows the login window when the program is locked, else the main window.
void StartRoutine(AppContext& app);

}  // namespace bt
