/*
 * Checks RegistryAccess against a simulated registry: reads through fixed 255-byte text and 4-byte
 * dword buffers, writes that never create keys, and the choice between the 32-bit and 64-bit
 * views. Each test builds a SimRegistry for a 64-bit or 32-bit machine, picks a RegistryView, and
 * checks both the values seen and that no key handle is left open. IsHost64Bit is tested on its
 * own, from the OS version and native architecture a fake supplies.
 */
#include "platform/registry_access.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/sim/sim_registry.h"
#include "platform/text.h"

namespace bt {
namespace {

// Relative to the hive. The two full paths below are where it lands in the 64-bit view and in the
// 32-bit view under Wow6432Node.
constexpr const char* kKey = "SOFTWARE\\Brisktune Test";
constexpr const char* kFull64 = "HKLM\\SOFTWARE\\Brisktune Test";
constexpr const char* kFull32 = "HKLM\\SOFTWARE\\Wow6432Node\\Brisktune Test";

// Builds a value from raw bytes, for data that Sz could not produce.
RegValue Raw(std::uint32_t type, std::string bytes) { return RegValue{type, {bytes.begin(), bytes.end()}}; }
RegValue Sz(const std::string& s) { return RegValue{kRegSz, ToRegSz(s)}; }

// What the stored data reads as, through the program's 255-byte and 4-byte buffers.
struct ReadCase {
  const char* label;
  std::optional<RegValue> stored;  // nullopt: the value is missing
  std::uint32_t dword;
  std::string text;
  Status status;
};

TEST(RegistryAccess, ReadsThroughTheProgramsBuffers) {
  const std::string nul254(254, '\0');
  // Worked: a missing value reads as dword 0 and as 254 NULs with kFileNotFound. The text read
  // drops the data's last byte as its terminator, so four dword bytes give three and eight binary
  // bytes give seven. Text of 255 characters needs 256 bytes with its NUL, more than the buffer
  // holds, so it gives 255 NULs and kMoreData.
  const ReadCase cases[] = {
      {"dword 1", RegValue{kRegDword, {1, 0, 0, 0}}, 1, std::string("\x01\x00\x00", 3), kOk},
      {"missing value", std::nullopt, 0, nul254, kFileNotFound},
      {"text abc", Sz("abc"), 0x00636261, "abc", kOk},
      {"empty text", Sz(""), 0, "", kOk},
      {"254 characters", Sz(std::string(254, 'x')), 0, std::string(254, 'x'), kOk},
      {"255 characters", Sz(std::string(255, 'x')), 0, std::string(255, '\0'), kMoreData},
      {"2000 characters", Sz(std::string(2000, 'y')), 0, std::string(255, '\0'), kMoreData},
      {"text \"1\" is not the number 1", Sz("1"), 0x31, "1", kOk},
      {"2-byte dword", Raw(kRegDword, std::string("\x01\x00", 2)), 1, std::string("\x01", 1), kOk},
      {"8-byte binary", Raw(kRegBinary, std::string(8, '\x07')), 0, std::string(7, '\x07'), kOk},
      {"text without its NUL", Raw(kRegSz, std::string("a\0b\0", 4)), 0x6261, "a", kOk},
      {"none, no data", RegValue{kRegNone, {}}, 0, "", kOk},
      {"text outside ASCII", Sz("caf\xC3\xA9"), 0, "caf\xC3\xA9", kOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    sim::SimRegistry reg(false);
    ASSERT_EQ(reg.CreateKeyPath(kFull64), kOk);
    if (c.stored) {
      ASSERT_EQ(reg.SetValuePath(kFull64, "v", *c.stored), kOk);
    }
    RegistryView view = RegistryView::For(false);
    RegistryAccess ra(reg, view);
    // The dword read takes the text's single-byte form: "abc" with its NUL is 61 62 63 00, read
    // little-endian as 0x00636261. Data longer than four bytes, such as the 254 characters or the
    // 8-byte binary, reads 0.
    EXPECT_EQ(ra.ReadRegDword(Hive::LocalMachine, kKey, "v"), c.dword);
    RegStringRead r = ra.ReadRegStringEx(Hive::LocalMachine, kKey, "v");
    // Text stored without a terminator loses its last character, so two-byte a then b with no NUL
    // reads as "a".
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.status, c.status);
    // Every read must close the keys it opened.
    EXPECT_EQ(reg.OpenHandles(), 0u);
  }
}

TEST(RegistryAccess, MissingKeyReadsAsMissingValue) {
  sim::SimRegistry reg(false);
  RegistryView view = RegistryView::For(false);
  RegistryAccess ra(reg, view);
  EXPECT_EQ(ra.ReadRegDword(Hive::LocalMachine, kKey, "v"), 0u);
  EXPECT_EQ(ra.ReadRegString(Hive::LocalMachine, kKey, "v"), std::string(254, '\0'));
}

TEST(RegistryAccess, WritesNeverCreateTheKey) {
  sim::SimRegistry reg(true);
  RegistryView view = RegistryView::For(true);
  RegistryAccess ra(reg, view);
  // Both writes fail without a report because the key is missing in both views; TryWriteRegDword
  // returns that failure as kFileNotFound.
  ra.WriteRegDword(Hive::LocalMachine, kKey, "v", 1);
  ra.WriteRegString(Hive::LocalMachine, kKey, "s", "x");
  EXPECT_FALSE(reg.KeyExists(kFull64));
  EXPECT_FALSE(reg.KeyExists(kFull32));
  EXPECT_EQ(ra.TryWriteRegDword(Hive::LocalMachine, kKey, "v", 1), kFileNotFound);
}

// Which view each mask reaches on each machine.
struct ViewCase {
  bool host64;
  bool readView64;  // the RegistryView the run chose
  const char* storedAt;
  bool visible;
};

TEST(RegistryAccess, MasksReachTheirView) {
  const ViewCase cases[] = {
      {true, true, kFull64, true},    // 257 reads the 64-bit view
      {true, true, kFull32, false},
      {true, false, kFull32, true},   // 1 reads the 32-bit view of a 64-bit machine
      {true, false, kFull64, false},
      {false, false, kFull64, true},  // one view on a 32-bit machine
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.storedAt) + (c.readView64 ? " via 257" : " via 1"));
    sim::SimRegistry reg(c.host64);
    ASSERT_EQ(reg.CreateKeyPath(c.storedAt), kOk);
    ASSERT_EQ(reg.SetValuePath(c.storedAt, "v", RegValue{kRegDword, {5, 0, 0, 0}}), kOk);
    RegistryView view = RegistryView::For(c.readView64);
    RegistryAccess ra(reg, view);
    // A value outside the chosen view reads as 0, the same as a missing one. On a 32-bit machine
    // the single view has no Wow6432Node, so kFull64 is the path it reaches.
    EXPECT_EQ(ra.ReadRegDword(Hive::LocalMachine, kKey, "v"), c.visible ? 5u : 0u);
  }
}

