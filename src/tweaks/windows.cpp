#include "tweaks/windows.h"

#include "kit/page.h"
#include "tweaks/frm_controlpanel.h"
#include "tweaks/frm_desktop.h"
#include "tweaks/frm_misc.h"
#include "tweaks/frm_moretweaks.h"
#include "tweaks/frm_performance.h"
#include "tweaks/frm_performance2.h"
#include "tweaks/frm_shelltweaks.h"
#include "tweaks/frm_startmenu.h"

namespace bt::tweaks {

void RegisterWindows(AppContext& app) {
  RegisterWindow<FrmPerformance>(app);
  RegisterWindow<FrmPerformance2>(app);
  RegisterWindow<FrmMiscellaneous>(app);
  RegisterWindow<FrmShellTweaks>(app);
  RegisterWindow<FrmMoreTweaks>(app);
  // Pages that are only their table.
  RegisterTablePage(app, StartMenuTable());
  RegisterTablePage(app, DesktopTable());
  RegisterTablePage(app, ControlPanelTable());
}

std::vector<const TweakPageTable*> AllTweakTables() {
  return {&PerformanceTable(), &MiscTable(), &StartMenuTable(), &DesktopTable(), &ControlPanelTable()};
}

}  // namespace bt::tweaks
