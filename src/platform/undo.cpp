/*
 * Undoes journaled change sets on a Machine. UndoSets orders the sets newest id first and feeds
 * each to one Undoer, which goes through the set's records last to first and sends each, by kind,
 * to a registry, service, file, firewall or command handler. Each handler compares the present
 * state with the recorded before and after states. It then puts the before state back, reports it
 * as already so, or leaves it as changed since unless the force option is set. Every decision is
 * appended to the shared UndoReport. PlanUndo runs the same pass on a MachineOverlay, and Undoable
 * predicts per record whether an undo is possible.
 */
#include "platform/undo.h"

#include <algorithm>
#include <type_traits>

#include "platform/change_text.h"
#include "platform/overlay.h"
#include "platform/text.h"

namespace bt {
namespace {

// A missing key or file and a missing path on the way to it both count as absent, not as a
// failure.
bool IsAbsent(Status s) { return s == kFileNotFound || s == kPathNotFound; }

// The inverse of a command the program knows to be its own opposite's.
std::optional<std::string> InverseCommand(std::string_view commandLine) {
  // Each pair is matched against the end of the folded command line, and the original text before
  // the match is kept. For example, "cmd /c powercfg -h off" gives "cmd /c powercfg -h on".
  static constexpr std::pair<std::string_view, std::string_view> kPairs[] = {
      {"powercfg -h on", "powercfg -h off"}, {"powercfg -h off", "powercfg -h on"},
      {"powercfg /hibernate on", "powercfg /hibernate off"}, {"powercfg /hibernate off", "powercfg /hibernate on"}};
  std::string lower = FoldCase(commandLine);
  for (const auto& [from, to] : kPairs) {
    if (lower.size() >= from.size() && lower.compare(lower.size() - from.size(), from.size(), from) == 0)
      return std::string(commandLine.substr(0, commandLine.size() - from.size())) + std::string(to);
  }
  return std::nullopt;
}

// Lets the registry changes nested in a command or WMI method record be reported as items of their
// own.
ChangeRecord AsRecord(const RegChange& c) {
  return std::visit([](const auto& x) { return ChangeRecord(x); }, c);
}

// Holds the machine by reference and copies of the layout and options; report collects one or more
// items for most records, in the order they were decided.
class Undoer {
 public:
  Undoer(Machine& m, const RegistryLayout& layout, const UndoOptions& options)
      : m_(m), layout_(layout), options_(options) {}

  // Running states go back last: a service can start only once its start type allows it.
  void Set(const JournalSet& set) {
    // Every item appended while this set is undone carries its id.
    setId_ = set.set.id;
    // A running-state change is any service change other than SetStartType, that is a start or a
    // stop.
    auto runState = [](const ChangeRecord& r) {
      const auto* c = std::get_if<ServiceChange>(&r);
      return c != nullptr && c->op != ServiceOp::SetStartType;
    };
    // Two reverse passes. If a set stopped a service and then disabled it, the first pass restores
    // the start type and the second starts it; one pass would try to start it while still
    // disabled.
    for (auto it = set.records.rbegin(); it != set.records.rend(); ++it)
      if (!runState(*it)) Record(*it);
    for (auto it = set.records.rbegin(); it != set.records.rend(); ++it)
      if (runState(*it)) Record(*it);
  }

  // Public so UndoSets can move it out once all sets are done.
  UndoReport report;

 private:
  // ---- items ------------------------------------------------------------------------
  void Item(const ChangeRecord& r, UndoOutcome outcome, std::string note) {
    report.items.push_back({setId_, ChangeText(r), outcome, std::move(note)});
  }
  // Carries out one step; the item says what was done.
  template <class Fn>
  void Do(const ChangeRecord& r, std::string what, Fn step) {
    // The step's Status decides the outcome; on failure the numeric status is appended to the
    // note.
    Status s = step();
    if (s == kOk) return Item(r, UndoOutcome::Undone, what);
    Item(r, UndoOutcome::Failed, what + " failed (" + std::to_string(s) + ")");
  }
  void Changed(const ChangeRecord& r, std::string now) {
    Item(r, UndoOutcome::ChangedSince, "left as it is: it changed since (" + now + "); force the undo to put it back");
  }

