// CIM_DataFile and Win32_Directory: the machine's own files and folders (every name in
// lower case, as WMI shows them), the Delete method of a file, and the associators of a folder.
#include "platform/sim/sim_wmi_provider.h"
#include "platform/text.h"
#include "platform/tree_walk.h"

namespace bt::sim {
namespace {

// A file or folder as CIM_DataFile / Win32_Directory show it: every name in lower case.
WmiObject FsObject(std::string_view cls, const std::string& drive, const std::string& folder,
                   const FileEntry& e) {
  WmiObject o{std::string(cls)};
  std::string name = FoldCase(e.name);
  std::string path = FoldCase(folder);
  std::string full = FoldCase(drive) + path + name;
  size_t dot = name.rfind('.');
  o.Put("Name", full);
  o.Put("FileName", dot == std::string::npos ? name : name.substr(0, dot));
  o.Put("Extension", dot == std::string::npos ? std::string() : name.substr(dot + 1));
  o.Put("Path", path);
  o.Put("Drive", FoldCase(drive));
  if (!e.IsDirectory()) o.Put("FileSize", static_cast<std::int64_t>(e.size));
  o.SetPath(InstancePath(cls, "Name", full));
  return o;
}

// What the two classes share: the rows a query's Drive, Path and Name ask for.
class FsClass : public WmiProvider {
 public:
  FsClass(Files& files, bool dirs) : files_(files), dirs_(dirs) {}
  WmiNamespace Namespace() const override { return WmiNamespace::Cimv2; }
  bool Serves(std::string_view cls) const override { return IEquals(cls, dirs_ ? "Win32_Directory" : "CIM_DataFile"); }
  HResult Select(std::string_view, const Where& where, std::vector<WmiObject>* rows) override {
    FsObjects(dirs_, where, rows);
    return kS_OK;
  }

 protected:
  // CIM_DataFile or Win32_Directory rows. The drive comes from Drive or Name (C: when
  // neither is given); the folders from Path, from Name's folder, or the whole drive.
  void FsObjects(bool dirs, const Where& where, std::vector<WmiObject>* rows) {
    const std::string* drive = WhereValue(where, "Drive");
    const std::string* folder = WhereValue(where, "Path");
    const std::string* name = WhereValue(where, "Name");
    std::string d = drive ? *drive : "C:", f;
    if (name && !drive && name->size() >= 2 && (*name)[1] == ':') d = name->substr(0, 2);
    if (d.size() != 2 || d[1] != ':') return;
    if (folder) {
      f = *folder;
    } else if (name) {
      size_t slash = name->rfind('\\');
      if (slash == std::string::npos || slash < 2) return;
      f = name->substr(2, slash - 1);
    }
    if (!f.empty()) {
      if (f.front() != '\\' || f.back() != '\\') return;  // WMI matches nothing here either
      List(dirs, d, f, false, rows);
    } else {
      List(dirs, d, "\\", true, rows);
    }
  }

  // The files or folders in a folder (drive "C:", folder "\\windows\\"), and with recurse
  // in the folders below it, 64 deep at most; junctions are neither listed nor entered.
  void List(bool dirs, const std::string& drive, const std::string& folder, bool recurse,
            std::vector<WmiObject>* rows) {
    WalkOptions options;
    options.maxDepth = recurse ? 64 : 0;
    WalkTree(
        files_, drive + folder,
        [&](const WalkItem& it) {
          const FileEntry& e = it.entry;
          if (it.event == WalkEvent::Enter && e.IsDirectory() == dirs && !e.IsReparsePoint())
            rows->push_back(FsObject(dirs ? "Win32_Directory" : "CIM_DataFile", drive, it.folder.substr(drive.size()), e));
          return WalkAction::Continue;
        },
        options);
  }

  Files& files_;
  bool dirs_;
};

class DataFile final : public FsClass {
 public:
  explicit DataFile(Files& files) : FsClass(files, false) {}
  HResult ExecMethod(const ObjectPath& path, std::string_view method, const WmiArgs&, WmiObject* out) override {
    return IEquals(method, "Delete") ? DeleteDataFile(path, out) : kWbemInvalidMethod;
  }

 private:
  HResult DeleteDataFile(const ObjectPath& path, WmiObject* out) {
    const std::string* name = KeyValue(path, "Name");
    if (!name) return kWbemInvalidParameter;
    std::uint32_t attrs = 0;
    if (files_.GetAttributes(*name, &attrs) != kOk || (attrs & kAttrDirectory)) return kWbemNotFound;
    Status s = files_.DeleteFile(*name);
    std::int64_t rv = s == kOk ? 0 : s == kAccessDenied ? 2 : s == kSharingViolation ? 15
                    : (s == kFileNotFound || s == kPathNotFound) ? 9 : 8;
    out->Put("ReturnValue", rv);
    return kS_OK;
  }

};

class Directory final : public FsClass {
 public:
  explicit Directory(Files& files) : FsClass(files, true) {}
  HResult Associators(const WqlQuery& q, const ObjectPath& of, std::vector<WmiObject>* rows) override {
    const std::string* dir = KeyValue(of, "Name");
    if (dir == nullptr) return kWbemNotFound;
    if (!q.assocClass.empty() && !IEquals(q.assocClass, "Win32_Subdirectory")) return kS_OK;
    std::string full = *dir;
    while (full.size() > 3 && full.back() == '\\') full.pop_back();
    std::uint32_t attrs = 0;
    if (full.size() < 2 || full[1] != ':' || files_.GetAttributes(full, &attrs) != kOk ||
        !(attrs & kAttrDirectory))
      return kWbemNotFound;
    std::string drive = full.substr(0, 2);
    std::string folder = full.substr(2);
    if (folder.empty() || folder.back() != '\\') folder += '\\';

    bool children = q.resultRole.empty() || IEquals(q.resultRole, "PartComponent");
    bool parent = q.resultRole.empty() || IEquals(q.resultRole, "GroupComponent");
    if (parent && folder.size() > 1) {
      // "\windows\system32\" -> the folder "\windows" in "\"; the root has no parent.
      std::string self = folder.substr(0, folder.size() - 1);
      std::string up = self.substr(0, self.rfind('\\') + 1);
      if (up.size() > 1) {
        std::string upName = up.substr(0, up.size() - 1);
        size_t slash = upName.rfind('\\');
        rows->push_back(FsObject("Win32_Directory", drive, upName.substr(0, slash + 1),
                                 FileEntry{upName.substr(slash + 1), kAttrDirectory, 0}));
      } else {
        WmiObject root("Win32_Directory");
        std::string name = FoldCase(drive) + "\\";
        root.Put("Name", name);
        root.Put("FileName", std::string());
        root.Put("Extension", std::string());
        root.Put("Path", std::string("\\"));
        root.Put("Drive", FoldCase(drive));
        root.SetPath(InstancePath("Win32_Directory", "Name", name));
        rows->push_back(std::move(root));
      }
    }
    if (children) List(true, drive, folder, false, rows);
    return kS_OK;
  }

};

}  // namespace

std::unique_ptr<WmiProvider> DataFileProvider(Files& files) { return std::make_unique<DataFile>(files); }
std::unique_ptr<WmiProvider> DirectoryProvider(Files& files) { return std::make_unique<Directory>(files); }

}  // namespace bt::sim
