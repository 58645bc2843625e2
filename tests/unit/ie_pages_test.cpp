// The browser pages where a scenario cannot reach: which table each page is built from
// under each IE version, and the startup-mode window under a version it does not know
// (the Internet Explorer page offers it only for 8 and 9).
#include <gtest/gtest.h>

#include "kit/app.h"
#include "platform/sim/sim_machine.h"
#include "program/all_windows.h"
#include "security/frm_ie2.h"
#include "security/frm_inprivate.h"
#include "security/windows.h"
#include "ui/headless/headless_ui.h"

namespace bt {
namespace {

constexpr const char* kPrivacIE = "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Safety\\PrivacIE";

// Builds a simulated machine from the vista-x64 image, a change gate over it and an app with every
// window registered, with the session's IE major version set so each page picks its table for that
// version. Members are destroyed in reverse order, so app goes before the ui, session and gate it
// was built on.
struct Browser {
  explicit Browser(int ieMajorVersion) {
    auto loaded = sim::LoadMachineImage(std::string(BT_MACHINES_DIR) + "/vista-x64");
    // std::get throws std::bad_variant_access if the image did not load into a machine, which
    // fails the test at construction.
    sim = std::move(std::get<std::unique_ptr<sim::SimMachine>>(loaded));
    gate = std::make_unique<ChangeGate>(sim->machine(), RegistryLayout{true, true});
    session.registryView = RegistryView::For(true);
    session.ieMajorVersion = ieMajorVersion;
    app = std::make_unique<AppContext>(*gate, session, ui);
    RegisterAllWindows(*app);
  }
  // Forms are unloaded while the app and the objects it refers to are still alive.
  ~Browser() { app->forms.UnloadAll(); }
  std::unique_ptr<sim::SimMachine> sim;
  std::unique_ptr<ChangeGate> gate;
  Session session;
  HeadlessUi ui;
  std::unique_ptr<AppContext> app;
};

TEST(IEPages, EachListedTableIsWhatItsPageIsBuiltFromUnderItsVersion) {
  // Each table is loaded under the version IEMajorVersionFor gives it, and the page must hold that
  // very object: the comparison is by address, not by contents.
  for (const tweaks::TweakPageTable* t : security::AllSecurityTables()) {
    SCOPED_TRACE(t->window + " " + t->caption);
    Browser b(security::IEMajorVersionFor(*t));
    auto& page = dynamic_cast<tweaks::TweakPage&>(b.app->forms.Load(t->window));
    EXPECT_EQ(&page.Table(), t);
  }
  // The SmartScreen form serves every version but 7.
  for (int v : {0, 1, 6, 8, 9}) EXPECT_EQ(&security::IE2Table(v), &security::SmartScreenTable()) << v;
  // Version 7 is the one case where the form is built from the phishing filter table.
  EXPECT_EQ(&security::IE2Table(7), &security::PhishingFilterTable());
}

TEST(IEPages, StartupModeUnderAnUnknownVersionShowsDefaultsAndWritesNothing) {
  // Version 7 is not one the startup-mode page knows, since it offers that window only for 8 and
  // 9.
  Browser b(7);
  // StartMode is given a value before the page opens, so the test can show that the page neither
  // shows it in its options nor overwrites it on save.
  ASSERT_EQ(b.sim->registry.SetValuePath(kPrivacIE, "StartMode", RegValue{kRegDword, {1, 0, 0, 0}}), kOk);
  Form& page = b.app->forms.Show("frmInPrivate");
  EXPECT_EQ(page.caption, "IE 8 Startup Mode Options");
  EXPECT_EQ(page.Get("Label1").caption, "");
  EXPECT_EQ(page.Get("Option1").caption, "Enable InPrivate Startup Mode (Recommended)");
  EXPECT_EQ(page.Get("Option1").value, 0);
  EXPECT_EQ(page.Get("Option2").value, 0);
  // Picking the second option and clicking Command1 must close the form without a dialog, and the
  // stored bytes must still be the four written above.
  page.Get("Option2").value = 1;
  page.Get("Command1").Fire("Click");
  EXPECT_TRUE(b.ui.dialogs.empty());
  EXPECT_FALSE(b.app->forms.IsLoaded("frmInPrivate"));
  auto start = b.sim->registry.GetValuePath(kPrivacIE, "StartMode");
  ASSERT_TRUE(start.has_value());
  EXPECT_EQ(start->data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
}

}  // namespace
}  // namespace bt
