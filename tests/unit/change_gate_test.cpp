// The change gate: every change made through a wrapped seam is recorded, in order,
// with what was there before and the change's own result; reads are not.
#include "platform/change_gate.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/overlay.h"
#include "platform/sim/sim_machine.h"
#include "platform/text.h"

namespace bt {
namespace {

// Builds the four bytes low byte first: Dword(0x01020304) holds {04, 03, 02, 01}.
RegValue Dword(std::uint32_t v) {
  return RegValue{kRegDword, {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)}};
}
// The bytes come from ToRegSz, so these values compare equal to whatever the code under test would
// write as a string.
RegValue Sz(std::string_view text) { return RegValue{kRegSz, ToRegSz(text)}; }

// Opens with the mask, makes one change through the key, closes it again.
Status WithKey(Registry& reg, RawKey parent, std::string_view path, std::uint32_t sam,
               const std::function<Status(RawKey)>& change) {
  RegKey key;
  // If the open fails, change is never called and the open's status is returned in its place.
  if (Status s = OpenKey(reg, parent, path, sam, &key); s != kOk) return s;
  // The RegKey keeps ownership of the handle through change, so the key is still open while the
  // change runs and is released only when WithKey returns.
  return change(key.get());
}

Status SetIn(Registry& reg, RawKey parent, std::string_view path, std::uint32_t sam, std::string_view name,
             const RegValue& v) {
  // name and v are captured by reference. That is sound because the lambda runs before WithKey
  // returns.
  return WithKey(reg, parent, path, sam, [&](RawKey k) { return reg.SetValue(k, name, v); });
}

// The hive roots as raw keys, used as the parent for every open in the cases.
constexpr RawKey kHklm = ToRaw(Hive::LocalMachine);
constexpr RawKey kHkcu = ToRaw(Hive::CurrentUser);
// The two WMI cases both connect with this moniker; the connection must succeed for ExecMethod or
// InstancesOf to run.
const std::string kRestoreMoniker = "winmgmts:{impersonationLevel=impersonate}!root/default:SystemRestore";

// One scenario. setUp seeds the simulation directly, so its writes never reach the gate. Only act
// runs through the gated machine, and changes lists the texts that ChangeText must give, in order.
struct Case {
  const char* what;
  // Picks a 64-bit simulated host and layout, which makes the 32-bit registry view redirect into
  // Wow6432Node.
  bool host64;
  std::function<void(sim::SimMachine&)> setUp;
  std::function<void(Machine&)> act;  // through the gated machine
  std::vector<std::string> changes;   // the text of each record, in order
};

// Every case runs on a fresh simulation and gate, so records never carry from one case to the
// next.
const Case kCases[] = {
    // Registry values: the prior bytes, read even when the program's key may only write.
    {"set over a value", false,
     [](sim::SimMachine& m) { (void)m.registry.SetValuePath("HKLM\\SYSTEM\\FS", "N", Dword(1)); },
     [](Machine& m) { (void)SetIn(m.registry, kHklm, "SYSTEM\\FS", kKeySetValue, "N", Dword(0)); },
     {"reg set HKLM\\SYSTEM\\FS N dword 0 was dword 1"}},
    {"set a new value, default name, key with blanks", false,
     [](sim::SimMachine& m) { (void)m.registry.CreateKeyPath("HKCU\\Software\\A B"); },
     [](Machine& m) { (void)SetIn(m.registry, kHkcu, "Software\\A B", kKeySetValue, "", Sz("x y")); },
     {"reg set \"HKCU\\Software\\A B\" @ sz \"x y\" was absent"}},
    {"prior data of an odd size kept byte for byte", false,
     [](sim::SimMachine& m) { (void)m.registry.SetValuePath("HKCU\\K", "V", RegValue{kRegDword, {1, 0}}); },
     [](Machine& m) { (void)SetIn(m.registry, kHkcu, "K", kKeySetValue, "V", RegValue{kRegBinary, {0xAB}}); },
     {"reg set HKCU\\K V binary ab was raw 4 0100"}},
    {"a set refused by the key's rights is recorded as failed", false,
     [](sim::SimMachine& m) { (void)m.registry.SetValuePath("HKCU\\K", "V", Dword(7)); },
     [](Machine& m) { (void)SetIn(m.registry, kHkcu, "K", kKeyQueryValue, "V", Dword(8)); },
     {"reg set HKCU\\K V dword 8 was dword 7 failed 5"}},
    {"delete a value, then one that is not there", false,
     [](sim::SimMachine& m) { (void)m.registry.SetValuePath("HKCU\\K", "V", Sz("x")); },
     [](Machine& m) {
       (void)WithKey(m.registry, kHkcu, "K", kKeySetValue, [&](RawKey k) { return m.registry.DeleteValue(k, "V"); });
       (void)WithKey(m.registry, kHkcu, "K", kKeySetValue, [&](RawKey k) { return m.registry.DeleteValue(k, "V"); });
     },
     {"reg delete-value HKCU\\K V was sz \"x\"", "reg delete-value HKCU\\K V was absent failed 2"}},
    // Keys, with the view they were reached in.
    {"create a key and its missing parent; delete a key with values", false,
     [](sim::SimMachine& m) { (void)m.registry.SetValuePath("HKCU\\Old", "V", Dword(1)); },
     [](Machine& m) {
       RegKey k;
       (void)CreateKey(m.registry, kHkcu, "Software\\New\\Sub", kKeyWrite, &k);
       (void)m.registry.DeleteKey(kHkcu, "Old", 0);
       (void)m.registry.DeleteKey(kHkcu, "Gone", 0);
     },
     {"reg create-key HKCU\\Software\\New\\Sub was absent", "reg delete-key HKCU\\Old was present",
      "reg delete-key HKCU\\Gone was absent failed 2"}},
    {"the 32-bit view of HKLM\\SOFTWARE on a 64-bit machine", true,
     [](sim::SimMachine& m) {
       (void)m.registry.CreateKeyPath("HKLM\\SOFTWARE\\V");
       (void)m.registry.CreateKeyPath("HKLM\\SOFTWARE\\Wow6432Node\\V");
       (void)m.registry.CreateKeyPath("HKLM\\SOFTWARE\\Classes\\.x");
     },
     [](Machine& m) {
       (void)SetIn(m.registry, kHklm, "SOFTWARE\\V", kKeySetValue, "A", Dword(1));
       (void)SetIn(m.registry, kHklm, "SOFTWARE\\V", kKeySetValue | kKeyWow64_64Key, "B", Dword(2));
       (void)SetIn(m.registry, kHklm, "Software\\Classes\\.x", kKeySetValue, "C", Dword(3));
       // A key opened from an opened key lands below it, whatever the second mask says.
       (void)WithKey(m.registry, kHklm, "SOFTWARE", kKeyRead | kKeyWow64_32Key, [&](RawKey parent) {
         // The outer key was opened in the 32-bit view, so the fourth expected record names the
         // Wow6432Node path even though this inner open asks for the 64-bit view.
         return SetIn(m.registry, parent, "V", kKeySetValue | kKeyWow64_64Key, "D", Dword(4));
       });
     },
     {"reg set HKLM\\SOFTWARE\\Wow6432Node\\V A dword 1 was absent", "reg set HKLM\\SOFTWARE\\V B dword 2 was absent",
      "reg set HKLM\\Software\\Classes\\.x C dword 3 was absent",
      "reg set HKLM\\SOFTWARE\\Wow6432Node\\V D dword 4 was absent"}},
    // Services.
    {"service start type, start and stop", false,
     [](sim::SimMachine& m) {
       // The last argument is false here and true for Spooler, and the expected texts read "was
       // stopped" and "was running".
       m.services.Install("wuauserv", "Windows Update", kStartDisabled, false);
       m.services.Install("Spooler", "Print Spooler", kStartAuto, true);
       // The refusal makes only Spooler's Stop fail. The record still carries the prior state "was
       // running", with the failure code appended.
       m.services.Refuse("Spooler", sim::SimServices::Call::Stop);
     },
     [](Machine& m) {
       (void)m.services.SetStartType("wuauserv", kStartAuto);
       (void)m.services.Start("wuauserv");
       (void)m.services.Stop("Spooler");
       (void)m.services.Start("Missing");
     },
     {"service wuauserv start auto was disabled", "service wuauserv run was stopped",
      "service Spooler stop was running failed 5", "service Missing run was absent failed 1060"}},
    // Files, one by one.
    {"file calls", false,
     [](sim::SimMachine& m) {
       (void)m.files.AddFile("C:\\T\\a.tmp", "", 10);
       (void)m.files.AddFile("C:\\T\\r.txt", "abc", {}, kAttrReadOnly | kAttrArchive);
       (void)m.files.AddFile("C:\\T\\w.txt", "old");
       (void)m.files.AddFolder("C:\\T\\empty");
     },
     [](Machine& m) {
       (void)m.files.DeleteFile("C:\\T\\a.tmp");
       (void)m.files.DeleteFile("C:\\T\\r.txt");
       (void)m.files.SetAttributes("C:\\T\\r.txt", kAttrNormal);
       (void)m.files.WriteFile("C:\\T\\w.txt", "newer");
       (void)m.files.WriteFile("C:\\T\\n.txt", "x");
       (void)m.files.CreateFolder("C:\\T\\F");
       (void)m.files.RemoveFolder("C:\\T\\empty");
     },
     {"file delete C:\\T\\a.tmp was size 10", "file delete C:\\T\\r.txt was size 3 readonly failed 5",
      "file attributes C:\\T\\r.txt normal was readonly archive", "file write C:\\T\\w.txt size 5 was size 3",
      "file write C:\\T\\n.txt size 1 was absent", "folder create C:\\T\\F was absent",
      "folder remove C:\\T\\empty was folder"}},
    // The shell: each item a pattern or a folder reaches, and how far a failing call got.
    {"shell deletes", false,
     [](sim::SimMachine& m) {
       (void)m.files.AddFile("C:\\T\\a.tmp", "1");
       (void)m.files.AddFile("C:\\T\\b.tmp", "22", {}, kAttrArchive, true);
       (void)m.files.AddFile("C:\\T\\c.tmp", "333");
       (void)m.files.AddFile("C:\\D\\x.txt", "x", {}, kAttrHidden);
       (void)m.files.AddFile("C:\\R\\y.txt", "yy");
     },
     [](Machine& m) {
       (void)m.shell.DeleteFiles("C:\\T\\*.tmp", kFofNoConfirmation | kFofSilent);
       (void)m.shell.DeleteFiles("C:\\D\\", kFofNoConfirmation);
       (void)m.shell.DeleteFiles("C:\\R\\y.txt", kFofAllowUndo | kFofNoConfirmation);
       (void)m.shell.DeleteFiles("C:\\none.tmp", kFofNoConfirmation);
     },
     {"file delete C:\\T\\a.tmp was size 1", "file delete C:\\T\\b.tmp was size 2 failed 32",
      "file delete C:\\T\\c.tmp was size 3 failed 32", "file delete C:\\D\\x.txt was size 1 hidden",
      "file delete C:\\D was folder", "file recycle C:\\R\\y.txt was size 2", "file delete C:\\none.tmp was absent failed 2"}},
    {"commands, WMI methods and firewall entries", false,
     [](sim::SimMachine& m) { m.firewall.apps.push_back({"Old", "C:\\old.exe", false}); },
     [](Machine& m) {
       // Run is called with wait true and a hidden window, which the expected text shows as "wait
       // hidden".
       std::uint32_t code = 0;
       (void)m.shell.Run("regedit.exe /s C:\\x.reg", true, WindowStyle::Hidden, &code);
       std::unique_ptr<WmiConnection> c;
       // An ASSERT inside the lambda leaves only the lambda. The later calls then never happen,
       // and the comparison of records fails.
       ASSERT_EQ(m.wmi.Connect(kRestoreMoniker, &c), kS_OK);
       // out is reused for both methods; the second call, to an unknown method, is recorded with
       // its failing HRESULT.
       WmiObject out;
       (void)c->ExecMethod("SystemRestore", "CreateRestorePoint",
                           {{"Description", std::string("d")},
                            {"RestorePointType", std::int64_t{12}},
                            {"EventType", std::int64_t{100}}},
                           &out);
       (void)c->ExecMethod("SystemRestore", "NoSuchMethod", {}, &out);
       (void)m.firewall.Add({"New", "C:\\new.exe", true});
       (void)m.firewall.Add({"Renamed", "C:\\old.exe", true});
       (void)m.firewall.Remove("C:\\new.exe");
       (void)m.firewall.Remove("C:\\none.exe");
     },
     {"command \"regedit.exe /s C:\\x.reg\" wait hidden",
      "wmi SystemRestore CreateRestorePoint Description \"d\" RestorePointType 12 EventType 100",
      "wmi SystemRestore NoSuchMethod failed 0x8004102E", "firewall add \"C:\\new.exe\" name \"New\" was absent",
      "firewall add \"C:\\old.exe\" name \"Renamed\" was name \"Old\" disabled",
      "firewall remove \"C:\\new.exe\" was name \"New\"", "firewall remove \"C:\\none.exe\" was absent failed 0x80070002"}},
    // Reads pass through unrecorded.
    {"reads", false,
     [](sim::SimMachine& m) {
       (void)m.registry.SetValuePath("HKCU\\K", "V", Dword(1));
       (void)m.files.AddFile("C:\\T\\a.tmp", "1");
     },
     [](Machine& m) {
       // The read-side buffers below take results from enum, query, find, read and list calls,
       // none of which may produce a record.
       RegValue v;
       RegValueEntry e;
       (void)WithKey(m.registry, kHkcu, "K", kKeyRead, [&](RawKey k) {
         (void)m.registry.EnumValue(k, 0, &e);
         return m.registry.QueryValue(k, "V", &v);
       });
       std::vector<FileEntry> found;
       std::string bytes;
       (void)m.files.Find("C:\\T\\*", &found);
       (void)m.files.ReadFile("C:\\T\\a.tmp", &bytes);
       std::vector<ServiceStatus> services;
       (void)m.services.List(&services);
       std::unique_ptr<WmiConnection> c;
       std::vector<WmiObject> rows;
       // The connect is checked with an if, not an ASSERT, so a failed connect just skips the
       // query, and the record list must still be empty.
       if (m.wmi.Connect(kRestoreMoniker, &c) == kS_OK) (void)c->InstancesOf("SystemRestore", &rows);
       std::vector<FirewallApp> apps;
       (void)m.firewall.List(&apps);
     },
     {}},
};

TEST(ChangeGate, RecordsEachChangeWithWhatWasThere) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    sim::SimMachine sim(c.host64);
    c.setUp(sim);
    ChangeGate gate(sim.machine(), RegistryLayout{c.host64, true});
    c.act(gate.machine());
    std::vector<std::string> got;
    // Mark is never called here, so SinceMark returns every record the case made.
    for (const ChangeRecord& r : gate.SinceMark()) got.push_back(ChangeText(r));
    EXPECT_EQ(got, c.changes);
    // The count covers every key still open in the simulation. That includes keys the gate opens
    // itself to read prior values, and the program's own keys, which RegKey closes.
    EXPECT_EQ(sim.registry.OpenHandles(), 0u) << "the gate's own reads leave no key open";
  }
}

