// The application shell's windows, driven directly on a simulated machine.
#include <stdexcept>
#include <gtest/gtest.h>

#include "app/frm_control.h"
#include "app/frm_main.h"
#include "app/frm_sysrestore.h"
#include "app/startup.h"
#include "kit/app.h"
#include "kit/frm_progress.h"
#include "platform/change_gate.h"
#include "platform/sim/sim_machine.h"
#include "platform/text.h"
#include "program/all_windows.h"
#include "ui/headless/headless_ui.h"

namespace bt {
namespace {

// Drives the application's windows on a simulated machine through the headless UI: the password
// shift, the main window's load sequence, resource monitor, scrolling, widgets and menus, the
// password windows and login, the restore-point window, the Control Center, About and the progress
// window. The AppWindows fixture wires a SimMachine behind a ChangeGate into an AppContext,
// registers the windows and creates the settings keys; tests start the program with StartRoutine,
// fire control events by name and index, and read the results from the simulated registry,
// services, shell, sound, help and WMI, and from the dialogs the headless UI recorded. Answers to
// questions are queued in ui.answers before the action that asks.
constexpr const char* kHklmSettings = "HKLM\\Software\\Holmcraft Software\\Brisktune";
constexpr const char* kHkcuSettings = "HKCU\\Software\\Holmcraft Software\\Brisktune";
constexpr const char* kProgramFolder = "C:\\Program Files\\Holmcraft Software\\Brisktune";

// The exact texts the shift's failures show in their dialog.
std::string EncryptError() { return "Error 5 (Character code out of range) in procedure Encrypt of Form frmmain"; }
std::string DecryptError() { return "Error 5 (Character code out of range) in procedure Decrypt of Form frmmain"; }

struct AppWindows : ::testing::Test {
  // Members are built in declaration order: gate wraps sim's machine, and m and app are built from
  // gate, so this order must stay.
  sim::SimMachine sim{false};
  ChangeGate gate{sim.machine(), RegistryLayout{false, true}};
  Machine& m = gate.machine();
  Session session;
  HeadlessUi ui;
  AppContext app{gate, session, ui};

  AppWindows() {
    // Windows are registered before startup can look them up, and both settings keys are created
    // so later reads and writes by path find them.
    RegisterAllWindows(app);
    EXPECT_EQ(sim.registry.CreateKeyPath(kHklmSettings), kOk);
    EXPECT_EQ(sim.registry.CreateKeyPath(kHkcuSettings), kOk);
    sim.files.SetProgramFolder(kProgramFolder);
    // The restore-point question is answered in most stories.
    SetDword(kHkcuSettings, "RestorSet", 1);
  }

  void SetDword(const char* key, const char* name, std::uint32_t v) {
    // Packs the value little-endian, low byte first: 0x01020304 is stored as 04 03 02 01.
    ASSERT_EQ(sim.registry.SetValuePath(key, name, RegValue{kRegDword, {std::uint8_t(v), std::uint8_t(v >> 8),
                                                                          std::uint8_t(v >> 16), std::uint8_t(v >> 24)}}),
              kOk);
  }
  void SetText(const char* key, const char* name, std::string_view text) {
    ASSERT_EQ(sim.registry.SetValuePath(key, name, RegValue{kRegSz, ToRegSz(text)}), kOk);
  }
  std::optional<std::string> Text(const char* key, const char* name) {
    auto v = sim.registry.GetValuePath(key, name);
    if (!v) return std::nullopt;
    return FromRegSz(v->data);
  }
  // Reads through the program's own registry helper rather than the simulation, so a test sees the
  // value as the program does.
  std::uint32_t Dword(const char* key, const char* name) { return app.reg.ReadRegDword(HiveOf(key), Sub(key), name); }
  static Hive HiveOf(std::string_view key) { return key.starts_with("HKLM") ? Hive::LocalMachine : Hive::CurrentUser; }
  static std::string Sub(std::string_view key) { return std::string(key.substr(5)); }

