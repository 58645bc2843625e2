#include "platform/sim/sim_files.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

#include "platform/name_pattern.h"
#include "platform/sim/sim_shell.h"
#include "platform/text.h"

namespace bt::sim {
namespace {

constexpr Status kNotEnoughMemory = 8;
constexpr Status kNotReady = 21;
constexpr Status kDirectoryInvalid = 267;  // ERROR_DIRECTORY: a file where a folder was meant
// A file declared by size alone is read as zeros; beyond this a read is refused rather
// than handing back a truncated file.
constexpr std::uint64_t kMaxSynthesizedBytes = 64ull << 20;
constexpr int kMaxJunctionHops = 32;
constexpr std::uint32_t kSettableAttributes =
    kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive | 0x100 /*temporary*/ |
    0x1000 /*offline*/ | 0x2000 /*not content indexed*/;
constexpr std::uint32_t kRootAttributes = kAttrDirectory | kAttrHidden | kAttrSystem;

struct Node {
  std::string name;  // as created
  bool folder = false;
  std::uint32_t attrs = 0;  // the settable bits only
  std::string bytes;
  std::optional<std::uint64_t> sizeOnly;
  bool inUse = false;
  Status listRefusal = kOk;  // a folder that may not be listed: the error Find gives
  Status insideRefusal = kOk;  // nothing in it can be reached either (a locked folder, a drive with no medium)
  FileTime created = 0, accessed = 0, written = 0;
  std::optional<std::string> junctionTarget;
  std::map<std::string, std::unique_ptr<Node>> children;  // by folded name

  bool IsJunction() const { return junctionTarget.has_value(); }
  std::uint64_t Size() const { return folder ? 0 : sizeOnly.value_or(bytes.size()); }
  std::uint32_t Attributes() const {
    std::uint32_t a = attrs;
    if (folder) a |= kAttrDirectory;
    if (IsJunction()) a |= kAttrReparsePoint;
    return a == 0 ? kAttrNormal : a;
  }
};

std::unique_ptr<Node> NewNode(std::string name, bool folder, FileTime now) {
  auto n = std::make_unique<Node>();
  n->name = std::move(name);
  n->folder = folder;
  n->created = n->accessed = n->written = now;
  return n;
}

std::unique_ptr<Node> NewFolder(std::string name, FileTime now = kSimFilesEpoch) {
  return NewNode(std::move(name), true, now);
}

// NTFS keeps a folder's names in the order of their upper-case UTF-16 units.
const std::array<char16_t, 0x10000>& UpcaseTable() {
  static const std::array<char16_t, 0x10000> table = [] {
    std::array<char16_t, 0x10000> t{};
    for (std::uint32_t u = 0; u < t.size(); ++u) t[u] = static_cast<char16_t>(u);
    for (std::uint32_t c = 0; c < t.size(); ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      std::u16string lower = Utf8ToUtf16(FoldCase(Utf16ToUtf8(std::u16string(1, static_cast<char16_t>(c)))));
      if (lower.size() == 1 && lower[0] != c && t[lower[0]] == lower[0]) t[lower[0]] = static_cast<char16_t>(c);
    }
    return t;
  }();
  return table;
}

bool NtfsLess(const std::string& a, const std::string& b) {
  const auto& up = UpcaseTable();
  std::u16string wa = Utf8ToUtf16(a), wb = Utf8ToUtf16(b);
  return std::lexicographical_compare(wa.begin(), wa.end(), wb.begin(), wb.end(),
                                      [&](char16_t x, char16_t y) { return up[x] < up[y]; });
}

bool HasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

bool ValidName(std::string_view name, bool allowWild) {
  if (name.empty()) return false;
  for (char ch : name) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|') return false;
    if ((c == '*' || c == '?') && !allowWild) return false;
  }
  // Windows names are UTF-16: text that does not survive the trip cannot name a file.
  return Utf16ToUtf8(Utf8ToUtf16(name)) == name;
}

struct WinPath {
  char drive = 0;  // upper case
  std::vector<std::string> parts;
  bool trailingSlash = false;
};

// "C:\a\b", "c:/a/b/", "\\?\C:\a"; "." and ".." are resolved as GetFullPathName does
// (".." at the root stays at the root). Wildcards are allowed in the last part only.
std::optional<WinPath> ParseWinPath(std::string_view raw, bool allowWild, Status* err) {
  std::string s(raw);
  std::replace(s.begin(), s.end(), '/', '\\');
  std::string_view p = s;
  if (p.substr(0, 4) == "\\\\?\\") p.remove_prefix(4);
  WinPath out;
  if (p.size() < 2 || p[1] != ':' || !((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) {
    *err = (p.substr(0, 2) == "\\\\") ? kPathNotFound : kInvalidName;  // UNC or relative
    return std::nullopt;
  }
  out.drive = static_cast<char>(p[0] >= 'a' ? p[0] - 32 : p[0]);
  p.remove_prefix(2);
  out.trailingSlash = !p.empty() && p.back() == '\\';
  std::vector<std::string> raws = Split(p, '\\');
  for (size_t i = 0; i < raws.size(); ++i) {
    const std::string& part = raws[i];
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!out.parts.empty()) out.parts.pop_back();
      continue;
    }
    bool last = true;
    for (size_t k = i + 1; k < raws.size(); ++k) last = last && (raws[k].empty() || raws[k] == ".");
    if (!ValidName(part, allowWild && last)) {
      *err = kInvalidName;
      return std::nullopt;
    }
    out.parts.push_back(part);
  }
  return out;
}

std::string JoinPath(char drive, const std::vector<std::string>& parts, size_t count) {
  std::string out{drive, ':', '\\'};
  for (size_t i = 0; i < count && i < parts.size(); ++i) {
    if (i) out += '\\';
    out += parts[i];
  }
  return out;
}

bool AnyInUse(const Node& n) {
  if (n.inUse) return true;
  if (n.IsJunction()) return false;  // a junction's target is not part of it
  for (const auto& [k, c] : n.children)
    if (AnyInUse(*c)) return true;
  return false;
}

}  // namespace

