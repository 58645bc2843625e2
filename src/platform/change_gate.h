#pragma once
// The one gate every change to the machine passes. ChangeGate wraps the seams of a
// machine; the windows are given only the wrapped bundle, so each registry, service,
// file, command, WMI-method and firewall change is recorded in order, with what was
// there before (read through the unwrapped seam just ahead of the change) and the
// change's own result. Reads pass through unrecorded.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/machine.h"

namespace bt {

// Where registry changes land. On a 64-bit machine the 32-bit view of HKLM\SOFTWARE is
// kept under HKLM\SOFTWARE\Wow6432Node; which view a mask without a view flag reaches
// depends on the program's own bitness.
struct RegistryLayout {
  bool host64 = false;
  bool process32 = true;
  // The layout for the running program on a machine of that kind.
  static RegistryLayout ThisProcess(bool host64) { return {host64, sizeof(void*) == 4}; }
};

// What was there before a change: read (present, or absent as nullopt), or not readable.
template <class T>
struct Prior {
  std::optional<T> state;
  Status readStatus = kOk;  // why it could not be read; kOk when it was
  bool Readable() const { return readStatus == kOk; }
  bool Present() const { return state.has_value(); }
};

// A key as a change reached it.
struct RegKeyPlace {
  Hive hive = Hive::LocalMachine;
  std::string path;           // below the hive, as the 64-bit view shows it (Wow6432Node written out)
  std::uint32_t viewSam = 0;  // the view flags of the call that reached the key
  bool known = true;          // false: a handle the gate never saw opened
};

struct KeySnapshot {
  std::vector<RegValueEntry> values;
  std::vector<std::string> subKeys;
};

struct RegSetValueChange {
  RegKeyPlace key;
  std::string name;
  RegValue value;
  Prior<RegValue> before;
  Status result = kOk;
};

struct RegDeleteValueChange {
  RegKeyPlace key;
  std::string name;
  Prior<RegValue> before;
  Status result = kOk;
};

struct RegCreateKeyChange {
  RegKeyPlace key;
  std::uint32_t sam = 0;
  Prior<KeySnapshot> before;
  std::string createdFrom;  // the topmost key the call made, below the hive; empty when none
  Status result = kOk;
};

struct RegDeleteKeyChange {
  RegKeyPlace key;
  Prior<KeySnapshot> before;
  Status result = kOk;
};

enum class ServiceOp { SetStartType, Start, Stop };
struct ServiceChange {
  ServiceOp op = ServiceOp::SetStartType;
  std::string name;
  std::uint32_t startType = 0;  // SetStartType only
  Prior<ServiceStatus> before;
  Status result = kOk;
};

enum class FileOp { Delete, Recycle, RemoveFolder, CreateFolder, SetAttributes, Write };
struct FileChange {
  FileOp op = FileOp::Delete;
  std::string path;
  std::uint32_t attributes = 0;  // SetAttributes: the new attributes
  std::uint64_t size = 0;        // Write: the bytes written
  bool viaShell = false;         // one item of a shell delete
  std::uint32_t shellFlags = 0;
  Prior<FileEntry> before;
  std::optional<std::string> beforeBytes;  // Write over an existing file: its old content
  Status result = kOk;                     // a shell delete's own result for an item still there
};

struct CommandChange {
  std::string commandLine;
  bool wait = false;
  WindowStyle style = WindowStyle::Normal;
  std::optional<std::uint32_t> exitCode;
  Status result = kOk;
};

struct WmiMethodChange {
  std::string moniker;
  std::string objectPath;
  std::string method;
  WmiArgs args;
  std::optional<WmiObject> out;
  HResult result = kS_OK;
};

enum class FirewallOp { Add, Remove };
struct FirewallChange {
  FirewallOp op = FirewallOp::Add;
  FirewallApp app;  // Remove: the path only
  Prior<FirewallApp> before;
  HResult result = kS_OK;
};

using ChangeRecord = std::variant<RegSetValueChange, RegDeleteValueChange, RegCreateKeyChange, RegDeleteKeyChange,
                                  ServiceChange, FileChange, CommandChange, WmiMethodChange, FirewallChange>;

// A method's own result: the ReturnValue it gave back (a provider's error code, 0 for
// success), 0 when it gave none.
std::int64_t WmiReturnValue(const WmiMethodChange& change);

bool ChangeFailed(const ChangeRecord& record);

// The record as one line, close to the scenario syntax (see tests/scenarios/README.md):
// reg set HKLM\X Name dword 0 was dword 1, service wuauserv start auto was manual, ...
std::string ChangeText(const ChangeRecord& record);

// A registry key in the scenario notation: HKLM\SOFTWARE\Wow6432Node\X.
std::string RegKeyText(const RegKeyPlace& key);

// Where a key opened from a known place lands, following the registry's redirection of
// the 32-bit view (the rule the simulated registry keeps). `base` is a hive's own place
// or a key already resolved; `subKey` may end in one backslash.
RegKeyPlace ResolveRegKey(const RegKeyPlace& base, std::string_view subKey, std::uint32_t sam,
                          const RegistryLayout& layout);

class ChangeGate {
 public:
  ChangeGate(Machine raw, RegistryLayout layout);
  ~ChangeGate();
  ChangeGate(const ChangeGate&) = delete;
  ChangeGate& operator=(const ChangeGate&) = delete;

  // The wrapped seams; SystemFacts, Sound and Help pass through as they are.
  Machine& machine() { return machine_; }
  const RegistryLayout& Layout() const { return layout_; }

  // Starts a new list; the records before it stay in All().
  void Mark();
  std::span<const ChangeRecord> SinceMark() const;
  const std::vector<ChangeRecord>& All() const { return records_; }

 private:
  struct Impl;
  friend struct Impl;
  RegistryLayout layout_;
  std::vector<ChangeRecord> records_;
  std::size_t mark_ = 0;
  std::unique_ptr<Impl> impl_;
  Machine machine_;
};

}  // namespace bt
