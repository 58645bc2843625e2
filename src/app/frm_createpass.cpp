#include "app/frm_createpass.h"

#include "app/password_windows.h"
#include "kit/app.h"

namespace bt {

FrmCreatePass::FrmCreatePass(AppContext& app) : Page(app, kName, "Create Password", Return::Nowhere) {
  password::AddPasswordRow(*this, 0, "lblLabels", 0, "Type password", "txtUserName");
  password::AddPasswordRow(*this, 1, "lblLabels", 1, "Retype password", "txtPassword");
  password::AddButtons(*this, 1320);
  Get("cmdOK").events["Click"] = [this] { cmdOK_Click(); };
  Get("cmdCancel").events["Click"] = [this] { App().forms.Close(*this); };
  first_ = &Get("txtUserName");
  second_ = &Get("txtPassword");
}

void FrmCreatePass::Form_Load() { FitToScreen(); }

void FrmCreatePass::cmdOK_Click() {
  AppContext& app = App();
  Control& first = *first_;
  Control& second = *second_;
  if (first.text != second.text) {
    password::ReportMismatch(*this, first, second);
    return;
  }
  // A password that cannot be stored as typed is not stored at all: the window stays
  // open, the program stays as it was.
  if (!password::Store(app, second.text)) return;
  app.Message("Password successfully set.", MsgIcon::Information, MsgButtons::Ok, kAppTitle);
  app.forms.Close(*this);
}

}  // namespace bt
