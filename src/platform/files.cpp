/*
 * ListDrives probes each letter A to Z with Find on "X:\*" and keeps every letter whose probe is
 * not kPathNotFound, kInvalidName or kInvalidParameter, so empty or unreadable drives still count;
 * labels stay empty.
 */
#include "platform/files.h"

namespace bt {

std::vector<DriveInfo> Files::ListDrives() {
  std::vector<DriveInfo> out;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::vector<FileEntry> found;
    const std::string root = std::string(1, letter) + ":\\*";
    Status s = Find(root, &found);
    if (s != kPathNotFound && s != kInvalidName && s != kInvalidParameter) out.push_back({letter, {}});
  }
  return out;
}

}  // namespace bt