  // Throws instead of using ASSERT because gtest's fatal assertions need a void function and this
  // one returns a reference.
  FrmMain& StartMain() {
    StartRoutine(app);
    FrmMain* main = app.forms.Loaded<FrmMain>();
    if (main == nullptr) throw std::runtime_error("the main window is not loaded");
    return *main;
  }
  // Stores an already shifted password and marks it set, as a created password would leave them.
  void LockWith(std::string_view stored) {
    SetText(kHklmSettings, "Password", stored);
    SetDword(kHklmSettings, "Password Set", 1);
  }
  // The EXPECT records which window was missing; the throw then ends the test, since no reference
  // can be returned.
  Form& Window(std::string_view name) {
    Form* f = app.forms.Loaded(name);
    EXPECT_NE(f, nullptr) << name;
    if (f == nullptr) throw std::runtime_error("window not loaded");
    return *f;
  }
  void Click(std::string_view window, std::string_view control, int index = -1) {
    Window(window).Get(control, index).Fire("Click");
  }
  void Type(std::string_view window, std::string_view control, std::string text) {
    // Only the text is set; no change event fires.
    Window(window).Get(control).text = std::move(text);
  }
  // Texts of every dialog shown so far, in order, for comparing whole sequences.
  std::vector<std::string> DialogTexts() const {
    std::vector<std::string> out;
    for (const auto& d : ui.dialogs) out.push_back(d.request.text);
    return out;
  }
};

// ---- the password shift ---------------------------------------------------------------

TEST_F(AppWindows, EncryptShiftsAnsiCodesAndDecryptUndoes) {
  // Plain text (UTF-8) and its stored form as ANSI bytes.
  const std::pair<std::string, std::string> cases[] = {
      {"abc", "klm"},
      {"a b", "k*l"},
      {"z", "\x84"},                         // code 122 + 10 = 132
      {"Pass word1", "Zk}}*\x81y|n;"},       // 'w' + 10 = 0x81, a code the ANSI page leaves unassigned
      {"\u00F5", "\xFF"},                    // 245 is the last code that can be shifted
      {" a ", "*k*"},                         // blanks around a password are part of it
      {" ", ""},                              // only blanks: nothing
      {"   ", ""},
      {"", ""},
  };
  // Each character moves up by 10 in its ANSI code: a (97) becomes k (107) and a blank (32)
  // becomes * (42). Decrypt is checked only where something is stored, since blank-only input
  // leaves nothing to undo.
  for (const auto& [plain, stored] : cases) {
    SCOPED_TRACE("'" + plain + "'");
    // failed starts true so the test shows Encrypt clears it on success.
    bool failed = true;
    std::string enc = FrmMain::Encrypt(app, plain, &failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(Utf8ToAnsi(enc), stored);
    if (!stored.empty()) {
      EXPECT_EQ(FrmMain::Decrypt(app, enc), plain);
    }
  }
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(AppWindows, ShiftFailuresShowTheErrorAndGiveNothing) {
  struct Case {
    const char* label;
    bool encrypt;
    std::string text;
  };
  // Each failure returns empty with failed set and shows one colored dialog with no icon; for
  // example 246 + 10 = 256 has no byte, and code 9 - 10 falls below zero.
  const Case cases[] = {
      {"246 is beyond the shift", true, "ab\u00F6"},
      {"255", true, "\u00FF"},
      {"outside the ANSI code page", true, "\u0416ab"},
      {"a missing value, read as NULs", false, std::string(254, '\0')},
      {"code 9", false, "\t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Dialogs are cleared per case so each case must show exactly one.
    ui.dialogs.clear();
    bool failed = false;
    std::string r = c.encrypt ? FrmMain::Encrypt(app, c.text, &failed) : FrmMain::Decrypt(app, c.text, &failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(r, "");
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].request.text, c.encrypt ? EncryptError() : DecryptError());
    EXPECT_EQ(ui.dialogs[0].request.icon, MsgIcon::None);
    EXPECT_EQ(ui.dialogs[0].request.title, "Brisktune Pro");
    EXPECT_TRUE(ui.dialogs[0].colored);
  }
  EXPECT_FALSE(app.forms.IsLoaded("frmmain"));  // the shift never needs the main window
}

// ---- main window --------------------------------------------------------------------

TEST_F(AppWindows, LoadSequenceReadsSettingsAndStartsTheMonitor) {
  // SoundsEnabled 2 means sounds off: the box loads checked, soundsOff is set, and the value is
  // not rewritten.
  SetDword(kHklmSettings, "SoundsEnabled", 2);
  SetText("HKLM\\Software\\Microsoft\\Internet Explorer", "Version", "8.0.6001.18702");
  // A pending restart left from before is cleared by the load.
  session.restartPending = true;
  FrmMain& main = StartMain();
  // Both the caption and Label21 carry the version.
  EXPECT_TRUE(main.visible);
  EXPECT_EQ(main.caption, "Brisktune Pro 2.7");
  EXPECT_EQ(main.Get("Label21").caption, "Brisktune Pro 2.7");
  EXPECT_EQ(main.Get("Frame54").caption, "Tweak Widgets");
  EXPECT_TRUE(main.Get("Check1").Checked());
  EXPECT_TRUE(session.soundsOff);
  EXPECT_EQ(Dword(kHklmSettings, "SoundsEnabled"), 2u);
  EXPECT_EQ(session.ieMajorVersion, 8);
  EXPECT_FALSE(session.restartPending);
  // Timer1 drives the resource monitor once a second.
  EXPECT_EQ(main.Get("Timer1").value, 1);
  EXPECT_EQ(main.Get("Timer1").interval, 1000);
  EXPECT_TRUE(session.mainWindowReady);
  EXPECT_TRUE(ui.dialogs.empty());
  EXPECT_TRUE(main.Get("Picture6").visible);
  // Only the first category's panel, Picture6, is shown at load.
  for (const char* p : {"Picture7", "Picture2", "Picture1"}) EXPECT_FALSE(main.Get(p).visible) << p;
}

TEST_F(AppWindows, IeVersionIsItsFirstCharacter) {
  const std::pair<std::optional<std::string>, int> cases[] = {
      {"7.0.6000.16386", 7}, {"9.0", 9}, {"10.0", 1}, {"x8", 0}, {"", 0}, {std::nullopt, 0}};
  for (const auto& [version, major] : cases) {
    if (version) SetText("HKLM\\Software\\Microsoft\\Internet Explorer", "Version", *version);
    else (void)sim.registry.DeleteValuePath("HKLM\\Software\\Microsoft\\Internet Explorer", "Version");
    // Set to -1 first, so a start that wrote nothing would show.
    session.ieMajorVersion = -1;
    StartMain();
    EXPECT_EQ(session.ieMajorVersion, major) << version.value_or("(missing)");
    // UnloadAll lets the next StartMain load the main window afresh.
    app.forms.UnloadAll();
  }
}

TEST_F(AppWindows, SoundBoxWritesAndSilencesClicks) {
  ASSERT_EQ(sim.files.AddFile(std::string(kProgramFolder) + "\\click1.wav", "RIFF"), kOk);
  FrmMain& main = StartMain();
  EXPECT_FALSE(main.Get("Check1").Checked());
  // With the value missing the box starts unchecked, and loading writes nothing.
  EXPECT_EQ(sim.registry.GetValuePath(kHklmSettings, "SoundsEnabled"), std::nullopt);  // no change, no write
  // A category image click plays click1.wav from the program folder while sounds are on.
  main.Image3_Click(1);
  ASSERT_EQ(sim.sound.played.size(), 1u);
  EXPECT_EQ(sim.sound.played[0], std::string(kProgramFolder) + "\\click1.wav");

  // The value is set before Click fires, since the handler reads it; checked writes 2 and silences
  // the next click.
  main.Get("Check1").value = 1;
  main.Get("Check1").Fire("Click");
  EXPECT_EQ(Dword(kHklmSettings, "SoundsEnabled"), 2u);
  main.Image3_Click(2);
  EXPECT_EQ(sim.sound.played.size(), 1u);

  main.Get("Check1").value = 0;
  main.Get("Check1").Fire("Click");
  // Unchecking writes 1 and turns sounds back on.
  EXPECT_EQ(Dword(kHklmSettings, "SoundsEnabled"), 1u);
  EXPECT_FALSE(session.soundsOff);
}

struct MemoryCase {
  double totalMb, availMb, pfMb, pfAvailMb;
  // Captions of bars 0 to 7: memory used, page file used, memory available, memory free
  // percentage, page file available, page file free percentage, total memory, total page file.
  const char* texts[8];  // bar 0..7
  // Maximum of each bar: total memory for bars 0, 2, 3 and 6, total page file for the others.
  int max[8];
};

TEST_F(AppWindows, ResourceMonitorRoundsToEvenMebibytes) {
  // Sizes round to the nearest MB with halves to even, and an odd memory size goes up by one:
  // 2046.6 gives 2047, then 2048, and 3012.5 gives 3012. Percentages drop their fraction: 1124 of
  // 2048 is 54.9%, shown as 54%.
  const MemoryCase cases[] = {
      {3999.6, 1000.4, 8000.0, 6000.0,
       {"3000 MB", "2000 MB", "1000 MB", "25% Free", "6000 MB", "75% Free", "4000 MB", "8000 MB"},
       {4000, 8000, 4000, 4000, 8000, 8000, 4000, 8000}},
      // 4000.6 rounds to 4001, odd: 4002. 1001 likewise gives 1002; 2048.5 halves to even 2048.
      {4000.6, 1001.0, 2048.5, 2047.5,
       {"3000 MB", "0 MB", "1002 MB", "25% Free", "2048 MB", "100% Free", "4002 MB", "2048 MB"},
       {4002, 2048, 4002, 4002, 2048, 2048, 4002, 2048}},
      {2046.6, 1123.4, 4290.1, 3012.5,
       {"924 MB", "1278 MB", "1124 MB", "54% Free", "3012 MB", "70% Free", "2048 MB", "4290 MB"},
       {2048, 4290, 2048, 2048, 4290, 4290, 2048, 4290}},
  };
  FrmMain& main = StartMain();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.totalMb << " MB");
    // Sizes become bytes at 1048576 bytes per MB.
    auto mib = [](double x) { return static_cast<std::uint64_t>(x * 1048576.0); };
    MemoryStatus ms;
    ms.totalPhys = mib(c.totalMb);
    ms.availPhys = mib(c.availMb);
    ms.totalPageFile = mib(c.pfMb);
    ms.availPageFile = mib(c.pfAvailMb);
    sim.facts.memory = ms;
    main.Get("Timer1").Fire("Timer");
    for (int bar = 0; bar < 8; ++bar) {
      const Control& b = main.Get("ProgressBar1", bar);
      EXPECT_EQ(b.caption, c.texts[bar]) << "bar " << bar;
      EXPECT_EQ(b.max, c.max[bar]) << "bar " << bar;
    }
    // Bars 0 and 2, used and available, must add up to the rounded total.
    EXPECT_EQ(main.Get("ProgressBar1", 0).value + main.Get("ProgressBar1", 2).value, c.max[6]);
  }
}

TEST_F(AppWindows, ResourceMonitorSkipsWhatItCannotShow) {
  FrmMain& main = StartMain();
  sim.facts.memory = MemoryStatus{0, 4096ull << 20, 2048ull << 20, 0, 0, 0, 0};
  main.Get("Timer1").Fire("Timer");
  EXPECT_EQ(main.Get("ProgressBar1", 6).caption, "4096 MB");
  EXPECT_EQ(main.Get("ProgressBar1", 7).caption, "0 MB");
  EXPECT_EQ(main.Get("ProgressBar1", 5).caption, "");  // no page file: no percentage
  sim.facts.memory.reset();  // the memory status fails: the bars keep what they show
  main.Get("Timer1").Fire("Timer");
  EXPECT_EQ(main.Get("ProgressBar1", 6).caption, "4096 MB");
}

TEST_F(AppWindows, ScrollingMovesTheInnerPanelOfTheChosenCategory) {
  FrmMain& main = StartMain();
  Control& scroll = main.Get("VScroll1");
  EXPECT_EQ(scroll.min, 0);
  EXPECT_EQ(scroll.max, 100);
  EXPECT_EQ(scroll.largeChange, 10);
  // travel is the height by which Picture5 exceeds Picture6; its top goes from 0 to -travel as the
  // bar goes from 0 to 100.
  double travel = main.Get("Picture5").height - main.Get("Picture6").height;
  ASSERT_GT(travel, 0);

  scroll.value = 30;
  scroll.Fire("Change");
  // Value 30 of 100 puts the panel at 30% of its travel.
  EXPECT_DOUBLE_EQ(main.Get("Picture5").top, -travel * 0.3);

  main.Image3_Click(1);  // Maintenance keeps its own position
  EXPECT_EQ(scroll.value, 0);
  EXPECT_EQ(main.Get("Frame54").caption, "Maintenance Widgets");
  main.MouseWheel(0, -120, 0, 0);  // towards the user: down one step
  EXPECT_EQ(scroll.value, 10);
  double travel8 = main.Get("Picture8").height - main.Get("Picture7").height;
  // Maintenance's panel moves by its own travel, while the first category's keeps its 30%.
  EXPECT_DOUBLE_EQ(main.Get("Picture8").top, -travel8 * 0.1);
  EXPECT_DOUBLE_EQ(main.Get("Picture5").top, -travel * 0.3);

  main.Image3_Click(3);
  EXPECT_FALSE(scroll.visible);
  EXPECT_EQ(main.Get("Frame54").caption, "Password Widgets");
  EXPECT_TRUE(main.Get("Picture1").visible && main.Get("Picture1").enabled);
  EXPECT_FALSE(main.Get("Picture7").visible || main.Get("Picture7").enabled);
  EXPECT_EQ(main.ScrollbarSelect(), 1);

  main.Image3_Click(0);
  EXPECT_TRUE(scroll.visible);
  // Returning to the first category restores its 30, and Maintenance keeps its 10 for later.
  EXPECT_EQ(scroll.value, 30);
  EXPECT_DOUBLE_EQ(main.Get("Picture5").top, -travel * 0.3);
  EXPECT_EQ(main.RememberedScroll(1), 10);
}

TEST_F(AppWindows, WheelStepsStopAtTheEnds) {
  FrmMain& main = StartMain();
  Control& scroll = main.Get("VScroll1");
  main.MouseWheel(0, 120, 0, 0);
  // Turning away at 0 stays at 0.
  EXPECT_EQ(scroll.value, 0);
  // Twelve steps of 10 would pass 100; the value stops there.
  for (int i = 0; i < 12; ++i) main.MouseWheel(0, -120, 5, 5);
  EXPECT_EQ(scroll.value, 100);
  main.MouseWheel(0, 0, 0, 0);  // a rotation of 0 counts as towards the user
  EXPECT_EQ(scroll.value, 100);
  main.MouseWheel(0, 240, 0, 0);  // any turn away is one step
  EXPECT_EQ(scroll.value, 90);
  EXPECT_DOUBLE_EQ(main.Get("Picture5").top, -(main.Get("Picture5").height - main.Get("Picture6").height) * 0.9);
}

TEST_F(AppWindows, EveryWidgetOpensItsWindowAndClosingBringsMainBack) {
  ASSERT_EQ(sim.files.AddFile(std::string(kProgramFolder) + "\\click2.wav", "RIFF"), kOk);
  FrmMain& main = StartMain();
  int pages = 0;
  for (const MainWidget& w : MainWidgets()) {
    SCOPED_TRACE(w.caption);
    // Dialogs and sounds are cleared per widget so each click is judged alone; every widget plays
    // click2.wav.
    ui.dialogs.clear();
    sim.sound.played.clear();
    Control& img = main.Get(w.image, w.index);
    EXPECT_EQ(img.caption, w.caption);
    EXPECT_EQ(main.FindByCaption(w.caption), &img);  // the picture, not its label
    img.Fire("Click");
    ASSERT_EQ(sim.sound.played.size(), 1u);
    EXPECT_EQ(sim.sound.played[0], std::string(kProgramFolder) + "\\click2.wav");
    // An empty window name marks the password commands.
    if (w.window[0] == '\0') {
      // Password commands with no password set: create opens its window, the others say why not.
      EXPECT_TRUE(main.visible);
      if (w.opens == MainWidget::Opens::CreatePassword) EXPECT_TRUE(app.forms.Close(Window("frmcreatepass")));
      else EXPECT_EQ(ui.dialogs.size(), 1u);
      continue;
    }
    ++pages;
    Form& page = Window(w.window);
    EXPECT_TRUE(page.visible);
    EXPECT_EQ(page.owner, &main);
    // Only PageOverMain pages leave the main window shown; the others hide it until they close.
    EXPECT_EQ(main.visible, w.opens == MainWidget::Opens::PageOverMain);
    EXPECT_TRUE(app.forms.Close(page));
    EXPECT_TRUE(main.visible);
  }
  EXPECT_EQ(pages, 26);  // 25 pages and About
}

// Every widget of the main window opens a window the program has: none is left to a
// stand-in that only says the page is missing.
TEST_F(AppWindows, EveryWidgetOpensAWindowOfItsOwn) {
  FrmMain& main = StartMain();
  for (const MainWidget& w : MainWidgets()) {
    if (w.window[0] == '\0') continue;  // the password commands open their dialogs
    EXPECT_TRUE(app.forms.Known(w.window)) << w.caption << ": " << w.window;
  }
  // Image5 index 3 is the Shell Browser widget; it hides the main window until the browser's own
  // close button is clicked.
  main.Get("Image5", 3).Fire("Click");
  Form& page = Window("frmShellBrowser");
  EXPECT_EQ(page.caption, "Shell Browser");
  EXPECT_FALSE(main.visible);
  page.FindByCaption("Close This Window")->Fire("Click");
  EXPECT_FALSE(app.forms.IsLoaded("frmShellBrowser"));
  EXPECT_TRUE(main.visible);
}

TEST_F(AppWindows, ClosingEndsTheProgramAndOffersRestartOnlyWhenPending) {
  FrmMain& main = StartMain();
  app.forms.Load("frmPerformance");  // loaded without showing, as the auto tuner does
  // Exit unloads every window, hidden ones included, and without a pending restart asks for no
  // restart.
  main.Get("mnuExit").Fire("Click");
  EXPECT_FALSE(app.forms.AnyLoaded());
  EXPECT_TRUE(sim.shell.Restarts().empty());

  FrmMain& again = StartMain();
  session.restartPending = true;
  // With a restart pending, closing the main window asks for one restart, with flags 6 and no
  // prompt text.
  EXPECT_TRUE(app.forms.Close(again));
  ASSERT_EQ(sim.shell.Restarts().size(), 1u);
  EXPECT_EQ(sim.shell.Restarts()[0].flags, 6u);
  EXPECT_EQ(sim.shell.Restarts()[0].prompt, "");
  EXPECT_FALSE(app.forms.AnyLoaded());
}

TEST_F(AppWindows, RestorePointQuestionIsAskedOncePerUser) {
  (void)sim.registry.DeleteValuePath(kHkcuSettings, "RestorSet");
  sim.services.Install("VSS", "Volume Shadow Copy", kStartManual, true);
  const char* question =
      "It is recommended that you set a restore point before using Brisktune.  Would you like to set a restore point?";

  // The queued Yes answers the question.
  ui.answers.push_back(MsgResult::Yes);
  FrmMain& main = StartMain();
  ASSERT_EQ(ui.dialogs.size(), 2u);
  EXPECT_EQ(ui.dialogs[0].request.text, question);
  EXPECT_EQ(ui.dialogs[0].request.icon, MsgIcon::Question);
  EXPECT_EQ(ui.dialogs[0].request.buttons, MsgButtons::YesNo);
  EXPECT_EQ(ui.dialogs[1].request.text, "System Restore Point (Brisktune settings change) created successfully!");
  ASSERT_EQ(sim.wmi.CreatedRestorePoints().size(), 1u);
  EXPECT_EQ(sim.wmi.CreatedRestorePoints()[0].description, "Brisktune settings change");
  // The point is made with type 12 and event type 100, without opening the restore window.
  EXPECT_EQ(sim.wmi.CreatedRestorePoints()[0].type, 12);
  EXPECT_EQ(sim.wmi.CreatedRestorePoints()[0].eventType, 100);
  EXPECT_FALSE(app.forms.IsLoaded("FRMsysRestore"));
  EXPECT_TRUE(main.visible);
  EXPECT_TRUE(session.mainWindowReady);
  // RestorSet is written as 1, so the second start below asks nothing.
  EXPECT_EQ(Dword(kHkcuSettings, "RestorSet"), 1u);

  app.forms.UnloadAll();
  ui.dialogs.clear();
  StartMain();
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(AppWindows, RestorePointQuestionAnsweredNoMakesNothing) {
  (void)sim.registry.DeleteValuePath(kHkcuSettings, "RestorSet");
  ui.answers.push_back(MsgResult::No);
  StartMain();
  // A No leaves only the question dialog and makes no point, yet RestorSet is still written so the
  // question is not asked again.
  EXPECT_EQ(ui.dialogs.size(), 1u);
  EXPECT_TRUE(sim.wmi.CreatedRestorePoints().empty());
  EXPECT_EQ(Dword(kHkcuSettings, "RestorSet"), 1u);
}

TEST_F(AppWindows, HelpOpensTheFileBesideTheProgramOrWarns) {
  FrmMain& main = StartMain();
  std::string chm = std::string(kProgramFolder) + "\\brisktune.chm";
  // Without the file, help warns with an exclamation icon and makes no help call.
  main.Get("Image2").Fire("Click");
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].request.text, "The file " + chm +
                                            " does not exist.\nPlease make sure the correct path and file name have "
                                            "been specified.");
  EXPECT_EQ(ui.dialogs[0].request.title, "HTML Help Class");
  EXPECT_EQ(ui.dialogs[0].request.icon, MsgIcon::Exclamation);
  EXPECT_TRUE(sim.help.calls.empty());

