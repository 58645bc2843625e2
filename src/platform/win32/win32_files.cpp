#include "platform/win32/win32_files.h"

#include <functional>
#include <vector>

#include "platform/win32/win32_util.h"

// The seam's method shares its name with the ANSI/wide macro.
#undef DeleteFile

namespace bt::win32 {
namespace {

Status LastError() { return static_cast<Status>(GetLastError()); }

}  // namespace

std::wstring LongPath(std::string_view path) {
  std::wstring w = Wide(path);
  // CreateDirectoryW stops at MAX_PATH - 12 (room for an 8.3 name), the others at MAX_PATH.
  if (w.size() < MAX_PATH - 12 || w.rfind(L"\\\\?\\", 0) == 0) return w;
  // The prefixed form is taken literally: no '/' to '\' and no "." or ".." resolution.
  for (auto& c : w)
    if (c == L'/') c = L'\\';
  if (w.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + w.substr(2);
  if (w.size() >= 3 && w[1] == L':' && w[2] == L'\\') return L"\\\\?\\" + w;
  return w;  // relative: left to the plain form's limit
}

unsigned long OpenListing(const std::function<unsigned long(int level, unsigned long flags)>& open) {
  unsigned long err = open(FindExInfoBasic, FIND_FIRST_EX_LARGE_FETCH);
  // Before Windows 7 both the level and the flag are unknown and refused as a bad
  // parameter, before any look at the disk: the plain form then.
  if (err == ERROR_INVALID_PARAMETER) err = open(FindExInfoStandard, 0);
  return err;
}

Status Win32Files::Find(std::string_view pattern, std::vector<FileEntry>* out) {
  if (HasNul(pattern)) return kInvalidName;
  const std::wstring wpattern = LongPath(pattern);
  WIN32_FIND_DATAW fd{};
  HANDLE h = INVALID_HANDLE_VALUE;
  unsigned long opened = OpenListing([&](int level, unsigned long flags) -> unsigned long {
    h = FindFirstFileExW(wpattern.c_str(), static_cast<FINDEX_INFO_LEVELS>(level), &fd, FindExSearchNameMatch,
                         nullptr, flags);
    return h == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  });
  if (h == INVALID_HANDLE_VALUE) return static_cast<Status>(opened);
  auto time = [](const FILETIME& t) { return (static_cast<FileTime>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  std::vector<FileEntry> found;
  do {
    if (wcscmp(fd.cFileName, L".") == 0 || wcscmp(fd.cFileName, L"..") == 0) continue;
    FileEntry e;
    e.name = Narrow(fd.cFileName);
    e.attributes = fd.dwFileAttributes;
    e.size = (static_cast<std::uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
    e.lastWriteTime = time(fd.ftLastWriteTime);
    e.creationTime = time(fd.ftCreationTime);
    e.lastAccessTime = time(fd.ftLastAccessTime);
    found.push_back(std::move(e));
  } while (FindNextFileW(h, &fd));
  DWORD end = GetLastError();
  FindClose(h);
  if (end != ERROR_NO_MORE_FILES) return static_cast<Status>(end);
  // "." and ".." alone: nothing matched.
  if (found.empty()) return kFileNotFound;
  *out = std::move(found);
  return kOk;
}

Status Win32Files::GetAttributes(std::string_view path, std::uint32_t* out) {
  if (HasNul(path)) return kInvalidName;
  DWORD a = GetFileAttributesW(LongPath(path).c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return LastError();
  *out = a;
  return kOk;
}

Status Win32Files::SetAttributes(std::string_view path, std::uint32_t attributes) {
  if (HasNul(path)) return kInvalidName;
  return SetFileAttributesW(LongPath(path).c_str(), attributes) ? kOk : LastError();
}

Status Win32Files::DeleteFile(std::string_view path) {
  if (HasNul(path)) return kInvalidName;
  return DeleteFileW(LongPath(path).c_str()) ? kOk : LastError();
}

// An open for deletion only, let go at once: it fails while another holder does not share deletion.
Status Win32Files::ProbeDelete(std::string_view path) {
  if (HasNul(path)) return kInvalidName;
  HANDLE h = CreateFileW(LongPath(path).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  CloseHandle(h);
  return kOk;
}

Status Win32Files::CreateFolder(std::string_view path) {
  if (HasNul(path)) return kInvalidName;
  return CreateDirectoryW(LongPath(path).c_str(), nullptr) ? kOk : LastError();
}

Status Win32Files::RemoveFolder(std::string_view path) {
  if (HasNul(path)) return kInvalidName;
  return RemoveDirectoryW(LongPath(path).c_str()) ? kOk : LastError();
}

Status Win32Files::ReadFile(std::string_view path, std::string* bytes) {
  if (HasNul(path)) return kInvalidName;
  Handle f(CreateFileW(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.valid()) return LastError();
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(f.get(), &size)) return LastError();
  std::string data;
  data.reserve(static_cast<std::size_t>(size.QuadPart));
  char chunk[64 * 1024];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(f.get(), chunk, sizeof chunk, &got, nullptr)) return LastError();
    if (got == 0) break;
    data.append(chunk, got);
  }
  *bytes = std::move(data);
  return kOk;
}

Status Win32Files::WriteFile(std::string_view path, std::string_view bytes) {
  if (HasNul(path)) return kInvalidName;
  Handle f(CreateFileW(LongPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr));
  if (!f.valid()) return LastError();
  while (!bytes.empty()) {
    DWORD part = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD put = 0;
    if (!::WriteFile(f.get(), bytes.data(), part, &put, nullptr)) return LastError();
    bytes.remove_prefix(put);
  }
  return kOk;
}

std::optional<std::string> Win32Files::GetEnv(std::string_view name) {
  if (HasNul(name) || name.empty()) return std::nullopt;
  std::wstring wname = Wide(name);
  std::vector<wchar_t> buf(256);
  for (int attempt = 0; attempt < 4; ++attempt) {
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(wname.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();  // set, and empty
    }
    if (n < buf.size()) return Narrow(buf.data(), n);
    buf.resize(n);  // n counts the terminating NUL here
  }
  return std::nullopt;
}

std::string Win32Files::WindowsFolder() {
  wchar_t buf[MAX_PATH + 1] = {};
  UINT n = GetWindowsDirectoryW(buf, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return {};
  return Narrow(buf, n);
}

std::string Win32Files::ProgramFolder() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) {
      std::wstring path(buf.data(), n);
      std::size_t slash = path.find_last_of(L"\\/");
      return slash == std::wstring::npos ? std::string() : Narrow(path.substr(0, slash));
    }
    if (buf.size() >= 32768) return {};
    buf.resize(buf.size() * 2);
  }
}

std::vector<DriveInfo> Win32Files::Drives() {
  std::vector<DriveInfo> out;
  DWORD mask = GetLogicalDrives();
  // A drive without a medium must not bring up the system's "insert a disk" box.
  UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  for (int i = 0; i < 26; ++i) {
    if ((mask & (1u << i)) == 0) continue;
    DriveInfo d;
    d.letter = static_cast<char>('A' + i);
    wchar_t root[] = {static_cast<wchar_t>(L'A' + i), L':', L'\\', L'\0'};
    // Removable drives are not asked: reading a floppy's label is slow and noisy.
    UINT type = GetDriveTypeW(root);
    wchar_t label[MAX_PATH + 1] = {};
    if (type != DRIVE_REMOVABLE &&
        GetVolumeInformationW(root, label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0))
      d.label = Narrow(label);
    out.push_back(std::move(d));
  }
  SetErrorMode(oldMode);
  return out;
}

char Win32Files::CurrentDrive() {
  wchar_t buf[MAX_PATH + 1] = {};
  DWORD n = GetCurrentDirectoryW(MAX_PATH + 1, buf);
  if (n == 0 || n > MAX_PATH || buf[1] != L':') return 'C';
  wchar_t c = buf[0];
  if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - 32);
  return static_cast<char>(c);
}

}  // namespace bt::win32
