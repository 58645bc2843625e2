/*
 * Tests SimRegistry, an in-memory registry reached through RawKey handles. It has two views on a
 * 64-bit host, and HKCR is the same key as HKLM\SOFTWARE\Classes. Each test opens keys with an
 * access mask and checks view selection, rights, case rules, deletion, denied keys, enumeration
 * order, byte-exact data and the all-or-nothing Apply of reg-file operations. Most tests end by
 * checking that OpenHandles is 0, so every handle opened was closed.
 */
#include "platform/sim/sim_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/reg_file.h"
#include "platform/text.h"

namespace bt::sim {
namespace {

// Predefined hive handles; the tests show they work without any OpenKey.
constexpr RawKey kHklm = ToRaw(Hive::LocalMachine);
constexpr RawKey kHkcu = ToRaw(Hive::CurrentUser);
constexpr RawKey kHkcr = ToRaw(Hive::ClassesRoot);

// ToRegSz builds the registry's text bytes for s.
RegValue Sz(const std::string& s) { return RegValue{kRegSz, ToRegSz(s)}; }
// Little-endian order, so 7 becomes 07 00 00 00.
RegValue Dword(std::uint32_t v) {
  return RegValue{kRegDword, {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                              static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)}};
}

// Two copies of one key, one per view, each saying which it is.
void SeedBothViews(SimRegistry& reg) {
  // Full paths are taken literally, so one write lands in the plain key and one under Wow6432Node.
  ASSERT_EQ(reg.SetValuePath("HKLM\\SOFTWARE\\T", "where", Sz("64")), kOk);
  ASSERT_EQ(reg.SetValuePath("HKLM\\SOFTWARE\\Wow6432Node\\T", "where", Sz("32")), kOk);
}

struct ViewCase {
  bool host64;
  std::uint32_t sam;
  const char* reaches;  // the full path the open lands on
};

TEST(SimRegistry, MaskChoosesTheViewOnlyOn64BitMachines) {
  // On x64, masks 1 and 2, alone or with 0x200, reach Wow6432Node, while the same masks with 0x100
  // (257, 258) reach the plain key. On x86 every mask reaches the plain key.
  const ViewCase cases[] = {
      {true, 1, "HKLM\\SOFTWARE\\Wow6432Node\\T"},     {true, 2, "HKLM\\SOFTWARE\\Wow6432Node\\T"},
      {true, 257, "HKLM\\SOFTWARE\\T"},                {true, 258, "HKLM\\SOFTWARE\\T"},
      {true, 0x201, "HKLM\\SOFTWARE\\Wow6432Node\\T"}, {true, 0x202, "HKLM\\SOFTWARE\\Wow6432Node\\T"},
      {false, 1, "HKLM\\SOFTWARE\\T"},                 {false, 2, "HKLM\\SOFTWARE\\T"},
      {false, 257, "HKLM\\SOFTWARE\\T"},               {false, 258, "HKLM\\SOFTWARE\\T"},
      {false, 0x201, "HKLM\\SOFTWARE\\T"},             {false, 0x202, "HKLM\\SOFTWARE\\T"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.host64 ? "x64" : "x86") << " mask " << c.sam);
    SimRegistry reg(c.host64);
    SeedBothViews(reg);
    RawKey h = 0;
    // The path is given as Software\t to show that the lookup ignores case.
    ASSERT_EQ(reg.OpenKey(kHklm, "Software\\t", c.sam, &h), kOk);
    // Masks with the query bit give a read-only handle and the others a write-only one. Each
    // branch therefore checks both the key reached and the right refused.
    if (c.sam & kKeyQueryValue) {
      RegValue v;
      ASSERT_EQ(reg.QueryValue(h, "where", &v), kOk);
      EXPECT_EQ(v, reg.GetValuePath(c.reaches, "where"));
      EXPECT_EQ(reg.SetValue(h, "w", Dword(1)), kAccessDenied);
    } else {
      ASSERT_EQ(reg.SetValue(h, "w", Dword(1)), kOk);
      EXPECT_EQ(reg.GetValuePath(c.reaches, "w"), Dword(1));
      RegValue v;
      EXPECT_EQ(reg.QueryValue(h, "where", &v), kAccessDenied);
    }
    EXPECT_EQ(reg.CloseKey(h), kOk);
    EXPECT_EQ(reg.OpenHandles(), 0u);
  }
}

