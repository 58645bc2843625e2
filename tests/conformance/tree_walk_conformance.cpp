// The tree walker on both machines: the order of a small tree's visit (before and after a
// folder's children, folders first), skip and stop, the walk's own pattern and depth, a
// junction not entered (and entered when asked, a loop cut), a folder that cannot be
// listed reported, sizes and times as the listing gives them.
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "backend.h"
#include "platform/tree_walk.h"

namespace bt::conformance {
namespace {

// scratch\t: a.txt (3 bytes), b\ (c.txt, d\ empty, e.txt), f.txt
std::string SmallTree(Backend& b) {
  Files& files = b.machine().files;
  const std::string t = b.scratchFolder + "\\t";
  EXPECT_EQ(files.CreateFolder(t), kOk);
  EXPECT_EQ(files.WriteFile(t + "\\a.txt", "abc"), kOk);
  EXPECT_EQ(files.CreateFolder(t + "\\b"), kOk);
  EXPECT_EQ(files.WriteFile(t + "\\b\\c.txt", "c"), kOk);
  EXPECT_EQ(files.CreateFolder(t + "\\b\\d"), kOk);
  EXPECT_EQ(files.WriteFile(t + "\\b\\e.txt", "ee"), kOk);
  EXPECT_EQ(files.WriteFile(t + "\\f.txt", ""), kOk);
  return t;
}

const char* EventName(WalkEvent e) {
  switch (e) {
    case WalkEvent::Enter: return "enter";
    case WalkEvent::Unreadable: return "unreadable";
    case WalkEvent::Leave: return "leave";
  }
  return "?";
}

// Each visit as "event path-below-root depth" (with " status" for Unreadable); the
// visitor's answer comes from `answer` (Continue when it gives nothing).
struct Recorder {
  std::string root;  // with a trailing backslash
  std::vector<std::string> seen;
  std::function<WalkAction(const WalkItem&, const std::string& rel)> answer;

