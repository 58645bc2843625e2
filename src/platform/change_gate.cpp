/*
 * Records the changes made through its seams, each with what was there before it and how it ended.
 * ChangeGate hands out a Machine whose registry, services, shell, files, WMI and firewall seams
 * are wrappers built by Impl. Reads pass straight to the raw seam. Each changing call first reads
 * the prior state through the raw seam, then makes the call, then hands a change record to
 * Impl::Record, which appends it to records_ and calls Recorded. Recorded groups consecutive
 * records into ChangeSets named by the open action (BeginAction, NameAction and EndAction, often
 * through ActionScope) or by the idle label, and CloseSet reports each finished set with its
 * records to onSetDone_.
 */
#include "platform/change_gate.h"

#include <cstdio>
#include <map>
#include <type_traits>

#include "platform/reg_file.h"
#include "platform/text.h"
#include "platform/tree_walk.h"

namespace bt {
namespace {

// The folder that 32-bit views see in place of HKLM\SOFTWARE on a 64-bit host; ResolveRegKey
// matches it case-insensitively.
constexpr std::string_view kWow = "Wow6432Node";

// Raw handles from ClassesRoot through Users stand for hive roots themselves, so KeyOf can place
// them without a mapped handle; the check is a plain range over the raw values.
bool IsHiveKey(RawKey key) { return key >= ToRaw(Hive::ClassesRoot) && key <= ToRaw(Hive::Users); }

// Drops one trailing backslash before splitting, so "A\B\" gives {A, B} and "" or "\" gives no
// names.
std::vector<std::string> KeyNames(std::string_view path) {
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  if (path.empty()) return {};
  return Split(path, '\\');
}

// The inverse of KeyNames: no names give "", and no leading or trailing backslash is added.
std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) {
    if (!out.empty()) out += '\\';
    out += n;
  }
  return out;
}

// Which view an access mask reaches for HKLM\SOFTWARE.
bool View32(std::uint32_t sam, const RegistryLayout& layout) {
  // A 32-bit host has no second view. An explicit WOW64 flag in the mask wins, with the 32-bit
  // flag checked first; with neither flag, the view is the calling process's own.
  if (!layout.host64) return false;
  if (sam & kKeyWow64_32Key) return true;
  if (sam & kKeyWow64_64Key) return false;
  return layout.process32;
}

// A prior state whose read failed keeps no state and holds the failing status, so it differs from
// the empty Prior, which means the thing was read as absent.
template <class T>
Prior<T> Unreadable(Status s) {
  Prior<T> p;
  p.readStatus = s;
  return p;
}

// Both not-found statuses mean the thing is absent rather than unreadable.
bool IsAbsent(Status s) { return s == kFileNotFound || s == kPathNotFound; }

// "HKEY_LOCAL_MACHINE\SOFTWARE\X" as a .reg file names a key: its hive and the rest.
std::optional<std::pair<Hive, std::string>> SplitHive(std::string_view keyPath) {
  static constexpr std::pair<std::string_view, Hive> kHives[] = {
      {"HKEY_CURRENT_USER", Hive::CurrentUser}, {"HKCU", Hive::CurrentUser},
      {"HKEY_LOCAL_MACHINE", Hive::LocalMachine}, {"HKLM", Hive::LocalMachine},
      {"HKEY_CLASSES_ROOT", Hive::ClassesRoot}, {"HKCR", Hive::ClassesRoot},
      {"HKEY_USERS", Hive::Users}};
  // The root is the text before the first backslash, matched case-insensitively. "HKLM\SOFTWARE\X"
  // gives LocalMachine and "SOFTWARE\X", "HKCU" alone gives CurrentUser and an empty rest, and a
  // root not in the table gives nullopt.
  const std::size_t slash = keyPath.find('\\');
  std::string_view root = keyPath.substr(0, slash);
  for (const auto& [name, hive] : kHives)
    if (IEquals(name, root))
      return std::pair{hive, slash == std::string_view::npos ? std::string() : std::string(keyPath.substr(slash + 1))};
  return std::nullopt;
}

// The registry effect a StdRegProv method has: which value or key, and how.
enum class ProviderOp { None, SetValue, DeleteValue, CreateKey, DeleteKey };
// Only StdRegProv methods count. Any name starting with "Set" and ending with "Value", such as
// SetDWORDValue or SetStringValue, is a value write; the length test keeps the suffix read in
// range.
ProviderOp ProviderOpOf(std::string_view objectPath, std::string_view method) {
  if (!IEquals(objectPath, "StdRegProv")) return ProviderOp::None;
  if (IStartsWith(method, "Set") && method.size() > 5 && IEquals(method.substr(method.size() - 5), "Value")) return ProviderOp::SetValue;
  if (IEquals(method, "DeleteValue")) return ProviderOp::DeleteValue;
  if (IEquals(method, "CreateKey")) return ProviderOp::CreateKey;
  if (IEquals(method, "DeleteKey")) return ProviderOp::DeleteKey;
  return ProviderOp::None;
}

// Looks up a WMI argument by name, case-insensitively. The first argument with that name decides,
// so if it holds another type the result is nullptr even when a later argument matches.
template <class T>
const T* ArgOf(const WmiArgs& args, std::string_view name) {
  for (const auto& [n, v] : args)
    if (IEquals(n, name)) return std::get_if<T>(&v);
  return nullptr;
}

}  // namespace

