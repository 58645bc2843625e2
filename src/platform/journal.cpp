#include "platform/journal.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <type_traits>

#include "platform/text.h"

namespace bt {
namespace {

using json = nlohmann::json;

constexpr int kCsidlLocalAppData = 28;

// Bytes that need not be text (file contents, registry data) travel as hex.
std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}
std::string Hex(const std::vector<std::uint8_t>& bytes) {
  return Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
std::string Unhex(const std::string& hex) {
  if (hex.size() % 2 != 0) throw std::runtime_error("hex data of odd length");
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::runtime_error("hex data with a stray character");
  };
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) out += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
  return out;
}
std::vector<std::uint8_t> UnhexBytes(const std::string& hex) {
  std::string s = Unhex(hex);
  return {s.begin(), s.end()};
}

// ---- writing -----------------------------------------------------------------------

json J(const RegValue& v) { return {{"type", v.type}, {"data", Hex(v.data)}}; }
json J(const RegKeyPlace& k) {
  return {{"hive", static_cast<std::uint32_t>(ToRaw(k.hive))}, {"path", k.path}, {"view", k.viewSam}, {"known", k.known}};
}
json J(const KeySnapshot& s) {
  json values = json::array();
  for (const auto& e : s.values) values.push_back({{"name", e.name}, {"value", J(e.value)}});
  return {{"values", values}, {"subKeys", s.subKeys}};
}
json J(const ServiceStatus& s) {
  return {{"name", s.name}, {"displayName", s.displayName}, {"startType", s.startType},
          {"state", static_cast<int>(s.state)}, {"isDriver", s.isDriver}};
}
json J(const FileEntry& e) {
  return {{"name", e.name}, {"attributes", e.attributes}, {"size", e.size}, {"lastWrite", e.lastWriteTime},
          {"creation", e.creationTime}, {"lastAccess", e.lastAccessTime}};
}
json J(const FirewallApp& a) {
  return {{"name", a.name}, {"path", a.path}, {"enabled", a.enabled}, {"ipVersion", a.ipVersion},
          {"remoteAddresses", a.remoteAddresses}, {"scope", a.scope}};
}
json J(const WmiValue& v) {
  return std::visit(
      [](const auto& x) -> json {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, WmiNull>) return {{"null", true}};
        else if constexpr (std::is_same_v<T, bool>) return {{"bool", x}};
        else if constexpr (std::is_same_v<T, std::int64_t>) return {{"int", x}};
        else if constexpr (std::is_same_v<T, double>) return {{"double", x}};
        else if constexpr (std::is_same_v<T, std::string>) return {{"text", x}};
        else if constexpr (std::is_same_v<T, WmiTexts>) return {{"texts", x}};
        else return {{"bytes", Hex(x)}};
      },
      v);
}
json J(const std::vector<std::pair<std::string, WmiValue>>& props) {
  json out = json::array();
  for (const auto& [n, v] : props) out.push_back({{"name", n}, {"value", J(v)}});
  return out;
}
json J(const WmiObject& o) { return {{"class", o.ClassName()}, {"path", o.Path()}, {"properties", J(o.Properties())}}; }
template <class T>
json J(const Prior<T>& p) {
  json out = {{"read", p.readStatus}};
  out["state"] = p.state ? J(*p.state) : json(nullptr);
  return out;
}

