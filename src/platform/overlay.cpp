#include "platform/overlay.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "platform/name_pattern.h"
#include "platform/change_text.h"
#include "platform/reg_file.h"
#include "platform/text.h"
#include "platform/tree_walk.h"
#include "platform/wmi_providers.h"

namespace bt {
namespace {

constexpr Status kBadPathname = 161;
constexpr Status kDirectoryInvalid = 267;  // ERROR_DIRECTORY: a file where a folder was meant
constexpr std::uint32_t kSettableAttributes = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive | 0x100 |
                                              0x1000 | 0x2000;
constexpr HResult kFirewallNotFound = static_cast<HResult>(0x80070002);
constexpr HResult kFirewallInvalidArg = static_cast<HResult>(0x80070057);

bool IsHiveKey(RawKey key) { return key >= ToRaw(Hive::ClassesRoot) && key <= ToRaw(Hive::Users); }
bool IsAbsent(Status s) { return s == kFileNotFound || s == kPathNotFound; }

std::optional<Hive> ParseHive(std::string_view name) {
  if (IEquals(name, "HKEY_LOCAL_MACHINE") || IEquals(name, "HKLM")) return Hive::LocalMachine;
  if (IEquals(name, "HKEY_CURRENT_USER") || IEquals(name, "HKCU")) return Hive::CurrentUser;
  if (IEquals(name, "HKEY_USERS") || IEquals(name, "HKU")) return Hive::Users;
  if (IEquals(name, "HKEY_CLASSES_ROOT") || IEquals(name, "HKCR")) return Hive::ClassesRoot;
  return std::nullopt;
}

std::string KeyId(const RegKeyPlace& p) {
  std::string id = HiveText(p.hive);
  if (!p.path.empty()) id += "\\" + p.path;
  return FoldCase(id);
}

std::vector<std::string> KeyNames(std::string_view path) {
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  if (path.empty()) return {};
  return Split(path, '\\');
}

std::string JoinNames(const std::vector<std::string>& names, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count && i < names.size(); ++i) {
    if (i) out += '\\';
    out += names[i];
  }
  return out;
}

// A subkey path as the registry takes it: one trailing backslash, no leading one, no empty name.
Status CheckSubKey(std::string_view path) {
  if (path.empty()) return kOk;
  if (path.front() == '\\') return kBadPathname;
  if (path.back() == '\\') path.remove_suffix(1);
  for (const auto& part : Split(path, '\\'))
    if (part.empty()) return kInvalidName;
  return kOk;
}

// The registry's order of subkeys: names compared in upper case.
std::string SortKey(std::string_view name) {
  std::string k = FoldCase(name);
  for (char& c : k)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return k;
}

RegValue DwordValue(std::uint32_t n) {
  return RegValue{kRegDword, {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                              static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)}};
}

// ---- WMI object paths ------------------------------------------------------------------

std::string_view ClassOfPath(std::string_view path) {
  std::size_t dot = path.find('.');
  return dot == std::string_view::npos ? path : path.substr(0, dot);
}

// The value of one key of an instance path (Class.Key="value",Other=2), unescaped.
std::optional<std::string> PathKey(std::string_view path, std::string_view key) {
  std::size_t dot = path.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::size_t i = dot + 1;
  while (i < path.size()) {
    std::size_t eq = path.find('=', i);
    if (eq == std::string_view::npos) return std::nullopt;
    std::string_view name = path.substr(i, eq - i);
    std::string value;
    i = eq + 1;
    if (i < path.size() && path[i] == '"') {
      for (++i; i < path.size() && path[i] != '"'; ++i) {
        if (path[i] == '\\' && i + 1 < path.size()) ++i;
        value += path[i];
      }
      ++i;
    } else {
      while (i < path.size() && path[i] != ',') value += path[i++];
    }
    if (IEquals(Trim(name), key)) return value;
    while (i < path.size() && path[i] != ',') ++i;
    ++i;
  }
  return std::nullopt;
}


// ---- File paths ------------------------------------------------------------------------

// A Windows path made plain: drive letter upper case, backslashes, "." and ".." gone.
struct PlainPath {
  std::string text;                // C:\Windows\Temp (a drive alone: C:\)
  std::vector<std::string> parts;  // Windows, Temp
  char drive = 'C';
  std::string Prefix(std::size_t count) const {
    std::string out{drive, ':'};
    for (std::size_t i = 0; i < count && i < parts.size(); ++i) out += "\\" + parts[i];
    return count == 0 ? out + "\\" : out;
  }
  std::string Key(std::size_t count) const { return FoldCase(Prefix(count)); }
  std::string Key() const { return Key(parts.size()); }
};

std::optional<PlainPath> Plain(std::string_view raw, Status* err) {
  std::string s(raw);
  std::replace(s.begin(), s.end(), '/', '\\');
  std::string_view p = s;
  if (p.substr(0, 4) == "\\\\?\\") p.remove_prefix(4);
  if (p.size() < 2 || p[1] != ':' || !((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) {
    *err = p.substr(0, 2) == "\\\\" ? kPathNotFound : kInvalidName;
    return std::nullopt;
  }
  PlainPath out;
  out.drive = static_cast<char>(p[0] >= 'a' ? p[0] - 32 : p[0]);
  for (auto& part : Split(p.substr(2), '\\')) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!out.parts.empty()) out.parts.pop_back();
      continue;
    }
    out.parts.push_back(std::move(part));
  }
  out.text = out.Prefix(out.parts.size());
  return out;
}

bool IsDrivePath(std::string_view p) {
  return p.size() >= 3 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':' &&
         (p[2] == '\\' || p[2] == '/');
}

}  // namespace

struct MachineOverlay::Impl {
  Impl(MachineOverlay& o, const Machine& b)
      : self(o), base(b), registry(*this), services(*this), files(*this), shell(*this), wmi(*this), firewall(*this) {}

  MachineOverlay& self;
  Machine base;

  void Note(std::string text) {
    if (std::find(self.notes_.begin(), self.notes_.end(), text) == self.notes_.end())
      self.notes_.push_back(std::move(text));
  }

  // ---- Registry -------------------------------------------------------------------

  class OverlayRegistry final : public Registry {
   public:
    explicit OverlayRegistry(Impl& impl)
        : impl_(impl), view_(impl.self.layout_.host64 ? kKeyWow64_64Key : 0) {}