  // With a file starting ITSF added, two clicks make two calls with command 1 and no further
  // warning.
  ASSERT_EQ(sim.files.AddFile(chm, "ITSF"), kOk);
  main.Get("mnuHelp").Fire("Click");
  main.Get("mnuHelp").Fire("Click");
  ASSERT_EQ(sim.help.calls.size(), 2u);
  EXPECT_EQ(sim.help.calls[1].chmPath, chm);
  EXPECT_EQ(sim.help.calls[1].command, 1u);
  EXPECT_EQ(ui.dialogs.size(), 1u);
}

TEST_F(AppWindows, HelpWarnsOfAFileThatIsNotHelp) {
  HtmlHelp help(app);
  help.CHMFile = "C:\\help.txt";
  // A file that exists but holds other content is warned of, and the help call is still made.
  ASSERT_EQ(sim.files.AddFile(help.CHMFile, "x"), kOk);
  help.HHDisplayContents();
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].request.text, "C:\\help.txt is not a valid HTML Help file.");
  EXPECT_EQ(sim.help.calls.size(), 1u);  // and it carries on
}

// ---- password windows ---------------------------------------------------------------

TEST_F(AppWindows, CreatePasswordStoresTheShiftedText) {
  FrmMain& main = StartMain();
  // The menu opens the create window owned by main, with both boxes masking their input.
  main.Get("mnuCreatePassword").Fire("Click");
  Form& create = Window("frmcreatepass");
  EXPECT_EQ(create.caption, "Create Password");
  EXPECT_EQ(create.owner, &main);
  EXPECT_TRUE(create.Get("txtUserName").password && create.Get("txtPassword").password);

  Type("frmcreatepass", "txtUserName", "abc");
  Type("frmcreatepass", "txtPassword", "abd");
  // Mismatched entries clear both boxes, show the mismatch dialog and store nothing.
  Click("frmcreatepass", "cmdOK");
  EXPECT_EQ(create.Get("txtUserName").text, "");
  EXPECT_EQ(create.Get("txtPassword").text, "");
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].request.title, "Passwords Don't Match");
  EXPECT_EQ(ui.dialogs[0].request.text, "The passwords entered do not match.  Please try again.");
  EXPECT_FALSE(Text(kHklmSettings, "Password"));

  Type("frmcreatepass", "txtUserName", "abc");
  Type("frmcreatepass", "txtPassword", "abc");
  Click("frmcreatepass", "cmdOK");
  // abc is stored shifted as klm with Password Set 1; the window closes and main stays shown.
  EXPECT_EQ(Text(kHklmSettings, "Password"), "klm");
  EXPECT_EQ(Dword(kHklmSettings, "Password Set"), 1u);
  EXPECT_EQ(ui.dialogs.back().request.text, "Password successfully set.");
  EXPECT_FALSE(app.forms.IsLoaded("frmcreatepass"));
  EXPECT_TRUE(main.visible);

  // With a password set, create refuses with a message and opens no window.
  main.Get("mnuCreatePassword").Fire("Click");
  EXPECT_EQ(ui.dialogs.back().request.text, "A password is already set");
  EXPECT_FALSE(app.forms.IsLoaded("frmcreatepass"));
}