json J(const RegSetValueChange& c) {
  return {{"kind", "reg-set"}, {"key", J(c.key)}, {"name", c.name}, {"value", J(c.value)}, {"before", J(c.before)},
          {"result", c.result}};
}
json J(const RegDeleteValueChange& c) {
  return {{"kind", "reg-delete-value"}, {"key", J(c.key)}, {"name", c.name}, {"before", J(c.before)}, {"result", c.result}};
}
json J(const RegCreateKeyChange& c) {
  return {{"kind", "reg-create-key"}, {"key", J(c.key)}, {"sam", c.sam}, {"before", J(c.before)},
          {"createdFrom", c.createdFrom}, {"result", c.result}};
}
json J(const RegDeleteKeyChange& c) {
  return {{"kind", "reg-delete-key"}, {"key", J(c.key)}, {"before", J(c.before)}, {"result", c.result}};
}
json J(const RegChange& c) {
  return std::visit([](const auto& x) { return J(x); }, c);
}
json J(const std::vector<RegChange>& list) {
  json out = json::array();
  for (const auto& c : list) out.push_back(J(c));
  return out;
}
json J(const ServiceChange& c) {
  return {{"kind", "service"}, {"op", static_cast<int>(c.op)}, {"name", c.name}, {"startType", c.startType},
          {"before", J(c.before)}, {"result", c.result}};
}
json J(const FileChange& c) {
  json out = {{"kind", "file"}, {"op", static_cast<int>(c.op)}, {"path", c.path}, {"attributes", c.attributes},
              {"size", c.size}, {"viaShell", c.viaShell}, {"shellFlags", c.shellFlags}, {"before", J(c.before)},
              {"result", c.result}};
  out["beforeBytes"] = c.beforeBytes ? json(Hex(*c.beforeBytes)) : json(nullptr);
  out["recycledTo"] = c.recycledTo ? json(*c.recycledTo) : json(nullptr);
  return out;
}
json J(const CommandChange& c) {
  json out = {{"kind", "command"}, {"commandLine", c.commandLine}, {"wait", c.wait}, {"style", static_cast<int>(c.style)},
              {"result", c.result}, {"registry", J(c.registry)}};
  out["exitCode"] = c.exitCode ? json(*c.exitCode) : json(nullptr);
  return out;
}
json J(const WmiMethodChange& c) {
  json out = {{"kind", "wmi"}, {"moniker", c.moniker}, {"objectPath", c.objectPath}, {"method", c.method},
              {"args", J(c.args)}, {"result", c.result}, {"registry", J(c.registry)}};
  out["out"] = c.out ? J(*c.out) : json(nullptr);
  return out;
}
json J(const FirewallChange& c) {
  return {{"kind", "firewall"}, {"op", static_cast<int>(c.op)}, {"app", J(c.app)}, {"before", J(c.before)},
          {"result", c.result}};
}
json J(const ShellOpenChange& c) {
  return {{"kind", "open"}, {"target", c.target}, {"parameters", c.parameters}, {"verb", c.verb}, {"opened", c.opened}};
}
json J(const RestartDialogChange& c) {
  return {{"kind", "restart-dialog"}, {"prompt", c.prompt}, {"flags", c.flags}, {"result", c.result}};
}

// ---- reading -----------------------------------------------------------------------