TEST(RegistryAccess, WriteMask258LandsInThe64BitView) {
  sim::SimRegistry reg(true);
  ASSERT_EQ(reg.CreateKeyPath(kFull64), kOk);
  ASSERT_EQ(reg.CreateKeyPath(kFull32), kOk);
  RegistryView view = RegistryView::For(true);
  RegistryAccess ra(reg, view);
  // With the 64-bit view chosen, both writes go only to the 64-bit key, even though the 32-bit key
  // exists too.
  ra.WriteRegDword(Hive::LocalMachine, kKey, "v", 7);
  ra.WriteRegString(Hive::LocalMachine, kKey, "s", "seven");
  EXPECT_EQ(reg.GetValuePath(kFull64, "v"), (RegValue{kRegDword, {7, 0, 0, 0}}));
  EXPECT_EQ(reg.GetValuePath(kFull64, "s"), Sz("seven"));
  EXPECT_FALSE(reg.GetValuePath(kFull32, "v").has_value());
}

// A key created and then written, or deleted to hide something, must be the key the
// reads and writes around it reach.
TEST(RegistryAccess, CreateAndDeleteActInTheRunsView) {
  sim::SimRegistry reg(true);
  RegistryView view = RegistryView::For(true);
  RegistryAccess ra(reg, view);
  ra.CreateRegKey(Hive::LocalMachine, std::string(kKey) + "\\Sub");
  EXPECT_TRUE(reg.KeyExists(std::string(kFull64) + "\\Sub"));
  EXPECT_FALSE(reg.KeyExists(kFull32));
  ra.WriteRegDword(Hive::LocalMachine, std::string(kKey) + "\\Sub", "v", 1);
  EXPECT_EQ(ra.ReadRegDword(Hive::LocalMachine, std::string(kKey) + "\\Sub", "v"), 1u);

  ASSERT_EQ(reg.CreateKeyPath(std::string(kFull32) + "\\Sub"), kOk);
  // Removes only the 64-bit Sub; the 32-bit Sub created just before stays.
  ra.DeleteRegKey(Hive::LocalMachine, std::string(kKey) + "\\Sub");
  EXPECT_FALSE(reg.KeyExists(std::string(kFull64) + "\\Sub"));
  EXPECT_TRUE(reg.KeyExists(std::string(kFull32) + "\\Sub"));
  // A key with subkeys stays.
  ra.CreateRegKey(Hive::LocalMachine, std::string(kKey) + "\\Other");
  // kKey now holds the Other subkey, so it is not deleted.
  ra.DeleteRegKey(Hive::LocalMachine, kKey);
  EXPECT_TRUE(reg.KeyExists(kFull64));
  EXPECT_EQ(reg.OpenHandles(), 0u);
}

