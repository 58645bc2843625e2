#include "app/windows.h"

#include "app/app.h"
#include "app/frm_about.h"
#include "app/frm_changepass.h"
#include "app/frm_control.h"
#include "app/frm_createpass.h"
#include "app/frm_login.h"
#include "app/frm_main.h"
#include "app/frm_placeholder.h"
#include "app/frm_progress.h"
#include "app/frm_removepass.h"
#include "app/frm_sysrestore.h"

namespace bt {

namespace {

template <class T>
void Add(Forms& forms, const char* name) {
  forms.Register(name, [](AppContext& app) { return std::make_unique<T>(app); });
}

}  // namespace

void RegisterAppWindows(Forms& forms) {
  // Every page a widget opens exists: a page this build lacks opens as a placeholder,
  // which a real window registered after it replaces.
  for (const MainWidget& w : MainWidgets()) {
    if (w.window[0] == '\0') continue;
    std::string name = w.window, caption = w.windowCaption;
    forms.Register(name, [name, caption](AppContext& app) {
      return std::make_unique<FrmPlaceholder>(app, name, caption);
    });
  }

  Add<FrmMain>(forms, "frmmain");
  Add<FrmLogin>(forms, "frmLogin");
  Add<FrmCreatePass>(forms, "frmcreatepass");
  Add<FrmChangePass>(forms, "frmchangepass");
  Add<FrmRemovePass>(forms, "frmremovepass");
  Add<FrmAbout>(forms, "frmAbout");
  Add<FrmControl>(forms, "frmControl");
  Add<FrmProgress>(forms, "frmprogress");
  Add<FrmSysRestore>(forms, "FRMsysRestore");
}

}  // namespace bt
