#include "platform/sim/sim_registry.h"

#include <algorithm>
#include <map>

#include "platform/text.h"

namespace bt::sim {
namespace {

constexpr Status kBadPathname = 161;
constexpr std::string_view kWow = "Wow6432Node";

// The order the registry keeps subkeys in: names compared in upper case.
std::string SortKey(std::string_view name) {
  std::string k = FoldCase(name);
  for (char& c : k)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return k;
}

// One key. Handles share ownership, so a deleted key stays readable as "deleted".
struct Node {
  std::string name;  // as created
  std::string sortKey;
  Node* parent = nullptr;
  bool deleted = false;
  std::vector<std::shared_ptr<Node>> children;  // in the registry's index order
  std::vector<RegValueEntry> values;           // in creation order

  Node* Child(std::string_view n) const {
    std::string k = SortKey(n);
    auto it = std::lower_bound(children.begin(), children.end(), k,
                               [](const std::shared_ptr<Node>& c, const std::string& key) { return c->sortKey < key; });
    return it != children.end() && (*it)->sortKey == k ? it->get() : nullptr;
  }
  Node* AddChild(std::string_view n) {
    auto node = std::make_shared<Node>();
    node->name = std::string(n);
    node->sortKey = SortKey(n);
    node->parent = this;
    auto it = std::lower_bound(children.begin(), children.end(), node->sortKey,
                               [](const std::shared_ptr<Node>& c, const std::string& key) { return c->sortKey < key; });
    return children.insert(it, std::move(node))->get();
  }
  Node* ChildOrAdd(std::string_view n) {
    Node* c = Child(n);
    return c ? c : AddChild(n);
  }
  RegValueEntry* Value(std::string_view n) {
    for (auto& v : values)
      if (IEquals(v.name, n)) return &v;
    return nullptr;
  }
  const RegValueEntry* Value(std::string_view n) const { return const_cast<Node*>(this)->Value(n); }
  std::string FullPath() const { return parent ? parent->FullPath() + "\\" + name : name; }
};

void MarkDeleted(Node* n) {
  n->deleted = true;
  for (auto& c : n->children) MarkDeleted(c.get());
}

void Unlink(Node* n) {
  Node* p = n->parent;
  MarkDeleted(n);
  auto& ch = p->children;
  ch.erase(std::remove_if(ch.begin(), ch.end(), [n](const std::shared_ptr<Node>& c) { return c.get() == n; }),
           ch.end());
}

// Splits a subkey path; one trailing backslash is allowed, a leading one is not.
Status SplitPath(std::string_view path, std::vector<std::string>* out) {
  out->clear();
  if (path.empty()) return kOk;
  if (path.front() == '\\') return kBadPathname;
  if (path.back() == '\\') path.remove_suffix(1);
  for (auto& part : Split(path, '\\')) {
    if (part.empty()) return kInvalidName;
    out->push_back(std::move(part));
  }
  return kOk;
}

bool IsBelowOrAt(const std::string& foldedPath, const std::string& foldedPrefix) {
  return foldedPath.size() >= foldedPrefix.size() && foldedPath.compare(0, foldedPrefix.size(), foldedPrefix) == 0 &&
         (foldedPath.size() == foldedPrefix.size() || foldedPath[foldedPrefix.size()] == '\\');
}

bool View32(std::uint32_t sam) { return (sam & kKeyWow64_64Key) == 0; }
// Both views at once is a contradiction a 64-bit registry refuses; a 32-bit one ignores both.
bool BothViews(std::uint32_t sam) { return (sam & kKeyViewMask) == kKeyViewMask; }
}  // namespace

struct SimRegistry::Impl {
  struct Handle {
    std::shared_ptr<Node> node;
    std::uint32_t access = 0;
  };

  std::shared_ptr<Node> hklm, hkcu, hku;
  std::map<RawKey, Handle> handles;
  RawKey next = 0x100;
  std::vector<std::string> denied;  // folded full paths
  bool host64 = false;

