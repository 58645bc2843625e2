#include "services/windows.h"

#include "kit/page.h"
#include "services/frm_services.h"

namespace bt::services {

void RegisterWindows(AppContext& app) { RegisterWindow<FrmServices>(app); }

}  // namespace bt::services
