/*
 * Tests small shared helpers directly: rounding, path and NUL trimming, UTF-8 boundaries and
 * screen scale factors. It then drives FolderDelete, ClearPrefetch, ServiceControl, Pause and
 * coloured dialogs against a simulated machine. The fixture sends the code under test through a
 * ChangeGate wrapping the simulation and shows dialogs on a headless UI. Each test then checks the
 * simulation directly (files, services, ticks) and checks the UI's recorded dialogs.
 */
#include "platform/common.h"

#include <gtest/gtest.h>

#include "kit/app.h"
#include "platform/change_gate.h"
#include "platform/sim/sim_machine.h"
#include "platform/text.h"
#include "ui/headless/headless_ui.h"
#include "ui/long_work.h"
#include "ui/scale.h"

namespace bt {
namespace {

TEST(Common, OddOrEven) {
  const std::pair<double, double> cases[] = {
      {7, 8}, {8, 8}, {7.4, 8.4}, {7.6, 7.6}, {6.5, 6.5}, {7.5, 7.5}, {0, 0}, {-1, 0}, {4001, 4002},
  };
  // The cases fit one reading: if the nearest whole number (halves to even) is odd, 1 is added,
  // otherwise the value is kept. So 7.4 rounds to odd 7 and becomes 8.4, 7.6 rounds to even 8 and
  // stays, and -1 becomes 0.
  for (auto [in, out] : cases) EXPECT_DOUBLE_EQ(OddOrEven(in), out) << in;
}

TEST(Common, SmallRoutines) {
  EXPECT_EQ(AddTrailingBackslash("C:\\Temp"), "C:\\Temp\\");
  EXPECT_EQ(AddTrailingBackslash("C:\\Temp\\"), "C:\\Temp\\");
  // An empty path gets the backslash alone, not an empty string.
  EXPECT_EQ(AddTrailingBackslash(""), "\\");
  EXPECT_EQ(CutAtNul(std::string("abc\0def", 7)), "abc");
  EXPECT_EQ(CutAtNul("abc"), "abc");
  // A buffer that is all NULs cuts to empty, because the cut is made at the first NUL.
  EXPECT_EQ(CutAtNul(std::string(254, '\0')), "");
}

// Console output is converted in pieces: a character must never be split between two.
TEST(Common, Utf8WholeLengthHoldsBackACharacterCutShort) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"", 0},
      {"abc", 3},
      {"Gr\xC3\xBC", 4},            // ü whole
      {"Gr\xC3", 2},                 // ü's first byte only
      {"\xE2\x82\xAC", 3},          // € whole
      {"x\xE2\x82", 1},              // € cut after two bytes
      {"\xF0\x9F\x98\x80", 4},      // a character outside the BMP, whole
      {"ab\xF0\x9F\x98", 2},         // ... cut after three
      {"a\x80", 2},                  // a stray continuation byte: nothing to wait for
      {"a\xFF", 2},                  // not UTF-8 at all: passed on
  };
  // Prints only the length on failure, since the text may hold bytes that are not valid to print.
  for (const auto& [text, whole] : cases) EXPECT_EQ(Utf8WholeLength(text), whole) << text.size();
}

struct ScaleCase {
  int width, height, dpi;
  bool scale;
  double h, v;
  bool at96;
};

TEST(Common, ScaleFactors) {
  const ScaleCase cases[] = {
      {1024, 768, 96, false, 1, 1, true},
      {800, 600, 96, false, 1, 1, true},
      {1280, 1024, 96, true, 1.25, 1024.0 / 768, true},
      {1280, 1024, 120, true, 1.25, 1024.0 / 768, false},  // 12 twips per pixel still grows
      {1920, 1080, 144, true, 1024.0 / 1920, 768.0 / 1080, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.dpi << " dpi");
    sim::SimFacts f;
    f.screenWidth = c.width;
    f.screenHeight = c.height;
    f.dpi = c.dpi;
    bool at96 = !c.at96;
    ScaleFactors s = ComputeScaleFactors(f, &at96);
    EXPECT_EQ(s.scale, c.scale);
    EXPECT_DOUBLE_EQ(s.h, c.h);
    EXPECT_DOUBLE_EQ(s.v, c.v);
    EXPECT_EQ(at96, c.at96);
  }
  // With h = 1.25 and v ≈ 1.3333, the font factor matches their mean, (1.25 + 1.3333) / 2 ≈
  // 1.2917.
  EXPECT_NEAR((ScaleFactors{true, 1.25, 1024.0 / 768}.Font()), 1.2917, 1e-4);
}