    Status OpenKey(RawKey parent, std::string_view subKey, std::uint32_t sam, RawKey* out) override {
      if (out == nullptr) return kInvalidParameter;
      RegKeyPlace at;
      if (Status s = Reach(parent, subKey, sam, &at, nullptr); s != kOk) return s;
      const KeyState* ks = Find(KeyId(at));
      if (ks != nullptr && ks->kind == Kind::Gone) return kFileNotFound;
      if (ks == nullptr || ks->kind == Kind::Base)
        if (Status s = ProbeBase(at, sam); s != kOk) return s;
      *out = NewHandle(at, GrantedKeyRights(sam));
      return kOk;
    }

    Status CreateKey(RawKey parent, std::string_view subKey, std::uint32_t sam, RawKey* out) override {
      if (out == nullptr) return kInvalidParameter;
      RegKeyPlace at;
      std::uint32_t parentRights = 0;
      if (Status s = Reach(parent, subKey, sam, &at, &parentRights); s != kOk) return s;
      if (Status s = CreateAt(at, sam, IsHiveKey(parent) || (parentRights & kKeyCreateSubKey) != 0); s != kOk)
        return s;
      *out = NewHandle(at, GrantedKeyRights(sam));
      return kOk;
    }

    Status QueryValue(RawKey key, std::string_view name, RegValue* out) override {
      const Handle* h = nullptr;
      if (Status s = Use(key, kKeyQueryValue, &h); s != kOk) return s;
      RegValue v;
      if (Status s = ValueAt(h->place, name, &v); s != kOk) return s;
      if (out != nullptr) *out = std::move(v);
      return kOk;
    }

    Status SetValue(RawKey key, std::string_view name, const RegValue& value) override {
      const Handle* h = nullptr;
      if (Status s = Use(key, kKeySetValue, &h); s != kOk) return s;
      SetValueAt(h->place, name, value);
      return kOk;
    }

    Status DeleteValue(RawKey key, std::string_view name) override {
      const Handle* h = nullptr;
      if (Status s = Use(key, kKeySetValue, &h); s != kOk) return s;
      return DeleteValueAt(h->place, name);
    }

    Status DeleteKey(RawKey parent, std::string_view subKey, std::uint32_t viewSam) override {
      RegKeyPlace at;
      if (Status s = Reach(parent, subKey, viewSam & kKeyViewMask, &at, nullptr); s != kOk) return s;
      return DeleteKeyAt(at);
    }

    Status EnumValue(RawKey key, std::uint32_t index, RegValueEntry* out) override {
      Handle* h = nullptr;
      if (Status s = Use(key, kKeyQueryValue, &h); s != kOk) return s;
      Refresh(*h);
      if (!h->values) {
        std::vector<RegValueEntry> list;
        if (Status s = ValuesAt(h->place, &list); s != kOk) return s;
        h->values = std::move(list);
      }
      if (index >= h->values->size()) return kNoMoreItems;
      if (out != nullptr) *out = (*h->values)[index];
      return kOk;
    }

    Status EnumKey(RawKey key, std::uint32_t index, std::string* name) override {
      Handle* h = nullptr;
      if (Status s = Use(key, kKeyEnumerateSubKeys, &h); s != kOk) return s;
      Refresh(*h);
      if (!h->subKeys) {
        std::vector<std::string> list;
        if (Status s = SubKeysAt(h->place, &list); s != kOk) return s;
        h->subKeys = std::move(list);
      }
      if (index >= h->subKeys->size()) return kNoMoreItems;
      if (name != nullptr) *name = (*h->subKeys)[index];
      return kOk;
    }

    Status CloseKey(RawKey key) override {
      if (IsHiveKey(key)) return kOk;
      return handles_.erase(key) ? kOk : kInvalidHandle;
    }

    // What the overlay holds for a value, when it holds anything: the value, or nullopt
    // for a value deleted (or a key deleted) here.
    std::optional<std::optional<RegValue>> Edited(const RegKeyPlace& at, std::string_view name) const {
      const KeyState* ks = Find(KeyId(at));
      if (ks == nullptr) return std::nullopt;
      if (ks->kind == Kind::Gone) return std::optional<RegValue>{};
      if (const RegValueEntry* e = Added(*ks, name)) return std::optional<RegValue>{e->value};
      if (ks->kind == Kind::New) return std::optional<RegValue>{};
      if (auto it = ks->replaced.find(FoldCase(name)); it != ks->replaced.end())
        return std::optional<RegValue>{it->second};
      if (ks->hidden.count(FoldCase(name))) return std::optional<RegValue>{};
      return std::nullopt;
    }

    // Places named as a .reg file names them: the hive written out, the 64-bit view.
    Status Import(const std::vector<RegFileOp>& ops) {
      std::vector<RegKeyPlace> places;
      for (const auto& op : ops) {
        std::string_view path = op.keyPath;
        if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
        std::size_t slash = path.find('\\');
        auto hive = ParseHive(path.substr(0, slash));
        std::string rest = slash == std::string_view::npos ? std::string() : std::string(path.substr(slash + 1));
        if (!hive || CheckSubKey(rest) != kOk || (slash != std::string_view::npos && rest.empty()))
          return kInvalidParameter;
        if (op.kind == RegFileOp::Kind::DeleteKey && rest.empty()) return kAccessDenied;
        places.push_back(RegKeyPlace{*hive, rest, kKeyWow64_64Key, true});
      }
      for (std::size_t i = 0; i < ops.size(); ++i) {
        const RegFileOp& op = ops[i];
        const RegKeyPlace& at = places[i];
        switch (op.kind) {
          case RegFileOp::Kind::CreateKey: (void)CreateAt(at, kKeyAllAccess, true); break;
          case RegFileOp::Kind::DeleteKey: (void)DeleteTreeAt(at); break;
          case RegFileOp::Kind::SetValue:
            if (CreateAt(at, kKeyAllAccess, true) == kOk) SetValueAt(at, op.valueName, op.value);
            break;
          case RegFileOp::Kind::DeleteValue: {
            bool exists = false;
            if (ExistsAt(at, &exists) == kOk && exists) (void)DeleteValueAt(at, op.valueName);
            break;
          }
        }
      }
      return kOk;
    }

    Status SetValueAt(const RegKeyPlace& at, std::string_view name, const RegValue& value) {
      KeyState& ks = State(at);
      if (RegValueEntry* e = Added(ks, name)) {
        e->value = value;
      } else if (ks.kind == Kind::Base && !ks.hidden.count(FoldCase(name)) && BaseValue(at, name, nullptr) == kOk) {
        ks.replaced[FoldCase(name)] = value;
      } else {
        ks.added.push_back(RegValueEntry{std::string(name), value});
      }
      ++generation_;
      return kOk;
    }

