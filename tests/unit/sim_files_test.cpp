/*
 * Tests SimFiles, an in-memory Windows-style file system. The fixture builds a C drive with a
 * plain file, a size-only file, a locked file, a read-only file, an empty folder, a user file and
 * a junction onto Users. Each test drives one area against that drive: path spelling, names,
 * listing order and patterns, junctions, deletion, folders, attributes, reads and writes, the
 * recycle bin, environment, loading a host tree, times, and listing refusal. Results are checked
 * as status constants.
 */
#include "platform/sim/sim_files.h"

#include <gtest/gtest.h>

#include <fstream>

namespace bt::sim {
namespace {

// Keeps only the names, in the order Find returned them.
std::vector<std::string> Names(const std::vector<FileEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.name);
  return out;
}

class SimFilesTest : public testing::Test {
 protected:
  // B.log is declared as 5 bytes with no content. locked.tmp gets a true last argument, and later
  // tests see it refuse deletion, writes and recycling with a sharing violation.
  void SetUp() override {
    f.AddDrive('C', "Vista");
    ASSERT_EQ(f.AddFile("C:\\Windows\\Temp\\a.tmp", "abc"), kOk);
    ASSERT_EQ(f.AddFile("C:\\Windows\\Temp\\B.log", "", 5), kOk);
    ASSERT_EQ(f.AddFile("C:\\Windows\\Temp\\locked.tmp", "x", {}, kAttrArchive, true), kOk);
    ASSERT_EQ(f.AddFile("C:\\Windows\\Temp\\ro.tmp", "x", {}, kAttrReadOnly), kOk);
    ASSERT_EQ(f.AddFolder("C:\\Windows\\Temp\\Sub"), kOk);
    ASSERT_EQ(f.AddFile("C:\\Users\\Admin\\notes.txt", "hello"), kOk);
    ASSERT_EQ(f.AddJunction("C:\\Documents and Settings", "C:\\Users"), kOk);
  }
  // Checks the status inline and returns whatever was listed, so a caller can test the status and
  // the entries in one line.
  std::vector<FileEntry> Find(std::string_view pattern, Status expect = kOk) {
    std::vector<FileEntry> out;
    EXPECT_EQ(f.Find(pattern, &out), expect) << pattern;
    return out;
  }
  SimFiles f;
};

TEST_F(SimFilesTest, PathSpellingsReachTheSameFile) {
  const char* spellings[] = {
      "C:\\Windows\\Temp\\a.tmp",   "c:\\WINDOWS\\temp\\A.TMP",          "C:/Windows/Temp/a.tmp",
      "C:\\Windows\\\\Temp\\a.tmp", "C:\\Windows\\System32\\..\\Temp\\a.tmp", "C:\\..\\Windows\\.\\Temp\\a.tmp",
      "\\\\?\\C:\\Windows\\Temp\\a.tmp",
  };
  for (const char* p : spellings) {
    std::string bytes;
    EXPECT_EQ(f.ReadFile(p, &bytes), kOk) << p;
    EXPECT_EQ(bytes, "abc") << p;
  }
  // A trailing separator on a folder still counts as existing.
  EXPECT_TRUE(f.Exists("C:\\Windows\\Temp\\"));
  std::string bytes;
  // A relative path and a wildcard inside a file name are refused as names; an unknown drive and a
  // UNC share are unreachable paths.
  EXPECT_EQ(f.ReadFile("Windows\\Temp\\a.tmp", &bytes), kInvalidName);
  EXPECT_EQ(f.ReadFile("C:\\Windows\\Temp\\a?.tmp", &bytes), kInvalidName);
  EXPECT_EQ(f.ReadFile("D:\\a.tmp", &bytes), kPathNotFound);
  EXPECT_EQ(f.ReadFile("\\\\server\\share\\a.tmp", &bytes), kPathNotFound);
}

TEST_F(SimFilesTest, NamesKeepTheirCaseAndCharactersAndMayBeLong) {
  // The name is stored as UTF-8 bytes, and case folding reaches beyond ASCII, as the upper-case
  // lookup below shows.
  const std::string greek = "C:\\Data\\\xCE\xB1\xCE\xB2\xCE\xB3 \xE2\x82\xAC.txt";  // outside the ANSI code page
  ASSERT_EQ(f.AddFile(greek, "g"), kOk);
  EXPECT_EQ(Names(Find("C:\\Data\\*")), std::vector<std::string>{"\xCE\xB1\xCE\xB2\xCE\xB3 \xE2\x82\xAC.txt"});
  EXPECT_TRUE(f.Exists("C:\\Data\\\xCE\x91\xCE\x92\xCE\x93 \xE2\x82\xAC.TXT"));  // upper-case Greek

  // Thirty nested folders push the path past 260 characters, and the sim takes it with no prefix.
  std::string longPath = "C:\\Deep";
  for (int i = 0; i < 30; ++i) longPath += "\\folder" + std::to_string(i);
  longPath += "\\file.txt";
  ASSERT_GT(longPath.size(), 260u);
  ASSERT_EQ(f.AddFile(longPath, "deep"), kOk);
  std::string bytes;
  EXPECT_EQ(f.ReadFile(longPath, &bytes), kOk);
  EXPECT_EQ(bytes, "deep");

  // Writing through a differently cased name replaces the content, but the listing keeps the first
  // spelling.
  ASSERT_EQ(f.WriteFile("C:\\Windows\\Temp\\A.TMP", "new"), kOk);  // an existing name keeps its case
  EXPECT_EQ(Find("C:\\Windows\\Temp\\a.tmp")[0].name, "a.tmp");
}

TEST_F(SimFilesTest, FindListsInNtfsOrderAndMatchesPatterns) {
  // Files are added out of order so that the listing itself must sort them.
  ASSERT_EQ(f.AddFile("C:\\Order\\b.txt", ""), kOk);
  ASSERT_EQ(f.AddFile("C:\\Order\\_x.txt", ""), kOk);
  ASSERT_EQ(f.AddFile("C:\\Order\\A.txt", ""), kOk);
  ASSERT_EQ(f.AddFile("C:\\Order\\a1.txt", ""), kOk);
  ASSERT_EQ(f.AddFile("C:\\Order\\Z", ""), kOk);
  // Upper-case order puts '_' (0x5F) after the letters.
  EXPECT_EQ(Names(Find("C:\\Order\\*")), (std::vector<std::string>{"A.txt", "a1.txt", "b.txt", "Z", "_x.txt"}));
  // *.* also matches Z, which has no dot.
  EXPECT_EQ(Names(Find("C:\\Order\\*.*")), (std::vector<std::string>{"A.txt", "a1.txt", "b.txt", "Z", "_x.txt"}));
  // ? stands for exactly one character, and the extension compares without case, so a1.txt is left
  // out.
  EXPECT_EQ(Names(Find("C:\\Order\\?.TXT")), (std::vector<std::string>{"A.txt", "b.txt"}));
  // A plain name works as a one-entry pattern, again without case.
  EXPECT_EQ(Names(Find("C:\\Order\\z")), std::vector<std::string>{"Z"});

  auto temp = Find("C:\\Windows\\Temp\\*");
  // Temp lists as a.tmp, B.log, locked.tmp, ro.tmp, Sub, so index 3 is the read-only file and
  // index 4 the folder.
  ASSERT_EQ(temp.size(), 5u);
  EXPECT_EQ(temp[0].name, "a.tmp");
  EXPECT_EQ(temp[0].size, 3u);
  EXPECT_EQ(temp[1].size, 5u);  // declared by size only
  EXPECT_EQ(temp[3].attributes, kAttrReadOnly);
  EXPECT_EQ(temp[4].attributes, kAttrDirectory);

  // No match in an existing folder, even an empty one, gives kFileNotFound; a missing folder, or a
  // file used as a folder, gives kPathNotFound.
  Find("C:\\Windows\\Temp\\*.none", kFileNotFound);
  Find("C:\\Windows\\Missing\\*", kPathNotFound);
  Find("C:\\Windows\\Temp\\a.tmp\\*", kPathNotFound);
  Find("C:\\Windows\\Temp\\Sub\\*", kFileNotFound);  // an empty folder
}

TEST_F(SimFilesTest, JunctionsAreListedAsReparsePointsAndFollowedInside) {
  auto root = Find("C:\\*");
  // The junction sorts first by its own name and carries both the directory and reparse point
  // bits.
  ASSERT_EQ(Names(root), (std::vector<std::string>{"Documents and Settings", "Users", "Windows"}));
  EXPECT_EQ(root[0].attributes, kAttrDirectory | kAttrReparsePoint);
  EXPECT_EQ(Names(Find("C:\\Documents and Settings\\*")), std::vector<std::string>{"Admin"});
  // ResolvePath follows the junction and returns the stored spelling of every part.
  EXPECT_EQ(f.ResolvePath("c:\\documents and settings\\admin\\NOTES.txt"), "C:\\Users\\Admin\\notes.txt");

  // Resolving through two junctions that point at each other yields no value, and listing inside
  // them reports kPathNotFound.
  ASSERT_EQ(f.AddJunction("C:\\Loop1", "C:\\Loop2"), kOk);
  ASSERT_EQ(f.AddJunction("C:\\Loop2", "C:\\Loop1"), kOk);
  ASSERT_EQ(f.AddJunction("C:\\Dangling", "C:\\Nowhere"), kOk);
  EXPECT_FALSE(f.ResolvePath("C:\\Loop1\\x").has_value());
  Find("C:\\Loop1\\*", kPathNotFound);
  Find("C:\\Dangling\\*", kPathNotFound);
  // The dangling junction itself exists; only paths through it fail.
  EXPECT_TRUE(f.Exists("C:\\Dangling"));
}

TEST_F(SimFilesTest, DeleteFileFailsAsWindowsDoes) {
  // A folder, a junction and a drive root all refuse DeleteFile with kAccessDenied, the same
  // status as a read-only file.
  const std::pair<const char*, Status> cases[] = {
      {"C:\\Windows\\Temp\\ro.tmp", kAccessDenied},
      {"C:\\Windows\\Temp\\locked.tmp", kSharingViolation},
      {"C:\\Windows\\Temp\\gone.tmp", kFileNotFound},
      {"C:\\Windows\\Gone\\gone.tmp", kPathNotFound},
      {"C:\\Windows\\Temp\\Sub", kAccessDenied},
      {"C:\\Documents and Settings", kAccessDenied},
      {"C:\\", kAccessDenied},
  };
  for (const auto& [path, status] : cases) EXPECT_EQ(f.DeleteFile(path), status) << path;
  EXPECT_TRUE(f.Exists("C:\\Windows\\Temp\\ro.tmp"));
  // Deletion matches the name without case.
  EXPECT_EQ(f.DeleteFile("C:\\Windows\\Temp\\A.TMP"), kOk);
  EXPECT_FALSE(f.Exists("C:\\Windows\\Temp\\a.tmp"));
  // Through a junction the target's file goes.
  EXPECT_EQ(f.DeleteFile("C:\\Documents and Settings\\Admin\\notes.txt"), kOk);
  EXPECT_FALSE(f.Exists("C:\\Users\\Admin\\notes.txt"));
}

TEST_F(SimFilesTest, FoldersAreCreatedAndRemoved) {
  EXPECT_EQ(f.CreateFolder("C:\\Windows\\New"), kOk);
  EXPECT_EQ(f.CreateFolder("C:\\Windows\\new"), kAlreadyExists);
  EXPECT_EQ(f.CreateFolder("C:\\Missing\\New"), kPathNotFound);
  EXPECT_EQ(f.RemoveFolder("C:\\Windows\\New"), kOk);
  EXPECT_EQ(f.RemoveFolder("C:\\Windows\\Temp"), kDirNotEmpty);
  // A file given to RemoveFolder is refused with its own status, distinct from kFileNotFound.
  EXPECT_EQ(f.RemoveFolder("C:\\Windows\\Temp\\a.tmp"), 267);
  EXPECT_EQ(f.RemoveFolder("C:\\Windows\\Nothing"), kFileNotFound);
  // A junction goes by itself, whatever its target holds.
  EXPECT_EQ(f.RemoveFolder("C:\\Documents and Settings"), kOk);
  EXPECT_FALSE(f.Exists("C:\\Documents and Settings"));
  EXPECT_TRUE(f.Exists("C:\\Users\\Admin\\notes.txt"));
}

TEST_F(SimFilesTest, Attributes) {
  std::uint32_t a = 0;
  EXPECT_EQ(f.GetAttributes("C:\\Windows\\Temp\\a.tmp", &a), kOk);
  EXPECT_EQ(a, kAttrArchive);
  // The directory bit is dropped when it is set on a file, and kAttrNormal then replaces all other
  // bits.
  ASSERT_EQ(f.SetAttributes("C:\\Windows\\Temp\\a.tmp", kAttrHidden | kAttrSystem | kAttrDirectory), kOk);
  EXPECT_EQ(f.GetAttributes("C:\\Windows\\Temp\\a.tmp", &a), kOk);
  EXPECT_EQ(a, kAttrHidden | kAttrSystem);  // a file cannot be made a folder
  ASSERT_EQ(f.SetAttributes("C:\\Windows\\Temp\\a.tmp", kAttrNormal), kOk);
  EXPECT_EQ(f.GetAttributes("C:\\Windows\\Temp\\a.tmp", &a), kOk);
  EXPECT_EQ(a, kAttrNormal);
  // On a junction, the directory and reparse point bits stay and hidden is added.
  ASSERT_EQ(f.SetAttributes("C:\\Documents and Settings", kAttrHidden), kOk);
  EXPECT_EQ(f.GetAttributes("C:\\Documents and Settings", &a), kOk);
  EXPECT_EQ(a, kAttrHidden | kAttrDirectory | kAttrReparsePoint);
  EXPECT_EQ(f.GetAttributes("C:\\Windows\\Temp\\none", &a), kFileNotFound);
}

TEST_F(SimFilesTest, ReadAndWrite) {
  // Seeded with other text so the check proves the size-only file reads back as five NULs,
  // replacing the string.
  std::string bytes = "unchanged";
  EXPECT_EQ(f.ReadFile("C:\\Windows\\Temp\\B.log", &bytes), kOk);
  EXPECT_EQ(bytes, std::string(5, '\0'));
  // 4ull << 30 declares a 4 GiB file. Reading it fails with a status of its own and leaves the
  // output string as it was.
  ASSERT_EQ(f.AddFile("C:\\pagefile.sys", "", 4ull << 30), kOk);
  bytes = "unchanged";
  EXPECT_EQ(f.ReadFile("C:\\pagefile.sys", &bytes), 8);  // refused rather than cut short
  EXPECT_EQ(bytes, "unchanged");
  EXPECT_EQ(f.ReadFile("C:\\Windows", &bytes), kAccessDenied);
  // A declared size smaller than the content is refused.
  EXPECT_EQ(f.AddFile("C:\\x.bin", "abc", 4), kInvalidParameter);

  EXPECT_EQ(f.WriteFile("C:\\Windows\\Temp\\report.html", "<html>\r\n"), kOk);
  EXPECT_EQ(f.ReadFile("C:\\Windows\\Temp\\report.html", &bytes), kOk);
  EXPECT_EQ(bytes, "<html>\r\n");
  EXPECT_EQ(f.WriteFile("C:\\Windows\\Temp\\B.log", "now"), kOk);
  // Writing replaces the declared size with the real length, so B.log now lists as 3 bytes.
  EXPECT_EQ(Find("C:\\Windows\\Temp\\b.log")[0].size, 3u);
  EXPECT_EQ(f.WriteFile("C:\\Windows\\Temp\\ro.tmp", "x"), kAccessDenied);
  EXPECT_EQ(f.WriteFile("C:\\Windows\\Temp\\locked.tmp", "x"), kSharingViolation);
  EXPECT_EQ(f.WriteFile("C:\\Windows\\Temp\\Sub", "x"), kAccessDenied);
  EXPECT_EQ(f.WriteFile("C:\\Nowhere\\x.txt", "x"), kPathNotFound);
}

TEST_F(SimFilesTest, RecycleBinKeepsWhatItReceives) {
  // The recorded original path keeps the caller's folder spelling but the file's stored name, as
  // RecycleBin()[0] shows.
  EXPECT_EQ(f.Recycle("C:\\windows\\temp\\A.TMP"), kOk);
  EXPECT_EQ(f.Recycle("C:\\Windows\\Temp\\Sub"), kOk);
  EXPECT_EQ(f.Recycle("C:\\Windows\\Temp\\locked.tmp"), kSharingViolation);
  // A folder that holds the locked file cannot be recycled as a whole.
  EXPECT_EQ(f.Recycle("C:\\Windows\\Temp"), kSharingViolation);  // holds an open file
  EXPECT_EQ(f.Recycle("C:\\Windows\\Temp\\gone.tmp"), kFileNotFound);
  EXPECT_FALSE(f.Exists("C:\\Windows\\Temp\\a.tmp"));
  // Only the two calls that succeeded enter the bin, in call order.
  ASSERT_EQ(f.RecycleBin().size(), 2u);
  EXPECT_EQ(f.RecycleBin()[0].originalPath, "C:\\windows\\temp\\a.tmp");
  EXPECT_FALSE(f.RecycleBin()[0].isFolder);
  EXPECT_TRUE(f.RecycleBin()[1].isFolder);
}

TEST_F(SimFilesTest, EnvironmentNamesIgnoreCase) {
  // SetEnv under any casing updates the same variable, and nullopt removes it.
  f.SetEnv("TEMP", "C:\\Windows\\Temp");
  EXPECT_EQ(f.GetEnv("temp"), "C:\\Windows\\Temp");
  f.SetEnv("Temp", "C:\\T");
  EXPECT_EQ(f.GetEnv("TEMP"), "C:\\T");
  f.SetEnv("tEMP", std::nullopt);
  EXPECT_FALSE(f.GetEnv("TEMP").has_value());
}

TEST(SimFilesLoadTree, CopiesTheHostTreeWithoutKeepFiles) {
  namespace fs = std::filesystem;
  // Builds the host tree under the test temp folder. Empty holds only .keep, so after loading it
  // must exist as an empty folder with no .keep inside.
  fs::path host = fs::path(testing::TempDir()) / "sim_files_tree";
  fs::remove_all(host);
  fs::create_directories(host / "Windows" / "Empty");
  std::ofstream(host / "Windows" / "Empty" / ".keep");
  // Binary mode keeps the CRLF, so the read-back compares byte for byte.
  std::ofstream(host / "Windows" / "win.ini", std::ios::binary) << "[fonts]\r\n";

  SimFiles f;
  f.AddDrive('C');
  ASSERT_EQ(f.LoadTree('C', host), kOk);
  std::string bytes;
  EXPECT_EQ(f.ReadFile("C:\\WINDOWS\\WIN.INI", &bytes), kOk);
  EXPECT_EQ(bytes, "[fonts]\r\n");
  EXPECT_TRUE(f.Exists("C:\\Windows\\Empty"));
  std::vector<FileEntry> entries;
  EXPECT_EQ(f.Find("C:\\Windows\\Empty\\*", &entries), kFileNotFound);

  // Two names one folder cannot hold: the tree is refused and the drive left as it was.
  // Only a host that tells the names apart can hold such a tree.
#ifndef _WIN32
  std::ofstream(host / "Windows" / "WIN.INI") << "x";
  // kept.txt exists before the load so the check can show that a refused tree leaves the drive
  // untouched. On Windows, g serves only the missing-folder check.
  SimFiles g;
  ASSERT_EQ(g.AddFile("C:\\kept.txt", "k"), kOk);
  EXPECT_EQ(g.LoadTree('C', host), kAlreadyExists);
  EXPECT_FALSE(g.Exists("C:\\Windows"));
  EXPECT_TRUE(g.Exists("C:\\kept.txt"));
#else
  SimFiles g;
#endif
  // A missing host folder gives kPathNotFound.
  EXPECT_EQ(g.LoadTree('C', host / "missing"), kPathNotFound);
  fs::remove_all(host);
}

TEST_F(SimFilesTest, TimesFollowTheClockAndCanBeSet) {
  auto a = Find("C:\\Windows\\Temp\\a.tmp")[0];
  EXPECT_EQ(a.creationTime, kSimFilesEpoch);
  EXPECT_EQ(a.lastWriteTime, kSimFilesEpoch);
  EXPECT_EQ(a.lastAccessTime, kSimFilesEpoch);
  // FileTime counts 100-nanosecond ticks, so 36,000,000,000 ticks make one hour.
  const FileTime later = kSimFilesEpoch + 36000000000ull;  // an hour on
  f.SetNow(later);
  EXPECT_EQ(f.Now(), later);
  // Writes and folder creation stamp the sim's current clock.
  ASSERT_EQ(f.WriteFile("C:\\Windows\\Temp\\a.tmp", "new"), kOk);
  ASSERT_EQ(f.CreateFolder("C:\\Windows\\Temp\\New"), kOk);
  a = Find("C:\\Windows\\Temp\\a.tmp")[0];
  EXPECT_EQ(a.creationTime, kSimFilesEpoch) << "a write keeps the creation time";
  EXPECT_EQ(a.lastWriteTime, later);
  EXPECT_EQ(Find("C:\\Windows\\Temp\\New")[0].creationTime, later);
  // FileTimes is given as creation, last access, last write, as the read-back shows.
  ASSERT_EQ(f.SetTimes("C:\\Windows\\Temp\\a.tmp", FileTimes{1, 2, 3}), kOk);
  a = Find("C:\\Windows\\Temp\\a.tmp")[0];
  EXPECT_EQ(a.creationTime, 1u);
  EXPECT_EQ(a.lastAccessTime, 2u);
  EXPECT_EQ(a.lastWriteTime, 3u);
  EXPECT_EQ(f.SetTimes("C:\\Windows\\Temp\\absent", FileTimes{}), kFileNotFound);
}

TEST_F(SimFilesTest, AFolderCanRefuseItsListing) {
  // The refusal blocks any listing inside Temp, even a pattern naming one file, but not access by
  // name.
  ASSERT_EQ(f.SetListRefusal("C:\\Windows\\Temp", kAccessDenied), kOk);
  Find("C:\\Windows\\Temp\\*", kAccessDenied);
  Find("C:\\Windows\\Temp\\a.tmp", kAccessDenied);
  std::uint32_t attrs = 0;
  EXPECT_EQ(f.GetAttributes("C:\\Windows\\Temp\\a.tmp", &attrs), kOk) << "reached by name";
  // The parent still lists Temp itself.
  EXPECT_EQ(Names(Find("C:\\Windows\\*")), (std::vector<std::string>{"Temp"}));
  // Only folders take a refusal.
  EXPECT_EQ(f.SetListRefusal("C:\\Windows\\Temp\\a.tmp", kAccessDenied), 267) << "not a folder";
  // Setting kOk lifts the refusal.
  ASSERT_EQ(f.SetListRefusal("C:\\Windows\\Temp", kOk), kOk);
  EXPECT_EQ(Find("C:\\Windows\\Temp\\*").size(), 5u);
}

}  // namespace
}  // namespace bt::sim
