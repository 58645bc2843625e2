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
#include "security/windows.h"
#include "services/windows.h"
#include "startup/windows.h"
#include "tweaks/windows.h"

namespace bt {

void RegisterAppWindows(AppContext& app) {
  // Every page a widget opens exists: a page this build lacks opens as a placeholder,
  // which a real window registered after it replaces.
  for (const MainWidget& w : MainWidgets()) {
    if (w.window[0] == '\0') continue;
    std::string name = w.window, caption = w.windowCaption;
    app.forms.RegisterAs(name, [&app, name, caption] { return std::make_unique<FrmPlaceholder>(app, name, caption); });
  }
  // Windows a page opens beside itself; closing one leaves that page as it is.
  static constexpr const char* kOpenedByPages[][2] = {
      {"IE3", "More IE Tweaks"},  // from the Miscellaneous page
  };
  for (const auto& [window, title] : kOpenedByPages) {
    std::string name = window, caption = title;
    app.forms.RegisterAs(name, [&app, name, caption] {
      return std::make_unique<FrmPlaceholder>(app, name, caption, Page::Return::Nowhere);
    });
  }

  RegisterWindow<FrmMain>(app);
  RegisterWindow<FrmLogin>(app);
  RegisterWindow<FrmCreatePass>(app);
  RegisterWindow<FrmChangePass>(app);
  RegisterWindow<FrmRemovePass>(app);
  RegisterWindow<FrmAbout>(app);
  RegisterWindow<FrmControl>(app);
  RegisterWindow<FrmProgress>(app);
  RegisterWindow<FrmSysRestore>(app);

  tweaks::RegisterWindows(app);
  security::RegisterWindows(app);
  services::RegisterWindows(app);
  startup::RegisterWindows(app);
}

}  // namespace bt
