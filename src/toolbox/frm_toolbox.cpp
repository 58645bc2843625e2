/*
 * Builds the ToolBox page and runs its five tools. The constructor creates each tool's frame,
 * label and buttons with two local helpers and hands them to layout::Arrange in two columns.
 * Hibernation runs powercfg through the shell, and Service Repair changes services over a cimv2
 * connection. The two context-menu tools write or delete HKEY_CLASSES_ROOT keys from the
 * DefaultValue tables. Hotfix removal goes through RemoveHotfixInformation under work_: its
 * Running check keeps a second run from starting, and Form_QueryUnload asks it before the window
 * closes.
 */
#include "toolbox/frm_toolbox.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/frm_progress.h"
#include "platform/wmi.h"
#include "toolbox/hotfix_removal.h"
#include "ui/layout.h"

namespace bt::toolbox {
namespace {

constexpr const char* kCimv2Moniker = "winmgmts:{impersonationLevel=impersonate}!\\\\.\\root\\cimv2";

// A key's default value as the shell scripting object's RegWrite of "HKCR\KEY\" stores it.
struct DefaultValue {
  const char* key;  // under HKEY_CLASSES_ROOT
  const char* text;
};

// Written in this order on Add; deleted in this order on Remove (the subkey first).
constexpr DefaultValue kCmdPromptHere[] = {
    {"Folder\\Shell\\MenuText\\Command", "cmd.exe /k cd \"%1\""},
    {"Folder\\Shell\\MenuText", "Cmd Prompt Here"},
};

constexpr DefaultValue kCopyMoveTo[] = {
    {"Directory\\shellex\\ContextMenuHandlers\\Copy To", "{C2FBB630-2971-11d1-A18C-00C04FD75D13}"},
    {"*\\shellex\\ContextMenuHandlers\\Copy To", "{C2FBB630-2971-11d1-A18C-00C04FD75D13}"},
    {"Directory\\shellex\\ContextMenuHandlers\\Move To", "{C2FBB631-2971-11d1-A18C-00C04FD75D13}"},
    {"*\\shellex\\ContextMenuHandlers\\Move To", "{C2FBB631-2971-11d1-A18C-00C04FD75D13}"},
};

// Each step on its own: one that fails leaves the next to run.
template <size_t N>
void WriteDefaults(AppContext& app, const DefaultValue (&rows)[N]) {
  for (const DefaultValue& r : rows) {
    // A key that cannot be created gets no write. The write's own status is not looked at, so one
    // failure never stops the later rows.
    if (app.reg.TryCreateRegKey(Hive::ClassesRoot, r.key) != kOk) continue;
    (void)app.reg.TryWriteRegString(Hive::ClassesRoot, r.key, "", r.text);
  }
}

// RegDelete of a key: only one without subkeys goes.
template <size_t N>
void DeleteKeys(AppContext& app, const DefaultValue (&rows)[N]) {
  // The delete's status is not read, and the caller's message follows whatever the deletes did.
  for (const DefaultValue& r : rows) app.reg.DeleteRegKey(Hive::ClassesRoot, r.key);
}

// A missing or non-integer ReturnValue gives nullopt, and nullopt != 0 holds, so Command57 counts
// such a reply as failed.
std::optional<std::int64_t> ReturnValue(const WmiObject& out) {
  std::optional<WmiValue> v = out.Get("ReturnValue");
  if (!v || !std::holds_alternative<std::int64_t>(*v)) return std::nullopt;
  return std::get<std::int64_t>(*v);
}

// Estimates the label's height at 44 characters a line: 100 characters give ceil(100/44) = 3
// lines, and 3 * 195 + 30 = 615. Empty text still gets one line, which is 225.
double LabelHeight(const std::string& text) {
  constexpr double kCharsPerLine = 44, kLineHeight = 195;
  const double lines = std::max(1.0, std::ceil(static_cast<double>(text.size()) / kCharsPerLine));
  return lines * kLineHeight + 30;
}

}  // namespace

FrmToolBox::FrmToolBox(AppContext& app)
    : Page(app, kName, "Brisktune Pro ToolBox"), work_(*this, TickCountOf(app.machine.facts)) {
  icon = "brisktune";
  Control& outer = Add(ControlKind::Frame, "Frame1");
  outer.caption = "Brisktune Pro ToolBox";

  // Makes FrameN with a LabelN of fixed width 4200 and fitted height, returned as a group whose
  // first row is the label. Callers append the button rows.
  auto group = [this](int frame, const char* caption, int label, const std::string& text) {
    Control& f = Add(ControlKind::Frame, "Frame" + std::to_string(frame));
    f.caption = caption;
    Control& l = Add(ControlKind::Label, "Label" + std::to_string(label));
    l.caption = text;
    l.width = 4200;
    l.height = LabelHeight(text);
    return layout::Group{&f, {{&l}}, false};
  };
  // Binds the member function passed in, so each button calls its own handler on this page.
  auto button = [this](const char* name, const char* caption, void (FrmToolBox::*click)()) {
    Control& b = Add(ControlKind::Button, name);
    b.caption = caption;
    b.width = 1500;
    b.events["Click"] = [this, click] { (this->*click)(); };
    return &b;
  };

  layout::Group hibernation =
      group(2, "Hibernation", 1, "Allows you to easily disable hibernation on Windows Vista.");
  hibernation.rows.push_back({button("Command30", "Enable", &FrmToolBox::Command30_Click),
                              button("Command32", "Disable", &FrmToolBox::Command32_Click)});
  layout::Group hotfixes = group(3, "Remove  Hotfixes", 2,
                                 "This tool removes hotfix uninstall folders from your computer.  Do not use this "
                                 "unless you have had all of your hotfixes installed for a while and have had no "
                                 "problems.");
  hotfixes.rows.push_back({button("Command56", "Remove Hotfixes", &FrmToolBox::Command56_Click)});
  layout::Group services = group(4, "Service Repair", 3,
                                 "Clicking the button below will find all services set to Auto but are Stopped "
                                 "and set them all to Manual. ");
  services.rows.push_back({button("Command57", "Repair Services", &FrmToolBox::Command57_Click)});
  layout::Group prompt = group(5, "Command Prompt", 4,
                               "This tool add's a Cmd Prompt Here item to \"Right-Click\" context menu in Explorer.");
  prompt.rows.push_back({button("Command58", "Add", &FrmToolBox::Command58_Click),
                         button("Command59", "Remove", &FrmToolBox::Command59_Click)});
  layout::Group copyMove = group(6, "Copy/Move Extensions", 5,
                                 "This tool add's Copy/Move to items to \"Right-Click\" context menu in Explorer.");
  copyMove.rows.push_back({button("Command61", "Add", &FrmToolBox::Command61_Click),
                           button("Command60", "Remove", &FrmToolBox::Command60_Click)});

  Control& close = Add(ControlKind::Button, "Command1");
  close.caption = "Close This Window";
  close.events["Click"] = [this] { CloseWindow(); };

  // The left column holds hibernation, hotfixes and services, the right column holds command
  // prompt and copy/move, and Close goes in the buttons list.
  layout::PageLayout lay;
  lay.outer = &outer;
  lay.columns.resize(2);
  lay.columns[0].groups = {hibernation, hotfixes, services};
  lay.columns[1].groups = {prompt, copyMove};
  lay.buttons = {&close};
  layout::Arrange(*this, lay);
}

// Both hibernation buttons share this method. on picks -h on and off picks -h off, and the message
// is chosen the same way.
void FrmToolBox::Hibernation(bool on) {
  std::uint32_t unused = 0;
  // Not waited for: the message says the command was given, whatever powercfg makes of it.
  (void)App().machine.shell.Run(on ? "cmd.exe /c powercfg -h on" : "cmd.exe /c powercfg -h off", false,
                                WindowStyle::Hidden, &unused);
  Message(on ? "Hibernation has been turned on." : "Hibernation has been turned off.", MsgIcon::Information,
          MsgButtons::Ok, kAppTitle, true);
}

void FrmToolBox::Command30_Click() { Hibernation(true); }
void FrmToolBox::Command32_Click() { Hibernation(false); }

void FrmToolBox::Command56_Click() {
  // A click while a removal runs is ignored, so the question below is not asked again.
  if (work_.Running()) return;
  CheckWMI();
  if (Message("Removal of the hotfix uninstall information is permanent.  It is unrecoverable.  Are you sure you "
              "wish to proceed?",
              MsgIcon::Question, MsgButtons::YesNo) != MsgResult::Yes)
    return;
  HotfixRemoval result;
  {
    // run and the progress window live only inside this block, so the work has ended and Finish
    // has run before any message is shown.
    LongWork::Run run = work_.Begin();
    if (!run) return;
    // Three steps, one for each phaseDone call that RemoveHotfixInformation makes.
    FrmProgress& progress = FrmProgress::Begin(App(), "Searching...", 3, &work_);
    result = RemoveHotfixInformation(App(), work_, [&progress] { progress.Step(); });
    progress.Finish();
  }
  // Stopped by closing a window: the user has left, nothing more to say.
  if (result.stopped) return;
  // Failures take precedence over the other two cases: 5 found with 1 failed shows the warning, 0
  // found shows that nothing was there, and otherwise everything found was removed.
  if (result.failed > 0) {
    Message("Some Hotfix uninstall information could not be removed from this computer.", MsgIcon::Exclamation);
  } else if (result.found == 0) {
    Message("No Hotfix uninstall information was found on this computer.", MsgIcon::Information);
  } else {
    Message("All Hotfix uninstall information was removed from this computer.", MsgIcon::Information);
  }
}

void FrmToolBox::Command57_Click() {
  CheckWMI();
  int count = 0, failed = 0;
  std::unique_ptr<WmiConnection> wmi;
  std::vector<WmiObject> rows;
  // A connection or query that fails leaves count at 0 and shows the same message as finding no
  // such service.
  if (Succeeded(App().machine.wmi.Connect(kCimv2Moniker, &wmi)) && wmi &&
      Succeeded(wmi->ExecQuery("Select * from Win32_Service Where State = 'Stopped' and StartMode = 'Auto'", &rows))) {
    for (const WmiObject& service : rows) {
      ++count;
      WmiObject out;
      // Calls Change on each service's path with StartMode Manual. A failed call, or a ReturnValue
      // other than 0, counts as a failure.
      HResult hr = wmi->ExecMethod(service.Path(), "Change", {{"StartMode", std::string("Manual")}}, &out);
      if (!Succeeded(hr) || ReturnValue(out) != 0) ++failed;
    }
  }
  if (count == 0) {
    Message("Brisktune Pro could not find any service(s) that are set to Automatic and Stopped.", MsgIcon::Information);
    return;
  }
  // With 3 found and 1 failed, the text reads found 3 ... Stopped. followed by 1 of them could not
  // be set to Manual.
  const std::string found = "Brisktune Pro has found " + std::to_string(count) +
                            " service(s) that are set to Automatic and Stopped.   ";
  if (failed == 0) {
    Message(found + "They have been set to Manual.", MsgIcon::Information);
  } else {
    Message(found + std::to_string(failed) + " of them could not be set to Manual.", MsgIcon::Exclamation);
  }
}

void FrmToolBox::Command58_Click() {
  // The message is shown whatever the registry calls returned, and the same holds for the other
  // three context-menu buttons.
  WriteDefaults(App(), kCmdPromptHere);
  Message("Cmd Prompt Here has been added to the Explorer context menu", MsgIcon::Information);
}

void FrmToolBox::Command59_Click() {
  DeleteKeys(App(), kCmdPromptHere);
  Message("Cmd Prompt Here has been removed from the Explorer context menu", MsgIcon::Information);
}

void FrmToolBox::Command61_Click() {
  WriteDefaults(App(), kCopyMoveTo);
  Message("Copy/Move Extensions have been added to your context menu.", MsgIcon::Information);
}

void FrmToolBox::Command60_Click() {
  DeleteKeys(App(), kCopyMoveTo);
  Message("Copy/Move Extensions have been removed from your context menu.", MsgIcon::Information);
}

}  // namespace bt::toolbox
