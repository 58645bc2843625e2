#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace bt::sim {

struct RecycledItem {
  std::string originalPath;
  bool isFolder = false;
};

// The times a file or folder carries.
struct FileTimes {
  FileTime creation = 0, lastAccess = 0, lastWrite = 0;
};

// 2008-06-01 12:00:00 UTC, the simulated machine's clock until told otherwise.
inline constexpr FileTime kSimFilesEpoch = 128567952000000000ull;

// Drives and files of a simulated machine, held in memory: a run can never change the
// image it was loaded from, nor reach a file of the host. Names match without regard
// to case; attributes, times, files in use, folders that may not be listed and junctions
// (reparse points to a folder) are kept. The clock stands still: what is made or written
// takes the time of SetNow (kSimFilesEpoch unless set).
class SimFiles final : public Files {
 public:
  SimFiles();
  ~SimFiles() override;

  Status Find(std::string_view pattern, std::vector<FileEntry>* out) override;
  Status GetAttributes(std::string_view path, std::uint32_t* out) override;
  Status SetAttributes(std::string_view path, std::uint32_t attributes) override;
  Status DeleteFile(std::string_view path) override;
  Status CreateFolder(std::string_view path) override;
  Status RemoveFolder(std::string_view path) override;
  Status ReadFile(std::string_view path, std::string* bytes) override;
  Status ProbeDelete(std::string_view path) override;
  Status WriteFile(std::string_view path, std::string_view bytes) override;
  std::optional<std::string> GetEnv(std::string_view name) override;
  std::string WindowsFolder() override;
  std::string ProgramFolder() override;
  std::vector<DriveInfo> Drives() override;
  // The program's own drive: the program runs from its folder.
  char CurrentDrive() override;

  // Set-up (image loader, scenarios). Parents are created as needed.
  // A drive that is not ready (no medium) refuses everything below it with error 21.
  void AddDrive(char letter, std::string label = {}, bool notReady = false);
  // Copies a host folder's tree onto a drive (the image's files/C folder onto C:\).
  Status LoadTree(char letter, const std::filesystem::path& hostFolder);
  Status AddFile(std::string_view path, std::string_view bytes, std::optional<std::uint64_t> size = {},
                 std::uint32_t attributes = kAttrArchive, bool inUse = false);
  Status AddFolder(std::string_view path);
  Status AddJunction(std::string_view path, std::string_view target);
  void SetInUse(std::string_view path, bool inUse);
  // A folder whose listing fails with `refusal` (access denied, not ready) until set back
  // to kOk; what is in it can still be reached by name, as on Windows.
  Status SetListRefusal(std::string_view path, Status refusal);
  // A folder whose listing and everything inside it fails with `refusal` (kOk undoes it).
  Status SetUnreachable(std::string_view path, Status refusal);
  Status SetTimes(std::string_view path, const FileTimes& times);
  void SetNow(FileTime now);
  FileTime Now() const;
  void SetEnv(std::string_view name, std::optional<std::string> value);
  void SetWindowsFolder(std::string path);
  void SetProgramFolder(std::string path);

  bool Exists(std::string_view path) const;
  // What an image keeps beside the tree (the image saver reads them back).
  bool InUse(std::string_view path) const;
  std::optional<std::string> JunctionTarget(std::string_view path) const;
  std::vector<std::pair<std::string, std::string>> Environment() const;
  // Moves a file or folder to the Recycle Bin, which keeps it.
  Status Recycle(std::string_view path);
  const std::vector<RecycledItem>& RecycleBin() const;
  // Resolves junctions along the path (for the scenario checks and the shell).
  std::optional<std::string> ResolvePath(std::string_view path) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bt::sim
