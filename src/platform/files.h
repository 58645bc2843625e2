#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace bt {

inline constexpr std::uint32_t kAttrReadOnly = 0x01;
inline constexpr std::uint32_t kAttrHidden = 0x02;
inline constexpr std::uint32_t kAttrSystem = 0x04;
inline constexpr std::uint32_t kAttrDirectory = 0x10;
inline constexpr std::uint32_t kAttrArchive = 0x20;
inline constexpr std::uint32_t kAttrNormal = 0x80;
inline constexpr std::uint32_t kAttrReparsePoint = 0x400;
inline constexpr std::uint32_t kInvalidAttributes = 0xFFFFFFFFu;

// A file time as Windows keeps it (FILETIME): 100-nanosecond steps since 1601-01-01 UTC;
// 0 when not known.
using FileTime = std::uint64_t;

// A drive as a drive list shows it: its letter (upper case) and its volume label ("" when
// it has none or cannot be read).
struct DriveInfo {
  char letter = 'C';
  std::string label;
};

struct FileEntry {
  std::string name;  // file name only, UTF-8
  std::uint32_t attributes = 0;
  std::uint64_t size = 0;
  // What a folder listing gives along with the name (WIN32_FIND_DATAW).
  FileTime lastWriteTime = 0;
  FileTime creationTime = 0;
  FileTime lastAccessTime = 0;
  bool IsDirectory() const { return (attributes & kAttrDirectory) != 0; }
  friend bool operator==(const FileEntry&, const FileEntry&) = default;
  bool IsReparsePoint() const { return (attributes & kAttrReparsePoint) != 0; }
};

// Files and folders, named by Windows paths (C:\Windows\Temp\x.tmp) in UTF-8.
class Files {
 public:
  virtual ~Files() = default;
  // FindFirstFile/FindNextFile over a pattern ("C:\Windows\Temp\*", "C:\x\*.tmp"), "." and ".." left out,
  // with each entry's attributes, size and times. kFileNotFound when nothing matches,
  // kPathNotFound when the folder is missing, kAccessDenied when it may not be listed.
  // To walk a tree use WalkTree (tree_walk.h), the one recursion over folders.
  [[nodiscard]] virtual Status Find(std::string_view pattern, std::vector<FileEntry>* out) = 0;
  [[nodiscard]] virtual Status GetAttributes(std::string_view path, std::uint32_t* out) = 0;
  [[nodiscard]] virtual Status SetAttributes(std::string_view path, std::uint32_t attributes) = 0;
  [[nodiscard]] virtual Status DeleteFile(std::string_view path) = 0;  // read-only fails (5), in use (32)
  [[nodiscard]] virtual Status CreateFolder(std::string_view path) = 0;
  [[nodiscard]] virtual Status RemoveFolder(std::string_view path) = 0;  // empty folders and junctions
  [[nodiscard]] virtual Status ReadFile(std::string_view path, std::string* bytes) = 0;
  // Whether another program's hold on a file or folder would stop its deletion now:
  // kSharingViolation while one has it open without sharing deletion. Changes nothing.
  // A wrapper of this seam must pass it on.
  [[nodiscard]] virtual Status ProbeDelete(std::string_view /*path*/) { return kOk; }
  [[nodiscard]] virtual Status WriteFile(std::string_view path, std::string_view bytes) = 0;
  // Whether Find may run on another thread while this one goes on using the seam: a walk
  // that changes nothing then lists folders ahead on a thread of its own. A wrapper of
  // this seam passes it on.
  virtual bool ListsConcurrently() { return false; }
  virtual std::optional<std::string> GetEnv(std::string_view name) = 0;
  virtual std::string WindowsFolder() = 0;  // GetWindowsDirectory
  virtual std::string ProgramFolder() = 0;  // the folder of the running program
  virtual std::vector<DriveInfo> Drives() = 0;  // in letter order
  virtual char CurrentDrive() = 0;  // the drive of the current folder, upper case
};

}  // namespace bt