// The text names the key the change reached: the value is found there, and the record
// carries the exact prior bytes and the view the call asked for.
TEST(ChangeGate, RegistryRecordsNameWhereTheValueLanded) {
  sim::SimMachine sim(true);
  ASSERT_EQ(sim.registry.SetValuePath("HKLM\\SOFTWARE\\Wow6432Node\\V", "A", RegValue{kRegSz, {'x', 0}}), kOk);
  ChangeGate gate(sim.machine(), RegistryLayout{true, true});
  ASSERT_EQ(SetIn(gate.machine().registry, kHklm, "SOFTWARE\\V\\", kKeySetValue | kKeyWow64_32Key, "A", Dword(5)),
            kOk);
  ASSERT_EQ(gate.All().size(), 1u);
  // std::get throws if the record is another kind of change, which fails the test instead of
  // reading the wrong field.
  const auto& set = std::get<RegSetValueChange>(gate.All().front());
  EXPECT_EQ(set.key.hive, Hive::LocalMachine);
  EXPECT_EQ(set.key.path, "SOFTWARE\\Wow6432Node\\V");
  EXPECT_EQ(set.key.viewSam, kKeyWow64_32Key);
  ASSERT_TRUE(set.before.Present());
  EXPECT_EQ(*set.before.state, (RegValue{kRegSz, {'x', 0}}));
  // Reading through the simulation at the recorded path finds the new value, proving that the
  // record names where the write actually landed.
  EXPECT_EQ(sim.registry.GetValuePath("HKLM\\" + set.key.path, "A"), Dword(5));
  EXPECT_FALSE(ChangeFailed(gate.All().front()));
}

