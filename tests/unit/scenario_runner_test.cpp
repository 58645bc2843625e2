/*
 * Runs scenario texts through the runner and checks the exact failure strings, each of the form
 * "file:line: message". Options registers two small test windows instead of the program's own, so
 * most tests pin the runner's rules. The last two tests pass no registerWindows and check recorded
 * registry changes against the real windows. A scenario starts with `machine NAME` and then
 * `start`. Each action goes to the current window, dialogs take answers queued before the action,
 * and `during` commands wait for the next long work. A failed expect lets the file go on, while a
 * malformed line or a program error stops it.
 */
#include "cli/scenario_runner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "kit/app.h"
#include "kit/page.h"
#include "ui/form.h"
#include "ui/forms.h"
#include "ui/headless/headless_ui.h"

namespace bt::cli {
namespace {

// A main window and one page, standing in for the program's, so that these tests
// pin the runner's own rules.
class TestMain : public Page {
 public:
  static constexpr const char* kName = "frmmain";
  // The three Image4 controls, indexed 0 to 2, are told apart by caption. Scenarios open the first
  // both as "Pages & More" and as "Pages && More".
  explicit TestMain(AppContext& app) : Page(app, kName, "Test Main", Return::Nowhere) {
    // Hiding frmmain first makes frmPage the current window, and frmmain then reads as hidden.
    auto openPage = [this] {
      App().forms.Hide(*this);
      App().forms.Show("frmPage", this);
    };
    Control& pager = Add(ControlKind::Image, "Image4", 0);
    pager.caption = "Pages && More";
    pager.events["Click"] = openPage;
    Control& thrower = Add(ControlKind::Image, "Image4", 1);
    thrower.caption = "Thrower";
    // The runner reports this exception as "the program failed: boom" and stops the file.
    thrower.events["Click"] = [] { throw std::runtime_error("boom"); };
    Control& asker = Add(ControlKind::Image, "Image4", 2);
    asker.caption = "Asker";
    // The first dialog consumes a queued answer. Only Yes leads to the second dialog, so the tests
    // can check both paths and the answers left over.
    asker.events["Click"] = [this] {
      if (App().Message("Sure?", MsgIcon::Question, MsgButtons::YesNo) == MsgResult::Yes)
        App().Message("Done.", MsgIcon::Information);
    };
    // `menu "File" "Page"` reaches this item, so the ampersands in both captions are not part of
    // the match.
    Control& menu = Add(ControlKind::Menu, "mnuPage");
    menu.caption = "&Page";
    menu.menuParent = "&File";
    menu.events["Click"] = openPage;
  }
};

class TestPage : public Page {
 public:
  static constexpr const char* kName = "frmPage";
  // Most handlers write to Label1 or lblWork, so a scenario can tell from a caption which events
  // fired and in what order. Check2 is disabled to provoke the "it is disabled" failure.
  explicit TestPage(AppContext& app) : Page(app, kName, "Page", Return::Nowhere) {
    Add(ControlKind::Label, "Label1");
    Add(ControlKind::CheckBox, "Check1", 0).events["Click"] = [this] {
      // clicks_ counts only the Click events that reach Check1(0); a dropped click or a `check`
      // command leaves it unchanged.
      Get("Label1").caption = "clicks " + std::to_string(++clicks_);
    };
    Add(ControlKind::CheckBox, "Check2").enabled = false;
    // Option1(0) and Option1(1) share Frame1, so selecting one clears the other. Option2 sits
    // outside Frame1 and stays selected throughout. Clicking the already selected Option2 must not
    // change Label1, as the tests expect.
    for (int i = 0; i < 2; ++i) Add(ControlKind::OptionButton, "Option1", i).container = "Frame1";
    Control& option2 = Add(ControlKind::OptionButton, "Option2");
    option2.value = 1;
    option2.events["Click"] = [this] { Get("Label1").caption = "Option2 clicked"; };
    Control& list = Add(ControlKind::ListView, "lvw");
    list.checkBoxes = true;
    list.items.resize(2);
    list.items[0].cells = {"a", "first"};
    list.items[1].cells = {"b", "second"};
    // The runner sets listIndex to the ticked row before raising ItemCheck. The caption therefore
    // names that row even after a sort has moved it.
    list.events["ItemCheck"] = [this] {
      Control& l = Get("lvw");
      Get("Label1").caption = "ticked " + l.items[static_cast<std::size_t>(l.listIndex)].cells[0];
    };
    Control& combo = Add(ControlKind::ComboBox, "Combo1");
    combo.entries = {"Small", "Large"};
    combo.events["Click"] = [this] { Get("Label1").caption = "combo " + Get("Combo1").text; };
    Control& drive = Add(ControlKind::DriveList, "Drive1");
    // `choose Drive1 "D:"` matches the entry "d:", so the match here ignores case. Change then
    // reports index 1.
    drive.entries = {"c: [Vista]", "d:"};
    drive.events["Change"] = [this] { Get("Label1").caption = "drive " + std::to_string(Get("Drive1").listIndex); };
    Control& tree = Add(ControlKind::TreeView, "tvw");
    // Each node is key, parent key and text. `expect nodes tvw "r"` lists the texts under r, and
    // "" lists the roots.
    tree.nodes = {TreeNode{"r", "", "Root"}, TreeNode{"c1", "r", "One"}, TreeNode{"c2", "r", "Two"}};
    tree.events["NodeClick"] = [this] { Get("Label1").caption = "node " + Get("tvw").selectedNode; };
    Control& text = Add(ControlKind::TextBox, "Text1");
    // Typing fires Change, which clears Label1. Leaving then appends V from Validate before L from
    // LostFocus, so "VL" proves both the order and that both events ran.
    text.events["Change"] = [this] { Get("Label1").caption = ""; };
    text.events["Validate"] = [this] { Get("Label1").caption += "V"; };
    text.events["LostFocus"] = [this] { Get("Label1").caption += "L"; };
    // Refuses anything but digits: the focus stays and the click that moved it is lost.
    Control& number = Add(ControlKind::TextBox, "Text2");
    // Setting e.cancel when the text is empty or holds a non-digit is what refuses the focus
    // change.
    number.events["Validate"] = [this](Event& e) {
      const std::string& t = Get("Text2").text;
      e.cancel = t.empty() || t.find_first_not_of("0123456789") != std::string::npos;
    };
    Control& ask = Add(ControlKind::Button, "cmdAsk");
    // InputBox and FileOpen take the answers queued by answer-input and answer-file. A cancelled
    // answer comes back empty and shows as "(cancel)".
    ask.events["Click"] = [this] {
      auto name = App().ui.InputBox("Name?", "Ask", "x");
      auto file = App().ui.FileOpen("Pick", "*.*");
      Get("Label1").caption = name.value_or("(cancel)") + "|" + file.value_or("(cancel)");
    };
    Control& close = Add(ControlKind::Button, "cmdClose");
    close.caption = "&Close";
    // Closing unloads frmPage, and Form_Unload shows frmmain again. After a close, frmmain is
    // therefore current and frmPage reads as unloaded.
    close.events["Click"] = [this] { App().forms.Close(*this); };
    // Long work of three items; a press while it runs starts nothing.
    Add(ControlKind::Label, "lblWork");
    Add(ControlKind::Button, "cmdWork").events["Click"] = [this] {
      // Begin yields a run that tests false while another is active, so a second press during the
      // work returns at once. Each Tick is where a queued `during` command can act. Three items
      // therefore take the three commands queued in the `during` test and append "worked 3;".
      LongWork::Run run = work_.Begin();
      if (!run) return;
      int items = 0;
      while (items < 3 && work_.Tick()) ++items;
      Get("lblWork").caption += "worked " + std::to_string(items) + ";";
    };
  }
  void Form_Unload() override { App().forms.Show("frmmain"); }

