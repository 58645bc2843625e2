// The disk-usage counts and texts, and the shared-DLL cleaner where the registry refuses:
// what the scenarios cannot show.
#include <gtest/gtest.h>

#include <string>

#include "diskusage/disk_usage.h"
#include "kit/app.h"
#include "platform/change_gate.h"
#include "platform/sim/sim_machine.h"
#include "program/all_windows.h"
#include "ui/headless/headless_ui.h"

namespace bt {
namespace {

using diskusage::SizeText;

// Sizes up to and including 1024 MB stay in MB; one byte more switches to GB. sep is the decimal
// separator used in the text.
TEST(DiskUsage, SizeTexts) {
  constexpr std::uint64_t kMB = 1024ull * 1024, kGB = kMB * 1024;
  struct Case {
    std::uint64_t bytes;
    const char* sep;
    const char* text;
  } cases[] = {
      {0, ".", "0.00 MB)"},
      {kMB / 8, ".", "0.13 MB)"},            // 0.125: a half rounds up
      {kMB / 8 - 1, ".", "0.12 MB)"},
      {kGB - 1, ".", "1024.00 MB)"},
      {kGB, ".", "1024.00 MB)"},
      {kGB + 1, ".", "1.00 GB)"},
      {kGB + kGB / 2, ",", "1,50 GB)"},
      {5000000000ull, ".", "4.66 GB)"},      // past 32 bits
      {~0ull, ".", "17179869184.00 GB)"},
  };
  for (const Case& c : cases) EXPECT_EQ(SizeText(c.bytes, c.sep), c.text) << c.bytes;
}

TEST(DiskUsage, CountTalliesTheTreeAndStopsWhenAsked) {
  sim::SimMachine sim{false};
  sim::SimFiles& f = sim.files;
  // The explicit size of 5000000000 stands in for the empty content, so the tally needs a 64-bit
  // total.
  ASSERT_EQ(f.AddFile("E:\\T\\a.bin", "", 5000000000ull), kOk);
  ASSERT_EQ(f.AddFile("E:\\T\\sub\\b.bin", "abc"), kOk);
  ASSERT_EQ(f.AddFolder("E:\\T\\sub\\empty"), kOk);
  // The junction points back to the drive root. Following it would loop, so it may be counted as
  // an entry only and never entered.
  ASSERT_EQ(f.AddJunction("E:\\T\\up", "E:\\"), kOk);
  diskusage::FolderTally tally;
  ASSERT_TRUE(diskusage::CountFolderTree(f, "E:\\T\\", &tally, [] { return true; }));
  EXPECT_EQ(tally.files, 2u);
  EXPECT_EQ(tally.bytes, 5000000003ull);
  EXPECT_EQ(tally.entries, 5u) << "a.bin, sub, b.bin, empty and the junction itself";

  int asked = 0;
  diskusage::FolderTally part;
  // The second answer of no stops the walk, which returns false with one entry counted by then.
  EXPECT_FALSE(diskusage::CountFolderTree(f, "E:\\T\\", &part, [&] { return ++asked < 2; }));
  EXPECT_EQ(part.entries, 1u);

  diskusage::SizeResult size = diskusage::FolderSize(f, "E:\\T", [&] { return true; });
  ASSERT_TRUE(size.bytes);
  EXPECT_EQ(*size.bytes, 5000000003ull);
  EXPECT_TRUE(diskusage::FolderSize(f, "E:\\T", [] { return false; }).stopped);
  EXPECT_FALSE(diskusage::FolderSize(f, "E:\\Missing", [] { return true; }).bytes);
}

// The shared-DLL cleaner with a key that lets itself be read but not changed.
struct SharedDlls : ::testing::Test {
  // The key is written with the full hive name; the same string is used for the seed values, the
  // DenyAccess call and the final read.
  static constexpr const char* kKey =
      "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls";
  sim::SimMachine sim{false};
  ChangeGate gate{sim.machine(), RegistryLayout{false, true}};
  Session session;
  HeadlessUi ui;
  AppContext app{gate, session, ui};
  Form* page = nullptr;

  // The seed values go straight into the simulation, so the gate holds no record of them. All
  // windows must be registered before the page can be loaded by name.
  SharedDlls() {
    RegisterAllWindows(app);
    EXPECT_EQ(sim.registry.SetValuePath(kKey, "C:\\Gone\\a.dll", RegValue{kRegDword, {1, 0, 0, 0}}), kOk);
    EXPECT_EQ(sim.registry.SetValuePath(kKey, "C:\\Gone\\b.dll", RegValue{kRegDword, {1, 0, 0, 0}}), kOk);
    page = &app.forms.Load("frmSharedDLLs");
  }
};

TEST_F(SharedDlls, AKeyThatCannotBeChangedIsNotReportedAsCleaned) {
  // The first click lists both entries, since each names a file that is not present in the
  // simulation.
  page->Get("Command11").Fire("Click");
  ASSERT_EQ(page->Get("List1").entries.size(), 2u);
  // Access is denied only after the scan, so the key could be read for the listing but the deletes
  // are refused.
  sim.registry.DenyAccess(kKey);
  // The headless UI takes its replies to questions from this queue.
  ui.answers.push_back(MsgResult::No);
  page->Get("Command31").Fire("Click");
  ASSERT_EQ(ui.dialogs.size(), 2u);
  EXPECT_EQ(ui.dialogs[1].request.icon, MsgIcon::Exclamation);
  EXPECT_EQ(ui.dialogs[1].request.text,
            "2 of the invalid Shared DLL Registry Entries could not be removed (error 5).  They are still listed "
            "above.");
  // Both entries stay listed and the value stays in the simulation, so nothing is reported or
  // shown as removed.
  EXPECT_EQ(page->Get("List1").entries, (std::vector<std::string>{"C:\\Gone\\a.dll", "C:\\Gone\\b.dll"}));
  EXPECT_TRUE(sim.registry.GetValuePath(kKey, "C:\\Gone\\a.dll"));
}

}  // namespace
}  // namespace bt
