// WMI through its monikers: queries, instances, typed properties and method calls.
#include "backend.h"
#include "platform/text.h"

namespace bt::conformance {
namespace {

// Checks the WMI seam through monikers on whichever backend is built: row queries and class
// enumeration with typed property lookup, service rows that follow changes made through the
// service manager, the error codes for absent classes and methods, and StdRegProv calls that read,
// delete, list and write registry data. A test connects with Connect, runs ExecQuery, InstancesOf
// or ExecMethod on the connection, and reads results through As, which yields a value only when
// the property holds the requested variant alternative. The processor and operating-system tests
// first seed rows with AddWmiRow.
constexpr const char* kCimv2 = "winmgmts:{impersonationLevel=impersonate}!\\\\.\\root\\cimv2";
constexpr const char* kRegProv = "winmgmts:{impersonationLevel=impersonate}!\\\\.\\root\\default:StdRegProv";

// Uses EXPECT rather than ASSERT because gtest's fatal assertions need a void function; callers
// stop with ASSERT_TRUE on the result when connecting fails.
std::unique_ptr<WmiConnection> Connect(Backend& b, const char* moniker) {
  std::unique_ptr<WmiConnection> c;
  HResult hr = b.machine().wmi.Connect(moniker, &c);
  EXPECT_EQ(hr, kS_OK) << moniker;
  return c;
}

// The property as the given type; nullopt when absent or of another type.
template <class T>
std::optional<T> As(const WmiObject& o, std::string_view name) {
  // WmiValue is a variant, so a property stored as an int64 but asked for as std::string gives
  // nullopt, not a conversion.
  std::optional<WmiValue> v = o.Get(name);
  if (!v || !std::holds_alternative<T>(*v)) return std::nullopt;
  return std::get<T>(*v);
}

TEST(Wmi, ProcessorRowsCarryTypedProperties) {
  Backend b;
  // Except for Architecture, the checks below test types and ranges rather than these literals, so
  // they also hold for a processor row the machine itself reports.
  WmiObject seed("Win32_Processor");
  seed.Put("Name", std::string("Conformance CPU"));
  seed.Put("Architecture", std::int64_t{9});
  seed.Put("NumberOfLogicalProcessors", std::int64_t{2});
  seed.Put("Manufacturer", std::string("Example"));
  b.AddWmiRow("Win32_Processor", seed);

  auto c = Connect(b, kCimv2);
  ASSERT_TRUE(c);
  std::vector<WmiObject> rows;
  ASSERT_EQ(c->ExecQuery("Select * from Win32_Processor", &rows), kS_OK);
  // Only the first row is examined; a machine may report more than one processor.
  ASSERT_GE(rows.size(), 1u);
  const WmiObject& cpu = rows[0];
  EXPECT_TRUE(IEquals(cpu.ClassName(), "Win32_Processor")) << cpu.ClassName();
  auto name = As<std::string>(cpu, "name");  // names ignore case
  ASSERT_TRUE(name);
  EXPECT_FALSE(name->empty());
  auto arch = As<std::int64_t>(cpu, "Architecture");  // uint16
  ASSERT_TRUE(arch);
  EXPECT_EQ(*arch, b.host64() ? 9 : 0);  // the machine's, whatever the program's own
  auto logical = As<std::int64_t>(cpu, "NumberOfLogicalProcessors");  // uint32
  ASSERT_TRUE(logical);
  EXPECT_GE(*logical, 1);
  // An unknown property is absent, not an empty value.
  EXPECT_FALSE(cpu.Get("NoSuchProperty").has_value());
}

// uint64 travels through COM as decimal text; the program gets an integer. Date-times
// stay text for ParseWmiDateTime.
TEST(Wmi, SixtyFourBitIntegersAndDateTimes) {
  Backend b;
  WmiObject os("Win32_OperatingSystem");
  os.Put("TotalVisibleMemorySize", std::int64_t{24683604});
  os.Put("InstallDate", std::string("20080601120000.000000+060"));
  os.Put("Version", std::string("6.0.6002"));
  b.AddWmiRow("Win32_OperatingSystem", os);
  WmiObject mem("Win32_PhysicalMemory");
  // 8589934592 is 2^33, beyond 32 bits, so this row checks the int64 path the comment above
  // describes.
  mem.Put("Capacity", std::int64_t{8589934592});
  b.AddWmiRow("Win32_PhysicalMemory", mem);

  auto c = Connect(b, kCimv2);
  ASSERT_TRUE(c);
  std::vector<WmiObject> rows;
  ASSERT_EQ(c->ExecQuery("Select * from Win32_OperatingSystem", &rows), kS_OK);
  ASSERT_EQ(rows.size(), 1u);
  auto total = As<std::int64_t>(rows[0], "TotalVisibleMemorySize");
  ASSERT_TRUE(total);
  EXPECT_GT(*total, 0);
  auto installed = As<std::string>(rows[0], "InstallDate");
  ASSERT_TRUE(installed);
  // ParseWmiDateTime takes the text form; a failed parse or a year before 1990 fails the test.
  auto when = ParseWmiDateTime(*installed);
  ASSERT_TRUE(when) << *installed;
  EXPECT_GE(when->year, 1990);
  auto version = As<std::string>(rows[0], "Version");
  ASSERT_TRUE(version);
  // The version only needs a dot, since its digits differ from machine to machine.
  EXPECT_NE(version->find('.'), std::string::npos) << *version;

  ASSERT_EQ(c->InstancesOf("Win32_PhysicalMemory", &rows), kS_OK);
  ASSERT_GE(rows.size(), 1u);
  auto capacity = As<std::int64_t>(rows[0], "Capacity");
  ASSERT_TRUE(capacity);
  EXPECT_GT(*capacity, 0);
}

TEST(Wmi, ServiceRowsFollowTheManager) {
  Backend b;
  // The freshly installed test service is stopped with a manual start, as the first query expects.
  const std::string name = b.InstallTestService();
  auto c = Connect(b, kCimv2);
  ASSERT_TRUE(c);
  const std::string wql = "Select * from Win32_Service Where Name = '" + name + "'";
  std::vector<WmiObject> rows;
  ASSERT_EQ(c->ExecQuery(wql, &rows), kS_OK);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(As<std::string>(rows[0], "State"), "Stopped");
  EXPECT_EQ(As<std::string>(rows[0], "StartMode"), "Manual");
  EXPECT_NE(rows[0].Path().find(name), std::string::npos) << rows[0].Path();

  ASSERT_EQ(b.machine().services.SetStartType(name, kStartDisabled), kOk);
  // A second query on the same connection must show the start type changed through the service
  // manager, not an earlier copy.
  ASSERT_EQ(c->ExecQuery(wql, &rows), kS_OK);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(As<std::string>(rows[0], "StartMode"), "Disabled");

  std::vector<WmiObject> all;
  ASSERT_EQ(c->InstancesOf("Win32_Service", &all), kS_OK);
  int found = 0;
  for (const auto& row : all)
    if (As<std::string>(row, "Name") == name) ++found;
  EXPECT_EQ(found, 1);
}

TEST(Wmi, AbsentClassQueriesGiveNoRows) {
  Backend b;
  auto c = Connect(b, kCimv2);
  ASSERT_TRUE(c);
  std::vector<WmiObject> rows;
  HResult hr = c->ExecQuery("Select * from Win32_BrisktuneNoSuchClass", &rows);
  // Whatever the result code, an absent class gives no rows.
  EXPECT_TRUE(rows.empty());
  if (!kWin32Backend) {
    // The simulated machine holds rows, not class definitions: an unknown class is one
    // without instances.
    EXPECT_EQ(hr, kS_OK) << std::hex << hr;
    return;
  }
  WINE_TODO(hr, kS_OK, "a query on an absent class answers with no rows, not WBEM_E_INVALID_CLASS");
  EXPECT_EQ(hr, kWbemInvalidClass) << std::hex << hr;  // Windows names the class
}

TEST(Wmi, MethodOnMissingClassOrMethodIsReportedAsSuch) {
  Backend b;
  auto c = Connect(b, kCimv2);
  ASSERT_TRUE(c);
  // out starts with a distinctive class name so the last check can show that the failed calls left
  // it untouched.
  WmiObject out("untouched");
  EXPECT_EQ(c->ExecMethod("Win32_BrisktuneNoSuchClass", "Go", {}, &out), kWbemInvalidClass);
  // A path naming an instance of an absent class fails the same way as the bare class name.
  EXPECT_EQ(c->ExecMethod("Win32_BrisktuneNoSuchClass.Name=\"x\"", "Go", {}, &out), kWbemInvalidClass);
  EXPECT_EQ(c->ExecMethod("Win32_Service.Name=\"Spooler\"", "BrisktuneNoSuchMethod", {}, &out),
            kWbemInvalidMethod);
  EXPECT_EQ(out.ClassName(), "untouched");
}

TEST(Wmi, MonikerNamingAMissingClassFails) {
  Backend b;
  std::unique_ptr<WmiConnection> c;
  // A moniker may name a class after the namespace; when that class does not exist the connect
  // fails and leaves no connection.
  EXPECT_FALSE(Succeeded(b.machine().wmi.Connect(
      "winmgmts:{impersonationLevel=impersonate}!root/default:BrisktuneNoSuchClass", &c)));
  EXPECT_EQ(c, nullptr);
}

TEST(Wmi, BackupPrivilegeMonikerConnects) {
  Backend b;
  // The (Backup) entry asks for a privilege inside the moniker; the connection must still serve
  // ordinary enumeration.
  auto c = Connect(b, "winmgmts:{impersonationLevel=impersonate,(Backup)}!\\\\.\\root\\cimv2");
  ASSERT_TRUE(c);
  std::vector<WmiObject> rows;
  EXPECT_EQ(c->InstancesOf("Win32_Service", &rows), kS_OK);
}

// StdRegProv: arguments in (hive as a number, texts), results out (texts and lists).
TEST(Wmi, RegistryProviderReadsDeletesAndListsKeys) {
  Backend b;
  Registry& reg = b.machine().registry;
  {
    // The setup sits in a block so the RegKey objects end before the provider is used; Alpha is
    // the only subkey left when EnumKey runs at the end.
    RegKey k;
    ASSERT_EQ(OpenKey(reg, ToRaw(Hive::CurrentUser), b.scratchKeyPath, kKeyAllAccess, &k), kOk);
    ASSERT_EQ(reg.SetValue(k.get(), "Greeting", Sz("hello")), kOk);
    RegKey sub;
    ASSERT_EQ(CreateKey(reg, ToRaw(Hive::CurrentUser), b.scratchKeyPath + "\\Alpha", kKeyAllAccess, &sub), kOk);
  }
  auto c = Connect(b, kRegProv);
  ASSERT_TRUE(c);
  // 0x80000001 is the provider's number for the current-user hive, the hive the keys above were
  // created in.
  const WmiValue hive = std::int64_t{0x80000001};

  WmiObject out;
  ASSERT_EQ(c->ExecMethod("StdRegProv", "GetStringValue",
                          {{"hDefKey", hive}, {"sSubKeyName", b.scratchKeyPath}, {"sValueName", std::string("Greeting")}},
                          &out),
            kS_OK);
  // ReturnValue 0 is the provider's own success, separate from the call's HResult.
  EXPECT_EQ(As<std::int64_t>(out, "ReturnValue"), std::int64_t{0});
  EXPECT_EQ(As<std::string>(out, "sValue"), "hello");

  ASSERT_EQ(c->ExecMethod("StdRegProv", "GetStringValue",
                          {{"hDefKey", hive}, {"sSubKeyName", b.scratchKeyPath}, {"sValueName", std::string("Nope")}},
                          &out),
            kS_OK);
  // A missing value still gives S_OK for the call, and the failure shows only as a nonzero
  // ReturnValue; value_or(0) makes an absent ReturnValue fail the check too.
  EXPECT_NE(As<std::int64_t>(out, "ReturnValue").value_or(0), 0);

  {
    RegKey doomed;
    ASSERT_EQ(CreateKey(reg, ToRaw(Hive::CurrentUser), b.scratchKeyPath + "\\Doomed", kKeyAllAccess, &doomed), kOk);
  }
  // Doomed has no subkeys, so DeleteKey can remove it, and opening it afterwards must find
  // nothing.
  ASSERT_EQ(c->ExecMethod("StdRegProv", "DeleteKey", {{"hDefKey", hive}, {"sSubKeyName", b.scratchKeyPath + "\\Doomed"}},
                          &out),
            kS_OK);
  EXPECT_EQ(As<std::int64_t>(out, "ReturnValue"), std::int64_t{0});
  RegKey gone;
  EXPECT_EQ(OpenKey(reg, ToRaw(Hive::CurrentUser), b.scratchKeyPath + "\\Doomed", kKeyQueryValue, &gone),
            kFileNotFound);

  ASSERT_EQ(c->ExecMethod("StdRegProv", "EnumKey", {{"hDefKey", hive}, {"sSubKeyName", b.scratchKeyPath}}, &out),
            kS_OK);
  EXPECT_EQ(As<std::int64_t>(out, "ReturnValue"), std::int64_t{0});
  // Doomed was deleted above, so exactly one name remains.
  EXPECT_EQ(As<WmiTexts>(out, "sNames"), WmiTexts{"Alpha"});
}

TEST(Wmi, RegistryProviderWritesBinaryData) {
  Backend b;
  auto c = Connect(b, kRegProv);
  ASSERT_TRUE(c);
  WmiObject out;
  // The bytes include 0x00 and 0xFF, the two ends of the byte range.
  const WmiBytes bytes{0x00, 0x01, 0xFE, 0xFF};
  const HResult hr = c->ExecMethod("StdRegProv", "SetBinaryValue",
                                   {{"hDefKey", std::int64_t{0x80000001}},
                                    {"sSubKeyName", b.scratchKeyPath},
                                    {"sValueName", std::string("Bin")},
                                    {"uValue", bytes}},
                                   &out);
  WINE_TODO(hr, kWbemInvalidMethod, "StdRegProv has no SetBinaryValue method");
  // On Windows the method must succeed, and the value read back must carry the binary type and the
  // same four bytes.
  ASSERT_EQ(hr, kS_OK) << std::hex << hr;
  EXPECT_EQ(As<std::int64_t>(out, "ReturnValue"), std::int64_t{0});
  Registry& reg = b.machine().registry;
  RegKey k;
  ASSERT_EQ(OpenKey(reg, ToRaw(Hive::CurrentUser), b.scratchKeyPath, kKeyQueryValue, &k), kOk);
  RegValue v;
  ASSERT_EQ(reg.QueryValue(k.get(), "Bin", &v), kOk);
  EXPECT_EQ(v, (RegValue{kRegBinary, bytes}));
}

}  // namespace
}  // namespace bt::conformance