RegValue ValueOf(const json& j) { return {j.at("type").get<std::uint32_t>(), UnhexBytes(j.at("data").get<std::string>())}; }
RegKeyPlace KeyOf(const json& j) {
  return {static_cast<Hive>(static_cast<RawKey>(j.at("hive").get<std::uint32_t>())), j.at("path").get<std::string>(),
          j.at("view").get<std::uint32_t>(), j.at("known").get<bool>()};
}
KeySnapshot SnapshotOf(const json& j) {
  KeySnapshot s;
  for (const auto& e : j.at("values")) s.values.push_back({e.at("name").get<std::string>(), ValueOf(e.at("value"))});
  s.subKeys = j.at("subKeys").get<std::vector<std::string>>();
  return s;
}
ServiceStatus ServiceOf(const json& j) {
  ServiceStatus s;
  s.name = j.at("name").get<std::string>();
  s.displayName = j.at("displayName").get<std::string>();
  s.startType = j.at("startType").get<std::uint32_t>();
  s.state = static_cast<RunState>(j.at("state").get<int>());
  s.isDriver = j.at("isDriver").get<bool>();
  return s;
}
FileEntry FileOf(const json& j) {
  FileEntry e;
  e.name = j.at("name").get<std::string>();
  e.attributes = j.at("attributes").get<std::uint32_t>();
  e.size = j.at("size").get<std::uint64_t>();
  e.lastWriteTime = j.at("lastWrite").get<FileTime>();
  e.creationTime = j.at("creation").get<FileTime>();
  e.lastAccessTime = j.at("lastAccess").get<FileTime>();
  return e;
}
FirewallApp AppOf(const json& j) {
  return {j.at("name").get<std::string>(), j.at("path").get<std::string>(), j.at("enabled").get<bool>(),
          j.at("ipVersion").get<int>(), j.at("remoteAddresses").get<std::string>(), j.at("scope").get<int>()};
}
WmiValue WmiValueOf(const json& j) {
  if (j.contains("null")) return WmiNull{};
  if (j.contains("bool")) return j.at("bool").get<bool>();
  if (j.contains("int")) return j.at("int").get<std::int64_t>();
  if (j.contains("double")) {
    const double d = j.at("double").get<double>();
    if (!std::isfinite(d)) throw std::runtime_error("a WMI number out of range");  // JSON cannot write it back
    return d;
  }
  if (j.contains("text")) return j.at("text").get<std::string>();
  if (j.contains("texts")) return j.at("texts").get<WmiTexts>();
  if (j.contains("bytes")) return WmiBytes(UnhexBytes(j.at("bytes").get<std::string>()));
  throw std::runtime_error("a WMI value of no known kind");
}
WmiArgs ArgsOf(const json& j) {
  WmiArgs out;
  for (const auto& e : j) out.emplace_back(e.at("name").get<std::string>(), WmiValueOf(e.at("value")));
  return out;
}
WmiObject ObjectOf(const json& j) {
  WmiObject o(j.at("class").get<std::string>());
  o.SetPath(j.at("path").get<std::string>());
  for (auto& [n, v] : ArgsOf(j.at("properties"))) o.Put(n, std::move(v));
  return o;
}
template <class T, class Fn>
Prior<T> PriorOf(const json& j, Fn state) {
  Prior<T> p;
  p.readStatus = j.at("read").get<Status>();
  if (!j.at("state").is_null()) p.state = state(j.at("state"));
  return p;
}
template <class T>
std::optional<T> OptionalOf(const json& j, const char* name) {
  if (!j.contains(name) || j.at(name).is_null()) return std::nullopt;
  return j.at(name).get<T>();
}

ChangeRecord RecordOf(const json& j);

RegChange RegChangeOf(const json& j) {
  ChangeRecord r = RecordOf(j);
  return std::visit(
      [](auto& x) -> RegChange {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_constructible_v<RegChange, T>) return std::move(x);
        else throw std::runtime_error("a registry effect that is not a registry change");
      },
      r);
}
std::vector<RegChange> RegChangesOf(const json& j) {
  std::vector<RegChange> out;
  for (const auto& e : j) out.push_back(RegChangeOf(e));
  return out;
}

