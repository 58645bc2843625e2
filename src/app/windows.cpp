#include "app/windows.h"

#include "app/frm_about.h"
#include "app/frm_changepass.h"
#include "app/frm_control.h"
#include "app/frm_createpass.h"
#include "app/frm_login.h"
#include "app/frm_main.h"
#include "app/frm_removepass.h"
#include "app/frm_sysrestore.h"
#include "app/frm_undo.h"

namespace bt::app {

void RegisterWindows(AppContext& app) {
  RegisterWindow<FrmMain>(app);
  RegisterWindow<FrmLogin>(app);
  RegisterWindow<FrmCreatePass>(app);
  RegisterWindow<FrmChangePass>(app);
  RegisterWindow<FrmRemovePass>(app);
  RegisterWindow<FrmAbout>(app);
  RegisterWindow<FrmControl>(app);
  RegisterWindow<FrmSysRestore>(app);
  RegisterWindow<FrmUndoChanges>(app);
}

}  // namespace bt::app
