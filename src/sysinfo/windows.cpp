/*
 * Adds FrmSystemInformation to the session's windows through RegisterWindow.
 */
#include "sysinfo/windows.h"

#include "kit/page.h"
#include "sysinfo/frm_system_information.h"

namespace bt::sysinfo {

void RegisterWindows(AppContext& app) { RegisterWindow<FrmSystemInformation>(app); }

}  // namespace bt::sysinfo
