/*
 * Builds a simulated machine and loads one from an image folder. LoadMachineImage reads
 * machine.json and registry.reg, and makes a SimMachine whose 64-bit form comes from
 * machine.json's architecture. It checks and adjusts the parsed registry export (both registry
 * views, which HKEY_USERS entry becomes HKEY_CURRENT_USER) and applies it. It then hands
 * machine.json to JsonApplier, which checks each section, writes it into the machine and loads the
 * files/ drive folders. JSON problems are thrown as Refusal with a JSON pointer, and the Locator
 * scanner turns that pointer back into a line of the text. The order matters: the registry goes in
 * before the JSON, because service states must name services it has, and the drives go in before
 * any path, file attribute, file in use or junction that must lie on them.
 */
#include "platform/sim/sim_machine.h"

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/reg_file.h"
#include "platform/text.h"

namespace bt::sim {

using nlohmann::json;

// services, shell and wmi keep registry, files and services from construction, so those must
// already be built when these are made.
SimMachine::SimMachine(bool host64Bit)
    : registry(host64Bit),
      services(registry),
      files(),
      shell(files, registry),
      wmi(registry, services, files, host64Bit),
      sound(files),
      help(files) {
  // The same values that Architecture() and ImageIs64Bit treat as 64-bit (9, or also 6 there); 0
  // otherwise. machine.json's architecture replaces it later.
  facts.architecture = static_cast<std::uint16_t>(host64Bit ? 9 : 0);
}

Machine SimMachine::machine() {
  return Machine{registry, services, wmi, shell, files, firewall, facts, sound, help};
}

// Gives "file:line: reason", leaving out the line when it is 0 and the separator when there is
// neither file nor line. For example, {"machine.json", 12, "x"} gives "machine.json:12: x", and
// {"", 0, "no folder"} gives just "no folder".
std::string ImageError::ToString() const {
  std::string out = file;
  if (line > 0) {
    out += ':';
    out += std::to_string(line);
  }
  if (!out.empty()) out += ": ";
  out += reason;
  return out;
}

namespace {

constexpr const char* kJsonFile = "machine.json";

// One member name as a part of a JSON pointer ("~" and "/" escaped).
std::string EscapePointerPart(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

// --- Where each member of machine.json starts -----------------------------------
//
// nlohmann::json keeps no positions, so a small scanner walks the (already valid)
// text once and notes the line of every member and array element by JSON pointer.
// Only the first few levels are noted: nothing deeper is ever reported.
class Locator {
 public:
  // Keeps only a view, so the text must outlive the Locator.
  explicit Locator(std::string_view text) : t_(text) {}

  // Must run once before LineOf or Duplicate give anything. The top-level value gets the empty
  // pointer.
  void Run() {
    if (t_.substr(0, 3) == "\xEF\xBB\xBF") i_ = 3;
    SkipSpace();
    Value("", 0);
  }
  // 0 means the pointer was never noted. That is the case for the root "" and anything below
  // kMaxDepth, and ImageError::ToString then shows no line.
  int LineOf(const std::string& pointer) const {
    auto it = lines_.find(pointer);
    return it == lines_.end() ? 0 : it->second;
  }
  // The first member named twice in one object, if any.
  const std::optional<std::pair<std::string, std::string>>& Duplicate() const { return duplicate_; }

 private:
  // Value runs at depth 0 for the root, and a value at depth d has d pointer parts. Values at
  // depth 6 still note their children, so pointers of up to seven parts get a line. Deeper ones
  // are skipped, which also bounds the recursion on deeply nested text.
  static constexpr int kMaxDepth = 6;

  // Counting newlines as they are passed keeps line_ at the line of t_[i_]. i_ may step one past
  // the end, so readers check the size or clamp.
  void Advance() {
    if (i_ < t_.size() && t_[i_] == '\n') ++line_;
    ++i_;
  }
  void SkipSpace() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\r' || t_[i_] == '\n')) Advance();
  }
  // Returns the string with its quotes so json::parse can undo its escapes. A backslash skips the
  // next character, so \" does not end the string. An unterminated string runs to the end, and min
  // clamps the length.
  std::string_view RawString() {
    size_t start = i_;
    Advance();  // opening quote
    while (i_ < t_.size() && t_[i_] != '"') {
      if (t_[i_] == '\\') Advance();
      Advance();
    }
    Advance();  // closing quote
    return t_.substr(start, std::min(i_, t_.size()) - start);
  }
  // Skips a value of any depth without recursing.
  void SkipValue() {
    int depth = 0;
    do {
      if (i_ >= t_.size()) return;
      char c = t_[i_];
      if (c == '"') {
        RawString();
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if (c == '}' || c == ']') --depth;
      Advance();
      // A scalar at depth 0 runs to the next delimiter. After a closing bracket brings depth back
      // to 0, the loop ends right behind it.
      if (depth == 0 && c != '{' && c != '[' && c != '}' && c != ']') {
        // A literal or number: run to its end.
        while (i_ < t_.size() && std::string_view(",]} \t\r\n").find(t_[i_]) == std::string_view::npos) Advance();
      }
    } while (depth > 0);
  }
  // Assumes text that json::parse already accepted. A member's line is the line of its key, and an
  // element's line is where its value starts. On other text it just stops at the end.
  void Value(const std::string& ptr, int depth) {
    if (i_ >= t_.size()) return;
    if (depth > kMaxDepth) {
      SkipValue();
      return;
    }
    char c = t_[i_];
    if (c == '{') {
      Advance();
      std::set<std::string> seen;
      SkipSpace();
      while (i_ < t_.size() && t_[i_] != '}') {
        int keyLine = line_;
        std::string key;
        try {
          // A key that cannot be decoded is recorded under the empty name.
          key = json::parse(RawString()).get<std::string>();
        } catch (const json::exception&) {
        }
        std::string child = ptr + "/" + Escape(key);
        // emplace keeps the first line noted for a pointer, so a member named twice is reported at
        // its first appearance.
        lines_.emplace(child, keyLine);
        // seen is per object, and only the first duplicate in reading order is kept.
        if (!seen.insert(key).second && !duplicate_) duplicate_ = {child, key};
        SkipSpace();
        if (i_ < t_.size() && t_[i_] == ':') Advance();
        SkipSpace();
        Value(child, depth + 1);
        SkipSpace();
        if (i_ < t_.size() && t_[i_] == ',') Advance();
        SkipSpace();
      }
      // Consumes the closing brace.
      Advance();
    } else if (c == '[') {
      Advance();
      SkipSpace();
      for (size_t n = 0; i_ < t_.size() && t_[i_] != ']'; ++n) {
        std::string child = ptr + "/" + std::to_string(n);
        // The line is taken after SkipSpace, so it is where the element's value starts.
        lines_.emplace(child, line_);
        Value(child, depth + 1);
        SkipSpace();
        if (i_ < t_.size() && t_[i_] == ',') Advance();
        SkipSpace();
      }
      Advance();
    } else {
      SkipValue();
    }
  }
  static std::string Escape(const std::string& key) { return EscapePointerPart(key); }

  std::string_view t_;
  size_t i_ = 0;
  int line_ = 1;
  std::map<std::string, int> lines_;
  std::optional<std::pair<std::string, std::string>> duplicate_;
};

// --- Checking and applying machine.json -------------------------------------------

struct Refusal {
  std::string pointer;
  std::string reason;
};

// "/wmi/Win32_Processor/0/Name" shown as "wmi.Win32_Processor[0].Name".
// Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "'" + std::string&&.
std::string Quoted(const std::string& s) {
  std::string out = "'";
  out += s;
  out += '\'';
  return out;
}

// Undoes the pointer escapes (~1 becomes /, and ~ followed by anything else becomes ~), and shows
// any all-digit part as an index. For example, "/environment/a~1b" becomes "environment.a/b". A
// member named only by digits, as in systemColors, shows as "systemColors[5]".
std::string Shown(const std::string& pointer) {
  std::string out;
  for (auto& part : Split(pointer, '/')) {
    if (part.empty()) continue;
    bool index = !part.empty() && part.find_first_not_of("0123456789") == std::string::npos;
    std::string name;
    for (size_t i = 0; i < part.size(); ++i) {
      if (part[i] == '~' && i + 1 < part.size()) {
        name += part[i + 1] == '1' ? '/' : '~';
        ++i;
      } else {
        name += part[i];
      }
    }
    if (index)
      out += "[" + name + "]";
    else
      out += (out.empty() ? "" : ".") + name;
  }
  return out;
}

// Member step, escaped, so a name holding "/" stays one step.
std::string Child(const std::string& ptr, std::string_view key) { return ptr + "/" + EscapePointerPart(key); }
// Array step, by position.
std::string Child(const std::string& ptr, size_t index) { return ptr + "/" + std::to_string(index); }

// Prefixes the quoted location. For example, Refuse("/memory/availMB", "is more than totalMB")
// throws "'memory.availMB' is more than totalMB".
[[noreturn]] void Refuse(const std::string& ptr, std::string reason) {
  throw Refusal{ptr, "'" + Shown(ptr) + "' " + std::move(reason)};
}

// Checks machine.json section by section and writes each one into m_ as soon as it passes.
// Sections applied before a refusal stay in the machine.
class JsonApplier {
 public:
  // image_ is null when applying JSON alone, and then no drive folders are loaded.
  JsonApplier(SimMachine& m, const std::filesystem::path* image) : m_(m), image_(image) {}

  void Apply(const json& doc) {
    if (!doc.is_object()) throw Refusal{"", "the machine description must be a JSON object"};
    // Unknown top-level members are refused before anything is written.
    Members(doc, "", {"architecture", "version", "currentUser", "memory", "screen", "systemColors",
                      "windowsFolder", "programFolder", "environment", "specialFolders", "drives", "fileAttributes",
                      "filesInUse", "junctions", "services", "firewall", "restorePoints", "wmi"});
    if (!doc.contains("architecture")) throw Refusal{"", "'architecture' is missing"};
    if (!doc.contains("version")) throw Refusal{"", "'version' is missing"};
    // Architecture goes first so a machine of the wrong width is refused before other changes.
    Architecture(doc["architecture"]);
    Version(doc["version"]);
    // Which HKEY_USERS entry is HKEY_CURRENT_USER: the loader moved it there already.
    if (doc.contains("currentUser") && Text(doc["currentUser"], "/currentUser").empty())
      Refuse("/currentUser", "must not be empty");
    if (doc.contains("memory")) Memory(doc["memory"]);
    if (doc.contains("screen")) Screen(doc["screen"]);
    if (doc.contains("systemColors")) SystemColors(doc["systemColors"]);
    // Runs even when "drives" is absent, so the files/ folders still load. It comes before every
    // Path check, and before fileAttributes, filesInUse and junctions, which need the loaded
    // files.
    Drives(doc.contains("drives") ? &doc["drives"] : nullptr);
    if (doc.contains("windowsFolder")) m_.files.SetWindowsFolder(Path(doc["windowsFolder"], "/windowsFolder"));
    if (doc.contains("programFolder")) m_.files.SetProgramFolder(Path(doc["programFolder"], "/programFolder"));
    if (doc.contains("environment")) Environment(doc["environment"]);
    if (doc.contains("specialFolders")) SpecialFolders(doc["specialFolders"]);
    if (doc.contains("fileAttributes")) FileAttributes(doc["fileAttributes"]);
    if (doc.contains("filesInUse")) FilesInUse(doc["filesInUse"]);
    if (doc.contains("junctions")) Junctions(doc["junctions"]);
    if (doc.contains("services")) ServiceStates(doc["services"]);
    if (doc.contains("firewall")) Firewall(doc["firewall"]);
    if (doc.contains("restorePoints")) RestorePoints(doc["restorePoints"]);
    if (doc.contains("wmi")) WmiTables(doc["wmi"]);
  }

 private:
  // Refuses any member not named.
  static void Members(const json& obj, const std::string& ptr, std::initializer_list<std::string_view> allowed) {
    // nlohmann::json keeps object members sorted by name, so the unknown member reported is the
    // first one alphabetically.
    if (!obj.is_object()) Refuse(ptr, "must be an object");
    for (const auto& [key, value] : obj.items()) {
      bool known = false;
      for (auto a : allowed) known = known || key == a;
      // Points at the unknown member itself, so the error gets that member's line.
      if (!known) throw Refusal{Child(ptr, key), "unknown member '" + Shown(Child(ptr, key)) + "'"};
    }
  }
  // The refusal points at the enclosing object, which has a line, because the missing member has
  // none. Checking contains first keeps const operator[] from meeting a missing key.
  static const json& Required(const json& obj, const std::string& ptr, const char* name) {
    if (!obj.contains(name)) Refuse(ptr, std::string("needs '") + name + "'");
    return obj[name];
  }
  static std::int64_t Integer(const json& v, const std::string& ptr, std::int64_t lo, std::int64_t hi) {
    // An unsigned value above the int64 maximum is refused instead of being read into a value that
    // cannot hold it. Floats such as 1.5 or 3.0 are refused because they are not integers.
    bool ok = v.is_number_integer() && !(v.is_number_unsigned() && v.get<std::uint64_t>() >
                                                                        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
    std::int64_t n = ok ? v.get<std::int64_t>() : 0;
    if (!ok || n < lo || n > hi)
      Refuse(ptr, "must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
    return n;
  }
  // Accepts integers and floats, but refuses negatives and non-finite values.
  static double Number(const json& v, const std::string& ptr) {
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0)
      Refuse(ptr, "must be a number not below 0");
    return v.get<double>();
  }
  static const std::string& Text(const json& v, const std::string& ptr) {
    if (!v.is_string()) Refuse(ptr, "must be a text");
    // The reference points into the parsed document, so it is valid only while that document
    // lives.
    return v.get_ref<const std::string&>();
  }
  static bool Bool(const json& v, const std::string& ptr) {
    if (!v.is_boolean()) Refuse(ptr, "must be true or false");
    return v.get<bool>();
  }
  // At most three digits keeps stoi from overflowing before the hi check. "12" gives 12 and "256"
  // is refused. Leading zeros pass, so "07" and "7" name the same index; items run in sorted
  // order, so "7" is written last and wins.
  static int Index(const std::string& key, const std::string& ptr, int hi) {
    if (key.empty() || key.size() > 3 || key.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(key) > hi)
      Refuse(ptr, "must be named by a number from 0 to " + std::to_string(hi));
    return std::stoi(key);
  }

  // A path on one of the machine's drives.
  std::string Path(const json& v, const std::string& ptr) {
    const std::string& p = Text(v, ptr);
    bool shaped = p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) &&
                  (p.size() == 2 || p[2] == '\\');
    if (!shaped) Refuse(ptr, "must be a full path such as C:\\Windows, not '" + p + "'");
    // Clears the ASCII lowercase bit, so 'c' becomes 'C'. It is applied to both sides of the
    // comparison below.
    char letter = static_cast<char>(p[0] & ~0x20);
    for (const auto& [d, label] : m_.files.Drives())
      if ((d & ~0x20) == letter) return p;
    Refuse(ptr, "names a path outside the drives: '" + p + "'");
  }
  std::uint32_t ExistingAttributes(const std::string& path, const std::string& ptr) {
    std::uint32_t attrs = 0;
    if (m_.files.GetAttributes(path, &attrs) != kOk) Refuse(ptr, "names no file or folder of the image: '" + path + "'");
    return attrs;
  }

  void Architecture(const json& v) {
    auto arch = static_cast<std::uint16_t>(Integer(v, "/architecture", 0, 0xFFFF));
    // Only through ApplyMachineJson can this differ, because LoadMachineImage builds the machine
    // from ImageIs64Bit, which uses the same values.
    bool wide = arch == 9 || arch == 6;
    if (wide != m_.Host64Bit())
      Refuse("/architecture", wide ? "is 64-bit but the machine was made 32-bit" : "is 32-bit but the machine was made 64-bit");
    m_.facts.architecture = arch;
  }
  void Version(const json& v) {
    const std::string ptr = "/version";
    Members(v, ptr, {"major", "minor", "build", "servicePack"});
    OsVersion ver;
    // major, minor and build are required and must fit in 32 bits. servicePack is optional,
    // 16-bit, and leaves OsVersion's default when absent.
    ver.major = static_cast<std::uint32_t>(Integer(Required(v, ptr, "major"), ptr + "/major", 0, 0xFFFFFFFF));
    ver.minor = static_cast<std::uint32_t>(Integer(Required(v, ptr, "minor"), ptr + "/minor", 0, 0xFFFFFFFF));
    ver.build = static_cast<std::uint32_t>(Integer(Required(v, ptr, "build"), ptr + "/build", 0, 0xFFFFFFFF));
    if (v.contains("servicePack"))
      ver.servicePackMajor = static_cast<std::uint32_t>(Integer(v["servicePack"], ptr + "/servicePack", 0, 0xFFFF));
    m_.facts.version = ver;
  }
  void Memory(const json& v) {
    const std::string ptr = "/memory";
    Members(v, ptr, {"totalMB", "availMB", "pageFileMB", "pageFileAvailMB"});
    // Converts megabytes to rounded bytes: 0.5 gives 524288. The 1e12 cap keeps the product near
    // 1.05e18, inside llround's range.
    auto bytes = [&](const char* name) {
      double mb = Number(Required(v, ptr, name), ptr + "/" + name);
      if (mb > 1e12) Refuse(ptr + "/" + name, "is too large");
      return static_cast<std::uint64_t>(std::llround(mb * 1048576.0));
    };
    MemoryStatus ms;
    ms.totalPhys = bytes("totalMB");
    ms.availPhys = bytes("availMB");
    ms.totalPageFile = bytes("pageFileMB");
    ms.availPageFile = bytes("pageFileAvailMB");
    // The ordering checks run only after all four members are read, so a missing member is
    // reported first.
    if (ms.availPhys > ms.totalPhys) Refuse(ptr + "/availMB", "is more than totalMB");
    if (ms.availPageFile > ms.totalPageFile) Refuse(ptr + "/pageFileAvailMB", "is more than pageFileMB");
    // Percent of physical memory in use, rounded: 4096 MB total with 1024 MB free gives 75. A
    // total of 0 gives 0 instead of dividing by zero.
    ms.memoryLoad = ms.totalPhys == 0 ? 0
                                      : static_cast<std::uint32_t>(std::llround(
                                            100.0 * static_cast<double>(ms.totalPhys - ms.availPhys) /
                                            static_cast<double>(ms.totalPhys)));
    // What a 32-bit process sees of its own address space.
    ms.totalVirtual = 0x7FFE0000ull;
    ms.availVirtual = 0x7F000000ull;
    m_.facts.memory = ms;
  }
  void Screen(const json& v) {
    const std::string ptr = "/screen";
    Members(v, ptr, {"width", "height", "dpi"});
    // Each member is optional, and only the ones given replace the current facts.
    if (v.contains("width")) m_.facts.screenWidth = static_cast<int>(Integer(v["width"], ptr + "/width", 1, 100000));
    if (v.contains("height")) m_.facts.screenHeight = static_cast<int>(Integer(v["height"], ptr + "/height", 1, 100000));
    if (v.contains("dpi")) m_.facts.dpi = static_cast<int>(Integer(v["dpi"], ptr + "/dpi", 1, 10000));
  }
  void SystemColors(const json& v) {
    const std::string ptr = "/systemColors";
    if (!v.is_object()) Refuse(ptr, "must be an object");
    // Keys are color indexes from 0 to 255. Only the listed entries are replaced.
    for (const auto& [key, rgb] : v.items()) {
      std::string at = Child(ptr, key);
      int index = Index(key, at, 255);
      // Must be exactly three integers, each from 0 to 255.
      if (!rgb.is_array() || rgb.size() != 3) Refuse(at, "must be [red, green, blue]");
      Rgb c;
      c.r = static_cast<std::uint8_t>(Integer(rgb[0], Child(at, 0), 0, 255));
      c.g = static_cast<std::uint8_t>(Integer(rgb[1], Child(at, 1), 0, 255));
      c.b = static_cast<std::uint8_t>(Integer(rgb[2], Child(at, 2), 0, 255));
      m_.facts.systemColors[index] = c;
    }
  }

  // Letters are folded to upper case before the duplicate check, so
  // [{"letter":"c"},{"letter":"C"}] refuses the second with "names drive C twice". listed is
  // handed on so that listed drives are not added again from their folders.
  void Drives(const json* v) {
    std::set<char> listed;
    if (v) {
      const std::string ptr = "/drives";
      if (!v->is_array()) Refuse(ptr, "must be a list");
      for (size_t i = 0; i < v->size(); ++i) {
        const json& d = (*v)[i];
        std::string at = Child(ptr, i);
        Members(d, at, {"letter", "label"});
        const std::string& letter = Text(Required(d, at, "letter"), at + "/letter");
        if (letter.size() != 1 || !((letter[0] >= 'A' && letter[0] <= 'Z') || (letter[0] >= 'a' && letter[0] <= 'z')))
          Refuse(at + "/letter", "must be one letter from A to Z");
        char up = static_cast<char>(letter[0] & ~0x20);
        if (!listed.insert(up).second) Refuse(at + "/letter", "names drive " + std::string(1, up) + " twice");
        // With no label, the drive gets an empty one.
        std::string label = d.contains("label") ? Text(d["label"], at + "/label") : std::string();
        m_.files.AddDrive(up, label);
      }
    }
    if (image_) LoadDriveFolders(listed);
  }

  // files/C is drive C; a drive folder not listed in "drives" is a drive without a label.
  void LoadDriveFolders(const std::set<char>& listed) {
    namespace fs = std::filesystem;
    // A missing files/ folder simply adds nothing. Any other entry must be a one-letter folder.
    // Failures are thrown as ImageError with the folder's own relative name and no line, and
    // ApplyJson passes them through unchanged.
    std::error_code ec;
    fs::path root = *image_ / "files";
    if (!fs::exists(root, ec)) return;
    if (!fs::is_directory(root, ec)) throw ImageError{"files", 0, "must be a folder"};
    // The error-code overloads end the loop on a read error, and it is reported after the loop.
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
      std::string name = it->path().filename().string();
      std::string rel = "files/" + name;
      bool letter = name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
      if (!letter || !it->is_directory(ec)) throw ImageError{rel, 0, "is not a drive folder (one letter, such as files/C)"};
      char up = static_cast<char>(name[0] & ~0x20);
      // A drive with a folder but no entry in "drives" is added without a label.
      if (!listed.count(up)) m_.files.AddDrive(up);
      if (Status s = m_.files.LoadTree(up, it->path()); s != kOk)
        throw ImageError{rel, 0, "cannot be loaded (error " + std::to_string(s) + ")"};
    }
    if (ec) throw ImageError{"files", 0, "cannot be read: " + ec.message()};
  }
  // Each name must be non-empty and free of '=', and each value must be text.
  void Environment(const json& v) {
    const std::string ptr = "/environment";
    if (!v.is_object()) Refuse(ptr, "must be an object");
    for (const auto& [name, value] : v.items()) {
      std::string at = Child(ptr, name);
      // Refused names are refused before SetEnv, so nothing is set for them.
      if (name.empty() || name.find('=') != std::string::npos) Refuse(at, "is not a variable name");
      m_.files.SetEnv(name, Text(value, at));
    }
  }
  // Keys are numbers from 0 to 255, and each value must be a path on one of the drives.
  void SpecialFolders(const json& v) {
    const std::string ptr = "/specialFolders";
    if (!v.is_object()) Refuse(ptr, "must be an object");
    for (const auto& [key, value] : v.items()) {
      std::string at = Child(ptr, key);
      int csidl = Index(key, at, 255);
      m_.shell.SetSpecialFolder(csidl, Path(value, at));
    }
  }
  // Attribute names match in any letter case. The listed names are ORed together and replace the
  // file's current attributes.
  void FileAttributes(const json& v) {
    static const std::pair<std::string_view, std::uint32_t> kNames[] = {
        {"readonly", kAttrReadOnly}, {"hidden", kAttrHidden},     {"system", kAttrSystem},
        {"archive", kAttrArchive},   {"normal", kAttrNormal},     {"temporary", 0x100},
        {"compressed", 0x800},       {"offline", 0x1000},         {"notcontentindexed", 0x2000},
        {"encrypted", 0x4000}};
    const std::string ptr = "/fileAttributes";
    if (!v.is_object()) Refuse(ptr, "must be an object");
    for (const auto& [path, list] : v.items()) {
      std::string at = Child(ptr, path);
      // The key is wrapped in json only so Path can check it. The refusal points at the member.
      Path(json(path), at);
      // The file or folder must already exist, normally from the drive folders, so the refusal
      // happens before the attribute list is checked.
      std::uint32_t current = ExistingAttributes(path, at);
      if (!list.is_array()) Refuse(at, "must be a list of attribute names");
      std::uint32_t attrs = 0;
      for (size_t i = 0; i < list.size(); ++i) {
        const std::string& name = Text(list[i], Child(at, i));
        std::uint32_t bit = 0;
        for (const auto& [n, b] : kNames)
          if (IEquals(n, name)) bit = b;
        if (bit == 0) Refuse(Child(at, i), "is not a file attribute: '" + name + "'");
        attrs |= bit;
      }
      // The list cannot name the directory and reparse-point bits, so they are carried over: a
      // folder stays a folder and a junction stays a junction.
      attrs |= current & (kAttrDirectory | kAttrReparsePoint);
      // An empty list on a file gives kAttrNormal. On a folder the carried directory bit already
      // makes the value non-zero.
      if (attrs == 0) attrs = kAttrNormal;
      if (Status s = m_.files.SetAttributes(path, attrs); s != kOk)
        Refuse(at, "cannot be given these attributes (error " + std::to_string(s) + ")");
    }
  }
  // Each entry must name an existing file, not a folder. Naming a file twice just marks it again.
  void FilesInUse(const json& v) {
    const std::string ptr = "/filesInUse";
    if (!v.is_array()) Refuse(ptr, "must be a list");
    for (size_t i = 0; i < v.size(); ++i) {
      std::string at = Child(ptr, i);
      std::string path = Path(v[i], at);
      if (ExistingAttributes(path, at) & kAttrDirectory) Refuse(at, "is a folder, not a file: '" + path + "'");
      m_.files.SetInUse(path, true);
    }
  }
  void Junctions(const json& v) {
    const std::string ptr = "/junctions";
    if (!v.is_array()) Refuse(ptr, "must be a list");
    for (size_t i = 0; i < v.size(); ++i) {
      std::string at = Child(ptr, i);
      // Both path and target are required, and each must lie on a drive. AddJunction's status is
      // reported by its number.
      Members(v[i], at, {"path", "target"});
      std::string path = Path(Required(v[i], at, "path"), at + "/path");
      std::string target = Path(Required(v[i], at, "target"), at + "/target");
      if (Status s = m_.files.AddJunction(path, target); s != kOk)
        Refuse(at, "cannot be made (error " + std::to_string(s) + ")");
    }
  }
  // States match in any letter case. The service must already be in the registry, which
  // LoadMachineImage applies before the JSON. Query is used only to check that it exists.
  void ServiceStates(const json& v) {
    const std::string ptr = "/services";
    if (!v.is_object()) Refuse(ptr, "must be an object");
    for (const auto& [name, state] : v.items()) {
      std::string at = Child(ptr, name);
      const std::string& s = Text(state, at);
      if (!IEquals(s, "running") && !IEquals(s, "stopped")) Refuse(at, "must be \"running\" or \"stopped\"");
      ServiceStatus st;
      if (m_.services.Query(name, &st) != kOk)
        Refuse(at, "names a service the registry does not have (HKLM\\SYSTEM\\CurrentControlSet\\Services\\" + name + ")");
      m_.services.SetRunning(name, IEquals(s, "running"));
    }
  }
  void Firewall(const json& v) {
    const std::string ptr = "/firewall";
    Members(v, ptr, {"running", "applications"});
    // running is optional, and without it the current value stays.
    if (v.contains("running")) m_.firewall.serviceRunning = Bool(v["running"], ptr + "/running");
    if (!v.contains("applications")) return;
    const json& apps = v["applications"];
    if (!apps.is_array()) Refuse(ptr + "/applications", "must be a list");
    // Applications are appended to the ones already in m_.firewall. A missing "enabled" leaves
    // FirewallApp's default.
    for (size_t i = 0; i < apps.size(); ++i) {
      std::string at = Child(ptr + "/applications", i);
      Members(apps[i], at, {"name", "path", "enabled"});
      FirewallApp app;
      app.name = Text(Required(apps[i], at, "name"), at + "/name");
      app.path = Text(Required(apps[i], at, "path"), at + "/path");
      if (app.path.empty()) Refuse(at + "/path", "must not be empty");
      if (apps[i].contains("enabled")) app.enabled = Bool(apps[i]["enabled"], at + "/enabled");
      m_.firewall.apps.push_back(std::move(app));
    }
  }
  // description, type, sequence and creationTime are required, and eventType is optional.
  // creationTime is kept as given once ParseWmiDateTime accepts it.
  void RestorePoints(const json& v) {
    const std::string ptr = "/restorePoints";
    if (!v.is_array()) Refuse(ptr, "must be a list");
    for (size_t i = 0; i < v.size(); ++i) {
      std::string at = Child(ptr, i);
      const json& r = v[i];
      Members(r, at, {"description", "type", "eventType", "sequence", "creationTime"});
      RestorePointRecord rp;
      rp.description = Text(Required(r, at, "description"), at + "/description");
      rp.type = Integer(Required(r, at, "type"), at + "/type", 0, 0xFFFFFFFF);
      rp.sequence = Integer(Required(r, at, "sequence"), at + "/sequence", 0, 0xFFFFFFFF);
      if (r.contains("eventType")) rp.eventType = Integer(r["eventType"], at + "/eventType", 0, 0xFFFFFFFF);
      rp.creationTime = Text(Required(r, at, "creationTime"), at + "/creationTime");
      if (!ParseWmiDateTime(rp.creationTime))
        Refuse(at + "/creationTime", "is not a WMI date-time (yyyymmddHHMMSS.mmmmmmsUUU)");
      m_.wmi.AddRestorePoint(std::move(rp));
    }
  }
  // Class names may hold only ASCII letters, digits and underscores. The classes in kComputed are
  // refused in any letter case. Rows are appended to the class's table, each built from its
  // properties through Property.
  void WmiTables(const json& v) {
    static constexpr std::string_view kComputed[] = {"Win32_Service", "CIM_DataFile", "Win32_Directory", "StdRegProv",
                                                     "SystemRestore"};
    const std::string ptr = "/wmi";
    if (!v.is_object()) Refuse(ptr, "must be an object");
    for (const auto& [cls, rows] : v.items()) {
      std::string at = Child(ptr, cls);
      if (cls.empty() || cls.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") !=
                             std::string::npos)
        Refuse(at, "is not a WMI class name");
      for (auto c : kComputed)
        if (IEquals(c, cls)) Refuse(at, "is computed from the machine and cannot be listed");
      if (!rows.is_array()) Refuse(at, "must be a list of instances");
      auto& table = m_.wmi.Table(cls);
      for (size_t i = 0; i < rows.size(); ++i) {
        std::string rowAt = Child(at, i);
        if (!rows[i].is_object()) Refuse(rowAt, "must be an object of properties");
        WmiObject obj(cls);
        for (const auto& [prop, value] : rows[i].items()) {
          if (prop.empty()) Refuse(rowAt, "has a property without a name");
          obj.Put(prop, Property(value, Child(rowAt, prop)));
        }
        table.push_back(std::move(obj));
      }
    }
  }
  // Maps JSON to WMI values. Integers may span the full int64 range, with larger unsigned values
  // refused by Integer. Floats become doubles, and lists must hold only texts. Objects fall
  // through to the refusal.
  static WmiValue Property(const json& v, const std::string& ptr) {
    if (v.is_null()) return WmiNull{};
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number_integer()) return Integer(v, ptr, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
    if (v.is_number_float()) return v.get<double>();
    if (v.is_string()) return v.get<std::string>();
    if (v.is_array()) {
      WmiTexts texts;
      for (size_t i = 0; i < v.size(); ++i) texts.push_back(Text(v[i], Child(ptr, i)));
      return texts;
    }
    Refuse(ptr, "must be null, true, false, a number, a text or a list of texts");
  }
  SimMachine& m_;
  const std::filesystem::path* image_;
};

// Parses first, then uses the Locator to catch a member named twice, because json::parse accepts
// that without complaint. Only then does it apply the document. Every failure comes back as an
// ImageError for machine.json, with a line where one is known.
std::optional<ImageError> ApplyJson(SimMachine& m, std::string_view text, const std::filesystem::path* image) {
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::parse_error& e) {
    size_t upTo = std::min<size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
    int line = 1;
    for (size_t i = 0; i < upTo; ++i)
      if (text[i] == '\n') ++line;
    std::string what = e.what();
    // Keeps only the text after the first ": " following "parse error", since the line is given
    // separately. If that is not found, the whole message is kept.
    size_t at = what.find("parse error");
    size_t colon = at == std::string::npos ? std::string::npos : what.find(": ", at);
    return ImageError{kJsonFile, line, colon == std::string::npos ? what : what.substr(colon + 2)};
  } catch (const json::exception& e) {
    // The parser also throws out_of_range, for a number too big for a double.
    return ImageError{kJsonFile, 0, e.what()};
  }
  // Runs only on text that parsed, as the Locator assumes.
  Locator where(text);
  where.Run();
  if (const auto& dup = where.Duplicate())
    return ImageError{kJsonFile, where.LineOf(dup->first), Quoted(Shown(dup->first)) + " is given twice"};
  try {
    JsonApplier(m, image).Apply(doc);
  } catch (const Refusal& r) {
    // The line is 0 when the pointer was never noted, as for the root or very deep members.
    return ImageError{kJsonFile, where.LineOf(r.pointer), r.reason};
  } catch (const ImageError& e) {
    return e;
  } catch (const json::exception& e) {
    // A library error raised during the checks is returned instead of escaping.
    return ImageError{kJsonFile, 0, e.what()};
  }
  return std::nullopt;
}

// nullopt when the path is missing, is not a regular file, or cannot be opened. An empty file
// gives an empty string. Binary mode keeps the bytes as they are, with no newline translation.
std::optional<std::string> ReadWhole(const std::filesystem::path& p) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(p, ec)) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A 64-bit image needs a machine with both registry views from the start.
bool ImageIs64Bit(std::string_view jsonText) {
  // Parsing without exceptions yields a non-object on bad text, so this returns false. ApplyJson
  // later reports the parse error with its line.
  json doc = json::parse(jsonText, nullptr, false);
  if (!doc.is_object() || !doc.contains("architecture") || !doc["architecture"].is_number_integer()) return false;
  auto arch = doc["architecture"].get<std::int64_t>();
  return arch == 9 || arch == 6;
}

