// A real machine's registry, as its own regedit exports it, loads as a machine image:
// the machine's regedit ("regedit /e FILE" with no key: the whole registry) writes the
// file, the image loader reads it, and what the loaded machine holds is what the real
// registry holds. Under Wine this is Wine's regedit and the scratch prefix's registry.
#include <filesystem>
#include <string>
#include <vector>

#include "backend.h"
#include "platform/sim/sim_machine.h"
#include "platform/text.h"

namespace bt::conformance {
namespace {

constexpr RawKey kHkcu = ToRaw(Hive::CurrentUser);
constexpr RawKey kHklm = ToRaw(Hive::LocalMachine);

std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Every value of a key, in the order the registry enumerates them.
std::vector<RegValueEntry> ValuesOf(Registry& reg, RawKey hive, const std::string& path, std::uint32_t view) {
  std::vector<RegValueEntry> out;
  RegKey key;
  if (Status s = OpenKey(reg, hive, path, kKeyRead | view, &key); s != kOk) {
    ADD_FAILURE() << "cannot open " << path << ": " << s;
    return out;
  }
  RegValueEntry e;
  for (std::uint32_t i = 0; reg.EnumValue(key.get(), i, &e) == kOk; ++i) out.push_back(e);
  return out;
}

// The values the export must carry over exactly: the escapes regedit writes in a text
// (a line break, quotes, backslashes), text outside ASCII, and each kind of data.
std::vector<RegValueEntry> SampleValues() {
  return {
      {"", Sz("the default value")},
      {"lines", Sz("first line\r\nsecond line\nthird")},
      {"quoted \"name\" \\ here", Sz("C:\\Program Files\\\"x\"\\")},
      {"caf\xC3\xA9 \xE2\x82\xAC", Sz("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xF0\x9F\x98\x80")},
      {"empty", Sz("")},
      {"count", Dword(0x1F)},
      {"expand", RegValue{kRegExpandSz, ToRegSz("%SystemRoot%\\system32")}},
      {"multi", RegValue{kRegMultiSz, ToRegMultiSz({"one", "two", "three"})}},
      {"binary", RegValue{kRegBinary, std::vector<std::uint8_t>(100, 0xA5)}},
      {"qword", RegValue{11, {1, 2, 3, 4, 5, 6, 7, 8}}},
  };
}

// Runs the machine's regedit, the one in the Windows folder. For a 32-bit program on a
// 64-bit machine Windows (and Wine) redirect %windir%\regedit.exe to SysWOW64's 32-bit
// regedit, which sees only the 32-bit view; with the redirection off (native) it is the
// machine's own 64-bit regedit, which writes both views.
void Export(Backend& b, const std::string& file, const std::string& key, bool native = true) {
  Shell& shell = b.machine().shell;
  void* cookie = nullptr;
  const bool redirected = b.host64() && b.process32();
  if (native && redirected) {
    ASSERT_TRUE(shell.DisableFsRedirection(&cookie));
  }
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "..." + std::string&&.
  std::string command = "\"";
  command += b.machine().files.WindowsFolder();
  command += "\\regedit.exe\" /e \"";
  command += file;
  command += '"';
  if (!key.empty()) {
    command += " \"";
    command += key;
    command += '"';
  }
  std::uint32_t code = 99;
  const Status ran = shell.Run(command, true, WindowStyle::Hidden, &code);
  if (native && redirected) {
    ASSERT_TRUE(shell.RevertFsRedirection(cookie));
  }
  ASSERT_EQ(ran, kOk) << command;
  EXPECT_EQ(code, 0u) << command;
  std::uint32_t attrs = 0;
  ASSERT_EQ(b.machine().files.GetAttributes(file, &attrs), kOk) << "regedit wrote no " << file;
}

TEST(RegeditExport, TheWholeRegistryLoadsAsAMachineImage) {
  Backend b;
  if (!kWin32Backend) GTEST_SKIP() << "the simulated machine has no regedit to export with";
  Registry& reg = b.machine().registry;
  Files& files = b.machine().files;
  {
    RegKey key;
    ASSERT_EQ(OpenKey(reg, kHkcu, b.scratchKeyPath, kKeySetValue, &key), kOk);
    for (const auto& v : SampleValues()) ASSERT_EQ(reg.SetValue(key.get(), v.name, v.value), kOk) << v.name;
  }
  // HKLM\SOFTWARE in each view: the export shows the 32-bit one as Wow6432Node.
  const std::uint32_t views[] = {kKeyWow64_64Key, kKeyWow64_32Key};
  for (std::uint32_t view : views) {
    RegKey key;
    ASSERT_EQ(CreateKey(reg, kHklm, b.machineKeyPath, kKeySetValue | view, &key), kOk);
    ASSERT_EQ(reg.SetValue(key.get(), "view", Dword(view == kKeyWow64_64Key ? 64 : 32)), kOk);
  }

  // The image: the whole registry, then the scratch key exported on its own behind it
  // (two exports joined into one file, as "copy /b" joins them).
  const std::string image = b.scratchFolder + "\\image";
  ASSERT_EQ(files.CreateFolder(image), kOk);
  Export(b, b.scratchFolder + "\\whole.reg", "");
  Export(b, b.scratchFolder + "\\key.reg", "HKEY_CURRENT_USER\\" + b.scratchKeyPath);
  std::string whole, key;
  ASSERT_EQ(files.ReadFile(b.scratchFolder + "\\whole.reg", &whole), kOk);
  ASSERT_EQ(files.ReadFile(b.scratchFolder + "\\key.reg", &key), kOk);
  ASSERT_GE(whole.size(), 2u);
  EXPECT_EQ(whole.substr(0, 2), "\xFF\xFE") << "regedit writes UTF-16LE behind a byte-order mark";
  EXPECT_NE(whole.find(std::string("H\0K\0E\0Y\0_\0U\0S\0E\0R\0S\0\\\0S\0-\0", 26)), std::string::npos)
      << "the user is under HKEY_USERS\\S-1-5-...";
  EXPECT_EQ(whole.find(std::string("[\0H\0K\0E\0Y\0_\0C\0U\0R\0R\0E\0N\0T\0_\0U\0S\0E\0R\0", 36)), std::string::npos)
      << "a whole-registry export has no HKEY_CURRENT_USER of its own";
  ASSERT_EQ(files.WriteFile(image + "\\registry.reg", whole + key), kOk);
  auto version = b.machine().facts.Version();
  auto arch = b.machine().facts.NativeArchitecture();
  ASSERT_TRUE(version && arch);
  ASSERT_EQ(files.WriteFile(image + "\\machine.json",
                            "{\"architecture\": " + std::to_string(*arch) + ", \"version\": {\"major\": " +
                                std::to_string(version->major) + ", \"minor\": " + std::to_string(version->minor) +
                                ", \"build\": " + std::to_string(version->build) + "}}"),
            kOk);

  auto loaded = sim::LoadMachineImage(PathOf(image));
  if (auto* e = std::get_if<sim::ImageError>(&loaded)) FAIL() << "the export was refused: " << e->ToString();
  sim::SimMachine& m = *std::get<std::unique_ptr<sim::SimMachine>>(loaded);
  EXPECT_EQ(m.Host64Bit(), b.host64());

  // The user's keys are HKEY_CURRENT_USER, every value as the real registry has it.
  const auto real = ValuesOf(reg, kHkcu, b.scratchKeyPath, 0);
  EXPECT_EQ(real.size(), SampleValues().size());
  const auto image32 = ValuesOf(m.registry, kHkcu, b.scratchKeyPath, 0);
  ASSERT_EQ(image32.size(), real.size());
  for (const auto& want : real) {
    SCOPED_TRACE(want.name);
    RegKey k;
    ASSERT_EQ(OpenKey(m.registry, kHkcu, b.scratchKeyPath, kKeyQueryValue, &k), kOk);
    RegValue got;
    ASSERT_EQ(m.registry.QueryValue(k.get(), want.name, &got), kOk);
    EXPECT_EQ(got, want.value);
  }
  // Both views of HKLM\SOFTWARE, reached through the same masks.
  for (std::uint32_t view : views) {
    SCOPED_TRACE(view);
    const auto want = ValuesOf(reg, kHklm, b.machineKeyPath, view);
    const auto got = ValuesOf(m.registry, kHklm, b.machineKeyPath, view);
    ASSERT_EQ(want.size(), 1u);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].value, want[0].value);
  }
}