// Members are built in the order they are declared. sim must exist before gate wraps it, m takes
// the gated machine, and app needs gate, session and ui already built.
struct Fixture : ::testing::Test {
  sim::SimMachine sim{false};
  ChangeGate gate{sim.machine(), RegistryLayout{false, true}};
  Machine& m = gate.machine();
  Session session;
  HeadlessUi ui;
  AppContext app{gate, session, ui};
};

using FolderDeleteTest = Fixture;

// The tests bear out what the two flags do: with the first argument true, C:\Temp itself is kept
// and only its content goes; with it false, the folder is removed as well.
TEST_F(FolderDeleteTest, RemovesTreeButNeverFollowsAJunction) {
  ASSERT_EQ(sim.files.AddFile("C:\\Keep\\precious.txt", "x"), kOk);
  ASSERT_EQ(sim.files.AddFile("C:\\Temp\\a.tmp", "x"), kOk);
  ASSERT_EQ(sim.files.AddFile("C:\\Temp\\sub\\b.tmp", "x"), kOk);
  // The junction points outside the tree, so deleting its target's files would show the link was
  // followed.
  ASSERT_EQ(sim.files.AddJunction("C:\\Temp\\link", "C:\\Keep"), kOk);
  EXPECT_TRUE(FolderDelete(app, "C:\\Temp", true, true));
  EXPECT_TRUE(sim.files.Exists("C:\\Temp"));
  EXPECT_FALSE(sim.files.Exists("C:\\Temp\\a.tmp"));
  EXPECT_FALSE(sim.files.Exists("C:\\Temp\\sub"));
  EXPECT_FALSE(sim.files.Exists("C:\\Temp\\link"));
  EXPECT_TRUE(sim.files.Exists("C:\\Keep\\precious.txt"));
  EXPECT_TRUE(ui.dialogs.empty());
  EXPECT_TRUE(FolderDelete(app, "C:\\Temp", false, true));
  EXPECT_FALSE(sim.files.Exists("C:\\Temp"));
}

TEST_F(FolderDeleteTest, FolderThatIsItselfAJunctionLosesOnlyTheLink) {
  ASSERT_EQ(sim.files.AddFile("C:\\Keep\\precious.txt", "x"), kOk);
  ASSERT_EQ(sim.files.AddJunction("C:\\Link", "C:\\Keep"), kOk);
  FolderDelete(app, "C:\\Link", false, false);
  EXPECT_FALSE(sim.files.Exists("C:\\Link"));
  EXPECT_TRUE(sim.files.Exists("C:\\Keep\\precious.txt"));
}

TEST_F(FolderDeleteTest, RefusesEmptyPathAndDriveRoots) {
  ASSERT_EQ(sim.files.AddFile("C:\\file.txt", "x"), kOk);
  for (const char* p : {"", "  ", "\\", "C:", "C:\\", "C:\\\\"}) {
    EXPECT_FALSE(FolderDelete(app, p, true, true)) << p;
  }
  EXPECT_TRUE(sim.files.Exists("C:\\file.txt"));
}