// machine.json's "currentUser" when it is a text; nullopt when it is missing, and
// when it cannot be read (the JSON check refuses it later, with its line).
struct NamedUser {
  // readable is false when the document is not an object, or when currentUser is present but not a
  // non-empty text. name is empty when currentUser is absent.
  bool readable = true;
  std::optional<std::string> name;
};
NamedUser ReadNamedUser(std::string_view jsonText) {
  json doc = json::parse(jsonText, nullptr, false);
  if (!doc.is_object()) return {false, std::nullopt};
  if (!doc.contains("currentUser")) return {};
  if (!doc["currentUser"].is_string() || doc["currentUser"].get_ref<const std::string&>().empty())
    return {false, std::nullopt};
  return {true, doc["currentUser"].get<std::string>()};
}

// An export of the whole registry holds the logged-on user under HKEY_USERS\<SID> and
// no HKEY_CURRENT_USER: that user's keys become HKEY_CURRENT_USER. The user is the one
// named in machine.json, or else the one HKEY_USERS entry that is a user's hive.
std::optional<ImageError> ChooseCurrentUser(std::vector<RegFileOp>& ops, std::string_view jsonText) {
  constexpr const char* kRegFile = "registry.reg";
  NamedUser named = ReadNamedUser(jsonText);
  // An unreadable value skips the choice. The registry is applied as written, and the JSON checks
  // report the problem afterwards.
  if (!named.readable) return std::nullopt;
  auto entries = HkeyUsersEntries(ops);
  std::string chosen;
  if (named.name) {
    // The match ignores letter case, and chosen takes the spelling found in registry.reg. If
    // several entries match, the last one wins.
    for (const auto& e : entries)
      if (IEquals(e.name, *named.name)) chosen = e.name;
    if (chosen.empty()) {
      // The Locator is built only here, to give the error the line of currentUser.
      Locator where(jsonText);
      where.Run();
      return ImageError{kJsonFile, where.LineOf("/currentUser"),
                        "'currentUser' names " + *named.name + ", but registry.reg has no key HKEY_USERS\\" +
                            *named.name};
    }
  } else {
    // With no name given, exactly one user hive must be present; it becomes HKEY_CURRENT_USER.
    std::vector<const UsersEntry*> users;
    for (const auto& e : entries)
      if (e.isUser) users.push_back(&e);
    // Joins the names with ", " for the messages below.
    auto listed = [](const auto& list, auto name) {
      std::string out;
      for (const auto& e : list) out += (out.empty() ? "" : ", ") + name(e);
      return out;
    };
    if (users.size() > 1) {
      // The error points at the second user hive, the first one that makes the choice ambiguous.
      return ImageError{kRegFile, users[1]->line,
                        "HKEY_USERS holds the hives of more than one user (" +
                            listed(users, [](const UsersEntry* e) { return e->name; }) +
                            "): name the current one in machine.json's \"currentUser\""};
    }
    if (users.empty()) {
      // With no user hive, the image passes if HKEY_USERS is empty or the file writes
      // HKEY_CURRENT_USER itself. Otherwise it is refused at the first HKEY_USERS entry.
      bool writesCurrentUser = false;
      for (const auto& op : ops) {
        // The hive is the text before the first backslash, or the whole path when there is none.
        std::string_view hive = std::string_view(op.keyPath).substr(0, op.keyPath.find('\\'));
        writesCurrentUser = writesCurrentUser || IEquals(hive, "HKEY_CURRENT_USER") || IEquals(hive, "HKCU");
      }
      if (!entries.empty() && !writesCurrentUser)
        return ImageError{kRegFile, entries[0].line,
                          "HKEY_USERS holds no user's hive (only " +
                              listed(entries, [](const UsersEntry& e) { return e.name; }) +
                              ") and the file has no HKEY_CURRENT_USER: name the current user in "
                              "machine.json's \"currentUser\""};
      return std::nullopt;
    }
    chosen = users[0]->name;
  }
  // Errors from the move are reported against registry.reg at the line it gives.
  if (auto err = MoveUserToCurrentUser(&ops, chosen)) return ImageError{kRegFile, err->line, err->reason};
  return std::nullopt;
}

