/*
 * Checks how a machine image folder is loaded into a SimMachine: registry.reg as a registry editor
 * export, machine.json with the machine's facts, and a files tree with one folder per drive. A
 * complete image fills the facts, both registry views, services, files, sounds, firewall, restore
 * points and WMI tables, and an image with almost nothing still has its root hives. Each malformed
 * part is refused with an ImageError that names the file, line and reason. For exports of the
 * whole registry, the current user is picked from HKEY_USERS or from machine.json's "currentUser",
 * and an export of all of HKLM from a 64-bit machine must hold Wow6432Node. ScratchImage gives
 * each test its own folder, WriteGoodImage fills it with a valid image, and cases overwrite single
 * parts of it.
 */
#include "platform/sim/sim_machine.h"

#include <gtest/gtest.h>

#include "test_helpers.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/text.h"

namespace bt::sim {
namespace {

namespace fs = std::filesystem;

// An image folder written for one test and removed after it.
class ScratchImage {
 public:
  ScratchImage() {
    static int counter = 0;
    dir_ = fs::temp_directory_path() /
           ("bt-image-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            std::to_string(++counter));
    fs::remove_all(dir_);
    // The folder is created at once so that Write can add parts, and so MissingPartsAndErrorText
    // can point at a subfolder that does not exist.
    fs::create_directories(dir_);
  }
  ~ScratchImage() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Parent folders are made first so nested paths like files/C/Windows/notepad.exe work; writing
  // in binary keeps UTF-16 bytes and CR LF unchanged.
  void Write(const std::string& rel, const std::string& bytes) const {
    fs::path p = dir_ / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
};

using test::Utf16WithBom;

// Written with CR LF line ends. The service keys match the services that machine.json names. The
// app key exists only under Wow6432Node, yet the full test opens it through SOFTWARE with
// kKeyRead, and does not find it with the other access value.
const char kRegistry[] =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Holmcraft Software\\Brisktune]\r\n"
    "\"SoundsEnabled\"=dword:00000001\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Spooler]\r\n"
    "\"Start\"=dword:00000002\r\n"
    "\"Type\"=dword:00000110\r\n"
    "\"DisplayName\"=\"Print Spooler\"\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\wuauserv]\r\n"
    "\"Start\"=dword:00000002\r\n"
    "\"Type\"=dword:00000020\r\n";

const char kJson[] = R"({
  "architecture": 9,
  "version": { "major": 6, "minor": 0, "build": 6001, "servicePack": 1 },
  "memory": { "totalMB": 2046.6, "availMB": 1123.4, "pageFileMB": 4290.1, "pageFileAvailMB": 3012.5 },
  "screen": { "width": 1280, "height": 1024, "dpi": 120 },
  "systemColors": { "5": [255, 255, 254] },
  "windowsFolder": "C:\\Windows",
  "programFolder": "C:\\Program Files\\Holmcraft Software\\Brisktune",
  "environment": { "TEMP": "C:\\Users\\Admin\\AppData\\Local\\Temp", "windir": "C:\\Windows" },
  "specialFolders": { "5": "C:\\Users\\Admin\\Documents" },
  "drives": [ { "letter": "C", "label": "Vista" } ],
  "fileAttributes": { "C:\\pagefile.sys": ["hidden", "system"] },
  "filesInUse": [ "C:\\pagefile.sys" ],
  "junctions": [ { "path": "C:\\Documents and Settings", "target": "C:\\Users" } ],
  "services": { "Spooler": "running", "wuauserv": "stopped" },
  "firewall": { "running": false, "applications": [ { "name": "Remote Assistance", "path": "C:\\Windows\\system32\\msra.exe", "enabled": true } ] },
  "restorePoints": [ { "description": "Installed Windows Update", "type": 18, "sequence": 1, "creationTime": "20080601120000.000000-000" } ],
  "wmi": { "Win32_Processor": [ { "Name": "Intel(R) Core(TM)2 CPU", "NumberOfCores": 2, "Flags": ["a", "b"], "Speed": 1.5, "Gone": null } ] }
}
)";

void WriteGoodImage(const ScratchImage& img) {
  // Every other test writes this file as UTF-16 with a byte order mark.
  img.Write("registry.reg", Utf16WithBom(kRegistry));
  img.Write("machine.json", kJson);
  // pagefile.sys must exist because fileAttributes and filesInUse name it; a missing path is
  // refused.
  img.Write("files/C/pagefile.sys", "x");
  img.Write("files/C/Windows/notepad.exe", "MZ");
  // .keep only makes the empty Documents folder exist in the tree; the loaded machine shows the
  // folder but not this file.
  img.Write("files/C/Users/Admin/Documents/.keep", "");
  // Placed under programFolder so the sound check can find click1.wav there.
  img.Write("files/C/Program Files/Holmcraft Software/Brisktune/click1.wav", "RIFF");
}

TEST(MachineImage, LoadsEveryPartOfAnImage) {
  ScratchImage img;
  WriteGoodImage(img);
  auto loaded = LoadMachineImage(img.dir());
  if (auto* e = std::get_if<ImageError>(&loaded)) FAIL() << e->ToString();
  SimMachine& m = *std::get<std::unique_ptr<SimMachine>>(loaded);

  // Architecture 9 makes the machine 64-bit; the empty image with architecture 0 is not.
  EXPECT_TRUE(m.Host64Bit());
  EXPECT_EQ(m.facts.NativeArchitecture(), std::uint16_t{9});
  ASSERT_TRUE(m.facts.Version());
  EXPECT_EQ(m.facts.Version()->build, 6001u);
  EXPECT_EQ(m.facts.Version()->servicePackMajor, 1u);
  ASSERT_TRUE(m.facts.Memory());
  // Sizes in MB are scaled by 1048576 and rounded to the nearest byte: 2046.6 MB is 2146015641.6
  // bytes, so 2146015642. For 3012.5 the product is already whole (3158835200).
  EXPECT_EQ(m.facts.Memory()->totalPhys, static_cast<std::uint64_t>(2046.6 * 1048576 + 0.5));
  EXPECT_EQ(m.facts.Memory()->availPageFile, static_cast<std::uint64_t>(3012.5 * 1048576));
  EXPECT_EQ(m.facts.LogPixelsX(), 120);
  // Colors are keyed by their index as text; index 6 is not listed, so it has no color.
  EXPECT_EQ(m.facts.SystemColor(5), (Rgb{255, 255, 254}));
  EXPECT_FALSE(m.facts.SystemColor(6));

  // The registry, in both views, and the services it holds.
  RegKey key;
  ASSERT_EQ(OpenKey(m.registry, ToRaw(Hive::LocalMachine), "SOFTWARE\\Holmcraft Software\\Brisktune", kKeyRead, &key), kOk);
  key.Reset();
  EXPECT_EQ(OpenKey(m.registry, ToRaw(Hive::LocalMachine), "SOFTWARE\\Holmcraft Software\\Brisktune", 0x101, &key),
            kFileNotFound);
  // HKCR exists though registry.reg has no key under it.
  EXPECT_TRUE(m.registry.KeyExists("HKCR"));
  ServiceStatus st;
  // The lowercase name still finds Spooler. Its running state comes from machine.json and its
  // display name from the registry.
  ASSERT_EQ(m.services.Query("spooler", &st), kOk);
  EXPECT_EQ(st.state, RunState::Running);
  EXPECT_EQ(st.displayName, "Print Spooler");
  ASSERT_EQ(m.services.Query("wuauserv", &st), kOk);
  EXPECT_EQ(st.state, RunState::Stopped);

  // Files with their attributes, the junction, and no trace of ".keep".
  std::uint32_t attrs = 0;
  ASSERT_EQ(m.files.GetAttributes("C:\\pagefile.sys", &attrs), kOk);
  EXPECT_EQ(attrs, kAttrHidden | kAttrSystem);
  // Being listed in filesInUse makes the delete fail with a sharing violation.
  EXPECT_EQ(m.files.DeleteFile("C:\\pagefile.sys"), kSharingViolation);
  ASSERT_EQ(m.files.GetAttributes("C:\\Documents and Settings", &attrs), kOk);
  // The junction shows up as a folder with the reparse point attribute.
  EXPECT_TRUE(attrs & kAttrReparsePoint);
  EXPECT_TRUE(m.files.Exists("C:\\Users\\Admin\\Documents"));
  EXPECT_FALSE(m.files.Exists("C:\\Users\\Admin\\Documents\\.keep"));
  EXPECT_EQ(m.files.WindowsFolder(), "C:\\Windows");
  EXPECT_EQ(m.files.GetEnv("windir"), "C:\\Windows");
  EXPECT_EQ(m.shell.SpecialFolder(5), "C:\\Users\\Admin\\Documents");
  // Only a sound file present in the image plays, and played holds just that one.
  EXPECT_TRUE(m.sound.PlayAsync(m.files.ProgramFolder() + "\\click1.wav"));
  EXPECT_FALSE(m.sound.PlayAsync(m.files.ProgramFolder() + "\\click2.wav"));
  EXPECT_EQ(m.sound.played.size(), 1u);

  // Firewall, restore points and WMI tables.
  std::vector<FirewallApp> apps;
  // With "running": false the listing fails, while the applications from machine.json are still
  // loaded.
  EXPECT_EQ(m.firewall.List(&apps), static_cast<HResult>(0x800706D9));
  ASSERT_EQ(m.firewall.apps.size(), 1u);
  EXPECT_EQ(m.firewall.apps[0].path, "C:\\Windows\\system32\\msra.exe");
  ASSERT_EQ(m.wmi.RestorePoints().size(), 1u);
  EXPECT_EQ(m.wmi.RestorePoints()[0].type, 18);
  // Table and property names match regardless of case. A whole JSON number becomes an int64, a
  // list of texts becomes WmiTexts, a fraction becomes a double and null becomes WmiNull.
  const auto& cpus = m.wmi.Table("win32_processor");
  ASSERT_EQ(cpus.size(), 1u);
  EXPECT_EQ(cpus[0].Get("numberofcores"), WmiValue(std::int64_t{2}));
  EXPECT_EQ(cpus[0].Get("Flags"), WmiValue(WmiTexts{"a", "b"}));
  EXPECT_EQ(cpus[0].Get("Speed"), WmiValue(1.5));
  EXPECT_EQ(cpus[0].Get("Gone"), WmiValue(WmiNull{}));
}

TEST(MachineImage, AnEmptyImageStillHasItsHives) {
  ScratchImage img;
  // The header alone, ending in a bare LF, is enough for registry.reg.
  img.Write("registry.reg", "Windows Registry Editor Version 5.00\n");
  img.Write("machine.json", R"({"architecture": 0, "version": {"major": 6, "minor": 0, "build": 6000}})");
  auto loaded = LoadMachineImage(img.dir());
  if (auto* e = std::get_if<ImageError>(&loaded)) FAIL() << e->ToString();
  SimMachine& m = *std::get<std::unique_ptr<SimMachine>>(loaded);
  EXPECT_FALSE(m.Host64Bit());
  for (auto [h, name] : {std::pair{Hive::ClassesRoot, "HKCR"}, std::pair{Hive::CurrentUser, "HKCU"},
                         std::pair{Hive::LocalMachine, "HKLM"}}) {
    RegKey key;
    // Each root hive opens with an empty subkey even though the file holds no keys.
    EXPECT_EQ(OpenKey(m.registry, ToRaw(h), "", kKeyRead, &key), kOk) << name;
  }
  EXPECT_TRUE(m.files.Drives().empty());
}

// Replaces the first occurrence of `from` in `text`.
std::string With(std::string text, const std::string& from, const std::string& to) {
  size_t p = text.find(from);
  // The check fails the case if `from` is absent, so an edit that no longer matches kJson is
  // caught instead of testing the unedited text.
  EXPECT_NE(p, std::string::npos) << from;
  if (p != std::string::npos) text.replace(p, from.size(), to);
  return text;
}

struct RefusalCase {
  const char* label;
  std::string json;      // machine.json's text
  std::string registry;  // registry.reg's text
  std::string extraFile;  // a file to add, relative to the image
  // The file the error must name; for the stray folder it is the folder's own path.
  const char* file;
  // 0 where the error names no line, as when 'version' is missing or a folder is misplaced.
  int line;
  const char* reason;  // a part of the reason
};

TEST(MachineImage, MalformedImagesAreRefusedWithFileLineAndReason) {
  const std::string j = kJson, r = kRegistry;
  const RefusalCase cases[] = {
      {"JSON syntax", With(j, "\"minor\": 0,", "\"minor\": 0,,"), r, "", "machine.json", 3, "syntax error"},
      {"unknown member", With(j, "\"screen\"", "\"screne\""), r, "", "machine.json", 5, "unknown member 'screne'"},
      {"unknown nested member", With(j, "\"dpi\"", "\"dots\""), r, "", "machine.json", 5, "screen.dots"},
      {"unknown locale", With(j, "\"screen\"", "\"locale\": {\"name\": \"xx-XX\"}, \"screen\""), r, "", "machine.json", 5,
       "must be one of en-US"},
      {"wrong type", With(j, "\"width\": 1280", "\"width\": \"wide\""), r, "", "machine.json", 5, "screen.width"},
      {"not a whole number", With(j, "\"architecture\": 9", "\"architecture\": 9.5"), r, "", "machine.json", 2,
       "whole number"},
      {"missing version", With(j, "\"version\"", "\"versions\""), r, "", "machine.json", 3, "unknown member 'versions'"},
      {"no version", With(j, "  \"version\": { \"major\": 6, \"minor\": 0, \"build\": 6001, \"servicePack\": 1 },\n", ""), r,
       "", "machine.json", 0, "'version' is missing"},
      {"version lacks build", With(j, "\"build\": 6001, ", ""), r, "", "machine.json", 3, "needs 'build'"},
      {"path outside the drives", With(j, "\"C:\\\\Windows\",\n", "\"D:\\\\Windows\",\n"), r, "", "machine.json", 7,
       "outside the drives"},
      {"not a full path", With(j, "\"C:\\\\Users\\\\Admin\\\\Documents\" }", "\"Documents\" }"), r, "", "machine.json",
       10, "full path"},
      {"missing file", With(j, "\"C:\\\\pagefile.sys\": [", "\"C:\\\\hiberfil.sys\": ["), r, "", "machine.json", 12,
       "no file or folder"},
      {"unknown attribute", With(j, "\"system\"]", "\"sticky\"]"), r, "", "machine.json", 12, "sticky"},
      {"unknown service", With(j, "\"wuauserv\": \"stopped\"", "\"BITS\": \"stopped\""), r, "", "machine.json", 15,
       "BITS"},
      {"bad service state", With(j, "\"stopped\"", "\"paused\""), r, "", "machine.json", 15, "\"running\" or"},
      {"bad creation time", With(j, "20080601120000.000000-000", "yesterday"), r, "", "machine.json", 17,
       "date-time"},
      {"computed WMI class", With(j, "Win32_Processor", "Win32_Service"), r, "", "machine.json", 18, "computed"},
      {"WMI list of numbers", With(j, "[\"a\", \"b\"]", "[1, 2]"), r, "", "machine.json", 18, "must be a text"},
      {"member given twice", With(j, "\"screen\"", "\"dpi\": 1, \"screen\": {}, \"screen\""), r, "", "machine.json", 5,
       "twice"},
      {"drive twice", With(j, "{ \"letter\": \"C\", \"label\": \"Vista\" }", "{\"letter\": \"C\"}, {\"letter\": \"c\"}"),
       r, "", "machine.json", 11, "twice"},
      {"bad dword in the registry", j, With(r, "dword:00000110", "dword:1x"), "", "registry.reg", 8,
       "bad dword"},
      {"registry without header", j, "[HKEY_CURRENT_USER\\X]\n", "", "registry.reg", 1, "missing header"},
      {"stray folder in files", j, r, "files/Stuff/a.txt", "files/Stuff", 0, "drive folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchImage img;
    WriteGoodImage(img);
    img.Write("machine.json", c.json);
    img.Write("registry.reg", c.registry);
    // An extra file such as files/Stuff/a.txt puts a folder in files that is not a drive letter.
    if (!c.extraFile.empty()) img.Write(c.extraFile, "x");
    auto loaded = LoadMachineImage(img.dir());
    ASSERT_TRUE(std::holds_alternative<ImageError>(loaded)) << "loaded";
    const ImageError& e = std::get<ImageError>(loaded);
    // Each refusal must match on all three: file, line and a part of the reason.
    EXPECT_EQ(e.file, c.file);
    EXPECT_EQ(e.line, c.line) << e.ToString();
    EXPECT_NE(e.reason.find(c.reason), std::string::npos) << e.ToString();
  }
}

// An export of the whole registry ("regedit /e FILE" without a key) has no
// HKEY_CURRENT_USER: the logged-on user is under HKEY_USERS, beside .DEFAULT, the service
// accounts and the user's classes.
const char kWholeExport[] =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Spooler]\r\n"
    "\"Start\"=dword:00000002\r\n\"Type\"=dword:00000110\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\wuauserv]\r\n"
    "\"Start\"=dword:00000002\r\n\"Type\"=dword:00000020\r\n"
    "\r\n"
    "[HKEY_USERS]\r\n"
    "\r\n"
    "[HKEY_USERS\\.DEFAULT\\Control Panel\\Desktop]\r\n"  // line 13
    "\"Wallpaper\"=\"default\"\r\n"
    "\r\n"
    "[HKEY_USERS\\S-1-5-18\\Software]\r\n"
    "\r\n"
    "[HKEY_USERS\\S-1-5-21-1-2-3-1000\\Control Panel\\Desktop]\r\n"  // line 18
    "\"Wallpaper\"=\"C:\\\\Users\\\\Admin\\\\sea.bmp\"\r\n"
    "\r\n"
    "[HKEY_USERS\\S-1-5-21-1-2-3-1000_Classes\\.txt]\r\n";
const char kSecondUser[] = "[HKEY_USERS\\S-1-5-21-1-2-3-1001\\Software\\Second]\r\n";  // line 22

// The registry is written as UTF-16 with a byte order mark. The folder is removed when this
// returns; the tests that call it look only at the result.
std::variant<std::unique_ptr<SimMachine>, ImageError> LoadWith(const std::string& registry, const std::string& json) {
  ScratchImage img;
  WriteGoodImage(img);
  img.Write("registry.reg", Utf16WithBom(registry));
  img.Write("machine.json", json);
  return LoadMachineImage(img.dir());
}

std::string WithUser(const char* sid) {
  return With(kJson, "\"architecture\": 9,", std::string("\"architecture\": 9, \"currentUser\": \"") + sid + "\",");
}

TEST(MachineImage, AWholeRegistryExportLoadsItsUserAsTheCurrentUser) {
  auto loaded = LoadWith(kWholeExport, kJson);
  if (auto* e = std::get_if<ImageError>(&loaded)) FAIL() << e->ToString();
  SimMachine& m = *std::get<std::unique_ptr<SimMachine>>(loaded);
  // The one user's hive, named by a SID under HKEY_USERS, becomes HKEY_CURRENT_USER, and it reads
  // the same by path and through OpenKey on CurrentUser.
  EXPECT_EQ(m.registry.GetValuePath("HKEY_CURRENT_USER\\Control Panel\\Desktop", "Wallpaper"),
            (RegValue{kRegSz, ToRegSz("C:\\Users\\Admin\\sea.bmp")}));
  RegValue got;
  {
    RegKey key;
    ASSERT_EQ(OpenKey(m.registry, ToRaw(Hive::CurrentUser), "Control Panel\\Desktop", kKeyRead, &key), kOk);
    ASSERT_EQ(m.registry.QueryValue(key.get(), "Wallpaper", &got), kOk);
  }
  EXPECT_EQ(got, (RegValue{kRegSz, ToRegSz("C:\\Users\\Admin\\sea.bmp")}));
  // The other entries stay where the export put them; the user is not there twice.
  EXPECT_EQ(m.registry.GetValuePath("HKEY_USERS\\.DEFAULT\\Control Panel\\Desktop", "Wallpaper"),
            (RegValue{kRegSz, ToRegSz("default")}));
  EXPECT_TRUE(m.registry.KeyExists("HKEY_USERS\\S-1-5-18\\Software"));
  EXPECT_TRUE(m.registry.KeyExists("HKEY_USERS\\S-1-5-21-1-2-3-1000_Classes\\.txt"));
  // Only the user's own hive moves; its _Classes key, .DEFAULT and S-1-5-18 stay under HKEY_USERS.
  EXPECT_FALSE(m.registry.KeyExists("HKEY_USERS\\S-1-5-21-1-2-3-1000"));

  // Two users and none named: which is the current one cannot be told.
  const std::string twoUsers = std::string(kWholeExport) + kSecondUser;
  // Two user hives and no choice: the error is reported at the second user's key and lists both
  // SIDs.
  loaded = LoadWith(twoUsers, kJson);
  ASSERT_TRUE(std::holds_alternative<ImageError>(loaded));
  EXPECT_EQ(std::get<ImageError>(loaded).ToString(),
            "registry.reg:22: HKEY_USERS holds the hives of more than one user (S-1-5-21-1-2-3-1000, "
            "S-1-5-21-1-2-3-1001): name the current one in machine.json's \"currentUser\"");

  // machine.json names one: that one, whether it has a user's name or not.
  for (const char* sid : {"S-1-5-21-1-2-3-1001", "s-1-5-21-1-2-3-1001"}) {
    loaded = LoadWith(twoUsers, WithUser(sid));
    if (auto* e = std::get_if<ImageError>(&loaded)) FAIL() << e->ToString();
    SimMachine& chosen = *std::get<std::unique_ptr<SimMachine>>(loaded);
    EXPECT_TRUE(chosen.registry.KeyExists("HKEY_CURRENT_USER\\Software\\Second"));
    EXPECT_FALSE(chosen.registry.GetValuePath("HKEY_CURRENT_USER\\Control Panel\\Desktop", "Wallpaper"));
    EXPECT_TRUE(chosen.registry.KeyExists("HKEY_USERS\\S-1-5-21-1-2-3-1000\\Control Panel\\Desktop"));
  }
  // .DEFAULT can be named too; its Wallpaper then shows under HKEY_CURRENT_USER.
  loaded = LoadWith(twoUsers, WithUser(".DEFAULT"));
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<SimMachine>>(loaded));
  EXPECT_EQ(std::get<std::unique_ptr<SimMachine>>(loaded)->registry.GetValuePath(
                "HKEY_CURRENT_USER\\Control Panel\\Desktop", "Wallpaper"),
            (RegValue{kRegSz, ToRegSz("default")}));