TEST(SimRegistry, CreateKeyFollowsTheViewAndClassesAreShared) {
  SimRegistry reg(true);
  RawKey h = 0;
  // On a 64-bit host, a create without a view flag lands under Wow6432Node, making every missing
  // part there.
  ASSERT_EQ(reg.CreateKey(kHklm, "SOFTWARE\\New\\Deep", kKeyAllAccess, &h), kOk);
  (void)reg.CloseKey(h);
  EXPECT_TRUE(reg.KeyExists("HKLM\\SOFTWARE\\Wow6432Node\\New\\Deep"));
  EXPECT_FALSE(reg.KeyExists("HKLM\\SOFTWARE\\New"));
  // With the 64-bit flag, the plain key is created.
  ASSERT_EQ(reg.CreateKey(kHklm, "SOFTWARE\\New", kKeyAllAccess | kKeyWow64_64Key, &h), kOk);
  (void)reg.CloseKey(h);
  EXPECT_TRUE(reg.KeyExists("HKEY_LOCAL_MACHINE\\SOFTWARE\\New"));

  // SOFTWARE\Classes is one key in both views, and HKCR is that key.
  ASSERT_EQ(reg.SetValuePath("HKCR\\.txt", "", Sz("txtfile")), kOk);
  // Writing through HKCR created the key under HKLM\SOFTWARE\Classes.
  EXPECT_TRUE(reg.KeyExists("HKLM\\SOFTWARE\\Classes\\.txt"));
  // Whatever the view flags, Classes resolves to the one shared key, and HKCR reads the same
  // value.
  for (std::uint32_t sam : {1u, 257u, 0x201u}) {
    SCOPED_TRACE(sam);
    RegValue v;
    ASSERT_EQ(reg.OpenKey(kHklm, "SOFTWARE\\Classes\\.txt", sam, &h), kOk);
    EXPECT_EQ(reg.QueryValue(h, "", &v), kOk);
    (void)reg.CloseKey(h);
    ASSERT_EQ(reg.OpenKey(kHkcr, ".txt", sam, &h), kOk);
    EXPECT_EQ(reg.QueryValue(h, "", &v), kOk);
    EXPECT_EQ(v, Sz("txtfile"));
    (void)reg.CloseKey(h);
  }
  EXPECT_EQ(reg.OpenHandles(), 0u);
}

TEST(SimRegistry, RelativeOpensKeepTheParentsView) {
  SimRegistry reg(true);
  SeedBothViews(reg);
  ASSERT_EQ(reg.SetValuePath("HKCR\\.txt", "shared", Dword(1)), kOk);
  RawKey sw64 = 0, sw32 = 0, h = 0;
  // 0x101 is the query bit with the 64-bit flag; 0x001 is the query bit alone, which opens the
  // 32-bit view on this host.
  ASSERT_EQ(reg.OpenKey(kHklm, "SOFTWARE", 0x101, &sw64), kOk);
  ASSERT_EQ(reg.OpenKey(kHklm, "SOFTWARE", 0x001, &sw32), kOk);
  RegValue v;
  ASSERT_EQ(reg.OpenKey(sw64, "T", 0x001, &h), kOk);  // the 32-bit flag cannot move it back
  ASSERT_EQ(reg.QueryValue(h, "where", &v), kOk);
  EXPECT_EQ(v, Sz("64"));
  (void)reg.CloseKey(h);
  // Likewise, the 64-bit flag on a child of a 32-bit handle stays in Wow6432Node.
  ASSERT_EQ(reg.OpenKey(sw32, "T", 0x101, &h), kOk);
  ASSERT_EQ(reg.QueryValue(h, "where", &v), kOk);
  EXPECT_EQ(v, Sz("32"));
  (void)reg.CloseKey(h);
  // Classes is shared, so it is reached even from the 32-bit SOFTWARE handle.
  ASSERT_EQ(reg.OpenKey(sw32, "Classes\\.txt", 0x001, &h), kOk);
  EXPECT_EQ(reg.QueryValue(h, "shared", &v), kOk);
  (void)reg.CloseKey(h);
  (void)reg.CloseKey(sw64);
  (void)reg.CloseKey(sw32);
  EXPECT_EQ(reg.OpenHandles(), 0u);
}

