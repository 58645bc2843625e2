/*
 * Adds the One Button Auto Tuner page to the application's windows.
 */
#include "autotuner/windows.h"

#include "autotuner/frm_autotuner.h"
#include "kit/page.h"

namespace bt::autotuner {

void RegisterWindows(AppContext& app) { RegisterWindow<FrmAutoTuner>(app); }

}  // namespace bt::autotuner
