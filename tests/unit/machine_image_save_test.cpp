/*
 * Checks that a simulated machine survives a trip through its image folder. Each case loads a
 * bundled image, changes one part (registry, services, files, restore points or firewall) and
 * saves it. It then loads the save back, checks the change and saves the loaded machine a second
 * time. The two saved folders are compared byte for byte with Contents. Load turns a load error
 * into a test failure, and Scratch gives each test a temporary folder that is removed afterwards.
 * Two more tests check that a save replaces an existing folder whole, and that a machine holding
 * another user's hive is refused before anything is written.
 */
#include "platform/sim/sim_image_save.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

namespace bt::sim {
namespace {

namespace fs = std::filesystem;

// Records a non-fatal failure with the error text and returns null, so each caller asserts on the
// pointer before using it.
std::unique_ptr<SimMachine> Load(const fs::path& folder) {
  auto loaded = LoadMachineImage(folder);
  if (auto* err = std::get_if<ImageError>(&loaded)) {
    ADD_FAILURE() << folder << ": " << err->ToString();
    return nullptr;
  }
  return std::move(std::get<std::unique_ptr<SimMachine>>(loaded));
}

// Every file of a folder tree by its relative path, with its bytes.
std::map<std::string, std::string> Contents(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(e.path(), root).generic_string();
    // A directory is entered under its path plus a trailing slash with empty text, so an empty
    // folder such as C:\Empty counts in the comparison; without this, two trees that differ only
    // in empty folders would compare equal.
    if (e.is_directory()) {
      out[rel + "/"] = "";
      continue;
    }
    // Files are read in binary so the CR LF and NUL bytes of a written file are compared as they
    // are.
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    out[rel] = s.str();
  }
  return out;
}

// The name joins the run's random seed with a counter, so each Scratch in one run gets its own
// folder. The constructor removes leftovers but does not create the folder, so
// RefusesAnotherUsersHive can check that a refused save leaves nothing behind.
class Scratch {
 public:
  Scratch() {
    static int counter = 0;
    dir_ = fs::temp_directory_path() /
           ("bt-save-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            std::to_string(++counter));
    fs::remove_all(dir_);
  }
  ~Scratch() {
    // The error_code overload keeps a failed cleanup from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path operator/(const char* name) const { return dir_ / name; }

 private:
  fs::path dir_;
};

// Packs the number little-endian into four bytes: 0x01020304 gives 04 03 02 01, and Dword(4) gives
// 04 00 00 00.
RegValue Dword(std::uint32_t n) {
  return {kRegDword, {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n >> 16),
                      static_cast<std::uint8_t>(n >> 24)}};
}

struct SaveCase {
  const char* name;
  const char* image;
  // Runs on the machine as loaded from the bundled image, before the first save.
  std::function<void(SimMachine&)> change;
  std::function<void(SimMachine&)> check;  // on the machine loaded back
};

const char* kSvcKey = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\wuauserv";

// The two unchanged cases show that a plain load and save already round-trips; each other case
// changes one part of the machine and checks it after the reload.
const SaveCase kCases[] = {
    {"unchanged", "vista-x86", [](SimMachine&) {}, [](SimMachine&) {}},
    {"unchanged 64-bit", "vista-x64", [](SimMachine&) {},
     [](SimMachine& m) { EXPECT_TRUE(m.registry.KeyExists("HKLM\\SOFTWARE\\Wow6432Node")); }},
    {"a value set, one deleted, a key made and one removed", "vista-x86",
     [](SimMachine& m) {
       ASSERT_EQ(m.registry.SetValuePath(kSvcKey, "Start", Dword(4)), kOk);
       // The case's name counts this as the key made: its path did not need to exist, and the
       // check reads the value back from the reloaded machine.
       ASSERT_EQ(m.registry.SetValuePath("HKCU\\Software\\New Key\\Deeper", "text", {kRegSz, {'a', 0, 0, 0}}), kOk);
       ASSERT_EQ(m.registry.DeleteValuePath(kSvcKey, "DisplayName"), kOk);
       ASSERT_EQ(m.registry.DeleteTree("HKLM\\SOFTWARE\\Classes\\.url"), kOk);
     },
     [](SimMachine& m) {
       EXPECT_EQ(m.registry.GetValuePath(kSvcKey, "Start"), Dword(4));
       EXPECT_FALSE(m.registry.GetValuePath(kSvcKey, "DisplayName"));
       EXPECT_TRUE(m.registry.GetValuePath("HKCU\\Software\\New Key\\Deeper", "text"));
       EXPECT_FALSE(m.registry.KeyExists("HKLM\\SOFTWARE\\Classes\\.url"));
     }},
    {"64-bit: a value in the 32-bit view", "vista-x64",
     [](SimMachine& m) {
       ASSERT_EQ(m.registry.SetValuePath("HKLM\\SOFTWARE\\Wow6432Node\\Holmcraft Software\\Brisktune", "X", Dword(7)), kOk);
     },
     [](SimMachine& m) {
       EXPECT_EQ(m.registry.GetValuePath("HKLM\\SOFTWARE\\Wow6432Node\\Holmcraft Software\\Brisktune", "X"), Dword(7));
     }},
    {"a service stopped, one started", "vista-x86",
     [](SimMachine& m) {
       m.services.SetRunning("Spooler", false);
       m.services.SetRunning("wuauserv", true);
     },
     [](SimMachine& m) {
       ServiceStatus s;
       ASSERT_EQ(m.services.Query("Spooler", &s), kOk);
       EXPECT_EQ(s.state, RunState::Stopped);
       ASSERT_EQ(m.services.Query("wuauserv", &s), kOk);
       EXPECT_EQ(s.state, RunState::Running);
     }},
    {"files: recycled, written, an empty folder, attributes, in use", "vista-x86",
     [](SimMachine& m) {
       ASSERT_EQ(m.files.Recycle("C:\\Windows\\setuperr.log"), kOk);
       // The length is given explicitly because the text holds a NUL; the reload must return these
       // exact five bytes, CR LF included.
       ASSERT_EQ(m.files.WriteFile("C:\\Users\\notes.txt", std::string("a\0b\r\n", 5)), kOk);
       ASSERT_EQ(m.files.CreateFolder("C:\\Empty"), kOk);
       ASSERT_EQ(m.files.SetAttributes("C:\\Users\\notes.txt", kAttrHidden | kAttrReadOnly), kOk);
       m.files.SetInUse("C:\\Windows\\WMSysPr9.prx", true);
     },
     [](SimMachine& m) {
       EXPECT_FALSE(m.files.Exists("C:\\Windows\\setuperr.log"));
       std::string bytes;
       ASSERT_EQ(m.files.ReadFile("C:\\Users\\notes.txt", &bytes), kOk);
       EXPECT_EQ(bytes, std::string("a\0b\r\n", 5));
       std::uint32_t attrs = 0;
       ASSERT_EQ(m.files.GetAttributes("C:\\Users\\notes.txt", &attrs), kOk);
       EXPECT_EQ(attrs, kAttrHidden | kAttrReadOnly);
       ASSERT_EQ(m.files.GetAttributes("C:\\Empty", &attrs), kOk);
       EXPECT_TRUE(attrs & kAttrDirectory);
       EXPECT_TRUE(m.files.InUse("C:\\Windows\\WMSysPr9.prx"));
       // No change touches the junction; this checks that the image's own junction survives the
       // save.
       EXPECT_TRUE(m.files.JunctionTarget("C:\\Documents and Settings"));
     }},
    {"a restore point and a firewall entry", "vista-x86",
     [](SimMachine& m) {
       m.wmi.AddRestorePoint({"Brisktune", 12, 100, 9, "20090102030405.000000-000"});
       m.firewall.apps.push_back({"Tool", "C:\\tool.exe", false});
     },
     [](SimMachine& m) {
       ASSERT_FALSE(m.wmi.RestorePoints().empty());
       EXPECT_EQ(m.wmi.RestorePoints().back().description, "Brisktune");
       EXPECT_EQ(m.wmi.RestorePoints().back().sequence, 9);
       ASSERT_FALSE(m.firewall.apps.empty());
       EXPECT_EQ(m.firewall.apps.back().path, "C:\\tool.exe");
       EXPECT_FALSE(m.firewall.apps.back().enabled);
     }},
};

// load(save(m)) is m: what was changed comes back, and saving the loaded machine again
// writes the same image byte for byte.
TEST(MachineImageSave, LoadOfSaveIsTheMachine) {
  for (const SaveCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Scratch dir;
    auto m = Load(fs::path(BT_MACHINES_DIR) / c.image);
    ASSERT_TRUE(m);
    c.change(*m);
    // Success is nullopt; otherwise the returned text says why, as RefusesAnotherUsersHive
    // searches it.
    ASSERT_EQ(SaveMachineImage(*m, dir / "a"), std::nullopt);
    auto back = Load(dir / "a");
    ASSERT_TRUE(back);
    c.check(*back);
    // Saving the reloaded machine must give the same bytes as the first save, which shows the load
    // keeps everything the save writes.
    ASSERT_EQ(SaveMachineImage(*back, dir / "b"), std::nullopt);
    EXPECT_EQ(Contents(dir / "a"), Contents(dir / "b"));
  }
}

TEST(MachineImageSave, ReplacesTheFolderWhole) {
  Scratch dir;
  auto m = Load(fs::path(BT_MACHINES_DIR) / "vista-x86");
  ASSERT_TRUE(m);
  ASSERT_EQ(SaveMachineImage(*m, dir / "img"), std::nullopt);
  // The second save follows a recycle; the file must then be missing from the folder, so the
  // folder is replaced rather than merged, and no sibling folders with the saving or old suffixes
  // remain.
  ASSERT_EQ(m->files.Recycle("C:\\Windows\\setuperr.log"), kOk);
  ASSERT_EQ(SaveMachineImage(*m, dir / "img"), std::nullopt);
  EXPECT_FALSE(fs::exists(dir / "img" / "files" / "C" / "Windows" / "setuperr.log"));
  EXPECT_FALSE(fs::exists(dir / "img.brisktune-saving"));
  EXPECT_FALSE(fs::exists(dir / "img.brisktune-old"));
}

TEST(MachineImageSave, RefusesAnotherUsersHive) {
  Scratch dir;
  auto m = Load(fs::path(BT_MACHINES_DIR) / "vista-x86");
  ASSERT_TRUE(m);
  // A key under this second SID of HKEY_USERS makes the save fail; the error must name that SID
  // and the target folder must not exist.
  ASSERT_EQ(m->registry.CreateKeyPath("HKEY_USERS\\S-1-5-21-1-2-3-1001\\Software"), kOk);
  auto err = SaveMachineImage(*m, dir / "img");
  ASSERT_TRUE(err);
  EXPECT_NE(err->find("S-1-5-21-1-2-3-1001"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "img"));
}

}  // namespace
}  // namespace bt::sim
