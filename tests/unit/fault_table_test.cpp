// What the program does on odd input and failing calls: one test per row, each showing
// that nothing is lost and that the user is told what a user needs to know.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/app.h"
#include "platform/change_gate.h"
#include "platform/common.h"
#include "platform/registry_access.h"
#include "platform/service_control.h"
#include "platform/sim/sim_machine.h"
#include "platform/text.h"
#include "ui/headless/headless_ui.h"

namespace bt {
namespace {

// Builds one simulated machine behind a ChangeGate, with a headless UI that records dialogs
// instead of showing them, and an AppContext over the gate, session and UI. Members are built in
// declaration order, so `m` and `app` depend on `sim` and `gate` above them. SetUp then picks the
// registry view from `RegistryView::For(true)` before any test body reads it.
struct Faults : ::testing::Test {
  sim::SimMachine sim{true};
  ChangeGate gate{sim.machine(), RegistryLayout{true, true}};
  Machine& m = gate.machine();
  Session session;
  HeadlessUi ui;
  AppContext app{gate, session, ui};
  void SetUp() override { session.registryView = RegistryView::For(true); }
};

// The same key given two ways: relative to a hive for RegistryAccess, and with its `HKCU` prefix
// for the sim's path calls.
constexpr const char* kKey = "Software\\Fault";
constexpr const char* kFull = "HKCU\\Software\\Fault";

TEST_F(Faults, RegistryValuesOfTheWrongTypeOrSize) {
  ASSERT_EQ(sim.registry.CreateKeyPath(kFull), kOk);
  // Each row stores one value, then gives the DWORD the read must return and whether the string
  // read must report the text as whole.
  struct Row {
    const char* name;
    RegValue value;
    std::uint32_t dword;
    bool textWhole;
  };
  std::vector<std::uint8_t> garbage;
  // 300 bytes, each the low byte of i*37. This is longer than the text rows that still read whole.
  for (int i = 0; i < 300; ++i) garbage.push_back(static_cast<std::uint8_t>(i * 37));
  // The "number of 3 bytes" row shows the byte order: the bytes 1, 2, 3 are read low byte first
  // and give 0x030201. The text rows mark the limit: 253 and 254 characters plus the terminator
  // (254 and 255 bytes) read whole, while 256 bytes or more come back cut short.
  const Row rows[] = {
      {"text where a number is expected", RegValue{kRegSz, ToRegSz("12")}, 0x3231, true},
      {"number of 3 bytes", RegValue{kRegDword, {1, 2, 3}}, 0x030201, true},
      {"number of 8 bytes", RegValue{kRegBinary, {1, 0, 0, 0, 1, 0, 0, 0}}, 0, true},
      {"254 bytes of text", RegValue{kRegSz, ToRegSz(std::string(253, 'a'))}, 0, true},
      {"255 bytes of text", RegValue{kRegSz, ToRegSz(std::string(254, 'a'))}, 0, true},
      {"256 bytes of text", RegValue{kRegSz, ToRegSz(std::string(255, 'a'))}, 0, false},
      {"2000 bytes of text", RegValue{kRegSz, ToRegSz(std::string(1999, 'a'))}, 0, false},
      {"binary garbage", RegValue{kRegBinary, garbage}, 0, false},
      {"odd-sized text", RegValue{kRegSz, {'a', 0, 'b'}}, 0x61, true},
      {"multi-text", RegValue{kRegMultiSz, ToRegMultiSz({"a", "b"})}, 0, true},
  };
  // Reads go through the machine's registry with the session's view, while the rows are written
  // straight into the sim. A value is thus seen the way the program would see it.
  RegistryAccess ra(m.registry, session.registryView);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // Each row overwrites nothing, because every row has its own value name. The final check can
    // then compare against exactly what this row stored.
    ASSERT_EQ(sim.registry.SetValuePath(kFull, r.name, r.value), kOk);
    EXPECT_EQ(ra.ReadRegDword(Hive::CurrentUser, kKey, r.name), r.dword);
    RegStringRead s = ra.ReadRegStringEx(Hive::CurrentUser, kKey, r.name);
    EXPECT_EQ(s.Whole(), r.textWhole);
    EXPECT_LE(s.text.size(), 2 * kRegStringBuffer);  // never more than the buffer holds
    EXPECT_EQ(sim.registry.GetValuePath(kFull, r.name), r.value);  // reading changes nothing
  }
  // A value name of 2000 characters is stored and read like any other.
  const std::string longName(2000, 'n');
  ra.WriteRegDword(Hive::CurrentUser, kKey, longName, 5);
  EXPECT_EQ(ra.ReadRegDword(Hive::CurrentUser, kKey, longName), 5u);
  // Every read and write above, including the failed and truncated ones, must have closed the
  // handles it opened.
  EXPECT_EQ(sim.registry.OpenHandles(), 0u);
}

TEST_F(Faults, ServicesThatRefuseOrAreMissing) {
  // The service is installed set to start automatically and, going by the query below, running.
  sim.services.Install("Stubborn", "Stubborn", kStartAuto, true);
  // The sim now refuses Stop and Config calls on this service. Stopping it and changing its start
  // type both fail while it keeps running.
  sim.services.Refuse("Stubborn", sim::SimServices::Call::Stop);
  sim.services.Refuse("Stubborn", sim::SimServices::Call::Config);
  ServiceControl sc(m.services);
  sc.ServiceName = "Stubborn";
  sc.StopService();
  EXPECT_EQ(sc.LastStatus(), kAccessDenied);
  // SetStartType gives no result of its own. The query after it shows that the refused change left
  // the service as it was.
  sc.SetStartType(4);
  EXPECT_EQ(sc.QueryService(), "Started");  // nothing changed, and the caller can see it
  // A name with no installed service: starting it reports the missing service, and the query says
  // so in words.
  sc.ServiceName = "Missing";
  sc.StartService();
  EXPECT_EQ(sc.LastStatus(), kServiceDoesNotExist);
  EXPECT_EQ(sc.QueryService(), "Not Installed");

  // From here the service manager itself refuses access. A query can then no longer learn the
  // state, and it must not answer "Started".
  sim.services.RefuseManager();
  sc.ServiceName = "Stubborn";
  EXPECT_NE(sc.QueryService(), "Started");  // unknown is never reported as running
  // CheckWMI retargets the same ServiceControl at winmgmt. The name and the access-denied status
  // it leaves behind are what its caller inspects.
  CheckWMI(sc);  // returns to its caller, who can still see that it could not start the service
  EXPECT_EQ(sc.ServiceName, "winmgmt");
  EXPECT_EQ(sc.LastStatus(), kAccessDenied);
}

TEST_F(Faults, WmiUnavailableMissingOrOdd) {
  std::unique_ptr<WmiConnection> c;
  // While WMI is unavailable, Connect fails; it does not hand back a connection.
  sim.wmi.SetUnavailable(true);
  EXPECT_FALSE(Succeeded(m.wmi.Connect("winmgmts:\\\\.\\root\\cimv2", &c)));
  sim.wmi.SetUnavailable(false);
  // Connect is retried with WMI available and winmgmt installed, and it must succeed before the
  // queries below use `c`.
  sim.services.Install("winmgmt", "Windows Management Instrumentation", kStartAuto, true);
  ASSERT_TRUE(Succeeded(m.wmi.Connect("winmgmts:\\\\.\\root\\cimv2", &c)));
  std::vector<WmiObject> rows;
  EXPECT_TRUE(Succeeded(c->ExecQuery("Select * from Win32_Fan", &rows)));  // absent class: no rows
  EXPECT_TRUE(rows.empty());
  // A query with no property list or class is malformed and fails, unlike the well-formed query on
  // an absent class above.
  EXPECT_FALSE(Succeeded(c->ExecQuery("Select from", &rows)));
  WmiObject out;
  EXPECT_EQ(c->ExecMethod("Win32_NoSuchClass", "Frob", {}, &out), kWbemInvalidClass);

  // A hand-built row: one date with letters where digits belong, and one property holding an
  // explicit null.
  WmiObject row("Win32_BIOS");
  row.Put("ReleaseDate", WmiValue{std::string("2008xx01000000.000000+000")});
  row.Put("SerialNumber", WmiValue{WmiNull{}});
  EXPECT_FALSE(row.Get("Manufacturer").has_value());  // missing is not null
  // Property names are looked up ignoring case, so "serialnumber" finds "SerialNumber".
  ASSERT_TRUE(row.Get("serialnumber").has_value());
  EXPECT_TRUE(std::holds_alternative<WmiNull>(*row.Get("serialnumber")));
  EXPECT_EQ(WmiValueToText(*row.Get("SerialNumber")), "");
  EXPECT_FALSE(ParseWmiDateTime(std::get<std::string>(*row.Get("ReleaseDate"))).has_value());
  // The date has month 13 and day 45 in the yyyymmdd part, so the parse is refused even though
  // every character is a digit.
  EXPECT_FALSE(ParseWmiDateTime("20081345000000.000000+000").has_value());
  EXPECT_FALSE(ParseWmiDateTime("").has_value());
}

TEST_F(Faults, FolderDeleteOnHostileTrees) {
  // Two 150-character folder levels put the path past 260 characters, as the check below confirms.
  const std::string longDir = "C:\\Temp\\" + std::string(150, 'd') + "\\" + std::string(150, 'e');
  ASSERT_EQ(sim.files.AddFile("C:\\Keep\\precious.txt", "x"), kOk);
  // Three files the delete has to deal with: a read-only one, a hidden system one, and one created
  // with the extra `true` flag. Going by the dialogs below, that flag leaves the file in use.
  ASSERT_EQ(sim.files.AddFile("C:\\Temp\\ro.tmp", "x", std::nullopt, kAttrReadOnly), kOk);
  ASSERT_EQ(sim.files.AddFile("C:\\Temp\\hidden.tmp", "x", std::nullopt, kAttrHidden | kAttrSystem), kOk);
  ASSERT_EQ(sim.files.AddFile("C:\\Temp\\busy.tmp", "x", std::nullopt, kAttrArchive, true), kOk);
  ASSERT_EQ(sim.files.AddFile("C:\\Temp\\\xE6\x97\xA5\xE6\x9C\xAC.tmp", "x"), kOk);  // outside the code page
  ASSERT_EQ(sim.files.AddFile(longDir + "\\deep.tmp", "x"), kOk);
  ASSERT_GT(longDir.size(), 260u);
  // A junction inside the tree points out to C:\Keep, and a second junction points back at C:\Temp
  // itself. The delete must remove each link without entering it.
  ASSERT_EQ(sim.files.AddJunction("C:\\Temp\\planted", "C:\\Keep"), kOk);
  ASSERT_EQ(sim.files.AddFolder("C:\\Temp\\loop"), kOk);
  ASSERT_EQ(sim.files.AddJunction("C:\\Temp\\loop\\back", "C:\\Temp"), kOk);

  // The call returns false because two files survive. Everything else under C:\Temp, including the
  // links and the over-long path, is gone.
  EXPECT_FALSE(FolderDelete(app, "C:\\Temp", true, true));
  EXPECT_TRUE(sim.files.Exists("C:\\Keep\\precious.txt"));  // the junction's target survives
  EXPECT_FALSE(sim.files.Exists("C:\\Temp\\planted"));
  EXPECT_FALSE(sim.files.Exists("C:\\Temp\\loop"));
  EXPECT_FALSE(sim.files.Exists("C:\\Temp\\hidden.tmp"));
  EXPECT_FALSE(sim.files.Exists("C:\\Temp\\\xE6\x97\xA5\xE6\x9C\xAC.tmp"));
  EXPECT_FALSE(sim.files.Exists(longDir));
  EXPECT_TRUE(sim.files.Exists("C:\\Temp\\ro.tmp"));
  EXPECT_TRUE(sim.files.Exists("C:\\Temp\\busy.tmp"));
  // Exactly one dialog is shown for each file that could not be deleted, and none for the entries
  // that were removed.
  ASSERT_EQ(ui.dialogs.size(), 2u);  // the two files that stay are named
  EXPECT_EQ(ui.dialogs[0].request.text, "C:\\Temp\\busy.tmp: Permission denied (the file is in use)");
  EXPECT_EQ(ui.dialogs[1].request.text, "C:\\Temp\\ro.tmp: Permission denied");

  ui.dialogs.clear();
  // Empty, bare-root, drive-only and other-drive paths are each refused with false. No file is
  // touched and no dialog is shown.
  for (const char* p : {"", "\\", "C:", "C:\\", "D:\\"}) EXPECT_FALSE(FolderDelete(app, p, true, true)) << p;
  EXPECT_TRUE(sim.files.Exists("C:\\Keep\\precious.txt"));
  EXPECT_TRUE(ui.dialogs.empty());
}

// A file that vanishes between the listing and its deletion is simply gone.
class VanishingFiles final : public Files {
 public:
  // Wraps another Files without owning it. Every call except Find passes straight through.
  explicit VanishingFiles(Files& inner) : inner_(inner) {}
  // Lists as the inner Files would, then deletes every file it just listed, so each later delete
  // finds nothing. The folder is rebuilt by dropping the last character of the pattern:
  // "C:\Temp\*" becomes "C:\Temp\" + "a.tmp". The listing's status is returned whatever the
  // deletes give back.
  Status Find(std::string_view p, std::vector<FileEntry>* out) override {
    Status s = inner_.Find(p, out);
    for (const auto& e : *out)
      if (!e.IsDirectory()) (void)inner_.DeleteFile(std::string(p.substr(0, p.size() - 1)) + e.name);
    return s;
  }
  Status GetAttributes(std::string_view p, std::uint32_t* a) override { return inner_.GetAttributes(p, a); }
  Status SetAttributes(std::string_view p, std::uint32_t a) override { return inner_.SetAttributes(p, a); }
  Status DeleteFile(std::string_view p) override { return inner_.DeleteFile(p); }
  Status CreateFolder(std::string_view p) override { return inner_.CreateFolder(p); }
  Status RemoveFolder(std::string_view p) override { return inner_.RemoveFolder(p); }
  Status ReadFile(std::string_view p, std::string* b) override { return inner_.ReadFile(p, b); }
  Status WriteFile(std::string_view p, std::string_view b) override { return inner_.WriteFile(p, b); }
  std::optional<std::string> GetEnv(std::string_view n) override { return inner_.GetEnv(n); }
  std::string WindowsFolder() override { return inner_.WindowsFolder(); }
  std::string ProgramFolder() override { return inner_.ProgramFolder(); }
  std::vector<DriveInfo> Drives() override { return inner_.Drives(); }
  char CurrentDrive() override { return inner_.CurrentDrive(); }

