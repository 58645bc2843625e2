#include "tweaks/windows.h"

#include "app/page.h"
#include "tweaks/frm_performance.h"

namespace bt::tweaks {

void RegisterWindows(AppContext& app) {
  RegisterWindow<FrmPerformance>(app, "frmPerformance");
}

std::vector<const TweakPageTable*> AllTweakTables() {
  return {&PerformanceTable()};
}

}  // namespace bt::tweaks
