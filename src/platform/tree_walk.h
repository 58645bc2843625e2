#pragma once
// The one walk over a folder tree. Every routine that goes through folders below folders
// (the folder delete, the prefetch clean-up, the gate's record of a shell delete, the
// simulated shell and WMI, and whatever searches drives) goes through WalkTree, so the
// rules live in one place: a junction or a symbolic link to a folder is never entered
// unless asked, so a walk can neither loop nor leave its tree; a folder that cannot be
// listed is told to the visitor, never dropped in silence; the visitor can skip a folder
// or stop the walk at any entry.
#include <functional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace bt {

// What the visitor wants next.
enum class WalkAction {
  Continue,  // go on; into the folder, when the entry is one the walk enters
  Skip,      // a folder: do not enter it, and no Leave for it; a file: as Continue
  Stop,      // end the walk now: nothing more is visited
};

enum class WalkEvent {
  Enter,       // an entry, before a folder's children (pre-order): every file and folder
  Unreadable,  // a folder entered whose listing failed (`status` says why): its children are not known
  Leave,       // a folder done with (WalkOptions::postOrder only): after its children when it was
               // entered, right after its Enter when it was not (a reparse point, or at maxDepth)
};

struct WalkItem {
  WalkEvent event;
  const FileEntry& entry;     // name, attributes, size and times as the listing gave them
  const std::string& folder;  // the folder that holds the entry, ending in a backslash
  const std::string& path;    // folder + name
  int depth;                  // 0 for the entries of the walk's own folder
  Status status;              // Unreadable: why the listing failed; kOk otherwise
};

using TreeVisitor = std::function<WalkAction(const WalkItem&)>;

struct WalkOptions {
  // Which entries of the walk's own folder are visited; the folders below are walked whole.
  std::string pattern = "*";
  // Tell each folder's Leave (a folder delete removes it there, after its children).
  bool postOrder = false;
  // Within each folder, its folders (in listing order) before its files.
  bool foldersFirst = false;
  // Enter junctions and symbolic links to folders as well. A loop of links is then cut
  // after kMaxReparseHops links on one path; without it nothing can loop.
  bool followReparsePoints = false;
  // Folders at this depth and below are visited but not entered (0: the walk's own
  // folder only); negative: no limit.
  int maxDepth = -1;
  // The visitor changes nothing in the tree: where the Files seam allows it, the folders
  // are listed ahead of the visitor on a thread of their own (never more than a few
  // hundred listings ahead), so the listing and the visitor's work overlap. What is
  // visited, and in what order, is the same. Not with followReparsePoints.
  bool readAhead = false;
};

inline constexpr int kMaxReparseHops = 8;

struct WalkResult {
  // The walk's own folder: kOk when it was listed, kFileNotFound when nothing matched
  // (or it is empty), or why it could not be listed (nothing was visited then).
  Status status = kOk;
  bool stopped = false;  // the visitor returned Stop
};

// Walks what is in `folder` (the folder itself is not visited), depth first, each folder's
// entries in the order Files::Find lists them. The paths handed to the visitor are folder,
// a backslash and the names. A folder listing that finds nothing (an empty folder) is
// not a failure; any other failure below the walk's own folder is an Unreadable event.
// Entries the visitor removes or adds meanwhile do not disturb the walk: each folder is
// listed once, when it is entered.
WalkResult WalkTree(Files& files, std::string_view folder, const TreeVisitor& visit,
                    const WalkOptions& options = {});

// The shell's delete (FO_DELETE) done over the Files seam, for the machines that have no
// shell of their own: a name with wildcards deletes its matches; a folder goes with its
// contents, deepest first, stopping at the first failure as the shell does; a junction is
// removed and its target kept; FOF_ALLOWUNDO recycles instead (through `recycle`, the
// machine's Recycle Bin). The shell's result code.
int ShellDeleteOnFiles(Files& files, std::string_view path, std::uint32_t flags,
                       const std::function<Status(const std::string&)>& recycle);

}  // namespace bt
