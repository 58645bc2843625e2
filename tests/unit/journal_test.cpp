// Change sets, the journal and undo: records round-trip through the journal, a damaged
// journal is read up to the damage, and undo puts back exactly what was there.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../common/program_actions.h"
#include "app/frm_main.h"
#include "app/startup.h"
#include "autotuner/frm_autotuner.h"
#include "kit/app.h"
#include "kit/tweak_page.h"
#include "platform/change_text.h"
#include "platform/journal.h"
#include "platform/sim/sim_machine.h"
#include "platform/undo.h"
#include "program/all_windows.h"
#include "services/frm_services.h"
#include "ui/headless/headless_ui.h"

namespace bt {
namespace {

// Packs v into four bytes, lowest first: 0x01020304 gives {4, 3, 2, 1}.
RegValue Dword(std::uint32_t v) {
  return RegValue{kRegDword, {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                              static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)}};
}

// Every field but id and label is fixed, so two calls with the same id and label compare equal;
// the round-trip test relies on this to compare the set it reads back.
ChangeSet SetNamed(std::uint64_t id, std::string label) {
  ChangeSet s;
  s.id = id;
  s.window = "Performance";
  s.button = "Save";
  s.label = std::move(label);
  s.time = LocalTime{2026, 12, 13, 11, 56, 5, 250};
  return s;
}

// ---- the journal -------------------------------------------------------------------

TEST(Journal, EveryRecordKindReadsBackEqual) {
  RegKeyPlace key{Hive::LocalMachine, "SOFTWARE\\Wow6432Node\\X", kKeyWow64_32Key, true};
  // A prior whose read failed carries only its status, and the round trip must keep that status
  // even though there is no value.
  Prior<RegValue> unreadable;
  unreadable.readStatus = kAccessDenied;
  // A snapshot with one named DWORD, a REG_SZ default value (empty name) and one subkey name.
  KeySnapshot snap{{{"a", Dword(1)}, {"", RegValue{kRegSz, {'h', 0, 'i', 0, 0, 0}}}}, {"Sub"}};
  FileChange write;
  write.op = FileOp::Write;
  write.path = "C:\\Users\\Admin\\ünï.txt";
  write.size = 3;
  write.before = {FileEntry{"ünï.txt", kAttrArchive, 2, 10, 20, 30}, kOk};
  // The length 3 is passed explicitly because the embedded zero byte would otherwise end the
  // string.
  write.beforeBytes = std::string("\xff\x00\x01", 3);  // not text
  FileChange recycle;
  recycle.op = FileOp::Recycle;
  recycle.path = "C:\\Temp\\a.tmp";
  recycle.viaShell = true;
  recycle.shellFlags = kFofAllowUndo;
  recycle.recycledTo = "";  // in the bin, the platform could not say where
  WmiObject out("__PARAMETERS");
  out.Put("ReturnValue", std::int64_t{0});
  out.Put("sNames", WmiTexts{"a", "b"});
  // One record of each kind listed here, with awkward content: a non-ASCII path, bytes that are
  // not text, an empty value name, an empty key path, failed statuses, a quote inside a WMI
  // string, and command and WMI records that carry the registry changes made through them.
  const ChangeRecord records[] = {
      RegSetValueChange{key, "Name", Dword(7), {Dword(1), kOk}, kOk},
      RegSetValueChange{key, "", RegValue{kRegBinary, {0, 255}}, unreadable, kAccessDenied},
      RegDeleteValueChange{{Hive::CurrentUser, "Software\\Y", 0, true}, "Gone", {}, kOk},
      RegCreateKeyChange{{Hive::CurrentUser, "Software\\New\\Deep", 0, true}, kKeySetValue, {}, "Software\\New", kOk},
      RegDeleteKeyChange{{Hive::LocalMachine, "", 0, false}, {snap, kOk}, kOk},
      ServiceChange{ServiceOp::SetStartType, "wuauserv", kStartDisabled,
                    {ServiceStatus{"wuauserv", "Windows Update", kStartAuto, RunState::Running, false}, kOk}, kOk},
      ServiceChange{ServiceOp::Stop, "Spooler", 0, {}, kServiceDoesNotExist},
      write,
      recycle,
      CommandChange{"regedit.exe /s \"C:\\x.reg\"", true, WindowStyle::Hidden, 0u, kOk,
                    {RegSetValueChange{key, "V", Dword(2), {}, kOk}, RegDeleteKeyChange{key, {}, kOk}}},
      WmiMethodChange{"winmgmts:root\\default:StdRegProv", "StdRegProv", "SetBinaryValue",
                      {{"hDefKey", std::int64_t{0x80000001}}, {"uValue", WmiBytes{1, 2}}, {"b", true},
                       {"d", 0.5}, {"n", WmiNull{}}, {"s", std::string("t\"x")}},
                      out, kS_OK, {RegSetValueChange{key, "M", RegValue{kRegBinary, {1, 2}}, {}, kOk}}},
      FirewallChange{FirewallOp::Remove, {"", "C:\\p.exe", true, 2, "*", 0},
                     {FirewallApp{"P", "C:\\p.exe", false, 2, "LocalSubnet", 1}, kOk}, kS_OK},
      ShellOpenChange{"https://example.invalid/", "", "open", true},
      RestartDialogChange{"Restart now?", 4, 6},
  };
  // Each record is written as a journal line of set 4 and read back alone; the result must be one
  // set with an equal header holding one record equal to the original.
  for (const ChangeRecord& r : records) {
    SCOPED_TRACE(ChangeText(r));
    const std::string line = JournalLine(SetNamed(4, "Performance: Save"), r) + "\n";
    // The first newline must be the one appended here, so no record's text may contain a raw
    // newline of its own.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line a record";
    JournalContents back = ReadJournalText(line);
    ASSERT_FALSE(back.damage) << back.damage->reason;
    ASSERT_EQ(back.sets.size(), 1u);
    EXPECT_EQ(back.sets[0].set, SetNamed(4, "Performance: Save"));
    ASSERT_EQ(back.sets[0].records.size(), 1u);
    EXPECT_TRUE(back.sets[0].records[0] == r);
  }
}

// Reading stops at the first bad line: sets before it are returned, and what is left is described
// by the damage report.
TEST(Journal, ADamagedJournalIsReadUpToTheDamageAndTheRestReported) {
  const ChangeRecord r = RegSetValueChange{{Hive::CurrentUser, "Software\\Y", 0, true}, "V", Dword(1), {}, kOk};
  const std::string one = JournalLine(SetNamed(1, "a"), r) + "\n";
  const std::string two = JournalLine(SetNamed(2, "b"), r) + "\n";
  std::string future = two;
  // Changes the "v":1 field of the second line to 9, which gives a line of a version the reader
  // does not know; the reason checked below is "version 9".
  future.replace(future.find("\"v\":1"), 5, "\"v\":9");
  // setsRead counts the sets read before the damage; line is the 1-based number of the first bad
  // line, with 0 meaning no damage; linesLeft counts lines from the bad one to the end, itself
  // included; reason must appear within the reported reason.
  struct Case {
    const char* what;
    std::string text;
    std::size_t setsRead;
    int line, linesLeft;
    const char* reason;
  };
  const Case cases[] = {
      {"cut mid-line", one + two.substr(0, two.size() / 2), 1, 2, 1, "cut short"},
      {"a line of garbage", one + "{not json\n" + two + two, 1, 2, 3, "not a journal line"},
      {"an unknown version", one + future + two, 1, 2, 2, "version 9"},
      {"a record of no known kind", one + std::string(two).replace(two.find("reg-set"), 7, "reg-sex"), 1, 2, 1,
       "unknown kind"},
      {"whole", one + two, 2, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JournalContents got = ReadJournalText(c.text);
    EXPECT_EQ(got.sets.size(), c.setsRead);
    if (c.line == 0) {
      EXPECT_FALSE(got.damage);
      continue;
    }
    ASSERT_TRUE(got.damage);
    EXPECT_EQ(got.damage->line, c.line);
    EXPECT_EQ(got.damage->linesLeft, c.linesLeft);
    // The reason is matched as a substring, so the reader may add detail around it.
    EXPECT_NE(got.damage->reason.find(c.reason), std::string::npos) << got.damage->reason;
  }
}

TEST(Journal, AppendingAfterACutLineStartsALineOfItsOwn) {
  sim::SimMachine m(false);
  // Only the drive exists, so the journal's folders do not; the first Append must create them.
  m.files.AddDrive('C');
  const std::string path = "C:\\Users\\New\\AppData\\Local\\Brisktune\\journal.jsonl";
  Journal j(m.files, path);
  const ChangeRecord r = RegSetValueChange{{Hive::CurrentUser, "Software\\Y", 0, true}, "V", Dword(1), {}, kOk};
  ASSERT_EQ(j.Append(SetNamed(1, "a"), std::span(&r, 1)), kOk) << "the folder is made";
  std::string text;
  ASSERT_EQ(m.files.ReadFile(path, &text), kOk);
  // Dropping the last 10 bytes removes the newline and the end of the record, as a crash during
  // the write would.
  ASSERT_EQ(m.files.WriteFile(path, text.substr(0, text.size() - 10)), kOk);  // a crash mid-line
  ASSERT_EQ(j.Append(SetNamed(2, "b"), std::span(&r, 1)), kOk);
  JournalContents got = j.Read();
  ASSERT_TRUE(got.damage);
  EXPECT_EQ(got.damage->line, 1);
  EXPECT_EQ(got.damage->linesLeft, 2) << "the cut line, then the new one on its own line";
  ASSERT_EQ(m.files.ReadFile(path, &text), kOk);
  // Everything after the first newline is the new line alone, and it reads as one whole set.
  EXPECT_EQ(ReadJournalText(text.substr(text.find('\n') + 1)).sets.size(), 1u) << "the new line reads whole";
}

// ---- change sets -------------------------------------------------------------------

struct Program : ::testing::Test {
  // Like the browser test's setup, but with a journal at the user's path attached to the gate, so
  // each change the gate sees is also written to that file.
  explicit Program(const char* image = "vista-x86") {
    auto loaded = sim::LoadMachineImage(std::string(BT_MACHINES_DIR) + "/" + image);
    sim = std::move(std::get<std::unique_ptr<sim::SimMachine>>(loaded));
    gate = std::make_unique<ChangeGate>(sim->machine(), RegistryLayout{sim->Host64Bit(), true});
    journal = std::make_unique<Journal>(sim->files, *Journal::UserPath(sim->shell));
    journal->Attach(*gate);
    app = std::make_unique<AppContext>(*gate, session, ui);
    RegisterAllWindows(*app);
  }
  ~Program() override { app->forms.UnloadAll(); }
  // ::testing::Test declares TestBody pure virtual, so this empty body is what lets the fixture be
  // built as a plain object inside other tests.
  void TestBody() override {}

  // Reads the journal file anew on each call, so the result shows what reached the file rather
  // than the gate's memory.
  std::vector<JournalSet> Sets() { return journal->Read().sets; }

  std::unique_ptr<sim::SimMachine> sim;
  std::unique_ptr<ChangeGate> gate;
  std::unique_ptr<Journal> journal;
  Session session;
  HeadlessUi ui;
  std::unique_ptr<AppContext> app;
};

TEST(ChangeSets, AClickIsOneSetNamedByItsWindowAndButtonAndNestedClicksJoinIt) {
  Program p;
  Machine& m = p.gate->machine();
  RegKey key;
  // Made outside any click, this change lands in a set labelled "start".
  ASSERT_EQ(CreateKey(m.registry, ToRaw(Hive::CurrentUser), "Software\\T", kKeySetValue, &key), kOk);  // the start's
  {
    ChangeGate::ActionScope click(*p.gate, "Tests", "Save");
    ASSERT_EQ(m.registry.SetValue(key.get(), "a", Dword(1)), kOk);
    // Opened while the outer scope is still open, so its change joins the Save set instead of
    // starting a set of its own.
    ChangeGate::ActionScope inCode(*p.gate, "Tests", "Inner");  // a handler clicking a button
    ASSERT_EQ(m.registry.SetValue(key.get(), "b", Dword(2)), kOk);
  }
  { ChangeGate::ActionScope click(*p.gate, "Tests", "Nothing"); }  // a click that changed nothing
  ASSERT_EQ(m.registry.SetValue(key.get(), "c", Dword(3)), kOk);   // outside any click again
  p.gate->Finish();

  // Three sets: the start set, Save holding both changes, and a new start set for "c"; the empty
  // click produced none.
  std::vector<JournalSet> sets = p.Sets();
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_EQ(sets[0].set.label, "start");
  EXPECT_EQ(sets[0].records.size(), 1u);
  EXPECT_EQ(sets[1].set.label, "Tests: Save");
  EXPECT_EQ(sets[1].records.size(), 2u) << "the nested click joined the outer one";
  EXPECT_EQ(sets[2].set.label, "start");
  EXPECT_LT(sets[0].set.id, sets[1].set.id);
  EXPECT_LT(sets[1].set.id, sets[2].set.id);
  // Each change the gate holds maps to a set with a nonzero id.
  for (std::size_t i = 0; i < p.gate->All().size(); ++i) EXPECT_NE(p.gate->SetOf(i).id, 0u);

  // A later run numbers on from the journal.
  ChangeGate next(p.sim->machine(), RegistryLayout{false, true});
  Journal again(p.sim->files, p.journal->Path());
  again.Attach(next);
  RegKey k2;
  ASSERT_EQ(CreateKey(next.machine().registry, ToRaw(Hive::CurrentUser), "Software\\T2", kKeySetValue, &k2), kOk);
  EXPECT_EQ(next.Sets().back().id, sets[2].set.id + 1);
}

TEST(ChangeSets, TheMainWindowsMenuOpensASetNamedByItsCaptions) {
  Program p;
  p.sim->registry.SetValuePath("HKEY_CURRENT_USER\\Software\\Holmcraft Software\\Brisktune", "RestorSet", Dword(1));
  StartRoutine(*p.app);
  p.gate->Finish();
  Form& main = *p.app->forms.Loaded("frmmain");
  Control* page = nullptr;
  // The main window's control that opens frmPerformance is found through the MainWidgets table by
  // its image name and index.
  for (const MainWidget& w : MainWidgets())
    if (std::string_view(w.window) == "frmPerformance") page = &main.Get(w.image, w.index);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(FireUserEvent(main, *page, "Click"));
  Form& perf = *p.app->forms.Loaded("frmPerformance");
  auto& tweak = dynamic_cast<tweaks::TweakPage&>(perf);
  // Yes answers are queued for any message boxes that Recommend and the save raise.
  p.ui.answers.assign(8, MsgResult::Yes);
  tweak.Recommend();
  Control* save = &perf.Get("Command1");  // Save Performance Settings To The Registry
  ASSERT_TRUE(FireUserEvent(perf, *save, "Click"));
  std::vector<JournalSet> sets = p.Sets();
  ASSERT_FALSE(sets.empty());
  // The set is named by the captions as shown, not by the form or control names.
  EXPECT_EQ(sets.back().set.window, ShownCaption(perf.caption));
  EXPECT_EQ(sets.back().set.button, ShownCaption(save->caption));
  EXPECT_FALSE(sets.back().records.empty());
}

// ---- other routes to the registry --------------------------------------------------

TEST(ChangeSets, WmiRegistryProviderAndRegeditImportsAreRecordedAsRegistryChangesAndUndone) {
  Program p("vista-x64");
  Machine& m = p.gate->machine();
  // The starting value {9, 9} lets the undo be seen putting it back.
  ASSERT_EQ(p.sim->registry.SetValuePath("HKEY_CURRENT_USER\\Control Panel\\Desktop", "UserPreferencesMask",
                                         RegValue{kRegBinary, {9, 9}}),
            kOk);
  // The import makes a nested key with a value and deletes UserPreferencesMask, which by then
  // holds {1, 2, 3} from the WMI call; that order is why the delete's prior is {1, 2, 3} at the
  // end.
  ASSERT_EQ(p.sim->files.AddFile("C:\\t.reg", "Windows Registry Editor Version 5.00\r\n\r\n"
                                              "[HKEY_CURRENT_USER\\Software\\Imported\\Deep]\r\n\"V\"=dword:00000005\r\n"
                                              "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n\"UserPreferencesMask\"=-\r\n"),
            kOk);
  {
    ChangeGate::ActionScope click(*p.gate, "Tests", "Go");
    std::unique_ptr<WmiConnection> conn;
    ASSERT_EQ(m.wmi.Connect("winmgmts:\\\\.\\root\\default:StdRegProv", &conn), kS_OK);
    WmiObject out;
    ASSERT_EQ(conn->ExecMethod("StdRegProv", "SetBinaryValue",
                               {{"hDefKey", std::int64_t{0x80000001}}, {"sSubKeyName", std::string("Control Panel\\Desktop")},
                                {"sValueName", std::string("UserPreferencesMask")}, {"uValue", WmiBytes{1, 2, 3}}},
                               &out),
              kS_OK);
    std::uint32_t code = 1;
    ASSERT_EQ(m.shell.Run("regedit.exe /s C:\\t.reg", true, WindowStyle::Hidden, &code), kOk);
  }
  std::vector<JournalSet> sets = p.Sets();
  // One click gives one set with two records, the WMI call and the command, and each record
  // carries the registry changes made through it.
  ASSERT_EQ(sets.size(), 1u);
  ASSERT_EQ(sets[0].records.size(), 2u);
  const auto& wmi = std::get<WmiMethodChange>(sets[0].records[0]);
  ASSERT_EQ(wmi.registry.size(), 1u);
  const auto& set = std::get<RegSetValueChange>(wmi.registry[0]);
  EXPECT_EQ(set.before.state, (RegValue{kRegBinary, {9, 9}}));
  EXPECT_EQ(set.value, (RegValue{kRegBinary, {1, 2, 3}}));
  const auto& import = std::get<CommandChange>(sets[0].records[1]);
  ASSERT_EQ(import.registry.size(), 4u) << "the key, its value, the other key, the deleted value";
  EXPECT_EQ(std::get<RegDeleteValueChange>(import.registry[3]).before.state, (RegValue{kRegBinary, {1, 2, 3}}));

  UndoReport report = UndoSets(sets, m, p.gate->Layout(), {});
  EXPECT_TRUE(report.Complete());
  EXPECT_EQ(p.sim->registry.GetValuePath("HKEY_CURRENT_USER\\Control Panel\\Desktop", "UserPreferencesMask"),
            (RegValue{kRegBinary, {9, 9}}));
  // The whole Imported key is gone, not only Deep, since the import created both.
  EXPECT_FALSE(p.sim->registry.KeyExists("HKEY_CURRENT_USER\\Software\\Imported")) << "the keys it made, empty again";
}

// ---- undo --------------------------------------------------------------------------

TEST(Undo, AForeignChangeIsLeftAndNamedAndForcedUndoRestoresIt) {
  Program p;
  Machine& m = p.gate->machine();
  const char* kKey = "HKEY_CURRENT_USER\\Software\\U";
  ASSERT_EQ(p.sim->registry.SetValuePath(kKey, "Kept", Dword(1)), kOk);
  {
    ChangeGate::ActionScope click(*p.gate, "Tests", "Save");
    RegKey key;
    ASSERT_EQ(CreateKey(m.registry, ToRaw(Hive::CurrentUser), "Software\\U", kKeySetValue, &key), kOk);
    ASSERT_EQ(m.registry.SetValue(key.get(), "Kept", Dword(2)), kOk);
    ASSERT_EQ(m.registry.SetValue(key.get(), "New", Dword(3)), kOk);
    ASSERT_EQ(m.registry.SetValue(key.get(), "Foreign", Dword(4)), kOk);
  }
  // Written straight to the simulated registry and not through the gate, so no record is made, as
  // if another program had changed the value.
  ASSERT_EQ(p.sim->registry.SetValuePath(kKey, "Foreign", Dword(40)), kOk);  // someone else, since
  std::vector<JournalSet> sets = PickSets(p.Sets(), UndoPick::Last);
  ASSERT_EQ(sets.size(), 1u);

  // The plan runs first, and Kept still holding 2 shows it left the machine unchanged.
  UndoReport plan = PlanUndo(sets, m, p.gate->Layout(), {});
  EXPECT_EQ(p.sim->registry.GetValuePath(kKey, "Kept"), Dword(2)) << "a plan changes nothing";

  // Undoing through the gate records the undo as a set of its own, which is why the journal holds
  // two sets afterwards.
  UndoReport report = UndoAsChangeSet(*p.gate, sets, {});
  // Items come newest first: item 0 is the Foreign change, whose value is now 40 rather than the 4
  // written, so it is left and named; items 1 and 2 are New and Kept.
  ASSERT_EQ(report.items.size(), 4u);
  EXPECT_FALSE(report.Complete());
  EXPECT_EQ(report.items[0].outcome, UndoOutcome::ChangedSince) << report.items[0].change;
  EXPECT_NE(report.items[0].note.find("changed since"), std::string::npos);
  EXPECT_EQ(report.items[1].outcome, UndoOutcome::Undone);
  EXPECT_EQ(report.items[2].outcome, UndoOutcome::Undone);
  for (std::size_t i = 0; i < plan.items.size(); ++i) EXPECT_EQ(plan.items[i].outcome, report.items[i].outcome);
  EXPECT_EQ(p.sim->registry.GetValuePath(kKey, "Foreign"), Dword(40));
  EXPECT_FALSE(p.sim->registry.GetValuePath(kKey, "New")) << "a value that was absent is deleted again";
  EXPECT_EQ(p.sim->registry.GetValuePath(kKey, "Kept"), Dword(1));

  std::vector<JournalSet> all = p.Sets();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all.back().set.label, "Undo Changes: " + UndoLabel(sets)) << "the undo is a set of its own";

  // A forced undo of the same set overrides the changed-since check, so Foreign goes back to
  // absent, as it was before the click.
  UndoOptions force;
  force.force = true;
  report = UndoSets(sets, m, p.gate->Layout(), force);
  EXPECT_TRUE(report.Complete());
  EXPECT_FALSE(p.sim->registry.GetValuePath(kKey, "Foreign"));
}

TEST(Undo, EverythingSinceADateGoesNewestFirstAndItsPlanDecidesAsTheUndoDoes) {
  Program p;
  Machine& m = p.gate->machine();
  RegKey key;
  // The key is created at 9:00 and Finish closes that start set; the three clicks that follow run
  // at 9:10, 9:20 and 9:30.
  p.sim->facts.now = LocalTime{2026, 12, 13, 9, 0, 0, 0};
  ASSERT_EQ(CreateKey(m.registry, ToRaw(Hive::CurrentUser), "Software\\U", kKeySetValue, &key), kOk);
  p.gate->Finish();
  for (std::uint32_t v : {1u, 2u, 3u}) {
    p.sim->facts.now.minute = static_cast<int>(10 * v);
    ChangeGate::ActionScope click(*p.gate, "Tests", "Set " + std::to_string(v));
    ASSERT_EQ(m.registry.SetValue(key.get(), "V", Dword(v)), kOk);
  }
  std::vector<JournalSet> all = p.Sets();
  ASSERT_EQ(all.size(), 4u);
  // 09:05 falls after the start set and before the three clicks, so exactly those three are
  // picked.
  std::vector<JournalSet> since = PickSets(all, UndoPick::Since, 0, *ParseChangeTime("2026-12-13 09:05"));
  ASSERT_EQ(since.size(), 3u);
  UndoReport plan = PlanUndo(since, m, p.gate->Layout(), {});
  UndoReport done = UndoSets(since, m, p.gate->Layout(), {});
  ASSERT_EQ(plan.items.size(), 3u);
  ASSERT_EQ(done.items.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    // since[2 - i] reverses the order: item 0 is the 9:30 set.
    EXPECT_EQ(done.items[i].setId, since[2 - i].set.id) << "newest first";
    EXPECT_EQ(done.items[i].outcome, UndoOutcome::Undone) << done.items[i].note;
    EXPECT_EQ(plan.items[i].outcome, done.items[i].outcome) << plan.items[i].note;
  }
  // Going newest first, each undo finds V still holding the value its own set wrote, 3, then 2,
  // then 1, so each is Undone and V ends absent, as it was before the first set.
  EXPECT_FALSE(p.sim->registry.GetValuePath("HKEY_CURRENT_USER\\Software\\U", "V"));
}

TEST(Undo, ServicesFilesAndTheFirewallComeBackAndWhatCannotIsListed) {
  Program p;
  Machine& m = p.gate->machine();
  ASSERT_EQ(p.sim->files.AddFile("C:\\Temp\\bin.tmp", "x"), kOk);
  ASSERT_EQ(p.sim->files.AddFile("C:\\Temp\\gone.tmp", "x"), kOk);
  ASSERT_EQ(p.sim->files.AddFile("C:\\Temp\\over.txt", "old"), kOk);
  std::vector<ServiceStatus> services;
  ASSERT_EQ(m.services.List(&services), kOk);
  // Uses the first running service that is not a driver, so stopping it and bringing it back can
  // be seen.
  auto running = std::find_if(services.begin(), services.end(),
                              [](const ServiceStatus& s) { return s.state == RunState::Running && !s.isDriver; });
  ASSERT_NE(running, services.end());
  const ServiceStatus was = *running;
  {
    ChangeGate::ActionScope click(*p.gate, "Tests", "Go");
    ASSERT_EQ(m.services.SetStartType(was.name, kStartDisabled), kOk);
    ASSERT_EQ(m.services.Stop(was.name), kOk);
    // With kFofAllowUndo the file goes to the Recycle Bin; gone.tmp below is deleted without it,
    // so it is gone for good and its undo is NotUndoable.
    EXPECT_EQ(m.shell.DeleteFiles("C:\\Temp\\bin.tmp", kFofAllowUndo | kFofNoConfirmation), 0);
    EXPECT_EQ(m.shell.DeleteFiles("C:\\Temp\\gone.tmp", kFofNoConfirmation), 0);
    ASSERT_EQ(m.files.WriteFile("C:\\Temp\\over.txt", "new!"), kOk);
    ASSERT_TRUE(Succeeded(m.firewall.Add({"P", "C:\\p.exe", true, 2, "*", 0})));
    (void)m.shell.Open("https://example.invalid/", "", "", WindowStyle::Normal);
  }
  std::vector<JournalSet> sets = p.Sets();
  ASSERT_EQ(sets.size(), 1u);
  UndoOptions options;
  // The running state is also restored, so the stopped service must be running again afterwards.
  options.withRunningState = true;
  // The plan is the same undo on a copy: item for item what the undo then does.
  UndoReport plan = PlanUndo(sets, m, p.gate->Layout(), options);
  EXPECT_FALSE(p.sim->files.Exists("C:\\Temp\\bin.tmp")) << "the plan reached the machine";
  // The plan works on a copy, so the one step it cannot carry out, bringing a file back from the
  // Recycle Bin, is listed instead.
  EXPECT_EQ(plan.notModelled, std::vector<std::string>{"not brought back from the Recycle Bin: C:\\Temp\\bin.tmp"});
  UndoReport report = UndoSets(sets, m, p.gate->Layout(), options);
  ASSERT_EQ(plan.items.size(), report.items.size());
  for (std::size_t i = 0; i < plan.items.size(); ++i) {
    EXPECT_EQ(plan.items[i].change, report.items[i].change);
    EXPECT_EQ(plan.items[i].outcome, report.items[i].outcome) << plan.items[i].change;
    const std::string& note = plan.items[i].note;
    // For an Undone item the plan's note is the undo's note with "would " in front; any other note
    // is the same in both.
    EXPECT_EQ(report.items[i].outcome == UndoOutcome::Undone ? "would " + report.items[i].note : report.items[i].note, note);
  }
  std::map<std::string, UndoOutcome> by;
  // Keys each item by its change text up to the second space: "file delete C:\\Temp\\gone.tmp"
  // becomes "file delete".
  for (const auto& i : report.items) by[i.change.substr(0, i.change.find(' ', i.change.find(' ') + 1))] = i.outcome;
  EXPECT_EQ(by["file delete"], UndoOutcome::NotUndoable) << "deleted for good";
  EXPECT_EQ(by["open \"https://example.invalid/\""], UndoOutcome::NothingToUndo);
  ServiceStatus now;
  ASSERT_EQ(m.services.Query(was.name, &now), kOk);
  EXPECT_EQ(now.startType, was.startType);
  EXPECT_EQ(now.state, RunState::Running);
  EXPECT_TRUE(p.sim->files.Exists("C:\\Temp\\bin.tmp")) << "back from the Recycle Bin";
  EXPECT_FALSE(p.sim->files.Exists("C:\\Temp\\gone.tmp"));
  std::string bytes;
  ASSERT_EQ(p.sim->files.ReadFile("C:\\Temp\\over.txt", &bytes), kOk);
  EXPECT_EQ(bytes, "old");
  std::vector<FirewallApp> apps;
  ASSERT_TRUE(Succeeded(p.sim->firewall.List(&apps)));
  for (const auto& a : apps) EXPECT_NE(a.path, "C:\\p.exe");
  // The permanent delete stays NotUndoable, so the report cannot be complete.
  EXPECT_FALSE(report.Complete()) << "the permanent delete is named";
}

// ---- apply then undo is the identity -------------------------------------------------

// Everything apply and undo may touch that the identity is about: the registry (service
// start types and the Run keys live there), the services' states, the startup folders.
std::map<std::string, std::string> Snapshot(sim::SimMachine& sim) {
  // Walks the registry depth first from the three roots, using an explicit stack, and records each
  // key by its full path and each value by path and name with its data as text; then each
  // service's start type and state number, and each file in the two numbered folders with its
  // size. The sorted map makes the comparison independent of enumeration order.
  std::map<std::string, std::string> out;
  std::vector<std::string> todo = {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_USERS"};
  while (!todo.empty()) {
    std::string key = todo.back();
    todo.pop_back();
    out["key " + key] = "";
    for (const auto& v : sim.registry.Values(key)) out["value " + key + " " + v.name] = RegDataText(v.value);
    for (const auto& sub : sim.registry.SubKeyNames(key)) todo.push_back(key + "\\" + sub);
  }
  std::vector<ServiceStatus> services;
  EXPECT_EQ(sim.services.List(&services), kOk);
  for (const auto& s : services)
    out["service " + s.name] = StartTypeText(s.startType) + " " + std::to_string(static_cast<int>(s.state));
  for (int csidl : {7, 24}) {
    auto folder = sim.shell.SpecialFolder(csidl);
    // A folder this machine does not have is skipped.
    if (!folder) continue;
    std::vector<FileEntry> found;
    if (sim.files.Find(*folder + "\\*", &found) == kOk)
      for (const auto& f : found) out["startup " + *folder + "\\" + f.name] = std::to_string(f.size);
  }
  return out;
}

// Runs one user action as a change set of its own, then undoes that set (services'
// running states too) and checks the machine is as it was.
template <class Fn>
void ApplyThenUndo(Program& p, const std::string& what, Fn action) {
  SCOPED_TRACE(what);
  auto before = Snapshot(*p.sim);
  // Sets are counted first so that an action that changed nothing can be told apart and skipped.
  const std::size_t setsBefore = p.gate->Sets().size();
  // Yes answers for any message boxes the action raises; they are cleared afterwards so leftovers
  // do not answer the next action's dialogs.
  p.ui.answers.assign(64, MsgResult::Yes);
  {
    ChangeGate::ActionScope click(*p.gate, "Tests", what);
    action();
  }
  p.ui.answers.clear();
  if (p.gate->Sets().size() == setsBefore) return;  // it changed nothing
  // The count grew, so the newest set is the one this action made.
  const ChangeSet& set = p.gate->Sets().back();
  // The records come from the gate's memory rather than from the journal file.
  JournalSet js{set, p.gate->RecordsOf(set.id)};
  UndoOptions options;
  options.withRunningState = true;
  // The undo is applied to the simulated machine directly rather than through the gate.
  Machine raw = p.sim->machine();
  UndoReport report = UndoSets(std::span(&js, 1), raw, p.gate->Layout(), options);
  // ChangedSince and Failed fail the test; other outcomes such as NotUndoable or NothingToUndo are
  // allowed.
  for (const auto& i : report.items)
    EXPECT_TRUE(i.outcome != UndoOutcome::ChangedSince && i.outcome != UndoOutcome::Failed)
        << i.change << ": " << i.note;
  test::ExpectSame(before, Snapshot(*p.sim));
}

TEST(Undo, ApplyThenUndoIsTheIdentityForEveryPagePresetAndTheAutoTuner) {
  for (const char* image : {"vista-x86", "vista-x64"}) {
    SCOPED_TRACE(image);
    Program p(image);
    // The registry view is matched to the image's bitness, so pages on the x64 image read and
    // write the same places the machine holds.
    p.session.registryView = RegistryView::For(p.sim->Host64Bit());
    p.sim->registry.SetValuePath("HKEY_CURRENT_USER\\Software\\Holmcraft Software\\Brisktune", "RestorSet", Dword(1));
    StartRoutine(*p.app);
    ASSERT_TRUE(p.app->forms.IsLoaded("frmmain"));
    int pages = 0;
    for (const MainWidget& w : MainWidgets()) {
      // Only widgets that open a page are tried, and forms that are not known or are not tweak
      // pages are skipped.
      if (w.opens != MainWidget::Opens::Page && w.opens != MainWidget::Opens::PageOverMain) continue;
      if (!p.app->forms.Known(w.window)) continue;
      auto* page = dynamic_cast<tweaks::TweakPage*>(&p.app->forms.Load(w.window));
      if (page == nullptr) continue;
      ++pages;
      const std::string name = page->Table().window;
      ApplyThenUndo(p, name + " recommended", [&] {
        page->Recommend();
        page->Save();
      });
      // Each check box is then tried alone, with the page reloaded first so that it reads the
      // machine as the previous undo left it.
      for (const auto& b : page->Table().bindings) {
        if (page->Bound(b).kind != ControlKind::CheckBox) continue;
        // The page as it reads the machine now, with this one box set.
        p.app->forms.Close(*page);
        page = dynamic_cast<tweaks::TweakPage*>(&p.app->forms.Load(w.window));
        ApplyThenUndo(p, name + " " + b.FullName() + " set", [&] {
          page->SetBox(b, true);
          page->Save();
        });
      }
      if (p.app->forms.IsLoaded(w.window)) p.app->forms.Close(*page);
    }
    // At least 10 pages must be visited, so an empty or broken widget list cannot pass without
    // checking anything.
    EXPECT_GE(pages, 10) << "the settings pages the main window opens";
    auto& services = p.app->forms.Load<services::FrmServices>();
    // Each service preset is applied and undone as its own set.
    for (services::PresetId id : {services::PresetId::Default, services::PresetId::BareBones,
                                  services::PresetId::PowerUser, services::PresetId::Safe})
      ApplyThenUndo(p, "preset " + std::to_string(static_cast<int>(id)), [&] { services.ApplyPreset(id); });
    p.app->forms.Close(services);
    // The auto tuner is shown over the main window and its Command1 is clicked.
    ApplyThenUndo(p, "auto tuner", [&] {
      p.app->forms.Show<autotuner::FrmAutoTuner>(p.app->forms.Loaded("frmmain")).Command1_Click();
    });
  }
}

}  // namespace
}  // namespace bt
