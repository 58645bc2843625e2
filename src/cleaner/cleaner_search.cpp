/*
 * Implements SearchDrive by feeding WalkTree's Enter, Unreadable and Leave events into the two
 * counters and the match hook. Whether the walk goes on after each entry is left to keepGoing.
 */
#include "cleaner/cleaner_search.h"

#include "platform/tree_walk.h"

namespace bt::cleaner {

bool SearchDrive(Files& files, std::string_view root, bool subfolders, const NamePattern& patterns,
                 SearchCounts& counts, const SearchHooks& hooks) {
  // An empty root, which DriveRoot gives for an unusable drive text, searches nothing but still
  // reports finished.
  if (root.empty()) return true;
  WalkOptions options;
  // With subfolders off, maxDepth 0 keeps the walk to the root's own entries.
  options.postOrder = true;  // a searched folder's second count comes after its contents
  options.readAhead = true;
  if (!subfolders) options.maxDepth = 0;
  auto searched = [subfolders](const FileEntry& e) {
    return subfolders && e.IsDirectory() && !e.IsReparsePoint() && !e.name.empty() && e.name[0] != '.';
  };
  bool goOn = true;
  WalkTree(
      files, root,
      [&](const WalkItem& it) {
        const FileEntry& e = it.entry;
        switch (it.event) {
          case WalkEvent::Enter:
            ++counts.scanned;
            if (searched(e)) {
              counts.scanned += 2;  // its "." and ".."
            } else if (!e.IsDirectory() && patterns.Matches(e.name)) {
              ++counts.found;
              if (hooks.match) hooks.match(it.path);
            }
            goOn = !hooks.keepGoing || hooks.keepGoing();
            if (!goOn) return WalkAction::Stop;
            // A folder that is not searched is skipped: one whose name starts with ".", a reparse
            // point, or any folder when subfolders is off. It keeps the single count from Enter.
            return e.IsDirectory() && !searched(e) ? WalkAction::Skip : WalkAction::Continue;
          case WalkEvent::Unreadable:
            // This takes back the pair added at Enter, so an unlistable folder brings no "." and
            // ".." into scanned.
            counts.scanned -= 2;  // never listed: no "." and ".." either
            return WalkAction::Continue;
          case WalkEvent::Leave:
            if (searched(e)) ++counts.scanned;
            return WalkAction::Continue;
        }
        return WalkAction::Continue;
      },
      options);
  return goOn;
}

}  // namespace bt::cleaner
