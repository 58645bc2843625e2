// The read-only drive over a host folder (Linux builds only: it is the host's).
#if !defined(_WIN32)
#include "platform/host/host_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <algorithm>
#include <map>
#include <sstream>

#include "cli/host_commands.h"
#include "platform/tree_walk.h"

namespace bt::host {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh host tree. It holds a folder with two files and a subfolder, a file at
// the top, a link from inside Temp back up to the root, and a link to a file.
class HostFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent runs in separate folders.
    root = fs::path(testing::TempDir()) / ("bt_host_files_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "Temp" / "Deep");
    Write(root / "Temp" / "a.TMP", 5);
    Write(root / "Temp" / "keep.txt", 3);
    Write(root / "Temp" / "Deep" / "b.chk", 7000);
    Write(root / "top.txt", 0);
    fs::create_directory_symlink(root, root / "Temp" / "Loop");  // back up the tree
    fs::create_symlink(root / "top.txt", root / "Temp" / "link.txt");
  }
  void TearDown() override { fs::remove_all(root); }
  static void Write(const fs::path& p, std::size_t n) { std::ofstream(p, std::ios::binary) << std::string(n, 'x'); }
  // Keys the listing by name, so a name listed twice would keep only its last entry.
  std::map<std::string, FileEntry> List(HostFiles& files, const std::string& pattern) {
    std::vector<FileEntry> found;
    EXPECT_EQ(files.Find(pattern, &found), kOk) << pattern;
    std::map<std::string, FileEntry> byName;
    for (auto& e : found) byName[e.name] = e;
    return byName;
  }
  fs::path root;
};

TEST_F(HostFilesTest, ListsWithAttributesSizesAndLinksAsReparsePoints) {
  HostFiles files(root.string());
  auto temp = List(files, "C:\\Temp\\*");
  // The five entries are a.TMP, keep.txt, Deep, and the two links. Loop is a folder link and
  // link.txt a file link.
  ASSERT_EQ(temp.size(), 5u);
  EXPECT_EQ(temp["a.TMP"].size, 5u);
  EXPECT_EQ(temp["a.TMP"].attributes, kAttrArchive);
  EXPECT_NE(temp["a.TMP"].lastWriteTime, 0u);
  EXPECT_EQ(temp["Deep"].attributes, kAttrDirectory);
  EXPECT_EQ(temp["Loop"].attributes, kAttrDirectory | kAttrReparsePoint);
  EXPECT_EQ(temp["link.txt"].attributes, kAttrReparsePoint);
  // A pattern follows the shell's rules: case ignored.
  std::vector<FileEntry> found;
  // Folder names keep the host's case, so "temp" does not find Temp. Only the final pattern
  // matches without regard to case, as the next line shows.
  EXPECT_EQ(files.Find("c:/temp/*.tmp", &found), kPathNotFound) << "host names keep their case: the folder is Temp";
  EXPECT_EQ(List(files, "C:\\Temp\\*.tmp").count("a.TMP"), 1u);
}

TEST_F(HostFilesTest, RefusesEveryChangeAndNeverLeavesItsFolder) {
  HostFiles files(root.string());
  // Every call that would change the host folder is denied, and the checks below confirm nothing
  // on disk changed.
  EXPECT_EQ(files.DeleteFile("C:\\Temp\\a.TMP"), kAccessDenied);
  EXPECT_EQ(files.SetAttributes("C:\\Temp\\a.TMP", kAttrReadOnly), kAccessDenied);
  EXPECT_EQ(files.WriteFile("C:\\Temp\\a.TMP", "y"), kAccessDenied);
  EXPECT_EQ(files.CreateFolder("C:\\New"), kAccessDenied);
  EXPECT_EQ(files.RemoveFolder("C:\\Temp\\Deep"), kAccessDenied);
  EXPECT_TRUE(fs::exists(root / "Temp" / "a.TMP"));
  EXPECT_EQ(fs::file_size(root / "Temp" / "a.TMP"), 5u);
  EXPECT_FALSE(fs::exists(root / "New"));

  std::vector<FileEntry> found;
  std::uint32_t attrs = 0;
  // A ".." that would climb above the root is refused as an invalid name, both in a pattern and in
  // a plain path.
  EXPECT_EQ(files.Find("C:\\..\\*", &found), kInvalidName);
  EXPECT_EQ(files.GetAttributes("C:\\Temp\\..\\..\\etc", &attrs), kInvalidName);
  EXPECT_EQ(files.Find("D:\\*", &found), kPathNotFound);
  // A missing folder gives kPathNotFound, while an existing folder with no match gives
  // kFileNotFound.
  EXPECT_EQ(files.Find("C:\\Missing\\*", &found), kPathNotFound);
  EXPECT_EQ(files.Find("C:\\Temp\\*.none", &found), kFileNotFound);
  EXPECT_EQ(files.GetAttributes("C:\\Temp\\Deep", &attrs), kOk);
  EXPECT_EQ(attrs, kAttrDirectory);
  std::string bytes;
  EXPECT_EQ(files.ReadFile("C:\\Temp\\keep.txt", &bytes), kOk);
  EXPECT_EQ(bytes, "xxx");
}