// An export of all of HKEY_LOCAL_MACHINE (a whole-registry export starts with it) by the
// 64-bit regedit of a 64-bit machine holds HKLM\SOFTWARE\Wow6432Node. The 32-bit regedit
// (SysWOW64's, which a 32-bit program reaches as %windir%\regedit.exe) writes the 32-bit
// view as HKLM\SOFTWARE and no Wow6432Node: as a 64-bit machine it would load that view
// as the 64-bit one.
std::optional<ImageError> CheckBothViews(const std::vector<RegFileOp>& ops, bool host64) {
  if (!host64) return std::nullopt;
  const RegFileOp* wholeHive = nullptr;
  for (const auto& op : ops) {
    std::string_view path = op.keyPath;
    size_t slash = path.find('\\');
    std::string_view hive = path.substr(0, slash);
    if (!IEquals(hive, "HKEY_LOCAL_MACHINE") && !IEquals(hive, "HKLM")) continue;
    if (slash == std::string_view::npos) {
      if (op.kind == RegFileOp::Kind::CreateKey && !wholeHive) wholeHive = &op;
      continue;
    }
    auto parts = Split(path.substr(slash + 1), '\\');
    // One key under Wow6432Node is enough, so the scan stops there.
    if (parts.size() >= 2 && IEquals(parts[0], "SOFTWARE") && IEquals(parts[1], "Wow6432Node")) return std::nullopt;
  }
  if (!wholeHive) return std::nullopt;
  return ImageError{"registry.reg", wholeHive->line,
                    "exports all of HKEY_LOCAL_MACHINE of a 64-bit machine without "
                    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node: the 32-bit regedit (SysWOW64's, or "
                    "%windir%\\regedit.exe started by a 32-bit program) wrote it, and it shows only the 32-bit "
                    "view; export with the 64-bit regedit"};
}

}  // namespace

