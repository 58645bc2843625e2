#include "app/frm_changepass.h"

#include "app/app.h"
#include "app/frm_main.h"
#include "app/password_windows.h"
#include "ui/scale.h"

namespace bt {

FrmChangePass::FrmChangePass(AppContext& app) : Form(app, "frmchangepass", "Change Password") {
  password::AddPasswordRow(*this, 0, "lblLabels", 0, "Enter old Password", "txtUserName");
  password::AddPasswordRow(*this, 1, "lblLabels", 1, "Enter New Password", "txtPassword");
  password::AddPasswordRow(*this, 2, "lblLabels", 2, "Retype New Password", "Text1");
  password::AddButtons(*this, 1800);
  Get("cmdOK").events["Click"] = [this] { cmdOK_Click(); };
  Get("cmdCancel").events["Click"] = [this] { App().forms.Close(*this); };
}

void FrmChangePass::Form_Load() { FitToScreen(*this); }

void FrmChangePass::cmdOK_Click() {
  AppContext& app = App();
  RegStringRead read = app.reg.ReadRegStringEx(Hive::LocalMachine, kSettingsKey, "Password");
  if (read.status == kMoreData) {
    app.forms.Close(*this);
    return;
  }
  std::string old = FrmMain::Decrypt(app, read.text);
  Control& oldBox = Get("txtUserName");
  Control& newBox = Get("txtPassword");
  Control& again = Get("Text1");
  if (oldBox.text != old) {
    oldBox.text.clear();
    Changed();
    app.Message("Incorrect password!", MsgIcon::Information, MsgButtons::Ok, kAppTitle);
    return;
  }
  if (newBox.text != again.text) {
    newBox.text.clear();
    again.text.clear();
    Changed();
    app.Message("The passwords entered do not match.  Please try again.", MsgIcon::Information, MsgButtons::Ok,
                "Passwords Don't Match");
    return;
  }
  if (newBox.text.empty() || again.text.empty()) {
    app.Message("You cannot set a blank password!", MsgIcon::Exclamation, MsgButtons::Ok, kAppTitle);
    return;
  }
  // As when creating: what cannot be stored as typed leaves the old password in place.
  std::optional<std::string> stored = password::StorableForm(app, again.text);
  if (!stored) return;
  app.reg.WriteRegString(Hive::LocalMachine, kSettingsKey, "Password", *stored);
  app.reg.WriteRegDword(Hive::LocalMachine, kSettingsKey, "Password Set", 1);
  app.Message("Password successfully changed.", MsgIcon::Information, MsgButtons::Ok, kAppTitle);
  app.forms.Close(*this);
}

}  // namespace bt
