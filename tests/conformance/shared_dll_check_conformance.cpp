// What the shared-DLL cleaner takes for a library that is gone, and the drives the drive
// lists offer: the same answers from the simulated machine and from Windows.
#include <algorithm>
#include <cctype>
#include <functional>
#include <string>

#include "backend.h"
#include "diskusage/frm_shareddlls.h"

namespace bt::conformance {
namespace {

TEST(SharedDllCheck, OnlyAPathThatNamesNothingIsMissing) {
  Backend b;
  Files& files = b.machine().files;
  const std::string dir = b.scratchFolder;
  ASSERT_EQ(files.WriteFile(dir + "\\plain.dll", "x"), kOk);
  ASSERT_EQ(files.WriteFile(dir + "\\guarded.dll", "x"), kOk);
  ASSERT_EQ(files.SetAttributes(dir + "\\guarded.dll", kAttrHidden | kAttrSystem | kAttrReadOnly), kOk);
  ASSERT_EQ(files.CreateFolder(dir + "\\folder"), kOk);
  struct Case {
    std::string path;
    bool missing;
  } cases[] = {
      {dir + "\\plain.dll", false},
      {dir + "\\GUARDED.DLL", false},  // hidden, system and read-only, any case
      {dir + "\\folder", false},
      {dir + "\\gone.dll", true},
      {dir + "\\nowhere\\gone.dll", true},
      {dir + "\\plain.dll\\inside.dll", true},  // a file where a folder is named
      {dir + "\\a|b.dll", true},
      {"relative.dll", true},
      {"", true},
  };
  for (const Case& c : cases) EXPECT_EQ(diskusage::SharedDllMissing(files, c.path), c.missing) << c.path;
  ASSERT_EQ(files.SetAttributes(dir + "\\guarded.dll", kAttrNormal), kOk);
}

TEST(SharedDllCheck, DrivesListedOnceEachInLetterOrderWithTheSystemDrive) {
  Backend b;
  Files& files = b.machine().files;
  const std::vector<DriveInfo> drives = files.Drives();
  auto letters = [](const std::vector<DriveInfo>& list) {
    std::string out;
    for (const DriveInfo& d : list) out += d.letter;
    return out;
  };
  const std::string listed = letters(drives);
  EXPECT_TRUE(std::adjacent_find(listed.begin(), listed.end(), std::greater_equal<char>()) == listed.end()) << listed;
  const char system = static_cast<char>(std::toupper(files.WindowsFolder().at(0)));
  const char scratch = static_cast<char>(std::toupper(b.scratchFolder.at(0)));
  EXPECT_NE(listed.find(system), std::string::npos) << listed;
  EXPECT_NE(listed.find(scratch), std::string::npos) << listed;
}

}  // namespace
}  // namespace bt::conformance