struct SimFiles::Impl {
  struct Drive {
    std::string label;
    bool notReady = false;
    std::unique_ptr<Node> root = NewFolder("");
  };
  std::map<char, Drive> drives;
  std::vector<std::pair<std::string, std::string>> env;
  std::string windowsFolder = "C:\\Windows";
  std::string programFolder = "C:\\Program Files\\Holmcraft Software\\Brisktune";
  std::vector<RecycledItem> bin;
  std::vector<std::unique_ptr<Node>> binItems;  // what the bin holds, kept whole
  FileTime now = kSimFilesEpoch;

  struct Found {
    Node* node = nullptr;
    char drive = 0;
    std::vector<std::string> realParts;  // stored names, junctions replaced by their targets
  };

  // Walks the first `count` parts of a path. Junctions are followed on the way, and on
  // the last part only when followLast is set. Fails with 2 for a missing last part,
  // 3 for a missing (or not a folder) part before it.
  std::optional<Found> Walk(char drive, const std::vector<std::string>& parts, size_t count,
                            bool followLast, Status* err, int hops = 0) const {
    auto d = drives.find(drive);
    if (d == drives.end()) {
      *err = kPathNotFound;
      return std::nullopt;
    }
    if (d->second.root->insideRefusal != kOk && d->second.notReady) {  // not even the root answers
      *err = d->second.root->insideRefusal;
      return std::nullopt;
    }
    Found f{d->second.root.get(), drive, {}};
    for (size_t i = 0; i < count; ++i) {
      if (!f.node->folder) {
        *err = kPathNotFound;
        return std::nullopt;
      }
      if (f.node->insideRefusal != kOk) {
        *err = f.node->insideRefusal;
        return std::nullopt;
      }
      auto it = f.node->children.find(FoldCase(parts[i]));
      if (it == f.node->children.end()) {
        *err = (i + 1 == count) ? kFileNotFound : kPathNotFound;
        return std::nullopt;
      }
      Node* child = it->second.get();
      bool last = i + 1 == count;
      if (child->IsJunction() && (!last || followLast)) {
        Status e = kOk;
        auto target = ParseWinPath(*child->junctionTarget, false, &e);
        if (!target || hops >= kMaxJunctionHops) {
          *err = kPathNotFound;
          return std::nullopt;
        }
        auto t = Walk(target->drive, target->parts, target->parts.size(), true, &e, hops + 1);
        if (!t || !t->node->folder) {
          *err = kPathNotFound;
          return std::nullopt;
        }
        f = std::move(*t);
      } else {
        f.node = child;
        f.realParts.push_back(child->name);
      }
    }
    return f;
  }

