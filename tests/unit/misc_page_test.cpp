// The Miscellaneous page on the stock images, where a scenario cannot see enough: the
// order of the redirection calls around regedit, attributes, paths Windows would resolve
// against the current drive, refused volume keys, QuietMode and window ownership.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/startup.h"
#include "kit/app.h"
#include "platform/change_gate.h"
#include "platform/sim/sim_machine.h"
#include "platform/text.h"
#include "program/all_windows.h"
#include "tweaks/frm_misc.h"
#include "ui/headless/headless_ui.h"

namespace bt {
namespace {

using tweaks::FrmMiscellaneous;

// Program settings key: the fixture writes RestorSet here before start-up, and the refused-volume
// test expects DisableRecycleBin to stay absent from it.
constexpr const char* kSettings = "HKEY_CURRENT_USER\\Software\\Holmcraft Software\\Brisktune";
// Parent of the per-volume keys: the refused-volume test denies one subkey under it and expects
// NukeOnDelete to be written on another subkey that the image already holds.
constexpr const char* kVolume =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\BitBucket\\Volume";
// On the x64 image, Save with Check19 set must leave the value named 29 under this HKLM path.
constexpr const char* kShellIcons64 =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Icons";

// Records the redirection calls and each command with the redirection state it ran in.
class SpyShell final : public Shell {
 public:
  // Holds the simulated shell by reference, so the SimShell must outlive the spy; the fixture
  // takes it from the image it owns.
  explicit SpyShell(sim::SimShell& inner) : inner_(inner) {}
  bool Open(std::string_view t, std::string_view p, std::string_view v, WindowStyle s) override {
    return inner_.Open(t, p, v, s);
  }
  // Logs every command before forwarding it, tagged with the redirection state of that moment, so
  // one list shows both the order of calls and what each run saw.
  Status Run(std::string_view cl, bool wait, WindowStyle style, std::uint32_t* exitCode) override {
    events.push_back(std::string(off_ ? "run, redirection off: " : "run: ") + std::string(cl));
    return inner_.Run(cl, wait, style, exitCode);
  }
  int DeleteFiles(std::string_view path, std::uint32_t flags) override { return inner_.DeleteFiles(path, flags); }
  bool MatchSpec(std::string_view n, std::string_view p) override { return inner_.MatchSpec(n, p); }
  std::optional<std::string> SpecialFolder(int csidl) override { return inner_.SpecialFolder(csidl); }
  std::uintptr_t FindWindowByTitle(std::string_view t) override { return inner_.FindWindowByTitle(t); }
  bool CentreWindow(std::uintptr_t w) override { return inner_.CentreWindow(w); }
  int RestartDialog(std::uintptr_t o, std::string_view p, std::uint32_t f) override {
    return inner_.RestartDialog(o, p, f);
  }
  // off_ takes the inner result, so if disabling fails, later runs are logged without the
  // "redirection off" tag.
  bool DisableFsRedirection(void** cookie) override {
    events.push_back("disable");
    off_ = inner_.DisableFsRedirection(cookie);
    return off_;
  }
  // off_ is cleared before forwarding, whatever the inner revert returns, so any run after a
  // revert is logged as plain "run: ".
  bool RevertFsRedirection(void* cookie) override {
    events.push_back("revert");
    off_ = false;
    return inner_.RevertFsRedirection(cookie);
  }

  // Compared as a whole by the regedit test. Because Run always logs, an empty list also means no
  // command ran through this shell.
  std::vector<std::string> events;

