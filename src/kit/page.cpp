/*
 * Implements the shared window base: the page's service component is built from the machine's
 * services, scaling and WMI checks go to shared helpers, and unloading brings the main window back
 * when the page was opened from it.
 */
#include "kit/page.h"

#include "kit/window_names.h"

#include "platform/common.h"
#include "ui/scale.h"

namespace bt {

Page::Page(AppContext& app, std::string name, std::string caption, Return onUnload)
    : Form(app.ui, std::move(name), std::move(caption)), app_(app), ctlService1_(app.machine.services),
      onUnload_(onUnload) {}

void Page::Form_Unload() {
  if (onUnload_ == Return::ToMainWindow) ShowMainWindowAgain(app_);
}

void Page::FitToScreen() { bt::FitToScreen(*this, app_.machine.facts, &app_.session.at96Dpi); }

void Page::CheckWMI() { bt::CheckWMI(ctlService1_); }

void Page::StartWMI() { bt::StartWMI(ctlService1_); }

void ShowMainWindowAgain(AppContext& app) {
  Form* main = app.forms.Loaded(windows::kMain);
  // A main window that is no longer loaded is not reopened.
  if (main == nullptr) return;
  app.forms.Show(windows::kMain);
  main->Changed();
}

}  // namespace bt
