#include "platform/sim/sim_shell.h"

#include <gtest/gtest.h>

#include "../conformance/file_pattern_cases.h"
#include "platform/text.h"

namespace bt::sim {
namespace {

TEST(MatchFileSpec, SharedCaseTable) {
  for (const auto& c : conformance::kFilePatternCases)
    EXPECT_EQ(MatchFileSpec(c.name, c.pattern), c.expected) << "'" << c.name << "' against '" << c.pattern << "'";
}

TEST(MatchFileSpec, ManyStarsStayFast) {
  std::string name(200, 'a');
  EXPECT_FALSE(MatchFileSpec(name, "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b"));
  EXPECT_TRUE(MatchFileSpec(name + "b", "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b"));
}

class SimShellTest : public testing::Test {
 protected:
  void SetUp() override {
    files.AddDrive('C');
    ASSERT_EQ(files.AddFile("C:\\Temp\\a.tmp", "a"), kOk);
    ASSERT_EQ(files.AddFile("C:\\Temp\\b.tmp", "b"), kOk);
    ASSERT_EQ(files.AddFile("C:\\Temp\\keep.txt", "k"), kOk);
    ASSERT_EQ(files.AddFile("C:\\Temp\\Tree\\x.dat", "x"), kOk);
    ASSERT_EQ(files.AddFile("C:\\Temp\\Tree\\Inner\\y.dat", "y"), kOk);
    ASSERT_EQ(files.AddFile("C:\\Users\\Admin\\precious.doc", "p"), kOk);
    ASSERT_EQ(files.AddJunction("C:\\Temp\\Tree\\Link", "C:\\Users\\Admin"), kOk);
  }
  SimFiles files;
  SimRegistry reg{false};
  SimShell shell{files, reg};
};

TEST_F(SimShellTest, RunLogsEveryCommandAndGivesItsExitCode) {
  shell.SetExitCode("netsh firewall reset", 7);
  std::uint32_t code = 99;
  EXPECT_EQ(shell.Run("netsh firewall reset", true, WindowStyle::Hidden, &code), kOk);
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(shell.Run("ipconfig /flushdns", true, WindowStyle::Normal, &code), kOk);
  EXPECT_EQ(code, 0u);
  code = 99;
  EXPECT_EQ(shell.Run("cmd.exe /c powercfg -h on", false, WindowStyle::Hidden, &code), kOk);
  EXPECT_EQ(code, 99u);  // nothing to report without waiting
  ASSERT_EQ(shell.Commands().size(), 3u);
  EXPECT_EQ(shell.Commands()[2].commandLine, "cmd.exe /c powercfg -h on");
  EXPECT_FALSE(shell.Commands()[2].wait);
  EXPECT_EQ(shell.Commands()[2].style, WindowStyle::Hidden);
}

TEST_F(SimShellTest, RegeditSilentImportChangesTheRegistry) {
  const std::string reg1 =
      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Imported]\r\n\"Name\"=\"v\"\r\n";
  ASSERT_EQ(files.AddFile("C:\\Temp\\My Tweaks.reg", reg1), kOk);
  ASSERT_EQ(files.AddFile("C:\\Temp\\bad.reg", "not a registry file"), kOk);
  struct Case {
    const char* line;
    std::uint32_t code;
    bool imported;
  };
  const Case cases[] = {
      {"regedit.exe /s \"C:\\Temp\\My Tweaks.reg\"", 0, true},
      {"REGEDIT /S \"c:\\temp\\my tweaks.reg\"", 0, true},
      {"C:\\Windows\\regedit.exe -s \"C:\\Temp\\My Tweaks.reg\"", 0, true},
      {"regedit.exe /s C:\\Temp\\missing.reg", 1, false},
      {"regedit.exe /s C:\\Temp\\bad.reg", 1, false},
      {"regedit.exe \"C:\\Temp\\My Tweaks.reg\"", 0, false},  // without /s the user would be asked
      {"regedit.exe /e C:\\Temp\\out.reg HKEY_CURRENT_USER", 0, false},
      {"notregedit.exe /s \"C:\\Temp\\My Tweaks.reg\"", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    (void)reg.DeleteTree("HKCU\\Software\\Imported");
    std::uint32_t code = 99;
    EXPECT_EQ(shell.Run(c.line, true, WindowStyle::Normal, &code), kOk);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(reg.GetValuePath("HKCU\\Software\\Imported", "Name").has_value(), c.imported);
  }
  EXPECT_EQ(shell.Commands().size(), std::size(cases));
}

TEST_F(SimShellTest, PermanentDeleteByPatternAndTree) {
  EXPECT_EQ(shell.DeleteFiles("C:\\Temp\\*.tmp", kFofNoConfirmation | kFofNoErrorUi), 0);
  EXPECT_FALSE(files.Exists("C:\\Temp\\a.tmp"));
  EXPECT_FALSE(files.Exists("C:\\Temp\\b.tmp"));
  EXPECT_TRUE(files.Exists("C:\\Temp\\keep.txt"));

  // A folder goes whole, but a junction inside it is removed, never walked.
  EXPECT_EQ(shell.DeleteFiles("C:\\Temp\\Tree", kFofNoConfirmation), 0);
  EXPECT_FALSE(files.Exists("C:\\Temp\\Tree"));
  EXPECT_TRUE(files.Exists("C:\\Users\\Admin\\precious.doc"));
  EXPECT_TRUE(files.RecycleBin().empty());
}

TEST_F(SimShellTest, DeleteFailuresStopAtTheFirst) {
  ASSERT_EQ(files.AddFile("C:\\Locked\\1.tmp", "1"), kOk);
  ASSERT_EQ(files.AddFile("C:\\Locked\\2.tmp", "2", {}, kAttrArchive, true), kOk);
  ASSERT_EQ(files.AddFile("C:\\Locked\\3.tmp", "3"), kOk);
  ASSERT_EQ(files.AddFile("C:\\RO\\r.tmp", "r", {}, kAttrReadOnly), kOk);
  const std::pair<const char*, int> cases[] = {
      {"C:\\Temp\\none.tmp", 2}, {"C:\\Temp\\*.none", 2}, {"C:\\Nowhere\\*.tmp", 2},
      {"C:\\Locked\\*.tmp", 32}, {"C:\\RO", 5},           {"C:\\", 5},
  };
  for (const auto& [path, code] : cases) EXPECT_EQ(shell.DeleteFiles(path, kFofNoConfirmation), code) << path;
  EXPECT_FALSE(files.Exists("C:\\Locked\\1.tmp"));
  EXPECT_TRUE(files.Exists("C:\\Locked\\3.tmp"));
  EXPECT_TRUE(files.Exists("C:\\RO\\r.tmp"));
}

TEST_F(SimShellTest, AllowUndoSendsToTheRecycleBin) {
  EXPECT_EQ(shell.DeleteFiles("C:\\Temp\\a.tmp", kFofAllowUndo | kFofNoConfirmation | kFofSilent), 0);
  EXPECT_EQ(shell.DeleteFiles("C:\\Temp\\Tree", kFofAllowUndo), 0);
  EXPECT_FALSE(files.Exists("C:\\Temp\\a.tmp"));
  EXPECT_FALSE(files.Exists("C:\\Temp\\Tree"));
  ASSERT_EQ(files.RecycleBin().size(), 2u);
  EXPECT_EQ(files.RecycleBin()[0].originalPath, "C:\\Temp\\a.tmp");
  EXPECT_EQ(files.RecycleBin()[1].originalPath, "C:\\Temp\\Tree");
  EXPECT_TRUE(files.Exists("C:\\Users\\Admin\\precious.doc"));
}

TEST_F(SimShellTest, OpensWindowsAndSmallServices) {
  EXPECT_TRUE(shell.Open("http://www.example.com/", "", "", WindowStyle::Normal));
  EXPECT_TRUE(shell.Open("C:\\Temp\\keep.txt", "", "open", WindowStyle::Maximized));
  EXPECT_FALSE(shell.Open("C:\\Temp\\missing.html", "", "", WindowStyle::Normal));
  ASSERT_EQ(shell.Opens().size(), 3u);
  EXPECT_EQ(shell.Opens()[1].verb, "open");
  EXPECT_EQ(shell.Opens()[2].target, "C:\\Temp\\missing.html");

  shell.AddWindow("Internet Explorer");
  shell.AddWindow("Untitled - Notepad");
  EXPECT_EQ(shell.FindWindowByTitle("Untitled - Notepad"), 2u);
  EXPECT_EQ(shell.FindWindowByTitle("untitled - notepad"), 2u);
  EXPECT_EQ(shell.FindWindowByTitle("Notepad"), 0u);

  shell.SetSpecialFolder(5, "C:\\Users\\Admin\\Documents");
  EXPECT_EQ(shell.SpecialFolder(5), "C:\\Users\\Admin\\Documents");
  EXPECT_FALSE(shell.SpecialFolder(10).has_value());

  EXPECT_EQ(shell.RestartDialog(0, "Restart now?", 2), 0);
  ASSERT_EQ(shell.Restarts().size(), 1u);
  EXPECT_EQ(shell.Restarts()[0].prompt, "Restart now?");

  void* cookie = nullptr;
  EXPECT_TRUE(shell.DisableFsRedirection(&cookie));
  EXPECT_TRUE(shell.RedirectionDisabled());
  EXPECT_TRUE(shell.RevertFsRedirection(cookie));
  EXPECT_FALSE(shell.RedirectionDisabled());
}

}  // namespace
}  // namespace bt::sim