   private:
    enum class Kind { Base, Gone, New };
    // A key the overlay has touched. Base: the machine's key with edits on top (its
    // values hidden, replaced in place, or added after them). Gone: deleted here. New: made
    // here; nothing of the machine's shows in it.
    struct KeyState {
      Kind kind = Kind::Base;
      std::string name;  // New: as created
      std::set<std::string> hidden;              // folded names of the machine's values not shown where they were
      std::map<std::string, RegValue> replaced;  // folded name -> new data, shown where the machine's was
      std::vector<RegValueEntry> added;          // shown after the machine's, in the order first set
      std::uint64_t incarnation = 0;             // changes when the key is deleted: its handles go stale
    };
    struct Handle {
      RegKeyPlace place;
      std::string id;
      std::uint32_t rights = 0;
      std::uint64_t incarnation = 0;
      std::uint64_t generation = 0;
      std::optional<std::vector<RegValueEntry>> values;
      std::optional<std::vector<std::string>> subKeys;
    };

    const KeyState* Find(const std::string& id) const {
      auto it = keys_.find(id);
      return it == keys_.end() ? nullptr : &it->second;
    }
    KeyState& State(const RegKeyPlace& at) { return keys_[KeyId(at)]; }

    static const RegValueEntry* Added(const KeyState& ks, std::string_view name) {
      for (const auto& e : ks.added)
        if (IEquals(e.name, name)) return &e;
      return nullptr;
    }
    static RegValueEntry* Added(KeyState& ks, std::string_view name) {
      return const_cast<RegValueEntry*>(Added(static_cast<const KeyState&>(ks), name));
    }

    Registry& base() { return impl_.base.registry; }

    Status OpenBase(const RegKeyPlace& at, std::uint32_t rights, RawKey* out) {
      return base().OpenKey(ToRaw(at.hive), at.path, (rights & ~kKeyViewMask) | view_, out);
    }
    // The machine's own answer to an open of the key with these rights.
    Status ProbeBase(const RegKeyPlace& at, std::uint32_t sam) {
      RawKey h = 0;
      Status s = OpenBase(at, sam, &h);
      if (s == kOk) (void)base().CloseKey(h);
      return s;
    }
    Status BaseValue(const RegKeyPlace& at, std::string_view name, RegValue* out) {
      RawKey h = 0;
      if (Status s = OpenBase(at, kKeyQueryValue, &h); s != kOk) return s;
      RegValue v;
      Status s = base().QueryValue(h, name, &v);
      (void)base().CloseKey(h);
      if (s == kOk && out != nullptr) *out = std::move(v);
      return s;
    }

    // The place a call names, checked as the registry checks it.
    Status Reach(RawKey parent, std::string_view subKey, std::uint32_t sam, RegKeyPlace* at,
                 std::uint32_t* parentRights) {
      if (impl_.self.layout_.host64 && (sam & kKeyViewMask) == kKeyViewMask) return kInvalidParameter;
      RegKeyPlace from;
      std::uint32_t rights = kKeyAllAccess;
      if (IsHiveKey(parent)) {
        from = RegKeyPlace{static_cast<Hive>(parent), {}, 0, true};
      } else {
        Handle* h = nullptr;
        if (Status s = Use(parent, 0, &h); s != kOk) return s;
        from = h->place;
        rights = h->rights;
      }
      if (Status s = CheckSubKey(subKey); s != kOk) return s;
      *at = ResolveRegKey(from, subKey, sam, impl_.self.layout_);
      if (parentRights != nullptr) *parentRights = rights;
      return kOk;
    }

    RawKey NewHandle(const RegKeyPlace& at, std::uint32_t rights) {
      RawKey h = next_;
      next_ += 4;
      Handle handle;
      handle.place = at;
      handle.id = KeyId(at);
      handle.rights = rights;
      const KeyState* ks = Find(handle.id);
      handle.incarnation = ks ? ks->incarnation : 0;
      handles_[h] = std::move(handle);
      return h;
    }

    // The handle behind a key, which must carry `right`; hives carry every right.
    template <class H>
    Status Use(RawKey key, std::uint32_t right, H** out) {
      if (IsHiveKey(key)) {
        hive_ = Handle{};
        hive_.place = RegKeyPlace{static_cast<Hive>(key), {}, 0, true};
        hive_.id = KeyId(hive_.place);
        hive_.rights = kKeyAllAccess;
        *out = &hive_;
        return kOk;
      }
      auto it = handles_.find(key);
      if (it == handles_.end()) return kInvalidHandle;
      const KeyState* ks = Find(it->second.id);
      if ((ks ? ks->incarnation : 0) != it->second.incarnation || (ks && ks->kind == Kind::Gone)) return kKeyDeleted;
      if ((it->second.rights & right) != right) return kAccessDenied;
      *out = &it->second;
      return kOk;
    }

    void Refresh(Handle& h) {
      if (h.generation == generation_) return;
      h.generation = generation_;
      h.values.reset();
      h.subKeys.reset();
    }

    Status ExistsAt(const RegKeyPlace& at, bool* exists) {
      const KeyState* ks = Find(KeyId(at));
      if (ks != nullptr && ks->kind != Kind::Base) {
        *exists = ks->kind == Kind::New;
        return kOk;
      }
      Status s = ProbeBase(at, kKeyQueryValue);
      if (s == kOk || s == kAccessDenied) {
        *exists = true;
        return kOk;
      }
      if (IsAbsent(s)) {
        *exists = false;
        return kOk;
      }
      return s;
    }

    Status CreateAt(const RegKeyPlace& at, std::uint32_t sam, bool mayCreate) {
      std::vector<std::string> names = KeyNames(at.path);
      std::size_t missing = names.size();
      for (std::size_t i = 1; i <= names.size(); ++i) {
        bool exists = false;
        RegKeyPlace p{at.hive, JoinNames(names, i), at.viewSam, true};
        if (Status s = ExistsAt(p, &exists); s != kOk) return s;
        if (!exists) {
          missing = i - 1;
          break;
        }
      }
      if (missing == names.size()) {
        const KeyState* ks = Find(KeyId(at));
        if (ks == nullptr || ks->kind == Kind::Base) return ProbeBase(at, sam);
        return kOk;
      }
      if (!mayCreate) return kAccessDenied;
      // The machine decides whether a key may be made under its nearest one.
      RegKeyPlace nearest{at.hive, JoinNames(names, missing), at.viewSam, true};
      const KeyState* nks = Find(KeyId(nearest));
      if (nks == nullptr || nks->kind == Kind::Base)
        if (Status s = ProbeBase(nearest, kKeyCreateSubKey); s != kOk) return s;
      for (std::size_t i = missing + 1; i <= names.size(); ++i) {
        KeyState& ks = State(RegKeyPlace{at.hive, JoinNames(names, i), at.viewSam, true});
        std::uint64_t incarnation = ks.incarnation;
        ks = KeyState{};
        ks.kind = Kind::New;
        ks.name = names[i - 1];
        ks.incarnation = incarnation;
      }
      ++generation_;
      return kOk;
    }