// Appends subKey's names to base's path and adds Wow6432Node after SOFTWARE when the key is under
// HKLM and the mask reaches the 32-bit view. With a 32-bit view and base at the HKLM root,
// "SOFTWARE\Foo" gives "SOFTWARE\Wow6432Node\Foo". "SOFTWARE\Wow6432Node\Foo" gives the same path,
// because the explicit Wow6432Node is skipped. "SOFTWARE\Classes" stays "SOFTWARE\Classes",
// because Classes takes the place of Wow6432Node.
RegKeyPlace ResolveRegKey(const RegKeyPlace& base, std::string_view subKey, std::uint32_t sam,
                          const RegistryLayout& layout) {
  RegKeyPlace out = base;
  // Only the view bits of the mask are kept in the place.
  out.viewSam = sam & kKeyViewMask;
  std::vector<std::string> at = KeyNames(base.path);
  // Redirection is decided once, from base's hive and the mask. A base whose path is already
  // SOFTWARE\Wow6432Node continues under it through the size-2 test below.
  const bool redirect = base.hive == Hive::LocalMachine && View32(sam, layout);
  for (auto& name : KeyNames(subKey)) {
    if (redirect) {
      if (at.empty() && IEquals(name, "SOFTWARE")) {
        at.push_back(std::move(name));
        at.emplace_back(kWow);
        continue;
      }
      if (at.size() == 2 && IEquals(at[0], "SOFTWARE") && IEquals(at[1], kWow)) {
        if (IEquals(name, kWow)) continue;
        if (IEquals(name, "Classes")) {  // shared by both views
          at[1] = std::move(name);
          continue;
        }
      }
    }
    at.push_back(std::move(name));
  }
  out.path = JoinNames(at);
  return out;
}

// Holds the raw machine and one wrapper for each changing seam. Each wrapper keeps only a
// reference back to Impl, through which it reaches the gate's records and layout and the raw
// seams.
struct ChangeGate::Impl {
  Impl(ChangeGate& g, const Machine& raw)
      : gate(g),
        raw(raw),
        registry(*this),
        services(*this),
        shell(*this),
        files(*this),
        wmi(*this),
        firewall(*this) {}

  ChangeGate& gate;
  Machine raw;

  // Keeps the record and gives back the change's own result.
  template <class C>
  auto Record(C c) {
    // The result is copied before c is moved into records_. Recorded runs after the push, so a set
    // it opens starts at this record.
    auto result = c.result;
    gate.records_.push_back(std::move(c));
    gate.Recorded();
    return result;
  }

  // ---- Files: reading what is there -----------------------------------------------

  Prior<FileEntry> ProbeFile(std::string_view path) {
    // The attributes decide presence: a missing path or an invalid name reads as absent, and any
    // other failure as unreadable. The entry's name is the text after the last slash or backslash.
    // A file's size comes from a Find on the path only when exactly one entry matches; otherwise
    // it stays 0.
    std::uint32_t attrs = 0;
    Status s = raw.files.GetAttributes(path, &attrs);
    if (IsAbsent(s) || s == kInvalidName) return {};
    if (s != kOk) return Unreadable<FileEntry>(s);
    std::size_t slash = path.find_last_of("\\/");
    FileEntry e{std::string(slash == std::string_view::npos ? path : path.substr(slash + 1)), attrs, 0};
    if (!e.IsDirectory()) {
      std::vector<FileEntry> found;
      if (raw.files.Find(path, &found) == kOk && found.size() == 1) e.size = found.front().size;
    }
    return {e, kOk};
  }

  // Any failure to read the attributes counts as gone; DeleteFiles uses this to judge each item
  // after the shell's delete.
  bool StillThere(std::string_view path) {
    std::uint32_t attrs = 0;
    return raw.files.GetAttributes(path, &attrs) == kOk;
  }

  // ---- Registry -------------------------------------------------------------------

  class GateRegistry final : public Registry {
   public:
    // Wraps the raw registry. Opens and creates are remembered in handles_, so a later value write
    // through a handle can name its key. Each create, value write, value delete and key delete is
    // recorded with its prior state.
    explicit GateRegistry(Impl& impl) : impl_(impl) {}

    // An open records no change. A successful open maps the new handle to its resolved place,
    // which is marked unknown when the parent handle was never mapped.
    Status OpenKey(RawKey parent, std::string_view subKey, std::uint32_t sam, RawKey* out) override {
      Status s = reg().OpenKey(parent, subKey, sam, out);
      if (s == kOk && out != nullptr) handles_[*out] = Place(parent, subKey, sam);
      return s;
    }

    Status CreateKey(RawKey parent, std::string_view subKey, std::uint32_t sam, RawKey* out) override {
      RegCreateKeyChange c;
      c.key = Place(parent, subKey, sam);
      c.sam = sam;
      // The prior snapshot is read in the create's view. Only a key that could be read and was
      // absent gets createdFrom, the first key on the path that the create will make.
      c.before = Snapshot(parent, subKey, sam & kKeyViewMask);
      if (c.before.Readable() && !c.before.Present()) c.createdFrom = TopmostMissing(parent, subKey, sam);
      c.result = reg().CreateKey(parent, subKey, sam, out);
      if (c.result == kOk && out != nullptr) handles_[*out] = c.key;
      return impl_.Record(std::move(c));
    }

    Status QueryValue(RawKey key, std::string_view name, RegValue* out) override {
      return reg().QueryValue(key, name, out);
    }

    Status SetValue(RawKey key, std::string_view name, const RegValue& value) override {
      // The prior value is read before the write, through a handle of the gate's own; the result
      // holds kOk until the call returns.
      RegSetValueChange c{KeyOf(key), std::string(name), value, ReadValue(key, name), kOk};
      c.result = reg().SetValue(key, name, value);
      return impl_.Record(std::move(c));
    }

    Status DeleteValue(RawKey key, std::string_view name) override {
      RegDeleteValueChange c{KeyOf(key), std::string(name), ReadValue(key, name), kOk};
      c.result = reg().DeleteValue(key, name);
      return impl_.Record(std::move(c));
    }

    Status DeleteKey(RawKey parent, std::string_view subKey, std::uint32_t viewSam) override {
      // The key's contents are snapshotted before the delete, in the view bits of viewSam.
      RegDeleteKeyChange c{Place(parent, subKey, viewSam), Snapshot(parent, subKey, viewSam & kKeyViewMask), kOk};
      c.result = reg().DeleteKey(parent, subKey, viewSam);
      return impl_.Record(std::move(c));
    }

    Status EnumValue(RawKey key, std::uint32_t index, RegValueEntry* out) override {
      return reg().EnumValue(key, index, out);
    }

