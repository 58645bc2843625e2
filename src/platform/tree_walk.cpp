#include "platform/tree_walk.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/shell.h"

namespace bt {
namespace {

// One folder being walked: its listing and how far the walk has come in it.
struct Frame {
  std::string folder;  // ends in a backslash
  std::vector<FileEntry> entries;
  std::size_t next = 0;
  int depth = 0;  // of its entries
  int hops = 0;   // reparse points entered on the way here
  // The folder's own entry, for its Leave (not for the walk's own folder).
  FileEntry self;
  std::string selfPath;
  std::string parentFolder;
};

std::string WithBackslash(std::string_view folder) {
  std::string f(folder);
  if (f.empty() || (f.back() != '\\' && f.back() != '/')) f += '\\';
  return f;
}

void FoldersFirst(std::vector<FileEntry>& entries) {
  std::stable_partition(entries.begin(), entries.end(), [](const FileEntry& e) { return e.IsDirectory(); });
}

// Whether the walk enters a folder entry found at `depth` (without followReparsePoints).
bool Enters(const FileEntry& e, int depth, const WalkOptions& options) {
  return e.IsDirectory() && !e.IsReparsePoint() && (options.maxDepth < 0 || depth < options.maxDepth);
}

// Lists, on a thread of its own, every folder the walk may enter, in the order the walk
// enters them, a bounded number ahead of it. The walk takes each listing as it enters the
// folder; listings of folders it skipped (and of what is below them) are passed over.
class ReadAhead {
 public:
  ReadAhead(Files& files, const std::string& root, const std::vector<FileEntry>& rootEntries, const WalkOptions& options)
      : files_(files), options_(options) {
    Level first{root, {}, 0, 0};
    for (const FileEntry& e : rootEntries)
      if (Enters(e, 0, options_)) first.subs.push_back(e.name);
    thread_ = std::thread([this, first = std::move(first)]() mutable { Run(std::move(first)); });
  }
  ~ReadAhead() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The listing of `folder` (ending in a backslash), as Files::Find gives it.
  Status List(const std::string& folder, std::vector<FileEntry>* out) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      for (;;) {
        changed_.wait(lock, [&] { return !queue_.empty() || done_; });
        if (queue_.empty()) break;
        Listing next = std::move(queue_.front());
        queue_.pop_front();
        changed_.notify_all();
        if (next.folder == folder) {
          *out = std::move(next.entries);
          return next.status;
        }
      }
    }
    return files_.Find(folder + "*", out);  // not among those read ahead: listed here
  }

 private:
  static constexpr std::size_t kAhead = 256;  // listings waiting, at most
  struct Listing {
    std::string folder;
    Status status = kOk;
    std::vector<FileEntry> entries;
  };
  struct Level {
    std::string folder;             // ends in a backslash
    std::vector<std::string> subs;  // the folders in it the walk enters, in its order
    std::size_t next = 0;
    int depth = 0;  // of its entries
  };

  void Run(Level first) {
    std::vector<Level> stack;
    stack.push_back(std::move(first));
    while (!stack.empty()) {
      if (stack.back().next == stack.back().subs.size()) {
        stack.pop_back();
        continue;
      }
      Level& top = stack.back();
      Listing l{top.folder + top.subs[top.next++] + '\\', kOk, {}};
      const int depth = top.depth + 1;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return stop_ || queue_.size() < kAhead; });
        if (stop_) break;
      }
      l.status = files_.Find(l.folder + "*", &l.entries);
      Level sub{l.folder, {}, 0, depth};
      if (l.status == kOk) {
        if (options_.foldersFirst) FoldersFirst(l.entries);
        for (const FileEntry& e : l.entries)
          if (Enters(e, depth, options_)) sub.subs.push_back(e.name);
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(l));
      }
      changed_.notify_all();
      if (!sub.subs.empty()) stack.push_back(std::move(sub));
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
  }

  Files& files_;
  const WalkOptions& options_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Listing> queue_;
  bool stop_ = false, done_ = false;
  std::thread thread_;
};

}  // namespace

