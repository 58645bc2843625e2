/*
 * Ties the browser and security pages into the app. RegisterWindows adds class-backed pages by
 * type and table-only pages by their table. AllSecurityTables lists the tables that tests walk,
 * and IEMajorVersionFor maps a table to the IE version its page is built for.
 */
#include "security/windows.h"

#include "kit/page.h"
#include "security/frm_firewall.h"
#include "security/frm_ie.h"
#include "security/frm_ie2.h"
#include "security/frm_ie3.h"
#include "security/frm_inprivate.h"
#include "security/frm_lockdown.h"
#include "security/frm_loginauth.h"
#include "security/frm_system.h"
#include "security/frm_uac.h"

namespace bt::security {

void RegisterWindows(AppContext& app) {
  // Browser pages.
  RegisterWindow<FrmIE>(app);
  RegisterWindow<FrmIE2>(app);
  RegisterWindow<FrmIE3>(app);
  RegisterWindow<FrmInPrivate>(app);
  // Security pages.
  // Pages that are only their table.
  RegisterTablePage(app, UacTable());
  RegisterTablePage(app, LoginAuthTable());
  RegisterTablePage(app, SystemTable());
  RegisterTablePage(app, LockDownTable());
  // Firewall.
  RegisterWindow<FrmFirewall>(app);
}

std::vector<const tweaks::TweakPageTable*> AllSecurityTables() {
  std::vector<const tweaks::TweakPageTable*> tables;
  // Browser pages.
  tables.push_back(&IETable());
  tables.push_back(&PhishingFilterTable());
  tables.push_back(&SmartScreenTable());
  tables.push_back(&InPrivateTable());
  tables.push_back(&TrackingProtectionTable());
  // Security pages.
  tables.push_back(&UacTable());
  tables.push_back(&LoginAuthTable());
  tables.push_back(&SystemTable());
  tables.push_back(&LockDownTable());
  return tables;
}

// Matches by address, so it depends on each accessor returning one shared object. Example:
// InPrivateTable gives 8 and TrackingProtectionTable gives 9, while IETable and every security
// table fall through to 0.
int IEMajorVersionFor(const tweaks::TweakPageTable& table) {
  // Browser pages.
  if (&table == &PhishingFilterTable()) return 7;
  if (&table == &SmartScreenTable() || &table == &InPrivateTable()) return 8;
  if (&table == &TrackingProtectionTable()) return 9;
  // Security pages.
  return 0;
}

}  // namespace bt::security