    // For the changes made by other routes: a value, a key and what creating it would
    // make, read through the raw seam in the view given.
    Prior<RegValue> ReadValueAt(Hive hive, std::string_view subKey, std::string_view name, std::uint32_t view) {
      // Opening the key decides absence: a missing key gives an empty Prior and any other open
      // failure an unreadable one. Otherwise ReadValue reads through a handle of its own, and this
      // handle is then closed.
      RawKey key = 0;
      Status s = reg().OpenKey(ToRaw(hive), subKey, kKeyQueryValue | view, &key);
      if (IsAbsent(s)) return {};
      if (s != kOk) return Unreadable<RegValue>(s);
      Prior<RegValue> p = ReadValue(key, name);
      (void)reg().CloseKey(key);
      return p;
    }
    Prior<KeySnapshot> SnapshotAt(Hive hive, std::string_view subKey, std::uint32_t view) {
      return Snapshot(ToRaw(hive), subKey, view & kKeyViewMask);
    }
    std::string TopmostMissingAt(Hive hive, std::string_view subKey, std::uint32_t view) {
      return TopmostMissing(ToRaw(hive), subKey, view);
    }
    RegKeyPlace PlaceAt(Hive hive, std::string_view subKey, std::uint32_t view) {
      // Starts from the hive root as a known place with an empty path, so ResolveRegKey redirects
      // subKey as if it were opened from the root.
      return ResolveRegKey(RegKeyPlace{hive, {}, 0, true}, subKey, view, impl_.gate.layout_);
    }
    Status EnumKey(RawKey key, std::uint32_t index, std::string* name) override {
      return reg().EnumKey(key, index, name);
    }
    Status CloseKey(RawKey key) override {
      // The mapping is dropped before the raw close, whatever that close returns.
      handles_.erase(key);
      return reg().CloseKey(key);
    }

   private:
    Registry& reg() { return impl_.raw.registry; }

    // A hive root is its own place. A handle this wrapper never saw opened or created gives a
    // place with known set to false.
    RegKeyPlace KeyOf(RawKey key) {
      if (IsHiveKey(key)) return RegKeyPlace{static_cast<Hive>(key), {}, 0, true};
      auto it = handles_.find(key);
      if (it == handles_.end()) return RegKeyPlace{Hive::LocalMachine, {}, 0, false};
      return it->second;
    }
    RegKeyPlace Place(RawKey parent, std::string_view subKey, std::uint32_t sam) {
      RegKeyPlace base = KeyOf(parent);
      // An unknown parent keeps the child unknown, and no path is built on it.
      if (!base.known) return base;
      return ResolveRegKey(base, subKey, sam, impl_.gate.layout_);
    }

    // The value through a handle of its own: the program's may lack the right to read.
    Prior<RegValue> ReadValue(RawKey key, std::string_view name) {
      RawKey reader = 0;
      // Reopens the key with query rights only. If that open fails for any reason, not-found
      // included, the value is unreadable with that status.
      if (Status s = reg().OpenKey(key, "", kKeyQueryValue, &reader); s != kOk) return Unreadable<RegValue>(s);
      Prior<RegValue> p;
      RegValue v;
      Status s = reg().QueryValue(reader, name, &v);
      // A missing value leaves p empty, which reads as absent; any other query failure keeps its
      // status.
      if (s == kOk)
        p.state = std::move(v);
      else if (!IsAbsent(s))
        p.readStatus = s;
      (void)reg().CloseKey(reader);
      return p;
    }

    Prior<KeySnapshot> Snapshot(RawKey parent, std::string_view subKey, std::uint32_t view) {
      RawKey key = 0;
      // Values, then subkey names, are listed by index from 0 until the first status other than
      // kOk, so a failing enumeration simply ends the list.
      Status s = reg().OpenKey(parent, subKey, kKeyQueryValue | kKeyEnumerateSubKeys | view, &key);
      if (IsAbsent(s)) return {};
      if (s != kOk) return Unreadable<KeySnapshot>(s);
      KeySnapshot snap;
      RegValueEntry e;
      for (std::uint32_t i = 0; reg().EnumValue(key, i, &e) == kOk; ++i) snap.values.push_back(e);
      std::string name;
      for (std::uint32_t i = 0; reg().EnumKey(key, i, &name) == kOk; ++i) snap.subKeys.push_back(name);
      (void)reg().CloseKey(key);
      return {std::move(snap), kOk};
    }

    // A create makes every missing key on the way: the first of them is what it made.
    std::string TopmostMissing(RawKey parent, std::string_view subKey, std::uint32_t sam) {
      // Opens each prefix of subKey in turn. For "A\B\C", where A exists and A\B does not, it
      // returns the resolved path of A\B. Failures other than not-found are passed over, and an
      // empty string means no prefix was found absent.
      std::string prefix;
      for (const auto& name : KeyNames(subKey)) {
        if (!prefix.empty()) prefix += '\\';
        prefix += name;
        RawKey key = 0;
        Status s = reg().OpenKey(parent, prefix, kKeyQueryValue | (sam & kKeyViewMask), &key);
        if (s == kOk) (void)reg().CloseKey(key);
        if (IsAbsent(s)) return Place(parent, prefix, sam).path;
      }
      return {};
    }

    Impl& impl_;
    // Maps handles opened or created through this wrapper to the places they point to; CloseKey
    // removes them.
    std::map<RawKey, RegKeyPlace> handles_;
  };

  // ---- Services -------------------------------------------------------------------

  class GateServices final : public Services {
   public:
    // Queries and lists pass through; start-type changes, starts and stops go through Change.
    explicit GateServices(Impl& impl) : impl_(impl) {}
    Status Query(std::string_view name, ServiceStatus* out) override { return svc().Query(name, out); }
    Status List(std::vector<ServiceStatus>* out) override { return svc().List(out); }
    Status SetStartType(std::string_view name, std::uint32_t startType) override {
      return Change(ServiceOp::SetStartType, name, startType, [&] { return svc().SetStartType(name, startType); });
    }
    Status Start(std::string_view name) override {
      return Change(ServiceOp::Start, name, 0, [&] { return svc().Start(name); });
    }
    Status Stop(std::string_view name) override {
      return Change(ServiceOp::Stop, name, 0, [&] { return svc().Stop(name); });
    }

