#include "app/frm_login.h"

#include "app/frm_main.h"
#include "app/password_windows.h"
#include "kit/app.h"

namespace bt {

FrmLogin::FrmLogin(AppContext& app) : Page(app, kName, "Brisktune Login", Return::Nowhere) {
  password::AddPasswordRow(*this, 0, "lblLabels", 1, "&Password:", "txtPassword");
  password::AddButtons(*this, 840);
  Get("cmdOK").events["Click"] = [this] { cmdOK_Click(); };
  Get("cmdCancel").events["Click"] = [this] { cmdCancel_Click(); };
  password_ = &Get("txtPassword");
}

void FrmLogin::Form_Load() { FitToScreen(); }

void FrmLogin::cmdOK_Click() {
  AppContext& app = App();
  std::string stored = app.reg.ReadRegString(Hive::LocalMachine, kSettingsKey, "Password");
  std::string expected = FrmMain::Decrypt(app, stored);
  Control& box = *password_;
  if (box.text == expected) {
    app.forms.Close(*this);
    Form& main = app.forms.Show(FrmMain::kName);
    main.Changed();
    return;
  }
  box.text.clear();
  Changed();
  app.Message("Incorrect Password!", MsgIcon::Exclamation, MsgButtons::Ok, kAppTitle);
}

// With no other window loaded, the program ends here.
void FrmLogin::cmdCancel_Click() { App().forms.Close(*this); }

}  // namespace bt