TEST_F(FolderDeleteTest, NamesWhatCouldNotBeDeletedAndGoesOn) {
  ASSERT_EQ(sim.files.AddFile("C:\\T\\ro.txt", "x", std::nullopt, kAttrReadOnly), kOk);
  ASSERT_EQ(sim.files.AddFile("C:\\T\\busy.txt", "x", std::nullopt, kAttrArchive, true), kOk);
  ASSERT_EQ(sim.files.AddFile("C:\\T\\plain.txt", "x"), kOk);
  EXPECT_FALSE(FolderDelete(app, "C:\\T", false, true));
  EXPECT_FALSE(sim.files.Exists("C:\\T\\plain.txt"));
  EXPECT_TRUE(sim.files.Exists("C:\\T\\ro.txt"));
  // One dialog for each file that stayed (read-only and in use), plus one for C:\T, which could
  // not be removed while they remained.
  ASSERT_EQ(ui.dialogs.size(), 3u);  // two files and the folder that kept them
  EXPECT_EQ(ui.dialogs[0].request.icon, MsgIcon::Critical);
  EXPECT_EQ(ui.dialogs[0].request.title, "Brisktune Pro");
  EXPECT_TRUE(ui.dialogs[0].colored);
  EXPECT_NE(ui.dialogs[0].request.text.find("C:\\T\\"), std::string::npos);
  EXPECT_NE(ui.dialogs[0].request.text.find(": "), std::string::npos);
  ui.dialogs.clear();
  // With the last argument false, the same failures raise no dialog.
  FolderDelete(app, "C:\\T", false, false);
  EXPECT_TRUE(ui.dialogs.empty());
  FolderDelete(app, "C:\\Missing", false, true);  // nothing happens
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(FolderDeleteTest, KeepGoingIsAskedPerItemAndStopsAtOnce) {
  for (const char* f : {"C:\\T\\a\\1.tmp", "C:\\T\\a\\2.tmp", "C:\\T\\b.tmp", "C:\\T\\c.tmp"})
    ASSERT_EQ(sim.files.AddFile(f, "x"), kOk);
  std::vector<std::string> named;
  auto name = [&](const std::string& text) { named.push_back(text); };
  // Folders first: a, a\1.tmp, a\2.tmp, then b.tmp and c.tmp; the third question is no.
  int asked = 0;
  // This overload takes the file seam, a failure callback and a keep-going callback. The callback
  // is asked before each item, and the third answer of no stops the run straight away.
  EXPECT_FALSE(FolderDelete(m.files, "C:\\T", false, name, [&] { return ++asked < 3; }));
  EXPECT_EQ(asked, 3);
  EXPECT_FALSE(sim.files.Exists("C:\\T\\a\\1.tmp"));
  EXPECT_TRUE(sim.files.Exists("C:\\T\\a\\2.tmp"));
  EXPECT_TRUE(sim.files.Exists("C:\\T\\b.tmp"));
  EXPECT_TRUE(sim.files.Exists("C:\\T")) << "a stopped delete leaves the folder";
  EXPECT_TRUE(named.empty()) << "a stop is no failure to name";
  asked = 0;
  EXPECT_TRUE(FolderDelete(m.files, "C:\\T", false, name, [&] { return ++asked > 0; }));
  // a\1.tmp was already deleted by the first run, so only four items are asked about this time.
  EXPECT_EQ(asked, 4);  // a, a\2.tmp, b.tmp, c.tmp
  EXPECT_FALSE(sim.files.Exists("C:\\T"));

  // The windows' delete stops with the work it is part of.
  ASSERT_EQ(sim.files.AddFile("C:\\T\\d.tmp", "x"), kOk);
  LongWork work(ui, TickCountOf(sim.facts));
  LongWork::Run run = work.Begin();
  ASSERT_TRUE(run);
  work.Stop();
  // Once the LongWork is stopped, FolderDelete returns false before deleting d.tmp and without
  // showing a dialog.
  EXPECT_FALSE(FolderDelete(app, "C:\\T", false, true, &work));
  EXPECT_TRUE(sim.files.Exists("C:\\T\\d.tmp"));
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(FolderDeleteTest, AFolderThatCannotBeListedIsNamedByItsRemoval) {
  ASSERT_EQ(sim.files.AddFile("C:\\T\\locked\\in.tmp", "x"), kOk);
  ASSERT_EQ(sim.files.AddFile("C:\\T\\plain.tmp", "x"), kOk);
  ASSERT_EQ(sim.files.SetListRefusal("C:\\T\\locked", kAccessDenied), kOk);
  EXPECT_FALSE(FolderDelete(app, "C:\\T", true, true));
  EXPECT_TRUE(sim.files.Exists("C:\\T\\locked\\in.tmp"));
  EXPECT_FALSE(sim.files.Exists("C:\\T\\plain.tmp"));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].request.text, "C:\\T\\locked: The folder is not empty");
}