TEST(SimRegistry, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
  SimRegistry reg(false);
  ASSERT_EQ(reg.CreateKeyPath("HKEY_CURRENT_USER\\Control Panel\\Desktop"), kOk);
  RawKey h = 0;
  ASSERT_EQ(reg.OpenKey(kHkcu, "CONTROL PANEL\\desktop", kKeyAllAccess, &h), kOk);
  ASSERT_EQ(reg.SetValue(h, "MenuShowDelay", Sz("400")), kOk);
  // A set under a different case overwrites the same value and keeps the first spelling,
  // MenuShowDelay.
  ASSERT_EQ(reg.SetValue(h, "MENUSHOWDELAY", Sz("0")), kOk);
  RegValueEntry e;
  ASSERT_EQ(reg.EnumValue(h, 0, &e), kOk);
  EXPECT_EQ(e.name, "MenuShowDelay");
  EXPECT_EQ(e.value, Sz("0"));
  // Only one value exists after both writes.
  EXPECT_EQ(reg.EnumValue(h, 1, &e), kNoMoreItems);
  (void)reg.CloseKey(h);
  // Path functions also accept short hive names in any case.
  EXPECT_EQ(reg.SubKeyNames("hkcu\\control panel"), std::vector<std::string>{"Desktop"});
  EXPECT_EQ(reg.GetValuePath("HKCU\\Control Panel\\DESKTOP", "menushowdelay"), Sz("0"));
}

struct RightsCase {
  std::uint32_t sam;
  Status query, set, enumKeys, createSub;
};

TEST(SimRegistry, HandlesCarryOnlyTheRightsAskedFor) {
  // Each row gives a mask, then the expected status of a query (also EnumValue), a set (also
  // DeleteValue), EnumKey, and creating a new subkey. A zero mask grants nothing, yet the open
  // itself still succeeds.
  const RightsCase cases[] = {
      {kKeyQueryValue, kOk, kAccessDenied, kAccessDenied, kAccessDenied},
      {kKeySetValue, kAccessDenied, kOk, kAccessDenied, kAccessDenied},
      {kKeyEnumerateSubKeys, kAccessDenied, kAccessDenied, kOk, kAccessDenied},
      {kKeyCreateSubKey, kAccessDenied, kAccessDenied, kAccessDenied, kOk},
      {kKeyRead, kOk, kAccessDenied, kOk, kAccessDenied},
      {kKeyWrite, kAccessDenied, kOk, kAccessDenied, kOk},
      {kKeyAllAccess, kOk, kOk, kOk, kOk},
      {kMaximumAllowed, kOk, kOk, kOk, kOk},
      {0x80000000u /* GENERIC_READ */, kOk, kAccessDenied, kOk, kAccessDenied},
      {0, kAccessDenied, kAccessDenied, kAccessDenied, kAccessDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << c.sam);
    SimRegistry reg(false);
    ASSERT_EQ(reg.SetValuePath("HKCU\\K\\Sub", "", Sz("x")), kOk);
    ASSERT_EQ(reg.SetValuePath("HKCU\\K", "v", Dword(7)), kOk);
    RawKey h = 0, child = 0;
    ASSERT_EQ(reg.OpenKey(kHkcu, "K", c.sam, &h), kOk);
    RegValue v;
    RegValueEntry e;
    std::string name;
    EXPECT_EQ(reg.QueryValue(h, "v", &v), c.query);
    EXPECT_EQ(reg.EnumValue(h, 0, &e), c.query);
    EXPECT_EQ(reg.SetValue(h, "w", Dword(1)), c.set);
    EXPECT_EQ(reg.DeleteValue(h, "v"), c.set);
    EXPECT_EQ(reg.EnumKey(h, 0, &name), c.enumKeys);
    // A new subkey needs the create right, and the key must exist exactly when the create
    // succeeded.
    Status created = reg.CreateKey(h, "New", kKeyRead, &child);
    EXPECT_EQ(created, c.createSub);
    EXPECT_EQ(reg.KeyExists("HKCU\\K\\New"), c.createSub == kOk);
    if (created == kOk) (void)reg.CloseKey(child);
    // Opening an existing key needs no right on the parent.
    ASSERT_EQ(reg.CreateKey(h, "Sub", kKeyRead, &child), kOk);
    (void)reg.CloseKey(child);
    (void)reg.CloseKey(h);
    EXPECT_EQ(reg.OpenHandles(), 0u);
  }
}

