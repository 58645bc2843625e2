#pragma once
#include <string>
#include <string_view>

#include "kit/app.h"
#include "platform/service_control.h"
#include "ui/form.h"

namespace bt {

// What every window of the program shares: the application it belongs to, scaling to
// the screen, its own service component with the WMI check, the message dialog, and
// bringing the main window back when a page opened from it closes.
class Page : public Form {
 public:
  enum class Return { ToMainWindow, Nowhere };

  Page(AppContext& app, std::string name, std::string caption, Return onUnload = Return::ToMainWindow);

  AppContext& App() const { return app_; }

  // Scales the window when it loads; windows with more to do override and call FitToScreen.
  void Form_Load() override { FitToScreen(); }
  // Brings the main window back (when this window returns to it).
  void Form_Unload() override;

  // Scales the window and its controls to the screen, measuring At96Dpi.
  void FitToScreen();
  // Makes sure the WMI service runs, through this window's service component.
  void CheckWMI();
  void StartWMI();
  ServiceControl& ctlService1() { return ctlService1_; }

  MsgResult Message(std::string_view text, MsgIcon icon = MsgIcon::None, MsgButtons buttons = MsgButtons::Ok,
                    std::string_view title = kAppTitle, bool systemModal = false) {
    return app_.Message(text, icon, buttons, title, systemModal);
  }
  // Closes this window as its Close button does.
  void CloseWindow() { app_.forms.Close(*this); }

 private:
  AppContext& app_;
  ServiceControl ctlService1_;
  Return onUnload_;
};

// Shows the main window again after a page it opened has closed (never while the program
// is ending: a closed main window stays closed).
void ShowMainWindowAgain(AppContext& app);

// Registers a window class with the session's windows, under the name it gives itself.
template <NamedWindow T>
void RegisterWindow(AppContext& app) {
  app.forms.Register<T>([&app] { return std::make_unique<T>(app); });
}

}  // namespace bt