 private:
  // A reference, so the wrapped Files must outlive this object.
  Files& inner_;
};

TEST_F(Faults, FilesVanishingBetweenListingAndDeletion) {
  ASSERT_EQ(sim.files.AddFile("C:\\Temp\\a.tmp", "x"), kOk);
  ASSERT_EQ(sim.files.AddFile("C:\\Temp\\b.tmp", "x"), kOk);
  VanishingFiles vanishing(sim.files);
  // A second gate over the same sim parts, with only the file system swapped for the wrapper. The
  // registry and services stay shared with the fixture.
  ChangeGate gatev{Machine{sim.registry, sim.services, sim.wmi, sim.shell, vanishing, sim.firewall, sim.facts,
                          sim.sound, sim.help},
                  RegistryLayout{true, true}};
  AppContext appv(gatev, session, ui);
  // Every file is already gone when the delete reaches it. Counting that as success lets the
  // folder go too, with a true result and no dialog.
  EXPECT_TRUE(FolderDelete(appv, "C:\\Temp", false, true));
  EXPECT_FALSE(sim.files.Exists("C:\\Temp"));
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST(FaultImages, MalformedImagesAreRefusedWhole) {
  namespace fs = std::filesystem;
  // Each run gets its own folder, named from a stack address mixed with the test run's random
  // seed.
  fs::path dir = fs::temp_directory_path() / ("bt-fault-image-" + std::to_string(reinterpret_cast<std::uintptr_t>(&dir) ^ ::testing::UnitTest::GetInstance()->random_seed()));
  struct Row {
    const char* label;
    const char* registry;
    const char* json;
    const char* where;  // expected start of the message
  };
  const Row rows[] = {
      {"truncated .reg", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"trunc",
       R"({"architecture": 0, "version": {"major": 6, "minor": 0, "build": 6001, "servicePack": 1}})",
       "registry.reg:4: "},
      {"value before any key", "Windows Registry Editor Version 5.00\n\"v\"=\"x\"\n",
       R"({"architecture": 0, "version": {"major": 6, "minor": 0, "build": 6001, "servicePack": 1}})",
       "registry.reg:2: "},
      {"truncated json", "Windows Registry Editor Version 5.00\n",
       "{\"architecture\": 0,\n \"version\": {\"major\": 6,", "machine.json:2: "},
      {"unknown member", "Windows Registry Editor Version 5.00\n",
       "{\"architecture\": 0,\n \"version\": {\"major\": 6, \"minor\": 0, \"build\": 6001, \"servicePack\": 1},\n \"colour\": 1}",
       "machine.json:3: "},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    // Clearing the folder first keeps files from the previous row out of this row's image.
    fs::remove_all(dir);
    // Every image gets the same layout: a files/C folder next to registry.reg and machine.json.
    // Only the broken file differs from row to row.
    fs::create_directories(dir / "files" / "C");
    std::ofstream(dir / "registry.reg", std::ios::binary) << r.registry;
    std::ofstream(dir / "machine.json", std::ios::binary) << r.json;
    auto loaded = sim::LoadMachineImage(dir);
    ASSERT_TRUE(std::holds_alternative<sim::ImageError>(loaded));
    std::string msg = std::get<sim::ImageError>(loaded).ToString();
    // `rfind` from position 0 matches only at the start, so this checks for a prefix.
    EXPECT_EQ(msg.rfind(r.where, 0), 0u) << msg;
    EXPECT_GT(msg.size(), std::string(r.where).size());  // a reason follows
    EXPECT_EQ(msg.find('\n'), std::string::npos);        // one line
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace bt
