#include "tweaks/windows.h"

#include "app/page.h"
#include "tweaks/frm_controlpanel.h"
#include "tweaks/frm_desktop.h"
#include "tweaks/frm_performance.h"
#include "tweaks/frm_startmenu.h"

namespace bt::tweaks {

void RegisterWindows(AppContext& app) {
  RegisterWindow<FrmPerformance>(app, "frmPerformance");
  RegisterWindow<FrmStartMenu>(app, "frmStartMenu");
  RegisterWindow<FrmDesktop>(app, "frmDesktop");
  RegisterWindow<FrmControlPanel>(app, "frmControlPanel");
}

std::vector<const TweakPageTable*> AllTweakTables() {
  return {&PerformanceTable(), &StartMenuTable(), &DesktopTable(), &ControlPanelTable()};
}

}  // namespace bt::tweaks