TEST(SimRegistry, HiveHandlesAreAlwaysUsableAndOthersMustBeOpen) {
  SimRegistry reg(false);
  // A hive handle works without OpenKey. Closing it succeeds, and it stays usable, as the later
  // CreateKey on kHkcu shows.
  EXPECT_EQ(reg.SetValue(kHkcu, "top", Dword(1)), kOk);
  EXPECT_EQ(reg.GetValuePath("HKCU", "top"), Dword(1));
  EXPECT_EQ(reg.CloseKey(kHkcu), kOk);
  std::string name;
  EXPECT_EQ(reg.EnumKey(kHklm, 0, &name), kOk);
  RegValue v;
  // An arbitrary number, or a predefined hive the sim does not keep, is an invalid handle.
  EXPECT_EQ(reg.QueryValue(0x1234, "x", &v), kInvalidHandle);
  EXPECT_EQ(reg.QueryValue(0x80000005u, "x", &v), kInvalidHandle);  // HKEY_CURRENT_CONFIG is not kept

  RawKey a = 0, b = 0;
  ASSERT_EQ(reg.CreateKey(kHkcu, "A", kKeyAllAccess, &a), kOk);
  ASSERT_EQ(reg.OpenKey(kHkcu, "A", kKeyRead, &b), kOk);
  // Each open gives a distinct handle, even on the same key.
  EXPECT_NE(a, b);
  EXPECT_EQ(reg.OpenHandles(), 2u);
  EXPECT_EQ(reg.CloseKey(a), kOk);
  // A second close of the same handle fails, and from then on the handle is dead for every call.
  EXPECT_EQ(reg.CloseKey(a), kInvalidHandle);
  EXPECT_EQ(reg.QueryValue(a, "x", &v), kInvalidHandle);
  EXPECT_EQ(reg.OpenHandles(), 1u);
  EXPECT_EQ(reg.CloseKey(b), kOk);
  EXPECT_EQ(reg.OpenHandles(), 0u);
}

TEST(SimRegistry, BadPathsAndMissingKeysAndValues) {
  SimRegistry reg(true);
  ASSERT_EQ(reg.CreateKeyPath("HKCU\\A\\B"), kOk);
  // Seeded with a marker so the later check proves that failed opens never write the output
  // handle.
  RawKey h = 0xDEAD;
  EXPECT_EQ(reg.OpenKey(kHkcu, "A\\Missing", kKeyRead, &h), kFileNotFound);
  // An empty path part is an invalid name, a leading separator gets a status of its own, and
  // asking for both view flags is an invalid parameter.
  EXPECT_EQ(reg.OpenKey(kHkcu, "A\\\\B", kKeyRead, &h), kInvalidName);
  EXPECT_EQ(reg.OpenKey(kHkcu, "\\A", kKeyRead, &h), 161);
  EXPECT_EQ(reg.OpenKey(kHkcu, "A", 0x301, &h), kInvalidParameter);  // both views at once
  EXPECT_EQ(h, RawKey{0xDEAD});
  // A single trailing separator is accepted.
  EXPECT_EQ(reg.OpenKey(kHkcu, "A\\", kKeyRead, &h), kOk);
  (void)reg.CloseKey(h);
  SimRegistry x86(false);  // one view: the flags mean nothing
  ASSERT_EQ(x86.OpenKey(kHkcu, "", 0x301, &h), kOk);
  (void)x86.CloseKey(h);
  RegValue v{kRegBinary, {9}};
  EXPECT_EQ(reg.QueryValue(kHkcu, "nothing", &v), kFileNotFound);
  EXPECT_EQ(v, (RegValue{kRegBinary, {9}}));  // a failed call leaves its output alone
  EXPECT_EQ(reg.DeleteValue(kHkcu, "nothing"), kFileNotFound);
  EXPECT_EQ(reg.OpenHandles(), 0u);
}

