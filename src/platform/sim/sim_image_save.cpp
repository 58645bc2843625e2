/*
 * Saves a simulated machine as an image folder on the host: a registry export, each drive's tree
 * under files/<letter>, and machine.json with the machine's facts. It also writes the per-entry
 * attributes, files in use and junctions, which are gathered while the trees are copied.
 * SaveMachineImage builds all of it in a sibling folder and moves it into place only after every
 * write has succeeded. RegistryText and MachineJsonText produce the two text parts. WriteFolder
 * walks each drive through SimFiles::Find and collects its facts into one FileFacts shared by all
 * drives.
 */
#include "platform/sim/sim_image_save.h"

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/text.h"

namespace bt::sim {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Attribute bits saved by name, in this order. Any bit not listed here, such as the directory or
// reparse-point bit, is left out of the saved list.
constexpr std::pair<const char*, std::uint32_t> kAttributeNames[] = {
    {"readonly", kAttrReadOnly}, {"hidden", kAttrHidden}, {"system", kAttrSystem},
    {"archive", kAttrArchive},   {"temporary", 0x100},    {"offline", 0x1000},
    {"notcontentindexed", 0x2000}};

// Writes the key, then its subkeys depth-first, in .reg form: a header, one line per value, then a
// blank line. A subkey's path contains a backslash, so its header is written even with no values,
// and empty keys survive.
void WriteKeys(SimRegistry& reg, const std::string& path, std::string* out) {
  auto values = reg.Values(path);
  // A hive's own header is written only for its values: an empty [HKEY_LOCAL_MACHINE]
  // would read as an export of the whole hive.
  if (path.find('\\') != std::string::npos || !values.empty()) {
    *out += "[" + path + "]\r\n";
    for (const auto& v : values) *out += FormatRegValue(v.name, v.value) + "\r\n";
    *out += "\r\n";
  }
  for (const auto& sub : reg.SubKeyNames(path)) WriteKeys(reg, path + "\\" + sub, out);
}

// Returns an error text, or nullopt on success. The stream is tested after close(), so a failed
// open, write or flush all report.
std::optional<std::string> WriteBytes(const fs::path& p, std::string_view bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  f.close();
  if (!f) return "cannot write " + p.generic_string();
  return std::nullopt;
}

// The name's bytes are taken as UTF-8 through u8string, so non-ASCII names are not read in the
// host's narrow code page.
fs::path HostName(const fs::path& folder, const std::string& name) {
  return folder / fs::path(std::u8string(name.begin(), name.end()));
}

// What a plain host tree cannot hold, keyed by Windows path and shared across all drives of one
// save.
struct FileFacts {
  json attributes = json::object();
  json inUse = json::array();
  json junctions = json::array();
};

// One folder of a drive onto the host folder `into`.
std::optional<std::string> WriteFolder(SimFiles& files, const std::string& winFolder, const fs::path& into,
                                       FileFacts& facts) {
  std::vector<FileEntry> entries;
  Status s = files.Find(winFolder + "\\*", &entries);
  // A folder that reports file-not-found is treated as empty; any other refusal aborts the save.
  if (s != kOk && s != kFileNotFound) return winFolder + " cannot be listed (error " + std::to_string(s) + ")";
  bool wroteAny = false;
  for (const FileEntry& e : entries) {
    std::string path = winFolder + "\\" + e.name;
    std::uint32_t bits = 0;
    std::uint32_t attrs = e.attributes;
    json names = json::array();
    for (const auto& [name, bit] : kAttributeNames)
      if (attrs & bit) names.push_back(name), bits |= bit;
    if (bits != 0) facts.attributes[path] = names;
    // A reparse point with a known target is saved only as a junction and is not descended into,
    // so its target's contents are not copied twice. A reparse point without a target falls
    // through and is copied like an ordinary entry.
    if (e.IsReparsePoint()) {
      if (auto target = files.JunctionTarget(path)) {
        facts.junctions.push_back({{"path", path}, {"target", *target}});
        facts.attributes.erase(path);  // a junction is made by its entry, not found on disk
        continue;
      }
    }
    // Set only for entries written to the host; a folder holding only junctions still counts as
    // empty.
    wroteAny = true;
    fs::path host = HostName(into, e.name);
    if (e.IsDirectory()) {
      std::error_code ec;
      fs::create_directory(host, ec);
      if (ec) return "cannot make " + host.generic_string() + ": " + ec.message();
      // Recursion shares facts, so paths from every depth land in the same lists.
      if (auto err = WriteFolder(files, path, host, facts)) return err;
      continue;
    }
    std::string bytes;
    if (Status r = files.ReadFile(path, &bytes); r != kOk)
      return path + " cannot be read (error " + std::to_string(r) + ")";
    if (auto err = WriteBytes(host, bytes)) return err;
    // Recorded only after the bytes were read and written.
    if (files.InUse(path)) facts.inUse.push_back(path);
  }
  // Git keeps no empty folder; the loader skips this file.
  if (!wroteAny) return WriteBytes(into / ".keep", "");
  return std::nullopt;
}

// Each variant alternative maps to its JSON type; anything else becomes null.
json WmiValueJson(const WmiValue& v) {
  if (const auto* b = std::get_if<bool>(&v)) return *b;
  if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* t = std::get_if<WmiTexts>(&v)) return *t;
  return nullptr;
}

}  // namespace

