/*
 * Registers the page kit's progress window first, then passes the same application context to each
 * feature folder's registering function in a fixed order, so each folder adds its own windows
 * without this file knowing any of them.
 */
#include "program/all_windows.h"

#include "app/windows.h"
#include "autotuner/windows.h"
#include "cleaner/windows.h"
#include "diskusage/windows.h"
#include "kit/frm_progress.h"
#include "kit/page.h"
#include "security/windows.h"
#include "services/windows.h"
#include "shellbrowser/windows.h"
#include "startup/windows.h"
#include "sysinfo/windows.h"
#include "toolbox/windows.h"
#include "tweaks/windows.h"

namespace bt {

void RegisterAllWindows(AppContext& app) {
  RegisterWindow<FrmProgress>(app);
  app::RegisterWindows(app);
  tweaks::RegisterWindows(app);
  security::RegisterWindows(app);
  services::RegisterWindows(app);
  startup::RegisterWindows(app);
  shellbrowser::RegisterWindows(app);
  sysinfo::RegisterWindows(app);
  toolbox::RegisterWindows(app);
  autotuner::RegisterWindows(app);
  diskusage::RegisterWindows(app);
  cleaner::RegisterWindows(app);
}

}  // namespace bt