TEST_F(AppWindows, APasswordThatCannotBeStoredIsNotStored) {
  // Characters the shift cannot carry, and a text too long to be read back whole.
  const std::pair<std::string, std::string> cases[] = {
      {"secret\u00FE", EncryptError()},
      {"\u65E5\u672C", EncryptError()},
      {std::string(255, 'a'), "The password is too long.  Please use fewer than 255 characters."},
  };
  FrmMain& main = StartMain();
  // Each failure shows exactly its one message, stores nothing, leaves Password Set at 0 and keeps
  // the window open; the window is closed before the next case.
  for (const auto& [pw, message] : cases) {
    SCOPED_TRACE(pw.size() > 20 ? std::to_string(pw.size()) + " characters" : pw);
    ui.dialogs.clear();
    main.CreatePassword();
    Type("frmcreatepass", "txtUserName", pw);
    Type("frmcreatepass", "txtPassword", pw);
    Click("frmcreatepass", "cmdOK");
    ASSERT_EQ(DialogTexts(), std::vector<std::string>{message});
    EXPECT_FALSE(Text(kHklmSettings, "Password"));
    EXPECT_EQ(Dword(kHklmSettings, "Password Set"), 0u);
    EXPECT_TRUE(app.forms.IsLoaded("frmcreatepass"));
    app.forms.Close(Window("frmcreatepass"));
  }
  // 254 characters still fit the buffer with the terminator.
  main.CreatePassword();
  Type("frmcreatepass", "txtUserName", std::string(254, 'a'));
  Type("frmcreatepass", "txtPassword", std::string(254, 'a'));
  Click("frmcreatepass", "cmdOK");
  // 254 a's are stored as 254 k's.
  EXPECT_EQ(Text(kHklmSettings, "Password"), std::string(254, 'k'));
}

