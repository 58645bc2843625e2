#include "platform/sim/sim_wmi.h"

#include <algorithm>

#include "platform/text.h"
#include "platform/tree_walk.h"

namespace bt::sim {
namespace {

constexpr HResult kMonikerSyntax = static_cast<HResult>(0x800401E4);          // MK_E_SYNTAX
constexpr HResult kWbemInvalidNamespace = static_cast<HResult>(0x8004100E);   // WBEM_E_INVALID_NAMESPACE
constexpr HResult kWbemInvalidObjectPath = static_cast<HResult>(0x8004103A);  // WBEM_E_INVALID_OBJECT_PATH
constexpr std::int64_t kWbemTypeMismatch = 0x80041005;  // StdRegProv's ReturnValue for a value of another type
constexpr std::int64_t kHklm = 0x80000002;

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// ---- WQL ----

struct Token {
  enum Kind { Word, Text, Number, Punct, Braced } kind;
  std::string text;
};

// Reads a quoted literal starting at s[i] (the quote). A backslash escapes a backslash
// or a quote, as WQL writes paths ('\\Windows\\'); before anything else it is itself.
bool ReadQuoted(std::string_view s, size_t& i, std::string* out) {
  char q = s[i++];
  out->clear();
  while (i < s.size()) {
    char c = s[i++];
    if (c == q) return true;
    if (c == '\\' && i < s.size() && (s[i] == '\\' || s[i] == '\'' || s[i] == '"')) c = s[i++];
    *out += c;
  }
  return false;
}

std::optional<std::vector<Token>> Tokenize(std::string_view s) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
    } else if (IsNameChar(c) && !(c >= '0' && c <= '9')) {
      size_t b = i;
      while (i < s.size() && IsNameChar(s[i])) ++i;
      out.push_back({Token::Word, std::string(s.substr(b, i - b))});
    } else if ((c >= '0' && c <= '9') || (c == '-' && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9')) {
      size_t b = i++;
      while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.')) ++i;
      out.push_back({Token::Number, std::string(s.substr(b, i - b))});
    } else if (c == '\'' || c == '"') {
      std::string text;
      if (!ReadQuoted(s, i, &text)) return std::nullopt;
      out.push_back({Token::Text, std::move(text)});
    } else if (c == '{') {
      // An object path, kept raw up to the brace that closes it outside quotes.
      size_t b = ++i;
      char quote = 0;
      for (; i < s.size(); ++i) {
        if (quote) {
          if (s[i] == '\\' && i + 1 < s.size()) ++i;
          else if (s[i] == quote) quote = 0;
        } else if (s[i] == '\'' || s[i] == '"') {
          quote = s[i];
        } else if (s[i] == '}') {
          break;
        }
      }
      if (i >= s.size()) return std::nullopt;
      out.push_back({Token::Braced, std::string(s.substr(b, i - b))});
      ++i;
    } else if (c == '*' || c == '=' || c == ',') {
      out.push_back({Token::Punct, std::string(1, c)});
      ++i;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

struct ObjectPath {
  std::string className;
  std::vector<std::pair<std::string, std::string>> keys;
};

// Class, Class=@, Class.Key="value", Class.Key='value',Key2=3.
std::optional<ObjectPath> ParseObjectPath(std::string_view s) {
  ObjectPath p;
  size_t i = 0;
  while (i < s.size() && IsNameChar(s[i])) ++i;
  if (i == 0) return std::nullopt;
  p.className = std::string(s.substr(0, i));
  if (i == s.size()) return p;
  if (s.substr(i) == "=@") return p;
  if (s[i] != '.') return std::nullopt;
  ++i;
  while (true) {
    size_t b = i;
    while (i < s.size() && IsNameChar(s[i])) ++i;
    if (i == b || i >= s.size() || s[i] != '=') return std::nullopt;
    std::string key(s.substr(b, i - b));
    ++i;
    std::string value;
    if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
      if (!ReadQuoted(s, i, &value)) return std::nullopt;
    } else {
      size_t v = i;
      while (i < s.size() && s[i] != ',') ++i;
      value = std::string(s.substr(v, i - v));
      if (value.empty()) return std::nullopt;
    }
    p.keys.emplace_back(std::move(key), std::move(value));
    if (i == s.size()) return p;
    if (s[i] != ',') return std::nullopt;
    ++i;
  }
}

std::string Quote(std::string_view v) {
  std::string out = "\"";
  for (char c : v) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string InstancePath(std::string_view cls, std::string_view key, std::string_view value) {
  return std::string(cls) + "." + std::string(key) + "=" + Quote(value);
}

const std::string* KeyValue(const ObjectPath& p, std::string_view key) {
  for (const auto& [k, v] : p.keys)
    if (IEquals(k, key)) return &v;
  return nullptr;
}

// ---- rows ----

using Where = std::vector<std::pair<std::string, std::string>>;

bool Matches(const WmiObject& row, const Where& where) {
  for (const auto& [name, value] : where) {
    auto v = row.Get(name);
    if (!v || !IEquals(WmiValueToText(*v), value)) return false;
  }
  return true;
}

const std::string* WhereValue(const Where& where, std::string_view name) {
  for (const auto& [k, v] : where)
    if (IEquals(k, name)) return &v;
  return nullptr;
}

const char* StateText(RunState s) {
  switch (s) {
    case RunState::Running: return "Running";
    case RunState::StartPending: return "Start Pending";
    case RunState::StopPending: return "Stop Pending";
    case RunState::Paused: return "Paused";
    case RunState::Stopped: break;
  }
  return "Stopped";
}

const char* StartModeText(std::uint32_t t) {
  switch (t) {
    case kStartBoot: return "Boot";
    case kStartSystem: return "System";
    case kStartAuto: return "Auto";
    case kStartManual: return "Manual";
    case kStartDisabled: return "Disabled";
    default: return "Unknown";
  }
}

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

const WmiValue* Arg(const WmiArgs& in, std::string_view name) {
  for (const auto& [k, v] : in)
    if (IEquals(k, name) && !std::holds_alternative<WmiNull>(v)) return &v;
  return nullptr;
}

template <class T>
const T* ArgAs(const WmiArgs& in, std::string_view name) {
  const WmiValue* v = Arg(in, name);
  return v ? std::get_if<T>(v) : nullptr;
}

}  // namespace

std::optional<WqlQuery> ParseWql(std::string_view text) {
  auto toks = Tokenize(text);
  if (!toks) return std::nullopt;
  const std::vector<Token>& t = *toks;
  size_t i = 0;
  auto word = [&](std::string_view w) {
    if (i < t.size() && t[i].kind == Token::Word && IEquals(t[i].text, w)) {
      ++i;
      return true;
    }
    return false;
  };
  auto punct = [&](char c) {
    if (i < t.size() && t[i].kind == Token::Punct && t[i].text[0] == c) {
      ++i;
      return true;
    }
    return false;
  };
  auto name = [&](std::string* out) {
    if (i < t.size() && t[i].kind == Token::Word) {
      *out = t[i++].text;
      return true;
    }
    return false;
  };

  WqlQuery q;
  if (word("select")) {
    q.kind = WqlQuery::Kind::Select;
    if (!punct('*') || !word("from") || !name(&q.className)) return std::nullopt;
    if (word("where")) {
      do {
        std::string prop;
        if (!name(&prop) || !punct('=') || i >= t.size()) return std::nullopt;
        const Token& v = t[i++];
        if (v.kind == Token::Text || v.kind == Token::Number) {
          q.where.emplace_back(prop, v.text);
        } else if (v.kind == Token::Word && (IEquals(v.text, "true") || IEquals(v.text, "false"))) {
          q.where.emplace_back(prop, v.text);
        } else {
          return std::nullopt;
        }
      } while (word("and"));
    }
  } else if (word("associators")) {
    q.kind = WqlQuery::Kind::Associators;
    if (!word("of") || i >= t.size() || t[i].kind != Token::Braced) return std::nullopt;
    q.objectPath = Trim(t[i++].text);
    if (!ParseObjectPath(q.objectPath)) return std::nullopt;
    if (word("where")) {
      bool any = false;
      while (i < t.size()) {
        std::string* slot = word("assocclass") ? &q.assocClass : word("resultrole") ? &q.resultRole : nullptr;
        if (slot == nullptr || !slot->empty() || !punct('=') || !name(slot)) return std::nullopt;
        any = true;
      }
      if (!any) return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  if (i != t.size()) return std::nullopt;
  return q;
}

// ---- the connection ----

class SimWmiConnection final : public WmiConnection {
 public:
  SimWmiConnection(SimWmi& wmi, std::string ns, std::string cls)
      : w_(wmi), cimv2_(IEquals(ns, "root\\cimv2")), boundClass_(std::move(cls)) {}

  HResult ExecQuery(std::string_view wql, std::vector<WmiObject>* out) override {
    if (w_.unavailable_) return kRpcServerUnavailable;
    auto q = ParseWql(wql);
    if (!q) return kWbemInvalidQuery;
    std::vector<WmiObject> rows;
    HResult hr = q->kind == WqlQuery::Kind::Select ? Select(q->className, q->where, &rows) : Associators(*q, &rows);
    if (Succeeded(hr)) *out = std::move(rows);
    return hr;
  }

  HResult InstancesOf(std::string_view className, std::vector<WmiObject>* out) override {
    if (w_.unavailable_) return kRpcServerUnavailable;
    if (className.empty() || !std::all_of(className.begin(), className.end(), IsNameChar)) return kWbemInvalidClass;
    std::vector<WmiObject> rows;
    HResult hr = Select(className, {}, &rows);
    if (Succeeded(hr)) *out = std::move(rows);
    return hr;
  }

  HResult ExecMethod(std::string_view objectPath, std::string_view method, const WmiArgs& in,
                     WmiObject* out) override {
    if (w_.unavailable_) return kRpcServerUnavailable;
    if (objectPath.empty()) objectPath = boundClass_;
    if (objectPath.empty()) return kWbemInvalidClass;
    auto path = ParseObjectPath(objectPath);
    if (!path) return kWbemInvalidObjectPath;
    for (const auto& [name, hr] : w_.failing_)
      if (name == "*" || IEquals(name, method)) return hr;

    const std::string& cls = path->className;
    WmiObject result("__PARAMETERS");
    HResult hr = kWbemInvalidMethod;
    if (!cimv2_) {
      if (IEquals(cls, "SystemRestore")) {
        if (IEquals(method, "CreateRestorePoint")) hr = CreateRestorePoint(in, &result);
      } else if (IEquals(cls, "StdRegProv")) {
        hr = RegistryMethod(method, in, &result);
      } else {
        return kWbemInvalidClass;
      }
    } else if (IEquals(cls, "Win32_Service")) {
      if (IEquals(method, "Change")) hr = ChangeService(*path, in, &result);
    } else if (IEquals(cls, "Win32_NTEventLogFile")) {
      if (IEquals(method, "ClearEventLog")) hr = ClearEventLog(*path, &result);
    } else if (IEquals(cls, "CIM_DataFile")) {
      if (IEquals(method, "Delete")) hr = DeleteDataFile(*path, &result);
    } else if (!IEquals(cls, "Win32_Directory") && !w_.tables_.count(FoldCase(cls))) {
      return kWbemInvalidClass;
    }
    if (Succeeded(hr)) *out = std::move(result);
    return hr;
  }

 private:
  HResult Select(std::string_view cls, const Where& where, std::vector<WmiObject>* rows) {
    if (!cimv2_) {
      if (IEquals(cls, "SystemRestore")) RestorePoints(rows);
    } else if (IEquals(cls, "Win32_Service")) {
      if (HResult hr = Services(rows); !Succeeded(hr)) return hr;
    } else if (IEquals(cls, "CIM_DataFile") || IEquals(cls, "Win32_Directory")) {
      FsObjects(IEquals(cls, "Win32_Directory"), where, rows);
    } else if (auto it = w_.tables_.find(FoldCase(cls)); it != w_.tables_.end()) {
      for (const WmiObject& r : it->second) rows->push_back(TableRow(w_.tableNames_[it->first], r));
    }
    rows->erase(std::remove_if(rows->begin(), rows->end(), [&](const WmiObject& r) { return !Matches(r, where); }),
                rows->end());
    return kS_OK;
  }

  static WmiObject TableRow(std::string_view cls, const WmiObject& r) {
    WmiObject o(r.ClassName().empty() ? std::string(cls) : r.ClassName());
    for (const auto& [k, v] : r.Properties()) o.Put(k, v);
    if (!r.Path().empty()) {
      o.SetPath(r.Path());
    } else {
      for (std::string_view key : {"Name", "LogfileName"}) {
        auto v = r.Get(key);
        if (v && std::holds_alternative<std::string>(*v)) {
          o.SetPath(InstancePath(o.ClassName(), key, std::get<std::string>(*v)));
          break;
        }
      }
    }
    return o;
  }

  void RestorePoints(std::vector<WmiObject>* rows) const {
    for (const RestorePointRecord& rp : w_.restorePoints_) {
      WmiObject o("SystemRestore");
      o.Put("Description", rp.description);
      o.Put("RestorePointType", rp.type);
      o.Put("EventType", rp.eventType);
      o.Put("SequenceNumber", rp.sequence);
      o.Put("CreationTime", rp.creationTime);
      o.SetPath("SystemRestore.SequenceNumber=" + std::to_string(rp.sequence));
      rows->push_back(std::move(o));
    }
  }

  HResult Services(std::vector<WmiObject>* rows) {
    std::vector<ServiceStatus> list;
    if (w_.services_.List(&list) != kOk) return kWbemAccessDenied;
    for (const ServiceStatus& s : list) {
      WmiObject o("Win32_Service");
      o.Put("Name", s.name);
      o.Put("DisplayName", s.displayName);
      o.Put("State", std::string(StateText(s.state)));
      o.Put("StartMode", std::string(StartModeText(s.startType)));
      o.Put("Started", s.state == RunState::Running);
      o.SetPath(InstancePath("Win32_Service", "Name", s.name));
      rows->push_back(std::move(o));
    }
    return kS_OK;
  }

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
        w_.files_, drive + folder,
        [&](const WalkItem& it) {
          const FileEntry& e = it.entry;
          if (it.event == WalkEvent::Enter && e.IsDirectory() == dirs && !e.IsReparsePoint())
            rows->push_back(FsObject(dirs ? "Win32_Directory" : "CIM_DataFile", drive, it.folder.substr(drive.size()), e));
          return WalkAction::Continue;
        },
        options);
  }

  HResult Associators(const WqlQuery& q, std::vector<WmiObject>* rows) {
    auto path = ParseObjectPath(q.objectPath);
    const std::string* dir = path ? KeyValue(*path, "Name") : nullptr;
    if (!cimv2_ || !path || !IEquals(path->className, "Win32_Directory") || dir == nullptr) return kWbemNotFound;
    if (!q.assocClass.empty() && !IEquals(q.assocClass, "Win32_Subdirectory")) return kS_OK;
    std::string full = *dir;
    while (full.size() > 3 && full.back() == '\\') full.pop_back();
    std::uint32_t attrs = 0;
    if (full.size() < 2 || full[1] != ':' || w_.files_.GetAttributes(full, &attrs) != kOk ||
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

  // ---- methods ----

  HResult CreateRestorePoint(const WmiArgs& in, WmiObject* out) {
    const auto* desc = ArgAs<std::string>(in, "Description");
    const auto* type = ArgAs<std::int64_t>(in, "RestorePointType");
    const auto* event = ArgAs<std::int64_t>(in, "EventType");
    if (!desc || !type || !event) return kWbemInvalidParameter;
    std::int64_t seq = 0;
    for (const auto& rp : w_.restorePoints_) seq = std::max(seq, rp.sequence);
    RestorePointRecord rp{*desc, *type, *event, seq + 1, w_.now_};
    w_.restorePoints_.push_back(rp);
    w_.created_.push_back(std::move(rp));
    out->Put("ReturnValue", std::int64_t{0});
    return kS_OK;
  }

  HResult RegistryMethod(std::string_view method, const WmiArgs& in, WmiObject* out) {
    const auto* hive = ArgAs<std::int64_t>(in, "hDefKey");
    RawKey root = static_cast<RawKey>(static_cast<std::uint32_t>(hive ? *hive : kHklm));
    const auto* sub = ArgAs<std::string>(in, "sSubKeyName");
    std::string subKey = sub ? *sub : std::string();
    // The provider runs as a native process: on 64-bit Windows it sees the 64-bit view.
    std::uint32_t view = w_.host64_ ? kKeyWow64_64Key : 0;
    Registry& reg = w_.reg_;
    auto done = [&](Status s) {
      out->Put("ReturnValue", static_cast<std::int64_t>(s));
      return kS_OK;
    };

    if (IEquals(method, "GetStringValue")) {
      const auto* name = ArgAs<std::string>(in, "sValueName");
      out->Put("sValue", WmiNull{});
      RegKey key;
      if (Status s = OpenKey(reg, root, subKey, kKeyQueryValue | view, &key); s != kOk) return done(s);
      RegValue v;
      if (Status s = reg.QueryValue(key.get(), name ? *name : std::string(), &v); s != kOk) return done(s);
      if (v.type != kRegSz) {
        out->Put("ReturnValue", kWbemTypeMismatch);
        return kS_OK;
      }
      out->Put("sValue", FromRegSz(v.data));
      return done(kOk);
    }
    if (IEquals(method, "EnumKey")) {
      out->Put("sNames", WmiNull{});
      RegKey key;
      if (Status s = OpenKey(reg, root, subKey, kKeyEnumerateSubKeys | view, &key); s != kOk) return done(s);
      WmiTexts names;
      for (std::uint32_t i = 0;; ++i) {
        std::string n;
        Status s = reg.EnumKey(key.get(), i, &n);
        if (s == kNoMoreItems) break;
        if (s != kOk) return done(s);
        names.push_back(std::move(n));
      }
      // WMI hands back no array at all for a key without subkeys.
      if (!names.empty()) out->Put("sNames", std::move(names));
      return done(kOk);
    }
    if (IEquals(method, "DeleteKey")) {
      if (subKey.empty()) return done(kInvalidParameter);  // never a whole hive
      return done(reg.DeleteKey(root, subKey, view));
    }
    if (IEquals(method, "SetBinaryValue")) {
      const auto* name = ArgAs<std::string>(in, "sValueName");
      const auto* bytes = ArgAs<WmiBytes>(in, "uValue");
      if (!bytes) return kWbemInvalidParameter;
      RegKey key;
      if (Status s = OpenKey(reg, root, subKey, kKeySetValue | view, &key); s != kOk) return done(s);
      return done(reg.SetValue(key.get(), name ? *name : std::string(), RegValue{kRegBinary, *bytes}));
    }
    return kWbemInvalidMethod;
  }

  HResult ChangeService(const ObjectPath& path, const WmiArgs& in, WmiObject* out) {
    const std::string* name = KeyValue(path, "Name");
    if (!name) return kWbemInvalidParameter;
    ServiceStatus st;
    if (w_.services_.Query(*name, &st) != kOk || st.isDriver) return kWbemNotFound;
    auto done = [&](std::int64_t rv) {
      out->Put("ReturnValue", rv);
      return kS_OK;
    };
    // Only the start mode is carried out here; any other change is refused as unsupported.
    for (const auto& [k, v] : in)
      if (!IEquals(k, "StartMode") && !std::holds_alternative<WmiNull>(v)) return done(1);
    const WmiValue* mode = Arg(in, "StartMode");
    if (!mode) return done(0);
    const auto* text = std::get_if<std::string>(mode);
    std::uint32_t start = 0;
    if (text && IEquals(*text, "Automatic")) start = kStartAuto;
    else if (text && IEquals(*text, "Manual")) start = kStartManual;
    else if (text && IEquals(*text, "Disabled")) start = kStartDisabled;
    else return done(21);  // Boot and System are for drivers only
    Status s = w_.services_.SetStartType(*name, start);
    return done(s == kOk ? 0 : s == kAccessDenied ? 2 : s == kInvalidParameter ? 21 : 8);
  }

  HResult ClearEventLog(const ObjectPath& path, WmiObject* out) {
    if (path.keys.size() != 1) return kWbemInvalidParameter;
    const auto& [key, value] = path.keys.front();
    auto it = w_.tables_.find(FoldCase("Win32_NTEventLogFile"));
    if (it == w_.tables_.end()) return kWbemNotFound;
    for (WmiObject& row : it->second) {
      auto v = row.Get(key);
      if (!v || !IEquals(WmiValueToText(*v), value)) continue;
      auto logName = row.Get("LogfileName");
      w_.cleared_.push_back({logName ? WmiValueToText(*logName) : value});
      row.Put("NumberOfRecords", std::int64_t{0});
      out->Put("ReturnValue", std::int64_t{0});
      return kS_OK;
    }
    return kWbemNotFound;
  }

  HResult DeleteDataFile(const ObjectPath& path, WmiObject* out) {
    const std::string* name = KeyValue(path, "Name");
    if (!name) return kWbemInvalidParameter;
    std::uint32_t attrs = 0;
    if (w_.files_.GetAttributes(*name, &attrs) != kOk || (attrs & kAttrDirectory)) return kWbemNotFound;
    Status s = w_.files_.DeleteFile(*name);
    std::int64_t rv = s == kOk ? 0 : s == kAccessDenied ? 2 : s == kSharingViolation ? 15
                    : (s == kFileNotFound || s == kPathNotFound) ? 9 : 8;
    out->Put("ReturnValue", rv);
    return kS_OK;
  }

  SimWmi& w_;
  bool cimv2_;
  std::string boundClass_;
};

SimWmi::SimWmi(Registry& reg, Services& services, Files& files, bool host64Bit)
    : reg_(reg), services_(services), files_(files), host64_(host64Bit) {}

SimWmi::~SimWmi() = default;

HResult SimWmi::Connect(std::string_view moniker, std::unique_ptr<WmiConnection>* out) {
  if (unavailable_) return kRpcServerUnavailable;
  auto m = ParseWmiMoniker(moniker);
  if (!m) return kMonikerSyntax;
  bool cimv2 = IEquals(m->nameSpace, "root\\cimv2");
  if (!cimv2 && !IEquals(m->nameSpace, "root\\default")) return kWbemInvalidNamespace;

  // The WMI service starts on demand, unless it is disabled.
  ServiceStatus wmiService;
  if (services_.Query("winmgmt", &wmiService) == kOk && wmiService.state != RunState::Running) {
    if (wmiService.startType == kStartDisabled) return kServiceDisabledHr;
    if (services_.Start("winmgmt") != kOk) return kE_Fail;
  }

  if (!m->className.empty()) {
    const std::string& c = m->className;
    bool known = cimv2 ? (IEquals(c, "Win32_Service") || IEquals(c, "CIM_DataFile") ||
                          IEquals(c, "Win32_Directory") || tables_.count(FoldCase(c)) != 0)
                       : (IEquals(c, "StdRegProv") || IEquals(c, "SystemRestore"));
    if (!known) return kWbemInvalidClass;
  }
  *out = std::make_unique<SimWmiConnection>(*this, m->nameSpace, m->className);
  return kS_OK;
}

std::vector<WmiObject>& SimWmi::Table(std::string_view className) {
  std::string key = FoldCase(className);
  tableNames_.emplace(key, std::string(className));
  return tables_[key];
}

void SimWmi::AddRestorePoint(RestorePointRecord rp) { restorePoints_.push_back(std::move(rp)); }

}  // namespace bt::sim
