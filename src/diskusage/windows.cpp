/*
 * Registers the browser first and the cleaner second, each through the same RegisterWindow
 * template.
 */
#include "diskusage/windows.h"

#include "diskusage/frm_diskusage.h"
#include "diskusage/frm_shareddlls.h"
#include "kit/page.h"

namespace bt::diskusage {

void RegisterWindows(AppContext& app) {
  RegisterWindow<FrmDiskUsage>(app);
  RegisterWindow<FrmSharedDLLs>(app);
}

}  // namespace bt::diskusage