  // ---- registry ---------------------------------------------------------------------
  std::uint32_t View() const { return layout_.host64 ? kKeyWow64_64Key : 0; }
  // Only the hive picks the root; the 64-bit view flag is added per call through View().
  RawKey Root(const RegKeyPlace& k) const { return ToRaw(k.hive); }

  // An empty Prior means the key or value is absent. readStatus is set when opening or reading
  // failed otherwise, and state is set only when the value was read.
  Prior<RegValue> ValueNow(const RegKeyPlace& k, std::string_view name) {
    RegKey key;
    Status s = bt::OpenKey(m_.registry, Root(k), k.path, kKeyQueryValue | View(), &key);
    if (IsAbsent(s)) return {};
    Prior<RegValue> p;
    if (s != kOk) {
      p.readStatus = s;
      return p;
    }
    RegValue v;
    s = m_.registry.QueryValue(key.get(), name, &v);
    if (s == kOk) p.state = std::move(v);
    else if (!IsAbsent(s)) p.readStatus = s;
    return p;
  }
  bool KeyExists(const RegKeyPlace& k) {
    RegKey key;
    return bt::OpenKey(m_.registry, Root(k), k.path, kKeyQueryValue | View(), &key) == kOk;
  }
  // A key that cannot be opened counts as not empty, so nothing is removed through it.
  bool KeyEmpty(const RegKeyPlace& k, std::string_view path) {
    RegKey key;
    if (bt::OpenKey(m_.registry, Root(k), path, kKeyQueryValue | kKeyEnumerateSubKeys | View(), &key) != kOk) return false;
    RegValueEntry e;
    std::string name;
    return m_.registry.EnumValue(key.get(), 0, &e) == kNoMoreItems && m_.registry.EnumKey(key.get(), 0, &name) == kNoMoreItems;
  }
  // A missing value means delete it. An absent key or value already matches that and returns kOk.
  // Otherwise the key path is created as needed before the value is set.
  Status PutValue(const RegKeyPlace& k, std::string_view name, const std::optional<RegValue>& value) {
    RegKey key;
    if (!value) {
      Status s = bt::OpenKey(m_.registry, Root(k), k.path, kKeySetValue | View(), &key);
      if (IsAbsent(s)) return kOk;  // gone with its key: as it was
      if (s != kOk) return s;
      s = m_.registry.DeleteValue(key.get(), name);
      return IsAbsent(s) ? kOk : s;
    }
    Status s = bt::CreateKey(m_.registry, Root(k), k.path, kKeySetValue | View(), &key);
    if (s != kOk) return s;
    return m_.registry.SetValue(key.get(), name, *value);
  }
  static std::string ValueText(const std::optional<RegValue>& v) {
    return v ? RegDataText(*v) : std::string("absent");
  }

