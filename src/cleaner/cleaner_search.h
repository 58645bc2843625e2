#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/name_pattern.h"
#include "platform/files.h"

namespace bt::cleaner {

// The junk-file names the cleaner looks for, as one list of file specs.
inline constexpr const char* kCleanerPatterns =
    "*.tmp;mscreate.dir;*.$$$;*.gid;*.shd;*.---;*.~mp;~MSSETUP.T;~$*.DOC;*.wbk;*.~;~.*;~*.*;"
    "*.diz;*.syd;*.$*;*.fts;*.dmp;*.chk;*.bad;winzip.log;rbbad.cab;ff*.tmp;fff*.tmp?";

// The two counters of a search, as the page shows them.
struct SearchCounts {
  std::uint32_t scanned = 0;  // directory entries examined, "." and ".." of every folder entered included
  std::uint32_t found = 0;    // files listed
};

struct SearchHooks {
  // A file whose name matches: its full path (folder and name).
  std::function<void(const std::string& path)> match;
  // After every entry, counters already updated: false ends the search there.
  std::function<bool()> keepGoing;
};

// Searches a drive's root folder (ending in a backslash) for files whose names match
// `patterns`, through its subfolders when asked. A folder counts once where it is listed and
// once more after it has been searched, and a folder that is searched also brings its
// "." and ".." entries (the root has none). Folders whose names begin with "." are
// never entered, nor are junctions and links to folders (a link back up the tree would
// never end): both count as one entry. A folder that cannot be listed adds nothing of
// its own. Returns false when keepGoing stopped it.
bool SearchDrive(Files& files, std::string_view root, bool subfolders, const NamePattern& patterns,
                 SearchCounts& counts, const SearchHooks& hooks);

}  // namespace bt::cleaner
