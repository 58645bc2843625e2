// The program's routines on odd input and failing calls, against the simulated machine
// and the real one: what stays, what goes, and what the user is told.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "backend.h"
#include "kit/app.h"
#include "platform/change_gate.h"
#include "platform/common.h"
#include "platform/registry_access.h"
#include "platform/service_control.h"
#include "platform/text.h"
#include "ui/headless/headless_ui.h"

namespace bt::conformance {
namespace {

struct App {
  explicit App(Backend& b)
      : gate(b.machine(), RegistryLayout{b.host64(), b.process32()}), app(gate, session, ui) {
    session.registryView = RegistryView::For(b.host64());
  }
  // The critical messages, sorted: a real folder lists its entries in no fixed order.
  std::vector<std::string> Criticals() const {
    std::vector<std::string> out;
    for (const auto& d : ui.dialogs) {
      EXPECT_EQ(d.request.icon, MsgIcon::Critical) << d.request.text;
      out.push_back(d.request.text);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  Session session;
  HeadlessUi ui;
  ChangeGate gate;
  AppContext app;
};

bool Exists(Files& files, const std::string& path) {
  std::uint32_t attrs = 0;
  return files.GetAttributes(path, &attrs) == kOk;
}

Status Put(Files& files, const std::string& path, std::uint32_t attrs = 0) {
  if (Status s = files.WriteFile(path, "x"); s != kOk) return s;
  return attrs ? files.SetAttributes(path, attrs) : kOk;
}

TEST(FaultConformance, FolderDeleteKeepsWhatCannotGoAndNamesIt) {
  Backend b;
  Files& files = b.machine().files;
  const std::string work = b.scratchFolder + "\\work";
  const std::string ro = work + "\\ro.tmp", busy = work + "\\busy.tmp";
  const std::string hidden = work + "\\hidden.tmp";
  const std::string japanese = work + "\\\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.tmp";
  const std::string cyrillic = work + "\\\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.tmp";
  const std::string longDir = work + "\\" + std::string(150, 'd');
  const std::string deep = longDir + "\\" + std::string(150, 'e') + "\\deep.tmp";
  ASSERT_GT(deep.size(), 260u);
  for (const std::string& folder : {work, longDir, longDir + "\\" + std::string(150, 'e'), work + "\\tree",
                                    work + "\\tree\\a", work + "\\tree\\a\\empty"})
    ASSERT_EQ(files.CreateFolder(folder), kOk) << folder;
  ASSERT_EQ(Put(files, ro, kAttrReadOnly), kOk);
  ASSERT_EQ(Put(files, hidden, kAttrHidden | kAttrSystem), kOk);
  ASSERT_EQ(Put(files, busy), kOk);
  ASSERT_EQ(Put(files, japanese), kOk);
  ASSERT_EQ(Put(files, cyrillic), kOk);
  ASSERT_EQ(Put(files, deep), kOk);
  ASSERT_EQ(Put(files, work + "\\tree\\a\\leaf.tmp"), kOk);
  auto held = b.HoldOpen(busy);
  ASSERT_TRUE(held->held());

  App a(b);
  EXPECT_FALSE(FolderDelete(a.app, work, false, true));
  for (const std::string& gone : {hidden, japanese, cyrillic, longDir, work + "\\tree"})
    EXPECT_FALSE(Exists(files, gone)) << gone;
  EXPECT_TRUE(Exists(files, ro));
  EXPECT_TRUE(Exists(files, busy));
  EXPECT_TRUE(Exists(files, work)) << "the folder stays while something is in it";
  std::vector<std::string> expected = {busy + ": Permission denied (the file is in use)",
                                       ro + ": Permission denied", work + ": The folder is not empty"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(a.Criticals(), expected);
}

// Under Wine the junctions are Unix symbolic links planted by scripts/wine-tests.sh
// (Backend::junctionFolder): the walk never enters them there either, but Wine's
// RemoveDirectoryW acts on the folder a link points to, so the links stay.
TEST(FaultConformance, FolderDeleteRemovesJunctionsNotTheirTargets) {
  Backend b;
  Files& files = b.machine().files;
  const std::string work = b.junctionFolder + "\\work", keep = b.junctionFolder + "\\keep";
  ASSERT_EQ(b.EnsureFolder(b.junctionFolder), kOk);
  ASSERT_EQ(b.EnsureFolder(work), kOk);
  ASSERT_EQ(b.EnsureFolder(keep), kOk);
  ASSERT_EQ(Put(files, keep + "\\precious.txt"), kOk);
  ASSERT_EQ(Put(files, work + "\\junk.tmp"), kOk);
  ASSERT_EQ(b.MakeJunction(work + "\\planted", keep), kOk);
  ASSERT_EQ(b.EnsureFolder(work + "\\loop"), kOk);
  ASSERT_EQ(b.MakeJunction(work + "\\loop\\back", work), kOk);  // a walk that follows it never ends

  App a(b);
  const bool wine = RunningOnWine();
  EXPECT_EQ(FolderDelete(a.app, work, true, true), !wine);
  EXPECT_TRUE(Exists(files, keep + "\\precious.txt"));
  EXPECT_FALSE(Exists(files, work + "\\junk.tmp"));
  EXPECT_TRUE(Exists(files, work));
  if (wine) {
    // Both links lead to folders with something in them: "not empty", and so is the
    // folder that keeps one.
    std::vector<std::string> expected = {work + "\\loop\\back: The folder is not empty",
                                         work + "\\loop: The folder is not empty",
                                         work + "\\planted: The folder is not empty"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(a.Criticals(), expected);
    EXPECT_TRUE(Exists(files, work + "\\planted"));
  } else {
    EXPECT_FALSE(Exists(files, work + "\\planted"));
    EXPECT_FALSE(Exists(files, work + "\\loop"));
    EXPECT_TRUE(a.Criticals().empty());
  }
}

// Answers every call with a refusal and forwards none: whatever the routine asked,
// nothing on the machine is touched, and the count shows whether it asked at all.
class NoFiles final : public Files {
 public:
  int calls = 0;
  Status Find(std::string_view, std::vector<FileEntry>*) override { return Refuse(); }
  Status GetAttributes(std::string_view, std::uint32_t*) override { return Refuse(); }
  Status SetAttributes(std::string_view, std::uint32_t) override { return Refuse(); }
  Status DeleteFile(std::string_view) override { return Refuse(); }
  Status CreateFolder(std::string_view) override { return Refuse(); }
  Status RemoveFolder(std::string_view) override { return Refuse(); }
  Status ReadFile(std::string_view, std::string*) override { return Refuse(); }
  Status WriteFile(std::string_view, std::string_view) override { return Refuse(); }
  std::optional<std::string> GetEnv(std::string_view) override { return ++calls, std::nullopt; }
  std::string WindowsFolder() override { return ++calls, std::string(); }
  std::string ProgramFolder() override { return ++calls, std::string(); }
  std::vector<DriveInfo> Drives() override { return ++calls, std::vector<DriveInfo>(); }
  char CurrentDrive() override { return ++calls, 'C'; }

 private:
  Status Refuse() { return ++calls, kAccessDenied; }
};

TEST(FaultConformance, FolderDeleteRefusesRootsBeforeAnyFileCall) {
  Backend b;
  Machine& real = b.machine();
  NoFiles none;
  ChangeGate gate({real.registry, real.services, real.wmi, real.shell, none, real.firewall, real.facts, real.sound,
                   real.help},
                  RegistryLayout{b.host64(), b.process32()});
  Session session;
  HeadlessUi ui;
  AppContext app(gate, session, ui);
  for (const char* path : {"", "  ", "\\", "/", "C:", "C:\\", "c:/", "C:\\\\", " C:\\ ", "\\\\?\\C:\\",
                           "\\\\.\\C:", "\\\\?\\Volume{00000000-0000-0000-0000-000000000000}\\",
                           "\\\\server\\share", "\\\\server\\share\\", "\\\\?\\UNC\\server\\share",
                           "C:\\Windows\\..", "C:\\Windows\\..\\", "C:\\.", "C:\\Temp\\..\\.."}) {
    for (bool contentOnly : {true, false}) {
      SCOPED_TRACE(testing::Message() << '"' << path << '"' << (contentOnly ? ", content only" : ""));
      EXPECT_FALSE(FolderDelete(app, path, contentOnly, true));
      EXPECT_EQ(none.calls, 0);
    }
  }
  EXPECT_TRUE(ui.dialogs.empty());
  // The spy itself is sound: a folder the routine accepts is asked about.
  EXPECT_TRUE(FolderDelete(app, b.scratchFolder + "\\absent", true, true));
  EXPECT_GT(none.calls, 0);
}

TEST(FaultConformance, RegistryValuesOfOddTypesAndSizes) {
  Backend b;
  Registry& reg = b.machine().registry;
  std::vector<std::uint8_t> garbage;
  for (int i = 0; i < 300; ++i) garbage.push_back(static_cast<std::uint8_t>(i * 37 + 11));
  const std::string unread(kRegStringBuffer, '\0');  // the buffer, untouched
  struct Row {
    const char* name;
    RegValue stored;
    std::uint32_t dword;
    std::string text;
    Status status;
  };
  const Row rows[] = {
      {"text where a number is read", Sz("12"), 0x3231, "12", kOk},
      {"number of 3 bytes", RegValue{kRegDword, {1, 2, 3}}, 0x030201, "\x01\x02", kOk},
      {"number of 8 bytes", RegValue{11, {1, 0, 0, 0, 1, 0, 0, 0}}, 0, std::string("\x01\0\0\0\x01\0\0", 7), kOk},
      {"254 characters", Sz(std::string(254, 'a')), 0, std::string(254, 'a'), kOk},
      {"255 characters", Sz(std::string(255, 'a')), 0, unread, kMoreData},
      {"2000 characters", Sz(std::string(2000, 'a')), 0, unread, kMoreData},
      {"binary garbage", RegValue{kRegBinary, garbage}, 0, unread, kMoreData},
  };
  {
    RegKey key;
    ASSERT_EQ(OpenKey(reg, ToRaw(Hive::CurrentUser), b.scratchKeyPath, kKeySetValue, &key), kOk);
    for (const auto& r : rows) ASSERT_EQ(reg.SetValue(key.get(), r.name, r.stored), kOk) << r.name;
  }
  RegistryView view = RegistryView::For(b.host64());
  RegistryAccess ra(reg, view);
  RegKey key;
  ASSERT_EQ(OpenKey(reg, ToRaw(Hive::CurrentUser), b.scratchKeyPath, kKeyQueryValue, &key), kOk);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(ra.ReadRegDword(Hive::CurrentUser, b.scratchKeyPath, r.name), r.dword);
    RegStringRead s = ra.ReadRegStringEx(Hive::CurrentUser, b.scratchKeyPath, r.name);
    EXPECT_EQ(s.text, r.text);
    EXPECT_EQ(s.status, r.status);
    RegValue now;
    ASSERT_EQ(reg.QueryValue(key.get(), r.name, &now), kOk);
    EXPECT_EQ(now, r.stored) << "reading changes nothing";
  }
  // Windows takes value names of up to 16383 characters.
  const std::string longName(2000, 'n');
  EXPECT_EQ(ra.TryWriteRegDword(Hive::CurrentUser, b.scratchKeyPath, longName, 5), kOk);
  EXPECT_EQ(ra.ReadRegDword(Hive::CurrentUser, b.scratchKeyPath, longName), 5u);
  EXPECT_EQ(ra.ReadRegDword(Hive::CurrentUser, b.scratchKeyPath, std::string(1999, 'n')), 0u);
}

// A real service passes through the pending states; give it time to settle.
std::string QuerySettled(ServiceControl& sc, const std::string& wanted) {
  std::string state;
  for (int i = 0; i < 200 && (state = sc.QueryService()) != wanted; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  return state;
}

TEST(FaultConformance, ServiceControlOnItsOwnAndAMissingService) {
  Backend b;
  ServiceControl sc(b.machine().services);
  sc.ServiceName = b.InstallTestService();
  sc.StopService();
  EXPECT_EQ(sc.LastStatus(), kServiceNotActive);
  EXPECT_EQ(sc.QueryService(), "Stopped");
  sc.StartService();
  EXPECT_EQ(sc.LastStatus(), kOk);
  EXPECT_EQ(QuerySettled(sc, "Started"), "Started");
  sc.StartService();
  EXPECT_EQ(sc.LastStatus(), kServiceAlreadyRunning);

  const std::string own = sc.ServiceName;
  sc.ServiceName = "BrisktuneNoSuchService";
  EXPECT_EQ(sc.QueryService(), "Not Installed");
  EXPECT_EQ(sc.LastStatus(), kServiceDoesNotExist);
  sc.StartService();
  EXPECT_EQ(sc.LastStatus(), kServiceDoesNotExist);
  sc.SetStartType(4);
  EXPECT_EQ(sc.LastStatus(), kServiceDoesNotExist);
  sc.StopService();
  EXPECT_EQ(sc.LastStatus(), kServiceDoesNotExist);

  // The caller carries on with the next service.
  sc.ServiceName = own;
  EXPECT_EQ(sc.QueryService(), "Started");
  sc.StopService();
  EXPECT_EQ(sc.LastStatus(), kOk);
  EXPECT_EQ(QuerySettled(sc, "Stopped"), "Stopped");
}

TEST(FaultConformance, WmiMissingClassesAndProperties) {
  Backend b;
  std::unique_ptr<WmiConnection> c;
  ASSERT_EQ(b.machine().wmi.Connect("winmgmts:{impersonationLevel=impersonate}!\\\\.\\root\\cimv2", &c), kS_OK);
  WmiObject out("untouched");
  EXPECT_EQ(c->ExecMethod("Win32_BrisktuneAbsent", "Go", {}, &out), kWbemInvalidClass);
  EXPECT_EQ(out.ClassName(), "untouched");
  std::vector<WmiObject> rows;
  HResult hr = c->ExecQuery("Select * from Win32_BrisktuneAbsent", &rows);
  // Windows names the class. Wine (a gap) and the simulated machine (rows, no class
  // definitions) answer as for a class without instances.
  const HResult absent = kWin32Backend && !RunningOnWine() ? kWbemInvalidClass : kS_OK;
  EXPECT_EQ(hr, absent) << std::hex << hr;
  EXPECT_TRUE(rows.empty());

  // An out parameter left unset comes back null; a name the method lacks is missing.
  ASSERT_EQ(b.machine().wmi.Connect("winmgmts:{impersonationLevel=impersonate}!\\\\.\\root\\default:StdRegProv", &c),
            kS_OK);
  ASSERT_EQ(c->ExecMethod("StdRegProv", "GetStringValue",
                          {{"hDefKey", std::int64_t{0x80000001}},
                           {"sSubKeyName", b.scratchKeyPath},
                           {"sValueName", std::string("Absent")}},
                          &out),
            kS_OK);
  std::optional<WmiValue> returned = out.Get("ReturnValue");
  ASSERT_TRUE(returned && std::holds_alternative<std::int64_t>(*returned));
  EXPECT_EQ(std::get<std::int64_t>(*returned), kFileNotFound);
  EXPECT_FALSE(out.Get("sNoSuchValue").has_value());
  ASSERT_TRUE(out.Get("sValue").has_value());
  WINE_TODO(*out.Get("sValue"), WmiValue(std::string()),
            "StdRegProv.GetStringValue gives an empty text, not null, for a missing value");
  EXPECT_TRUE(std::holds_alternative<WmiNull>(*out.Get("sValue")))
      << "kind " << out.Get("sValue")->index() << ": " << WmiValueToText(*out.Get("sValue"));
  EXPECT_EQ(WmiValueToText(*out.Get("sValue")), "");
}

}  // namespace
}  // namespace bt::conformance