  // Checks run in order: unknown prior, then already back, then changed since. For example, if the
  // value was 1 and set to 0, a present 0 is set back to 1, while a present 5 is left unless
  // forced.
  void UndoSetValue(const ChangeRecord& r, const RegSetValueChange& c) {
    if (!c.key.known || !c.before.Readable())
      return Item(r, UndoOutcome::NotUndoable, "its prior value was not known");
    Prior<RegValue> now = ValueNow(c.key, c.name);
    if (now.state == c.before.state) return Item(r, UndoOutcome::AsBefore, "already " + ValueText(now.state));
    if (!options_.force && now.state != std::optional<RegValue>(c.value)) return Changed(r, "now " + ValueText(now.state));
    Do(r, c.before.state ? "set back to " + ValueText(c.before.state) : std::string("delete the value again"),
       [&] { return PutValue(c.key, c.name, c.before.state); });
  }
  // After a delete, any value present now counts as changed since, whatever its data.
  void UndoDeleteValue(const ChangeRecord& r, const RegDeleteValueChange& c) {
    if (!c.key.known || !c.before.Readable())
      return Item(r, UndoOutcome::NotUndoable, "its prior value was not known");
    Prior<RegValue> now = ValueNow(c.key, c.name);
    if (now.state == c.before.state) return Item(r, UndoOutcome::AsBefore, "already " + ValueText(now.state));
    if (!options_.force && now.state) return Changed(r, "now " + ValueText(now.state));
    Do(r, "set back to " + ValueText(c.before.state), [&] { return PutValue(c.key, c.name, c.before.state); });
  }
  void UndoCreateKey(const ChangeRecord& r, const RegCreateKeyChange& c) {
    // Only a key that was absent before, with a known point from which the call created it, is
    // removed.
    if (c.before.Present() || c.createdFrom.empty()) return Item(r, UndoOutcome::AsBefore, "the key was there before");
    if (!c.key.known) return Item(r, UndoOutcome::NotUndoable, "the key's place was not known");
    if (!KeyExists(c.key)) return Item(r, UndoOutcome::AsBefore, "the key is gone already");
    // The keys the call made, deepest first, each removed only when empty again.
    std::vector<std::string> made;
    // Gathers the paths the call made, deepest first. For path "Software\A\B\C" with createdFrom
    // "Software\A\B", made is ["Software\A\B\C", "Software\A\B"].
    for (std::string p = c.key.path; p.size() >= c.createdFrom.size(); p = p.substr(0, p.find_last_of('\\'))) {
      made.push_back(p);
      if (p.find('\\') == std::string::npos || IEquals(p, c.createdFrom)) break;
    }
    // Only the deepest key is checked up front; an ancestor found non-empty later ends the removal
    // quietly with kOk.
    if (!KeyEmpty(c.key, made.front()))
      return Item(r, UndoOutcome::ChangedSince, "left: the key it made holds values or keys now");
    Do(r, "remove the key it made", [&]() -> Status {
      for (const std::string& p : made) {
        if (!KeyEmpty(c.key, p)) break;
        std::size_t slash = p.find_last_of('\\');
        RegKey parent;
        std::string parentPath = slash == std::string::npos ? std::string() : p.substr(0, slash);
        std::string leaf = slash == std::string::npos ? p : p.substr(slash + 1);
        // A key directly under the hive has no parent to open and is deleted from the root handle.
        Status s = parentPath.empty() ? kOk : bt::OpenKey(m_.registry, Root(c.key), parentPath, kKeyQueryValue | View(), &parent);
        if (s != kOk) return s;
        s = m_.registry.DeleteKey(parentPath.empty() ? Root(c.key) : parent.get(), leaf, View());
        if (s != kOk) return s;
      }
      return kOk;
    });
  }
  // Only a key without subkeys can be made again, since just its own values were kept.
  void UndoDeleteKey(const ChangeRecord& r, const RegDeleteKeyChange& c) {
    if (!c.before.Readable() || !c.key.known) return Item(r, UndoOutcome::NotUndoable, "what the key held was not known");
    if (!c.before.Present()) return Item(r, UndoOutcome::NothingToUndo, "there was no such key");
    // With force, an existing key does not stop the undo; the kept values are written into it.
    if (KeyExists(c.key) && !options_.force) return Changed(r, "the key is there again");
    if (!c.before.state->subKeys.empty())
      return Item(r, UndoOutcome::NotUndoable, "the key held keys of its own, and their contents were not kept");
    Do(r, "make the key again with its " + std::to_string(c.before.state->values.size()) + " values", [&]() -> Status {
      RegKey key;
      Status s = bt::CreateKey(m_.registry, Root(c.key), c.key.path, kKeySetValue | View(), &key);
      if (s != kOk) return s;
      for (const auto& e : c.before.state->values)
        if (Status v = m_.registry.SetValue(key.get(), e.name, e.value); v != kOk) return v;
      return kOk;
    });
  }
  // A registry change whose own call failed changed nothing, so it needs no undo.
  void UndoReg(const ChangeRecord& r, const RegChange& c) {
    std::visit(
        [&](const auto& x) {
          using T = std::decay_t<decltype(x)>;
          if (x.result != kOk) return Item(r, UndoOutcome::NothingToUndo, "it had failed");
          if constexpr (std::is_same_v<T, RegSetValueChange>) UndoSetValue(r, x);
          else if constexpr (std::is_same_v<T, RegDeleteValueChange>) UndoDeleteValue(r, x);
          else if constexpr (std::is_same_v<T, RegCreateKeyChange>) UndoCreateKey(r, x);
          else UndoDeleteKey(r, x);
        },
        c);
  }