  TreeVisitor Visitor() {
    return [this](const WalkItem& it) {
      EXPECT_EQ(it.path, it.folder + it.entry.name);
      EXPECT_EQ(it.path.rfind(root, 0), 0u) << it.path;
      std::string rel = it.path.substr(root.size());
      std::string line = std::string(EventName(it.event)) + " " + rel + " " + std::to_string(it.depth);
      if (it.event == WalkEvent::Unreadable) line += " " + std::to_string(it.status);
      seen.push_back(line);
      return answer ? answer(it, rel) : WalkAction::Continue;
    };
  }
};

Recorder Record(const std::string& root) { return Recorder{root + "\\", {}, {}}; }

TEST(TreeWalk, VisitsASmallTreeDepthFirstInListingOrder) {
  Backend b;
  Files& files = b.machine().files;
  const std::string t = SmallTree(b);

  Recorder pre = Record(t);
  WalkResult r = WalkTree(files, t, pre.Visitor());
  EXPECT_EQ(r.status, kOk);
  EXPECT_FALSE(r.stopped);
  EXPECT_EQ(pre.seen, (std::vector<std::string>{"enter a.txt 0", "enter b 0", "enter b\\c.txt 1", "enter b\\d 1",
                                                "enter b\\e.txt 1", "enter f.txt 0"}));

  WalkOptions post;
  post.postOrder = true;
  Recorder postRec = Record(t);
  WalkTree(files, t + "\\", postRec.Visitor(), post);  // a trailing backslash is the same folder
  EXPECT_EQ(postRec.seen,
            (std::vector<std::string>{"enter a.txt 0", "enter b 0", "enter b\\c.txt 1", "enter b\\d 1", "leave b\\d 1",
                                      "enter b\\e.txt 1", "leave b 0", "enter f.txt 0"}));

  WalkOptions first = post;
  first.foldersFirst = true;
  Recorder firstRec = Record(t);
  WalkTree(files, t, firstRec.Visitor(), first);
  EXPECT_EQ(firstRec.seen,
            (std::vector<std::string>{"enter b 0", "enter b\\d 1", "leave b\\d 1", "enter b\\c.txt 1",
                                      "enter b\\e.txt 1", "leave b 0", "enter a.txt 0", "enter f.txt 0"}));
}

TEST(TreeWalk, SkipLeavesAFolderOutAndStopEndsTheWalk) {
  Backend b;
  Files& files = b.machine().files;
  const std::string t = SmallTree(b);
  WalkOptions post;
  post.postOrder = true;

  Recorder skip = Record(t);
  skip.answer = [](const WalkItem&, const std::string& rel) { return rel == "b" ? WalkAction::Skip : WalkAction::Continue; };
  WalkResult r = WalkTree(files, t, skip.Visitor(), post);
  EXPECT_FALSE(r.stopped);
  EXPECT_EQ(skip.seen, (std::vector<std::string>{"enter a.txt 0", "enter b 0", "enter f.txt 0"}))
      << "a skipped folder is neither entered nor left";

  Recorder stop = Record(t);
  stop.answer = [](const WalkItem&, const std::string& rel) {
    return rel == "b\\c.txt" ? WalkAction::Stop : WalkAction::Continue;
  };
  r = WalkTree(files, t, stop.Visitor(), post);
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(stop.seen, (std::vector<std::string>{"enter a.txt 0", "enter b 0", "enter b\\c.txt 1"}))
      << "nothing after the stop, not even the folder's leave";

  Recorder stopOnLeave = Record(t);
  stopOnLeave.answer = [](const WalkItem& it, const std::string&) {
    return it.event == WalkEvent::Leave ? WalkAction::Stop : WalkAction::Continue;
  };
  r = WalkTree(files, t, stopOnLeave.Visitor(), post);
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(stopOnLeave.seen.back(), "leave b\\d 1");
}

TEST(TreeWalk, ItsOwnFolderByPatternAndDepth) {
  Backend b;
  Files& files = b.machine().files;
  const std::string t = SmallTree(b);

  WalkOptions txt;
  txt.pattern = "*.TXT";
  Recorder byPattern = Record(t);
  EXPECT_EQ(WalkTree(files, t, byPattern.Visitor(), txt).status, kOk);
  EXPECT_EQ(byPattern.seen, (std::vector<std::string>{"enter a.txt 0", "enter f.txt 0"}));

  WalkOptions shallow;
  shallow.maxDepth = 0;
  shallow.postOrder = true;
  Recorder top = Record(t);
  WalkTree(files, t, top.Visitor(), shallow);
  EXPECT_EQ(top.seen, (std::vector<std::string>{"enter a.txt 0", "enter b 0", "leave b 0", "enter f.txt 0"}));

  Recorder none = Record(t);
  EXPECT_EQ(WalkTree(files, t + "\\b\\d", none.Visitor()).status, kFileNotFound) << "an empty folder";
  EXPECT_EQ(WalkTree(files, t + "\\missing", none.Visitor()).status, kPathNotFound);
  txt.pattern = "*.none";
  EXPECT_EQ(WalkTree(files, t, none.Visitor(), txt).status, kFileNotFound);
  EXPECT_TRUE(none.seen.empty());
}

// junctionFolder\tree: link -> ..\elsewhere (holding x.txt), loop\back -> tree. Under
// Wine the links are the ones scripts/wine-tests.sh planted.
TEST(TreeWalk, NeverEntersAJunctionUnlessAsked) {
  Backend b;
  Files& files = b.machine().files;
  const std::string tree = b.junctionFolder + "\\tree", elsewhere = b.junctionFolder + "\\elsewhere";
  ASSERT_EQ(b.EnsureFolder(b.junctionFolder), kOk);
  ASSERT_EQ(b.EnsureFolder(tree), kOk);
  ASSERT_EQ(b.EnsureFolder(elsewhere), kOk);
  ASSERT_EQ(b.EnsureFolder(tree + "\\loop"), kOk);
  ASSERT_EQ(files.WriteFile(elsewhere + "\\x.txt", "x"), kOk);
  ASSERT_EQ(b.MakeJunction(tree + "\\link", elsewhere), kOk);
  ASSERT_EQ(b.MakeJunction(tree + "\\loop\\back", tree), kOk);

  WalkOptions post;
  post.postOrder = true;
  Recorder walk = Record(tree);
  std::vector<std::uint32_t> linkAttrs;
  walk.answer = [&](const WalkItem& it, const std::string& rel) {
    if (it.event == WalkEvent::Enter && (rel == "link" || rel == "loop\\back")) linkAttrs.push_back(it.entry.attributes);
    return WalkAction::Continue;
  };
  EXPECT_FALSE(WalkTree(files, tree, walk.Visitor(), post).stopped);
  EXPECT_EQ(walk.seen, (std::vector<std::string>{"enter link 0", "leave link 0", "enter loop 0", "enter loop\\back 1",
                                                 "leave loop\\back 1", "leave loop 0"}));
  ASSERT_EQ(linkAttrs.size(), 2u);
  for (std::uint32_t a : linkAttrs) EXPECT_EQ(a & (kAttrDirectory | kAttrReparsePoint), kAttrDirectory | kAttrReparsePoint);

  // Asked to follow: the link's folder is walked, and the loop is cut after
  // kMaxReparseHops links on one path (x.txt is reached once per pass through the tree).
  WalkOptions follow;
  follow.followReparsePoints = true;
  int reached = 0;
  std::size_t deepest = 0;
  WalkTree(
      files, tree,
      [&](const WalkItem& it) {
        if (it.entry.name == "x.txt") ++reached;
        deepest = std::max<std::size_t>(deepest, it.depth);
        return WalkAction::Continue;
      },
      follow);
  EXPECT_EQ(reached, kMaxReparseHops);
  // tree\loop\back eight times over, then loop\back once more, not entered.
  EXPECT_EQ(deepest, 2u * kMaxReparseHops + 1);
}

// Listing ahead on a thread of its own (where the machine allows it) changes nothing the
// visitor sees, a skipped folder still left out.
TEST(TreeWalk, ReadingAheadVisitsWhatThePlainWalkVisits) {
  Backend b;
  Files& files = b.machine().files;
  const std::string t = SmallTree(b);
  ASSERT_EQ(files.CreateFolder(t + "\\b\\d\\g"), kOk);
  ASSERT_EQ(files.WriteFile(t + "\\b\\d\\g\\h.txt", "h"), kOk);
  ASSERT_EQ(files.CreateFolder(t + "\\skip"), kOk);
  ASSERT_EQ(files.WriteFile(t + "\\skip\\i.txt", "i"), kOk);
  for (bool foldersFirst : {false, true}) {
    auto walk = [&](bool ahead) {
      WalkOptions o;
      o.postOrder = true;
      o.foldersFirst = foldersFirst;
      o.readAhead = ahead;
      Recorder r = Record(t);
      r.answer = [](const WalkItem&, const std::string& rel) { return rel == "skip" ? WalkAction::Skip : WalkAction::Continue; };
      EXPECT_FALSE(WalkTree(files, t, r.Visitor(), o).stopped);
      return r.seen;
    };
    const auto plain = walk(false);
    EXPECT_EQ(std::count(plain.begin(), plain.end(), "enter b\\d\\g\\h.txt 3"), 1);
    EXPECT_EQ(std::count(plain.begin(), plain.end(), "enter skip\\i.txt 1"), 0);
    EXPECT_EQ(walk(true), plain) << "folders first: " << foldersFirst;
  }
}

TEST(TreeWalk, AFolderThatCannotBeListedIsReported) {
  Backend b;
  Files& files = b.machine().files;
  const std::string t = b.scratchFolder + "\\t", locked = t + "\\locked";
  ASSERT_EQ(files.CreateFolder(t), kOk);
  ASSERT_EQ(files.CreateFolder(locked), kOk);
  ASSERT_EQ(files.WriteFile(locked + "\\inside.txt", "i"), kOk);
  ASSERT_EQ(files.WriteFile(t + "\\open.txt", "o"), kOk);
  auto refusal = b.RefuseListing(locked);
  ASSERT_TRUE(refusal->held());
  std::vector<FileEntry> listed;
  const Status found = files.Find(locked + "\\*", &listed);
  // Wine keeps the deny entry but checks no access list: it lists the folder anyway.
  WINE_TODO(found, kOk, "no access checks on files: a folder denied FILE_LIST_DIRECTORY is listed");
  EXPECT_EQ(found, kAccessDenied);
  std::uint32_t attrs = 0;
  EXPECT_EQ(files.GetAttributes(locked + "\\inside.txt", &attrs), kOk) << "still reachable by name";

  WalkOptions post;
  post.postOrder = true;
  Recorder walk = Record(t);
  EXPECT_FALSE(WalkTree(files, t, walk.Visitor(), post).stopped);
  EXPECT_EQ(walk.seen, (std::vector<std::string>{"enter locked 0", "unreadable locked 0 5", "leave locked 0",
                                                 "enter open.txt 0"}));

  Recorder stop = Record(t);
  stop.answer = [](const WalkItem& it, const std::string&) {
    return it.event == WalkEvent::Unreadable ? WalkAction::Stop : WalkAction::Continue;
  };
  EXPECT_TRUE(WalkTree(files, t, stop.Visitor(), post).stopped);
  EXPECT_EQ(stop.seen.back(), "unreadable locked 0 5");

  Recorder own = Record(locked);
  EXPECT_EQ(WalkTree(files, locked, own.Visitor()).status, kAccessDenied) << "the walk's own folder: its result";
  EXPECT_TRUE(own.seen.empty());
}

TEST(TreeWalk, SizesAndTimesAsListed) {
  Backend b;
  Files& files = b.machine().files;
  const std::string t = SmallTree(b);
  std::string big(70000, 'x');
  ASSERT_EQ(files.WriteFile(t + "\\b\\big.bin", big), kOk);
  const FileTime before = b.Now();
  ASSERT_EQ(files.WriteFile(t + "\\fresh.txt", "now"), kOk);
  const FileTime after = b.Now();
  // 2001-02-03 04:05:06, 2002-..., 2003-... (UTC), in 100 ns steps since 1601.
  const FileTime created = 126257043060000000ull, accessed = 126573699060000000ull, written = 126890355060000000ull;
  ASSERT_EQ(b.SetFileTimes(t + "\\a.txt", created, accessed, written), kOk);

  std::map<std::string, FileEntry> seen;
  WalkTree(files, t, [&](const WalkItem& it) {
    seen[it.path.substr(t.size() + 1)] = it.entry;
    return WalkAction::Continue;
  });
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(seen["a.txt"].size, 3u);
  EXPECT_EQ(seen["b\\e.txt"].size, 2u);
  EXPECT_EQ(seen["b\\big.bin"].size, big.size());
  EXPECT_EQ(seen["f.txt"].size, 0u);
  EXPECT_EQ(seen["b"].size, 0u);
  EXPECT_TRUE(seen["b"].IsDirectory());

  EXPECT_EQ(seen["a.txt"].lastWriteTime, written);
  EXPECT_EQ(seen["a.txt"].lastAccessTime, accessed);
  if (RunningOnWine()) {
    // Wine keeps no creation time of its own: it shows the last write time as one.
    EXPECT_EQ(seen["a.txt"].creationTime, written);
  } else {
    EXPECT_EQ(seen["a.txt"].creationTime, created);
  }
  // A file just written: its times are the clock's (within the file system's two-second
  // steps, either way).
  const FileEntry& fresh = seen["fresh.txt"];
  EXPECT_GE(fresh.lastWriteTime + 20000000, before);
  EXPECT_LE(fresh.lastWriteTime, after + 20000000);
  EXPECT_GE(fresh.creationTime + 20000000, before);
  EXPECT_LE(fresh.creationTime, fresh.lastWriteTime + 20000000);
  EXPECT_NE(seen["b"].lastWriteTime, 0u);
}

}  // namespace
}  // namespace bt::conformance
