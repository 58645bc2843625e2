#include "security/windows.h"

#include "app/page.h"
#include "security/frm_lockdown.h"
#include "security/frm_loginauth.h"
#include "security/frm_system.h"
#include "security/frm_uac.h"

namespace bt::security {

void RegisterWindows(AppContext& app) {
  // Browser pages.
  // Security pages.
  RegisterWindow<FrmUAC>(app, "frmUAC");
  RegisterWindow<FrmLoginAuth>(app, "frmLoginAuth");
  RegisterWindow<FrmSystem>(app, "frmSystem");
  RegisterWindow<FrmLockDown>(app, "frmLockDown");
}

std::vector<const tweaks::TweakPageTable*> AllSecurityTables() {
  std::vector<const tweaks::TweakPageTable*> tables;
  // Browser pages.
  // Security pages.
  tables.push_back(&UacTable());
  tables.push_back(&LoginAuthTable());
  tables.push_back(&SystemTable());
  tables.push_back(&LockDownTable());
  return tables;
}

}  // namespace bt::security
