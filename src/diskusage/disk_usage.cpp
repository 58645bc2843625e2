/*
 * Counts and sizes folder trees through WalkTree, and formats byte counts for display.
 * CountFolderTree adds to a caller's tally and passes over what it cannot read. FolderSize gives
 * no total once any folder inside cannot be listed. Both ask GoOn only on entered items.
 */
#include "diskusage/disk_usage.h"

#include "platform/tree_walk.h"

namespace bt::diskusage {

bool CountFolderTree(Files& files, std::string_view folder, FolderTally* tally, const GoOn& goOn) {
  WalkOptions options;
  // -1 walks without a depth limit; 0 keeps to the folder's own entries.
  options.maxDepth = tally->subFolders ? -1 : 0;
  options.readAhead = true;
  WalkResult r = WalkTree(
      files, folder,
      [&](const WalkItem& item) {
        if (item.event != WalkEvent::Enter) return WalkAction::Continue;
        if (!goOn()) return WalkAction::Stop;
        ++tally->entries;
        if (!item.entry.IsDirectory()) {
          ++tally->files;
          tally->bytes += item.entry.size;
        }
        return WalkAction::Continue;
      },
      options);
  return !r.stopped;
}

SizeResult FolderSize(Files& files, std::string_view folder, const GoOn& goOn) {
  SizeResult out;
  std::uint64_t total = 0;
  bool whole = true;
  WalkOptions options;
  options.readAhead = true;
  WalkResult r = WalkTree(files, folder, [&](const WalkItem& item) {
    // An unreadable folder ends the walk with bytes left empty and stopped still false, so the
    // caller can tell an unknown size from a stopped count.
    if (item.event == WalkEvent::Unreadable) {
      whole = false;
      return WalkAction::Stop;  // the total cannot be told any more
    }
    if (item.event != WalkEvent::Enter) return WalkAction::Continue;
    if (!goOn()) {
      out.stopped = true;
      return WalkAction::Stop;
    }
    if (!item.entry.IsDirectory()) total += item.entry.size;
    return WalkAction::Continue;
  }, options);
  if (out.stopped) return out;
  // A walk that ended on file-not-found still counts as whole, so an absent folder totals zero.
  if (r.status != kOk && r.status != kFileNotFound) whole = false;
  if (whole) out.bytes = total;
  return out;
}

std::string SizeText(std::uint64_t bytes, std::string_view decimalSeparator) {
  constexpr std::uint64_t kMB = 1024ull * 1024, kGB = kMB * 1024;
  // More than 1024 megabytes, however little more, is told in gigabytes.
  const bool gb = bytes > kGB;
  const std::uint64_t unit = gb ? kGB : kMB;
  const std::uint64_t whole = bytes / unit, rest = bytes % unit;
  // Example: 1.5 GB gives whole 1, rest 536870912, and 100 + 54223962112/1073741824 = 150
  // hundredths. Summing with whole*100 lets a rest that rounds to 100 carry, so kMB-1 bytes gives
  // "1.00 MB)".
  std::uint64_t hundredths = whole * 100 + (rest * 100 + unit / 2) / unit;
  std::string digits = std::to_string(hundredths % 100);
  if (digits.size() < 2) digits.insert(0, "0");
  return std::to_string(hundredths / 100) + std::string(decimalSeparator) + digits + (gb ? " GB)" : " MB)");
}

}  // namespace bt::diskusage