  // ---- services, files, firewall, commands ------------------------------------------
  void UndoService(const ChangeRecord& r, const ServiceChange& c) {
    // Both kinds of service change need a readable prior state that showed the service present.
    if (!c.before.Readable() || !c.before.Present())
      return Item(r, UndoOutcome::NotUndoable, "the service's prior state was not known");
    ServiceStatus now;
    if (Status s = m_.services.Query(c.name, &now); s != kOk)
      return Item(r, UndoOutcome::Failed, "the service cannot be read (" + std::to_string(s) + ")");
    const ServiceStatus& was = *c.before.state;
    if (c.op == ServiceOp::SetStartType) {
      if (now.startType == was.startType) return Item(r, UndoOutcome::AsBefore, "already " + StartTypeText(was.startType));
      // Unless forced, the start type is set back only while it still holds the value the change
      // set.
      if (!options_.force && now.startType != c.startType) return Changed(r, "now " + StartTypeText(now.startType));
      return Do(r, "start type back to " + StartTypeText(was.startType),
                [&] { return m_.services.SetStartType(c.name, was.startType); });
    }
    // Start and stop are undone only when withRunningState is asked for; otherwise the item counts
    // as skipped.
    if (!options_.withRunningState)
      return Item(r, UndoOutcome::Skipped, "its running state is left (ask for it to be put back too)");
    const bool wasRunning = was.state == RunState::Running;
    const bool running = now.state == RunState::Running;
    if (wasRunning == running) return Item(r, UndoOutcome::AsBefore, wasRunning ? "running already" : "stopped already");
    if (wasRunning) return Do(r, "start it again", [&] { return m_.services.Start(c.name); });
    Do(r, "stop it again", [&] { return m_.services.Stop(c.name); });
  }