  // Named, but not in the registry; named, but not as a text.
  loaded = LoadWith(kWholeExport, WithUser("S-1-5-21-9"));
  ASSERT_TRUE(std::holds_alternative<ImageError>(loaded));
  EXPECT_EQ(std::get<ImageError>(loaded).ToString(),
            "machine.json:2: 'currentUser' names S-1-5-21-9, but registry.reg has no key HKEY_USERS\\S-1-5-21-9");
  loaded = LoadWith(kWholeExport, With(kJson, "\"architecture\": 9,", "\"architecture\": 9, \"currentUser\": 1000,"));
  ASSERT_TRUE(std::holds_alternative<ImageError>(loaded));
  EXPECT_EQ(std::get<ImageError>(loaded).ToString(), "machine.json:2: 'currentUser' must be a text");
  loaded = LoadWith(kWholeExport, With(kJson, "\"architecture\": 9,", "\"architecture\": 9, \"currentUser\": \"\","));
  ASSERT_TRUE(std::holds_alternative<ImageError>(loaded));
  EXPECT_EQ(std::get<ImageError>(loaded).ToString(), "machine.json:2: 'currentUser' must not be empty");
}

TEST(MachineImage, AnExportWithoutAnyUserIsRefusedUnlessItHasTheCurrentUser) {
  std::string noUser = kWholeExport;
  noUser.erase(noUser.find("[HKEY_USERS\\S-1-5-21-1-2-3-1000\\"));
  auto loaded = LoadWith(noUser, kJson);
  ASSERT_TRUE(std::holds_alternative<ImageError>(loaded));
  EXPECT_EQ(std::get<ImageError>(loaded).ToString(),
            "registry.reg:13: HKEY_USERS holds no user's hive (only .DEFAULT, S-1-5-18) and the file has no "
            "HKEY_CURRENT_USER: name the current user in machine.json's \"currentUser\"");
  // The file has its HKEY_CURRENT_USER: the HKEY_USERS entries are just more keys.
  loaded = LoadWith(noUser + "[HKEY_CURRENT_USER\\Software]\r\n", kJson);
  if (auto* e = std::get_if<ImageError>(&loaded)) FAIL() << e->ToString();
  // So does an export with one user and HKEY_CURRENT_USER both (two exports joined).
  loaded = LoadWith(std::string(kWholeExport) + "Windows Registry Editor Version 5.00\r\n\r\n"
                    "[HKEY_CURRENT_USER\\Software\\Joined]\r\n\"a\"=\"x\\r\\ny\"\r\n", kJson);
  if (auto* e = std::get_if<ImageError>(&loaded)) FAIL() << e->ToString();
  SimMachine& m = *std::get<std::unique_ptr<SimMachine>>(loaded);
  EXPECT_EQ(m.registry.GetValuePath("HKEY_CURRENT_USER\\Software\\Joined", "a"), (RegValue{kRegSz, ToRegSz("x\r\ny")}));
  EXPECT_TRUE(m.registry.GetValuePath("HKEY_CURRENT_USER\\Control Panel\\Desktop", "Wallpaper"));
}

