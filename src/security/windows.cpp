#include "security/windows.h"

#include "app/page.h"

namespace bt::security {

void RegisterWindows(AppContext& /*app*/) {
  // Browser pages.
  // Security pages.
}

std::vector<const tweaks::TweakPageTable*> AllSecurityTables() {
  std::vector<const tweaks::TweakPageTable*> tables;
  // Browser pages.
  // Security pages.
  return tables;
}

}  // namespace bt::security
