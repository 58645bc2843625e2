/*
 * Makes the startup manager page known to the application's windows through RegisterWindow.
 */
#include "startup/windows.h"

#include "kit/page.h"
#include "startup/frm_startup_manager.h"

namespace bt::startup {

void RegisterWindows(AppContext& app) {
  RegisterWindow<FrmStartupManager>(app);
}

}  // namespace bt::startup