  // The entry a path names itself (a junction, not its target); a drive's root is
  // refused, as Windows refuses to change its attributes or times.
  Node* Entry(std::string_view path, Status* err) const {
    auto p = ParseWinPath(path, false, err);
    if (!p) return nullptr;
    if (p->parts.empty()) {
      *err = kAccessDenied;
      return nullptr;
    }
    auto f = Walk(p->drive, p->parts, p->parts.size(), false, err);
    return f ? f->node : nullptr;
  }

  // The folder that holds a path's last part, and that part's key.
  std::optional<Found> Parent(const WinPath& p, Status* err) const {
    auto f = Walk(p.drive, p.parts, p.parts.size() - 1, true, err);
    if (f && !f->node->folder) {
      *err = kPathNotFound;
      return std::nullopt;
    }
    if (!f && *err == kFileNotFound) *err = kPathNotFound;
    return f;
  }

  // The folder entry a path names, for the calls that remove one: its parent's map and
  // the entry in it. Fails as Windows does for a root, a missing parent or a missing entry.
  using Children = std::map<std::string, std::unique_ptr<Node>>;
  Status Entry(std::string_view path, Children** parent, Children::iterator* it) const {
    Status err = kOk;
    auto p = ParseWinPath(path, false, &err);
    if (!p) return err;
    if (p->parts.empty()) return kAccessDenied;
    auto f = Parent(*p, &err);
    if (!f) return err;
    *parent = &f->node->children;
    *it = (*parent)->find(FoldCase(p->parts.back()));
    return *it == (*parent)->end() ? kFileNotFound : kOk;
  }

  // Creates the folders of parts[0..count) as needed (set-up only).
  Node* MakeFolders(char drive, const std::vector<std::string>& parts, size_t count, Status* err) {
    auto d = drives.find(drive);
    if (d == drives.end()) d = drives.emplace(drive, Drive{}).first;
    Node* cur = d->second.root.get();
    for (size_t i = 0; i < count; ++i) {
      auto& slot = cur->children[FoldCase(parts[i])];
      if (!slot) slot = NewFolder(parts[i], now);
      if (slot->IsJunction()) {
        auto f = Walk(drive, parts, i + 1, true, err);
        if (!f) return nullptr;
        cur = f->node;
        continue;
      }
      if (!slot->folder) {
        *err = kPathNotFound;
        return nullptr;
      }
      cur = slot.get();
    }
    return cur;
  }

