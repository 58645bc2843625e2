#include "tweaks/windows.h"

#include "app/page.h"
#include "tweaks/frm_misc.h"
#include "tweaks/frm_performance.h"

namespace bt::tweaks {

void RegisterWindows(AppContext& app) {
  RegisterWindow<FrmPerformance>(app, "frmPerformance");
  RegisterWindow<FrmMiscellaneous>(app, "frmMiscellaneous");
}

std::vector<const TweakPageTable*> AllTweakTables() {
  return {&PerformanceTable(), &MiscTable()};
}

}  // namespace bt::tweaks
