// Files and folders: listing with attributes and sizes, refusals, long paths, junctions.
#include <algorithm>

#include "backend.h"
#include "platform/text.h"

namespace bt::conformance {
namespace {

const FileEntry* Named(const std::vector<FileEntry>& list, std::string_view name) {
  auto it = std::find_if(list.begin(), list.end(), [&](const FileEntry& e) { return e.name == name; });
  return it == list.end() ? nullptr : &*it;
}

TEST(Files, FindListsNamesAttributesAndSizes) {
  Backend b;
  Files& files = b.machine().files;
  const std::string& dir = b.scratchFolder;
  std::string big(70000, 'x');
  big[5] = '\0';  // bytes, not text
  ASSERT_EQ(files.WriteFile(dir + "\\big.bin", big), kOk);
  ASSERT_EQ(files.WriteFile(dir + "\\empty.txt", ""), kOk);
  ASSERT_EQ(files.WriteFile(dir + "\\Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93.txt", "u"), kOk);
  ASSERT_EQ(files.CreateFolder(dir + "\\sub"), kOk);
  ASSERT_EQ(files.SetAttributes(dir + "\\empty.txt", kAttrHidden | kAttrReadOnly), kOk);

  std::vector<FileEntry> all;
  ASSERT_EQ(files.Find(dir + "\\*", &all), kOk);
  EXPECT_EQ(all.size(), 4u) << "'.' and '..' are left out";
  const FileEntry* e = Named(all, "big.bin");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->size, big.size());
  EXPECT_FALSE(e->IsDirectory());
  e = Named(all, "empty.txt");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->size, 0u);
  EXPECT_EQ(e->attributes & (kAttrHidden | kAttrReadOnly), kAttrHidden | kAttrReadOnly);
  e = Named(all, "sub");
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->IsDirectory());
  EXPECT_FALSE(e->IsReparsePoint());
  EXPECT_TRUE(Named(all, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93.txt"));

  std::vector<FileEntry> txt;
  ASSERT_EQ(files.Find(dir + "\\*.TXT", &txt), kOk);
  EXPECT_EQ(txt.size(), 2u) << "patterns ignore case";

  std::string back;
  ASSERT_EQ(files.ReadFile(dir + "\\big.bin", &back), kOk);
  EXPECT_EQ(back, big);
}

TEST(Files, FindOfNothingAndOfAMissingFolder) {
  Backend b;
  Files& files = b.machine().files;
  std::vector<FileEntry> out{FileEntry{"untouched", 0, 0}};
  EXPECT_EQ(files.Find(b.scratchFolder + "\\*", &out), kFileNotFound) << "an empty folder";
  EXPECT_EQ(files.Find(b.scratchFolder + "\\*.none", &out), kFileNotFound);
  EXPECT_EQ(files.Find(b.scratchFolder + "\\missing\\*", &out), kPathNotFound);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].name, "untouched");
}

TEST(Files, RefusalsCarryWindowsCodes) {
  Backend b;
  Files& files = b.machine().files;
  const std::string f = b.scratchFolder + "\\locked.txt";
  const std::string d = b.scratchFolder + "\\full";
  ASSERT_EQ(files.WriteFile(f, "x"), kOk);
  ASSERT_EQ(files.SetAttributes(f, kAttrReadOnly), kOk);
  EXPECT_EQ(files.DeleteFile(f), kAccessDenied) << "read-only files are not forced";
  ASSERT_EQ(files.SetAttributes(f, kAttrNormal), kOk);
  EXPECT_EQ(files.DeleteFile(f), kOk);
  EXPECT_EQ(files.DeleteFile(f), kFileNotFound);

  ASSERT_EQ(files.CreateFolder(d), kOk);
  EXPECT_EQ(files.CreateFolder(d), kAlreadyExists);
  ASSERT_EQ(files.WriteFile(d + "\\x", "x"), kOk);
  EXPECT_EQ(files.RemoveFolder(d), kDirNotEmpty);
  EXPECT_EQ(files.CreateFolder(b.scratchFolder + "\\no\\such"), kPathNotFound);
  std::uint32_t a = 0x1234;
  EXPECT_EQ(files.GetAttributes(b.scratchFolder + "\\absent", &a), kFileNotFound);
  EXPECT_EQ(a, 0x1234u);
  std::string text = "untouched";
  EXPECT_EQ(files.ReadFile(b.scratchFolder + "\\absent", &text), kFileNotFound);
  EXPECT_EQ(text, "untouched");
}

TEST(Files, PathsBeyondMaxPath) {
  Backend b;
  Files& files = b.machine().files;
  std::string dir = b.scratchFolder;
  while (dir.size() < 300) {
    dir += "\\" + std::string(40, 'd');
    ASSERT_EQ(files.CreateFolder(dir), kOk) << dir.size();
  }
  const std::string file = dir + "\\long-path-file.txt";
  ASSERT_GT(file.size(), 300u);
  ASSERT_EQ(files.WriteFile(file, "far away"), kOk);
  std::string back;
  ASSERT_EQ(files.ReadFile(file, &back), kOk);
  EXPECT_EQ(back, "far away");
  std::vector<FileEntry> found;
  ASSERT_EQ(files.Find(dir + "\\*.txt", &found), kOk);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].size, 8u);
  EXPECT_EQ(files.DeleteFile(file), kOk);
  EXPECT_EQ(DeleteFolderTree(files, b.scratchFolder + "\\" + std::string(40, 'd')), kOk);
}

