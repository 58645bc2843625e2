// The change gate over each backend: the prior bytes it records are the stored ones, and
// the key it names is where the change landed.
#include "backend.h"
#include "platform/change_gate.h"

namespace bt::conformance {
namespace {

constexpr RawKey kHklm = ToRaw(Hive::LocalMachine);
constexpr RawKey kHkcu = ToRaw(Hive::CurrentUser);

TEST(ChangeGateConformance, RecordsThePriorBytesOfASet) {
  Backend b;
  ChangeGate gate(b.machine(), RegistryLayout{b.host64(), b.process32()});
  Registry& raw = b.machine().registry;
  const RegValue oddText{kRegSz, {'x', 0}};  // a text stored without its NUL
  {
    RegKey key;
    ASSERT_EQ(OpenKey(raw, kHkcu, b.scratchKeyPath, kKeySetValue, &key), kOk);
    ASSERT_EQ(raw.SetValue(key.get(), "v", oddText), kOk);
  }
  {
    // The program's key may only write: the gate reads through a handle of its own.
    RegKey key;
    ASSERT_EQ(OpenKey(gate.machine().registry, kHkcu, b.scratchKeyPath, kKeySetValue, &key), kOk);
    ASSERT_EQ(gate.machine().registry.SetValue(key.get(), "v", Dword(9)), kOk);
    ASSERT_EQ(gate.machine().registry.SetValue(key.get(), "w", Dword(1)), kOk);
  }
  ASSERT_EQ(gate.All().size(), 2u);
  const auto& set = std::get<RegSetValueChange>(gate.All()[0]);
  ASSERT_TRUE(set.before.Present());
  EXPECT_EQ(*set.before.state, oddText);
  EXPECT_EQ(ChangeText(gate.All()[0]), "reg set HKCU\\" + b.scratchKeyPath + " v dword 9 was raw 1 7800");
  EXPECT_EQ(ChangeText(gate.All()[1]), "reg set HKCU\\" + b.scratchKeyPath + " w dword 1 was absent");
}

TEST(ChangeGateConformance, NamesTheViewAKeyWasCreatedIn) {
  Backend b;
  ChangeGate gate(b.machine(), RegistryLayout{b.host64(), b.process32()});
  const std::string path = b.machineKeyPath + "\\Gate";
  {
    RegKey key;
    ASSERT_EQ(CreateKey(gate.machine().registry, kHklm, path, kKeyWrite | kKeyWow64_32Key, &key), kOk);
    ASSERT_EQ(gate.machine().registry.SetValue(key.get(), "v", Dword(3)), kOk);
  }
  ASSERT_EQ(gate.All().size(), 2u);
  const auto& create = std::get<RegCreateKeyChange>(gate.All()[0]);
  EXPECT_FALSE(create.before.Present());
  EXPECT_EQ(create.createdFrom, ResolveRegKey({Hive::LocalMachine, {}, 0, true}, b.machineKeyPath,
                                              kKeyWow64_32Key, gate.Layout()).path);
  const auto& set = std::get<RegSetValueChange>(gate.All()[1]);
  EXPECT_EQ(set.key.path, create.key.path);
  EXPECT_EQ(set.key.path.find("Wow6432Node") != std::string::npos, b.host64());
  // Read back in the 64-bit view, where the recorded path is written out.
  RegKey key;
  ASSERT_EQ(OpenKey(b.machine().registry, kHklm, set.key.path, kKeyQueryValue | kKeyWow64_64Key, &key), kOk);
  RegValue v;
  ASSERT_EQ(b.machine().registry.QueryValue(key.get(), "v", &v), kOk);
  EXPECT_EQ(v, Dword(3));
}

}  // namespace
}  // namespace bt::conformance
