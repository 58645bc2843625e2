// The program's registry operations, run against the simulated machine and against the
// real registry, with the same cases and the same expected results.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "backend.h"
#include "platform/registry_access.h"
#include "platform/text.h"

namespace bt::conformance {
namespace {

// Copies every byte of the string, embedded NULs included, under any type, so a case can store
// data whose size does not fit its type, such as a two-byte DWORD.
RegValue Raw(std::uint32_t type, std::string bytes) { return RegValue{type, {bytes.begin(), bytes.end()}}; }

// One read case: the value name, what to store under it (nullopt stores nothing, so the value is
// missing), the result ReadRegDword must give, and the text and status ReadRegStringEx must give.
struct ReadCase {
  const char* name;
  std::optional<RegValue> stored;
  std::uint32_t dword;
  std::string text;
  Status status;
};

TEST(RegistryAccessConformance, ReadsThroughTheProgramsBuffers) {
  Backend b;
  Registry& reg = b.machine().registry;
  // When the read succeeds, the expected text is the stored bytes without their last one: a 4-byte
  // DWORD gives 3 bytes, a 2-byte one gives 1 and 8 binary bytes give 7. Text read as a DWORD
  // gives its character codes little-endian with the terminator above them, so "abc" is 0x00636261
  // and "1" is 0x31. 254 characters fit; 255 or more give kMoreData with 255 NULs. A missing value
  // gives 254 NULs and kFileNotFound.
  const ReadCase cases[] = {
      {"dword one", Dword(1), 1, std::string("\x01\x00\x00", 3), kOk},
      {"missing", std::nullopt, 0, std::string(254, '\0'), kFileNotFound},
      {"abc", Sz("abc"), 0x00636261, "abc", kOk},
      {"empty", Sz(""), 0, "", kOk},
      {"254 chars", Sz(std::string(254, 'x')), 0, std::string(254, 'x'), kOk},
      {"255 chars", Sz(std::string(255, 'x')), 0, std::string(255, '\0'), kMoreData},
      {"2000 chars", Sz(std::string(2000, 'y')), 0, std::string(255, '\0'), kMoreData},
      {"text one", Sz("1"), 0x31, "1", kOk},
      {"short dword", Raw(kRegDword, std::string("\x01\x00", 2)), 1, std::string("\x01", 1), kOk},
      {"binary 8", Raw(kRegBinary, std::string(8, '\x07')), 0, std::string(7, '\x07'), kOk},
      {"accented", Sz("caf\xC3\xA9"), 0, "caf\xC3\xA9", kOk},
  };
  RegKey key;
  // Only set-value access is needed here, because the reads below go through RegistryAccess, which
  // opens the key itself.
  ASSERT_EQ(OpenKey(reg, ToRaw(Hive::CurrentUser), b.scratchKeyPath, kKeySetValue, &key), kOk);
  for (const auto& c : cases) {
    if (c.stored) {
      // The missing case is skipped, so nothing of that name exists when it is read.
      ASSERT_EQ(reg.SetValue(key.get(), c.name, *c.stored), kOk) << c.name;
    }
  }
  // The handle is closed before any read, so the reads do not depend on it being open.
  key.Reset();

  RegistryView view = RegistryView::For(b.host64());
  RegistryAccess ra(reg, view);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ra.ReadRegDword(Hive::CurrentUser, b.scratchKeyPath, c.name), c.dword);
    RegStringRead r = ra.ReadRegStringEx(Hive::CurrentUser, b.scratchKeyPath, c.name);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.status, c.status);
  }
  // A missing key must give the same answers as a missing value: 0, and a buffer of 254 NULs.
  EXPECT_EQ(ra.ReadRegDword(Hive::CurrentUser, b.scratchKeyPath + "\\Missing", "x"), 0u);
  EXPECT_EQ(ra.ReadRegString(Hive::CurrentUser, b.scratchKeyPath + "\\Missing", "x"), std::string(254, '\0'));
}

TEST(RegistryAccessConformance, WritesStoreWhatWindowsStores) {
  Backend b;
  Registry& reg = b.machine().registry;
  RegistryView view = RegistryView::For(b.host64());
  RegistryAccess ra(reg, view);
  // The key is opened below with kKeyRead, so these writes are checked with the raw registry calls
  // rather than with the program's own reads.
  ra.WriteRegDword(Hive::CurrentUser, b.scratchKeyPath, "n", 0x12345678);
  ra.WriteRegString(Hive::CurrentUser, b.scratchKeyPath, "s", "caf\xC3\xA9");
  ra.WriteRegDword(Hive::CurrentUser, b.scratchKeyPath + "\\Missing", "n", 1);  // creates nothing
  RegKey key;
  ASSERT_EQ(OpenKey(reg, ToRaw(Hive::CurrentUser), b.scratchKeyPath, kKeyRead, &key), kOk);
  RegValue v;
  ASSERT_EQ(reg.QueryValue(key.get(), "n", &v), kOk);
  EXPECT_EQ(v, Dword(0x12345678));
  ASSERT_EQ(reg.QueryValue(key.get(), "s", &v), kOk);
  EXPECT_EQ(v, Sz("caf\xC3\xA9"));
  RegKey missing;
  EXPECT_EQ(OpenKey(reg, ToRaw(Hive::CurrentUser), b.scratchKeyPath + "\\Missing", kKeyRead, &missing),
            kFileNotFound);
  // The upper-case name still deletes "n", because value names ignore case.
  ra.DeleteRegValue(Hive::CurrentUser, b.scratchKeyPath, "N");
  // The key was opened before the delete, and its handle still sees the change.
  EXPECT_EQ(reg.QueryValue(key.get(), "n", &v), kFileNotFound);
}