// Under Wine the junctions are Unix symbolic links to folders that scripts/wine-tests.sh
// planted in junctionFolder: Wine lists them as junctions, but every call on one acts on
// the folder it points to (Wine resolves the link when it opens the path).
TEST(Files, JunctionsShowAsReparsePointsAndAreRemovedAlone) {
  Backend b;
  Files& files = b.machine().files;
  const std::string& dir = b.junctionFolder;
  const std::string target = dir + "\\target", link = dir + "\\link";
  ASSERT_EQ(b.EnsureFolder(dir), kOk);
  ASSERT_EQ(b.EnsureFolder(target), kOk);
  ASSERT_EQ(files.WriteFile(target + "\\precious.txt", "p"), kOk);
  ASSERT_EQ(b.MakeJunction(link, target), kOk);

  std::vector<FileEntry> all;
  ASSERT_EQ(files.Find(dir + "\\*", &all), kOk);
  const FileEntry* e = Named(all, "link");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->attributes & (kAttrDirectory | kAttrReparsePoint), kAttrDirectory | kAttrReparsePoint);
  ASSERT_TRUE(Named(all, "target"));
  EXPECT_FALSE(Named(all, "target")->IsReparsePoint());
  std::uint32_t a = 0;
  ASSERT_EQ(files.GetAttributes(link, &a), kOk);
  EXPECT_EQ(a & (kAttrDirectory | kAttrReparsePoint), kAttrDirectory | kAttrReparsePoint);

  if (RunningOnWine()) {
    // RemoveDirectoryW opens the folder the link points to: it is not empty, and the link stays.
    EXPECT_EQ(files.RemoveFolder(link), kDirNotEmpty);
    EXPECT_EQ(files.GetAttributes(link, &a), kOk);
  } else {
    EXPECT_EQ(files.RemoveFolder(link), kOk) << "the link goes, not what it points to";
    EXPECT_EQ(files.GetAttributes(link, &a), kFileNotFound);
  }
  EXPECT_EQ(files.GetAttributes(target + "\\precious.txt", &a), kOk);

  // A link to an empty folder.
  const std::string empty = dir + "\\empty", link2 = dir + "\\link-to-empty";
  ASSERT_EQ(b.EnsureFolder(empty), kOk);
  ASSERT_EQ(b.MakeJunction(link2, empty), kOk);
  EXPECT_EQ(files.RemoveFolder(link2), kOk);
  if (RunningOnWine()) {
    // Wine removes the folder the link points to and keeps the link, which now leads
    // nowhere (and no longer shows in a listing).
    EXPECT_EQ(files.GetAttributes(empty, &a), kFileNotFound);
    EXPECT_NE(files.GetAttributes(link2, &a), kOk);
  } else {
    EXPECT_EQ(files.GetAttributes(empty, &a), kOk) << "the folder it pointed to stays";
    EXPECT_EQ(files.GetAttributes(link2, &a), kFileNotFound);
  }
}

TEST(Files, EnvironmentAndWindowsFolder) {
  Backend b;
  Files& files = b.machine().files;
  b.SetEnv("BRISKTUNE_CONFORMANCE", "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(files.GetEnv("BRISKTUNE_CONFORMANCE"), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(files.GetEnv("brisktune_conformance"), "\xC3\xA9t\xC3\xA9") << "names ignore case";
  b.SetEnv("BRISKTUNE_CONFORMANCE", std::nullopt);
  EXPECT_EQ(files.GetEnv("BRISKTUNE_CONFORMANCE"), std::nullopt);

  const std::string windows = files.WindowsFolder();
  ASSERT_GE(windows.size(), 3u);
  EXPECT_EQ(windows.substr(1, 2), ":\\");
  std::uint32_t a = 0;
  ASSERT_EQ(files.GetAttributes(windows, &a), kOk);
  EXPECT_TRUE(a & kAttrDirectory);
  auto windir = files.GetEnv("windir");
  ASSERT_TRUE(windir);
  EXPECT_TRUE(IEquals(*windir, windows)) << *windir;
}

TEST(Files, DrivesInLetterOrderHoldTheCurrentAndTheWindowsDrive) {
  Backend b;
  Files& files = b.machine().files;
  const std::vector<DriveInfo> drives = files.Drives();
  ASSERT_FALSE(drives.empty());
  for (std::size_t i = 0; i < drives.size(); ++i) {
    EXPECT_TRUE(drives[i].letter >= 'A' && drives[i].letter <= 'Z') << drives[i].letter;
    if (i > 0) {
      EXPECT_LT(drives[i - 1].letter, drives[i].letter);
    }
  }
  auto has = [&](char letter) {
    return std::any_of(drives.begin(), drives.end(), [&](const DriveInfo& d) { return d.letter == letter; });
  };
  // The current drive's root is a folder. (Whether the list names it is not asked here:
  // under Wine a drive mapped after the server started, as the test runs map the build
  // folder, is missing from GetLogicalDrives.)
  const char current = files.CurrentDrive();
  std::uint32_t a = 0;
  ASSERT_EQ(files.GetAttributes(std::string{current, ':', '\\'}, &a), kOk);
  EXPECT_TRUE(a & kAttrDirectory);
  const std::string windows = files.WindowsFolder();
  ASSERT_FALSE(windows.empty());
  EXPECT_TRUE(has(static_cast<char>(windows[0] & ~0x20))) << windows;
}

}  // namespace
}  // namespace bt::conformance
