// The raw registry calls: views, status codes and exact data, on both backends.
#include <string>
#include <vector>

#include "backend.h"
#include "platform/text.h"

namespace bt::conformance {
namespace {

// Handles of the two predefined hives, passed straight to the raw calls.
constexpr RawKey kHklm = ToRaw(Hive::LocalMachine);
constexpr RawKey kHkcu = ToRaw(Hive::CurrentUser);

// Where a value written through one mask can be read through another. The expected
// columns: a 32-bit program on a 64-bit machine (the shipping build), a 64-bit program,
// and any program on a 32-bit machine (one view only, the flags are ignored).
struct ViewCase {
  // The label printed by SCOPED_TRACE when a case fails.
  const char* what;
  // The access mask used to create the key and write the value.
  std::uint32_t createSam;
  // The access mask used to open the key again for the read.
  std::uint32_t readSam;
  // Whether the read finds the value, with one flag for each of the three setups listed above.
  bool seen32on64, seen64on64, seenOn32;
};

constexpr std::uint32_t kRead64 = kKeyQueryValue | kKeyWow64_64Key;   // 257
constexpr std::uint32_t kWrite64 = kKeySetValue | kKeyWow64_64Key;    // 258
constexpr std::uint32_t kRead32 = kKeyQueryValue | kKeyWow64_32Key;   // 513
constexpr std::uint32_t kWrite32 = kKeySetValue | kKeyWow64_32Key;    // 514

// On a 64-bit machine, a flagged read finds only what went into its own view. An unflagged mask,
// or kMaximumAllowed, lands in the process's view. The 32-bit-machine column is true in every row.
constexpr ViewCase kViewCases[] = {
    {"64-bit write, 64-bit read", kWrite64, kRead64, true, true, true},
    {"64-bit write, 32-bit read", kWrite64, kRead32, false, false, true},
    {"64-bit write, unflagged read", kWrite64, kKeyQueryValue, false, true, true},
    {"32-bit write, 32-bit read", kWrite32, kRead32, true, true, true},
    {"32-bit write, 64-bit read", kWrite32, kRead64, false, false, true},
    {"unflagged write, 32-bit read", kKeySetValue, kRead32, true, false, true},
    {"unflagged write, 64-bit read", kKeySetValue, kRead64, false, true, true},
    // RegCreateKey's mask: no view flag, so the process's own view.
    {"RegCreateKey, 32-bit read", kMaximumAllowed, kRead32, true, false, true},
    {"RegCreateKey, 64-bit read", kMaximumAllowed, kRead64, false, true, true},
};

// Writes 7 through createSam, reads it back through readSam, then removes the key from both views
// so that the next case starts with nothing left from this one.
void CheckViewCase(Backend& b, const ViewCase& c) {
  SCOPED_TRACE(c.what);
  Registry& reg = b.machine().registry;
  const std::string path = b.machineKeyPath + "\\Views";
  {
    RegKey key;
    ASSERT_EQ(CreateKey(reg, kHklm, path, c.createSam, &key), kOk);
    ASSERT_EQ(reg.SetValue(key.get(), "v", Dword(7)), kOk);
  }
  // A 32-bit machine uses seenOn32 whatever the process is; otherwise the process's bitness picks
  // the column.
  const bool expected = !b.host64() ? c.seenOn32 : b.process32() ? c.seen32on64 : c.seen64on64;
  RegKey key;
  Status s = OpenKey(reg, kHklm, path, c.readSam, &key);
  if (!expected) {
    EXPECT_EQ(s, kFileNotFound);
  } else {
    ASSERT_EQ(s, kOk);
    RegValue v;
    ASSERT_EQ(reg.QueryValue(key.get(), "v", &v), kOk);
    EXPECT_EQ(v, Dword(7));
  }
  key.Reset();
  for (std::uint32_t view : {kKeyWow64_64Key, kKeyWow64_32Key})
    (void)DeleteTree(reg, kHklm, b.machineKeyPath, b.host64() ? view : 0);
}

TEST(RegistryViews, MasksReachTheirViewOn64BitMachine) {
  if (!Backend::Offers(true)) GTEST_SKIP() << "needs a 64-bit machine";
  Backend b(true);
  // Every case shares one backend, which is why each case cleans up after itself.
  for (const auto& c : kViewCases) CheckViewCase(b, c);
}

TEST(RegistryViews, FlagsAreIgnoredOn32BitMachine) {
  if (!Backend::Offers(false)) GTEST_SKIP() << "needs a 32-bit machine";
  Backend b(false);
  for (const auto& c : kViewCases) CheckViewCase(b, c);
}

// A value written through the 32-bit flag is read through the 64-bit flag, so this key is not
// split into two views.
TEST(RegistryViews, CurrentUserSoftwareIsShared) {
  Backend b;
  Registry& reg = b.machine().registry;
  {
    RegKey key;
    ASSERT_EQ(OpenKey(reg, kHkcu, b.scratchKeyPath, kWrite32, &key), kOk);
    ASSERT_EQ(reg.SetValue(key.get(), "shared", Sz("yes")), kOk);
  }
  RegKey key;
  ASSERT_EQ(OpenKey(reg, kHkcu, b.scratchKeyPath, kRead64, &key), kOk);
  RegValue v;
  ASSERT_EQ(reg.QueryValue(key.get(), "shared", &v), kOk);
  EXPECT_EQ(FromRegSz(v.data), "yes");
}

// "abc" without its terminator, followed in memory by a NUL character beyond the data:
// the registry must not take that one in.
RegValue TextWithoutNul() {
  // The bytes are "abc" and a terminator, two bytes per character; the resize removes the
  // terminator from the size.
  RegValue v{kRegSz, {'a', 0, 'b', 0, 'c', 0, 0, 0}};
  v.data.resize(6);  // the capacity, and the two NUL bytes in it, stay
  return v;
}

// Values come back exactly as stored: type and every byte, terminators included.
TEST(RegistryValues, RoundTripExactBytes) {
  Backend b;
  Registry& reg = b.machine().registry;
  std::vector<std::uint8_t> big(5000);
  // The byte values vary across the buffer and wrap at 256: byte 37 holds 259 & 0xFF = 3.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  const struct {
    const char* name;
    RegValue value;
  } cases[] = {
      {"text", Sz("abc")},
      {"empty text", Sz("")},
      {"text without NUL", TextWithoutNul()},
      {"expand", RegValue{kRegExpandSz, ToRegSz("%windir%\\x")}},
      {"multi", RegValue{kRegMultiSz, ToRegMultiSz({"one", "two"})}},
      {"number", Dword(0xDEADBEEF)},
      {"no bytes", RegValue{kRegBinary, {}}},
      {"large", RegValue{kRegBinary, big}},  // beyond any first guess of a buffer
      {"", Sz("default value")},
      {"Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93", Sz("\xC3\x84rger \xE2\x82\xAC")},
  };
  RegKey key;
  ASSERT_EQ(OpenKey(reg, kHkcu, b.scratchKeyPath, kKeyAllAccess, &key), kOk);
  // Every value is stored before any is read, so a write cannot disturb an earlier value without
  // the reads catching it.
  for (const auto& c : cases) ASSERT_EQ(reg.SetValue(key.get(), c.name, c.value), kOk) << "'" << c.name << "'";
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.name << "'");
    RegValue got;
    ASSERT_EQ(reg.QueryValue(key.get(), c.name, &got), kOk);
    EXPECT_EQ(got.type, c.value.type);
    EXPECT_EQ(got.data, c.value.data);
  }
  // Value names ignore case.
  RegValue got;
  ASSERT_EQ(reg.QueryValue(key.get(), "TEXT", &got), kOk);
  EXPECT_EQ(FromRegSz(got.data), "abc");

  // Enumeration gives the same names, types and bytes, then 259.
  std::vector<RegValueEntry> seen;
  // Indices count up from 0 until kNoMoreItems. The ASSERT_LT stops the loop if that status never
  // comes.
  for (std::uint32_t i = 0;; ++i) {
    RegValueEntry e;
    Status s = reg.EnumValue(key.get(), i, &e);
    if (s == kNoMoreItems) break;
    ASSERT_EQ(s, kOk);
    seen.push_back(e);
    ASSERT_LT(i, 100u);
  }
  // The count must match exactly, so enumeration may add no value of its own and may repeat none.
  ASSERT_EQ(seen.size(), std::size(cases));
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.name << "'");
    bool found = false;
    for (const auto& e : seen)
      if (e.name == c.name) {
        found = true;
        EXPECT_EQ(e.value, c.value);
      }
    EXPECT_TRUE(found);
  }
}