   private:
    Services& svc() { return impl_.raw.services; }
    template <class Fn>
    Status Change(ServiceOp op, std::string_view name, std::uint32_t startType, Fn call) {
      // The service's state is read before the call: a missing service leaves before empty, and
      // any other query failure keeps its status. The lambdas capture the caller's arguments by
      // reference and run only after that read.
      ServiceChange c{op, std::string(name), startType, {}, kOk};
      ServiceStatus st;
      Status s = svc().Query(name, &st);
      if (s == kOk)
        c.before.state = std::move(st);
      else if (s != kServiceDoesNotExist)
        c.before.readStatus = s;
      c.result = call();
      return impl_.Record(std::move(c));
    }
    Impl& impl_;
  };

  // ---- Shell ----------------------------------------------------------------------

  class GateShell final : public Shell {
   public:
    explicit GateShell(Impl& impl) : impl_(impl) {}
    bool Open(std::string_view target, std::string_view parameters, std::string_view verb,
              WindowStyle show) override {
      ShellOpenChange c{std::string(target), std::string(parameters), std::string(verb), false};
      c.opened = sh().Open(target, parameters, verb, show);
      // Opens and restart dialogs are pushed straight to records_ rather than through Record,
      // because they carry a bool or an int instead of a Status. Recorded still follows each push.
      impl_.gate.records_.push_back(c);
      impl_.gate.Recorded();
      return c.opened;
    }
    Status Run(std::string_view commandLine, bool wait, WindowStyle style, std::uint32_t* exitCode) override {
      CommandChange c{std::string(commandLine), wait, style, std::nullopt, kOk, {}};
      // before[i] pairs with imports[i], and both lists keep the same length. After can therefore
      // judge each operation from the registry once the command returns.
      std::vector<RegFileOp> imports = ImportOps(commandLine);
      std::vector<RegChange> before;
      for (const RegFileOp& op : imports) before.push_back(Before(op));
      std::uint32_t code = 0;
      c.result = sh().Run(commandLine, wait, style, &code);
      // The exit code is known only when the run succeeded and was waited for. Otherwise exitCode
      // stays nullopt and the caller's value is not written.
      if (c.result == kOk && wait) {
        c.exitCode = code;
        if (exitCode != nullptr) *exitCode = code;
      }
      for (std::size_t i = 0; i < imports.size(); ++i) c.registry.push_back(After(imports[i], std::move(before[i])));
      return impl_.Record(std::move(c));
    }

    // Each item the delete reaches is a change of its own: the pattern's matches, and
    // (deleted for good) a folder's contents before the folder, as the shell goes.
    int DeleteFiles(std::string_view path, std::uint32_t flags) override {
      // kFofAllowUndo sends items to the recycle bin. Without it they are deleted for good, and
      // folders are walked.
      const bool recycle = (flags & kFofAllowUndo) != 0;
      std::vector<FileChange> items;
      auto item = [&](std::string p, Prior<FileEntry> before) {
        FileChange c;
        c.op = recycle ? FileOp::Recycle : FileOp::Delete;
        c.path = std::move(p);
        c.viaShell = true;
        c.shellFlags = flags;
        c.before = std::move(before);
        return c;
      };
      // An item, after what is in it when it is a folder deleted for good (a junction's
      // target is not in it; a folder that cannot be listed is an item alone).
      auto walk = [&](const std::string& p, const FileEntry& e) {
        // Only a permanent delete of a folder that is not a reparse point lists its contents.
        // Files are taken as the walk enters them and folders as it leaves them, so with post
        // order a folder's contents come before the folder itself, and p is added last.
        if (!recycle && e.IsDirectory() && !e.IsReparsePoint()) {
          WalkOptions contents;
          contents.postOrder = true;
          WalkTree(
              impl_.raw.files, p,
              [&](const WalkItem& it) {
                if ((it.event == WalkEvent::Enter && !it.entry.IsDirectory()) || it.event == WalkEvent::Leave)
                  items.push_back(item(it.path, {it.entry, kOk}));
                return WalkAction::Continue;
              },
              contents);
        }
        items.push_back(item(p, {e, kOk}));
      };

      // A wildcard in the last name, with a folder part, is listed and each match is walked.
      // "C:\Temp\*.tmp" gives one item for each matching entry under C:\Temp.
      std::size_t slash = path.find_last_of("\\/");
      std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
      std::vector<FileEntry> matches;
      if (last.find_first_of("*?") != std::string_view::npos && slash != std::string_view::npos &&
          impl_.raw.files.Find(path, &matches) == kOk) {
        std::string folder(path.substr(0, slash));
        for (const FileEntry& e : matches) walk(folder + "\\" + e.name, e);
      } else {
        // Trailing separators are trimmed down to three characters, so "C:\Dir\" becomes "C:\Dir"
        // while "C:\" stays as it is. A wildcard path that was not listed is not probed, and its
        // single item keeps an empty prior.
        std::string p(path);
        while (p.size() > 3 && (p.back() == '\\' || p.back() == '/')) p.pop_back();
        Prior<FileEntry> before = last.find_first_of("*?") == std::string_view::npos ? impl_.ProbeFile(p)
                                                                                     : Prior<FileEntry>{};
        if (before.Present() && p.size() > 3)  // a drive's root is refused, never walked
          walk(p, *before.state);
        else
          items.push_back(item(std::string(path), std::move(before)));
      }

      // The shell deletes the whole path at once and returns one code for all of it.
      int result = sh().DeleteFiles(path, flags);
      for (FileChange& c : items) {
        // Each item is judged on its own: present before and gone now is kOk, whatever the shell
        // returned. Otherwise, including when there is no prior state, the shell's code becomes
        // the item's status.
        c.result = c.before.Present() && !impl_.StillThere(c.path) ? kOk : static_cast<Status>(result);
        // A recycled item records where the bin holds it, or an empty string when that place is
        // not found.
        if (recycle && c.result == kOk) c.recycledTo = sh().RecycledPlace(c.path).value_or(std::string());
        // Each item goes through Record, so each one joins the open set or opens a new one.
        impl_.Record(std::move(c));
      }
      return result;
    }