// All of HKEY_LOCAL_MACHINE of a 64-bit machine holds the 32-bit view as Wow6432Node;
// without it, the 32-bit regedit wrote the file and HKLM\SOFTWARE is the 32-bit view.
TEST(MachineImage, AWholeHklmExportOfA64BitMachineNeedsWow6432Node) {
  const std::string hklm =
      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE]\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Borland]\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Spooler]\r\n\"Start\"=dword:00000002\r\n"
      "\"Type\"=dword:00000110\r\n"
      "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\wuauserv]\r\n\"Start\"=dword:00000002\r\n"
      "\"Type\"=dword:00000020\r\n"
      "[HKEY_CURRENT_USER\\Software]\r\n";
  auto loaded = LoadWith(hklm, kJson);
  ASSERT_TRUE(std::holds_alternative<ImageError>(loaded));
  EXPECT_EQ(std::get<ImageError>(loaded).line, 3);
  EXPECT_NE(std::get<ImageError>(loaded).reason.find("without HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node"),
            std::string::npos)
      << std::get<ImageError>(loaded).ToString();
  // With the 32-bit view written out, or on a 32-bit machine, or for a part of HKLM only.
  loaded = LoadWith(hklm + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432NODE\\Borland]\r\n", kJson);
  if (auto* e = std::get_if<ImageError>(&loaded)) ADD_FAILURE() << e->ToString();
  loaded = LoadWith(hklm, With(kJson, "\"architecture\": 9", "\"architecture\": 0"));
  if (auto* e = std::get_if<ImageError>(&loaded)) ADD_FAILURE() << e->ToString();
  // Without the bare root key the file holds only a part of HKLM and needs no Wow6432Node.
  loaded = LoadWith(With(hklm, "[HKEY_LOCAL_MACHINE]\r\n", ""), kJson);
  if (auto* e = std::get_if<ImageError>(&loaded)) ADD_FAILURE() << e->ToString();
}

