#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace bt::diskusage {

// What the page's own size count found in one folder tree.
struct FolderTally {
  bool subFolders = true;      // descend into the folders below (always, here)
  std::uint32_t files = 0;
  std::uint64_t bytes = 0;     // files over 4 GB count whole
  std::uint32_t entries = 0;   // directory entries examined
};

// Asked once per entry; false ends the count at once.
using GoOn = std::function<bool()>;

// Adds the files below `folder` (a path ending in a backslash) to the tally. Junctions
// and links to folders are not entered, so nothing is counted twice or outside the tree;
// what cannot be listed is left out. False when `goOn` stopped the count.
bool CountFolderTree(Files& files, std::string_view folder, FolderTally* tally, const GoOn& goOn);

// The total bytes of everything below `folder`, as a folder's Size tells it.
struct SizeResult {
  bool stopped = false;
  std::optional<std::uint64_t> bytes;  // none when some folder inside could not be listed
};
SizeResult FolderSize(Files& files, std::string_view folder, const GoOn& goOn);

// "1.50 GB)" or "1024.00 MB)": megabytes up to 1024 of them, gigabytes above, two
// decimals (halves rounded up) with the locale's separator.
std::string SizeText(std::uint64_t bytes, std::string_view decimalSeparator);

}  // namespace bt::diskusage