    // These calls change nothing the gate tracks and pass straight to the raw shell.
    bool MatchSpec(std::string_view name, std::string_view pattern) override { return sh().MatchSpec(name, pattern); }
    std::optional<std::string> SpecialFolder(int csidl) override { return sh().SpecialFolder(csidl); }
    SpecialFolderPlace LocateSpecialFolder(int csidl) override { return sh().LocateSpecialFolder(csidl); }
    std::uintptr_t FindWindowByTitle(std::string_view title) override { return sh().FindWindowByTitle(title); }
    bool CentreWindow(std::uintptr_t window) override { return sh().CentreWindow(window); }
    int RestartDialog(std::uintptr_t owner, std::string_view prompt, std::uint32_t flags) override {
      RestartDialogChange c{std::string(prompt), flags, 0};
      c.result = sh().RestartDialog(owner, prompt, flags);
      // Kept as a notice; IsNotice and ChangeFailed treat it apart from changes.
      impl_.gate.records_.push_back(c);
      impl_.gate.Recorded();
      return c.result;
    }
    std::optional<std::string> RecycledPlace(std::string_view originalPath) override {
      return sh().RecycledPlace(originalPath);
    }
    Status RestoreRecycled(std::string_view place, std::string_view originalPath) override {
      // A restore records the prior state of the original path, which the restore will fill, and
      // the bin place the item comes from.
      FileChange c;
      c.op = FileOp::Restore;
      c.path = std::string(originalPath);
      c.recycledTo = std::string(place);
      c.before = impl_.ProbeFile(originalPath);
      c.result = sh().RestoreRecycled(place, originalPath);
      return impl_.Record(std::move(c));
    }
    // The flag follows only successful switches. ImportView reads it to choose the view that a
    // started regedit writes.
    bool DisableFsRedirection(void** cookie) override {
      const bool off = sh().DisableFsRedirection(cookie);
      if (off) redirectionOff_ = true;
      return off;
    }
    bool RevertFsRedirection(void* cookie) override {
      const bool back = sh().RevertFsRedirection(cookie);
      if (back) redirectionOff_ = false;
      return back;
    }

   private:
    Shell& sh() { return impl_.raw.shell; }

    // A silent regedit import: every operation of the files it names, read through the
    // raw seam (a file that cannot be read or parsed imports nothing).
    std::vector<RegFileOp> ImportOps(std::string_view commandLine) {
      // RegeditImportFiles gives nullopt for a command that is not such an import. Files are read
      // through the raw seam, so their reads are not recorded, and a parse result other than a
      // list of operations adds nothing.
      std::vector<RegFileOp> out;
      auto files = RegeditImportFiles(commandLine);
      if (!files) return out;
      for (const std::string& file : *files) {
        std::string bytes;
        if (impl_.raw.files.ReadFile(file, &bytes) != kOk) continue;
        auto parsed = ParseRegFile(bytes);
        if (auto* ops = std::get_if<std::vector<RegFileOp>>(&parsed)) out.insert(out.end(), ops->begin(), ops->end());
      }
      return out;
    }
    // The view the started regedit writes: a 32-bit program starting %windir%\regedit.exe
    // gets the 32-bit one, unless file-system redirection is off (then the native one).
    std::uint32_t ImportView() const {
      const RegistryLayout& l = impl_.gate.layout_;
      // A returned 0 lets ResolveRegKey fall back to the process's own view. A 32-bit process on a
      // 64-bit host gets 0, and so the Wow6432Node path, while redirection is on; with redirection
      // off it gets kKeyWow64_64Key. A 32-bit host gets 0 in every case.
      return l.host64 && (!l.process32 || redirectionOff_) ? kKeyWow64_64Key : 0;
    }
    RegChange Before(const RegFileOp& op) {
      // A key path with an unknown root gets an unknown place. Each operation kind maps to the
      // record a direct call would make, with its prior state read in the import's view through
      // the registry wrapper's helpers, which record nothing.
      const std::uint32_t v = ImportView();
      auto& r = impl_.registry;
      auto hive = SplitHive(op.keyPath);
      Hive h = hive ? hive->first : Hive::LocalMachine;
      std::string sub = hive ? hive->second : op.keyPath;
      RegKeyPlace place = hive ? r.PlaceAt(h, sub, v) : RegKeyPlace{Hive::LocalMachine, {}, 0, false};
      switch (op.kind) {
        case RegFileOp::Kind::SetValue:
          return RegSetValueChange{place, op.valueName, op.value, r.ReadValueAt(h, sub, op.valueName, v), kOk};
        case RegFileOp::Kind::DeleteValue:
          return RegDeleteValueChange{place, op.valueName, r.ReadValueAt(h, sub, op.valueName, v), kOk};
        case RegFileOp::Kind::DeleteKey:
          return RegDeleteKeyChange{place, r.SnapshotAt(h, sub, v), kOk};
        case RegFileOp::Kind::CreateKey: {
          RegCreateKeyChange c{place, 0, r.SnapshotAt(h, sub, v), {}, kOk};
          if (c.before.Readable() && !c.before.Present()) c.createdFrom = r.TopmostMissingAt(h, sub, v);
          return c;
        }
      }
      return RegCreateKeyChange{};
    }
    // Whether the import did it, read back: regedit /s tells nothing of its own.
    RegChange After(const RegFileOp& op, RegChange change) {
      // The change keeps its prior state; only its result is set, from reading the registry back
      // in the same view.
      const std::uint32_t v = ImportView();
      auto& r = impl_.registry;
      auto hive = SplitHive(op.keyPath);
      // An operation under an unknown root never counts as done and fails with kInvalidName. One
      // under a known root that did not end as asked fails with kAccessDenied, whatever the actual
      // cause.
      const Status failed = hive ? kAccessDenied : kInvalidName;
      Hive h = hive ? hive->first : Hive::LocalMachine;
      std::string sub = hive ? hive->second : op.keyPath;
      std::visit(
          [&](auto& c) {
            using T = std::decay_t<decltype(c)>;
            bool done = false;
            if (hive) {
              if constexpr (std::is_same_v<T, RegSetValueChange>) {
                auto now = r.ReadValueAt(h, sub, op.valueName, v);
                // A write counts as done only when the value now equals the one in the file.
                done = now.Present() && *now.state == op.value;
              } else if constexpr (std::is_same_v<T, RegDeleteValueChange>) {
                auto now = r.ReadValueAt(h, sub, op.valueName, v);
                done = now.Readable() && !now.Present();
              } else if constexpr (std::is_same_v<T, RegDeleteKeyChange>) {
                auto now = r.SnapshotAt(h, sub, v);
                done = now.Readable() && !now.Present();
              } else {
                // A create counts as done when the key now exists, whether or not it existed
                // before.
                done = r.SnapshotAt(h, sub, v).Present();
              }
            }
            c.result = done ? kOk : failed;
          },
          change);
      return change;
    }