 private:
  int clicks_ = 0;
  // The long work is built from the tick count of the loaded machine's facts.
  LongWork work_{*this, TickCountOf(App().machine.facts)};
};

RunnerOptions Options() {
  RunnerOptions o;
  // BT_MACHINES_DIR comes from the build and holds the machine images that `machine NAME` can load
  // by folder.
  o.machineFolders = {BT_MACHINES_DIR};
  o.registerWindows = [](AppContext& app) {
    RegisterWindow<TestMain>(app);
    RegisterWindow<TestPage>(app);
  };
  return o;
}

// "t.scn" is the prefix every expected failure string starts with. Only the failures are returned.
std::vector<std::string> RunText(const std::string& text) { return RunScenarioText("t.scn", text, Options()).failures; }

using Lines = std::vector<std::string>;

TEST(ScenarioRunner, ARefusedValidateKeepsTheFocusAndDropsTheClick) {
  // Text2 refuses "12x", so the click on Check1(0) is lost: the box stays off and Label1 stays
  // empty. `leave Text2` is refused too, so typing into Text1 changes nothing. Once Text2 holds
  // "12", the same click goes through and counts as the first.
  EXPECT_EQ(RunText("machine vista-x86\nstart\nopen \"Pages & More\"\n"
                    "type Text2 \"12x\"\n"
                    "click Check1(0)\n"
                    "expect checked Check1(0) off\n"
                    "expect caption Label1 \"\"\n"
                    "leave Text2\n"
                    "type Text1 \"a\"\n"  // refused again: Text1 never gets the focus
                    "expect text Text1 \"\"\n"
                    "type Text2 \"12\"\n"
                    "click Check1(0)\n"
                    "expect checked Check1(0) on\n"
                    "expect caption Label1 \"clicks 1\"\n"),
            Lines{});
}

// Loading checks every handler name against the events its control kind raises. The misspelled
// "Clik" makes Load throw logic_error with this exact text, and the form is not left loaded.
TEST(Forms, AHandlerForAnEventTheControlNeverRaisesFailsTheBuild) {
  HeadlessUi ui;
  Forms forms(ui);
  forms.RegisterAs("frmBad", [&ui] {
    auto f = std::make_unique<Form>(ui, "frmBad", "Bad");
    f->Add(ControlKind::Button, "Command1").events["Clik"] = [] {};
    return f;
  });
  try {
    forms.Load("frmBad");
    FAIL() << "loaded";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "frmBad.Command1 has a handler for Clik, an event its kind never raises");
  }
  EXPECT_FALSE(forms.IsLoaded("frmBad"));
}

TEST(ScenarioRunner, ReportsFileLineAndCountsFiles) {
  auto dir = std::filesystem::temp_directory_path() / ("bt_scn_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(dir);
  auto write = [&](const char* name, const char* text) {
    // The ofstream is a temporary, so it flushes and closes at the end of this statement, before
    // the path is returned.
    std::ofstream((dir / name).string()) << text;
    return (dir / name).string();
  };
  std::string good = write("good.scn", "machine vista-x86\nstart\nexpect window frmmain shown\n");
  std::string bad = write("bad.scn",
                          "machine vista-x86\n"
                          "start\n"
                          "# the next line fails, the one after it too, and the file goes on\n"
                          "expect window frmmain hidden\n"
                          "expect current frmPage\n"
                          "expect window frmmain shown\n");
  std::ostringstream out;
  EXPECT_FALSE(RunScenarioFiles({good, bad, good}, Options(), out));
  EXPECT_EQ(out.str(), bad + ":4: expected window frmmain hidden, found shown\n" +
                           bad + ":5: expected the current window frmPage, found frmmain\n"
                           "2 passed, 1 failed\n");

  std::ostringstream allGood;
  EXPECT_TRUE(RunScenarioFiles({good, good}, Options(), allGood));
  EXPECT_EQ(allGood.str(), "2 passed, 0 failed\n");

  std::ostringstream missing;
  // A file that cannot be read is reported without a line number and still counts as failed.
  EXPECT_FALSE(RunScenarioFiles({(dir / "none.scn").string()}, Options(), missing));
  EXPECT_EQ(missing.str(), (dir / "none.scn").string() + ": cannot read the file\n0 passed, 1 failed\n");
  std::filesystem::remove_all(dir);
}

TEST(ScenarioRunner, MalformedLinesAndProgramErrorsStopTheFile) {
  const std::pair<const char*, Lines> cases[] = {
      {"machine vista-x86\nfrobnicate now\nexpect window frmmain shown", {"t.scn:2: unknown command \"frobnicate\""}},
      {"start", {"t.scn:1: `machine NAME` must come first"}},
      // The answer a stopped file never reached is not reported on top.
      {"machine vista-x86\nanswer No\n\"start\"", {"t.scn:3: unknown command \"start\" (a command is not quoted)"}},
      {"# nothing\n", {"t.scn:1: expected `machine NAME` first, found no command"}},
      {"machine nowhere", {"t.scn:1: no machine image \"nowhere\" (neither a built-in name nor a folder)"}},
      {"machine vista-x86\nreg set HKCU\\A x dword", {"t.scn:2: missing dword"}},
      {"machine vista-x86\nreg set HKCU\\A x dword 1 2", {"t.scn:2: unexpected \"2\" at the end of the line"}},
      {"machine vista-x86\nexpect key HKXX\\A",
       {"t.scn:2: expected a registry path starting with a hive (HKLM, HKCU, HKCR), found \"HKXX\\A\""}},
      {"machine vista-x86\nexpect window frmNope shown", {"t.scn:2: there is no window named frmNope"}},
      {"machine vista-x86\nstart\nclick Check2", {"t.scn:3: frmmain has no control Check2"}},
      {"machine vista-x86\nstart\nopen \"Pages & More\"\nclick Check2",
       {"t.scn:4: cannot click Check2 of frmPage: it is disabled"}},
      {"machine vista-x86\nstart\nopen \"Thrower\"\nexpect window frmmain hidden",
       {"t.scn:3: the program failed: boom"}},
      // A line that cannot be read: nothing of the file runs.
      {"machine vista-x86\nstart\nclick \"OK\nexpect window frmmain hidden", {"t.scn:3: a quoted word is not closed"}},
  };
  for (const auto& [text, failures] : cases) EXPECT_EQ(RunText(text), failures) << text;
}

TEST(ScenarioRunner, DuringActsInsideTheNextLongWorkOnePerPump) {
  // The three `during` lines are queued for the next long work and act one per item. The first and
  // third click Check1(0), giving "clicks 2". The second presses cmdWork while it runs and starts
  // nothing, so lblWork shows a single "worked 3;".
  const std::string page = "machine vista-x86\nstart\nopen \"Pages & More\"\n";
  EXPECT_EQ(RunText(page +
                    "during click Check1(0)\n"
                    "during click cmdWork\n"  // pressed again meanwhile: starts nothing
                    "during click Check1(0)\n"
                    "click cmdWork\n"
                    "expect caption Label1 \"clicks 2\"\n"
                    "expect caption lblWork \"worked 3;\"\n"),
            Lines{});
  const std::pair<std::string, Lines> cases[] = {
      {page + "during click Check1(0)\nclick Check1(0)\n",
       {"t.scn:4: expected a long work to run this `during` command, found none"}},
      {page + "during expect no-dialog\n",
       {"t.scn:4: `during` takes an acting command (click, close, tick, ...), not \"expect\""}},
      // Reported on its own line; the file ends after the line whose work ran it.
      {page + "during click Check2\nclick cmdWork\nexpect caption lblWork \"nothing\"\n",
       {"t.scn:4: cannot click Check2 of frmPage: it is disabled"}},
  };
  for (const auto& [text, failures] : cases) EXPECT_EQ(RunText(text), failures) << text;
}

TEST(ScenarioRunner, AnswersAreHandedOutAndChecked) {
  const std::string base = "machine vista-x86\nstart\n";
  // Answers are queued in order, and each dialog takes the next one. `dialog-match` compares the
  // text against a pattern, so "D*." accepts "Done.".
  EXPECT_EQ(RunText(base +
                "answer Yes\n"
                "open \"Asker\"\n"
                "expect dialog question yesno \"Brisktune Pro\" \"Sure?\"\n"
                "expect dialog-match information ok \"Brisktune Pro\" \"D*.\"\n"
                "expect no-dialog\n"),
            Lines{});
  EXPECT_EQ(RunText(base +
                "answer No\n"
                "answer Yes\n"
                "open \"Asker\"\n"
                "expect dialog question yesno \"Brisktune Pro\" \"Sure?\"\n"
                "expect dialog information ok \"Brisktune Pro\" \"Done.\"\n"),
            (Lines{"t.scn:4: expected a dialog to take this answer, found none",
                   "t.scn:7: expected dialog information ok \"Brisktune Pro\" \"Done.\", found no further dialog"}));
  EXPECT_EQ(RunText(base + "answer OK\nopen \"Asker\"\n"),
            Lines{"t.scn:4: expected Yes or No for the dialog \"Sure?\", found the answer OK"});
  EXPECT_EQ(RunText(base + "open \"Asker\"\nexpect no-dialog\n"),
            (Lines{"t.scn:3: expected an answer queued for the dialog question yesno \"Brisktune Pro\" \"Sure?\", "
                   "found none (queue `answer ...` before the action)",
                   "t.scn:4: expected no further dialog, found dialog question yesno \"Brisktune Pro\" \"Sure?\""}));
}

TEST(ScenarioRunner, ListsTreesTextAndInputBoxes) {
  // Ending with `expect nodes tvw "c1"` shows that a node with no children matches an empty list.
  EXPECT_EQ(RunText("machine vista-x86\n"
                    "start\n"
                    "open \"Pages & More\"\n"
                    "choose Combo1 \"Large\"\n"
                    "expect caption Label1 \"combo Large\"\n"
                    "expect text Combo1 \"Large\"\n"
                    "choose Drive1 \"D:\"\n"
                    "expect caption Label1 \"drive 1\"\n"
                    "node tvw \"c2\"\n"
                    "expect caption Label1 \"node c2\"\n"
                    "expect nodes tvw \"r\" \"One\" \"Two\"\n"
                    "expect nodes tvw \"\" \"Root\"\n"
                    "type Text1 \"abc\"\n"
                    "leave Text1\n"
                    "expect caption Label1 \"VL\"\n"
                    "answer-input \"Bob\"\n"
                    "answer-file cancel\n"
                    "click cmdAsk\n"
                    "expect input \"Name?\" \"Ask\" \"x\"\n"
                    "expect file-dialog \"Pick\"\n"
                    "expect caption Label1 \"Bob|(cancel)\"\n"
                    "expect nodes tvw \"c1\"\n"),
            Lines{});
  // A header click sorts the model's rows; the tick goes with its row.
  EXPECT_EQ(RunText("machine vista-x86\nstart\nopen \"Pages & More\"\n"
                    "tick lvw \"a\" on\n"
                    "sort lvw 1\n"
                    "expect items lvw \"a\" \"b\"\n"
                    "sort lvw 1\n"
                    "expect items lvw \"b\" \"a\"\n"
                    "expect ticked lvw \"a\" on\n"
                    "expect ticked lvw \"b\" off\n"
                    "tick lvw \"b\" on\n"
                    "expect caption Label1 \"ticked b\"\n"),
            Lines{});
  // A failed `sort`, `choose` or `tick` stops the file, and its message names what the control
  // does have.
  EXPECT_EQ(RunText("machine vista-x86\nstart\nopen \"Pages & More\"\nsort lvw 2\n"),
            Lines{"t.scn:4: lvw has no column 2 (it has 1)"});
  EXPECT_EQ(RunText("machine vista-x86\nstart\nopen \"Pages & More\"\nsort Combo1 1\n"),
            Lines{"t.scn:4: Combo1 is a combo box, not a list view"});
  EXPECT_EQ(RunText("machine vista-x86\nstart\nopen \"Pages & More\"\nanswer-input cancel\nchoose Combo1 \"Huge\"\n"),
            Lines{"t.scn:5: Combo1 has no entry \"Huge\" (it has \"Small\" \"Large\")"});
  EXPECT_EQ(RunText("machine vista-x86\nstart\nopen \"Pages & More\"\nanswer-input cancel\nexpect nodes tvw \"r\" \"Two\"\n"),
            (Lines{"t.scn:4: expected an input box to take this answer, found none",
                   "t.scn:5: expected under \"r\" in tvw \"Two\", found \"One\" \"Two\""}));
}

TEST(ScenarioRunner, ActionsFollowTheCurrentWindow) {
  // `check Check1(0) off` changes the box without raising Click, since Label1 keeps "clicks 1".
  // `list` is accepted here in place of lvw. `close` with no name closes the current window, and
  // closing frmmain ends the program.
  EXPECT_EQ(RunText("machine vista-x86\n"
                "start\n"
                "expect current frmmain\n"
                "open \"Pages & More\"\n"
                "expect current frmPage\n"
                "expect window frmmain hidden\n"
                "click Check1(0)\n"
                "expect checked Check1(0) on\n"
                "expect caption Label1 \"clicks 1\"\n"
                "check Check1(0) off\n"
                "expect caption Label1 \"clicks 1\"\n"
                "select Option1(1)\n"
                "click Option1(0)\n"
                "expect selected Option1(0) yes\n"
                "expect selected Option1(1) no\n"
                "expect selected Option2 yes\n"
                "click Option2\n"
                "expect caption Label1 \"clicks 1\"\n"
                "tick list \"b\" on\n"
                "expect text Label1 \"ticked b\"\n"
                "expect ticked list \"b\" on\n"
                "expect ticked list \"a\" off\n"
                "expect items lvw \"a\" \"b\"\n"
                "expect item lvw \"b\" column 2 \"second\"\n"
                "expect no-item lvw \"c\"\n"
                "click \"Close\"\n"
                "expect current frmmain\n"
                "expect window frmPage unloaded\n"
                "menu \"File\" \"Page\"\n"
                "expect current frmPage\n"
                "close\n"
                "expect current frmmain\n"
                "close frmmain\n"
                "expect ended\n"),
            Lines{});
  // Every failed expect is reported and the file goes on. A column past an item's cells reads as
  // "". An unknown control in an expect shows as "found none" with the reason.
  EXPECT_EQ(RunText("machine vista-x86\n"
                "start\n"
                "open \"Pages && More\"\n"
                "click Check1(0)\n"
                "expect checked Check1(0) off\n"
                "expect items lvw \"b\" \"a\"\n"
                "expect item lvw \"a\" column 3 \"x\"\n"
                "expect checked Check9 on\n"),
            (Lines{"t.scn:5: expected Check1(0) off, found on",
                   "t.scn:6: expected lvw holding \"b\" \"a\", found \"a\" \"b\"",
                   "t.scn:7: expected an item \"a\" in lvw with column 3 \"x\", found column 3 \"\"",
                   "t.scn:8: expected Check9 on, found none: frmPage has no control Check9"}));
}

}  // namespace
}  // namespace bt::cli