  // Copies a host folder's tree under `into`, every entry at the time `now`. Links are
  // never followed: the image must not reach beyond its own folder.
  static Status LoadHost(const std::filesystem::path& host, Node* into, FileTime now) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Listed whole first, then taken in the order of the host's names (a folder before
    // what is in it), so the same tree always loads, or fails, the same way.
    std::vector<fs::directory_entry> entries;
    for (fs::recursive_directory_iterator it(host, ec), end; !ec && it != end; it.increment(ec)) {
      auto st = it->symlink_status(ec);
      if (ec) return kAccessDenied;
      if (fs::is_symlink(st) || !(fs::is_directory(st) || fs::is_regular_file(st))) continue;
      entries.push_back(*it);
    }
    if (ec) return kPathNotFound;
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.path() < b.path(); });
    std::map<fs::path, Node*> folders{{host.lexically_normal(), into}};
    for (const auto& e : entries) {
      auto u8 = e.path().filename().u8string();
      std::string name(u8.begin(), u8.end());
      bool isDir = e.is_directory(ec);
      if (ec) return kAccessDenied;
      if (!isDir && name == ".keep") continue;
      if (!ValidName(name, false) || name == "." || name == "..") return kInvalidName;
      auto parent = folders.find(e.path().parent_path().lexically_normal());
      if (parent == folders.end()) return kPathNotFound;
      auto& slot = parent->second->children[FoldCase(name)];
      if (slot) return kAlreadyExists;  // names that differ only in case cannot share a folder
      slot = NewNode(name, isDir, now);
      if (isDir) {
        folders.emplace(e.path().lexically_normal(), slot.get());
      } else {
        std::ifstream in(e.path(), std::ios::binary);
        if (!in) return kAccessDenied;
        slot->attrs = kAttrArchive;
        slot->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
    }
    return kOk;
  }

  static void Merge(Node* into, std::unique_ptr<Node> from) {
    for (auto& [key, child] : from->children) {
      auto& slot = into->children[key];
      if (slot && slot->folder && child->folder && !slot->IsJunction())
        Merge(slot.get(), std::move(child));
      else
        slot = std::move(child);
    }
  }
};

SimFiles::SimFiles() : impl_(std::make_unique<Impl>()) {}
SimFiles::~SimFiles() = default;

Status SimFiles::Find(std::string_view pattern, std::vector<FileEntry>* out) {
  Status err = kOk;
  auto p = ParseWinPath(pattern, true, &err);
  if (!p) return err;
  if (p->parts.empty() || p->trailingSlash) return kFileNotFound;
  auto folder = impl_->Parent(*p, &err);
  if (!folder) return err;
  if (folder->node->listRefusal != kOk) return folder->node->listRefusal;
  if (folder->node->insideRefusal != kOk) return folder->node->insideRefusal;
  const std::string& mask = p->parts.back();
  std::vector<FileEntry> found;
  auto add = [&](const Node& n) {
    found.push_back({n.name, n.Attributes(), n.Size(), n.written, n.created, n.accessed});
  };
  if (HasWildcard(mask)) {
    const NamePattern names(mask);
    for (const auto& [key, child] : folder->node->children)
      if (names.Matches(child->name)) add(*child);
  } else if (auto it = folder->node->children.find(FoldCase(mask)); it != folder->node->children.end()) {
    add(*it->second);
  }
  if (found.empty()) return kFileNotFound;
  std::sort(found.begin(), found.end(), [](const FileEntry& a, const FileEntry& b) { return NtfsLess(a.name, b.name); });
  *out = std::move(found);
  return kOk;
}

Status SimFiles::GetAttributes(std::string_view path, std::uint32_t* out) {
  Status err = kOk;
  auto p = ParseWinPath(path, false, &err);
  if (!p) return err;
  auto f = impl_->Walk(p->drive, p->parts, p->parts.size(), false, &err);
  if (!f) return err;
  *out = p->parts.empty() ? kRootAttributes : f->node->Attributes();
  return kOk;
}

Status SimFiles::SetAttributes(std::string_view path, std::uint32_t attributes) {
  Status err = kOk;
  Node* node = impl_->Entry(path, &err);
  if (!node) return err;
  node->attrs = attributes & kSettableAttributes;
  return kOk;
}

