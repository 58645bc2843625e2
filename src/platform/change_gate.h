#pragma once
// The one gate every change to the machine passes. ChangeGate wraps the seams of a
// machine; the windows are given only the wrapped bundle, so each registry, service,
// file, command, WMI-method and firewall change is recorded in order, with what was
// there before (read through the unwrapped seam just ahead of the change) and the
// change's own result. Reads pass through unrecorded.
#include <cstdint>
#include <functional>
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
  friend bool operator==(const Prior&, const Prior&) = default;
};

// A key as a change reached it.
struct RegKeyPlace {
  Hive hive = Hive::LocalMachine;
  std::string path;           // below the hive, as the 64-bit view shows it (Wow6432Node written out)
  std::uint32_t viewSam = 0;  // the view flags of the call that reached the key
  bool known = true;          // false: a handle the gate never saw opened
  friend bool operator==(const RegKeyPlace&, const RegKeyPlace&) = default;
};

struct KeySnapshot {
  std::vector<RegValueEntry> values;
  std::vector<std::string> subKeys;
  friend bool operator==(const KeySnapshot&, const KeySnapshot&) = default;
};

struct RegSetValueChange {
  RegKeyPlace key;
  std::string name;
  RegValue value;
  Prior<RegValue> before;
  Status result = kOk;
  friend bool operator==(const RegSetValueChange&, const RegSetValueChange&) = default;
};

struct RegDeleteValueChange {
  RegKeyPlace key;
  std::string name;
  Prior<RegValue> before;
  Status result = kOk;
  friend bool operator==(const RegDeleteValueChange&, const RegDeleteValueChange&) = default;
};

struct RegCreateKeyChange {
  RegKeyPlace key;
  std::uint32_t sam = 0;
  Prior<KeySnapshot> before;
  std::string createdFrom;  // the topmost key the call made, below the hive; empty when none
  Status result = kOk;
  friend bool operator==(const RegCreateKeyChange&, const RegCreateKeyChange&) = default;
};

struct RegDeleteKeyChange {
  RegKeyPlace key;
  Prior<KeySnapshot> before;
  Status result = kOk;
  friend bool operator==(const RegDeleteKeyChange&, const RegDeleteKeyChange&) = default;
};

enum class ServiceOp { SetStartType, Start, Stop };
struct ServiceChange {
  ServiceOp op = ServiceOp::SetStartType;
  std::string name;
  std::uint32_t startType = 0;  // SetStartType only
  Prior<ServiceStatus> before;
  Status result = kOk;
  friend bool operator==(const ServiceChange&, const ServiceChange&) = default;
};

// Restore: a recycled item brought back from the Recycle Bin (recycledTo names it there).
enum class FileOp { Delete, Recycle, RemoveFolder, CreateFolder, SetAttributes, Write, Restore };
struct FileChange {
  FileOp op = FileOp::Delete;
  std::string path;
  std::uint32_t attributes = 0;  // SetAttributes: the new attributes
  std::uint64_t size = 0;        // Write: the bytes written
  bool viaShell = false;         // one item of a shell delete
  std::uint32_t shellFlags = 0;
  Prior<FileEntry> before;
  std::optional<std::string> beforeBytes;  // Write over an existing file: its old content
  // Recycle: where the item went ("" when the platform could not tell: it is in the
  // Recycle Bin, but only the user can find it there).
  std::optional<std::string> recycledTo;
  Status result = kOk;                     // a shell delete's own result for an item still there
  friend bool operator==(const FileChange&, const FileChange&) = default;
};

// A registry change made by another route (WMI's registry provider, a regedit import),
// kept with its prior value so that it can be undone like the program's own.
using RegChange = std::variant<RegSetValueChange, RegDeleteValueChange, RegCreateKeyChange, RegDeleteKeyChange>;

struct CommandChange {
  std::string commandLine;
  bool wait = false;
  WindowStyle style = WindowStyle::Normal;
  std::optional<std::uint32_t> exitCode;
  Status result = kOk;
  std::vector<RegChange> registry;  // a regedit import: what it did to each value and key
  friend bool operator==(const CommandChange&, const CommandChange&) = default;
};

struct WmiMethodChange {
  std::string moniker;
  std::string objectPath;
  std::string method;
  WmiArgs args;
  std::optional<WmiObject> out;
  HResult result = kS_OK;
  std::vector<RegChange> registry;  // StdRegProv's writes, as the registry changes they are
  friend bool operator==(const WmiMethodChange&, const WmiMethodChange&) = default;
};

