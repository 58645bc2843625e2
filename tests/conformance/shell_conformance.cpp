// Shell calls: commands with exit codes, deletes to the Recycle Bin and for good,
// file-pattern matching, special folders, placing another program's window.
#include <cstdlib>
#include <optional>
#include <vector>

#include "backend.h"
#include "file_pattern_cases.h"
#include "platform/name_pattern.h"
#include "platform/sim/sim_shell.h"
#include "platform/text.h"

namespace bt::conformance {
namespace {

constexpr std::uint32_t kQuietDelete = kFofNoConfirmation | kFofSilent | kFofNoErrorUi;

bool Exists(Files& files, const std::string& path) {
  std::uint32_t a = 0;
  return files.GetAttributes(path, &a) == kOk;
}

TEST(Shell, RunWaitsAndGivesTheExitCode) {
  Backend b;
  b.ExpectCommand("cmd /c exit 7", 7);
  b.ExpectCommand("cmd /c exit 0", 0);
  Shell& shell = b.machine().shell;
  std::uint32_t code = 99;
  ASSERT_EQ(shell.Run("cmd /c exit 7", true, WindowStyle::Hidden, &code), kOk);
  EXPECT_EQ(code, 7u);
  ASSERT_EQ(shell.Run("cmd /c exit 0", true, WindowStyle::Normal, &code), kOk);
  EXPECT_EQ(code, 0u);
  code = 99;
  EXPECT_EQ(shell.Run("cmd /c exit 7", false, WindowStyle::Hidden, &code), kOk);
  EXPECT_EQ(code, 99u) << "no exit code without waiting";
}

TEST(Shell, RunOfAMissingProgramFails) {
  Backend b;
  if (!kWin32Backend) GTEST_SKIP() << "the simulated shell logs every command and starts none";
  std::uint32_t code = 99;
  EXPECT_EQ(b.machine().shell.Run("brisktune-no-such-program.exe /x", true, WindowStyle::Hidden, &code),
            kFileNotFound);
  EXPECT_EQ(code, 99u);
}

TEST(Shell, DeleteToTheRecycleBinLeavesTheFolder) {
  Backend b;
  Files& files = b.machine().files;
  // The test script looks for this name in the scratch home's Trash afterwards.
  const std::string path = b.scratchFolder + "\\bt-recycled-conformance.txt";
  ASSERT_EQ(files.WriteFile(path, "keep me"), kOk);
  EXPECT_EQ(b.machine().shell.DeleteFiles(path, kFofAllowUndo | kQuietDelete), 0);
  EXPECT_FALSE(Exists(files, path));
  if (auto recycled = b.WasRecycled(path)) {
    EXPECT_TRUE(*recycled);
  }
}

TEST(Shell, DeleteForGoodTakesAWholeTree) {
  Backend b;
  Files& files = b.machine().files;
  const std::string top = b.scratchFolder + "\\tree";
  ASSERT_EQ(files.CreateFolder(top), kOk);
  ASSERT_EQ(files.CreateFolder(top + "\\inner"), kOk);
  ASSERT_EQ(files.WriteFile(top + "\\a.tmp", "a"), kOk);
  ASSERT_EQ(files.WriteFile(top + "\\inner\\b.log", "b"), kOk);
  EXPECT_EQ(b.machine().shell.DeleteFiles(top, kQuietDelete), 0);
  EXPECT_FALSE(Exists(files, top));
  EXPECT_TRUE(Exists(files, b.scratchFolder));
  if (auto recycled = b.WasRecycled(top)) {
    EXPECT_FALSE(*recycled);
  }
}

TEST(Shell, DeleteByPatternTakesOnlyTheMatches) {
  Backend b;
  Files& files = b.machine().files;
  ASSERT_EQ(files.WriteFile(b.scratchFolder + "\\one.tmp", "1"), kOk);
  ASSERT_EQ(files.WriteFile(b.scratchFolder + "\\two.TMP", "2"), kOk);
  ASSERT_EQ(files.WriteFile(b.scratchFolder + "\\keep.txt", "3"), kOk);
  EXPECT_EQ(b.machine().shell.DeleteFiles(b.scratchFolder + "\\*.tmp", kQuietDelete), 0);
  EXPECT_FALSE(Exists(files, b.scratchFolder + "\\one.tmp"));
  EXPECT_FALSE(Exists(files, b.scratchFolder + "\\two.TMP"));
  EXPECT_TRUE(Exists(files, b.scratchFolder + "\\keep.txt"));
}

TEST(Shell, DeleteOfAMissingFileFails) {
  Backend b;
  EXPECT_EQ(b.machine().shell.DeleteFiles(b.scratchFolder + "\\absent.txt", kQuietDelete), 2);
}

TEST(Shell, MatchSpecAgreesWithOurMatcher) {
  Backend b;
  Shell& shell = b.machine().shell;
  for (const auto& c : kFilePatternCases) {
    EXPECT_EQ(shell.MatchSpec(c.name, c.pattern), c.expected) << '"' << c.name << "\" ~ \"" << c.pattern << '"';
    EXPECT_EQ(sim::MatchFileSpec(c.name, c.pattern), c.expected) << '"' << c.name << "\" ~ \"" << c.pattern << '"';
    EXPECT_EQ(NamePattern(c.pattern).Matches(c.name), c.expected) << '"' << c.name << "\" ~ \"" << c.pattern << '"';
  }
}

TEST(Shell, SpecialFolders) {
  Backend b;
  Shell& shell = b.machine().shell;
  const std::string windows = b.machine().files.WindowsFolder();
  b.SetSpecialFolder(0x24, windows);  // CSIDL_WINDOWS
  auto w = shell.SpecialFolder(0x24);
  ASSERT_TRUE(w);
  EXPECT_TRUE(IEquals(*w, windows)) << *w << " vs " << windows;
  for (int csidl : {0x01, 0x03, 0x04})  // Internet, Control Panel, Printers
    EXPECT_EQ(shell.SpecialFolder(csidl), std::nullopt) << "a virtual folder has no path: " << csidl;
}

// Where the shell has a folder, and whether it has a path: a path, a virtual folder, or
// none at all on this Windows (the two start-menu folders of old shells).
TEST(Shell, LocatesSpecialFolders) {
  Backend b;
  Shell& shell = b.machine().shell;
  const std::string windows = b.machine().files.WindowsFolder();
  b.SetSpecialFolder(0x24, windows);  // CSIDL_WINDOWS
  for (int csidl : {0x0a, 0x11}) b.SetVirtualSpecialFolder(csidl);  // Recycle Bin, My Computer
  const struct {
    int csidl;
    bool exists;
    bool hasPath;
  } cases[] = {{0x24, true, true}, {0x0a, true, false}, {0x11, true, false}, {0x1d, false, false}, {0x1e, false, false}};
  for (const auto& c : cases) {
    SpecialFolderPlace p = shell.LocateSpecialFolder(c.csidl);
    EXPECT_EQ(p.exists, c.exists) << c.csidl;
    EXPECT_EQ(!p.path.empty(), c.hasPath) << c.csidl << ": " << p.path;
  }
  EXPECT_TRUE(IEquals(shell.LocateSpecialFolder(0x24).path, windows));
}

TEST(Shell, NoWindowHasAnUnlikelyTitle) {
  Backend b;
  EXPECT_EQ(b.machine().shell.FindWindowByTitle("Brisktune conformance: no such window"), 0u);
}

// CentreWindow keeps the size and puts a box of the window's client size in the middle of
// the screen, each half rounded to the even neighbour: a bare window is centred exactly, a
// framed one sits off by half its frame. Odd sizes check both roundings.
TEST(Shell, CentreWindowMovesAWindowToTheMiddle) {
  Backend b;
  Shell& shell = b.machine().shell;
  auto half = [](int whole) { return whole % 4 == 1 ? whole / 2 : (whole + 1) / 2; };  // x.5 to even
  struct Case {
    const char* title;
    int width, height;
    bool framed;
  };
  const Case cases[] = {{"Brisktune conformance: bare window", 301, 203, false},
                        {"Brisktune conformance: framed window", 400, 253, true}};
  std::vector<std::string> titles;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::uintptr_t window = b.OpenWindow(c.title, c.width, c.height, c.framed);
    ASSERT_NE(window, 0u);
    ASSERT_EQ(shell.FindWindowByTitle(c.title), window);
    std::optional<Backend::WindowPlace> before = b.PlaceOf(window);
    EXPECT_TRUE(shell.CentreWindow(window));
    titles.push_back(c.title);
    std::optional<Backend::WindowPlace> after = b.PlaceOf(window);
    if (!after) continue;  // the sim places nothing; it logs the call (below)
    ASSERT_TRUE(before);
    EXPECT_EQ(after->width, before->width);
    EXPECT_EQ(after->height, before->height);
    EXPECT_EQ(after->left, half(after->screenWidth - c.width));
    EXPECT_EQ(after->top, half(after->screenHeight - c.height));
    if (!c.framed) {
      EXPECT_LE(std::abs(2 * after->left + after->width - after->screenWidth), 1);
      EXPECT_LE(std::abs(2 * after->top + after->height - after->screenHeight), 1);
    }
  }
  if (std::optional<std::vector<std::string>> log = b.CentredTitles()) {
    EXPECT_EQ(*log, titles);
  }
  EXPECT_FALSE(shell.CentreWindow(0));
}

}  // namespace
}  // namespace bt::conformance