Status SimFiles::DeleteFile(std::string_view path) {
  Impl::Children* parent = nullptr;
  Impl::Children::iterator it;
  if (Status s = impl_->Entry(path, &parent, &it); s != kOk) return s;
  const Node& n = *it->second;
  if (n.folder || (n.attrs & kAttrReadOnly)) return kAccessDenied;
  if (n.inUse) return kSharingViolation;
  parent->erase(it);
  return kOk;
}

Status SimFiles::ProbeDelete(std::string_view path) {
  Impl::Children* parent = nullptr;
  Impl::Children::iterator it;
  if (Status s = impl_->Entry(path, &parent, &it); s != kOk) return s;
  return it->second->inUse ? kSharingViolation : kOk;
}

Status SimFiles::CreateFolder(std::string_view path) {
  Status err = kOk;
  auto p = ParseWinPath(path, false, &err);
  if (!p) return err;
  if (p->parts.empty()) return impl_->drives.count(p->drive) ? kAlreadyExists : kPathNotFound;
  auto parent = impl_->Parent(*p, &err);
  if (!parent) return err;
  auto& slot = parent->node->children[FoldCase(p->parts.back())];
  if (slot) return kAlreadyExists;
  slot = NewFolder(p->parts.back(), impl_->now);
  return kOk;
}

Status SimFiles::RemoveFolder(std::string_view path) {
  Impl::Children* parent = nullptr;
  Impl::Children::iterator it;
  if (Status s = impl_->Entry(path, &parent, &it); s != kOk) return s;
  const Node& n = *it->second;
  if (!n.folder) return kDirectoryInvalid;
  if (n.attrs & kAttrReadOnly) return kAccessDenied;
  if (n.inUse) return kSharingViolation;
  // A junction goes by itself; what it points to stays.
  if (!n.IsJunction() && !n.children.empty()) return kDirNotEmpty;
  parent->erase(it);
  return kOk;
}

Status SimFiles::ReadFile(std::string_view path, std::string* bytes) {
  Status err = kOk;
  auto p = ParseWinPath(path, false, &err);
  if (!p) return err;
  if (p->parts.empty()) return kAccessDenied;
  auto f = impl_->Walk(p->drive, p->parts, p->parts.size(), true, &err);
  if (!f) return err;
  const Node& n = *f->node;
  if (n.folder) return kAccessDenied;
  if (n.sizeOnly) {
    if (*n.sizeOnly > kMaxSynthesizedBytes) return kNotEnoughMemory;
    *bytes = std::string(static_cast<size_t>(*n.sizeOnly), '\0');
  } else {
    *bytes = n.bytes;
  }
  return kOk;
}

Status SimFiles::WriteFile(std::string_view path, std::string_view bytes) {
  Status err = kOk;
  auto p = ParseWinPath(path, false, &err);
  if (!p) return err;
  if (p->parts.empty() || p->trailingSlash) return kInvalidName;
  auto parent = impl_->Parent(*p, &err);
  if (!parent) return err;
  auto& slot = parent->node->children[FoldCase(p->parts.back())];
  if (slot) {
    if (slot->folder || (slot->attrs & kAttrReadOnly)) return kAccessDenied;
    if (slot->inUse) return kSharingViolation;
  } else {
    slot = NewNode(p->parts.back(), false, impl_->now);
  }
  slot->written = slot->accessed = impl_->now;
  slot->attrs |= kAttrArchive;
  slot->bytes = std::string(bytes);
  slot->sizeOnly.reset();
  return kOk;
}

std::optional<std::string> SimFiles::GetEnv(std::string_view name) {
  for (const auto& [k, v] : impl_->env)
    if (IEquals(k, name)) return v;
  return std::nullopt;
}

std::string SimFiles::WindowsFolder() { return impl_->windowsFolder; }
std::string SimFiles::ProgramFolder() { return impl_->programFolder; }

void SimFiles::AddDrive(char letter, std::string label, bool notReady) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
  if (letter < 'A' || letter > 'Z') return;
  Impl::Drive& d = impl_->drives[letter];
  d.label = std::move(label);
  d.notReady = notReady;
  d.root->insideRefusal = notReady ? kNotReady : kOk;
}