namespace bt::cli {
namespace {

// The program's own windows: creating a password writes two values, after the mark.
TEST(ScenarioRunnerChanges, TheListSinceTheMarkIsCheckedWhole) {
  // No registerWindows is set, so the program's own windows are loaded.
  RunnerOptions real;
  real.machineFolders = {BT_MACHINES_DIR};
  const std::string base =
      "machine vista-x86\n"
      "reg set \"HKCU\\Software\\Holmcraft Software\\Brisktune\" RestorSet dword 1\n"
      "start\n"
      "menu \"File\" \"Create Password\"\n"
      "type txtUserName \"abc\"\n"
      "type txtPassword \"abc\"\n"
      "mark\n"
      "click cmdOK\n"
      "expect dialog information ok \"Brisktune Pro\" \"Password successfully set.\"\n";  // line 9
  const std::string password =
      "reg set \"HKLM\\Software\\Holmcraft Software\\Brisktune\" Password sz \"klm\" was absent";
  const std::string passwordSet =
      "reg set \"HKLM\\Software\\Holmcraft Software\\Brisktune\" \"Password Set\" dword 1 was absent";
  const std::string asFound = "; the changes since the mark, as found: 2 changes:\n  - " + password + "\n  - " + passwordSet;
  auto run = [&](const std::string& tail) { return RunScenarioText("t.scn", base + tail, real).failures; };

  // The list must match the recorded changes in order, one item per change.
  EXPECT_EQ(run("expect changes\n  - " + password + "\n  - " + passwordSet + "\n"), Lines{});
  // Quoting a word that needs none, and blanks, make no difference.
  EXPECT_EQ(run("expect changes\n- reg   set \"HKLM\\Software\\Holmcraft Software\\Brisktune\" \"Password\" sz klm "
                "was absent\n  - " + passwordSet + "\n"),
            Lines{});
  EXPECT_EQ(run("expect changes\n  - " + passwordSet + "\n  - " + password + "\n"),
            Lines{"t.scn:11: expected change 1 " + passwordSet + ", found " + password + asFound});
  // A change left over after the list is reported at the `expect changes` line, 10.
  EXPECT_EQ(run("expect changes\n  - " + password + "\n"),
            Lines{"t.scn:10: expected no change after the 1 listed, found " + passwordSet + asFound});
  // An item beyond the recorded changes is reported at its own line, 13.
  EXPECT_EQ(run("expect changes\n  - " + password + "\n  - " + passwordSet + "\n  - command \"x.exe\" nowait normal\n"),
            Lines{"t.scn:13: expected change 3 command \"x.exe\" nowait normal, found no further change" + asFound});
  EXPECT_EQ(run("expect no-changes\n"),
            Lines{"t.scn:10: expected no changes since the mark, found 2 changes:\n  - " + password + "\n  - " +
                  passwordSet});
  // A second `mark` drops the changes recorded before it, so none remain.
  EXPECT_EQ(run("mark\nexpect no-changes\n"), Lines{});
  // An `expect changes` with no items is refused.
  EXPECT_EQ(run("expect changes\n"),
            Lines{"t.scn:10: `expect changes` is followed by its list, one `- CHANGE` line each "
                  "(`expect no-changes` for none)"});
  // Items may only follow `expect changes`.
  EXPECT_EQ(run("expect no-dialog\n  - " + password + "\n"),
            Lines{"t.scn:10: a list (`- ...` lines) follows only `expect changes`, not \"expect\""});
}

// A change since the last mark that no list took fails the file at its end, with the
// list ready to paste.
TEST(ScenarioRunnerChanges, AChangeNoListTookFailsTheFile) {
  RunnerOptions real;
  real.machineFolders = {BT_MACHINES_DIR};
  const std::string before =
      "machine vista-x86\n"
      "reg set \"HKCU\\Software\\Holmcraft Software\\Brisktune\" RestorSet dword 1\n"
      "start\n"
      "menu \"File\" \"Create Password\"\n"
      "type txtUserName \"abc\"\n"
      "type txtPassword \"abc\"\n";
  const std::string after =
      "click cmdOK\n"
      "expect dialog information ok \"Brisktune Pro\" \"Password successfully set.\"\n";
  const std::string password =
      "reg set \"HKLM\\Software\\Holmcraft Software\\Brisktune\" Password sz \"klm\" was absent";
  const std::string passwordSet =
      "reg set \"HKLM\\Software\\Holmcraft Software\\Brisktune\" \"Password Set\" dword 1 was absent";
  const std::string list = "\nexpect changes\n  - " + password + "\n  - " + passwordSet;
  auto run = [&](const std::string& text) { return RunScenarioText("t.scn", text, real).failures; };

  // Without a mark, the unlisted changes are counted from the start and reported at the last line,
  // 8, with a list ready to paste.
  EXPECT_EQ(run(before + after),
            Lines{"t.scn:8: expected every change since the start listed by `expect changes` (or `expect "
                  "no-changes`), found 2 changes not listed; to list them, add at the end:" + list});
  // With a mark, the report names the mark's line, 7, and lands on the file's last line, 9, even
  // though that line is a comment.
  EXPECT_EQ(run(before + "mark\n" + after + "# the end\n"),
            Lines{"t.scn:9: expected every change since the mark on line 7 listed by `expect changes` (or `expect "
                  "no-changes`), found 2 changes not listed; to list them, add at the end:" + list});
  // Changes before the last mark are not asked about; a failed list has told its own.
  EXPECT_EQ(run(before + after + "mark\n"), Lines{});
  // The failed `expect no-changes` already reported the changes, so no end-of-file report is
  // added.
  EXPECT_EQ(run(before + after + "expect no-changes\n").size(), 1u);
  // Changes after a list that took the earlier ones.
  EXPECT_EQ(run(before + "click cmdOK\nexpect changes" + list.substr(15) +
                "\nexpect dialog information ok \"Brisktune Pro\" \"Password successfully set.\"\n"
                "click Image3(3)\nopen \"Remove Password\"\ntype txtPassword \"abc\"\nclick cmdOK\n"
                "expect dialog information ok \"Brisktune Pro\" \"Password protection successfully removed!\"\n"),
            Lines{"t.scn:16: expected every change since the start listed by `expect changes` (or `expect "
                  "no-changes`), found 2 changes not listed after the 2 listed last; to list them, add `mark` "
                  "after that list and at the end:\nexpect changes\n"
                  "  - reg delete-value \"HKLM\\Software\\Holmcraft Software\\Brisktune\" Password was sz \"klm\"\n"
                  "  - reg delete-value \"HKLM\\Software\\Holmcraft Software\\Brisktune\" \"Password Set\" was dword 1"});
}

}  // namespace
}  // namespace bt::cli
