#pragma once
#include "app/app.h"

namespace bt {

// Registers every window of the program with the session's windows, by the name the
// program gives it (frmmain, frmLogin, frmPerformance, ...): the application's own, then
// each feature folder's through its one registering function.
void RegisterAppWindows(AppContext& app);

}  // namespace bt