    Status ValueAt(const RegKeyPlace& at, std::string_view name, RegValue* out) {
      if (auto edit = Edited(at, name)) {
        if (!*edit) return kFileNotFound;
        *out = **edit;
        return kOk;
      }
      return BaseValue(at, name, out);
    }

    Status DeleteValueAt(const RegKeyPlace& at, std::string_view name) {
      KeyState& ks = State(at);
      auto added = std::find_if(ks.added.begin(), ks.added.end(), [&](const RegValueEntry& e) { return IEquals(e.name, name); });
      if (added != ks.added.end()) {
        ks.added.erase(added);
      } else if (ks.kind == Kind::Base && !ks.hidden.count(FoldCase(name)) && BaseValue(at, name, nullptr) == kOk) {
        ks.hidden.insert(FoldCase(name));
        ks.replaced.erase(FoldCase(name));
      } else {
        return kFileNotFound;
      }
      ++generation_;
      return kOk;
    }

    Status ValuesAt(const RegKeyPlace& at, std::vector<RegValueEntry>* out) {
      const KeyState* ks = Find(KeyId(at));
      out->clear();
      if (ks == nullptr || ks->kind == Kind::Base) {
        RawKey h = 0;
        if (Status s = OpenBase(at, kKeyQueryValue, &h); s != kOk) return s;
        for (std::uint32_t i = 0;; ++i) {
          RegValueEntry e;
          Status s = base().EnumValue(h, i, &e);
          if (s == kNoMoreItems) break;
          if (s != kOk) {
            (void)base().CloseKey(h);
            return s;
          }
          if (ks != nullptr && ks->hidden.count(FoldCase(e.name))) continue;
          if (ks != nullptr)
            if (auto it = ks->replaced.find(FoldCase(e.name)); it != ks->replaced.end()) e.value = it->second;
          out->push_back(std::move(e));
        }
        (void)base().CloseKey(h);
      }
      if (ks != nullptr) out->insert(out->end(), ks->added.begin(), ks->added.end());
      return kOk;
    }

    Status SubKeysAt(const RegKeyPlace& at, std::vector<std::string>* out) {
      const std::string id = KeyId(at);
      out->clear();
      RawKey h = 0;
      Status s = OpenBase(at, kKeyEnumerateSubKeys, &h);
      if (s == kOk) {
        for (std::uint32_t i = 0;; ++i) {
          std::string name;
          Status e = base().EnumKey(h, i, &name);
          if (e == kNoMoreItems) break;
          if (e != kOk) {
            (void)base().CloseKey(h);
            return e;
          }
          const KeyState* child = Find(id + "\\" + FoldCase(name));
          if (child != nullptr && child->kind == Kind::Gone) continue;
          out->push_back(child != nullptr && child->kind == Kind::New ? child->name : name);
        }
        (void)base().CloseKey(h);
      } else if (!IsAbsent(s)) {
        const KeyState* ks = Find(id);
        if (ks == nullptr || ks->kind == Kind::Base) return s;
      }
      const std::string prefix = id + "\\";
      for (auto it = keys_.lower_bound(prefix); it != keys_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
           ++it) {
        if (it->first.find('\\', prefix.size()) != std::string::npos || it->second.kind != Kind::New) continue;
        const std::string& name = it->second.name;
        const std::string key = SortKey(name);
        auto pos = std::lower_bound(out->begin(), out->end(), key,
                                    [](const std::string& n, const std::string& k) { return SortKey(n) < k; });
        if (pos != out->end() && SortKey(*pos) == key) continue;
        out->insert(pos, name);
      }
      return kOk;
    }

    Status DeleteKeyAt(const RegKeyPlace& at) {
      if (at.path.empty() || (at.hive == Hive::LocalMachine && IEquals(at.path, "SOFTWARE\\Classes")))
        return kAccessDenied;
      bool exists = false;
      if (Status s = ExistsAt(at, &exists); s != kOk) return s;
      if (!exists) return kFileNotFound;
      std::vector<std::string> subKeys;
      if (Status s = SubKeysAt(at, &subKeys); s != kOk) return s;
      if (!subKeys.empty()) return kAccessDenied;
      KeyState& ks = State(at);
      if (ks.kind == Kind::Base)
        if (Status s = ProbeBase(at, kDelete); s != kOk) return s;
      std::uint64_t incarnation = ++incarnations_;
      ks = KeyState{};
      ks.kind = Kind::Gone;
      ks.incarnation = incarnation;
      ++generation_;
      return kOk;
    }

    Status DeleteTreeAt(const RegKeyPlace& at) {
      std::vector<std::string> subKeys;
      if (SubKeysAt(at, &subKeys) == kOk)
        for (const auto& name : subKeys) (void)DeleteTreeAt(RegKeyPlace{at.hive, at.path + "\\" + name, at.viewSam, true});
      return DeleteKeyAt(at);
    }

    Impl& impl_;
    std::uint32_t view_;
    std::map<std::string, KeyState> keys_;  // by folded "HIVE\path"
    std::map<RawKey, Handle> handles_;
    Handle hive_;
    RawKey next_ = 0x10000;
    std::uint64_t incarnations_ = 0;
    std::uint64_t generation_ = 1;
  };

  // ---- Services -------------------------------------------------------------------

  class OverlayServices final : public Services {
   public:
    explicit OverlayServices(Impl& impl) : impl_(impl) {}

    Status Query(std::string_view name, ServiceStatus* out) override {
      ServiceStatus st;
      if (Status s = impl_.base.services.Query(name, &st); s != kOk) return s;
      Patch(&st);
      if (out != nullptr) *out = std::move(st);
      return kOk;
    }

    Status List(std::vector<ServiceStatus>* out) override {
      std::vector<ServiceStatus> list;
      if (Status s = impl_.base.services.List(&list); s != kOk) return s;
      for (auto& st : list) Patch(&st);
      if (out != nullptr) *out = std::move(list);
      return kOk;
    }