TEST(RegistryValues, SubkeysEnumerateInNameOrderThen259) {
  Backend b;
  Registry& reg = b.machine().registry;
  // The creation order is not the expected order: "A" sorts before "b", so case is ignored, and
  // the name with non-ASCII letters comes last.
  for (const char* name : {"b", "A", "c", "\xC3\x89t\xC3\xA9"}) {
    RegKey k;
    ASSERT_EQ(CreateKey(reg, kHkcu, b.scratchKeyPath + "\\" + name, kKeyAllAccess, &k), kOk) << name;
  }
  RegKey key;
  ASSERT_EQ(OpenKey(reg, kHkcu, b.scratchKeyPath, kKeyRead, &key), kOk);
  std::vector<std::string> names;
  for (std::uint32_t i = 0;; ++i) {
    std::string n;
    Status s = reg.EnumKey(key.get(), i, &n);
    if (s == kNoMoreItems) break;
    ASSERT_EQ(s, kOk);
    names.push_back(n);
    // Guards against an enumeration that never ends.
    ASSERT_LT(i, 10u);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "c", "\xC3\x89t\xC3\xA9"}));
}

TEST(RegistryStatus, CodesAsWindowsGivesThem) {
  Backend b;
  Registry& reg = b.machine().registry;
  const std::string sub = b.scratchKeyPath + "\\Sub";
  {
    RegKey k;
    ASSERT_EQ(CreateKey(reg, kHkcu, sub + "\\Child", kKeyAllAccess, &k), kOk);
    ASSERT_EQ(reg.SetValue(k.get(), "x", Dword(1)), kOk);
  }
  // A sentinel that shows whether a failed open wrote to its output.
  RawKey untouched = 0x1234;
  // reg.OpenKey is called directly because it writes into a raw handle that the test can inspect.
  EXPECT_EQ(reg.OpenKey(kHkcu, b.scratchKeyPath + "\\Missing", kKeyQueryValue, &untouched), kFileNotFound);
  EXPECT_EQ(untouched, 0x1234u) << "a failed open leaves its output alone";

  RegKey readOnly;
  // Query-only access, so the write and the delete below must be refused.
  ASSERT_EQ(OpenKey(reg, kHkcu, sub + "\\Child", kKeyQueryValue, &readOnly), kOk);
  RegValue v = Dword(5);
  EXPECT_EQ(reg.QueryValue(readOnly.get(), "missing", &v), kFileNotFound);
  EXPECT_EQ(v, Dword(5)) << "a failed query leaves its output alone";
  EXPECT_EQ(reg.SetValue(readOnly.get(), "y", Dword(2)), kAccessDenied);
  EXPECT_EQ(reg.DeleteValue(readOnly.get(), "x"), kAccessDenied);
  RegValueEntry e;
  // The key holds one value, "x", so index 1 is past the end even on a read-only handle.
  EXPECT_EQ(reg.EnumValue(readOnly.get(), 1, &e), kNoMoreItems);
  readOnly.Reset();

  RegKey writable;
  ASSERT_EQ(OpenKey(reg, kHkcu, sub + "\\Child", kKeyQueryValue | kKeySetValue, &writable), kOk);
  EXPECT_EQ(reg.DeleteValue(writable.get(), "missing"), kFileNotFound);
  EXPECT_EQ(reg.DeleteValue(writable.get(), "x"), kOk);
  EXPECT_EQ(reg.QueryValue(writable.get(), "x", &v), kFileNotFound);
  writable.Reset();

  // DeleteKey refuses sub because it still has Child under it.
  EXPECT_EQ(reg.DeleteKey(kHkcu, sub, 0), kAccessDenied) << "a key with subkeys stays";
  EXPECT_EQ(reg.DeleteKey(kHkcu, sub + "\\Missing", 0), kFileNotFound);
  EXPECT_EQ(reg.DeleteKey(kHkcu, sub + "\\CHILD", 0), kOk) << "key names ignore case";
  RegKey gone;
  EXPECT_EQ(OpenKey(reg, kHkcu, sub + "\\Child", kKeyQueryValue, &gone), kFileNotFound);
  // Passing a predefined hive handle to CloseKey still gives kOk.
  EXPECT_EQ(reg.CloseKey(kHkcu), kOk) << "closing a hive is harmless";
}

TEST(RegistryStatus, KeyDeletedUnderAnOpenHandle) {
  Backend b;
  Registry& reg = b.machine().registry;
  const std::string sub = b.scratchKeyPath + "\\Doomed";
  RegKey held;
  ASSERT_EQ(CreateKey(reg, kHkcu, sub, kKeyAllAccess, &held), kOk);
  ASSERT_EQ(reg.DeleteKey(kHkcu, sub, 0), kOk);
  // The held handle outlives its key; a write through it gives kKeyDeleted rather than re-creating
  // the key.
  EXPECT_EQ(reg.SetValue(held.get(), "x", Dword(1)), kKeyDeleted);
}

}  // namespace
}  // namespace bt::conformance