  // The path is probed once, and any probe failure counts as not there.
  void UndoFile(const ChangeRecord& r, const FileChange& c) {
    std::uint32_t attrs = 0;
    const Status probe = m_.files.GetAttributes(c.path, &attrs);
    const bool there = probe == kOk;
    switch (c.op) {
      case FileOp::Write: {
        // A file that existed before needs its old bytes. A file the write created has none, and
        // undoing it means deleting it.
        if (c.before.Present() && !c.beforeBytes)
          return Item(r, UndoOutcome::NotUndoable, "its old content was not kept");
        std::string bytes;
        if (there && m_.files.ReadFile(c.path, &bytes) == kOk && c.beforeBytes && bytes == *c.beforeBytes)
          return Item(r, UndoOutcome::AsBefore, "it holds its old content");
        // Unless forced, the file must exist and still have the size that was written; only the
        // size is compared.
        if (!options_.force && (!there || bytes.size() != c.size)) return Changed(r, there ? "written again" : "deleted");
        if (c.beforeBytes) return Do(r, "write its old content back", [&] { return m_.files.WriteFile(c.path, *c.beforeBytes); });
        if (!there) return Item(r, UndoOutcome::AsBefore, "gone already");
        return Do(r, "delete the file it made", [&] { return m_.files.DeleteFile(c.path); });
      }
      case FileOp::Recycle:
        // With no kept recycle place it is not undoable. An empty place sends the user to restore
        // the item by hand.
        if (!c.recycledTo) return Item(r, UndoOutcome::NotUndoable, "where it went was not kept");
        if (c.recycledTo->empty())
          return Item(r, UndoOutcome::NotUndoable, "it is in the Recycle Bin: restore it from there");
        // A restore goes only into an empty place, even when forced.
        if (there) return Changed(r, "something is in its place");
        return Do(r, "bring it back from the Recycle Bin", [&] { return m_.shell.RestoreRecycled(*c.recycledTo, c.path); });
      case FileOp::Delete: return Item(r, UndoOutcome::NotUndoable, "deleted for good");
      case FileOp::RemoveFolder:
        if (there) return Item(r, UndoOutcome::AsBefore, "the folder is there");
        // Only the folder is made again; what it held is not brought back.
        return Do(r, "make the folder again", [&] { return m_.files.CreateFolder(c.path); });
      case FileOp::CreateFolder: {
        if (c.before.Present()) return Item(r, UndoOutcome::AsBefore, "the folder was there before");
        if (!there) return Item(r, UndoOutcome::AsBefore, "gone already");
        std::vector<FileEntry> inside;
        std::string pattern = c.path + "\\*";
        // A listing that fails is not taken as contents, and the "." and ".." entries are dropped
        // before checking emptiness.
        if (m_.files.Find(pattern, &inside) == kOk) {
          inside.erase(std::remove_if(inside.begin(), inside.end(),
                                      [](const FileEntry& e) { return e.name == "." || e.name == ".."; }),
                       inside.end());
          if (!inside.empty()) return Item(r, UndoOutcome::ChangedSince, "left: the folder it made holds files now");
        }
        return Do(r, "remove the folder it made", [&] { return m_.files.RemoveFolder(c.path); });
      }
      case FileOp::SetAttributes: {
        if (!c.before.Present()) return Item(r, UndoOutcome::NotUndoable, "its prior attributes were not known");
        const std::uint32_t was = c.before.state->attributes;
        if (there && attrs == was) return Item(r, UndoOutcome::AsBefore, "its attributes are as before");
        if (!options_.force && (!there || attrs != c.attributes)) return Changed(r, there ? "other attributes" : "gone");
        // The directory bit is masked out of the attributes written back.
        return Do(r, "attributes back", [&] { return m_.files.SetAttributes(c.path, was & ~kAttrDirectory); });
      }
      case FileOp::Restore: return Item(r, UndoOutcome::NotUndoable, "send it to the Recycle Bin again by hand");
    }
  }

  void UndoFirewall(const ChangeRecord& r, const FirewallChange& c) {
    if (!c.before.Readable()) return Item(r, UndoOutcome::NotUndoable, "the firewall's prior entry was not known");
    std::vector<FirewallApp> apps;
    if (HResult hr = m_.firewall.List(&apps); !Succeeded(hr))
      return Item(r, UndoOutcome::Failed, "the firewall cannot be read");
    std::optional<FirewallApp> now;
    // The entry is matched by path without regard to case; the last match wins.
    for (auto& a : apps)
      if (IEquals(a.path, c.app.path)) now = a;
    if (now == c.before.state) return Item(r, UndoOutcome::AsBefore, "the entry is as before");
    // After an Add, the entry must still equal the one added; after any other operation it must
    // still be absent.
    const bool holdsChange = c.op == FirewallOp::Add ? now == std::optional<FirewallApp>(c.app) : !now.has_value();
    if (!options_.force && !holdsChange) return Changed(r, now ? "the entry differs" : "the entry is gone");
    // A failed HResult is passed through as its Status value so Do can report it.
    auto status = [](HResult hr) { return Succeeded(hr) ? kOk : static_cast<Status>(hr); };
    if (c.before.state)
      return Do(r, "put the entry back", [&] { return status(m_.firewall.Add(*c.before.state)); });
    Do(r, "remove the entry", [&] { return status(m_.firewall.Remove(c.app.path)); });
  }