Status SimFiles::SetUnreachable(std::string_view path, Status refusal) {
  Status err = kOk;
  Node* n = impl_->Entry(path, &err);
  if (n == nullptr) return err;
  if (!n->folder || n->IsJunction()) return kDirectoryInvalid;
  n->insideRefusal = refusal;
  return kOk;
}

std::vector<DriveInfo> SimFiles::Drives() {
  std::vector<DriveInfo> out;
  // A drive with no medium has no volume to read a label from.
  for (const auto& [letter, d] : impl_->drives) out.push_back({letter, d.notReady ? std::string() : d.label});
  return out;
}

char SimFiles::CurrentDrive() {
  const std::string& folder = impl_->programFolder;
  char letter = folder.empty() ? 'C' : folder[0];
  return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 32) : letter;
}

Status SimFiles::LoadTree(char letter, const std::filesystem::path& hostFolder) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
  if (letter < 'A' || letter > 'Z') return kInvalidParameter;
  std::error_code ec;
  if (!std::filesystem::is_directory(hostFolder, ec)) return kPathNotFound;
  // Built aside first, so a refused tree leaves the drive as it was.
  auto tree = NewFolder("");
  if (Status s = Impl::LoadHost(hostFolder, tree.get(), impl_->now); s != kOk) return s;
  Impl::Merge(impl_->drives[letter].root.get(), std::move(tree));
  return kOk;
}

Status SimFiles::AddFile(std::string_view path, std::string_view bytes, std::optional<std::uint64_t> size,
                         std::uint32_t attributes, bool inUse) {
  if (size && !bytes.empty() && *size != bytes.size()) return kInvalidParameter;
  Status err = kOk;
  auto p = ParseWinPath(path, false, &err);
  if (!p) return err;
  if (p->parts.empty() || p->trailingSlash) return kInvalidName;
  Node* folder = impl_->MakeFolders(p->drive, p->parts, p->parts.size() - 1, &err);
  if (!folder) return err;
  auto& slot = folder->children[FoldCase(p->parts.back())];
  if (slot && slot->folder) return kAccessDenied;
  std::string name = slot ? slot->name : p->parts.back();
  slot = NewNode(std::move(name), false, impl_->now);
  slot->attrs = attributes & kSettableAttributes;
  slot->bytes = std::string(bytes);
  if (size && bytes.empty()) slot->sizeOnly = *size;
  slot->inUse = inUse;
  return kOk;
}

Status SimFiles::AddFolder(std::string_view path) {
  Status err = kOk;
  auto p = ParseWinPath(path, false, &err);
  if (!p) return err;
  return impl_->MakeFolders(p->drive, p->parts, p->parts.size(), &err) ? kOk : err;
}

Status SimFiles::AddJunction(std::string_view path, std::string_view target) {
  Status err = kOk;
  auto p = ParseWinPath(path, false, &err);
  if (!p) return err;
  auto t = ParseWinPath(target, false, &err);
  if (!t) return err;
  if (p->parts.empty()) return kAccessDenied;
  Node* folder = impl_->MakeFolders(p->drive, p->parts, p->parts.size() - 1, &err);
  if (!folder) return err;
  auto& slot = folder->children[FoldCase(p->parts.back())];
  if (slot) return kAlreadyExists;
  slot = NewFolder(p->parts.back(), impl_->now);
  slot->junctionTarget = JoinPath(t->drive, t->parts, t->parts.size());
  return kOk;
}

void SimFiles::SetInUse(std::string_view path, bool inUse) {
  Status err = kOk;
  auto p = ParseWinPath(path, false, &err);
  if (!p || p->parts.empty()) return;
  if (auto f = impl_->Walk(p->drive, p->parts, p->parts.size(), false, &err)) f->node->inUse = inUse;
}