// Both files must be readable before anything is built. The machine's width comes from the JSON,
// because the registry views are fixed when SimMachine is made. The registry checks may rewrite
// ops before they are applied, and the JSON is applied last, with the folder so drive contents
// load. The first error found is returned and the machine is dropped.
std::variant<std::unique_ptr<SimMachine>, ImageError> LoadMachineImage(const std::filesystem::path& folder) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec))
    return ImageError{"", 0, "no machine image folder at '" + folder.generic_string() + "'"};
  auto jsonText = ReadWhole(folder / kJsonFile);
  if (!jsonText) return ImageError{kJsonFile, 0, "is missing or cannot be read"};
  auto regText = ReadWhole(folder / "registry.reg");
  if (!regText) return ImageError{"registry.reg", 0, "is missing or cannot be read"};

  // A non-integer or missing architecture gives a 32-bit machine here, and JsonApplier then
  // refuses that value.
  auto m = std::make_unique<SimMachine>(ImageIs64Bit(*jsonText));
  auto parsed = ParseRegFile(*regText);
  if (auto* err = std::get_if<RegFileError>(&parsed)) return ImageError{"registry.reg", err->line, err->reason};
  auto& ops = std::get<std::vector<RegFileOp>>(parsed);
  if (auto err = CheckBothViews(ops, m->Host64Bit())) return *err;
  if (auto err = ChooseCurrentUser(ops, *jsonText)) return *err;
  if (Status s = m->registry.Apply(ops); s != kOk)
    return ImageError{"registry.reg", 0, "cannot be applied (error " + std::to_string(s) + ")"};
  // Passing the folder is what lets Drives load files/.
  if (auto err = ApplyJson(*m, *jsonText, &folder)) return *err;
  return m;
}

// No image folder is given, so no drive folders load. fileAttributes, filesInUse and junctions can
// then name only files already on m. Firewall applications and WMI rows are added to those m
// already has.
std::optional<ImageError> ApplyMachineJson(SimMachine& m, std::string_view jsonText) {
  return ApplyJson(m, jsonText, nullptr);
}

}  // namespace bt::sim