    Status SetStartType(std::string_view name, std::uint32_t startType) override {
      ServiceStatus st;
      if (Status s = Query(name, &st); s != kOk) return s;
      // Boot and system start belong to drivers only.
      if (startType > kStartDisabled || (!st.isDriver && startType < kStartAuto)) return kInvalidParameter;
      return impl_.registry.SetValueAt(KeyOf(st.name), "Start", DwordValue(startType));
    }

    Status Start(std::string_view name) override {
      ServiceStatus st;
      if (Status s = Query(name, &st); s != kOk) return s;
      if (st.startType == kStartDisabled) return kServiceDisabled;
      if (st.state != RunState::Stopped) return kServiceAlreadyRunning;
      states_[FoldCase(st.name)] = RunState::Running;
      return kOk;
    }

    Status Stop(std::string_view name) override {
      ServiceStatus st;
      if (Status s = Query(name, &st); s != kOk) return s;
      if (st.state != RunState::Running) return kServiceNotActive;
      states_[FoldCase(st.name)] = RunState::Stopped;
      return kOk;
    }

    // Whether the overlay holds anything of the service's own.
    bool Changed(std::string_view name) {
      return states_.count(FoldCase(name)) || impl_.registry.Edited(KeyOf(name), "Start").has_value();
    }

   private:
    static RegKeyPlace KeyOf(std::string_view name) {
      return RegKeyPlace{Hive::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\" + std::string(name), 0, true};
    }
    void Patch(ServiceStatus* st) {
      if (auto start = impl_.registry.Edited(KeyOf(st->name), "Start"); start && *start)
        if (auto n = RegDwordOf(**start)) st->startType = *n;
      if (auto it = states_.find(FoldCase(st->name)); it != states_.end()) st->state = it->second;
    }
    Impl& impl_;
    std::map<std::string, RunState> states_;  // folded name ->
  };

  // ---- Files ----------------------------------------------------------------------

  class OverlayFiles final : public Files {
   public:
    explicit OverlayFiles(Impl& impl) : impl_(impl) {}

    Status Find(std::string_view pattern, std::vector<FileEntry>* out) override {
      Status err = kOk;
      auto p = Plain(pattern, &err);
      if (!p) return err;
      if (p->parts.empty() || pattern.back() == '\\' || pattern.back() == '/') return kFileNotFound;
      const std::string mask = p->parts.back();
      PlainPath folder = *p;
      folder.parts.pop_back();
      folder.text = folder.Prefix(folder.parts.size());
      Look f = Lookup(folder);
      if (f.state == Look::Gone) return kPathNotFound;
      if (f.state == Look::Here && !f.entry->entry.IsDirectory()) return kPathNotFound;
      if (!Changed()) return fs().Find(pattern, out);

      std::vector<FileEntry> found;
      if (f.state == Look::Machine || (f.state == Look::Here && !f.entry->hidesBase)) {
        Status s = fs().Find(p->text, &found);
        if (s != kOk && !IsAbsent(s)) return s;
        if (s == kPathNotFound && f.state == Look::Machine) return s;
        std::vector<FileEntry> kept;
        for (auto& e : found) {
          PlainPath child = folder;
          child.parts.push_back(e.name);
          auto it = entries_.find(child.Key());
          if (it == entries_.end()) {
            kept.push_back(std::move(e));
          } else if (it->second.present) {
            kept.push_back(it->second.entry);
          }
        }
        found = std::move(kept);
      }
      const bool wild = mask.find_first_of("*?") != std::string::npos;
      const NamePattern names(mask);
      const std::string prefix = folder.parts.empty() ? folder.Key() : folder.Key() + "\\";
      for (auto it = entries_.lower_bound(prefix); it != entries_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
           ++it) {
        if (!it->second.present || it->first.find('\\', prefix.size()) != std::string::npos) continue;
        const FileEntry& e = it->second.entry;
        if (wild ? !names.Matches(e.name) : !IEquals(e.name, mask)) continue;
        auto same = [&](const FileEntry& x) { return IEquals(x.name, e.name); };
        if (std::find_if(found.begin(), found.end(), same) != found.end()) continue;
        auto pos = std::lower_bound(found.begin(), found.end(), FoldCase(e.name),
                                    [](const FileEntry& x, const std::string& k) { return FoldCase(x.name) < k; });
        found.insert(pos, e);
      }
      if (found.empty()) return kFileNotFound;
      if (out != nullptr) *out = std::move(found);
      return kOk;
    }

    Status GetAttributes(std::string_view path, std::uint32_t* out) override {
      Status err = kOk;
      auto p = Plain(path, &err);
      if (!p) return err;
      Look l = Lookup(*p);
      switch (l.state) {
        case Look::Machine: return fs().GetAttributes(path, out);
        case Look::Here: *out = l.entry->entry.attributes; return kOk;
        case Look::Gone: return l.atSelf ? kFileNotFound : kPathNotFound;
      }
      return kFileNotFound;
    }

    Status SetAttributes(std::string_view path, std::uint32_t attributes) override {
      Status err = kOk;
      auto p = Plain(path, &err);
      if (!p) return err;
      Entry* e = nullptr;
      if (Status s = Take(*p, &e); s != kOk) return s;
      std::uint32_t a = attributes & kSettableAttributes;
      a |= e->entry.attributes & (kAttrDirectory | kAttrReparsePoint);
      e->entry.attributes = a == 0 ? kAttrNormal : a;
      return kOk;
    }

    Status DeleteFile(std::string_view path) override {
      Status err = kOk;
      auto p = Plain(path, &err);
      if (!p) return err;
      std::uint32_t attrs = 0;
      if (Status s = GetAttributes(p->text, &attrs); s != kOk) return s;
      if ((attrs & kAttrDirectory) || (attrs & kAttrReadOnly)) return kAccessDenied;
      if (Status s = Held(*p); s != kOk) return s;
      Remove(*p);
      return kOk;
    }

    Status CreateFolder(std::string_view path) override {
      Status err = kOk;
      auto p = Plain(path, &err);
      if (!p) return err;
      if (p->parts.empty()) return kAlreadyExists;
      std::uint32_t attrs = 0;
      if (Status s = GetAttributes(p->text, &attrs); s == kOk) return kAlreadyExists;
      if (Status s = ParentFolder(*p); s != kOk) return s;
      Entry& e = entries_[p->Key()];
      e = Entry{};
      e.present = true;
      e.hidesBase = true;
      e.entry.name = p->parts.back();
      e.entry.attributes = kAttrDirectory;
      ++changes_;
      return kOk;
    }