TEST(ChangeGate, CreateKeyNamesTheTopmostKeyItMadeAndWriteKeepsTheOldContent) {
  sim::SimMachine sim(false);
  ASSERT_EQ(sim.registry.CreateKeyPath("HKCU\\Software"), kOk);
  ASSERT_EQ(sim.files.AddFile("C:\\w.txt", "old bytes"), kOk);
  ChangeGate gate(sim.machine(), RegistryLayout{false, true});
  RegKey k;
  ASSERT_EQ(CreateKey(gate.machine().registry, kHkcu, "Software\\A\\B\\C", kKeyWrite, &k), kOk);
  ASSERT_EQ(gate.machine().files.WriteFile("C:\\w.txt", "new"), kOk);
  ASSERT_EQ(gate.All().size(), 2u);
  const auto& create = std::get<RegCreateKeyChange>(gate.All()[0]);
  // Only Software existed, so A, B and C were all made; createdFrom names A, the topmost key the
  // call created.
  EXPECT_EQ(create.createdFrom, "Software\\A");
  EXPECT_FALSE(create.before.Present());
  const auto& write = std::get<FileChange>(gate.All()[1]);
  // beforeBytes holds the full old content of the file, not just its size as the text form shows
  // it.
  EXPECT_EQ(write.beforeBytes, "old bytes");
}

