// The tweak pages beyond what their scenarios tell: the policy and security pages confirm
// whatever the auto tuner's quiet mode says, and every page fits the screen it is laid out for.
#include <gtest/gtest.h>

#include <string>

#include "kit/app.h"
#include "kit/tweak_page.h"
#include "platform/change_gate.h"
#include "platform/sim/sim_machine.h"
#include "program/all_windows.h"
#include "security/windows.h"
#include "tweaks/windows.h"
#include "ui/headless/headless_ui.h"

namespace bt {
namespace {

struct TweakPages : ::testing::Test {
  sim::SimMachine sim{false};
  ChangeGate gate{sim.machine(), RegistryLayout{false, true}};
  Session session;
  HeadlessUi ui;
  AppContext app{gate, session, ui};

  TweakPages() { RegisterAllWindows(app); }
};

TEST_F(TweakPages, PolicyPagesConfirmEvenInQuietMode) {
  struct Case {
    const char* window;
    const char* save;
    const char* confirmation;
  };
  const Case cases[] = {
      {"frmStartMenu", "Command51", "Start Menu and Taskbar settings have been saved to the registry."},
      {"frmDesktop", "Command53", "Desktop and Explorer settings have been saved to the registry."},
      {"frmControlPanel", "Command54", "Control Panel settings have been saved to the registry."},
      {"frmUAC", "Command29", "User Account Control settings have been saved to the registry."},
      {"frmLoginAuth", "Command55", "Login and Authentication settings have been saved to the registry."},
      {"frmSystem", "Command52", "System security settings have been saved to the registry."},
      {"frmLockDown", "Command1", "ZevevArarod settings have been saved to the registry."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    session.quietMode = true;
    session.restartPending = false;
    ui.dialogs.clear();
    Form& page = app.forms.Load(c.window);
    page.Get(c.save).Fire("Click");
    ASSERT_EQ(ui.dialogs.size(), 1u);
    // On this empty machine a box that reads set from a missing value is named after it.
    EXPECT_EQ(ui.dialogs[0].request.text.substr(0, std::string(c.confirmation).size()), c.confirmation);
    EXPECT_TRUE(session.restartPending);
    // ZevevArarod's Save closes the page itself.
    if (app.forms.IsLoaded(c.window)) {
      EXPECT_TRUE(app.forms.Close(page));
    }
  }
}

TEST_F(TweakPages, EveryPageFitsTheDesignScreen) {
  // 1024 by 768 pixels at 15 twips a pixel, before any scaling.
  auto tables = tweaks::AllTweakTables();
  for (const tweaks::TweakPageTable* t : security::AllSecurityTables()) tables.push_back(t);
  for (const tweaks::TweakPageTable* t : tables) {
    SCOPED_TRACE(t->window);
    tweaks::TweakPage page(app, *t);
    EXPECT_LE(page.width, 1024 * 15);
    EXPECT_LE(page.height, 768 * 15);
  }
}

}  // namespace
}  // namespace bt
