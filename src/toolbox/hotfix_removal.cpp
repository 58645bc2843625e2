/*
 * Finds and removes hotfix leftovers in three phases that share one regex and one HotfixRemoval
 * tally. Phase one reads SystemRoot and the Uninstall entries through a StdRegProv connection and
 * deletes the entries whose DisplayName matches. Phases two and three need that SystemRoot and
 * reuse one cimv2 connection to delete matching subfolders and files of the Windows folder. Every
 * item ticks the LongWork, and a false tick returns the counts so far, marked stopped.
 */
#include "toolbox/hotfix_removal.h"

#include <cctype>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/wmi.h"

namespace bt::toolbox {
namespace {

constexpr const char* kRegistryMoniker = "winmgmts:{impersonationLevel=impersonate}!\\\\.\\root\\default:StdRegProv";
constexpr const char* kCimv2Moniker = "winmgmts:{impersonationLevel=impersonate}!\\\\.\\root\\cimv2";
// Passed as hDefKey in every StdRegProv call, so each key read or deleted is under it.
constexpr std::int64_t kHklm = 0x80000002;
constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// Searched case-insensitively: Security Update for Windows (KB123456) matches through KB and six
// digits. Q123456 matches too, since B* allows no B at all.
constexpr const char* kHotfixPattern = "hotfix|[KQ]B*\\d\\d\\d\\d\\d\\d";

// True only for a successful call whose ReturnValue is an integer equal to 0.
bool ReturnedZero(HResult hr, const WmiObject& out) {
  if (!Succeeded(hr)) return false;
  std::optional<WmiValue> rv = out.Get("ReturnValue");
  return rv && std::holds_alternative<std::int64_t>(*rv) && std::get<std::int64_t>(*rv) == 0;
}

// Gives nullopt for a failed call, a non-zero ReturnValue, or an sValue that is not text.
std::optional<std::string> GetStringValue(WmiConnection& reg, const std::string& key, const char* name) {
  WmiObject out;
  HResult hr = reg.ExecMethod("StdRegProv", "GetStringValue",
                              {{"hDefKey", kHklm}, {"sSubKeyName", key}, {"sValueName", std::string(name)}}, &out);
  if (!ReturnedZero(hr, out)) return std::nullopt;
  std::optional<WmiValue> v = out.Get("sValue");
  if (!v || !std::holds_alternative<std::string>(*v)) return std::nullopt;
  return std::get<std::string>(*v);
}

// Any failure gives an empty list, so the entry loop simply does not run.
std::vector<std::string> EnumKey(WmiConnection& reg, const std::string& key) {
  WmiObject out;
  HResult hr = reg.ExecMethod("StdRegProv", "EnumKey", {{"hDefKey", kHklm}, {"sSubKeyName", key}}, &out);
  if (!ReturnedZero(hr, out)) return {};
  std::optional<WmiValue> v = out.Get("sNames");
  if (!v || !std::holds_alternative<WmiTexts>(*v)) return {};
  return std::get<WmiTexts>(*v);
}

std::string NameOf(const WmiObject& o) {
  std::optional<WmiValue> v = o.Get("Name");
  return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : std::string();
}

// A Windows folder the later phases may act in: a drive letter, then a folder below the
// root. Anything else (an unreadable value, a bare drive) would turn the folder queries
// into queries over a whole drive.
bool UsableWindowsFolder(const std::string& root) {
  return root.size() > 3 && std::isalpha(static_cast<unsigned char>(root[0])) && root[1] == ':' &&
         root[2] == '\\' && root.back() != '\\' && root.find('\'') == std::string::npos;
}

// Backslashes doubled, as a WQL text literal writes them.
std::string WqlText(std::string_view s) {
  // Windows\System32 becomes Windows\\System32.
  std::string out;
  for (char c : s) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

HotfixRemoval Stopped(HotfixRemoval r) {
  r.stopped = true;
  return r;
}

}  // namespace

HotfixRemoval RemoveHotfixInformation(AppContext& app, LongWork& work, const std::function<void()>& phaseDone) {
  HotfixRemoval result;
  Wmi& wmi = app.machine.wmi;
  std::string pattern = kHotfixPattern;
  // Captures pattern by reference, so calling it again after pattern changes builds the new
  // expression.
  auto expression = [&pattern] { return std::regex(pattern, std::regex::ECMAScript | std::regex::icase); };
  std::regex hotfix = expression();

  std::string systemRoot;
  std::unique_ptr<WmiConnection> reg;
  if (Succeeded(wmi.Connect(kRegistryMoniker, &reg)) && reg) {
    // An empty SystemRoot, from a failed connection or read, fails UsableWindowsFolder and so
    // skips phases two and three.
    systemRoot = GetStringValue(*reg, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "SystemRoot").value_or("");
    for (const std::string& entry : EnumKey(*reg, kUninstallKey)) {
      if (!work.Tick()) return Stopped(result);
      const std::string key = std::string(kUninstallKey) + "\\" + entry;
      std::optional<std::string> displayName = GetStringValue(*reg, key, "DisplayName");
      if (!displayName || !std::regex_search(*displayName, hotfix)) continue;
      ++result.found;
      WmiObject out;
      // Removes a key without subkeys only: an entry that has some stays, and says so.
      HResult hr = reg->ExecMethod("StdRegProv", "DeleteKey", {{"hDefKey", kHklm}, {"sSubKeyName", key}}, &out);
      if (!ReturnedZero(hr, out)) ++result.failed;
    }
  }
  phaseDone();

  const bool folderKnown = UsableWindowsFolder(systemRoot);
  std::unique_ptr<WmiConnection> cimv2;
  if (folderKnown && Succeeded(wmi.Connect(kCimv2Moniker, &cimv2)) && cimv2) {
    std::vector<WmiObject> folders;
    // Asks for the Windows folder's direct subfolders through Win32_Subdirectory.
    const std::string query = "Associators of {Win32_Directory.Name='" + systemRoot + "'} " +
                              "Where AssocClass = Win32_Subdirectory " + "ResultRole = PartComponent";
    if (Succeeded(cimv2->ExecQuery(query, &folders))) {
      for (const WmiObject& folder : folders) {
        if (!work.Tick()) return Stopped(result);
        const std::string name = NameOf(folder);
        // Matched after FoldCase, so $NtUninstallKB123456$ is found whatever the case of its
        // letters.
        if (name.empty() || FoldCase(name).find("$ntuninstall") == std::string::npos) continue;
        ++result.found;
        if (!FolderDelete(app, name, false, false, &work)) {
          // A false FolderDelete caused by stopping ends the removal, and any other false result
          // counts as failed.
          if (work.Stopped()) return Stopped(result);
          ++result.failed;
        }
      }
    }
  }
  phaseDone();

  // Alternation binds loosest, so .log is needed only after the KB or Q digits, and a name
  // containing hotfix still matches without it.
  pattern += "\\.log";
  hotfix = expression();
  // Reuses phase two's connection. For C:\Windows the query asks for Drive = 'C:' and Path =
  // '\\Windows\\', the WQL form of \Windows\.
  if (folderKnown && cimv2) {
    // The Windows folder of its own drive only: Path alone would name that folder on
    // every drive.
    const std::string query = "Select * from CIM_DataFile where Drive = '" + systemRoot.substr(0, 2) +
                              "' and Path = '\\\\" + WqlText(systemRoot.substr(3)) + "\\\\'";
    std::vector<WmiObject> files;
    if (Succeeded(cimv2->ExecQuery(query, &files))) {
      for (const WmiObject& file : files) {
        if (!work.Tick()) return Stopped(result);
        if (!std::regex_search(NameOf(file), hotfix)) continue;
        ++result.found;
        WmiObject out;
        HResult hr = cimv2->ExecMethod(file.Path(), "Delete", {}, &out);
        if (!ReturnedZero(hr, out)) ++result.failed;
      }
    }
  }
  // phaseDone runs after every phase, including skipped ones, so the caller's step count reaches
  // three unless the work is stopped.
  phaseDone();
  return result;
}

}  // namespace bt::toolbox