ChangeRecord RecordOf(const json& j) {
  const std::string kind = j.at("kind").get<std::string>();
  if (kind == "reg-set")
    return RegSetValueChange{KeyOf(j.at("key")), j.at("name").get<std::string>(), ValueOf(j.at("value")),
                             PriorOf<RegValue>(j.at("before"), ValueOf), j.at("result").get<Status>()};
  if (kind == "reg-delete-value")
    return RegDeleteValueChange{KeyOf(j.at("key")), j.at("name").get<std::string>(),
                                PriorOf<RegValue>(j.at("before"), ValueOf), j.at("result").get<Status>()};
  if (kind == "reg-create-key")
    return RegCreateKeyChange{KeyOf(j.at("key")), j.at("sam").get<std::uint32_t>(),
                              PriorOf<KeySnapshot>(j.at("before"), SnapshotOf), j.at("createdFrom").get<std::string>(),
                              j.at("result").get<Status>()};
  if (kind == "reg-delete-key")
    return RegDeleteKeyChange{KeyOf(j.at("key")), PriorOf<KeySnapshot>(j.at("before"), SnapshotOf),
                              j.at("result").get<Status>()};
  if (kind == "service")
    return ServiceChange{static_cast<ServiceOp>(j.at("op").get<int>()), j.at("name").get<std::string>(),
                         j.at("startType").get<std::uint32_t>(), PriorOf<ServiceStatus>(j.at("before"), ServiceOf),
                         j.at("result").get<Status>()};
  if (kind == "file") {
    FileChange c;
    c.op = static_cast<FileOp>(j.at("op").get<int>());
    c.path = j.at("path").get<std::string>();
    c.attributes = j.at("attributes").get<std::uint32_t>();
    c.size = j.at("size").get<std::uint64_t>();
    c.viaShell = j.at("viaShell").get<bool>();
    c.shellFlags = j.at("shellFlags").get<std::uint32_t>();
    c.before = PriorOf<FileEntry>(j.at("before"), FileOf);
    if (auto hex = OptionalOf<std::string>(j, "beforeBytes")) c.beforeBytes = Unhex(*hex);
    c.recycledTo = OptionalOf<std::string>(j, "recycledTo");
    c.result = j.at("result").get<Status>();
    return c;
  }
  if (kind == "command")
    return CommandChange{j.at("commandLine").get<std::string>(), j.at("wait").get<bool>(),
                         static_cast<WindowStyle>(j.at("style").get<int>()), OptionalOf<std::uint32_t>(j, "exitCode"),
                         j.at("result").get<Status>(), RegChangesOf(j.at("registry"))};
  if (kind == "wmi") {
    WmiMethodChange c{j.at("moniker").get<std::string>(), j.at("objectPath").get<std::string>(),
                      j.at("method").get<std::string>(), ArgsOf(j.at("args")), std::nullopt,
                      j.at("result").get<HResult>(), RegChangesOf(j.at("registry"))};
    if (!j.at("out").is_null()) c.out = ObjectOf(j.at("out"));
    return c;
  }
  if (kind == "firewall")
    return FirewallChange{static_cast<FirewallOp>(j.at("op").get<int>()), AppOf(j.at("app")),
                          PriorOf<FirewallApp>(j.at("before"), AppOf), j.at("result").get<HResult>()};
  if (kind == "open")
    return ShellOpenChange{j.at("target").get<std::string>(), j.at("parameters").get<std::string>(),
                           j.at("verb").get<std::string>(), j.at("opened").get<bool>()};
  if (kind == "restart-dialog")
    return RestartDialogChange{j.at("prompt").get<std::string>(), j.at("flags").get<std::uint32_t>(),
                               j.at("result").get<int>()};
  throw std::runtime_error("a record of unknown kind \"" + kind + "\"");
}

json TimeJ(const LocalTime& t) {
  return {t.year, t.month, t.day, t.hour, t.minute, t.second, t.milliseconds};
}
LocalTime TimeOf(const json& j) {
  auto v = j.get<std::vector<int>>();
  if (v.size() != 7) throw std::runtime_error("a time that is not 7 numbers");
  return {v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
}

}  // namespace

std::string JournalLine(const ChangeSet& set, const ChangeRecord& record) {
  json line = {{"v", kJournalVersion},
               {"set", set.id},
               {"time", TimeJ(set.time)},
               {"window", set.window},
               {"button", set.button},
               {"label", set.label},
               {"record", std::visit([](const auto& c) { return J(c); }, record)}};
  // A name the code page could not carry is replaced rather than lost with the whole line.
  return line.dump(-1, ' ', false, json::error_handler_t::replace);
}

