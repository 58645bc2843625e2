#pragma once
#include "ui/forms.h"

namespace bt {

// Registers every window of the program with the session's Forms, by the name the
// program gives it (frmmain, frmLogin, frmPerformance, ...).
void RegisterAppWindows(Forms& forms);

}  // namespace bt