 private:
  sim::SimShell& inner_;
  // True only between a successful disable and the next revert.
  bool off_ = false;
};

// Resolves a path without a drive ("\AppData\...") against drive C:, as Windows does
// for the current drive.
class CurrentDriveFiles final : public Files {
 public:
  explicit CurrentDriveFiles(Files& inner) : inner_(inner) {}
  Status Find(std::string_view p, std::vector<FileEntry>* out) override { return inner_.Find(Abs(p), out); }
  Status GetAttributes(std::string_view p, std::uint32_t* out) override { return inner_.GetAttributes(Abs(p), out); }
  Status SetAttributes(std::string_view p, std::uint32_t a) override { return inner_.SetAttributes(Abs(p), a); }
  Status DeleteFile(std::string_view p) override { return inner_.DeleteFile(Abs(p)); }
  Status CreateFolder(std::string_view p) override { return inner_.CreateFolder(Abs(p)); }
  Status RemoveFolder(std::string_view p) override { return inner_.RemoveFolder(Abs(p)); }
  Status ReadFile(std::string_view p, std::string* bytes) override { return inner_.ReadFile(Abs(p), bytes); }
  Status WriteFile(std::string_view p, std::string_view bytes) override { return inner_.WriteFile(Abs(p), bytes); }
  // The members that take no path are forwarded unchanged. CurrentDrive still reports the inner
  // drive, so the C: used by Abs is fixed and does not follow it.
  std::optional<std::string> GetEnv(std::string_view name) override { return inner_.GetEnv(name); }
  std::string WindowsFolder() override { return inner_.WindowsFolder(); }
  std::string ProgramFolder() override { return inner_.ProgramFolder(); }
  std::vector<DriveInfo> Drives() override { return inner_.Drives(); }
  char CurrentDrive() override { return inner_.CurrentDrive(); }

 private:
  // Only a leading backslash gets the prefix: "\AppData\Local\IconCache.db" becomes
  // "C:\AppData\Local\IconCache.db", while "C:\Windows" and relative names pass through as they
  // are.
  static std::string Abs(std::string_view p) { return p.starts_with("\\") ? "C:" + std::string(p) : std::string(p); }
  Files& inner_;
};

// Any ImageError becomes a runtime_error, so a bad or missing image fails the test at construction
// instead of leaving an empty machine.
std::unique_ptr<sim::SimMachine> Image(const char* name) {
  auto loaded = sim::LoadMachineImage(std::string(BT_MACHINES_DIR) + "/" + name);
  if (auto* error = std::get_if<sim::ImageError>(&loaded)) throw std::runtime_error(error->ToString());
  return std::move(std::get<std::unique_ptr<sim::SimMachine>>(loaded));
}

// The page's Machine is assembled from the image's parts, except that the shell goes through
// SpyShell and the files go through CurrentDriveFiles.
struct MiscPage {
  // Members are built in declaration order, and sim comes first because shell, files, m and gate
  // all read from it. Moving sim lower would make them dereference a null pointer.
  explicit MiscPage(const char* image)
      : sim(Image(image)),
        shell(sim->shell),
        files(sim->files),
        m{sim->registry, sim->services, sim->wmi, shell, files, sim->firewall, sim->facts, sim->sound, sim->help} {
    // Loaded("frmmain") relies on StartRoutine having already loaded the main window, which then
    // owns the shown page.
    RegisterAllWindows(app);
    // Writes the DWORD 1 as its little-endian bytes {1,0,0,0}, before StartRoutine reads the
    // settings.
    EXPECT_EQ(sim->registry.SetValuePath(kSettings, "RestorSet", RegValue{kRegDword, {1, 0, 0, 0}}), kOk);
    StartRoutine(app);
    app.forms.Show("frmMiscellaneous", app.forms.Loaded("frmmain"));
  }
  // Called again and again by the tests, which expect the page the constructor showed; the window
  // test checks its visible flag.
  FrmMiscellaneous& Page() { return app.forms.Load<FrmMiscellaneous>(); }
  // Returns one text per dialog in the order the dialogs were raised, so an exact comparison also
  // pins the number of dialogs.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& d : ui.dialogs) out.push_back(d.request.text);
    return out;
  }
  // Reads the simulated registry directly, past the gate and the wrappers, so it sees only what
  // actually landed.
  std::optional<RegValue> Value(const std::string& key, const char* name) {
    return sim->registry.GetValuePath(key, name);
  }

