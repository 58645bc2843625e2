#include "app/frm_removepass.h"

#include "app/frm_main.h"
#include "app/password_windows.h"
#include "kit/app.h"

namespace bt {

FrmRemovePass::FrmRemovePass(AppContext& app) : Page(app, kName, "Remove Password", Return::Nowhere) {
  password::AddPasswordRow(*this, 0, "lblLabels", 1, "&Password:", "txtPassword");
  password::AddButtons(*this, 840);
  Get("cmdOK").events["Click"] = [this] { cmdOK_Click(); };
  Get("cmdCancel").events["Click"] = [this] { App().forms.Close(*this); };
  password_ = &Get("txtPassword");
}

void FrmRemovePass::Form_Load() { FitToScreen(); }

void FrmRemovePass::cmdOK_Click() {
  AppContext& app = App();
  std::optional<std::string> stored = password::Stored(app);
  if (!stored) {
    app.forms.Close(*this);
    return;
  }
  Control& box = *password_;
  if (box.text != *stored) {
    box.text.clear();
    Changed();
    app.Message("Incorrect Password.  Please try again.", MsgIcon::Information, MsgButtons::Ok,
                "Incorrect Password");
    return;
  }
  app.reg.DeleteRegValue(Hive::LocalMachine, kSettingsKey, "Password");
  app.reg.DeleteRegValue(Hive::LocalMachine, kSettingsKey, "Password Set");
  app.Message("Password protection successfully removed!", MsgIcon::Information, MsgButtons::Ok, kAppTitle);
  app.forms.Close(*this);
}

}  // namespace bt