TEST(MachineImage, MissingPartsAndErrorText) {
  ScratchImage img;
  // A folder that does not exist is refused.
  auto loaded = LoadMachineImage(img.dir() / "nowhere");
  ASSERT_TRUE(std::holds_alternative<ImageError>(loaded));
  // With only registry.reg present, the error names machine.json with no line; with only
  // machine.json present, it names registry.reg.
  img.Write("registry.reg", kRegistry);
  loaded = LoadMachineImage(img.dir());
  ASSERT_TRUE(std::holds_alternative<ImageError>(loaded));
  EXPECT_EQ(std::get<ImageError>(loaded).ToString(), "machine.json: is missing or cannot be read");
  fs::remove(img.dir() / "registry.reg");
  img.Write("machine.json", kJson);
  loaded = LoadMachineImage(img.dir());
  ASSERT_TRUE(std::holds_alternative<ImageError>(loaded));
  EXPECT_EQ(std::get<ImageError>(loaded).file, "registry.reg");

  // ToString gives "file:line: reason", drops the line when it is 0 ("machine.json: is missing…"),
  // and gives the reason alone when the file is empty too.
  EXPECT_EQ((ImageError{"machine.json", 12, "'x' must be a text"}.ToString()), "machine.json:12: 'x' must be a text");
  EXPECT_EQ((ImageError{"", 0, "no image"}.ToString()), "no image");
}