// The 32-bit regedit of a 64-bit machine writes the 32-bit view of HKLM\SOFTWARE as if
// it were the only one, and no Wow6432Node: loaded as a 64-bit machine, that view would
// pass for the 64-bit one. The loader says so instead.
TEST(RegeditExport, AnExportBySysWow64RegeditIsRefusedFor64BitMachine) {
  Backend b;
  if (!kWin32Backend) GTEST_SKIP() << "the simulated machine has no regedit to export with";
  if (!b.host64() || !b.process32()) GTEST_SKIP() << "a 32-bit program on a 64-bit machine only";
  Files& files = b.machine().files;
  const std::string image = b.scratchFolder + "\\image";
  ASSERT_EQ(files.CreateFolder(image), kOk);
  Export(b, image + "\\registry.reg", "", false);
  auto version = b.machine().facts.Version();
  ASSERT_TRUE(version);
  ASSERT_EQ(files.WriteFile(image + "\\machine.json", "{\"architecture\": 9, \"version\": {\"major\": " +
                                                         std::to_string(version->major) + ", \"minor\": 0, \"build\": 0}}"),
            kOk);
  auto loaded = sim::LoadMachineImage(PathOf(image));
  ASSERT_TRUE(std::holds_alternative<sim::ImageError>(loaded)) << "loaded";
  const auto& e = std::get<sim::ImageError>(loaded);
  EXPECT_EQ(e.file, "registry.reg");
  EXPECT_NE(e.reason.find("Wow6432Node"), std::string::npos) << e.ToString();
}

}  // namespace
}  // namespace bt::conformance