    Status RemoveFolder(std::string_view path) override {
      Status err = kOk;
      auto p = Plain(path, &err);
      if (!p) return err;
      std::uint32_t attrs = 0;
      if (Status s = GetAttributes(p->text, &attrs); s != kOk) return s;
      if (p->parts.empty()) return kAccessDenied;
      if (!(attrs & kAttrDirectory)) return kDirectoryInvalid;
      if (attrs & kAttrReadOnly) return kAccessDenied;
      if (Status s = Held(*p); s != kOk) return s;
      if (!(attrs & kAttrReparsePoint)) {
        std::vector<FileEntry> inside;
        Status s = Find(p->text + "\\*", &inside);
        if (s == kOk && !inside.empty()) return kDirNotEmpty;
      }
      Remove(*p);
      return kOk;
    }

    Status ReadFile(std::string_view path, std::string* bytes) override {
      Status err = kOk;
      auto p = Plain(path, &err);
      if (!p) return err;
      Look l = Lookup(*p);
      if (l.state == Look::Gone) return l.atSelf ? kFileNotFound : kPathNotFound;
      if (l.state == Look::Here) {
        if (l.entry->entry.IsDirectory()) return kAccessDenied;
        if (l.entry->bytes) {
          if (bytes != nullptr) *bytes = *l.entry->bytes;
          return kOk;
        }
      }
      return fs().ReadFile(path, bytes);
    }

    Status WriteFile(std::string_view path, std::string_view bytes) override {
      Status err = kOk;
      auto p = Plain(path, &err);
      if (!p) return err;
      if (p->parts.empty() || path.back() == '\\' || path.back() == '/') return kInvalidName;
      std::uint32_t attrs = 0;
      Status s = GetAttributes(p->text, &attrs);
      if (s == kOk && ((attrs & kAttrDirectory) || (attrs & kAttrReadOnly))) return kAccessDenied;
      if (s == kOk)
        if (Status held = Held(*p); held != kOk) return held;
      if (s != kOk) {
        if (Status ps = ParentFolder(*p); ps != kOk) return ps;
        attrs = kAttrArchive;
      }
      Entry& e = entries_[p->Key()];
      e = Entry{};
      e.present = true;
      e.entry.name = p->parts.back();
      e.entry.attributes = attrs;
      e.entry.size = bytes.size();
      e.bytes = std::string(bytes);
      ++changes_;
      return kOk;
    }

    std::optional<std::string> GetEnv(std::string_view name) override { return fs().GetEnv(name); }
    std::string WindowsFolder() override { return fs().WindowsFolder(); }
    std::string ProgramFolder() override { return fs().ProgramFolder(); }
    std::vector<DriveInfo> Drives() override { return fs().Drives(); }
    char CurrentDrive() override { return fs().CurrentDrive(); }

    // Moves a file or folder, with all it holds, out of sight.
    Status Recycle(std::string_view path) {
      Status err = kOk;
      auto p = Plain(path, &err);
      if (!p) return err;
      std::uint32_t attrs = 0;
      if (Status s = GetAttributes(p->text, &attrs); s != kOk) return s;
      if (p->parts.empty()) return kAccessDenied;
      // An open file cannot be moved, nor a folder that holds one.
      Status held = Held(*p);
      if (held == kOk && (attrs & kAttrDirectory) && !(attrs & kAttrReparsePoint)) {
        WalkTree(*this, p->text, [&](const WalkItem& it) {
          Status s = kOk;
          if (it.event == WalkEvent::Enter) {
            Status err = kOk;
            if (auto inner = Plain(it.path, &err)) s = Held(*inner);
          }
          if (s != kOk) held = s;
          return s != kOk ? WalkAction::Stop : WalkAction::Continue;
        });
      }
      if (held != kOk) return held;
      Remove(*p);
      return kOk;
    }

    Status ProbeDelete(std::string_view path) override {
      Status err = kOk;
      auto p = Plain(path, &err);
      if (!p) return err;
      Look l = Lookup(*p);
      if (l.state == Look::Gone) return l.atSelf ? kFileNotFound : kPathNotFound;
      return Held(*p);
    }

    bool Changed() const { return changes_ != 0; }

   private:
    struct Entry {
      bool present = false;    // false: deleted here, with whatever it held
      bool hidesBase = false;  // a folder made here: nothing of the machine's shows in it
      FileEntry entry;
      std::optional<std::string> bytes;  // a file's content, when written here
      bool fromBase = false;             // the machine's own file or folder, its attributes changed here
    };
    struct Look {
      enum State { Machine, Here, Gone } state = Machine;
      Entry* entry = nullptr;
      bool atSelf = true;  // Gone: the path itself (not a folder above it) is not there
    };

    Files& fs() { return impl_.base.files; }

    // Whether someone holds the machine's file open so that it could not go: only what the
    // machine has can be held.
    Status Held(const PlainPath& p) {
      Look l = Lookup(p);
      if (l.state == Look::Gone || (l.state == Look::Here && !l.entry->fromBase)) return kOk;
      Status s = fs().ProbeDelete(p.text);
      return IsAbsent(s) ? kOk : s;
    }

    Look Lookup(const PlainPath& p) {
      bool baseShows = true;
      for (std::size_t i = 1; i <= p.parts.size(); ++i) {
        auto it = entries_.find(p.Key(i));
        const bool self = i == p.parts.size();
        if (it != entries_.end()) {
          if (!it->second.present) return Look{Look::Gone, nullptr, self};
          if (self) return Look{Look::Here, &it->second, true};
          if (!it->second.entry.IsDirectory()) return Look{Look::Gone, nullptr, false};
          if (it->second.hidesBase) baseShows = false;
        } else if (!baseShows) {
          return Look{Look::Gone, nullptr, self};
        }
      }
      return Look{};
    }

    Status ParentFolder(const PlainPath& p) {
      PlainPath parent = p;
      parent.parts.pop_back();
      std::uint32_t attrs = 0;
      Status s = GetAttributes(parent.Prefix(parent.parts.size()), &attrs);
      if (s == kFileNotFound || (s == kOk && !(attrs & kAttrDirectory))) return kPathNotFound;
      return s;
    }

