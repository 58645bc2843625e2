#include "app/startup.h"

#include "app/frm_login.h"
#include "app/frm_main.h"

namespace bt {

void StartRoutine(AppContext& app) {
  Session& s = app.session;
  s.registryView = RegistryView::For(IsHost64Bit(app.machine.facts));
  // The window background colour, once; a failed translation gives white.
  s.dialogBackColor = app.machine.facts.SystemColor(kOleColorWindowBackground & 0xFF).value_or(Rgb{255, 255, 255});
  app.ui.InitCommonControls();
  std::uint32_t locked = app.reg.ReadRegDword(Hive::LocalMachine, kSettingsKey, "Password Set");
  if (locked == 1) {
    app.forms.Show(FrmLogin::kName);
  } else {
    app.forms.Show(FrmMain::kName);
  }
}

}  // namespace bt
