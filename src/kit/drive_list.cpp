/*
 * Fills a drive list control from the machine's drives, and turns its chosen text back into a
 * drive root.
 */
#include "kit/drive_list.h"

namespace bt {

void FillDriveList(Control& list, Files& files) {
  list.entries.clear();
  list.listIndex = -1;
  const std::string windows = files.WindowsFolder();
  // Clearing bit 0x20 upper-cases the Windows folder's drive letter ("c:\windows" gives 'C'); the
  // letter is 0 when the folder does not start with one.
  const char home = windows.size() >= 2 && windows[1] == ':' ? static_cast<char>(windows[0] & ~0x20) : 0;
  for (const DriveInfo& d : files.ListDrives()) {
    std::string text{static_cast<char>(d.letter | 0x20), ':'};
    if (!d.label.empty()) text += " [" + d.label + "]";
    if (d.letter == home) list.listIndex = static_cast<int>(list.entries.size());
    list.entries.push_back(std::move(text));
  }
  // With no drives the index stays -1 and the text is empty.
  if (list.listIndex < 0 && !list.entries.empty()) list.listIndex = 0;
  list.text = list.listIndex >= 0 ? list.entries[list.listIndex] : std::string();
}

std::string DriveRootOf(const Control& list) {
  // Nothing rather than "\\", which Windows would take as the current drive's root.
  if (list.text.size() < 2 || list.text[1] != ':') return {};
  return list.text.substr(0, 2) + "\\";
}

}  // namespace bt