TEST(RegistryAccess, DeleteValueAndEnumerations) {
  sim::SimRegistry reg(false);
  ASSERT_EQ(reg.CreateKeyPath(std::string(kFull64) + "\\B"), kOk);
  ASSERT_EQ(reg.CreateKeyPath(std::string(kFull64) + "\\A"), kOk);
  ASSERT_EQ(reg.SetValuePath(kFull64, "one", Sz("1")), kOk);
  ASSERT_EQ(reg.SetValuePath(kFull64, "two", RegValue{kRegDword, {2, 0, 0, 0}}), kOk);
  RegistryView view = RegistryView::For(false);
  RegistryAccess ra(reg, view);
  auto values = ra.EnumRegValues(Hive::LocalMachine, kKey);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].name, "one");
  EXPECT_EQ(values[0].data, (std::vector<std::uint8_t>{'1', 0}));  // ANSI, with its NUL
  EXPECT_EQ(values[1].type, kRegDword);
  // Subkeys come in the registry's sorted order, values in the order they were made.
  EXPECT_EQ(ra.EnumRegSubKeys(Hive::LocalMachine, kKey), (std::vector<std::string>{"A", "B"}));
  // The value name matches regardless of case, so "ONE" removes "one".
  ra.DeleteRegValue(Hive::LocalMachine, kKey, "ONE");
  EXPECT_FALSE(reg.GetValuePath(kFull64, "one").has_value());
  ra.DeleteRegValue(Hive::LocalMachine, kKey, "missing");  // changes nothing, reports nothing
  EXPECT_EQ(ra.EnumRegValues(Hive::LocalMachine, kKey).size(), 1u);
  EXPECT_EQ(reg.OpenHandles(), 0u);
}

struct HostCase {
  std::optional<OsVersion> version;
  std::optional<std::uint16_t> arch;
  bool expected;
};

class FakeFacts final : public SystemFacts {
 public:
  // Only Version and NativeArchitecture vary between cases; the other facts return fixed values.
  std::optional<OsVersion> v;
  std::optional<std::uint16_t> a;
  std::optional<OsVersion> Version() override { return v; }
  std::optional<std::uint16_t> NativeArchitecture() override { return a; }
  std::optional<MemoryStatus> Memory() override { return std::nullopt; }
  int ScreenWidth() override { return 1024; }
  int ScreenHeight() override { return 768; }
  int LogPixelsX() override { return 96; }
  std::uint32_t TickCount() override { return 0; }
  LocalTime Now() override { return {}; }
  std::optional<Rgb> SystemColor(int) override { return std::nullopt; }
  std::string ShortDateText(const LocalTime&) override { return {}; }
  std::string TimeText(const LocalTime&) override { return {}; }
  std::optional<LocalTime> UtcToLocal(const LocalTime&) override { return std::nullopt; }
};

TEST(RegistryAccess, IsHost64Bit) {
  // Worked from the table: version 6.0 counts as 64-bit with architecture 9 or 6 but not 0. With
  // architecture 9, version 5.1 counts while 5.0 and 4.10 do not. A missing version or a missing
  // architecture gives false.
  const HostCase cases[] = {
      {OsVersion{6, 0, 6001, 1}, 9, true},  {OsVersion{6, 0, 6001, 1}, 6, true},
      {OsVersion{6, 0, 6001, 1}, 0, false}, {OsVersion{5, 1, 2600, 3}, 9, true},
      {OsVersion{5, 0, 2195, 4}, 9, false}, {OsVersion{4, 10, 0, 0}, 9, false},
      {std::nullopt, 9, false},             {OsVersion{6, 0, 6001, 1}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    FakeFacts f;
    f.v = c.version;
    f.a = c.arch;
    EXPECT_EQ(IsHost64Bit(f), c.expected)
        << (c.version ? std::to_string(c.version->major) + "." + std::to_string(c.version->minor) : "no version")
        << ", architecture " << (c.arch ? std::to_string(*c.arch) : "unknown");
  }
}

}  // namespace
}  // namespace bt