  // Registry changes recorded under the command are undone last to first, each as its own item,
  // and no inverse command is run then.
  void UndoCommand(const ChangeRecord& r, const CommandChange& c) {
    if (!c.registry.empty()) {
      for (auto it = c.registry.rbegin(); it != c.registry.rend(); ++it) UndoReg(AsRecord(*it), *it);
      return;
    }
    auto inverse = InverseCommand(c.commandLine);
    if (!inverse) return Item(r, UndoOutcome::NotUndoable, "a command the program knows no inverse of");
    Do(r, "run " + *inverse, [&] {
      std::uint32_t code = 0;
      return m_.shell.Run(*inverse, c.wait, c.style, &code);
    });
  }

  // A notice gives one NothingToUndo item. Shell opens and restart dialogs give no item at all.
  void Record(const ChangeRecord& r) {
    if (IsNotice(r)) return Item(r, UndoOutcome::NothingToUndo, "only shown to the user");
    std::visit(
        [&](const auto& c) {
          using T = std::decay_t<decltype(c)>;
          // A WMI method with no recorded registry changes has no known inverse unless it failed.
          if constexpr (std::is_same_v<T, WmiMethodChange>) {
            if (c.registry.empty())
              return Item(r, ChangeFailed(r) ? UndoOutcome::NothingToUndo : UndoOutcome::NotUndoable,
                          ChangeFailed(r) ? "it had failed" : "a WMI method the program knows no inverse of");
            for (auto it = c.registry.rbegin(); it != c.registry.rend(); ++it) UndoReg(AsRecord(*it), *it);
          } else if constexpr (std::is_same_v<T, CommandChange>) {
            if (c.result != kOk) return Item(r, UndoOutcome::NothingToUndo, "it had failed");
            UndoCommand(r, c);
          } else if constexpr (std::is_same_v<T, ShellOpenChange> || std::is_same_v<T, RestartDialogChange>) {
          } else {
            if (ChangeFailed(r)) return Item(r, UndoOutcome::NothingToUndo, "it had failed");
            // The registry kinds are turned into a RegChange so UndoReg handles them all alike.
            if constexpr (std::is_constructible_v<RegChange, T>) UndoReg(r, RegChange(c));
            else if constexpr (std::is_same_v<T, ServiceChange>) UndoService(r, c);
            else if constexpr (std::is_same_v<T, FileChange>) UndoFile(r, c);
            else if constexpr (std::is_same_v<T, FirewallChange>) UndoFirewall(r, c);
          }
        },
        r);
  }

  Machine& m_;
  RegistryLayout layout_;
  UndoOptions options_;
  // Set by Set() before any of its items; 0 until then.
  std::uint64_t setId_ = 0;
};

}  // namespace

// ChangedSince, NotUndoable and Failed make the report incomplete; an empty report is complete.
bool UndoReport::Complete() const {
  return std::all_of(items.begin(), items.end(), [](const UndoItem& i) {
    return i.outcome == UndoOutcome::Undone || i.outcome == UndoOutcome::AsBefore ||
           i.outcome == UndoOutcome::NothingToUndo || i.outcome == UndoOutcome::Skipped;
  });
}

// Mirrors the decisions Record makes but reads no machine state. For kinds with no rule of their
// own, a successful change with a readable prior state is enough.
bool Undoable(const ChangeRecord& record) {
  if (IsNotice(record)) return false;
  return std::visit(
      [&](const auto& c) -> bool {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, WmiMethodChange>) return !c.registry.empty() && !ChangeFailed(record);
        else if constexpr (std::is_same_v<T, CommandChange>)
          return c.result == kOk && (!c.registry.empty() || InverseCommand(c.commandLine).has_value());
        else if constexpr (std::is_same_v<T, FileChange>)
          return c.result == kOk && c.op != FileOp::Delete && c.op != FileOp::Restore &&
                 (c.op != FileOp::Recycle || (c.recycledTo && !c.recycledTo->empty()));
        else if constexpr (std::is_same_v<T, ShellOpenChange> || std::is_same_v<T, RestartDialogChange>)
          return false;
        else
          return !ChangeFailed(record) && c.before.Readable();
      },
      record);
}

