/*
 * Makes a named restore point through the restore-point window, then closes that window if it is
 * still loaded.
 */
#include "kit/restore_point.h"

namespace bt {

void MakeRestorePoint(AppContext& app, std::string_view name) {
  app.forms.Load<RestorePointWindow>().CreateNamed(name);
  if (RestorePointWindow* still = app.forms.Loaded<RestorePointWindow>()) app.forms.Close(*still);
}

}  // namespace bt
