/*
 * Adds FrmToolBox to the session's windows through RegisterWindow.
 */
#include "toolbox/windows.h"

#include "kit/page.h"
#include "toolbox/frm_toolbox.h"

namespace bt::toolbox {

void RegisterWindows(AppContext& app) {
  RegisterWindow<FrmToolBox>(app);
}

}  // namespace bt::toolbox
