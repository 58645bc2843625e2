/*
 * Runs the disk cleaner's search and the disk usage count against a real folder of a Linux
 * machine, wrapped in host::HostFiles and reached through paths under "C:\". Each command first
 * checks its folder argument with stat, so a missing path or a file is a usage error (2), not an
 * empty result. Nothing here writes to the folder. On Windows each command only prints why it
 * cannot run and returns 2.
 */
#include "cli/host_commands.h"

#if !defined(_WIN32)
#include <sys/stat.h>

#include "cleaner/cleaner_search.h"
#include "diskusage/disk_usage.h"
#include "platform/host/host_files.h"
#endif

namespace bt::cli {

int CleanSearchCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
#if defined(_WIN32)
  (void)args, (void)out;
  err << "brisktune-cli clean-search: a host folder is reached only on Linux; on Windows the program searches drives\n";
  return 2;
#else
  std::string folder;
  bool subfolders = true, list = false;
  // Options may come in any order. The first word that does not start with a dash is the folder,
  // and a second such word is refused. An empty argument is refused as well.
  for (const std::string& a : args) {
    if (a == "--top-only") subfolders = false;
    else if (a == "--list") list = true;
    else if (folder.empty() && !a.empty() && a[0] != '-') folder = a;
    else {
      err << "brisktune-cli clean-search: unexpected argument \"" << a << "\"\n";
      return 2;
    }
  }
  // stat follows symbolic links, so a link to a folder is accepted as the folder.
  struct stat st {};
  if (folder.empty() || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    err << "brisktune-cli clean-search: name a folder to search\n";
    return 2;
  }
  host::HostFiles files(folder);
  const NamePattern patterns(cleaner::kCleanerPatterns);
  cleaner::SearchCounts counts;
  cleaner::SearchHooks hooks;
  std::vector<std::string> matches;  // grows with the matches, not with the files
  // Only the matched paths are kept; the totals come back in counts. The matches are printed after
  // the search ends, so the summary line always comes last.
  hooks.match = [&](const std::string& path) { matches.push_back(path); };
  // The search starts at the root of the HostFiles built on folder. With --top-only, subfolders is
  // false and only the first level is searched.
  cleaner::SearchDrive(files, "C:\\", subfolders, patterns, counts, hooks);
  if (list)
    for (const std::string& m : matches) out << m << '\n';
  out << "scanned " << counts.scanned << " found " << counts.found << '\n';
  return 0;
#endif
}

int DiskSizesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
#if defined(_WIN32)
  (void)args, (void)out;
  err << "brisktune-cli disk-sizes: a host folder is reached only on Linux; on Windows the program counts drives\n";
  return 2;
#else
  struct stat st {};
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-' || stat(args[0].c_str(), &st) != 0 ||
      !S_ISDIR(st.st_mode)) {
    err << "brisktune-cli disk-sizes: name one folder to count\n";
    return 2;
  }
  host::HostFiles files(args[0]);
  std::vector<FileEntry> top;
  // kFileNotFound counts as an empty listing: nothing is printed and the exit status is 0.
  const Status listed = files.Find("C:\\*", &top);
  if (listed != kOk && listed != kFileNotFound) {
    err << "brisktune-cli disk-sizes: the folder cannot be listed\n";
    return 2;
  }
  // The count is never cut short; every folder is counted to the end.
  const diskusage::GoOn always = [] { return true; };
  for (const FileEntry& e : top) {
    if (!e.IsDirectory()) continue;
    diskusage::FolderTally tally;
    // As the page shows it: a junction holds nothing of its own.
    if (!e.IsReparsePoint()) diskusage::CountFolderTree(files, "C:\\" + e.name + "\\", &tally, always);
    // For a reparse point the tally is still the fresh one, so its line reads "0<tab>NAME".
    out << tally.bytes << '\t' << e.name << '\n';
  }
  return 0;
#endif
}

}  // namespace bt::cli