TEST_F(AppWindows, ChangingToAPasswordThatCannotBeStoredKeepsTheOldOne) {
  FrmMain& main = StartMain();
  // klm is abc shifted.
  LockWith("klm");
  main.ChangePassword();
  Type("frmchangepass", "txtUserName", "abc");
  Type("frmchangepass", "txtPassword", "\u00FFx");
  Type("frmchangepass", "Text1", "\u00FFx");
  Click("frmchangepass", "cmdOK");
  // The new text cannot be shifted, so only the encrypt error shows, the old password stays and
  // the window stays open.
  EXPECT_EQ(DialogTexts(), std::vector<std::string>{EncryptError()});
  EXPECT_EQ(Text(kHklmSettings, "Password"), "klm");
  EXPECT_TRUE(app.forms.IsLoaded("frmchangepass"));
}

TEST_F(AppWindows, ChangePasswordChecksInOrder) {
  FrmMain& main = StartMain();
  LockWith("klm");
  main.Get("Image7", 1).Fire("Click");
  Form& change = Window("frmchangepass");
  EXPECT_EQ(change.caption, "Change Password");
  EXPECT_TRUE(main.visible);

  struct Step {
    const char* old;
    const char* pw;
    const char* again;
    const char* title;
    const char* text;
  };
  // Checks run in this order and each stops at its own dialog: the old password (case counts, so
  // ABC fails), then the two new entries agree, then the new one is not blank, then success.
  const Step steps[] = {
      {"ABC", "new", "new", "Brisktune Pro", "Incorrect password!"},
      {"abc", "new", "nex", "Passwords Don't Match", "The passwords entered do not match.  Please try again."},
      {"abc", "", "", "Brisktune Pro", "You cannot set a blank password!"},
      {"abc", "new", "new", "Brisktune Pro", "Password successfully changed."},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.text);
    ui.dialogs.clear();
    Type("frmchangepass", "txtUserName", s.old);
    Type("frmchangepass", "txtPassword", s.pw);
    Type("frmchangepass", "Text1", s.again);
    Click("frmchangepass", "cmdOK");
    // Exactly one dialog per attempt shows that a failing check stops the later ones.
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].request.title, s.title);
    EXPECT_EQ(ui.dialogs[0].request.text, s.text);
  }
  EXPECT_EQ(Text(kHklmSettings, "Password"), AnsiToUtf8("xo\x81"));  // "new"
  EXPECT_FALSE(app.forms.IsLoaded("frmchangepass"));
}

