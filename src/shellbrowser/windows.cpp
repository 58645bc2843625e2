/*
 * Registers the FrmShellBrowser page with the application context's windows.
 */
#include "shellbrowser/windows.h"

#include "kit/page.h"
#include "shellbrowser/frm_shellbrowser.h"

namespace bt::shellbrowser {

void RegisterWindows(AppContext& app) { RegisterWindow<FrmShellBrowser>(app); }

}  // namespace bt::shellbrowser