  Impl() {
    hklm = MakeRoot("HKEY_LOCAL_MACHINE");
    hkcu = MakeRoot("HKEY_CURRENT_USER");
    hku = MakeRoot("HKEY_USERS");
  }
  static std::shared_ptr<Node> MakeRoot(std::string name) {
    auto n = std::make_shared<Node>();
    n->sortKey = SortKey(name);
    n->name = std::move(name);
    return n;
  }

  // HKCR and, on a 64-bit machine, the 32-bit view of SOFTWARE must always be there.
  void EnsureRoots() {
    Node* sw = hklm->ChildOrAdd("SOFTWARE");
    sw->ChildOrAdd("Classes");
    if (host64) sw->ChildOrAdd(kWow);
  }
  Node* Classes() {
    EnsureRoots();
    return hklm->Child("SOFTWARE")->Child("Classes");
  }
  bool IsRoot(const Node* n) {
    return n == hklm.get() || n == hkcu.get() || n == hku.get() || n == Classes();
  }

  // A node that stays alive as long as a handle holds it.
  std::shared_ptr<Node> Share(Node* n) {
    if (n == hklm.get()) return hklm;
    if (n == hkcu.get()) return hkcu;
    if (n == hku.get()) return hku;
    for (auto& c : n->parent->children)
      if (c.get() == n) return c;
    return nullptr;
  }

  // The key a handle names, with the rights it carries; hives are always usable.
  Status Resolve(RawKey key, Node** node, std::uint32_t* access) {
    *access = kKeyAllAccess;
    switch (key) {
      case ToRaw(Hive::ClassesRoot): *node = Classes(); return kOk;
      case ToRaw(Hive::CurrentUser): *node = hkcu.get(); return kOk;
      case ToRaw(Hive::LocalMachine): *node = hklm.get(); return kOk;
      case ToRaw(Hive::Users): *node = hku.get(); return kOk;
      default: break;
    }
    auto it = handles.find(key);
    if (it == handles.end()) return kInvalidHandle;
    if (it->second.node->deleted) return kKeyDeleted;
    *node = it->second.node.get();
    *access = it->second.access;
    return kOk;
  }
  static bool IsHive(RawKey key) { return key >= ToRaw(Hive::ClassesRoot) && key <= ToRaw(Hive::Users); }

  // Where a walk has got to: an existing key, then names not (yet) there.
  struct Cursor {
    Node* node;
    std::vector<std::string> pending;
  };
  void Step(Cursor& c, std::string_view name) {
    Node* child = c.pending.empty() ? c.node->Child(name) : nullptr;
    if (child)
      c.node = child;
    else
      c.pending.emplace_back(name);
  }
  std::string FoldedPath(const Cursor& c) {
    std::string p = c.node->FullPath();
    for (auto& s : c.pending) p += "\\" + s;
    return FoldCase(p);
  }

  // What an open and a create share: the parent's key and rights, and the walk down the
  // path in the view the mask chooses.
  Status Descend(RawKey parent, std::string_view subKey, std::uint32_t sam, Cursor* c, std::uint32_t* access) {
    if (host64 && BothViews(sam)) return kInvalidParameter;
    Node* from = nullptr;
    if (Status s = Resolve(parent, &from, access); s != kOk) return s;
    std::vector<std::string> names;
    if (Status s = SplitPath(subKey, &names); s != kOk) return s;
    *c = Walk(from, names, View32(sam));
    return kOk;
  }

