#pragma once
#include <functional>

#include "platform/files.h"

namespace bt::win32 {

// Files through the wide calls; paths longer than MAX_PATH allows go through \\?\. Find
// lists with the fast enumeration (FindFirstFileExW, FindExInfoBasic: no 8.3 names;
// FIND_FIRST_EX_LARGE_FETCH: a larger buffer per call), where the system has it.
class Win32Files final : public Files {
 public:
  Status Find(std::string_view pattern, std::vector<FileEntry>* out) override;
  Status GetAttributes(std::string_view path, std::uint32_t* out) override;
  Status SetAttributes(std::string_view path, std::uint32_t attributes) override;
  Status DeleteFile(std::string_view path) override;
  Status ProbeDelete(std::string_view path) override;
  Status CreateFolder(std::string_view path) override;
  Status RemoveFolder(std::string_view path) override;
  Status ReadFile(std::string_view path, std::string* bytes) override;
  Status WriteFile(std::string_view path, std::string_view bytes) override;
  bool ListsConcurrently() override { return true; }  // Find keeps no state
  std::optional<std::string> GetEnv(std::string_view name) override;
  std::string WindowsFolder() override;
  std::string ProgramFolder() override;
  std::vector<DriveInfo> Drives() override;
  char CurrentDrive() override;
};

// The wide form of a path, with the \\?\ prefix when it is too long for the plain form
// (exposed for the tests).
std::wstring LongPath(std::string_view path);

// How Find opens a listing (exposed for the tests): `open` calls FindFirstFileExW with an
// information level and flags and gives its error (0 when it opened). The fast form
// first; where it is refused as a bad parameter (Windows Vista has neither
// FindExInfoBasic nor FIND_FIRST_EX_LARGE_FETCH), the plain form. The last error.
unsigned long OpenListing(const std::function<unsigned long(int level, unsigned long flags)>& open);

}  // namespace bt::win32
