#pragma once
#include "platform/files.h"

namespace bt::win32 {

// Files through the wide calls; paths longer than MAX_PATH allows go through \\?\.
class Win32Files final : public Files {
 public:
  Status Find(std::string_view pattern, std::vector<FileEntry>* out) override;
  Status GetAttributes(std::string_view path, std::uint32_t* out) override;
  Status SetAttributes(std::string_view path, std::uint32_t attributes) override;
  Status DeleteFile(std::string_view path) override;
  Status CreateFolder(std::string_view path) override;
  Status RemoveFolder(std::string_view path) override;
  Status ReadFile(std::string_view path, std::string* bytes) override;
  Status WriteFile(std::string_view path, std::string_view bytes) override;
  std::optional<std::string> GetEnv(std::string_view name) override;
  std::string WindowsFolder() override;
  std::string ProgramFolder() override;
};

// The wide form of a path, with the \\?\ prefix when it is too long for the plain form
// (exposed for the tests).
std::wstring LongPath(std::string_view path);

}  // namespace bt::win32
