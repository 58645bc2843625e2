// The startup manager where the registry refuses: what a scenario cannot arrange.
#include <gtest/gtest.h>

#include <string>

#include "kit/app.h"
#include "platform/change_gate.h"
#include "platform/sim/sim_machine.h"
#include "program/all_windows.h"
#include "ui/headless/headless_ui.h"

namespace bt {
namespace {

constexpr const char* kRun = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

struct StartupManager : ::testing::Test {
  sim::SimMachine sim{false};
  ChangeGate gate{sim.machine(), RegistryLayout{false, true}};
  Session session;
  HeadlessUi ui;
  AppContext app{gate, session, ui};
  Form* page = nullptr;

  StartupManager() {
    RegisterAllWindows(app);
    EXPECT_EQ(sim.registry.SetValuePath(kRun, "Kept", RegValue{kRegSz, {'a', 0}}), kOk);
    EXPECT_EQ(sim.registry.SetValuePath(kRun, "Ticked", RegValue{kRegSz, {'b', 0}}), kOk);
    page = &app.forms.Load("frmStartupManager");
  }
  Control& List() { return page->Get("ListView1"); }
  void Choose(const char* label) {
    Control& combo = page->Get("Combo4");
    combo.text = label;
    combo.Fire("Click");
  }
};

TEST_F(StartupManager, EachColumnHeadingCarriesItsToolTip) {
  EXPECT_EQ(List().columns, (std::vector<std::string>{"Name", "Path"}));
  EXPECT_EQ(List().columnToolTips, (std::vector<std::string>{"Name of the Registry Value", "Path to the executable"}));
}

TEST_F(StartupManager, AnEntryThatCannotBeDeletedStaysListed) {
  Choose("HKCU/Run");
  ASSERT_EQ(List().items.size(), 2u);
  List().items[1].ticked = true;
  sim.registry.DenyAccess(kRun);
  ui.answers.push_back(MsgResult::No);
  page->Get("Command44").Fire("Click");
  ASSERT_EQ(List().items.size(), 2u);
  EXPECT_EQ(List().items[1].cells[0], "Ticked");
  EXPECT_TRUE(List().items[1].ticked);
}

TEST_F(StartupManager, AnAddThatCannotBeWrittenIsNotReportedAsAdded) {
  sim.registry.DenyAccess(kRun);
  ui.inputAnswers.push_back(std::string("Tool"));
  ui.fileAnswers.push_back(std::string("C:\\Windows\\notepad.exe"));
  ui.answers = {MsgResult::No, MsgResult::Yes};
  page->Get("Command7").Fire("Click");
  ASSERT_EQ(ui.dialogs.size(), 3u);
  EXPECT_EQ(ui.dialogs[2].request.icon, MsgIcon::Exclamation);
  EXPECT_EQ(ui.dialogs[2].request.text,
            "Your item could not be added to the startup area of the registry (error 5).");
  EXPECT_FALSE(sim.registry.GetValuePath(kRun, "Tool"));
}

}  // namespace
}  // namespace bt
