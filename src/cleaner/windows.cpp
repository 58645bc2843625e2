/*
 * Adds the disk cleaner page to the application's windows.
 */
#include "cleaner/windows.h"

#include "cleaner/frm_diskcleaner.h"
#include "kit/page.h"

namespace bt::cleaner {

void RegisterWindows(AppContext& app) { RegisterWindow<FrmDiskCleaner>(app); }

}  // namespace bt::cleaner