WalkResult WalkTree(Files& files, std::string_view folder, const TreeVisitor& visit, const WalkOptions& options) {
  WalkResult result;
  std::deque<Frame> stack(1);  // a deque: a frame stays where it is while others come and go
  stack[0].folder = WithBackslash(folder);
  result.status = files.Find(stack[0].folder + options.pattern, &stack[0].entries);
  if (result.status != kOk) return result;
  if (options.foldersFirst) FoldersFirst(stack[0].entries);
  std::unique_ptr<ReadAhead> ahead;
  if (options.readAhead && !options.followReparsePoints && files.ListsConcurrently())
    ahead = std::make_unique<ReadAhead>(files, stack[0].folder, stack[0].entries, options);

  auto call = [&](WalkEvent event, const FileEntry& e, const std::string& in, const std::string& path, int depth,
                  Status status) {
    WalkAction a = visit(WalkItem{event, e, in, path, depth, status});
    if (a == WalkAction::Stop) result.stopped = true;
    return a;
  };

  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.entries.size()) {
      Frame done = std::move(top);
      stack.pop_back();
      if (!stack.empty() && options.postOrder &&
          call(WalkEvent::Leave, done.self, done.parentFolder, done.selfPath, done.depth - 1, kOk) ==
              WalkAction::Stop)
        return result;
      continue;
    }
    const std::string& in = top.folder;
    const int depth = top.depth, hops = top.hops;
    FileEntry e = std::move(top.entries[top.next++]);
    const std::string path = in + e.name;

    WalkAction a = call(WalkEvent::Enter, e, in, path, depth, kOk);
    if (a == WalkAction::Stop) return result;
    if (!e.IsDirectory() || a == WalkAction::Skip) continue;

    const bool reparse = e.IsReparsePoint();
    const bool enter = (!reparse || (options.followReparsePoints && hops < kMaxReparseHops)) &&
                       (options.maxDepth < 0 || depth < options.maxDepth);
    Frame sub;
    Status listed = kFileNotFound;
    if (enter) {
      sub.folder = path + '\\';
      listed = ahead ? ahead->List(sub.folder, &sub.entries) : files.Find(sub.folder + "*", &sub.entries);
      if (listed != kOk && listed != kFileNotFound &&
          call(WalkEvent::Unreadable, e, in, path, depth, listed) == WalkAction::Stop)
        return result;
    }
    if (listed != kOk) {  // not entered, empty, or unreadable: done with it at once
      sub.entries.clear();
      if (options.postOrder && call(WalkEvent::Leave, e, in, path, depth, kOk) == WalkAction::Stop) return result;
      continue;
    }
    if (options.foldersFirst) FoldersFirst(sub.entries);
    sub.depth = depth + 1;
    sub.hops = hops + (reparse ? 1 : 0);
    sub.self = std::move(e);
    sub.selfPath = path;
    sub.parentFolder = in;
    stack.push_back(std::move(sub));
  }
  return result;
}

namespace {

// SHFileOperation's result for a failure: a path not found reads as 2, as the shell gives it.
int ShellResult(Status s) {
  if (s == kFileNotFound || s == kPathNotFound || s == kInvalidName) return 2;
  return static_cast<int>(s);
}

}  // namespace

int ShellDeleteOnFiles(Files& files, std::string_view path, std::uint32_t flags,
                       const std::function<Status(const std::string&)>& recycleItem) {
  const bool recycle = (flags & kFofAllowUndo) != 0;
  // What is in a folder, deepest first, up to the first failure (where the shell stops).
  auto deleteContents = [&](const std::string& folder) -> int {
    int r = 0;
    WalkOptions contents;
    contents.postOrder = true;
    const WalkResult walk = WalkTree(
        files, folder,
        [&](const WalkItem& it) {
          if (it.event == WalkEvent::Unreadable) r = ShellResult(it.status);
          else if (it.event == WalkEvent::Leave) r = ShellResult(files.RemoveFolder(it.path));
          else if (!it.entry.IsDirectory()) r = ShellResult(files.DeleteFile(it.path));
          return r != 0 ? WalkAction::Stop : WalkAction::Continue;
        },
        contents);
    if (walk.status != kOk && walk.status != kFileNotFound) return ShellResult(walk.status);
    return r;
  };
  // One item, never following a junction: a junction is removed, its target kept.
  auto deleteOne = [&](const std::string& item, std::uint32_t attrs) -> int {
    bool folder = (attrs & kAttrDirectory) != 0, junction = (attrs & kAttrReparsePoint) != 0;
    if (recycle) {
      if (!folder && (attrs & kAttrReadOnly)) return static_cast<int>(kAccessDenied);
      return ShellResult(recycleItem(item));
    }
    if (!folder) return ShellResult(files.DeleteFile(item));
    if (!junction)
      if (int r = deleteContents(item); r != 0) return r;
    return ShellResult(files.RemoveFolder(item));
  };

  size_t slash = path.find_last_of("\\/");
  std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (last.find_first_of("*?") != std::string_view::npos) {
    std::vector<FileEntry> matches;
    if (Status s = files.Find(path, &matches); s != kOk) return ShellResult(s);
    std::string folder(path.substr(0, slash));
    for (const FileEntry& e : matches)
      if (int r = deleteOne(folder + "\\" + e.name, e.attributes); r != 0) return r;
    return 0;
  }
  std::uint32_t attrs = 0;
  if (Status s = files.GetAttributes(path, &attrs); s != kOk) return ShellResult(s);
  std::string item(path);
  while (item.size() > 3 && (item.back() == '\\' || item.back() == '/')) item.pop_back();
  if (item.size() <= 3) return static_cast<int>(kAccessDenied);  // a drive's root is not deleted
  return deleteOne(item, attrs);
}

}  // namespace bt
