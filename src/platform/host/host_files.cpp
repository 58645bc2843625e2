#include "platform/host/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "platform/name_pattern.h"
#include "platform/text.h"

namespace bt::host {
namespace {

Status FromErrno(int e) {
  switch (e) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EACCES:
    case EPERM: return kAccessDenied;
    case ENAMETOOLONG: return kInvalidName;
    default: return kAccessDenied;
  }
}

// 100-nanosecond steps since 1601, as Windows counts.
FileTime ToFileTime(const timespec& t) {
  constexpr std::int64_t kEpochDiff = 11644473600LL;
  const std::int64_t s = static_cast<std::int64_t>(t.tv_sec) + kEpochDiff;
  if (s < 0) return 0;
  return static_cast<FileTime>(s) * 10000000u + static_cast<FileTime>(t.tv_nsec / 100);
}

// What a Windows listing gives for one entry, from its own status (a link is looked at,
// not through, except to tell a link to a folder from a link to a file).
std::uint32_t Attributes(int dirFd, const char* name, const struct stat& own) {
  std::uint32_t a = 0;
  if (S_ISLNK(own.st_mode)) {
    a |= kAttrReparsePoint;
    struct stat target {};
    if (fstatat(dirFd, name, &target, 0) == 0 && S_ISDIR(target.st_mode)) a |= kAttrDirectory;
  } else if (S_ISDIR(own.st_mode)) {
    a |= kAttrDirectory;
  } else {
    a |= kAttrArchive;
  }
  if ((own.st_mode & S_IWUSR) == 0 && !S_ISLNK(own.st_mode)) a |= kAttrReadOnly;
  return a;
}

void Fill(FileEntry& e, const struct stat& st) {
  if ((e.attributes & kAttrDirectory) == 0 && S_ISREG(st.st_mode)) e.size = static_cast<std::uint64_t>(st.st_size);
  e.lastWriteTime = ToFileTime(st.st_mtim);
  e.creationTime = ToFileTime(st.st_ctim);
  e.lastAccessTime = ToFileTime(st.st_atim);
}

}  // namespace

HostFiles::HostFiles(std::string hostFolder, char letter, std::string label)
    : root_(std::move(hostFolder)), letter_(static_cast<char>(letter & ~0x20)), label_(std::move(label)) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

bool HostFiles::HostPath(std::string_view path, std::string* out, Status* err) const {
  *err = kPathNotFound;
  if (path.find('\0') != std::string_view::npos) {
    *err = kInvalidName;
    return false;
  }
  if (path.size() < 2 || path[1] != ':' || (path[0] & ~0x20) != letter_) return false;
  std::string host = root_;
  std::size_t i = 2;
  while (i < path.size()) {
    while (i < path.size() && (path[i] == '\\' || path[i] == '/')) ++i;
    std::size_t j = i;
    while (j < path.size() && path[j] != '\\' && path[j] != '/') ++j;
    std::string_view part = path.substr(i, j - i);
    if (part == "..") {
      *err = kInvalidName;  // never above the folder we were given
      return false;
    }
    if (!part.empty() && part != ".") {
      host += '/';
      host += part;
    }
    i = j;
  }
  *out = std::move(host);
  return true;
}

Status HostFiles::Find(std::string_view pattern, std::vector<FileEntry>* out) {
  const std::size_t slash = pattern.find_last_of("\\/");
  if (slash == std::string_view::npos) return kInvalidName;
  const std::string_view mask = pattern.substr(slash + 1);
  if (mask.empty()) return kFileNotFound;
  std::string folder;
  Status err = kOk;
  if (!HostPath(pattern.substr(0, slash + 1), &folder, &err)) return err;

  const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return errno == ENOENT || errno == ENOTDIR ? kPathNotFound : FromErrno(errno);
  DIR* dir = fdopendir(dirFd);
  if (dir == nullptr) {
    const int e = errno;
    close(dirFd);
    return FromErrno(e);
  }
  const bool all = mask == "*" || mask == "*.*";
  const std::optional<NamePattern> names = all ? std::nullopt : std::optional<NamePattern>(NamePattern(mask));
  std::vector<FileEntry> found;
  errno = 0;
  while (const dirent* d = readdir(dir)) {
    const char* name = d->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    if (names && !names->Matches(name)) continue;
    struct stat st {};
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    FileEntry e;
    e.name = name;
    e.attributes = Attributes(dirFd, name, st);
    Fill(e, st);
    found.push_back(std::move(e));
  }
  const int readError = errno;
  closedir(dir);
  if (readError != 0) return FromErrno(readError);
  if (found.empty()) return kFileNotFound;
  *out = std::move(found);
  return kOk;
}

Status HostFiles::GetAttributes(std::string_view path, std::uint32_t* out) {
  std::string host;
  Status err = kOk;
  if (!HostPath(path, &host, &err)) return err;
  struct stat st {};
  if (lstat(host.c_str(), &st) != 0) return FromErrno(errno);
  *out = Attributes(AT_FDCWD, host.c_str(), st);
  return kOk;
}

Status HostFiles::ReadFile(std::string_view path, std::string* bytes) {
  std::string host;
  Status err = kOk;
  if (!HostPath(path, &host, &err)) return err;
  struct stat st {};
  if (stat(host.c_str(), &st) != 0) return FromErrno(errno);
  if (S_ISDIR(st.st_mode)) return kAccessDenied;
  std::ifstream in(host, std::ios::binary);
  if (!in) return kAccessDenied;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return kOk;
}

// Read only: every change is refused before anything is touched.
Status HostFiles::SetAttributes(std::string_view, std::uint32_t) { return kAccessDenied; }
Status HostFiles::DeleteFile(std::string_view) { return kAccessDenied; }
Status HostFiles::CreateFolder(std::string_view) { return kAccessDenied; }
Status HostFiles::RemoveFolder(std::string_view) { return kAccessDenied; }
Status HostFiles::WriteFile(std::string_view, std::string_view) { return kAccessDenied; }

std::optional<std::string> HostFiles::GetEnv(std::string_view name) {
  // Only what a Windows process always has: the host's own environment is not the drive's.
  if (IEquals(name, "windir")) return WindowsFolder();
  return std::nullopt;
}
std::string HostFiles::WindowsFolder() { return std::string{letter_, ':', '\\'} + "Windows"; }
std::string HostFiles::ProgramFolder() { return std::string{letter_, ':', '\\'}; }

std::vector<DriveInfo> HostFiles::Drives() { return {DriveInfo{letter_, label_}}; }
char HostFiles::CurrentDrive() { return letter_; }

}  // namespace bt::host