Status SimFiles::SetListRefusal(std::string_view path, Status refusal) {
  Status err = kOk;
  auto p = ParseWinPath(path, false, &err);
  if (!p) return err;
  auto f = impl_->Walk(p->drive, p->parts, p->parts.size(), true, &err);
  if (!f) return err;
  if (!f->node->folder) return kDirectoryInvalid;
  f->node->listRefusal = refusal;
  return kOk;
}

Status SimFiles::SetTimes(std::string_view path, const FileTimes& times) {
  Status err = kOk;
  Node* node = impl_->Entry(path, &err);
  if (!node) return err;
  node->created = times.creation;
  node->accessed = times.lastAccess;
  node->written = times.lastWrite;
  return kOk;
}

void SimFiles::SetNow(FileTime now) { impl_->now = now; }
FileTime SimFiles::Now() const { return impl_->now; }

void SimFiles::SetEnv(std::string_view name, std::optional<std::string> value) {
  auto& env = impl_->env;
  auto it = std::find_if(env.begin(), env.end(), [&](const auto& kv) { return IEquals(kv.first, name); });
  if (!value) {
    if (it != env.end()) env.erase(it);
  } else if (it != env.end()) {
    it->second = std::move(*value);
  } else {
    env.emplace_back(std::string(name), std::move(*value));
  }
}

void SimFiles::SetWindowsFolder(std::string path) { impl_->windowsFolder = std::move(path); }
void SimFiles::SetProgramFolder(std::string path) { impl_->programFolder = std::move(path); }

bool SimFiles::Exists(std::string_view path) const {
  Status err = kOk;
  auto p = ParseWinPath(path, false, &err);
  return p && impl_->Walk(p->drive, p->parts, p->parts.size(), false, &err).has_value();
}

bool SimFiles::InUse(std::string_view path) const {
  Status err = kOk;
  auto p = ParseWinPath(path, false, &err);
  if (!p || p->parts.empty()) return false;
  auto f = impl_->Walk(p->drive, p->parts, p->parts.size(), false, &err);
  return f && f->node->inUse;
}

std::optional<std::string> SimFiles::JunctionTarget(std::string_view path) const {
  Status err = kOk;
  auto p = ParseWinPath(path, false, &err);
  if (!p || p->parts.empty()) return std::nullopt;
  auto f = impl_->Walk(p->drive, p->parts, p->parts.size(), false, &err);
  if (!f) return std::nullopt;
  return f->node->junctionTarget;
}

std::vector<std::pair<std::string, std::string>> SimFiles::Environment() const { return impl_->env; }

Status SimFiles::Recycle(std::string_view path) {
  Status err = kOk;
  auto p = ParseWinPath(path, false, &err);
  if (!p) return err;
  if (p->parts.empty()) return kAccessDenied;
  auto parent = impl_->Parent(*p, &err);
  if (!parent) return err;
  auto it = parent->node->children.find(FoldCase(p->parts.back()));
  if (it == parent->node->children.end()) return kFileNotFound;
  if (AnyInUse(*it->second)) return kSharingViolation;  // an open file cannot be moved
  std::vector<std::string> shown = p->parts;
  shown.back() = it->second->name;
  impl_->bin.push_back({JoinPath(p->drive, shown, shown.size()), it->second->folder});
  impl_->binItems.push_back(std::move(it->second));
  parent->node->children.erase(it);
  return kOk;
}

const std::vector<RecycledItem>& SimFiles::RecycleBin() const { return impl_->bin; }

std::optional<std::string> SimFiles::ResolvePath(std::string_view path) const {
  Status err = kOk;
  auto p = ParseWinPath(path, false, &err);
  if (!p) return std::nullopt;
  auto f = impl_->Walk(p->drive, p->parts, p->parts.size(), true, &err);
  if (!f) return std::nullopt;
  return JoinPath(f->drive, f->realParts, f->realParts.size());
}

}  // namespace bt::sim
