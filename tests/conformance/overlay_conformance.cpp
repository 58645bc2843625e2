// The copy-on-write overlay over each backend: what is written through it is read back
// through it, and the machine beneath keeps what it had.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "backend.h"
#include "platform/overlay.h"
#include "platform/text.h"

namespace bt::conformance {
namespace {

// Raw handles for the two hives these tests use: the user hive holds the scratch key, and the
// machine hive is where the per-view tests write.
constexpr RawKey kHklm = ToRaw(Hive::LocalMachine);
constexpr RawKey kHkcu = ToRaw(Hive::CurrentUser);

// Pairs the backend's machine with a copy-on-write overlay built over that same machine, using the
// backend's host and process bitness as the registry layout. Tests write through over() and then
// check through base that the machine itself kept its old state.
struct Overlaid {
  explicit Overlaid(Backend& b) : base(b.machine()), overlay(b.machine(), RegistryLayout{b.host64(), b.process32()}) {}
  Machine& base;
  MachineOverlay overlay;
  Machine& over() { return overlay.machine(); }
};

// A value as a registry shows it: nullopt when the key or the value is not there.
std::optional<RegValue> Read(Registry& reg, RawKey root, const std::string& path, std::string_view name,
                             std::uint32_t view = 0) {
  RegKey key;
  // Any failure, whether opening the key or querying the value, becomes nullopt, so a missing key
  // and a missing value look the same. The view mask is added to the access rights, so 0 means the
  // process's own view.
  if (OpenKey(reg, root, path, kKeyQueryValue | view, &key) != kOk) return std::nullopt;
  RegValue v;
  if (reg.QueryValue(key.get(), name, &v) != kOk) return std::nullopt;
  return v;
}

// A key counts as present only if it opens with query rights; any other status reads as absent.
bool KeyThere(Registry& reg, RawKey root, const std::string& path, std::uint32_t view = 0) {
  RegKey key;
  return OpenKey(reg, root, path, kKeyQueryValue | view, &key) == kOk;
}

// Walks subkeys from index 0 until EnumKey stops returning kOk, so the result keeps the registry's
// own enumeration order. A key that cannot be opened gives an empty list.
std::vector<std::string> SubKeys(Registry& reg, RawKey root, const std::string& path) {
  std::vector<std::string> out;
  RegKey key;
  if (OpenKey(reg, root, path, kKeyEnumerateSubKeys, &key) != kOk) return out;
  std::string name;
  for (std::uint32_t i = 0; reg.EnumKey(key.get(), i, &name) == kOk; ++i) out.push_back(name);
  return out;
}

// Same walk as SubKeys, but over value names. The names keep the registry's order, which the
// merged-order check below compares.
std::vector<std::string> ValueNames(Registry& reg, RawKey root, const std::string& path) {
  std::vector<std::string> out;
  RegKey key;
  if (OpenKey(reg, root, path, kKeyQueryValue, &key) != kOk) return out;
  RegValueEntry e;
  for (std::uint32_t i = 0; reg.EnumValue(key.get(), i, &e) == kOk; ++i) out.push_back(e.name);
  return out;
}

TEST(Overlay, RegistryChangesAreReadThroughItAndNeverReachTheMachine) {
  Backend b;
  Overlaid o(b);
  Registry& base = o.base.registry;
  Registry& over = o.over().registry;
  const std::string& k = b.scratchKeyPath;
  {
    RegKey key;
    ASSERT_EQ(CreateKey(base, kHkcu, k + "\\Bravo", kKeyAllAccess, &key), kOk);
    ASSERT_EQ(CreateKey(base, kHkcu, k + "\\Delta", kKeyAllAccess, &key), kOk);
    ASSERT_EQ(OpenKey(base, kHkcu, k, kKeySetValue, &key), kOk);
    ASSERT_EQ(base.SetValue(key.get(), "kept", Dword(1)), kOk);
    ASSERT_EQ(base.SetValue(key.get(), "changed", Dword(2)), kOk);
    ASSERT_EQ(base.SetValue(key.get(), "dropped", Sz("x")), kOk);
  }
  {
    RegKey key;
    ASSERT_EQ(OpenKey(over, kHkcu, k, kKeySetValue, &key), kOk);
    ASSERT_EQ(over.SetValue(key.get(), "changed", Dword(20)), kOk);
    ASSERT_EQ(over.SetValue(key.get(), "added", Sz("new")), kOk);
    ASSERT_EQ(over.DeleteValue(key.get(), "dropped"), kOk);
    // The second delete fails even though the machine still holds the value, because the overlay
    // has recorded the deletion and answers from it.
    EXPECT_EQ(over.DeleteValue(key.get(), "dropped"), kFileNotFound);
    ASSERT_EQ(CreateKey(over, kHkcu, k + "\\Charlie\\Inner", kKeyAllAccess, &key), kOk);
    ASSERT_EQ(over.SetValue(key.get(), "deep", Dword(3)), kOk);
    // With flags 0 the delete is not recursive, so a key that still has the subkey Inner is
    // refused.
    EXPECT_EQ(over.DeleteKey(kHkcu, k + "\\Charlie", 0), kAccessDenied) << "a key with subkeys stays";
    ASSERT_EQ(over.DeleteKey(kHkcu, k + "\\Delta", 0), kOk);
    EXPECT_EQ(over.DeleteKey(kHkcu, k + "\\Delta", 0), kFileNotFound);
  }

  // Through the overlay: the machine as the changes leave it, enumerations merged.
  EXPECT_EQ(Read(over, kHkcu, k, "kept"), Dword(1));
  EXPECT_EQ(Read(over, kHkcu, k, "changed"), Dword(20));
  EXPECT_EQ(Read(over, kHkcu, k, "added"), Sz("new"));
  EXPECT_EQ(Read(over, kHkcu, k, "dropped"), std::nullopt);
  EXPECT_EQ(Read(over, kHkcu, k + "\\Charlie\\Inner", "deep"), Dword(3));
  EXPECT_FALSE(KeyThere(over, kHkcu, k + "\\Delta"));
  // The merged listing: Bravo comes from the machine, Charlie was made in the overlay, and Delta
  // is hidden by its deletion.
  EXPECT_EQ(SubKeys(over, kHkcu, k), (std::vector<std::string>{"Bravo", "Charlie"}));
  // The machine's values in the machine's order (Wine keeps them sorted), the new ones after.
  std::vector<std::string> order = ValueNames(base, kHkcu, k);
  // The expected order is built from the machine's own list. For example, if the machine lists
  // changed, dropped, kept, the overlay must list changed, kept, added. A value that was changed
  // keeps its place, and new values come last.
  order.erase(std::find(order.begin(), order.end(), "dropped"));
  order.push_back("added");
  EXPECT_EQ(ValueNames(over, kHkcu, k), order);

  // The machine: as it was.
  EXPECT_EQ(Read(base, kHkcu, k, "changed"), Dword(2));
  // The machine never saw the overlay's writes: no added value, dropped still there, no Charlie,
  // and Delta still listed.
  EXPECT_EQ(Read(base, kHkcu, k, "added"), std::nullopt);
  EXPECT_EQ(Read(base, kHkcu, k, "dropped"), Sz("x"));
  EXPECT_FALSE(KeyThere(base, kHkcu, k + "\\Charlie"));
  EXPECT_EQ(SubKeys(base, kHkcu, k), (std::vector<std::string>{"Bravo", "Delta"}));
}

TEST(Overlay, AHandleToAKeyDeletedThroughItFailsAsOnWindows) {
  Backend b;
  Overlaid o(b);
  Registry& over = o.over().registry;
  const std::string path = b.scratchKeyPath + "\\Doomed";
  {
    RegKey key;
    ASSERT_EQ(CreateKey(o.base.registry, kHkcu, path, kKeyAllAccess, &key), kOk);
  }
  // This handle is opened through the overlay before the key is deleted, so it refers to the key
  // as it was before the deletion.
  RegKey held;
  ASSERT_EQ(OpenKey(over, kHkcu, path, kKeyAllAccess, &held), kOk);
  ASSERT_EQ(over.DeleteKey(kHkcu, path, 0), kOk);
  EXPECT_EQ(over.SetValue(held.get(), "v", Dword(1)), kKeyDeleted);
  RegKey again;
  // Re-creating the key gives a fresh, empty key. Nothing from the machine's copy or the old
  // handle reappears.
  ASSERT_EQ(CreateKey(over, kHkcu, path, kKeyAllAccess, &again), kOk);
  EXPECT_EQ(ValueNames(over, kHkcu, path), std::vector<std::string>{});
  EXPECT_EQ(over.SetValue(held.get(), "v", Dword(1)), kKeyDeleted) << "the old handle stays stale";
  EXPECT_TRUE(KeyThere(o.base.registry, kHkcu, path));
}

TEST(Overlay, EachViewOfTheMachineKeyKeepsItsOwnChanges) {
  Backend b;
  Overlaid o(b);
  Registry& over = o.over().registry;
  const std::string path = b.machineKeyPath + "\\Overlay";
  {
    // On the machine, one value in each view.
    RegKey key;
    ASSERT_EQ(CreateKey(o.base.registry, kHklm, path, kKeyAllAccess | kKeyWow64_64Key, &key), kOk);
    ASSERT_EQ(o.base.registry.SetValue(key.get(), "view", Sz("64")), kOk);
    ASSERT_EQ(CreateKey(o.base.registry, kHklm, path, kKeyAllAccess | kKeyWow64_32Key, &key), kOk);
    // On a 32-bit host both view masks reach the same key, so this second write stores "64" over
    // the first one. That is why the 32-bit read below expects "64" there.
    ASSERT_EQ(o.base.registry.SetValue(key.get(), "view", Sz(b.host64() ? "32" : "64")), kOk);
  }
  {
    RegKey key;
    ASSERT_EQ(CreateKey(over, kHklm, path + "\\Made", kKeyAllAccess | kKeyWow64_32Key, &key), kOk);
    ASSERT_EQ(over.SetValue(key.get(), "v", Dword(32)), kOk);
  }
  EXPECT_EQ(Read(over, kHklm, path, "view", kKeyWow64_64Key), Sz("64"));
  EXPECT_EQ(Read(over, kHklm, path, "view", kKeyWow64_32Key), Sz(b.host64() ? "32" : "64"));
  EXPECT_EQ(Read(over, kHklm, path + "\\Made", "v", kKeyWow64_32Key), Dword(32));
  // Made was created only in the 32-bit view, so the 64-bit view sees it only when the host has a
  // single view.
  EXPECT_EQ(KeyThere(over, kHklm, path + "\\Made", kKeyWow64_64Key), !b.host64()) << "only a 32-bit machine has one view";
  // With no mask, the process's own view is used. A 32-bit process on a 64-bit host sees the
  // 32-bit view where Made lives, and a 64-bit process does not.
  EXPECT_EQ(KeyThere(over, kHklm, path + "\\Made", 0), !b.host64() || b.process32());
  for (std::uint32_t view : {kKeyWow64_32Key, kKeyWow64_64Key})
    EXPECT_FALSE(KeyThere(o.base.registry, kHklm, path + "\\Made", view));
  // Cleans up the machine key in each view. On a 32-bit host both passes use mask 0 and reach the
  // same tree, so the status is discarded.
  for (std::uint32_t view : {kKeyWow64_64Key, kKeyWow64_32Key})
    (void)DeleteTree(o.base.registry, kHklm, b.machineKeyPath, b.host64() ? view : 0);
}

TEST(Overlay, ServiceStartTypeAndStateStayInIt) {
  Backend b;
  Overlaid o(b);
  const std::string name = b.InstallTestService();
  Services& over = o.over().services;
  ASSERT_EQ(over.SetStartType(name, kStartDisabled), kOk);
  ServiceStatus st;
  ASSERT_EQ(over.Query(name, &st), kOk);
  EXPECT_EQ(st.startType, kStartDisabled);
  // The overlay enforces its own disabled start type, even though the machine's service is still
  // demand start.
  EXPECT_EQ(over.Start(name), kServiceDisabled);
  // Checks the overlay's registry, not the machine's, for the Start value the service change
  // wrote.
  EXPECT_EQ(Read(o.over().registry, kHklm, "SYSTEM\\CurrentControlSet\\Services\\" + name, "Start"),
            Dword(kStartDisabled)) << "stored where Windows stores it";
  EXPECT_EQ(over.SetStartType(name, kStartBoot), kInvalidParameter) << "boot start is for drivers";
  ASSERT_EQ(over.SetStartType(name, kStartAuto), kOk);
  ASSERT_EQ(over.Start(name), kOk);
  ASSERT_EQ(over.Query(name, &st), kOk);
  EXPECT_EQ(st.state, RunState::Running);
  EXPECT_EQ(over.Start(name), kServiceAlreadyRunning);
  EXPECT_EQ(over.SetStartType("BrisktuneNoSuchService", kStartAuto), kServiceDoesNotExist);

  // The machine's service is still as InstallTestService left it: demand start and stopped,
  // despite the overlay's start and start-type changes.
  ServiceStatus machine;
  ASSERT_EQ(o.base.services.Query(name, &machine), kOk);
  EXPECT_EQ(machine.startType, kStartManual);
  EXPECT_EQ(machine.state, RunState::Stopped);
}

TEST(Overlay, FileChangesAreSeenThroughItAndTheFolderKeepsItsFiles) {
  Backend b;
  Overlaid o(b);
  Files& base = o.base.files;
  Files& over = o.over().files;
  const std::string& d = b.scratchFolder;
  ASSERT_EQ(base.WriteFile(d + "\\kept.txt", "kept"), kOk);
  ASSERT_EQ(base.WriteFile(d + "\\over.txt", "old"), kOk);
  ASSERT_EQ(base.WriteFile(d + "\\gone.txt", "gone"), kOk);
  ASSERT_EQ(base.WriteFile(d + "\\held.txt", "held"), kOk);
  ASSERT_EQ(base.CreateFolder(d + "\\Old"), kOk);

  ASSERT_EQ(over.WriteFile(d + "\\over.txt", "new!"), kOk);
  ASSERT_EQ(over.DeleteFile(d + "\\gone.txt"), kOk);
  ASSERT_EQ(over.CreateFolder(d + "\\New"), kOk);
  ASSERT_EQ(over.WriteFile(d + "\\New\\made.txt", "made"), kOk);
  // New holds made.txt, so a non-recursive remove is refused and the folder stays in the listing
  // below.
  EXPECT_EQ(over.RemoveFolder(d + "\\New"), kDirNotEmpty);
  ASSERT_EQ(over.RemoveFolder(d + "\\Old"), kOk);
  ASSERT_EQ(over.SetAttributes(d + "\\kept.txt", kAttrReadOnly), kOk);
  EXPECT_EQ(over.DeleteFile(d + "\\kept.txt"), kAccessDenied);
  {
    // While the hold is alive the file is open on the real machine. The overlay delete must report
    // the sharing violation instead of recording a deletion. The hold ends with the block.
    auto hold = b.HoldOpen(d + "\\held.txt");
    ASSERT_TRUE(hold->held());
    EXPECT_EQ(over.DeleteFile(d + "\\held.txt"), kSharingViolation) << "a file in use cannot go";
  }

  std::string bytes;
  ASSERT_EQ(over.ReadFile(d + "\\over.txt", &bytes), kOk);
  EXPECT_EQ(bytes, "new!");
  ASSERT_EQ(over.ReadFile(d + "\\New\\made.txt", &bytes), kOk);
  EXPECT_EQ(bytes, "made");
  std::uint32_t attrs = 0;
  EXPECT_EQ(over.GetAttributes(d + "\\gone.txt", &attrs), kFileNotFound);
  ASSERT_EQ(over.GetAttributes(d + "\\kept.txt", &attrs), kOk);
  EXPECT_TRUE(attrs & kAttrReadOnly);
  std::vector<FileEntry> found;
  ASSERT_EQ(over.Find(d + "\\*", &found), kOk);
  std::vector<std::string> names;
  // Each entry becomes "name size", with a trailing backslash for folders. For example, over.txt
  // shows 4 because the overlay's "new!" is 4 bytes, while gone.txt and Old are absent.
  for (const auto& e : found) names.push_back(e.name + (e.IsDirectory() ? "\\" : "") + " " + std::to_string(e.size));
  std::sort(names.begin(), names.end());  // the listing's order is the file system's
  EXPECT_EQ(names, (std::vector<std::string>{"New\\ 0", "held.txt 4", "kept.txt 4", "over.txt 4"}));

  ASSERT_EQ(base.ReadFile(d + "\\over.txt", &bytes), kOk);
  EXPECT_EQ(bytes, "old");
  ASSERT_EQ(base.GetAttributes(d + "\\kept.txt", &attrs), kOk);
  EXPECT_FALSE(attrs & kAttrReadOnly);
  EXPECT_EQ(base.GetAttributes(d + "\\gone.txt", &attrs), kOk);
  EXPECT_EQ(base.GetAttributes(d + "\\Old", &attrs), kOk);
  EXPECT_EQ(base.GetAttributes(d + "\\New", &attrs), kFileNotFound);
  ASSERT_EQ(base.SetAttributes(d + "\\kept.txt", kAttrNormal), kOk);
}

TEST(Overlay, ShellDeletesAndRegistryImportsActOnIt) {
  Backend b;
  Overlaid o(b);
  const std::string& d = b.scratchFolder;
  ASSERT_EQ(o.base.files.CreateFolder(d + "\\Tree"), kOk);
  ASSERT_EQ(o.base.files.WriteFile(d + "\\Tree\\a.tmp", "a"), kOk);
  // The shell delete returns 0 and acts only on the overlay. The machine's Tree and a.tmp remain.
  EXPECT_EQ(o.over().shell.DeleteFiles(d + "\\Tree", kFofNoConfirmation | kFofSilent | kFofNoErrorUi), 0);
  std::uint32_t attrs = 0;
  // The folder holding a.tmp is gone in the overlay, so the answer is path-not-found rather than
  // file-not-found.
  EXPECT_EQ(o.over().files.GetAttributes(d + "\\Tree\\a.tmp", &attrs), kPathNotFound);
  EXPECT_EQ(o.base.files.GetAttributes(d + "\\Tree\\a.tmp", &attrs), kOk);

  // The file the import reads exists only in the overlay, as one the program writes first.
  const std::string reg = d + "\\import.reg";
  const std::string key = "HKEY_CURRENT_USER\\" + b.scratchKeyPath + "\\Imported";
  ASSERT_EQ(o.over().files.WriteFile(reg, "Windows Registry Editor Version 5.00\r\n\r\n[" + key +
                                              "]\r\n\"v\"=dword:00000007\r\n"),
            kOk);
  // Starts at 99 so that a 0 afterwards shows the run really set the exit code.
  std::uint32_t code = 99;
  ASSERT_EQ(o.over().shell.Run("regedit.exe /s \"" + reg + "\"", true, WindowStyle::Hidden, &code), kOk);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(Read(o.over().registry, kHkcu, b.scratchKeyPath + "\\Imported", "v"), Dword(7));
  // The import landed only in the overlay's registry.
  EXPECT_FALSE(KeyThere(o.base.registry, kHkcu, b.scratchKeyPath + "\\Imported"));

  // Other commands do not run, and the run says so.
  ASSERT_EQ(o.over().shell.Run("cmd.exe /c del \"" + d + "\\x\"", true, WindowStyle::Hidden, &code), kOk);
  EXPECT_EQ(code, 0u);
  // The command is recorded with a "not run: " prefix while the run still reports success and exit
  // code 0.
  EXPECT_EQ(o.overlay.NotModelled(), std::vector<std::string>{"not run: cmd.exe /c del \"" + d + "\\x\""});
}

TEST(Overlay, RegistryProviderWritesGoToTheOverlaysRegistry) {
  Backend b;
  Overlaid o(b);
  const std::string path = b.scratchKeyPath + "\\Provider";
  std::unique_ptr<WmiConnection> c;
  ASSERT_EQ(o.over().wmi.Connect("winmgmts:{impersonationLevel=impersonate}!\\\\.\\root\\default:StdRegProv", &c),
            kS_OK);
  WmiObject out;
  // 0x80000001 is the predefined HKEY_CURRENT_USER handle value that StdRegProv takes as hDefKey.
  const WmiArgs common{{"hDefKey", std::int64_t{0x80000001}}, {"sSubKeyName", path}};
  ASSERT_EQ(c->ExecMethod("StdRegProv", "CreateKey", common, &out), kS_OK);
  // A copy of the shared arguments, so common stays unchanged for the GetBinaryValue call below.
  WmiArgs set = common;
  set.push_back({"sValueName", std::string("bin")});
  set.push_back({"uValue", WmiBytes{1, 2, 3}});
  ASSERT_EQ(c->ExecMethod("StdRegProv", "SetBinaryValue", set, &out), kS_OK);
  EXPECT_EQ(out.Get("ReturnValue"), std::optional<WmiValue>(std::int64_t{0}));
  EXPECT_EQ(Read(o.over().registry, kHkcu, path, "bin"), (RegValue{kRegBinary, {1, 2, 3}}));
  EXPECT_FALSE(KeyThere(o.base.registry, kHkcu, path));
  WmiArgs get = common;
  get.push_back({"sValueName", std::string("bin")});
  ASSERT_EQ(c->ExecMethod("StdRegProv", "GetBinaryValue", get, &out), kS_OK);
  EXPECT_EQ(out.Get("uValue"), std::optional<WmiValue>(WmiBytes{1, 2, 3}));
}

TEST(Overlay, FirewallEntriesStayInIt) {
  Backend b;
  Overlaid o(b);
  const std::string path = b.scratchFolder + "\\fw-overlay.exe";
  const FirewallApp entry{"Brisktune overlay", path, true, 2, std::string("*"), 0};
  const HResult added = o.over().firewall.Add(entry);
  // Under Wine the add is expected to fail with E_NOTIMPL, which the next assertion then stops on.
  WINE_TODO(added, static_cast<HResult>(0x80004001), "firewall objects exist, but enumeration is missing (E_NOTIMPL)");
  ASSERT_EQ(added, kS_OK);
  // Reports whether fw lists an entry whose path matches case-insensitively. A failed List is
  // counted as an expectation failure and reads as not listed.
  auto listed = [&](Firewall& fw) {
    std::vector<FirewallApp> apps;
    EXPECT_EQ(fw.List(&apps), kS_OK);
    for (const auto& a : apps)
      if (IEquals(a.path, path)) return true;
    return false;
  };
  EXPECT_TRUE(listed(o.over().firewall));
  EXPECT_FALSE(listed(o.base.firewall));
  ASSERT_EQ(o.over().firewall.Remove(path), kS_OK);
  EXPECT_FALSE(listed(o.over().firewall));
  // A second remove of an entry already gone answers with the HRESULT for a Win32 file-not-found.
  EXPECT_EQ(o.over().firewall.Remove(path), static_cast<HResult>(0x80070002));
}

}  // namespace
}  // namespace bt::conformance