TEST(MachineImage, ApplyingJsonToAMachine) {
  SimMachine m(false);
  auto err = ApplyMachineJson(m, R"({"architecture": 9, "version": {"major": 6, "minor": 0, "build": 6001}})");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->line, 1);
  EXPECT_NE(err->reason.find("64-bit"), std::string::npos);
  EXPECT_FALSE(ApplyMachineJson(m, R"({"architecture": 0, "version": {"major": 6, "minor": 0, "build": 6001}})"));
  auto empty = ApplyMachineJson(m, "");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->line, 1);
  EXPECT_TRUE(ApplyMachineJson(m, "[1, 2]"));
  auto bom = ApplyMachineJson(m, "\xEF\xBB\xBF{\"architecture\": 0,\n \"version\": 6}");
  ASSERT_TRUE(bom);
  EXPECT_EQ(bom->ToString(), "machine.json:2: 'version' must be an object");
  EXPECT_TRUE(ApplyMachineJson(m, R"({"architecture": 0})"));
}

TEST(MachineImage, BundledImagesLoad) {
  for (const char* name : {"vista-x86", "vista-x64"}) {
    SCOPED_TRACE(name);
    fs::path dir = fs::path(BT_MACHINES_DIR) / name;
    // The program ships both images: a missing one is a fault, not a reason to skip.
    if (!fs::is_directory(dir)) {
      ADD_FAILURE() << "machines/" << name << " is missing";
      continue;
    }
    auto loaded = LoadMachineImage(dir);
    if (auto* e = std::get_if<ImageError>(&loaded)) {
      ADD_FAILURE() << name << "/" << e->ToString();
      continue;
    }
    SimMachine& m = *std::get<std::unique_ptr<SimMachine>>(loaded);
    // Only the x64 image is 64-bit.
    EXPECT_EQ(m.Host64Bit(), std::string(name) == "vista-x64");
    ASSERT_TRUE(m.facts.Version());
    EXPECT_EQ(m.facts.Version()->major, 6u);
    std::vector<ServiceStatus> services;
    ASSERT_EQ(m.services.List(&services), kOk);
    EXPECT_FALSE(services.empty());
    EXPECT_FALSE(m.files.Drives().empty());
  }
}

}  // namespace
}  // namespace bt::sim