TEST_F(AppWindows, ChangeAndRemoveCloseSilentlyOnATextTooLongToRead) {
  FrmMain& main = StartMain();
  // 255 characters are too long to be read back whole; both windows then close on OK with no
  // dialog, and the password stays set.
  LockWith(std::string(255, 'k'));
  for (const char* window : {"frmchangepass", "frmremovepass"}) {
    SCOPED_TRACE(window);
    if (std::string(window) == "frmchangepass") main.ChangePassword();
    else main.RemovePassword();
    Click(window, "cmdOK");
    EXPECT_FALSE(app.forms.IsLoaded(window));
  }
  EXPECT_TRUE(ui.dialogs.empty());
  EXPECT_EQ(Dword(kHklmSettings, "Password Set"), 1u);
}

TEST_F(AppWindows, RemovePasswordNeedsTheRightOne) {
  FrmMain& main = StartMain();
  main.RemovePassword();
  // With no password, remove and change only show these messages and open nothing.
  EXPECT_EQ(ui.dialogs.back().request.text, "A there is no password to remove!");
  main.ChangePassword();
  EXPECT_EQ(ui.dialogs.back().request.text, "A password needs to be set in order to change it");
  EXPECT_FALSE(app.forms.IsLoaded("frmremovepass") || app.forms.IsLoaded("frmchangepass"));

  LockWith("klm");
  ui.dialogs.clear();
  main.RemovePassword();
  Type("frmremovepass", "txtPassword", "abd");
  Click("frmremovepass", "cmdOK");
  // A wrong password clears the box and keeps the window open.
  EXPECT_EQ(Window("frmremovepass").Get("txtPassword").text, "");
  EXPECT_EQ(ui.dialogs.back().request.title, "Incorrect Password");
  EXPECT_EQ(ui.dialogs.back().request.text, "Incorrect Password.  Please try again.");
  Type("frmremovepass", "txtPassword", "abc");
  Click("frmremovepass", "cmdOK");
  EXPECT_EQ(ui.dialogs.back().request.text, "Password protection successfully removed!");
  // Success deletes both the Password and the Password Set values.
  EXPECT_FALSE(Text(kHklmSettings, "Password"));
  EXPECT_FALSE(sim.registry.GetValuePath(kHklmSettings, "Password Set"));
  EXPECT_FALSE(app.forms.IsLoaded("frmremovepass"));
}

TEST_F(AppWindows, LoginOpensTheMainWindowOnlyForTheExactPassword) {
  // Zk}} is Pass shifted: P (80) gives Z (90) and s (115) gives } (125).
  LockWith("Zk}}");  // "Pass"
  // With a password set, startup shows the login window and not the main one.
  StartRoutine(app);
  Form& login = Window("frmLogin");
  EXPECT_EQ(login.caption, "Brisktune Login");
  EXPECT_FALSE(app.forms.IsLoaded("frmmain"));
  // Case counts, a trailing blank counts, and an empty entry is wrong; each wrong try clears the
  // box and warns.
  for (const char* wrong : {"pass", "Pass ", ""}) {
    SCOPED_TRACE(std::string("'") + wrong + "'");
    Type("frmLogin", "txtPassword", wrong);
    Click("frmLogin", "cmdOK");
    EXPECT_EQ(login.Get("txtPassword").text, "");
    EXPECT_EQ(ui.dialogs.back().request.text, "Incorrect Password!");
    EXPECT_EQ(ui.dialogs.back().request.icon, MsgIcon::Exclamation);
    EXPECT_TRUE(app.forms.IsLoaded("frmLogin"));
  }
  Type("frmLogin", "txtPassword", "Pass");
  Click("frmLogin", "cmdOK");
  EXPECT_FALSE(app.forms.IsLoaded("frmLogin"));
  ASSERT_TRUE(app.forms.IsLoaded("frmmain"));
  EXPECT_TRUE(Window("frmmain").visible);
}

TEST_F(AppWindows, LoginWithThePasswordValueMissingAcceptsAnEmptyEntry) {
  // Password Set is 1 but no Password value exists: reading it fails with the decrypt error, and
  // the stored password then counts as empty.
  SetDword(kHklmSettings, "Password Set", 1);
  StartRoutine(app);
  Type("frmLogin", "txtPassword", "anything");
  Click("frmLogin", "cmdOK");
  EXPECT_EQ(DialogTexts(), (std::vector<std::string>{DecryptError(), "Incorrect Password!"}));
  // The wrong try cleared the box, so this OK submits an empty entry, which matches.
  Click("frmLogin", "cmdOK");
  EXPECT_TRUE(app.forms.IsLoaded("frmmain"));
}

TEST_F(AppWindows, LoginCancelEndsTheProgram) {
  SetDword(kHklmSettings, "Password Set", 1);
  StartRoutine(app);
  // Cancel unloads every window.
  Click("frmLogin", "cmdCancel");
  EXPECT_FALSE(app.forms.AnyLoaded());
}

// ---- restore points -----------------------------------------------------------------

