#include "app/frm_changepass.h"

#include "app/frm_main.h"
#include "app/password_windows.h"
#include "kit/app.h"

namespace bt {

FrmChangePass::FrmChangePass(AppContext& app) : Page(app, kName, "Change Password", Return::Nowhere) {
  password::AddPasswordRow(*this, 0, "lblLabels", 0, "Enter old Password", "txtUserName");
  password::AddPasswordRow(*this, 1, "lblLabels", 1, "Enter New Password", "txtPassword");
  password::AddPasswordRow(*this, 2, "lblLabels", 2, "Retype New Password", "Text1");
  password::AddButtons(*this, 1800);
  Get("cmdOK").events["Click"] = [this] { cmdOK_Click(); };
  Get("cmdCancel").events["Click"] = [this] { App().forms.Close(*this); };
  old_ = &Get("txtUserName");
  new_ = &Get("txtPassword");
  again_ = &Get("Text1");
}

void FrmChangePass::Form_Load() { FitToScreen(); }

void FrmChangePass::cmdOK_Click() {
  AppContext& app = App();
  std::optional<std::string> old = password::Stored(app);
  if (!old) {
    app.forms.Close(*this);
    return;
  }
  Control& oldBox = *old_;
  Control& newBox = *new_;
  Control& again = *again_;
  if (oldBox.text != *old) {
    oldBox.text.clear();
    Changed();
    app.Message("Incorrect password!", MsgIcon::Information, MsgButtons::Ok, kAppTitle);
    return;
  }
  if (newBox.text != again.text) {
    password::ReportMismatch(*this, newBox, again);
    return;
  }
  if (newBox.text.empty() || again.text.empty()) {
    app.Message("You cannot set a blank password!", MsgIcon::Exclamation, MsgButtons::Ok, kAppTitle);
    return;
  }
  // As when creating: what cannot be stored as typed leaves the old password in place.
  if (!password::Store(app, again.text)) return;
  app.Message("Password successfully changed.", MsgIcon::Information, MsgButtons::Ok, kAppTitle);
  app.forms.Close(*this);
}

}  // namespace bt