    Impl& impl_;
    bool redirectionOff_ = false;
  };

  // ---- Files ----------------------------------------------------------------------

  class GateFiles final : public Files {
   public:
    // Reads pass through. Each change is built by Begin with the path's prior state, made on the
    // raw seam and completed by Finish.
    explicit GateFiles(Impl& impl) : impl_(impl) {}
    Status Find(std::string_view pattern, std::vector<FileEntry>* out) override { return fs().Find(pattern, out); }
    bool ListsConcurrently() override { return fs().ListsConcurrently(); }
    Status GetAttributes(std::string_view path, std::uint32_t* out) override { return fs().GetAttributes(path, out); }
    Status ReadFile(std::string_view path, std::string* bytes) override { return fs().ReadFile(path, bytes); }
    Status ProbeDelete(std::string_view path) override { return fs().ProbeDelete(path); }
    std::optional<std::string> GetEnv(std::string_view name) override { return fs().GetEnv(name); }
    std::string WindowsFolder() override { return fs().WindowsFolder(); }
    std::string ProgramFolder() override { return fs().ProgramFolder(); }
    std::vector<DriveInfo> Drives() override { return fs().Drives(); }
    char CurrentDrive() override { return fs().CurrentDrive(); }

    Status SetAttributes(std::string_view path, std::uint32_t attributes) override {
      FileChange c = Begin(FileOp::SetAttributes, path);
      c.attributes = attributes;
      return Finish(c, fs().SetAttributes(path, attributes));
    }
    Status DeleteFile(std::string_view path) override {
      FileChange c = Begin(FileOp::Delete, path);
      return Finish(c, fs().DeleteFile(path));
    }
    Status CreateFolder(std::string_view path) override {
      FileChange c = Begin(FileOp::CreateFolder, path);
      return Finish(c, fs().CreateFolder(path));
    }
    Status RemoveFolder(std::string_view path) override {
      FileChange c = Begin(FileOp::RemoveFolder, path);
      return Finish(c, fs().RemoveFolder(path));
    }
    Status WriteFile(std::string_view path, std::string_view bytes) override {
      FileChange c = Begin(FileOp::Write, path);
      c.size = bytes.size();
      // The old bytes are kept only when the target was an existing file and reading it worked; a
      // folder, or a target that was absent or unreadable, leaves beforeBytes unset.
      if (c.before.Present() && !c.before.state->IsDirectory()) {
        std::string old;
        if (fs().ReadFile(path, &old) == kOk) c.beforeBytes = std::move(old);
      }
      return Finish(c, fs().WriteFile(path, bytes));
    }

   private:
    Files& fs() { return impl_.raw.files; }
    FileChange Begin(FileOp op, std::string_view path) {
      FileChange c;
      c.op = op;
      c.path = std::string(path);
      c.before = impl_.ProbeFile(path);
      return c;
    }
    Status Finish(FileChange& c, Status result) {
      c.result = result;
      return impl_.Record(std::move(c));
    }
    Impl& impl_;
  };

  // ---- WMI ------------------------------------------------------------------------

  class GateConnection final : public WmiConnection {
    // The registry provider's methods that only read: reads pass through unrecorded.
    static bool ReadsOnly(std::string_view objectPath, std::string_view method) {
      // Calls to Get..., Enum... and CheckAccess on StdRegProv are treated as reads; every other
      // method, on any object, is recorded.
      if (!IEquals(objectPath, "StdRegProv")) return false;
      return IStartsWith(method, "Get") || IStartsWith(method, "Enum") || IEquals(method, "CheckAccess");
    }

   public:
    // Wraps one connection returned by GateWmi::Connect; moniker_ names that connection in each
    // record.
    GateConnection(Impl& impl, std::string moniker, std::unique_ptr<WmiConnection> inner)
        : impl_(impl), moniker_(std::move(moniker)), inner_(std::move(inner)) {}
    HResult ExecQuery(std::string_view wql, std::vector<WmiObject>* out) override { return inner_->ExecQuery(wql, out); }
    HResult InstancesOf(std::string_view className, std::vector<WmiObject>* out) override {
      return inner_->InstancesOf(className, out);
    }
    HResult ExecMethod(std::string_view objectPath, std::string_view method, const WmiArgs& in,
                       WmiObject* out) override {
      // Read-only calls are not recorded. For a StdRegProv change, the registry effect is worked
      // out before the call, and that step sets hive_, subKey_ and view_ for the read-back below.
      if (ReadsOnly(objectPath, method)) return inner_->ExecMethod(objectPath, method, in, out);
      WmiMethodChange c{moniker_, std::string(objectPath), std::string(method), in, std::nullopt, kS_OK, {}};
      const ProviderOp op = ProviderOpOf(objectPath, method);
      std::optional<RegChange> effect;
      if (op != ProviderOp::None) effect = ProviderBefore(op, in);
      WmiObject result;
      c.result = inner_->ExecMethod(objectPath, method, in, &result);
      if (Succeeded(c.result)) c.out = result;
      if (effect) {
        const std::int64_t rv = WmiReturnValue(c);
        // The effect's status is kAccessDenied when the call itself failed. Otherwise it is the
        // method's ReturnValue, 0 when there is none, taken as a Status.
        const Status status = !Succeeded(c.result) ? kAccessDenied : static_cast<Status>(rv);
        std::visit([&](auto& e) { e.result = status; }, *effect);
        // ProviderBefore leaves the new value empty, because the method's arguments are not
        // decoded into a value; only a successful write fills it, from the registry.
        if (auto* set = std::get_if<RegSetValueChange>(&*effect); set != nullptr && status == kOk) {
          // What the provider made of the method's argument, as the registry holds it.
          auto now = impl_.registry.ReadValueAt(hive_, subKey_, set->name, view_);
          if (now.Present()) set->value = *now.state;
        }
        c.registry.push_back(std::move(*effect));
      }
      // The caller's out is written only on success; c.out already holds its own copy, taken
      // before this move.
      if (out != nullptr && Succeeded(c.result)) *out = std::move(result);
      return impl_.Record(std::move(c));
    }