TEST_F(AppWindows, RestoreWindowReportsTheVolumeShadowCopyState) {
  struct Case {
    std::uint32_t start;
    bool running;
    const char* message;
  };
  const Case cases[] = {
      {kStartDisabled, false, "The Volume Shadow Copy service is disabled! Please enable the service and try again."},
      {kStartManual, false, "The Volume Shadow Copy service is stopped! Please start the service and try again."},
  };
  // Each case shows the service message with a critical icon, then the not-created message, closes
  // the window and makes no point.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    sim.services.Install("VSS", "Volume Shadow Copy", c.start, c.running);
    ui.dialogs.clear();
    auto& w = app.forms.Show<FrmSysRestore>();
    w.Get("CmdCreate").Fire("Click");
    ASSERT_EQ(ui.dialogs.size(), 2u);
    EXPECT_EQ(ui.dialogs[0].request.text, c.message);
    EXPECT_EQ(ui.dialogs[0].request.icon, MsgIcon::Critical);
    EXPECT_EQ(ui.dialogs[1].request.text, "System Restore Point (Brisktune settings change) was not created!");
    EXPECT_EQ(ui.dialogs[1].request.icon, MsgIcon::None);
    EXPECT_FALSE(app.forms.IsLoaded("FRMsysRestore"));
  }
  EXPECT_TRUE(sim.wmi.CreatedRestorePoints().empty());
}

TEST_F(AppWindows, RestoreWindowPassesTheChosenTypeAndName) {
  sim.services.Install("VSS", "Volume Shadow Copy", kStartManual, true);
  auto& w = app.forms.Show<FrmSysRestore>();
  // The window opens with OptRP(3) checked, which is type 12; choosing OptRP(2) gives type 10.
  EXPECT_EQ(w.OptSel(), 12);
  EXPECT_TRUE(w.Get("OptRP", 3).Checked());
  EXPECT_EQ(w.Get("lblInfo").caption.substr(0, 40), "Use the Modify Settings Option whenever ");
  w.Get("OptRP", 2).Fire("Click");
  EXPECT_EQ(w.OptSel(), 10);
  EXPECT_FALSE(w.Get("OptRP", 3).Checked());
  w.Get("txtRPName").text = "Before drivers";
  // The typed name becomes the description and the chosen type is passed; the wait cursor is off
  // again afterwards.
  w.CmdCreate_Click();
  ASSERT_EQ(sim.wmi.CreatedRestorePoints().size(), 1u);
  EXPECT_EQ(sim.wmi.CreatedRestorePoints()[0].description, "Before drivers");
  EXPECT_EQ(sim.wmi.CreatedRestorePoints()[0].type, 10);
  EXPECT_EQ(ui.dialogs.back().request.text, "System Restore Point (Before drivers) created successfully!");
  EXPECT_FALSE(ui.waitCursor);
}

TEST_F(AppWindows, RestoreWindowNeverCallsACreationASuccessWhenItFailed) {
  sim.services.Install("VSS", "Volume Shadow Copy", kStartManual, true);
  struct Case {
    HResult hr;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {kServiceDisabledHr,
       {"Windows Mangagement Instrumentation service is disabled or not running.  Also, check to see if System "
        "Restore  Service is disabled or not running.",
        "System Restore Point (Brisktune settings change) was not created!"}},
      {kE_Fail, {"System Restore Point (Brisktune settings change) was not created!"}},
  };
  for (const auto& c : cases) {
    // kServiceDisabledHr adds an explanation before the not-created message, while E_FAIL gives
    // only the latter; the wait cursor is off either way.
    SCOPED_TRACE(testing::Message() << "0x" << std::hex << static_cast<std::uint32_t>(c.hr));
    ui.dialogs.clear();
    sim.wmi.FailMethod("CreateRestorePoint", c.hr);
    app.forms.Show<FrmSysRestore>().CmdCreate_Click();
    EXPECT_EQ(DialogTexts(), c.texts);
    EXPECT_FALSE(ui.waitCursor);
  }
  ui.dialogs.clear();
  // Here the method's result is set to S_OK and WMI made unavailable, which must still count as
  // not created.
  sim.wmi.FailMethod("CreateRestorePoint", kS_OK);
  sim.wmi.SetUnavailable(true);
  app.forms.Show<FrmSysRestore>().CmdCreate_Click();
  EXPECT_EQ(DialogTexts(), std::vector<std::string>{"System Restore Point (Brisktune settings change) was not created!"});
}

TEST_F(AppWindows, RestoreWindowEmptyNameMakesNothing) {
  auto& w = app.forms.Show<FrmSysRestore>();
  // An empty name stops at an error dialog, closes the window and makes no point.
  w.Get("txtRPName").text = "";
  w.CmdCreate_Click();
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].request.title, "Error! No Name Specified:");
  EXPECT_EQ(ui.dialogs[0].request.text,
            "Error: You must specify a name for the system restore point before you can create it.");
  EXPECT_FALSE(app.forms.IsLoaded("FRMsysRestore"));
  EXPECT_TRUE(sim.wmi.CreatedRestorePoints().empty());
}

TEST_F(AppWindows, RestoreWindowListsPointsOnce) {
  auto& w = app.forms.Show<FrmSysRestore>();
  w.cmdListPoints_Click();
  // With no points the list shows one placeholder line.
  EXPECT_EQ(w.Get("ListPoints").entries, std::vector<std::string>{"No Restore Points Found"});
  sim.wmi.AddRestorePoint({"Installed Windows Update", 18, 100, 1, "20080601120000.000000-000"});
  sim.wmi.AddRestorePoint({"Brisktune settings change", 12, 100, 2, "20080602120000.000000-000"});
  w.cmdListPoints_Click();
  // Listing twice replaces the entries instead of adding to them.
  w.Get("cmdListPoints").Fire("Click");
  EXPECT_EQ(w.Get("ListPoints").entries,
            (std::vector<std::string>{"Installed Windows Update", "Brisktune settings change"}));
  sim.wmi.SetUnavailable(true);
  // With WMI unavailable the list falls back to the placeholder.
  w.cmdListPoints_Click();
  EXPECT_EQ(w.Get("ListPoints").entries, std::vector<std::string>{"No Restore Points Found"});
}

TEST_F(AppWindows, RestoreWindowCancelBringsMainBackOnlyWhenReady) {
  FrmMain& main = StartMain();
  // Image5 index 7 opens the restore window and hides main.
  main.Get("Image5", 7).Fire("Click");
  EXPECT_FALSE(main.visible);
  ASSERT_NE(app.forms.Loaded<FrmSysRestore>(), nullptr);
  auto& w = *app.forms.Loaded<FrmSysRestore>();
  // Command1 marks the creation as failed and shows main again.
  w.Get("Command1").Fire("Click");
  EXPECT_TRUE(w.CreateFailed());
  EXPECT_TRUE(main.visible);

  app.forms.Hide(main);
  // With mainWindowReady false, closing the restore window leaves main hidden.
  session.mainWindowReady = false;
  app.forms.Show("FRMsysRestore", &main);
  app.forms.Close(Window("FRMsysRestore"));
  EXPECT_FALSE(main.visible);
}