TEST_F(HostFilesTest, TheTreeWalkDoesNotFollowALinkBackUp) {
  HostFiles files(root.string());
  std::vector<std::string> paths;
  // Loop appears once as an entry, but nothing beneath it. Following it would have led back to the
  // root.
  WalkResult r = WalkTree(files, "C:\\", [&](const WalkItem& it) {
    paths.push_back(it.path);
    return WalkAction::Continue;
  });
  EXPECT_EQ(r.status, kOk);
  // Sorted because only the set of paths is checked here, not the order of the visits.
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"C:\\Temp", "C:\\Temp\\Deep", "C:\\Temp\\Deep\\b.chk",
                                             "C:\\Temp\\Loop", "C:\\Temp\\a.TMP", "C:\\Temp\\keep.txt",
                                             "C:\\Temp\\link.txt", "C:\\top.txt"}));
}

// Reading ahead changes nothing the visitor sees: the same events, paths and depths in the
// same order, with folders skipped, a stop, a depth limit and folders first; the tree
// holds more folders than are ever read ahead at once.
TEST_F(HostFilesTest, TheWalkReadingAheadVisitsWhatThePlainWalkVisits) {
  // Creates 30 folders with 6 subfolders each, 180 in all. The odd-numbered subfolders are named
  // skip*, and each subfolder holds one file and one folder with a file below it.
  for (int i = 0; i < 30; ++i)
    for (int j = 0; j < 6; ++j) {
      const fs::path sub = root / "Tree" / ("d" + std::to_string(i)) / ((j % 2 ? "skip" : "s") + std::to_string(j));
      fs::create_directories(sub / "below");
      Write(sub / "f.tmp", static_cast<std::size_t>(i + j));
      Write(sub / "below" / "g.txt", 1);
    }
  HostFiles files(root.string());
  // Lets the host files list folders concurrently, which the read-ahead walk below can use.
  files.SetListsConcurrently(true);
  struct Case {
    const char* name;
    WalkOptions options;
    bool skip;       // folders named skip* are not entered
    int stopAfter;   // events; -1: never
  };
  WalkOptions post, shallow, firstFolders;
  post.postOrder = true;
  shallow.maxDepth = 1;
  firstFolders.foldersFirst = true;
  firstFolders.postOrder = true;
  const Case cases[] = {{"plain", {}, false, -1},      {"post order, skipping", post, true, -1},
                        {"depth limit", shallow, false, -1}, {"folders first", firstFolders, true, -1},
                        {"stopped early", post, true, 100},  {"stopped late", {}, false, 1200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs the walk with read-ahead off or on and records event, path and depth for each visit.
    // The list ends with "stopped" or "ended".
    auto walk = [&](bool ahead) {
      WalkOptions o = c.options;
      o.readAhead = ahead;
      std::vector<std::string> seen;
      WalkResult r = WalkTree(
          files, "C:\\",
          [&](const WalkItem& it) {
            seen.push_back(std::to_string(static_cast<int>(it.event)) + " " + it.path + " " + std::to_string(it.depth));
            // Once the count reaches `stopAfter` the walk is told to stop. With 100 the stop comes
            // early; with 1200 it comes late.
            if (c.stopAfter >= 0 && static_cast<int>(seen.size()) >= c.stopAfter) return WalkAction::Stop;
            return c.skip && it.entry.name.rfind("skip", 0) == 0 ? WalkAction::Skip : WalkAction::Continue;
          },
          o);
      seen.push_back(r.stopped ? "stopped" : "ended");
      return seen;
    };
    const auto plain = walk(false);
    EXPECT_GT(plain.size(), 30u);
    // Read-ahead must give exactly the list the plain walk gives, stop and skips included.
    EXPECT_EQ(walk(true), plain);
  }
}

// What the benchmark compares with du: each top-level folder's files, the link back up
// the tree and the link to a file adding nothing, files at the top in no folder.
TEST_F(HostFilesTest, DiskSizesCountsEachTopLevelFolderOnce) {
  fs::create_directory(root / "Empty");
  // A folder link to Temp at the top, counted as a top-level entry of its own.
  fs::create_directory_symlink(root / "Temp", root / "Elsewhere");
  std::ostringstream out, err;
  // Each output line is "size<TAB>name", one for each top-level folder.
  ASSERT_EQ(cli::DiskSizesCommand({root.string()}, out, err), 0) << err.str();
  std::multimap<std::string, std::string> lines;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) {
    const std::size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    lines.emplace(line.substr(tab + 1), line.substr(0, tab));
  }
  // Temp is 5 + 3 + 7000 = 7008, with a.TMP, keep.txt and Deep\b.chk counted and the two links
  // adding nothing. The link Elsewhere counts 0, and top.txt, a file at the top, gets no line.
  EXPECT_EQ(lines, (std::multimap<std::string, std::string>{{"Temp", "7008"}, {"Empty", "0"}, {"Elsewhere", "0"}}));

  // No argument, a file, a missing path, or an extra argument each give exit code 2 and nothing on
  // the output stream.
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{}, {(root / "top.txt").string()}, {(root / "Missing").string()}, {root.string(), "x"}}) {
    std::ostringstream o, e;
    EXPECT_EQ(cli::DiskSizesCommand(wrong, o, e), 2);
    EXPECT_TRUE(o.str().empty());
  }
}

}  // namespace
}  // namespace bt::host
#endif