  std::unique_ptr<sim::SimMachine> sim;
  SpyShell shell;
  CurrentDriveFiles files;
  Machine m;
  // The layout takes the image's own 64-bit flag, which is why the x86 and x64 images take
  // different regedit paths.
  ChangeGate gate{m, RegistryLayout{sim->Host64Bit(), true}};
  Session session;
  HeadlessUi ui;
  AppContext app{gate, session, ui};
};

// The refused-volume test expects this confirmation to be followed by CRLF and a line naming the
// refused box.
const char* const kSaved = "Miscellaneous settings have been saved to the registry.";

// On x64 the spy must show exactly three events: disable, regedit importing the 64-bit .reg file
// with redirection off, then revert. On x86 it must show nothing at all.
TEST(MiscPageTest, RegeditRunsWhileRedirectionIsOffOnlyOn64BitWindows) {
  MiscPage x64("vista-x64");
  x64.Page().SetBox(x64.Page().Binding("Check19"), true);
  x64.Page().Save();
  EXPECT_EQ(x64.shell.events,
            (std::vector<std::string>{
                "disable",
                "run, redirection off: C:\\Windows\\regedit.exe /s C:\\Windows\\64-bit_Remove_Shortcut_Arrow.reg",
                "revert"}));
  EXPECT_EQ(x64.Texts(), std::vector<std::string>{kSaved});
  auto overlay = x64.Value(kShellIcons64, "29");
  ASSERT_TRUE(overlay.has_value());
  // The C++ literal holds two real backslashes, so the stored text is expected to contain "\\"
  // after %SystemRoot%.
  EXPECT_EQ(FromRegSz(overlay->data), "%SystemRoot%\\\\noarrow.ico,0");

  MiscPage x86("vista-x86");
  x86.Page().SetBox(x86.Page().Binding("Check19"), true);
  x86.Page().Save();
  EXPECT_TRUE(x86.shell.events.empty());
}

// With quietMode set, the only dialog allowed is the mouse refresh question. The queued Yes
// answers it and leaves a restart pending.
TEST(MiscPageTest, QuietModeDropsTheConfirmationButNotTheMouseQuestion) {
  MiscPage p("vista-x86");
  p.session.quietMode = true;
  p.Page().SetBox(p.Page().Binding("Check8(0)"), true);
  p.ui.answers.push_back(MsgResult::Yes);
  p.Page().Save();
  ASSERT_EQ(p.ui.dialogs.size(), 1u);
  EXPECT_EQ(p.ui.dialogs[0].request.title, "Mouse Refresh Rate Setting");
  EXPECT_TRUE(p.session.restartPending);
}

TEST(MiscPageTest, RefusedVolumeKeyLeavesTheBoxUnrememberedAndIsNamed) {
  MiscPage p("vista-x86");
  const std::string refused = std::string(kVolume) + "\\{0d1e2f30-0000-11dc-a3c4-806e6f6e6963}";
  ASSERT_EQ(p.sim->registry.CreateKeyPath(refused), kOk);
  // The denied key belongs to one volume only. Save must still write the other volume and report
  // the box as not saved.
  p.sim->registry.DenyAccess(refused);
  p.Page().SetBox(p.Page().Binding("Check14"), true);
  p.Page().Save();
  // The other volume is still done; the own key does not claim the whole change.
  auto nuke = p.Value(std::string(kVolume) + "\\{8b2e5c3a-7d1f-11dc-a3c4-806e6f6e6963}", "NukeOnDelete");
  ASSERT_TRUE(nuke.has_value());
  EXPECT_EQ(nuke->data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
  // No stored DisableRecycleBin means the box is not remembered as set.
  EXPECT_FALSE(p.Value(kSettings, "DisableRecycleBin").has_value());
  EXPECT_EQ(p.Texts(), std::vector<std::string>{std::string(kSaved) +
                                                "\r\nDisable Recycle Bin (not saved: access denied)"});
}

// While the cache file is in use and cannot be deleted, Command35 must leave its hidden bit set
// and show only the not-cleared message.
TEST(MiscPageTest, IconCacheThatCannotGoKeepsItsHiddenAttribute) {
  MiscPage p("vista-x86");
  const char* cache = "C:\\Users\\Admin\\AppData\\Local\\IconCache.db";
  p.sim->files.SetInUse(cache, true);
  p.Page().Command35_Click();
  std::uint32_t attrs = 0;
  ASSERT_EQ(p.sim->files.GetAttributes(cache, &attrs), kOk);
  EXPECT_NE(attrs & kAttrHidden, 0u);
  EXPECT_EQ(p.Texts(), std::vector<std::string>{FrmMiscellaneous::kIconCacheNotCleared});
}

// Without USERPROFILE, a profile-less "\AppData\Local\IconCache.db" would resolve through
// CurrentDriveFiles to this root file. The test plants it and expects it to survive, with a single
// missing-cache dialog.
TEST(MiscPageTest, WithoutAProfileNoIconCacheAtTheDriveRootIsDeleted) {
  MiscPage p("vista-x86");
  p.sim->files.SetEnv("USERPROFILE", std::nullopt);
  const char* stray = "C:\\AppData\\Local\\IconCache.db";
  ASSERT_EQ(p.sim->files.CreateFolder("C:\\AppData"), kOk);
  ASSERT_EQ(p.sim->files.CreateFolder("C:\\AppData\\Local"), kOk);
  ASSERT_EQ(p.sim->files.WriteFile(stray, "cache"), kOk);
  p.Page().Command35_Click();
  std::uint32_t attrs = 0;
  // A kOk here shows the stray file still exists.
  EXPECT_EQ(p.sim->files.GetAttributes(stray, &attrs), kOk);
  ASSERT_EQ(p.ui.dialogs.size(), 1u);
  EXPECT_EQ(p.ui.dialogs[0].request.title, FrmMiscellaneous::kIconCacheMissingTitle);
}

// The More IE tweaks button must open IE3 owned by frmmain rather than by the page, and must leave
// the page itself visible.
TEST(MiscPageTest, MoreIeTweaksIsOwnedByTheMainWindowBesideThePage) {
  MiscPage p("vista-x86");
  p.Page().Get("Command20").Fire("Click");
  Form* ie3 = p.app.forms.Loaded("IE3");
  ASSERT_NE(ie3, nullptr);
  EXPECT_TRUE(ie3->visible);
  EXPECT_EQ(ie3->owner, p.app.forms.Loaded("frmmain"));
  EXPECT_TRUE(p.Page().visible);
}

// The images carry the files installed with the program exactly as their sources hold them.
TEST(MiscPageTest, ImagesHoldTheInstalledArrowFiles) {
  // Reads a whole file as bytes. A file that cannot be opened yields an empty string, hence the
  // check that the source is not empty.
  auto slurp = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  const std::string resources = std::string(BT_MACHINES_DIR) + "/../resources/windows/";
  for (const char* image : {"vista-x86", "vista-x64"}) {
    for (const char* name : {"64-bit_Remove_Shortcut_Arrow.reg", "Restore_Shortcut_Arrow.reg"}) {
      std::string source = slurp(resources + name);
      ASSERT_FALSE(source.empty()) << name;
      // Each image's files/C/Windows copy must equal its source byte for byte; the stream message
      // names the pair that differs.
      EXPECT_EQ(slurp(std::string(BT_MACHINES_DIR) + "/" + image + "/files/C/Windows/" + name), source)
          << image << " " << name;
    }
  }
}

}  // namespace
}  // namespace bt