  // Follows names from a key as a 32-bit (view32) or 64-bit program's open would:
  // in the 32-bit view, HKLM\SOFTWARE is SOFTWARE\Wow6432Node, except for the shared
  // SOFTWARE\Classes.
  Cursor Walk(Node* from, const std::vector<std::string>& names, bool view32) {
    Cursor c{from, {}};
    static const std::string kWowPath = FoldCase("HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node");
    for (const auto& name : names) {
      if (view32 && host64) {
        bool atHklm = c.pending.empty() && c.node == hklm.get();
        if (atHklm && IEquals(name, "SOFTWARE")) {
          Step(c, name);
          Step(c, kWow);
          continue;
        }
        if (FoldedPath(c) == kWowPath) {
          if (IEquals(name, kWow)) continue;
          if (IEquals(name, "Classes")) {
            c = Cursor{hklm.get(), {}};
            Step(c, "SOFTWARE");
            Step(c, "Classes");
            continue;
          }
        }
      }
      Step(c, name);
    }
    return c;
  }

  bool Denied(const std::string& foldedPath) const {
    for (const auto& d : denied)
      if (IsBelowOrAt(foldedPath, d)) return true;
    return false;
  }

  // Parses "HKLM\X\Y" (long or short hive names) into its start key and names.
  bool ParseFull(std::string_view path, Node** start, std::vector<std::string>* names) {
    if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    size_t slash = path.find('\\');
    std::string_view hive = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (SplitPath(rest, names) != kOk) return false;
    if (slash != std::string_view::npos && names->empty()) return false;
    if (IEquals(hive, "HKEY_LOCAL_MACHINE") || IEquals(hive, "HKLM")) {
      *start = hklm.get();
    } else if (IEquals(hive, "HKEY_CURRENT_USER") || IEquals(hive, "HKCU")) {
      *start = hkcu.get();
    } else if (IEquals(hive, "HKEY_USERS") || IEquals(hive, "HKU")) {
      *start = hku.get();
    } else if (IEquals(hive, "HKEY_CLASSES_ROOT") || IEquals(hive, "HKCR")) {
      *start = Classes();
    } else {
      return false;
    }
    return true;
  }
  Node* Find(std::string_view path) {
    Node* start = nullptr;
    std::vector<std::string> names;
    if (!ParseFull(path, &start, &names)) return nullptr;
    Cursor c = Walk(start, names, false);
    return c.pending.empty() ? c.node : nullptr;
  }
  Node* Create(Node* at, const std::vector<std::string>& pending) {
    for (const auto& n : pending) at = at->AddChild(n);
    return at;
  }
  Status DeleteTree(Node* n) {
    if (IsRoot(n)) return kAccessDenied;
    Unlink(n);
    EnsureRoots();
    return kOk;
  }