    // The overlay's own entry for a path that is there, made from the machine's when new.
    Status Take(const PlainPath& p, Entry** out) {
      Look l = Lookup(p);
      if (l.state == Look::Gone) return l.atSelf ? kFileNotFound : kPathNotFound;
      if (l.state == Look::Here) {
        *out = l.entry;
        ++changes_;
        return kOk;
      }
      std::uint32_t attrs = 0;
      if (Status s = fs().GetAttributes(p.text, &attrs); s != kOk) return s;
      Entry e;
      e.present = true;
      e.fromBase = true;
      e.entry.name = p.parts.empty() ? std::string() : p.parts.back();
      e.entry.attributes = attrs;
      std::vector<FileEntry> found;
      if (!p.parts.empty() && fs().Find(p.text, &found) == kOk && found.size() == 1) e.entry = found.front();
      e.entry.attributes = attrs;
      Entry& slot = entries_[p.Key()];
      slot = std::move(e);
      *out = &slot;
      ++changes_;
      return kOk;
    }

    void Remove(const PlainPath& p) {
      const std::string key = p.Key();
      const std::string below = key + "\\";
      for (auto it = entries_.lower_bound(below); it != entries_.end() && it->first.compare(0, below.size(), below) == 0;)
        it = entries_.erase(it);
      Entry& e = entries_[key];
      e = Entry{};
      ++changes_;
    }

    Impl& impl_;
    std::map<std::string, Entry> entries_;  // by folded plain path
    std::uint64_t changes_ = 0;
  };

  // ---- Shell ----------------------------------------------------------------------

  class OverlayShell final : public Shell {
   public:
    explicit OverlayShell(Impl& impl) : impl_(impl) {}

    bool Open(std::string_view target, std::string_view parameters, std::string_view verb, WindowStyle) override {
      std::string what = "not opened: " + std::string(target);
      if (!parameters.empty()) what += " " + std::string(parameters);
      if (!verb.empty()) what += " (" + std::string(verb) + ")";
      impl_.Note(std::move(what));
      // A file named by its full path must be there; addresses and programs are the shell's business.
      std::uint32_t attrs = 0;
      if (IsDrivePath(target)) return impl_.files.GetAttributes(target, &attrs) == kOk;
      return true;
    }

    Status Run(std::string_view commandLine, bool wait, WindowStyle, std::uint32_t* exitCode) override {
      std::uint32_t code = 0;
      if (auto import = RegeditImportFiles(commandLine)) {
        for (const std::string& file : *import) {
          std::string bytes;
          bool ok = impl_.files.ReadFile(file, &bytes) == kOk;
          if (ok) {
            auto parsed = ParseRegFile(bytes);
            auto* ops = std::get_if<std::vector<RegFileOp>>(&parsed);
            ok = ops != nullptr && impl_.registry.Import(*ops) == kOk;
          }
          if (!ok) code = 1;
        }
      } else {
        impl_.Note("not run: " + std::string(commandLine));
      }
      if (wait && exitCode != nullptr) *exitCode = code;
      return kOk;
    }

    int DeleteFiles(std::string_view path, std::uint32_t flags) override {
      return ShellDeleteOnFiles(impl_.files, path, flags,
                                [this](const std::string& item) { return impl_.files.Recycle(item); });
    }

    bool MatchSpec(std::string_view name, std::string_view pattern) override { return sh().MatchSpec(name, pattern); }
    std::optional<std::string> SpecialFolder(int csidl) override { return sh().SpecialFolder(csidl); }
    SpecialFolderPlace LocateSpecialFolder(int csidl) override { return sh().LocateSpecialFolder(csidl); }
    std::uintptr_t FindWindowByTitle(std::string_view title) override { return sh().FindWindowByTitle(title); }
    bool CentreWindow(std::uintptr_t window) override { return sh().CentreWindow(window); }
    // What the Recycle Bin holds is not seen here: the item is taken as brought back when
    // its place is free, but later reads do not show it.
    Status RestoreRecycled(std::string_view, std::string_view originalPath) override {
      std::uint32_t attrs = 0;
      Status s = impl_.files.GetAttributes(originalPath, &attrs);
      if (s == kOk) return kAlreadyExists;
      if (s != kFileNotFound) return s;
      impl_.Note("not brought back from the Recycle Bin: " + std::string(originalPath));
      return kOk;
    }
    int RestartDialog(std::uintptr_t, std::string_view prompt, std::uint32_t) override {
      impl_.Note("restart dialog not shown: " + std::string(prompt));
      return 0;  // as if the user chose not to restart
    }
    bool DisableFsRedirection(void** cookie) override { return sh().DisableFsRedirection(cookie); }
    bool RevertFsRedirection(void* cookie) override { return sh().RevertFsRedirection(cookie); }

   private:
    Shell& sh() { return impl_.base.shell; }
    Impl& impl_;
  };

  // ---- WMI ------------------------------------------------------------------------

  class OverlayConnection final : public WmiConnection {
   public:
    OverlayConnection(Impl& impl, std::unique_ptr<WmiConnection> inner) : impl_(impl), inner_(std::move(inner)) {}

    HResult ExecQuery(std::string_view wql, std::vector<WmiObject>* out) override {
      HResult hr = inner_->ExecQuery(wql, out);
      if (Succeeded(hr) && out != nullptr) Patch(out);
      return hr;
    }
    HResult InstancesOf(std::string_view className, std::vector<WmiObject>* out) override {
      HResult hr = inner_->InstancesOf(className, out);
      if (Succeeded(hr) && out != nullptr) Patch(out);
      return hr;
    }

    HResult ExecMethod(std::string_view objectPath, std::string_view method, const WmiArgs& in,
                       WmiObject* out) override {
      WmiObject result;
      std::string_view cls = ClassOfPath(objectPath);
      HResult hr = kS_OK;
      if (IEquals(objectPath, "StdRegProv")) {
        hr = RegistryMethod(method, in, &result);
      } else if (IEquals(cls, "Win32_Service") && IEquals(method, "Change")) {
        hr = ChangeService(objectPath, in, &result);
      } else if (IEquals(cls, "CIM_DataFile") && IEquals(method, "Delete")) {
        hr = DeleteDataFile(objectPath, &result);
      } else {
        impl_.Note("not run: WMI " + std::string(method) + " on " + std::string(objectPath));
        result.Put("ReturnValue", std::int64_t{0});
      }
      if (Succeeded(hr) && out != nullptr) *out = std::move(result);
      return hr;
    }