// ---- Control Center, About, progress ------------------------------------------------

TEST_F(AppWindows, WindowsUpdateStartsItsServicesThenAsks) {
  for (const char* s : {"wuauserv", "wscsvc", "BITS"}) sim.services.Install(s, s, kStartDisabled, false);
  // wscsvc refuses to start, so only the other two end up running, though all three get an Auto
  // start type.
  sim.services.Refuse("wscsvc", sim::SimServices::Call::Start);
  auto& cc = app.forms.Show<FrmControl>();
  // The first click's question gets No, the second's Yes.
  ui.answers = {MsgResult::No, MsgResult::Yes};
  cc.Get("HyperLink2").Fire("Click");
  for (const char* s : {"wuauserv", "wscsvc", "BITS"}) {
    SCOPED_TRACE(s);
    ServiceStatus st;
    ASSERT_EQ(sim.services.Query(s, &st), kOk);
    EXPECT_EQ(st.startType, kStartAuto);
    EXPECT_EQ(st.state == RunState::Running, std::string(s) != "wscsvc");
  }
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].request.title, "Start Windows Update?");
  EXPECT_EQ(ui.dialogs[0].request.text,
            "The services required by Windows Update have been started.  Would you like to go to the Windows "
            "Update website?");
  // After No nothing is run.
  EXPECT_TRUE(sim.shell.Commands().empty());
  cc.Get("HyperLink2").Fire("Click");
  ASSERT_EQ(sim.shell.Commands().size(), 1u);
  // After Yes, wuapp.exe runs as a command, not waited for, with a normal window, and nothing goes
  // through Open.
  EXPECT_EQ(sim.shell.Commands()[0].commandLine, "wuapp.exe");
  EXPECT_FALSE(sim.shell.Commands()[0].wait);
  EXPECT_EQ(sim.shell.Commands()[0].style, WindowStyle::Normal);
  EXPECT_TRUE(sim.shell.Opens().empty());
}

TEST_F(AppWindows, ControlCenterLinksOpenTheirTools) {
  auto& cc = app.forms.Show<FrmControl>();
  int links = 0;
  // Indices 0 to 20 exist except 5, 6, 13 and 19: 21 - 4 = 17 links.
  for (int i = 0; i <= 20; ++i) links += cc.Find("HyperLink1", i) != nullptr;
  EXPECT_EQ(links, 17);
  for (int unused : {5, 6, 13, 19}) EXPECT_EQ(cc.Find("HyperLink1", unused), nullptr);
  // Index 12 opens control.exe with system, and index 16 opens compmgmt.msc with no parameters.
  cc.Get("HyperLink1", 12).Fire("Click");
  cc.Get("HyperLink1", 16).Fire("Click");
  ASSERT_EQ(sim.shell.Opens().size(), 2u);
  EXPECT_EQ(sim.shell.Opens()[0].target, "control.exe");
  EXPECT_EQ(sim.shell.Opens()[0].parameters, "system");
  EXPECT_EQ(sim.shell.Opens()[1].target, "compmgmt.msc");
  EXPECT_EQ(sim.shell.Opens()[1].parameters, "");
}

TEST_F(AppWindows, ScaledWindowsKeepTheirLinksInStep) {
  sim.facts.screenWidth = 1280;
  sim.facts.screenHeight = 1024;
  auto& cc = app.forms.Show<FrmControl>();
  // At 1280 by 1024 the font is 8.25 × (1.25 + 1024/768) / 2, about 10.66, and the links get the
  // same size as the frame.
  EXPECT_DOUBLE_EQ(cc.Get("Frame1").fontSize, 8.25 * (1.25 + 1024.0 / 768) / 2);
  EXPECT_DOUBLE_EQ(cc.Get("HyperLink1", 0).fontSize, cc.Get("Frame1").fontSize);
  EXPECT_DOUBLE_EQ(cc.Get("HyperLink2").fontSize, cc.Get("Frame1").fontSize);
  Form& about = app.forms.Show("frmAbout");
  EXPECT_EQ(about.caption, "About Brisktune Pro");
  EXPECT_EQ(about.Get("lblVersion").caption, "Version 2.7");
  EXPECT_DOUBLE_EQ(about.Get("HyperLink2").fontSize, about.Get("lblDescription").fontSize);
  // About's description is scaled past 9.75, and its link follows it.
  EXPECT_GT(about.Get("lblDescription").fontSize, 9.75);
}

TEST_F(AppWindows, AboutFromTheMenuLeavesMainVisible) {
  FrmMain& main = StartMain();
  main.Get("mnuAbout").Fire("Click");
  Form& about = Window("frmAbout");
  // Opened from the menu, About has no owner and main stays visible; its picture opens the maker's
  // page.
  EXPECT_EQ(about.owner, nullptr);
  EXPECT_TRUE(main.visible);
  about.Get("Picture").Fire("Click");
  ASSERT_EQ(sim.shell.Opens().size(), 1u);
  EXPECT_EQ(sim.shell.Opens()[0].target, kMakerWebPage);
  about.Get("cmdOK").Fire("Click");
  EXPECT_FALSE(app.forms.IsLoaded("frmAbout"));
  EXPECT_TRUE(main.visible);
}

TEST_F(AppWindows, ProgressWindowTellsTheUi) {
  ProgressWindow run = FrmProgress::Begin(app, "Searching...", 3);
  FrmProgress& p = *run.Window();
  EXPECT_TRUE(p.visible);
  EXPECT_EQ(p.caption, "Searching...");
  // Four steps on a maximum of 3 stop at 3, and the UI hears of the window once, with its caption
  // and maximum.
  for (int i = 0; i < 4; ++i) run.Step();
  EXPECT_EQ(p.Value(), 3);
  ASSERT_EQ(ui.progress.size(), 1u);
  EXPECT_EQ(ui.progress[0], (std::pair<std::string, int>{"Searching...", 3}));
  run.Finish();
  EXPECT_FALSE(app.forms.IsLoaded("frmprogress"));
  run.Finish();  // once only: closing it again would be an error
}

TEST_F(AppWindows, ProgressWindowGoesWhenItsWorkFailsMidway) {
  // The ProgressWindow ends with its scope as the exception leaves, and that must close the
  // window.
  EXPECT_THROW(
      {
        ProgressWindow run = FrmProgress::Begin(app, "Stopping services...", 2);
        run.Step();
        throw std::runtime_error("broke down");
      },
      std::runtime_error);
  EXPECT_FALSE(app.forms.IsLoaded("frmprogress"));
}

}  // namespace
}  // namespace bt