   private:
    // The provider is a native process: on a 64-bit machine it reaches the 64-bit view.
    RegChange ProviderBefore(ProviderOp op, const WmiArgs& in) {
      // hDefKey is read as an integer and narrowed to 32 bits to give the raw key; without it, the
      // default constant shown is used. A missing sSubKeyName or sValueName is taken as empty.
      const auto* hive = ArgOf<std::int64_t>(in, "hDefKey");
      hive_ = static_cast<Hive>(static_cast<RawKey>(static_cast<std::uint32_t>(hive ? *hive : 0x80000002)));
      const auto* sub = ArgOf<std::string>(in, "sSubKeyName");
      subKey_ = sub ? *sub : std::string();
      const auto* name = ArgOf<std::string>(in, "sValueName");
      const std::string value = name ? *name : std::string();
      // The view depends only on the host: kKeyWow64_64Key on a 64-bit host and 0 otherwise,
      // whatever the gate's own process is.
      view_ = impl_.gate.layout_.host64 ? kKeyWow64_64Key : 0;
      auto& r = impl_.registry;
      RegKeyPlace place = r.PlaceAt(hive_, subKey_, view_);
      switch (op) {
        case ProviderOp::SetValue: return RegSetValueChange{place, value, {}, r.ReadValueAt(hive_, subKey_, value, view_), kOk};
        case ProviderOp::DeleteValue: return RegDeleteValueChange{place, value, r.ReadValueAt(hive_, subKey_, value, view_), kOk};
        case ProviderOp::DeleteKey: return RegDeleteKeyChange{place, r.SnapshotAt(hive_, subKey_, view_), kOk};
        case ProviderOp::CreateKey:
        case ProviderOp::None: break;
      }
      // CreateKey falls through to here, and the record's sam is the provider's view. ExecMethod
      // calls this only when op is not None.
      RegCreateKeyChange c{place, view_, r.SnapshotAt(hive_, subKey_, view_), {}, kOk};
      if (c.before.Readable() && !c.before.Present()) c.createdFrom = r.TopmostMissingAt(hive_, subKey_, view_);
      return c;
    }

    Impl& impl_;
    std::string moniker_;
    std::unique_ptr<WmiConnection> inner_;
    // Set by ProviderBefore and read back by ExecMethod within the same call; they hold the key of
    // the last method that changed the registry.
    Hive hive_ = Hive::LocalMachine;
    std::string subKey_;
    std::uint32_t view_ = 0;
  };

  class GateWmi final : public Wmi {
   public:
    explicit GateWmi(Impl& impl) : impl_(impl) {}
    // Connecting records nothing. Only a successful connect that returned a connection is wrapped;
    // otherwise out is left as it was, and the status passes through.
    HResult Connect(std::string_view moniker, std::unique_ptr<WmiConnection>* out) override {
      std::unique_ptr<WmiConnection> inner;
      HResult hr = impl_.raw.wmi.Connect(moniker, &inner);
      if (Succeeded(hr) && inner && out != nullptr)
        *out = std::make_unique<GateConnection>(impl_, std::string(moniker), std::move(inner));
      return hr;
    }

   private:
    Impl& impl_;
  };

  // ---- Firewall -------------------------------------------------------------------

  class GateFirewall final : public Firewall {
   public:
    explicit GateFirewall(Impl& impl) : impl_(impl) {}
    // Listing passes through; adds and removes record the app's prior entry in the list.
    HResult List(std::vector<FirewallApp>* out) override { return fw().List(out); }
    HResult Add(const FirewallApp& app) override {
      FirewallChange c{FirewallOp::Add, app, Entry(app.path), kS_OK};
      c.result = fw().Add(app);
      return impl_.Record(std::move(c));
    }
    HResult Remove(std::string_view path) override {
      FirewallChange c{FirewallOp::Remove, FirewallApp{{}, std::string(path), true}, Entry(path), kS_OK};
      c.result = fw().Remove(path);
      return impl_.Record(std::move(c));
    }

   private:
    Firewall& fw() { return impl_.raw.firewall; }
    // Finds the path's entry in the current list, case-insensitively. A failed list makes the
    // prior unreadable with its HRESULT, and no match leaves the prior empty.
    Prior<FirewallApp> Entry(std::string_view path) {
      std::vector<FirewallApp> apps;
      if (HResult hr = fw().List(&apps); !Succeeded(hr)) return Unreadable<FirewallApp>(hr);
      for (auto& a : apps)
        if (IEquals(a.path, path)) return {std::move(a), kOk};
      return {};
    }
    Impl& impl_;
  };

  GateRegistry registry;
  GateServices services;
  GateShell shell;
  GateFiles files;
  GateWmi wmi;
  GateFirewall firewall;
};