JournalContents ReadJournalText(std::string_view text) {
  JournalContents out;
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) {
      // A last line without its end was cut while being written.
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end + 1 - at));
    at = end + 1;
  }
  auto damaged = [&](std::size_t index, std::string reason) {
    out.damage = JournalDamage{static_cast<int>(index + 1), static_cast<int>(lines.size() - index), std::move(reason)};
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line.back() != '\n') {
      damaged(i, "the line is cut short");
      break;
    }
    line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    try {
      json j = json::parse(line);
      const int version = j.at("v").get<int>();
      if (version != kJournalVersion) {
        damaged(i, "written in journal version " + std::to_string(version) + ", which this program does not read");
        break;
      }
      ChangeSet set{j.at("set").get<std::uint64_t>(), j.at("window").get<std::string>(),
                    j.at("button").get<std::string>(), j.at("label").get<std::string>(), TimeOf(j.at("time"))};
      ChangeRecord record = RecordOf(j.at("record"));
      if (out.sets.empty() || out.sets.back().set.id != set.id) out.sets.push_back({set, {}});
      out.sets.back().records.push_back(std::move(record));
    } catch (const std::exception& e) {
      damaged(i, std::string("not a journal line: ") + e.what());
      break;
    }
  }
  return out;
}

std::optional<LocalTime> ParseChangeTime(std::string_view text) {
  LocalTime t;
  int n = 0;
  std::string s(text);
  int got = std::sscanf(s.c_str(), "%4d-%2d-%2d%n", &t.year, &t.month, &t.day, &n);
  if (got != 3) return std::nullopt;
  std::string_view rest = text.substr(static_cast<std::size_t>(n));
  if (!rest.empty()) {
    if (rest[0] != ' ' && rest[0] != 'T') return std::nullopt;
    std::string r(rest.substr(1));
    int m = 0;
    if (std::sscanf(r.c_str(), "%2d:%2d%n", &t.hour, &t.minute, &m) != 2) return std::nullopt;
    if (static_cast<std::size_t>(m) < r.size()) {
      int k = 0;
      if (std::sscanf(r.c_str() + m, ":%2d%n", &t.second, &k) != 1 || static_cast<std::size_t>(m + k) != r.size())
        return std::nullopt;
    }
  }
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 || t.second > 59)
    return std::nullopt;
  return t;
}

bool NotBefore(const LocalTime& a, const LocalTime& b) {
  auto key = [](const LocalTime& t) {
    return std::tuple(t.year, t.month, t.day, t.hour, t.minute, t.second, t.milliseconds);
  };
  return key(a) >= key(b);
}

std::optional<std::string> Journal::UserPath(Shell& rawShell) {
  std::optional<std::string> local = rawShell.SpecialFolder(kCsidlLocalAppData);
  if (!local || local->empty()) return std::nullopt;
  std::string path = *local;
  if (path.back() != '\\') path += '\\';
  return path + "Brisktune\\journal.jsonl";
}

JournalContents Journal::Read() const {
  std::string text;
  if (files_.ReadFile(path_, &text) != kOk) return {};
  return ReadJournalText(text);
}

Status Journal::Append(const ChangeSet& set, std::span<const ChangeRecord> records) {
  if (records.empty()) return kOk;
  std::string text;
  Status s = files_.ReadFile(path_, &text);
  if (s == kPathNotFound || s == kFileNotFound) {
    // Each missing folder on the way, from the top (the profile may be new).
    for (std::size_t slash = path_.find('\\', 3); slash != std::string::npos; slash = path_.find('\\', slash + 1)) {
      Status made = files_.CreateFolder(path_.substr(0, slash));
      if (made != kOk && made != kAlreadyExists) return made;
    }
    text.clear();
  } else if (s != kOk) {
    return s;
  }
  // A line cut short by a crash ends where it is: the new lines never join it.
  if (!text.empty() && text.back() != '\n') text += '\n';
  for (const ChangeRecord& r : records) {
    text += JournalLine(set, r);
    text += '\n';
  }
  return files_.WriteFile(path_, text);
}

void Journal::Attach(ChangeGate& gate) {
  JournalContents now = Read();
  std::uint64_t last = 0;
  for (const auto& s : now.sets) last = std::max(last, s.set.id);
  gate.ContinueIdsAfter(last);
  gate.OnSetDone([this](const ChangeSet& set, std::span<const ChangeRecord> records) {
    Status s = Append(set, records);
    if (s != kOk) lastError_ = s;
  });
}

}  // namespace bt