  RawKey NewHandle(Node* n, std::uint32_t access) {
    RawKey h = next;
    next += 4;
    handles[h] = Handle{Share(n), access};
    return h;
  }
};

SimRegistry::SimRegistry(bool host64Bit) : impl_(std::make_unique<Impl>()), host64_(host64Bit) {
  impl_->host64 = host64Bit;
  impl_->EnsureRoots();
}

SimRegistry::~SimRegistry() = default;


Status SimRegistry::OpenKey(RawKey parent, std::string_view subKey, std::uint32_t sam, RawKey* out) {
  if (out == nullptr) return kInvalidParameter;
  Impl::Cursor c{};
  std::uint32_t access = 0;
  if (Status s = impl_->Descend(parent, subKey, sam, &c, &access); s != kOk) return s;
  if (!c.pending.empty()) return kFileNotFound;
  if (impl_->Denied(FoldCase(c.node->FullPath()))) return kAccessDenied;
  *out = impl_->NewHandle(c.node, GrantedKeyRights(sam));
  return kOk;
}

Status SimRegistry::CreateKey(RawKey parent, std::string_view subKey, std::uint32_t sam, RawKey* out) {
  if (out == nullptr) return kInvalidParameter;
  Impl::Cursor c{};
  std::uint32_t access = 0;
  if (Status s = impl_->Descend(parent, subKey, sam, &c, &access); s != kOk) return s;
  if (impl_->Denied(impl_->FoldedPath(c))) return kAccessDenied;
  if (!c.pending.empty() && !Impl::IsHive(parent) && (access & kKeyCreateSubKey) == 0) return kAccessDenied;
  Node* n = impl_->Create(c.node, c.pending);
  *out = impl_->NewHandle(n, GrantedKeyRights(sam));
  return kOk;
}

Status SimRegistry::QueryValue(RawKey key, std::string_view name, RegValue* out) {
  Node* n = nullptr;
  std::uint32_t access = 0;
  if (Status s = impl_->Resolve(key, &n, &access); s != kOk) return s;
  if ((access & kKeyQueryValue) == 0) return kAccessDenied;
  const RegValueEntry* v = n->Value(name);
  if (v == nullptr) return kFileNotFound;
  if (out) *out = v->value;
  return kOk;
}

Status SimRegistry::SetValue(RawKey key, std::string_view name, const RegValue& value) {
  Node* n = nullptr;
  std::uint32_t access = 0;
  if (Status s = impl_->Resolve(key, &n, &access); s != kOk) return s;
  if ((access & kKeySetValue) == 0) return kAccessDenied;
  if (RegValueEntry* v = n->Value(name))
    v->value = value;
  else
    n->values.push_back(RegValueEntry{std::string(name), value});
  return kOk;
}

Status SimRegistry::DeleteValue(RawKey key, std::string_view name) {
  Node* n = nullptr;
  std::uint32_t access = 0;
  if (Status s = impl_->Resolve(key, &n, &access); s != kOk) return s;
  if ((access & kKeySetValue) == 0) return kAccessDenied;
  auto it = std::find_if(n->values.begin(), n->values.end(), [&](const RegValueEntry& e) { return IEquals(e.name, name); });
  if (it == n->values.end()) return kFileNotFound;
  n->values.erase(it);
  return kOk;
}

Status SimRegistry::DeleteKey(RawKey parent, std::string_view subKey, std::uint32_t viewSam) {
  if (host64_ && BothViews(viewSam)) return kInvalidParameter;
  Node* from = nullptr;
  std::uint32_t access = 0;
  if (Status s = impl_->Resolve(parent, &from, &access); s != kOk) return s;
  std::vector<std::string> names;
  if (Status s = SplitPath(subKey, &names); s != kOk) return s;
  auto c = impl_->Walk(from, names, View32(viewSam));
  if (!c.pending.empty()) return kFileNotFound;
  if (impl_->Denied(FoldCase(c.node->FullPath()))) return kAccessDenied;
  if (!c.node->children.empty()) return kAccessDenied;
  return impl_->DeleteTree(c.node);
}

Status SimRegistry::EnumValue(RawKey key, std::uint32_t index, RegValueEntry* out) {
  Node* n = nullptr;
  std::uint32_t access = 0;
  if (Status s = impl_->Resolve(key, &n, &access); s != kOk) return s;
  if ((access & kKeyQueryValue) == 0) return kAccessDenied;
  if (index >= n->values.size()) return kNoMoreItems;
  if (out) *out = n->values[index];
  return kOk;
}

Status SimRegistry::EnumKey(RawKey key, std::uint32_t index, std::string* name) {
  Node* n = nullptr;
  std::uint32_t access = 0;
  if (Status s = impl_->Resolve(key, &n, &access); s != kOk) return s;
  if ((access & kKeyEnumerateSubKeys) == 0) return kAccessDenied;
  if (index >= n->children.size()) return kNoMoreItems;
  if (name) *name = n->children[index]->name;
  return kOk;
}

Status SimRegistry::CloseKey(RawKey key) {
  if (Impl::IsHive(key)) return kOk;
  return impl_->handles.erase(key) ? kOk : kInvalidHandle;
}

Status SimRegistry::CreateKeyPath(std::string_view path) {
  Node* start = nullptr;
  std::vector<std::string> names;
  if (!impl_->ParseFull(path, &start, &names)) return kInvalidParameter;
  auto c = impl_->Walk(start, names, false);
  impl_->Create(c.node, c.pending);
  return kOk;
}

Status SimRegistry::DeleteTree(std::string_view path) {
  Node* start = nullptr;
  std::vector<std::string> names;
  if (!impl_->ParseFull(path, &start, &names)) return kInvalidParameter;
  auto c = impl_->Walk(start, names, false);
  if (!c.pending.empty()) return kFileNotFound;
  return impl_->DeleteTree(c.node);
}

Status SimRegistry::SetValuePath(std::string_view path, std::string_view name, const RegValue& value) {
  Node* start = nullptr;
  std::vector<std::string> names;
  if (!impl_->ParseFull(path, &start, &names)) return kInvalidParameter;
  auto c = impl_->Walk(start, names, false);
  Node* n = impl_->Create(c.node, c.pending);
  if (RegValueEntry* v = n->Value(name))
    v->value = value;
  else
    n->values.push_back(RegValueEntry{std::string(name), value});
  return kOk;
}

Status SimRegistry::DeleteValuePath(std::string_view path, std::string_view name) {
  Node* n = impl_->Find(path);
  if (n == nullptr) return kFileNotFound;
  auto it = std::find_if(n->values.begin(), n->values.end(), [&](const RegValueEntry& e) { return IEquals(e.name, name); });
  if (it == n->values.end()) return kFileNotFound;
  n->values.erase(it);
  return kOk;
}

std::optional<RegValue> SimRegistry::GetValuePath(std::string_view path, std::string_view name) const {
  Node* n = impl_->Find(path);
  if (n == nullptr) return std::nullopt;
  const RegValueEntry* v = n->Value(name);
  if (v == nullptr) return std::nullopt;
  return v->value;
}

bool SimRegistry::KeyExists(std::string_view path) const { return impl_->Find(path) != nullptr; }

std::vector<std::string> SimRegistry::SubKeyNames(std::string_view path) const {
  std::vector<std::string> out;
  if (Node* n = impl_->Find(path))
    for (auto& c : n->children) out.push_back(c->name);
  return out;
}

std::vector<RegValueEntry> SimRegistry::Values(std::string_view path) const {
  Node* n = impl_->Find(path);
  return n ? n->values : std::vector<RegValueEntry>{};
}

Status SimRegistry::Apply(const std::vector<RegFileOp>& ops) {
  // Check every path first, so that a bad operation changes nothing.
  for (const auto& op : ops) {
    Node* start = nullptr;
    std::vector<std::string> names;
    if (!impl_->ParseFull(op.keyPath, &start, &names)) return kInvalidParameter;
    if (op.kind == RegFileOp::Kind::DeleteKey && names.empty()) return kAccessDenied;
  }
  for (const auto& op : ops) {
    switch (op.kind) {
      case RegFileOp::Kind::CreateKey: (void)CreateKeyPath(op.keyPath); break;
      case RegFileOp::Kind::DeleteKey:  // a key that is not there is already gone
        (void)DeleteTree(op.keyPath);
        break;
      case RegFileOp::Kind::SetValue: (void)SetValuePath(op.keyPath, op.valueName, op.value); break;
      case RegFileOp::Kind::DeleteValue: (void)DeleteValuePath(op.keyPath, op.valueName); break;
    }
  }
  return kOk;
}

void SimRegistry::DenyAccess(std::string_view path) {
  Node* start = nullptr;
  std::vector<std::string> names;
  if (!impl_->ParseFull(path, &start, &names)) return;
  Impl::Cursor c{start, {}};
  for (const auto& n : names) impl_->Step(c, n);
  impl_->denied.push_back(impl_->FoldedPath(c));
}

std::size_t SimRegistry::OpenHandles() const { return impl_->handles.size(); }

}  // namespace bt::sim