// layout_ is set before the wrappers need it. machine_ gives callers the six wrappers for
// registry, services, WMI, shell, files and firewall, and the raw facts, sound and help seams
// unchanged.
ChangeGate::ChangeGate(Machine raw, RegistryLayout layout)
    : layout_(layout),
      impl_(std::make_unique<Impl>(*this, raw)),
      machine_{impl_->registry, impl_->services, impl_->wmi, impl_->shell, impl_->files,
               impl_->firewall, raw.facts, raw.sound, raw.help} {}

ChangeGate::~ChangeGate() = default;

// Brackets an action for the lifetime of the scope, so EndAction runs on every way out of it.
ChangeGate::ActionScope::ActionScope(ChangeGate& gate, std::string window, std::string button) : gate_(gate) {
  gate_.BeginAction(std::move(window), std::move(button));
}
ChangeGate::ActionScope::~ActionScope() { gate_.EndAction(); }

// Actions nest. Only the outermost begin closes an open idle set and sets the pending name, so
// inner actions join the outer action's set under its name.
void ChangeGate::BeginAction(std::string window, std::string button) {
  if (depth_++ > 0) return;
  CloseSet();  // an idle set ends where an action begins
  pendingWindow_ = std::move(window);
  pendingButton_ = std::move(button);
}

// Renames the running action, and does nothing outside one. Closing the open set makes the next
// record start a new set under the new name: two writes before the rename and one after give two
// sets.
void ChangeGate::NameAction(std::string window, std::string button) {
  if (depth_ == 0) return;
  pendingWindow_ = std::move(window);
  pendingButton_ = std::move(button);
  if (setOpen_) CloseSet();  // what came before keeps its own name
}

// An end without a matching begin is ignored; only the outermost end closes the set.
void ChangeGate::EndAction() {
  if (depth_ == 0 || --depth_ > 0) return;
  CloseSet();
}

// Runs after each record is appended. The first record after a close opens a new set with the next
// id, labelled "window: button" inside an action (or the window alone when the button is empty)
// and idleLabel_ outside one. Every record is mapped to the last set's index in setOfRecord_,
// which keeps the same length as records_.
void ChangeGate::Recorded() {
  if (!setOpen_) {
    ChangeSet set;
    set.id = nextId_++;
    if (depth_ > 0) {
      set.window = pendingWindow_;
      set.button = pendingButton_;
      set.label = set.button.empty() ? set.window : set.window + ": " + set.button;
    } else {
      set.label = idleLabel_;
    }
    // The set's time is read from the raw facts seam when its first record arrives.
    set.time = impl_->raw.facts.Now();
    sets_.push_back(std::move(set));
    setOpen_ = true;
    // records_ already holds the new record, so that record's index is the size minus one.
    setStart_ = records_.size() - 1;
  }
  setOfRecord_.push_back(sets_.size() - 1);
}

// Hands the finished set, with every record from setStart_ on, to onSetDone_ if one is set.
// Records are only appended, so that span is exactly the set's records.
void ChangeGate::CloseSet() {
  if (!setOpen_) return;
  setOpen_ = false;
  if (onSetDone_) onSetDone_(sets_.back(), std::span<const ChangeRecord>(records_).subspan(setStart_));
}

// Closes an idle set; inside an action the set is left for EndAction to close.
void ChangeGate::Finish() {
  if (depth_ == 0) CloseSet();
}

// at() throws out_of_range for an index past the records.
const ChangeSet& ChangeGate::SetOf(std::size_t i) const { return sets_.at(setOfRecord_.at(i)); }

// A linear scan over all records; an unknown id gives an empty list.
std::vector<ChangeRecord> ChangeGate::RecordsOf(std::uint64_t setId) const {
  std::vector<ChangeRecord> out;
  for (std::size_t i = 0; i < records_.size(); ++i)
    if (sets_[setOfRecord_[i]].id == setId) out.push_back(records_[i]);
  return out;
}

// Shell opens and restart dialogs are notices: they are kept as records but not counted as
// changes.
bool IsNotice(const ChangeRecord& record) {
  return std::holds_alternative<ShellOpenChange>(record) || std::holds_alternative<RestartDialogChange>(record);
}

// Formats as YYYY-MM-DD hh:mm:ss with zero padding; snprintf truncates the text rather than
// writing past the 32-byte buffer.
std::string ChangeTimeText(const LocalTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return buf;
}

// Marks the current end of records_; SinceMark then views the records appended after this point.
void ChangeGate::Mark() { mark_ = records_.size(); }

std::span<const ChangeRecord> ChangeGate::SinceMark() const {
  // The span points into records_, so it holds only until the next record is appended.
  return std::span<const ChangeRecord>(records_).subspan(mark_);
}

// Copies the records since the mark, leaving out notices.
std::vector<ChangeRecord> ChangeGate::ChangesSinceMark() const {
  std::vector<ChangeRecord> out;
  for (const ChangeRecord& r : SinceMark())
    if (!IsNotice(r)) out.push_back(r);
  return out;
}

// 0 when there is no out object, no ReturnValue, or a ReturnValue that is not a 64-bit integer.
std::int64_t WmiReturnValue(const WmiMethodChange& c) {
  if (!c.out) return 0;
  std::optional<WmiValue> v = c.out->Get("ReturnValue");
  return v && std::holds_alternative<std::int64_t>(*v) ? std::get<std::int64_t>(*v) : 0;
}

// WMI calls fail on a failed HRESULT or a non-zero ReturnValue, firewall calls on a failed
// HRESULT, and shell opens when nothing opened. Restart dialogs never count as failed, and every
// other record fails when its result is not kOk.
bool ChangeFailed(const ChangeRecord& record) {
  return std::visit(
      [](const auto& c) -> bool {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, WmiMethodChange>)
          return !Succeeded(c.result) || WmiReturnValue(c) != 0;
        else if constexpr (std::is_same_v<T, FirewallChange>)
          return !Succeeded(c.result);
        else if constexpr (std::is_same_v<T, ShellOpenChange>)
          return !c.opened;
        else if constexpr (std::is_same_v<T, RestartDialogChange>)
          return false;
        else
          return c.result != kOk;
      },
      record);
}

}  // namespace bt