// Values outside the enumeration read as "?".
const char* UndoOutcomeText(UndoOutcome o) {
  switch (o) {
    case UndoOutcome::Undone: return "undone";
    case UndoOutcome::AsBefore: return "as before";
    case UndoOutcome::NothingToUndo: return "nothing to undo";
    case UndoOutcome::ChangedSince: return "changed since";
    case UndoOutcome::NotUndoable: return "not undoable";
    case UndoOutcome::Skipped: return "skipped";
    case UndoOutcome::Failed: return "failed";
  }
  return "?";
}

// Newest id first, so later changes are undone before the earlier ones they built on. The sort is
// stable, so sets with equal ids keep their given order, and one Undoer builds one report across
// all sets.
UndoReport UndoSets(std::span<const JournalSet> sets, Machine& machine, const RegistryLayout& layout,
                    const UndoOptions& options) {
  std::vector<const JournalSet*> order;
  for (const auto& s : sets) order.push_back(&s);
  std::stable_sort(order.begin(), order.end(), [](const JournalSet* a, const JournalSet* b) { return a->set.id > b->set.id; });
  Undoer undo(machine, layout, options);
  for (const JournalSet* s : order) undo.Set(*s);
  return std::move(undo.report);
}

// Only items that would be carried out get "would " in front of their notes; notModelled carries
// what the overlay reported it could not model.
UndoReport PlanUndo(std::span<const JournalSet> sets, Machine& machine, const RegistryLayout& layout,
                    const UndoOptions& options) {
  // The undo itself, on a copy: each item is decided as it will be, later items seeing
  // what earlier ones put back.
  MachineOverlay overlay(machine, layout);
  UndoReport plan = UndoSets(sets, overlay.machine(), layout, options);
  for (UndoItem& i : plan.items)
    if (i.outcome == UndoOutcome::Undone) i.note = "would " + i.note;
  plan.notModelled = overlay.NotModelled();
  return plan;
}

// The undo runs inside a ChangeGate action scope named "Undo Changes", labeled with the sets, and
// acts on the gate's machine.
UndoReport UndoAsChangeSet(ChangeGate& gate, std::span<const JournalSet> sets, const UndoOptions& options) {
  ChangeGate::ActionScope scope(gate, "Undo Changes", UndoLabel(sets));
  gate.NameAction("Undo Changes", UndoLabel(sets));
  return UndoSets(sets, gate.machine(), gate.Layout(), options);
}

// Id keeps every set with that id. Last takes the final set in the given order, and an empty list
// gives nothing. Since keeps the sets for which NotBefore accepts their time against since.
std::vector<JournalSet> PickSets(const std::vector<JournalSet>& all, UndoPick pick, std::uint64_t id,
                                 const LocalTime& since) {
  std::vector<JournalSet> out;
  switch (pick) {
    case UndoPick::Id:
      for (const auto& s : all)
        if (s.set.id == id) out.push_back(s);
      break;
    case UndoPick::Last:
      if (!all.empty()) out.push_back(all.back());
      break;
    case UndoPick::Since:
      for (const auto& s : all)
        if (NotBefore(s.set.time, since)) out.push_back(s);
      break;
  }
  return out;
}

// For ids 7 and 9 labeled "Tweaks" and "Clean", this gives "Undo 7 (Tweaks), 9 (Clean)"; no sets
// give "Undo".
std::string UndoLabel(std::span<const JournalSet> sets) {
  std::string out = "Undo";
  for (std::size_t i = 0; i < sets.size(); ++i)
    out += (i == 0 ? " " : ", ") + std::to_string(sets[i].set.id) + " (" + sets[i].set.label + ")";
  return out;
}

}  // namespace bt