TEST(SimRegistry, DeletingKeys) {
  SimRegistry reg(true);
  ASSERT_EQ(reg.CreateKeyPath("HKLM\\SOFTWARE\\P\\Child"), kOk);
  ASSERT_EQ(reg.CreateKeyPath("HKLM\\SOFTWARE\\Wow6432Node\\P\\Child"), kOk);
  // DeleteKey refuses a key that has subkeys instead of deleting them.
  EXPECT_EQ(reg.DeleteKey(kHklm, "SOFTWARE\\P", kKeyWow64_64Key), kAccessDenied);  // has a subkey
  EXPECT_EQ(reg.DeleteKey(kHklm, "SOFTWARE\\P\\Nope", kKeyWow64_64Key), kFileNotFound);

  // Without a flag the 32-bit copy goes; with 0x100 the real one.
  EXPECT_EQ(reg.DeleteKey(kHklm, "SOFTWARE\\P\\Child", 0), kOk);
  EXPECT_FALSE(reg.KeyExists("HKLM\\SOFTWARE\\Wow6432Node\\P\\Child"));
  EXPECT_TRUE(reg.KeyExists("HKLM\\SOFTWARE\\P\\Child"));
  // held keeps a handle on the 64-bit Child across its deletion.
  RawKey held = 0;
  ASSERT_EQ(reg.OpenKey(kHklm, "SOFTWARE\\P\\Child", 0x100 | kKeyAllAccess, &held), kOk);
  EXPECT_EQ(reg.DeleteKey(kHklm, "SOFTWARE\\P\\Child", kKeyWow64_64Key), kOk);
  EXPECT_FALSE(reg.KeyExists("HKLM\\SOFTWARE\\P\\Child"));

  // A handle to a deleted key answers "key deleted" until it is closed.
  RegValue v;
  RegValueEntry e;
  std::string name;
  RawKey h = 0;
  // Every operation through held, including opening or creating below it, reports kKeyDeleted;
  // only CloseKey succeeds.
  EXPECT_EQ(reg.QueryValue(held, "x", &v), kKeyDeleted);
  EXPECT_EQ(reg.SetValue(held, "x", Dword(1)), kKeyDeleted);
  EXPECT_EQ(reg.EnumValue(held, 0, &e), kKeyDeleted);
  EXPECT_EQ(reg.EnumKey(held, 0, &name), kKeyDeleted);
  EXPECT_EQ(reg.OpenKey(held, "", kKeyRead, &h), kKeyDeleted);
  EXPECT_EQ(reg.CreateKey(held, "Again", kKeyAllAccess, &h), kKeyDeleted);
  EXPECT_EQ(reg.CloseKey(held), kOk);

  // Hives and HKCR itself are never deleted.
  EXPECT_EQ(reg.DeleteKey(kHkcr, "", 0), kAccessDenied);
  // DeleteTree removes a key together with its children, but never a hive root; a second
  // DeleteTree on the same path finds nothing.
  EXPECT_EQ(reg.DeleteTree("HKCU"), kAccessDenied);
  EXPECT_EQ(reg.DeleteTree("HKLM\\SOFTWARE\\P"), kOk);
  EXPECT_FALSE(reg.KeyExists("HKLM\\SOFTWARE\\P"));
  EXPECT_EQ(reg.DeleteTree("HKLM\\SOFTWARE\\P"), kFileNotFound);
  EXPECT_EQ(reg.OpenHandles(), 0u);
}