TEST(ChangeGate, MarkStartsANewListAndKeepsTheOldRecords) {
  sim::SimMachine sim(false);
  ChangeGate gate(sim.machine(), RegistryLayout{false, true});
  std::uint32_t code = 0;
  ASSERT_EQ(gate.machine().shell.Run("a.exe", false, WindowStyle::Normal, &code), kOk);
  // Mark starts a new SinceMark list at once; the record for a.exe stays reachable through All.
  gate.Mark();
  EXPECT_TRUE(gate.SinceMark().empty());
  ASSERT_EQ(gate.machine().shell.Run("b.exe", false, WindowStyle::Normal, &code), kOk);
  ASSERT_EQ(gate.SinceMark().size(), 1u);
  // Run with wait false and a normal window is written as "nowait normal".
  EXPECT_EQ(ChangeText(gate.SinceMark().front()), "command \"b.exe\" nowait normal");
  EXPECT_EQ(gate.All().size(), 2u);
}

// A plan over the gated machine must meet another program's hold as the machine would.
TEST(ChangeGate, PassesTheDeleteProbeThroughWithoutRecordingIt) {
  sim::SimMachine sim(false);
  ASSERT_EQ(sim.files.AddFile("C:\\held.log", "x"), kOk);
  ASSERT_EQ(sim.files.AddFile("C:\\free.log", "x"), kOk);
  sim.files.SetInUse("C:\\held.log", true);
  ChangeGate gate(sim.machine(), RegistryLayout{false, true});
  // ProbeDelete goes through to the simulation unchanged, so the file held in use reports the same
  // sharing violation as on the real machine.
  EXPECT_EQ(gate.machine().files.ProbeDelete("C:\\held.log"), kSharingViolation);
  EXPECT_EQ(gate.machine().files.ProbeDelete("C:\\free.log"), kOk);
  MachineOverlay plan(gate.machine(), gate.Layout());
  // The overlay plans on top of the gated machine. Its delete meets the same hold, and the free
  // file's delete succeeds only inside the plan.
  EXPECT_EQ(plan.machine().files.DeleteFile("C:\\held.log"), kSharingViolation);
  EXPECT_EQ(plan.machine().files.DeleteFile("C:\\free.log"), kOk);
  // Neither the probes nor the plan's deletes left a record, so the overlay never sent a change on
  // to the gate.
  EXPECT_TRUE(gate.All().empty());
  std::uint32_t attrs = 0;
  EXPECT_EQ(sim.files.GetAttributes("C:\\free.log", &attrs), kOk) << "the plan reached the machine";
}

}  // namespace
}  // namespace bt
