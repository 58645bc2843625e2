// The tweak page engine's run-wide rules, on a page loaded without showing it as the
// auto tuner loads it.
#include <gtest/gtest.h>

#include "kit/app.h"
#include "kit/tweak_page.h"
#include "platform/change_gate.h"
#include "platform/sim/sim_machine.h"
#include "program/all_windows.h"
#include "tweaks/frm_performance.h"
#include "ui/headless/headless_ui.h"

namespace bt::tweaks {
namespace {

constexpr const char* kMemory = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management";

struct TweakEngine : ::testing::Test {
  sim::SimMachine sim{false};
  ChangeGate gate{sim.machine(), RegistryLayout{false, true}};
  Session session;
  HeadlessUi ui;
  AppContext app{gate, session, ui};

  TweakEngine() {
    RegisterAllWindows(app);
    EXPECT_EQ(sim.registry.CreateKeyPath(kMemory), kOk);
    MemoryStatus m;
    m.totalPhys = 300ull << 20;
    sim.facts.memory = m;
  }
};

TEST_F(TweakEngine, QuietModeSilencesTheConfirmationButNotTheQuestion) {
  auto& page = app.forms.Load<FrmPerformance>();
  EXPECT_FALSE(page.visible);
  session.quietMode = true;
  page.SetBox(page.Binding("Check2(1)"), true);
  ui.answers.push_back(MsgResult::No);
  page.Save();
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].request.title, "Disable Paging of Kernel Setting");
  EXPECT_FALSE(page.IsSet(page.Binding("Check2(1)")));
  EXPECT_TRUE(session.restartPending);
  EXPECT_TRUE(ui.answers.empty());
}

TEST_F(TweakEngine, AHiddenPageShownLaterKeepsWhatItHoldsWithoutReadingAgain) {
  auto& page = app.forms.Load<FrmPerformance>();
  page.Recommend();
  EXPECT_TRUE(page.IsSet(page.Binding("Check22")));
  // Recommend writes nothing; only the WMI check may try to start its service.
  for (const ChangeRecord& r : gate.All()) EXPECT_TRUE(std::holds_alternative<ServiceChange>(r)) << ChangeText(r);
  app.forms.Show("frmPerformance");
  EXPECT_TRUE(page.visible);
  EXPECT_TRUE(page.IsSet(page.Binding("Check22")));  // not read back from the machine, where it is clear
}

TEST_F(TweakEngine, AnEmptyPageOpensAllCleared) {
  // A machine without any of the page's keys: every read fails, nothing shows set.
  auto& page = app.forms.Load<FrmPerformance>();
  for (const TweakBinding& b : page.Table().bindings) {
    SCOPED_TRACE(b.FullName());
    EXPECT_EQ(page.Bound(b).value, 0);
    EXPECT_EQ(page.Bound(b).text, "");
  }
}

TEST_F(TweakEngine, ANameTheTableDoesNotHaveFailsTheBuildOfThePage) {
  const struct {
    const char* label;
    std::function<void(TweakPageTable&)> spoil;
    const char* error;
  } cases[] = {
      {"save step", [](TweakPageTable& t) { t.save.push_back(Write({"Check1(4)"})); },
       "frmPerformance: a save step names Check1(4), which is none of its bindings"},
      {"question", [](TweakPageTable& t) { t.save.push_back(Ask("Check9", "T", {})); },
       "frmPerformance: a question of Save names Check9, which is none of its bindings"},
      {"recommended", [](TweakPageTable& t) { t.recommendSets.push_back("Check1(24)"); },
       "frmPerformance: the recommended pattern names Check1(24), which is none of its bindings"},
      {"text box", [](TweakPageTable& t) { t.save.push_back(Always({DwordFromText(HKLM, "K", "V", "Text9")})); },
       "frmPerformance: a save step names Text9, which the page does not have"},
      {"button", [](TweakPageTable& t) { t.buttons.push_back({"Command9", "Go", "", TweakButton::Role::Action, ""}); },
       "frmPerformance: the button Command9 has no handler"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TweakPageTable table = PerformanceTable();
    c.spoil(table);
    try {
      TweakPage page(app, table);
      ADD_FAILURE() << "built";
    } catch (const std::logic_error& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
}

// A page's own code names its bindings once, as members looked up when it is built.
struct PageWithItsOwnCode : TweakPage {
  PageWithItsOwnCode(AppContext& app, const TweakPageTable& t) : TweakPage(app, t) {}
  const TweakBinding& box = Binding("Check2(9)");
};

TEST_F(TweakEngine, ANameThePagesCodeLooksUpFailsTheBuildOfThePage) {
  try {
    PageWithItsOwnCode page(app, PerformanceTable());
    ADD_FAILURE() << "built";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "frmPerformance: the page's code names Check2(9), which is none of its bindings");
  }
}

TEST(ShownCaption, AmpersandsAndTrailingBlanks) {
  EXPECT_EQ(ShownCaption("Start Menu && Taskbar "), "Start Menu & Taskbar");
  EXPECT_EQ(ShownCaption("A&&&&B"), "A&&B");
  EXPECT_EQ(ShownCaption(""), "");
}

TEST(TypedNumber, DecimalOnly) {
  EXPECT_EQ(TypedNumber("1024"), 1024.0);
  EXPECT_EQ(TypedNumber("  1024.6 "), 1024.6);
  EXPECT_EQ(TypedNumber("-5"), -5.0);
  EXPECT_EQ(TypedNumber("+.5"), 0.5);
  EXPECT_EQ(TypedNumber("7."), 7.0);
  for (const char* bad : {"", " ", "10,000", "0x400", "1e30", "1e3", "inf", "nan", "1.2.3", "-", ".", "12a", "1 2",
                          "--1", "&H400"})
    EXPECT_FALSE(TypedNumber(bad)) << bad;
}

TEST(TypedDword, RoundedIntoTheRangeOfADword) {
  EXPECT_EQ(TypedDword("1024.6"), 1025u);
  EXPECT_EQ(TypedDword("2.5"), 2u);  // a half to the even neighbour
  EXPECT_EQ(TypedDword("3.5"), 4u);
  EXPECT_EQ(TypedDword("0"), 0u);
  EXPECT_EQ(TypedDword("-0.4"), 0u);
  EXPECT_EQ(TypedDword("4294967295"), 4294967295u);
  EXPECT_EQ(TypedDword("4294967295.4"), 4294967295u);
  for (const char* bad : {"99999999999", "-5", "-0.6", "4294967295.5", "4294967296", "0x400", "1e30", "10,000", "",
                          "999999999999999999999999999999999999999999999999999999999999999999999999999999999999"})
    EXPECT_FALSE(TypedDword(bad)) << bad;
}

}  // namespace
}  // namespace bt::tweaks