TEST(SimRegistry, DeniedKeysRefuseEveryOpenAtOrBelowThem) {
  SimRegistry reg(false);
  ASSERT_EQ(reg.CreateKeyPath("HKLM\\SYSTEM\\Locked\\Inner"), kOk);
  ASSERT_EQ(reg.CreateKeyPath("HKLM\\SYSTEM\\LockedNot"), kOk);
  // DenyAccess takes any spelling of the path. The denial covers the key and everything below it,
  // but not LockedNot, which only shares a prefix.
  reg.DenyAccess("HKEY_LOCAL_MACHINE\\system\\locked");
  RawKey h = 0;
  EXPECT_EQ(reg.OpenKey(kHklm, "SYSTEM\\Locked", kKeyRead, &h), kAccessDenied);
  EXPECT_EQ(reg.OpenKey(kHklm, "SYSTEM\\Locked\\Inner", kKeyRead, &h), kAccessDenied);
  // A refused create leaves nothing behind.
  EXPECT_EQ(reg.CreateKey(kHklm, "SYSTEM\\Locked\\New", kKeyAllAccess, &h), kAccessDenied);
  EXPECT_EQ(reg.DeleteKey(kHklm, "SYSTEM\\Locked\\Inner", 0), kAccessDenied);
  EXPECT_FALSE(reg.KeyExists("HKLM\\SYSTEM\\Locked\\New"));
  ASSERT_EQ(reg.OpenKey(kHklm, "SYSTEM\\LockedNot", kKeyRead, &h), kOk);
  (void)reg.CloseKey(h);
  ASSERT_EQ(reg.OpenKey(kHklm, "SYSTEM", kKeyRead, &h), kOk);
  std::vector<std::string> names;
  std::string name;
  // Enumerating the parent is not affected by the denial.
  for (std::uint32_t i = 0; reg.EnumKey(h, i, &name) == kOk; ++i) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"Locked", "LockedNot"}));  // still listed
  (void)reg.CloseKey(h);
  EXPECT_EQ(reg.OpenHandles(), 0u);
}

TEST(SimRegistry, EnumerationOrder) {
  SimRegistry reg(false);
  // Keys and values are added out of order to show that keys get sorted and values keep their
  // creation order.
  for (const char* k : {"b", "_x", "A", "C"}) ASSERT_EQ(reg.CreateKeyPath(std::string("HKCU\\E\\") + k), kOk);
  for (const char* v : {"zeta", "Alpha", "mid"}) ASSERT_EQ(reg.SetValuePath("HKCU\\E", v, Dword(0)), kOk);
  RawKey h = 0;
  ASSERT_EQ(reg.OpenKey(kHkcu, "E", kKeyRead, &h), kOk);
  std::vector<std::string> keys, values;
  std::string name;
  RegValueEntry e;
  std::uint32_t i = 0;
  for (; reg.EnumKey(h, i, &name) == kOk; ++i) keys.push_back(name);
  // Past the last index, both enumerations report kNoMoreItems.
  EXPECT_EQ(reg.EnumKey(h, i, &name), kNoMoreItems);
  for (i = 0; reg.EnumValue(h, i, &e) == kOk; ++i) values.push_back(e.name);
  EXPECT_EQ(reg.EnumValue(h, i, &e), kNoMoreItems);
  (void)reg.CloseKey(h);
  // Subkeys in the registry's own order (names compared in upper case, so '_' sorts
  // after the letters); values in the order they were made.
  EXPECT_EQ(keys, (std::vector<std::string>{"A", "b", "C", "_x"}));
  EXPECT_EQ(values, (std::vector<std::string>{"zeta", "Alpha", "mid"}));
}