// Recorded so the journal tells the whole story; neither can be taken back.
struct ShellOpenChange {
  std::string target, parameters, verb;
  bool opened = false;
  friend bool operator==(const ShellOpenChange&, const ShellOpenChange&) = default;
};
struct RestartDialogChange {
  std::string prompt;
  std::uint32_t flags = 0;
  int result = 0;
  friend bool operator==(const RestartDialogChange&, const RestartDialogChange&) = default;
};

enum class FirewallOp { Add, Remove };
struct FirewallChange {
  FirewallOp op = FirewallOp::Add;
  FirewallApp app;  // Remove: the path only
  Prior<FirewallApp> before;
  HResult result = kS_OK;
  friend bool operator==(const FirewallChange&, const FirewallChange&) = default;
};

using ChangeRecord = std::variant<RegSetValueChange, RegDeleteValueChange, RegCreateKeyChange, RegDeleteKeyChange,
                                  ServiceChange, FileChange, CommandChange, WmiMethodChange, FirewallChange,
                                  ShellOpenChange, RestartDialogChange>;

// True for a record that tells of something shown to the user rather than a change of the
// machine's state (a shell open, the restart dialog).
bool IsNotice(const ChangeRecord& record);

// One user action's changes: a click on a window's button or menu entry, or the start.
struct ChangeSet {
  std::uint64_t id = 0;
  std::string window;  // the window's caption
  std::string button;  // the button's or menu entry's caption
  std::string label;   // "window: button", or "start"
  LocalTime time;
  friend bool operator==(const ChangeSet&, const ChangeSet&) = default;
};

// "2026-12-13 11:56:05": how change sets show their time, and how --since reads one.
std::string ChangeTimeText(const LocalTime& t);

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

  // Opens the change set of one user action; every record until the scope ends belongs
  // to it. A scope opened inside another (a handler clicking a button in code) joins the
  // outer one. A set is made only once something is recorded in it.
  class ActionScope {
   public:
    ActionScope(ChangeGate& gate, std::string window, std::string button);
    ~ActionScope();
    ActionScope(const ActionScope&) = delete;
    ActionScope& operator=(const ActionScope&) = delete;

   private:
    ChangeGate& gate_;
  };

  // Names the action under way anew, for its records from here on (an undo names what
  // it undoes); nothing outside an action.
  void NameAction(std::string window, std::string button);
  // Records made outside any action join a set of this label ("start" unless told).
  void SetIdleLabel(std::string label) { idleLabel_ = std::move(label); }
  // The ids given from here on start after this one (the journal's last).
  void ContinueIdsAfter(std::uint64_t lastId) { if (lastId >= nextId_) nextId_ = lastId + 1; }
  // Told each change set once it is finished (its scope closed, or an idle set when the
  // next action opens or Finish is called), before the action is reported done.
  void OnSetDone(std::function<void(const ChangeSet&, std::span<const ChangeRecord>)> sink) {
    onSetDone_ = std::move(sink);
  }
  // Finishes the set still open outside any action (the start's).
  void Finish();

  const std::vector<ChangeSet>& Sets() const { return sets_; }
  // The set record i of All() belongs to.
  const ChangeSet& SetOf(std::size_t i) const;
  // The records of one set, in order.
  std::vector<ChangeRecord> RecordsOf(std::uint64_t setId) const;

  // Starts a new list; the records before it stay in All().
  void Mark();
  std::span<const ChangeRecord> SinceMark() const;
  // The same without the notices (shell opens, the restart dialog): what reached the machine.
  std::vector<ChangeRecord> ChangesSinceMark() const;
  const std::vector<ChangeRecord>& All() const { return records_; }

 private:
  struct Impl;
  friend struct Impl;
  void BeginAction(std::string window, std::string button);
  void EndAction();
  void Recorded();  // the record just kept joins the open set, opening it when needed
  void CloseSet();

  RegistryLayout layout_;
  std::vector<ChangeRecord> records_;
  std::vector<std::size_t> setOfRecord_;  // index into sets_
  std::vector<ChangeSet> sets_;
  int depth_ = 0;
  std::string pendingWindow_, pendingButton_;
  bool setOpen_ = false;       // the last of sets_ takes records
  std::size_t setStart_ = 0;   // its first record
  std::string idleLabel_ = "start";
  std::uint64_t nextId_ = 1;
  std::function<void(const ChangeSet&, std::span<const ChangeRecord>)> onSetDone_;
  std::size_t mark_ = 0;
  std::unique_ptr<Impl> impl_;
  Machine machine_;
};

}  // namespace bt
