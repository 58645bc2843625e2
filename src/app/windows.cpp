#include "app/windows.h"

#include "app/app.h"

namespace bt {

void RegisterAppWindows(Forms& forms) {
  // The first two windows of a run; the full set follows with their classes.
  forms.Register("frmmain", [](AppContext& app) { return std::make_unique<Form>(app, "frmmain", "Brisktune Pro 2.7"); });
  forms.Register("frmLogin", [](AppContext& app) { return std::make_unique<Form>(app, "frmLogin", "Brisktune Login"); });
}

}  // namespace bt