// Values of the same name in both views of HKLM\SOFTWARE, read with each mask.
TEST(RegistryAccessConformance, MasksReachTheirViews) {
  if (!Backend::Offers(true)) GTEST_SKIP() << "a 32-bit machine has one view";
  Backend b(true);
  Registry& reg = b.machine().registry;
  // The same value name holds 64 in the 64-bit view and 32 in the 32-bit view, so each read shows
  // which view it reached.
  for (auto [viewFlag, number] : {std::pair{kKeyWow64_64Key, 64u}, std::pair{kKeyWow64_32Key, 32u}}) {
    SCOPED_TRACE(testing::Message() << number << "-bit view");
    RegKey key;
    ASSERT_EQ(CreateKey(reg, ToRaw(Hive::LocalMachine), b.machineKeyPath, kKeyAllAccess | viewFlag, &key), kOk);
    ASSERT_EQ(reg.SetValue(key.get(), "view", Dword(number)), kOk);
  }
  // The masks are query-value and set-value access, plus the 64-bit view flag for a 64-bit run.
  RegistryView run64 = RegistryView::For(true), run32 = RegistryView::For(false);
  EXPECT_EQ(run64.read, 257u);
  EXPECT_EQ(run64.write, 258u);
  EXPECT_EQ(run32.read, 1u);
  EXPECT_EQ(run32.write, 2u);
  RegistryAccess ra64(reg, run64), ra32(reg, run32);
  EXPECT_EQ(ra64.ReadRegDword(Hive::LocalMachine, b.machineKeyPath, "view"), 64u);
  // Masks 1 and 2 carry no view flag: the process's own view.
  const std::uint32_t own = b.process32() ? 32u : 64u;
  EXPECT_EQ(ra32.ReadRegDword(Hive::LocalMachine, b.machineKeyPath, "view"), own);

  // The order counts: the 64-bit write goes first, so an unflagged write that also lands in the
  // 64-bit view overwrites it.
  ra64.WriteRegDword(Hive::LocalMachine, b.machineKeyPath, "written", 258);
  ra32.WriteRegDword(Hive::LocalMachine, b.machineKeyPath, "written", 2);
  RegKey k64, k32;
  ASSERT_EQ(OpenKey(reg, ToRaw(Hive::LocalMachine), b.machineKeyPath, kKeyRead | kKeyWow64_64Key, &k64), kOk);
  ASSERT_EQ(OpenKey(reg, ToRaw(Hive::LocalMachine), b.machineKeyPath, kKeyRead | kKeyWow64_32Key, &k32), kOk);
  RegValue v;
  ASSERT_EQ(reg.QueryValue(k64.get(), "written", &v), kOk);
  // A 32-bit process writes the 2 into its own 32-bit view, which leaves 258 in the 64-bit view.
  // In a 64-bit process both writes reach the same view, and the later one leaves 2.
  EXPECT_EQ(v, Dword(b.process32() ? 258 : 2));
  if (b.process32()) {
    ASSERT_EQ(reg.QueryValue(k32.get(), "written", &v), kOk);
    EXPECT_EQ(v, Dword(2));
  }
}

// Creating a key and then writing into it, or deleting it to hide something, must reach
// the view the run reads and writes.
TEST(RegistryAccessConformance, CreateAndDeleteFollowTheRunsView) {
  if (!Backend::Offers(true)) GTEST_SKIP() << "a 32-bit machine has one view";
  Backend b(true);
  Registry& reg = b.machine().registry;
  // The run's mask is the 64-bit one, so every call through ra must reach the 64-bit view, even
  // from a 32-bit process.
  RegistryView view = RegistryView::For(true);
  RegistryAccess ra(reg, view);
  const std::string sub = b.machineKeyPath + "\\Sub";
  ra.CreateRegKey(Hive::LocalMachine, sub);
  ra.WriteRegDword(Hive::LocalMachine, sub, "v", 9);
  EXPECT_EQ(ra.ReadRegDword(Hive::LocalMachine, sub, "v"), 9u);
  RegKey k;
  EXPECT_EQ(OpenKey(reg, ToRaw(Hive::LocalMachine), sub, kKeyRead | kKeyWow64_64Key, &k), kOk);
  // The handle is closed before k is used again for the next open or create.
  k.Reset();
  if (b.process32()) {
    EXPECT_EQ(OpenKey(reg, ToRaw(Hive::LocalMachine), sub, kKeyRead | kKeyWow64_32Key, &k), kFileNotFound);
    // A copy in the 32-bit view survives the run's delete.
    ASSERT_EQ(CreateKey(reg, ToRaw(Hive::LocalMachine), sub, kKeyAllAccess | kKeyWow64_32Key, &k), kOk);
    k.Reset();
  }
  // Only the run's view loses the key. For a 32-bit process, the 32-bit copy made above shows that
  // the delete did not spill over.
  ra.DeleteRegKey(Hive::LocalMachine, sub);
  EXPECT_EQ(OpenKey(reg, ToRaw(Hive::LocalMachine), sub, kKeyRead | kKeyWow64_64Key, &k), kFileNotFound);
  if (b.process32()) {
    EXPECT_EQ(OpenKey(reg, ToRaw(Hive::LocalMachine), sub, kKeyRead | kKeyWow64_32Key, &k), kOk);
  }
}

}  // namespace
}  // namespace bt::conformance