TEST(SimRegistry, ValueDataIsKeptByteForByte) {
  // Data of the wrong size for its type, a type the registry does not name, and embedded NULs all
  // come back exactly as written.
  const std::pair<const char*, RegValue> cases[] = {
      {"a 2-byte dword", {kRegDword, {1, 0}}},
      {"a 6-byte dword", {kRegDword, {1, 2, 3, 4, 5, 6}}},
      {"odd-sized text without its NUL", {kRegSz, {'a', 0, 'b'}}},
      {"no type, no data", {kRegNone, {}}},
      {"a type the registry does not name", {0x12345678, {0xFF}}},
      {"multi-text", {kRegMultiSz, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}}},
  };
  for (const auto& [label, value] : cases) {
    SCOPED_TRACE(label);
    SimRegistry reg(false);
    RawKey h = 0;
    ASSERT_EQ(reg.CreateKey(kHkcu, "D", kKeyAllAccess, &h), kOk);
    ASSERT_EQ(reg.SetValue(h, "v", value), kOk);
    RegValue back;
    ASSERT_EQ(reg.QueryValue(h, "v", &back), kOk);
    EXPECT_EQ(back, value);
    (void)reg.CloseKey(h);
  }
}

TEST(SimRegistry, ApplyIsAllOrNothing) {
  SimRegistry reg(true);
  ASSERT_EQ(reg.SetValuePath("HKCU\\Keep\\Sub", "v", Dword(1)), kOk);
  auto op = [](RegFileOp::Kind kind, std::string key, std::string name = {}, RegValue v = {}) {
    RegFileOp o;
    o.kind = kind;
    o.keyPath = std::move(key);
    o.valueName = std::move(name);
    o.value = std::move(v);
    return o;
  };
  using K = RegFileOp::Kind;
  // The third op targets a hive the sim does not keep, so Apply must fail and undo the delete and
  // the set that came before it.
  std::vector<RegFileOp> bad = {op(K::DeleteKey, "HKEY_CURRENT_USER\\Keep"),
                                op(K::SetValue, "HKEY_CURRENT_USER\\New", "x", Dword(2)),
                                op(K::CreateKey, "HKEY_CURRENT_CONFIG\\Nope")};
  EXPECT_NE(reg.Apply(bad), kOk);
  EXPECT_TRUE(reg.KeyExists("HKCU\\Keep\\Sub"));
  EXPECT_FALSE(reg.KeyExists("HKCU\\New"));

  // Deleting a missing key or value is no error here, and CreateKey on HKEY_CLASSES_ROOT lands in
  // HKLM\SOFTWARE\Classes.
  std::vector<RegFileOp> good = {op(K::DeleteKey, "HKEY_CURRENT_USER\\Keep"),  // the whole tree goes
                                 op(K::DeleteKey, "HKCU\\NeverThere"),
                                 op(K::SetValue, "HKCU\\New", "x", Dword(2)),
                                 op(K::DeleteValue, "HKCU\\New", "missing"),
                                 op(K::CreateKey, "HKEY_CLASSES_ROOT\\.bt")};
  EXPECT_EQ(reg.Apply(good), kOk);
  EXPECT_FALSE(reg.KeyExists("HKCU\\Keep"));
  EXPECT_EQ(reg.GetValuePath("HKCU\\New", "x"), Dword(2));
  EXPECT_TRUE(reg.KeyExists("HKLM\\SOFTWARE\\Classes\\.bt"));
}

TEST(SimRegistry, HiveRootsAlwaysExist) {
  for (bool host64 : {false, true}) {
    SCOPED_TRACE(host64 ? "x64" : "x86");
    SimRegistry reg(host64);
    // These keys exist in a fresh registry on both hosts, while Wow6432Node exists only on a
    // 64-bit host.
    for (const char* root : {"HKLM", "HKCU", "HKU", "HKCR", "HKLM\\SOFTWARE\\Classes"}) EXPECT_TRUE(reg.KeyExists(root)) << root;
    EXPECT_EQ(reg.KeyExists("HKLM\\SOFTWARE\\Wow6432Node"), host64);
    // Even after SOFTWARE itself goes, HKCR is still there to open.
    EXPECT_EQ(reg.DeleteTree("HKLM\\SOFTWARE"), kOk);
    RawKey h = 0;
    // With SOFTWARE deleted, creating under HKCR rebuilds the path down to HKLM\SOFTWARE\Classes.
    EXPECT_EQ(reg.CreateKey(kHkcr, ".x", kKeyAllAccess, &h), kOk);
    (void)reg.CloseKey(h);
    EXPECT_TRUE(reg.KeyExists("HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.x"));
  }
}

}  // namespace
}  // namespace bt::sim