   private:
    void Patch(std::vector<WmiObject>* rows) {
      for (WmiObject& row : *rows) {
        if (IEquals(row.ClassName(), "CIM_DataFile") || IEquals(row.ClassName(), "Win32_Directory")) {
          if (impl_.files.Changed())
            impl_.Note("WMI file listings show the machine's files, not the planned changes");
          continue;
        }
        if (!IEquals(row.ClassName(), "Win32_Service")) continue;
        auto name = row.Get("Name");
        if (!name || !std::holds_alternative<std::string>(*name)) continue;
        const std::string& n = std::get<std::string>(*name);
        ServiceStatus st;
        if (!impl_.services.Changed(n) || impl_.services.Query(n, &st) != kOk) continue;
        if (row.Get("StartMode")) row.Put("StartMode", std::string(Win32ServiceStartModeText(st.startType)));
        if (row.Get("State")) row.Put("State", std::string(Win32ServiceStateText(st.state)));
        if (row.Get("Started")) row.Put("Started", st.state == RunState::Running);
      }
    }

    HResult ChangeService(std::string_view objectPath, const WmiArgs& in, WmiObject* out) {
      auto name = PathKey(objectPath, "Name");
      if (!name) return kWbemInvalidParameter;
      ServiceStatus st;
      if (impl_.services.Query(*name, &st) != kOk || st.isDriver) return kWbemNotFound;
      auto done = [&](std::int64_t rv) {
        out->Put("ReturnValue", rv);
        return kS_OK;
      };
      for (const auto& [k, v] : in)
        if (!IEquals(k, "StartMode") && !std::holds_alternative<WmiNull>(v))
          impl_.Note("not kept: " + k + " of Win32_Service.Change on " + *name);
      const WmiValue* mode = WmiArg(in, "StartMode");
      if (!mode) return done(0);
      return done(Win32ServiceSetStartMode(impl_.services, *name, *mode));
    }

    HResult DeleteDataFile(std::string_view objectPath, WmiObject* out) {
      auto name = PathKey(objectPath, "Name");
      if (!name) return kWbemInvalidParameter;
      std::uint32_t attrs = 0;
      if (impl_.files.GetAttributes(*name, &attrs) != kOk || (attrs & kAttrDirectory)) return kWbemNotFound;
      Status s = impl_.files.DeleteFile(*name);
      std::int64_t rv = s == kOk ? 0 : s == kAccessDenied ? 2 : s == kSharingViolation ? 15
                      : (s == kFileNotFound || s == kPathNotFound) ? 9 : 8;
      out->Put("ReturnValue", rv);
      return kS_OK;
    }

    // The registry provider runs as a native process: on a 64-bit machine it sees the 64-bit view.
    HResult RegistryMethod(std::string_view method, const WmiArgs& in, WmiObject* out) {
      const HResult hr = StdRegProvMethod(impl_.registry, impl_.self.layout_.host64, method, in, out);
      if (hr == kWbemInvalidMethod)
        impl_.Note("not run: WMI StdRegProv." + std::string(method) + " (refused as unknown)");
      return hr;
    }

    Impl& impl_;
    std::unique_ptr<WmiConnection> inner_;
  };

  class OverlayWmi final : public Wmi {
   public:
    explicit OverlayWmi(Impl& impl) : impl_(impl) {}
    HResult Connect(std::string_view moniker, std::unique_ptr<WmiConnection>* out) override {
      std::unique_ptr<WmiConnection> inner;
      HResult hr = impl_.base.wmi.Connect(moniker, &inner);
      if (Succeeded(hr) && inner && out != nullptr) *out = std::make_unique<OverlayConnection>(impl_, std::move(inner));
      return hr;
    }

   private:
    Impl& impl_;
  };

  // ---- Firewall -------------------------------------------------------------------

  class OverlayFirewall final : public Firewall {
   public:
    explicit OverlayFirewall(Impl& impl) : impl_(impl) {}

    HResult List(std::vector<FirewallApp>* out) override {
      std::vector<FirewallApp> apps;
      if (HResult hr = impl_.base.firewall.List(&apps); !Succeeded(hr)) return hr;
      std::vector<FirewallApp> merged;
      for (auto& a : apps) {
        auto it = edits_.find(FoldCase(a.path));
        if (it == edits_.end())
          merged.push_back(std::move(a));
        else if (it->second)
          merged.push_back(*it->second);
      }
      merged.insert(merged.end(), added_.begin(), added_.end());
      if (out != nullptr) *out = std::move(merged);
      return kS_OK;
    }

    HResult Add(const FirewallApp& app) override {
      std::vector<FirewallApp> apps;
      if (HResult hr = impl_.base.firewall.List(&apps); !Succeeded(hr)) return hr;
      if (app.path.empty()) return kFirewallInvalidArg;
      auto same = [&](const FirewallApp& a) { return IEquals(a.path, app.path); };
      if (auto it = std::find_if(added_.begin(), added_.end(), same); it != added_.end()) {
        *it = app;
      } else if (std::find_if(apps.begin(), apps.end(), same) != apps.end() && !Removed(app.path)) {
        edits_[FoldCase(app.path)] = app;
      } else {
        added_.push_back(app);
      }
      return kS_OK;
    }

    HResult Remove(std::string_view path) override {
      std::vector<FirewallApp> apps;
      if (HResult hr = List(&apps); !Succeeded(hr)) return hr;
      auto same = [&](const FirewallApp& a) { return IEquals(a.path, path); };
      if (std::find_if(apps.begin(), apps.end(), same) == apps.end()) return kFirewallNotFound;
      if (auto it = std::find_if(added_.begin(), added_.end(), same); it != added_.end())
        added_.erase(it);
      else
        edits_[FoldCase(path)] = std::nullopt;
      return kS_OK;
    }

   private:
    bool Removed(std::string_view path) const {
      auto it = edits_.find(FoldCase(path));
      return it != edits_.end() && !it->second;
    }
    Impl& impl_;
    std::map<std::string, std::optional<FirewallApp>> edits_;  // the machine's entries: changed or removed
    std::vector<FirewallApp> added_;                           // after the machine's, in order
  };

  OverlayRegistry registry;
  OverlayServices services;
  OverlayFiles files;
  OverlayShell shell;
  OverlayWmi wmi;
  OverlayFirewall firewall;
};

MachineOverlay::MachineOverlay(Machine base, RegistryLayout layout)
    : layout_(layout),
      impl_(std::make_unique<Impl>(*this, base)),
      machine_{impl_->registry, impl_->services, impl_->wmi, impl_->shell, impl_->files,
               impl_->firewall, base.facts, base.sound, base.help} {}

MachineOverlay::~MachineOverlay() = default;

}  // namespace bt
