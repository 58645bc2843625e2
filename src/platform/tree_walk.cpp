#include "platform/tree_walk.h"

#include <algorithm>
#include <deque>
#include <vector>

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

}  // namespace

WalkResult WalkTree(Files& files, std::string_view folder, const TreeVisitor& visit, const WalkOptions& options) {
  WalkResult result;
  std::deque<Frame> stack(1);  // a deque: a frame stays where it is while others come and go
  stack[0].folder = WithBackslash(folder);
  result.status = files.Find(stack[0].folder + options.pattern, &stack[0].entries);
  if (result.status != kOk) return result;
  if (options.foldersFirst) FoldersFirst(stack[0].entries);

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
      listed = files.Find(sub.folder + "*", &sub.entries);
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

}  // namespace bt
