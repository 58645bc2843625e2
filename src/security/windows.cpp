#include "security/windows.h"

#include "app/page.h"
#include "security/frm_ie.h"
#include "security/frm_ie2.h"
#include "security/frm_ie3.h"
#include "security/frm_inprivate.h"

namespace bt::security {

void RegisterWindows(AppContext& app) {
  // Browser pages.
  RegisterWindow<FrmIE>(app, "frmIE");
  RegisterWindow<FrmIE2>(app, "IE2");
  RegisterWindow<FrmIE3>(app, "IE3");
  RegisterWindow<FrmInPrivate>(app, "frmInPrivate");
  // Security pages.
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
  return tables;
}

int IEMajorVersionFor(const tweaks::TweakPageTable& table) {
  // Browser pages.
  if (&table == &PhishingFilterTable()) return 7;
  if (&table == &SmartScreenTable() || &table == &InPrivateTable()) return 8;
  if (&table == &TrackingProtectionTable()) return 9;
  // Security pages.
  return 0;
}

}  // namespace bt::security
