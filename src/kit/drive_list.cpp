#include "kit/drive_list.h"

namespace bt {

std::string DriveListEntry(const DriveInfo& drive) {
  char letter = drive.letter >= 'A' && drive.letter <= 'Z' ? static_cast<char>(drive.letter + 32) : drive.letter;
  std::string entry{letter, ':'};
  if (!drive.label.empty()) entry += " [" + drive.label + "]";
  return entry;
}

void FillDriveList(Control& list, Files& files) {
  list.entries.clear();
  list.listIndex = -1;
  list.text.clear();
  const char current = files.CurrentDrive();
  for (const DriveInfo& d : files.Drives()) {
    list.entries.push_back(DriveListEntry(d));
    if (d.letter == current) list.listIndex = static_cast<int>(list.entries.size()) - 1;
  }
  // Without the current drive among them, the first one stands in.
  if (list.listIndex < 0 && !list.entries.empty()) list.listIndex = 0;
  if (list.listIndex >= 0) list.text = list.entries[static_cast<std::size_t>(list.listIndex)];
}

}  // namespace bt
