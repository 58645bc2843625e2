#pragma once
#include "platform/common.h"
#include "ui/form.h"

namespace bt {

// Scales every control and the window by the factors; fonts by their mean.
void ScaleControls(double h, double v, Form& form, bool at96Dpi);
// Measures the screen (setting *at96Dpi) and scales the window when it is wider than
// 1024 pixels.
void FitToScreen(Form& form, SystemFacts& facts, bool* at96Dpi);

}  // namespace bt
