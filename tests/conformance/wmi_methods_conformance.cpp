// The WMI calls the maintenance tools change the machine with: a folder's subfolders by
// association, files of one folder by drive and path and their Delete, a service's start
// mode through Change, and the registry provider's DeleteKey on a key with subkeys.
#include <algorithm>

#include "backend.h"
#include "platform/text.h"

namespace bt::conformance {
namespace {

// Checks the WMI calls that change the machine: listing a folder's direct subfolders through
// Win32_Subdirectory associators, finding and deleting the files of one folder by CIM_DataFile
// drive and path, changing only a service's start mode with Change, and StdRegProv's DeleteKey on
// a key that still has a subkey. Each test prepares the scratch folder, key or test service
// through the seams, makes the WMI call, then checks its effect through the seams again. Text and
// ReturnValue read string and integer results, and WqlText escapes paths for WQL literals.
constexpr const char* kCimv2 = "winmgmts:{impersonationLevel=impersonate}!\\\\.\\root\\cimv2";
constexpr const char* kRegProv = "winmgmts:{impersonationLevel=impersonate}!\\\\.\\root\\default:StdRegProv";

std::unique_ptr<WmiConnection> Connect(Backend& b, const char* moniker) {
  std::unique_ptr<WmiConnection> c;
  EXPECT_EQ(b.machine().wmi.Connect(moniker, &c), kS_OK) << moniker;
  return c;
}

// An absent or non-text property gives (none), which shows up in failure output and never equals a
// real name.
std::string Text(const WmiObject& o, std::string_view name) {
  std::optional<WmiValue> v = o.Get(name);
  return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : std::string("(none)");
}

// nullopt when ReturnValue is absent or not an int64, so a comparison with 0 fails in both cases.
std::optional<std::int64_t> ReturnValue(const WmiObject& o) {
  std::optional<WmiValue> v = o.Get("ReturnValue");
  if (!v || !std::holds_alternative<std::int64_t>(*v)) return std::nullopt;
  return std::get<std::int64_t>(*v);
}

// Backslashes doubled, as a WQL text literal writes them.
std::string WqlText(std::string_view s) {
  // Example: C:\Temp becomes C:\\Temp; every other character is copied unchanged.
  std::string out;
  for (char c : s) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

TEST(WmiMethods, DirectoryAssociatorsAreTheDirectSubfolders) {
  Backend b;
  Files& files = b.machine().files;
  const std::string root = b.scratchFolder;
  // spuninst lies one level deeper and file.log is no folder, so neither may appear among the
  // associators.
  ASSERT_EQ(files.CreateFolder(root + "\\$NtUninstallKB123456$"), kOk);
  ASSERT_EQ(files.CreateFolder(root + "\\$NtUninstallKB123456$\\spuninst"), kOk);
  ASSERT_EQ(files.CreateFolder(root + "\\Other"), kOk);
  ASSERT_EQ(files.WriteFile(root + "\\file.log", "x"), kOk);
  auto c = Connect(b, kCimv2);
  ASSERT_TRUE(c);
  std::vector<WmiObject> rows;
  const std::string query = "Associators of {Win32_Directory.Name='" + root + "'} " +
                            "Where AssocClass = Win32_Subdirectory ResultRole = PartComponent";
  ASSERT_EQ(c->ExecQuery(query, &rows), kS_OK);
  WINE_TODO(rows.size(), 0u, "the Win32_Directory associators query returns nothing");
  std::vector<std::string> names;
  // Names are case-folded and sorted because neither case nor row order is part of the expected
  // answer.
  for (const WmiObject& r : rows) names.push_back(FoldCase(Text(r, "Name")));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{FoldCase(root + "\\$NtUninstallKB123456$"), FoldCase(root + "\\Other")}));
}

TEST(WmiMethods, DataFilesOfOneFolderAreListedAndDeleted) {
  Backend b;
  Files& files = b.machine().files;
  const std::string root = b.scratchFolder;
  ASSERT_EQ(files.WriteFile(root + "\\KB123456.log", "log"), kOk);
  ASSERT_EQ(files.CreateFolder(root + "\\Below"), kOk);
  ASSERT_EQ(files.WriteFile(root + "\\Below\\KB654321.log", "log"), kOk);
  auto c = Connect(b, kCimv2);
  ASSERT_TRUE(c);
  // The root must be longer than a drive letter, colon and backslash so the path part holds more
  // than one separator.
  ASSERT_GT(root.size(), 3u);
  // Example: a root C:\Temp\s gives Drive = 'C:' and Path = '\\Temp\\s\\', with a trailing
  // backslash added and every backslash doubled.
  const std::string query = "Select * from CIM_DataFile where Drive = '" + root.substr(0, 2) + "' and Path = '" +
                            WqlText(root.substr(2) + "\\") + "'";
  std::vector<WmiObject> rows;
  const HResult found = c->ExecQuery(query, &rows);
  WINE_TODO(found, static_cast<HResult>(0x80041001), "a CIM_DataFile query by drive and path fails (WBEM_E_FAILED)");
  ASSERT_EQ(found, kS_OK) << query;
  // Path matches this folder only, so the log file in Below is not listed.
  ASSERT_EQ(rows.size(), 1u) << query;
  EXPECT_EQ(FoldCase(Text(rows[0], "Name")), FoldCase(root + "\\KB123456.log"));

  WmiObject out;
  // The row's own path names the instance Delete acts on.
  HResult hr = c->ExecMethod(rows[0].Path(), "Delete", {}, &out);
  WINE_TODO(hr, kWbemInvalidMethod, "CIM_DataFile has no Delete");
  ASSERT_EQ(hr, kS_OK) << std::hex << hr;
  EXPECT_EQ(ReturnValue(out), std::int64_t{0});
  std::uint32_t attrs = 0;
  EXPECT_EQ(files.GetAttributes(root + "\\KB123456.log", &attrs), kFileNotFound);
  // Delete removes only that file; the one in the subfolder stays.
  EXPECT_EQ(files.GetAttributes(root + "\\Below\\KB654321.log", &attrs), kOk);
}

TEST(WmiMethods, ServiceChangeSetsOnlyTheStartMode) {
  Backend b;
  const std::string name = b.InstallTestService();
  // The start type is set to Auto first so the query on Stopped and Auto can find the service.
  ASSERT_EQ(b.machine().services.SetStartType(name, kStartAuto), kOk);
  auto c = Connect(b, kCimv2);
  ASSERT_TRUE(c);
  std::vector<WmiObject> rows;
  ASSERT_EQ(c->ExecQuery("Select * from Win32_Service Where State = 'Stopped' and StartMode = 'Auto'", &rows), kS_OK);
  auto mine = std::find_if(rows.begin(), rows.end(), [&](const WmiObject& r) { return IEquals(Text(r, "Name"), name); });
  ASSERT_NE(mine, rows.end());

  WmiObject out;
  // Only StartMode is passed, so the state must stay Stopped while the start type alone changes.
  HResult hr = c->ExecMethod(mine->Path(), "Change", {{"StartMode", std::string("Manual")}}, &out);
  WINE_TODO(hr, kWbemInvalidMethod, "Win32_Service has no Change method");
  ASSERT_EQ(hr, kS_OK) << std::hex << hr;
  EXPECT_EQ(ReturnValue(out), std::int64_t{0});
  ServiceStatus st;
  ASSERT_EQ(b.machine().services.Query(name, &st), kOk);
  EXPECT_EQ(st.startType, kStartManual);
  EXPECT_EQ(st.state, RunState::Stopped);
}

TEST(WmiMethods, RegistryProviderKeepsAKeyThatHasSubkeys) {
  Backend b;
  Registry& reg = b.machine().registry;
  const std::string parent = b.scratchKeyPath + "\\KB111111";
  {
    RegKey k;
    ASSERT_EQ(CreateKey(reg, ToRaw(Hive::CurrentUser), parent + "\\Parts", kKeyAllAccess, &k), kOk);
  }
  auto c = Connect(b, kRegProv);
  ASSERT_TRUE(c);
  WmiObject out;
  ASSERT_EQ(c->ExecMethod("StdRegProv", "DeleteKey", {{"hDefKey", std::int64_t{0x80000001}}, {"sSubKeyName", parent}},
                          &out),
            kS_OK);
  // A key with a subkey is refused: ReturnValue is nonzero, an absent one fails through
  // value_or(0), and the subkey still opens afterwards.
  EXPECT_NE(ReturnValue(out).value_or(0), 0);
  RegKey still;
  EXPECT_EQ(OpenKey(reg, ToRaw(Hive::CurrentUser), parent + "\\Parts", kKeyQueryValue, &still), kOk);
}

}  // namespace
}  // namespace bt::conformance