TEST(ClearPrefetchStop, KeepGoingIsAskedPerItem) {
  sim::SimMachine sim{false};
  sim.files.SetEnv("windir", "C:\\Windows");
  for (const char* f : {"C:\\Windows\\Prefetch\\A.pf", "C:\\Windows\\Prefetch\\B.pf",
                        "C:\\Windows\\Prefetch\\C.pf"})
    ASSERT_EQ(sim.files.AddFile(f, "x"), kOk);
  int asked = 0;
  // The second answer of no stops the run after one file, and the return value counts the files
  // deleted. The later call with no callback removes the two files left.
  EXPECT_EQ(ClearPrefetch(sim.files, [&] { return ++asked < 2; }), 1);
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(sim.files.Exists("C:\\Windows\\Prefetch\\B.pf"));
  EXPECT_EQ(ClearPrefetch(sim.files), 2);
}

using ServiceControlTest = Fixture;

TEST_F(ServiceControlTest, QueryTextsAndWmiCheck) {
  sim.services.Install("winmgmt", "Windows Management Instrumentation", kStartDisabled, false);
  sim.services.Install("Spooler", "Print Spooler", kStartAuto, true);
  ServiceControl sc(m.services);
  // The upper-case name still finds Spooler, so service names are matched without regard to case.
  sc.ServiceName = "SPOOLER";
  EXPECT_EQ(sc.QueryService(), "Started");
  sc.ServiceName = "winmgmt";
  EXPECT_EQ(sc.QueryService(), "Disabled");
  sc.ServiceName = "nosuch";
  EXPECT_NE(sc.QueryService(), "Stopped");
  // The call is made for a service that does not exist; LastStatus keeps the code of that failed
  // call.
  sc.StopService();  // a failing call changes nothing and does not throw
  EXPECT_EQ(sc.LastStatus(), kServiceDoesNotExist);

  CheckWMI(sc);
  ServiceStatus st;
  ASSERT_EQ(m.services.Query("winmgmt", &st), kOk);
  EXPECT_EQ(st.startType, kStartAuto);
  EXPECT_EQ(st.state, RunState::Running);

  sc.ServiceName = "Spooler";
  sc.SetStartType(4);  // start type alone never changes the running state
  ASSERT_EQ(m.services.Query("Spooler", &st), kOk);
  EXPECT_EQ(st.state, RunState::Running);
  EXPECT_EQ(sc.QueryService(), "Started");
  sc.StopService();
  EXPECT_EQ(sc.QueryService(), "Disabled");
}

TEST_F(ServiceControlTest, PauseWaitsWholeSecondsLettingMessagesRun) {
  sim.facts.tick = 999;
  Pause(m.facts, ui, 2);
  // Pause(…, 2) must move the simulated tick from 999 to 3000 or beyond while calling the UI's
  // message loop at least once.
  EXPECT_GE(sim.facts.tick, 3000u);  // two whole-second boundaries after 1.249 s
  EXPECT_GT(ui.doEvents, 0);
}

TEST_F(ServiceControlTest, DialogsAreColouredWithTheRunsColour) {
  session.dialogBackColor = Rgb{10, 20, 30};
  app.Message("one", MsgIcon::Information);
  // A dialog asked of the UI directly bypasses the app's colouring; only app.Message colours what
  // it shows.
  ui.Message(MessageRequest{"raw", MsgIcon::None, MsgButtons::Ok, "t", false});
  ASSERT_EQ(ui.dialogs.size(), 2u);
  EXPECT_TRUE(ui.dialogs[0].colored);
  EXPECT_EQ(ui.dialogs[0].colors.back, (Rgb{10, 20, 30}));
  EXPECT_EQ(ui.dialogs[0].colors.editBack, (Rgb{10, 20, 30}));
  EXPECT_EQ(ui.dialogs[0].request.title, "Brisktune Pro");
  EXPECT_FALSE(ui.dialogs[1].colored);  // the arming serves one dialog
}

}  // namespace
}  // namespace bt
