#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace bt::cli {

// brisktune-cli clean-search FOLDER [--top-only] [--list]: the disk cleaner's search over a
// real folder of this machine, taken as drive C: and read only; prints the matches with
// --list, then "scanned N found N". Exit status 0; 2 for a wrong call or a folder that
// cannot be listed.
int CleanSearchCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// brisktune-cli disk-sizes FOLDER: the disk usage page's own count of every top-level
// folder of a real folder of this machine (drive C:, read only), one line each,
// "BYTES<tab>NAME", in listing order: the bytes of the files below it, folders adding
// nothing of their own, junctions and links to folders counted as empty. Exit status 0;
// 2 for a wrong call or a folder that cannot be listed.
int DiskSizesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace bt::cli