std::optional<std::string> RegistryText(SimMachine& m, std::string* out) {
  for (const auto& user : m.registry.SubKeyNames("HKEY_USERS"))
    if (IsUserHiveName(user))
      // Written back, it would be taken for the current user on the next load.
      return "HKEY_USERS\\" + user + " is another user's hive: an image can hold only the current user";
  *out = "Windows Registry Editor Version 5.00\r\n\r\n";
  // The format's header comes first, then the three roots in this order.
  for (const char* hive : {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_USERS"}) WriteKeys(m.registry, hive, out);
  return std::nullopt;
}

std::string MachineJsonText(SimMachine& m) {
  SimFacts& f = m.facts;
  json doc;
  doc["architecture"] = f.architecture.value_or(m.Host64Bit() ? 9 : 0);
  OsVersion v = f.version.value_or(OsVersion{});
  doc["version"] = {{"major", v.major}, {"minor", v.minor}, {"build", v.build}, {"servicePack", v.servicePackMajor}};
  // Memory is written only when the facts carry it, so an image without it stays without it.
  if (f.memory) {
    // Bytes over 2^20 are exact in a double, so the loader's rounding gives them back.
    auto mb = [](std::uint64_t bytes) { return static_cast<double>(bytes) / 1048576.0; };
    doc["memory"] = {{"totalMB", mb(f.memory->totalPhys)}, {"availMB", mb(f.memory->availPhys)},
                     {"pageFileMB", mb(f.memory->totalPageFile)}, {"pageFileAvailMB", mb(f.memory->availPageFile)}};
  }
  doc["screen"] = {{"width", f.screenWidth}, {"height", f.screenHeight}, {"dpi", f.dpi}};
  doc["locale"] = {{"name", f.locale}, {"utcOffsetMinutes", f.utcOffsetMinutes}};
  json colors = json::object();
  for (const auto& [index, c] : f.systemColors) colors[std::to_string(index)] = {c.r, c.g, c.b};
  doc["systemColors"] = colors;
  doc["windowsFolder"] = m.files.WindowsFolder();
  doc["programFolder"] = m.files.ProgramFolder();
  json env = json::object();
  for (const auto& [name, value] : m.files.Environment()) env[name] = value;
  doc["environment"] = env;
  json special = json::object();
  for (const auto& [csidl, path] : m.shell.SpecialFolders())
    special[std::to_string(csidl)] = path ? json(*path) : json(nullptr);
  doc["specialFolders"] = special;
  json drives = json::array();
  for (const DriveInfo& d : m.files.Drives()) drives.push_back({{"letter", std::string(1, d.letter)}, {"label", d.label}});
  doc["drives"] = drives;
  json running = json::object();
  std::vector<ServiceStatus> services;
  // Only running services are saved. If listing fails, the services object stays empty.
  if (m.services.List(&services) == kOk)
    for (const auto& s : services)
      if (s.state == RunState::Running) running[s.name] = "running";
  doc["services"] = running;
  json apps = json::array();
  for (const FirewallApp& a : m.firewall.apps) apps.push_back({{"name", a.name}, {"path", a.path}, {"enabled", a.enabled}});
  doc["firewall"] = {{"running", m.firewall.serviceRunning}, {"applications", apps}};
  json points = json::array();
  for (const auto& rp : m.wmi.RestorePoints())
    points.push_back({{"description", rp.description}, {"type", rp.type}, {"eventType", rp.eventType},
                      {"sequence", rp.sequence}, {"creationTime", rp.creationTime}});
  doc["restorePoints"] = points;
  json wmi = json::object();
  // One array per class, each row an object of property names to values.
  for (const auto& [cls, rows] : m.wmi.Tables()) {
    json list = json::array();
    for (const WmiObject& o : *rows) {
      json row = json::object();
      for (const auto& [name, value] : o.Properties()) row[name] = WmiValueJson(value);
      list.push_back(row);
    }
    wmi[cls] = list;
  }
  doc["wmi"] = wmi;
  return doc.dump(2) + "\n";
}

std::optional<std::string> SaveMachineImage(SimMachine& m, const fs::path& folder) {
  std::string reg;
  if (auto err = RegistryText(m, &reg)) return err;
  std::error_code ec;
  // A trailing separator leaves no filename. For example, "img/" becomes "img", so the work
  // folders become the siblings "img.brisktune-saving" and "img.brisktune-old".
  fs::path target = folder.lexically_normal();
  if (!target.has_filename()) target = target.parent_path();
  fs::path fresh = target;
  fresh += ".brisktune-saving";
  fs::path old = target;
  old += ".brisktune-old";
  // Leftovers from an interrupted earlier save are removed, and their errors are ignored.
  fs::remove_all(fresh, ec);
  fs::remove_all(old, ec);
  if (!fs::create_directories(fresh / "files", ec) || ec)
    return "cannot make " + fresh.generic_string() + ": " + ec.message();
  // Every later failure deletes the half-written fresh folder, leaving the target untouched.
  auto fail = [&](std::string why) {
    fs::remove_all(fresh, ec);
    return std::optional<std::string>(std::move(why));
  };
  if (auto err = WriteBytes(fresh / "registry.reg", reg)) return fail(*err);
  FileFacts facts;
  for (const DriveInfo& d : m.files.Drives()) {
    fs::path drive = fresh / "files" / std::string(1, d.letter);
    fs::create_directory(drive, ec);
    if (ec) return fail("cannot make " + drive.generic_string() + ": " + ec.message());
    if (auto err = WriteFolder(m.files, std::string(1, d.letter) + ":", drive, facts)) return fail(*err);
  }
  // The text is parsed again so the file facts join the same document before it is written once.
  json doc = json::parse(MachineJsonText(m));
  doc["fileAttributes"] = facts.attributes;
  doc["filesInUse"] = facts.inUse;
  doc["junctions"] = facts.junctions;
  if (auto err = WriteBytes(fresh / "machine.json", doc.dump(2) + "\n")) return fail(*err);
  // Swapped in only now: a failed save leaves the image it would have replaced.
  if (fs::exists(target, ec)) {
    // If this rename fails, the old image is still at target and only fresh is removed.
    fs::rename(target, old, ec);
    if (ec) return fail("cannot replace " + target.generic_string() + ": " + ec.message());
  }
  fs::rename(fresh, target, ec);
  if (ec) {
    std::error_code back;
    // Puts the old image back. The result is ignored because the first error is the one reported.
    fs::rename(old, target, back);
    return fail("cannot replace " + target.generic_string() + ": " + ec.message());
  }
  // Removed only once the new image is in place. A failure here leaves the old folder, which the
  // next save clears.
  fs::remove_all(old, ec);
  return std::nullopt;
}

}  // namespace bt::sim
