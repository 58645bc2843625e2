#pragma once
#include <string>

#include "platform/files.h"

namespace bt::host {

// A real folder of the host seen as one drive, read only: it lists, gives attributes,
// sizes and times and reads files, and refuses every change with access denied, so the
// program's walks can run over a real tree without any risk to it. Names are the host's
// own (letter case counts); a path that would climb out of the folder ("..") names
// nothing. A symbolic link to a folder shows as a junction (a reparse point).
class HostFiles final : public Files {
 public:
  explicit HostFiles(std::string hostFolder, char letter = 'C', std::string label = {});

  Status Find(std::string_view pattern, std::vector<FileEntry>* out) override;
  Status GetAttributes(std::string_view path, std::uint32_t* out) override;
  Status SetAttributes(std::string_view path, std::uint32_t attributes) override;
  Status DeleteFile(std::string_view path) override;
  Status CreateFolder(std::string_view path) override;
  Status RemoveFolder(std::string_view path) override;
  Status ReadFile(std::string_view path, std::string* bytes) override;
  Status WriteFile(std::string_view path, std::string_view bytes) override;
  // Find keeps no state, so a walk may list ahead on a thread of its own; off unless asked,
  // as here a listing costs less than handing it from one thread to another.
  bool ListsConcurrently() override { return listsConcurrently_; }
  void SetListsConcurrently(bool on) { listsConcurrently_ = on; }
  std::optional<std::string> GetEnv(std::string_view name) override;
  std::string WindowsFolder() override;
  std::string ProgramFolder() override;
  std::vector<DriveInfo> Drives() override;
  char CurrentDrive() override;

 private:
  // The host path of a Windows path on our drive; false when it is not one (wrong
  // drive, a ".." part, a NUL).
  bool HostPath(std::string_view path, std::string* out, Status* err) const;

  std::string root_;  // no trailing slash
  char letter_;
  std::string label_;
  bool listsConcurrently_ = false;
};

}  // namespace bt::host
