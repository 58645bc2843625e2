/*
 * Describes the Internet Explorer tweak page as a table: per-user policy checkboxes under two
 * registry keys, the tool buttons, and the order in which the checkboxes are written on save,
 * which the TweakPage base builds, reads and saves from. The constructor retitles or hides the
 * filter and startup-mode buttons by the session's Internet Explorer major version, and Form_Load
 * adds one reading the table cannot express. The tool buttons open the delete-history dialog,
 * flush or start the DNS cache service, or show the filter and startup-mode pages as windows owned
 * by this one, which are closed along with it.
 */
#include "security/frm_ie.h"

#include "kit/app.h"
#include "kit/table_rows.h"
#include "platform/common.h"
#include "security/frm_ie2.h"
#include "security/frm_inprivate.h"

namespace bt::security {

using namespace tweaks;

namespace {

// Browser restrictions go to the Check10 array in Frame1 and Control Panel restrictions to the
// Check1 array in Frame3, each index paired with its value name below.
constexpr const char* kR = "Software\\Policies\\Microsoft\\Internet Explorer\\Restrictions";
constexpr const char* kC = "Software\\Policies\\Microsoft\\Internet Explorer\\Control Panel";

// Check10(index) in Frame1, bound to a per-user policy value under the Restrictions key.
TweakBinding R(int index, const char* caption, const char* tip, const char* value) {
  return Policy("Frame1", 0, "Check10", index, caption, tip, HKCU, kR, value);
}

// Check1(index) in Frame3, bound to a per-user policy value under the Control Panel key.
TweakBinding C(int index, const char* caption, const char* tip, const char* value) {
  return Policy("Frame3", 0, "Check1", index, caption, tip, HKCU, kC, value);
}

// Cleared, the value goes rather than being set to 0.
TweakBinding CDeleted(int index, const char* caption, const char* tip, const char* value) {
  // Writes 1 when checked and removes the value when cleared, unlike the plain Policy rows.
  return Box("Frame3", 0, "Check1", index, caption, tip, {HKCU, kC, value}, 1, kRemoved, Shown::NonZero);
}

TweakPageTable MakeTable() {
  TweakPageTable t;
  t.window = FrmIE::kName;
  t.caption = "Internet Explorer Tweaks";
  t.outerFrame = "Internet Explorer";
  // Frame2 has no caption; it holds the tool buttons and the Save button.
  t.groups = {
      {"Frame1", "Browser Restrictions", 0, 1},
      {"Frame2", "", 1, 1},
      {"Frame3", "Control Panel Restrictions", 2, 1},
  };
  // Rows are listed in caption order, not index order; the index names the checkbox the save lists
  // refer to, e.g. R(9, ...) is Check10(9).
  t.bindings = {
      R(0, "Disable Closing of Browser", "Disable the option of closing Internet Explorer", "NoBrowserClose"),
      R(9, "Disable Browser Context Menu", "Disable right-click context menu.", "NoBrowserContextMenu"),
      R(8, "Disable Browser Options", "Disable the Tools / Internet Options menu", "NoBrowserOptions"),
      R(7, "Disable Browser Save As", "Disable the ability to Save As", "NoBrowserSaveAs"),
      R(6, "Disable Favorites", "Disable the Favorites", "NoFavorites"),
      R(5, "Disable File New Menu Item", "Disable the File / New command", "NoFileNew"),
      R(4, "Disable File Open Menu Item", "Disable the File / Open command", "NoFileOpen"),
      R(3, "Disable Find Files Function", "Disable the Find Files command", "NoFindFiles"),
      R(15, "Disable Help Menu", "Disables Help Menu", "NoHelpMenu"),
      R(14, "Disable Navigation Buttons", "Disable Navigational Buttons", "NoNavButtons"),
      R(13, "Disable Download Directory", "Disable the option of selecting a download directory",
        "NoSelectDownloadDir"),
      R(12, "Disable Theater Mode", "Disable the Full Screen view option", "NoTheaterMode"),
      R(11, "Disable View Source", "Disable the ability to view the page source HTML", "NoViewSource"),
      R(1, "Disable Printing", "Remove Print and Print Preview from the File menu", "NoPrinting"),
      R(2, "Disable Browser Bars", "Disable changes to browsers bars", "NoBrowserBars"),
      R(10, "Prompt When Downloading Files", "Always Prompt User When Download Files", "AlwaysPromptWhenDownload"),

      C(22, "Hide Accessibility Tab", "disables all options under Accessibility ", "Accessibility"),
      C(21, "Hide General Tab", "removes General tab ", "GeneralTab"),
      C(6, "Hide Security Tab", "removes Security tab ", "SecurityTab"),
      C(17, "Hide Content Tab", "removes Content tab ", "ContentTab"),
      C(18, "Hide Programs Tab", "removes Programs tab ", "ProgramsTab"),
      C(19, "Hide Privacy Tab", "removes Privacy tab ", "PrivacyTab"),
      C(20, "Hide Advanced Tab", "removes Advanced tab ", "AdvancedTab"),
      C(12, "Disable Certificates Button", "prevents changing Personal Certificate options ", "CertifPers"),
      C(11, "Disable Site Certificates", "prevents changing Site Certificate options ", "CertifSite"),
      C(10, "Disable Publisher Certificates", "prevents changing Publisher Certificate options ", "CertifPub"),
      C(9, "Disable Security Level Buttons", "prevents changing Security Levels for the Internet Zone ",
        "SecChangeSettings"),
      // Also shown set when the whole Internet Options dialog is locked (see Form_Load).
      C(8, "Disable Privacy Settings", "prevents changes to privacy settings ", "Privacy Settings"),
      CDeleted(7, "Disable Form AutoComplete", "disables AutoComplete for forms ", "FormSuggest"),
      CDeleted(14, "Disable Prompt For Password", "prevents Prompt me to save password from being displayed ",
               "FormSuggest Passwords"),
      C(13, "Disable Connection Wizard", "disables the Internet Connection Wizard ", "Connwiz Admin Lock"),
      C(15, "Disable TIF Settings", "prevents any changes to Temporary Internet Files ", "Settings"),
      C(16, "Disable Advanced Tab Settings", "Disables the Reset web Setting button and the Advanced Settings",
        "Advanced"),
  };

  // Command8 and Command2 as Internet Explorer 7 shows them; Form_Load adjusts them.
  t.buttons = {
      {"Command10", "Erase IE Internet Files",
       "Erase IE cookies, cache, history and index.dat files.  Requires a reboot.", TweakButton::Role::Action,
       "Frame2", Calls(&FrmIE::Command10_Click)},
      {"Command21", "Flush DNS Cache", "Flushes your DNS cache to increase DNS lookup performance.",
       TweakButton::Role::Action, "Frame2", Calls(&FrmIE::Command21_Click)},
      {"Command8", "Phishing Filter", "Change settings for the Phishing Filter for Internet Explorer.",
       TweakButton::Role::Action, "Frame2", Calls(&FrmIE::Command8_Click)},
      {"Command2", "IE8 InPrivate Filtering", "", TweakButton::Role::Action, "Frame2", Calls(&FrmIE::Command2_Click)},
      {"Command6", "Save Settings", "Save Settings for Internet Explorer tab", TweakButton::Role::Save, "Frame2"},
      {"Command1", "Close This Window", "", TweakButton::Role::Close, ""},
  };

  // Two write passes, Control Panel boxes first, then browser restrictions; each lists every
  // checkbox of its group once (17 and 16), by the names that C and R produce.
  t.save = {
      Write({"Check1(22)", "Check1(21)", "Check1(6)", "Check1(17)", "Check1(18)", "Check1(19)", "Check1(20)",
             "Check1(12)", "Check1(11)", "Check1(10)", "Check1(9)", "Check1(8)", "Check1(7)", "Check1(14)",
             "Check1(13)", "Check1(15)", "Check1(16)"}),
      Write({"Check10(0)", "Check10(9)", "Check10(8)", "Check10(7)", "Check10(6)", "Check10(5)", "Check10(4)",
             "Check10(3)", "Check10(15)", "Check10(14)", "Check10(13)", "Check10(12)", "Check10(11)", "Check10(1)",
             "Check10(2)", "Check10(10)"}),
  };
  t.confirmation = "Internet Explorer settings have been saved to the registry.";
  // This page marks no restart as pending and does not look at quiet mode.
  t.setsRestartPending = false;
  t.looksAtQuietMode = false;
  return t;
}

}  // namespace

const TweakPageTable& IETable() {
  // Built on the first call only; later calls return the same table.
  static const TweakPageTable table = MakeTable();
  return table;
}

FrmIE::FrmIE(AppContext& app) : TweakPage(app, IETable()) {
  // Below 8 the startup-mode button is hidden; above 7 the filter button names SmartScreen; only
  // version 9 retitles the startup-mode button for Tracking Protection.
  const int ie = app.session.ieMajorVersion;
  Control& filter = filterButton_;
  if (ie > 7) {
    filter.caption = "SmartScreen Filter";
    filter.toolTip = "Change settings for the SmartScreen Filter for Internet Explorer.";
  }
  Control& startMode = startModeButton_;
  startMode.visible = ie >= 8;
  if (ie == 9) {
    startMode.caption = "IE 9 Tracking Protection";
    startMode.toolTip =
        "This allows you to change the startup mode of Internet Explorer 9 to the more secure Tracking "
        "Protection feature";
  }
}

void FrmIE::Form_Load() {
  TweakPage::Form_Load();
  // The Control Panel's NoBrowserOptions hides all of Internet Options, privacy included.
  if (App().reg.OpenForRead(HKCU, kC).ReadDword("NoBrowserOptions") != 0) {
    SetBox(privacySettings_, true);
    Changed();
  }
}

void FrmIE::Form_Unload() {
  Forms& forms = App().forms;
  // Only windows this page owns are closed; a filter or startup-mode window with another owner
  // stays open.
  auto closeOwned = [&](Form* f) {
    if (f != nullptr && f->owner == this) forms.Close(*f);
  };
  closeOwned(forms.Loaded<FrmIE2>());
  closeOwned(forms.Loaded<FrmInPrivate>());
  // Owned windows are closed before the base unload runs.
  TweakPage::Form_Unload();
}

void FrmIE::Command10_Click() {
  Shell& shell = App().machine.shell;
  // The value Run writes back is not used.
  std::uint32_t unused = 0;
  (void)shell.Run(kEraseHistoryCommand, false, WindowStyle::Normal, &unused);
  // Looked for at once: the dialog is seldom up yet, and then nothing more happens.
  // Found, it is centred on the screen and brought to the front.
  if (std::uintptr_t window = FindWindowByTitle(shell, kEraseHistoryTitle); window != 0)
    (void)shell.CentreWindow(window);
}

void FrmIE::Flush(WindowStyle style) {
  std::uint32_t unused = 0;
  // Only whether the command started is checked; the command's own result is not read.
  Status s = App().machine.shell.Run(kFlushCommand, false, style, &unused);
  // Said once the command has started; a command that never started flushed nothing.
  if (s == kOk) Message(kFlushed, MsgIcon::Information);
  else Message(kNotFlushed, MsgIcon::Exclamation);
}

bool FrmIE::WaitUntilRunning(ServiceControl& sc) {
  // Fails at once unless the start call succeeded or the service was already running.
  const Status started = sc.LastStatus();
  if (started != kOk && started != kServiceAlreadyRunning) return false;
  constexpr std::uint32_t kWaitMs = 5000;
  SystemFacts& facts = App().machine.facts;
  // Elapsed time is an unsigned difference, so a tick count that wraps past zero still measures
  // right, e.g. since = 4294967000 and now = 4000 give 4296.
  const std::uint32_t since = facts.TickCount();
  while (true) {
    // A failed query yields no state, which is neither Running nor StartPending, so the loop ends
    // with false.
    std::optional<RunState> state = sc.QueryState();
    if (state == RunState::Running) return true;
    if (state != RunState::StartPending) return false;  // it stopped on its way, or is gone
    if (facts.TickCount() - since >= kWaitMs) return false;
    // Lets the window handle its messages between polls; the loop does not sleep.
    App().ui.DoEvents();
  }
}

void FrmIE::Command21_Click() {
  ServiceControl& sc = ctlService1();
  sc.ServiceName = "Dnscache";
  if (sc.QueryService() == "Started") {
    // Already running: flushed at once in a minimised window, without asking.
    Flush(WindowStyle::Minimized);
    return;
  }
  if (Message(kAskStart, MsgIcon::Exclamation, MsgButtons::YesNo) != MsgResult::Yes) return;
  // The start type is changed before the start is tried and stays changed even when the start
  // fails.
  sc.SetStartType(2);
  sc.StartService();
  // Only a service that runs is said to have started: one still starting is given a
  // few seconds, with the window's messages running meanwhile.
  if (!WaitUntilRunning(sc)) {
    Message(kNotStarted, MsgIcon::Exclamation);
    return;
  }
  // After a fresh start the flush is optional; answering No leaves the started service running.
  if (Message(kAskFlush, MsgIcon::Information, MsgButtons::YesNo) != MsgResult::Yes) return;
  Flush(WindowStyle::Hidden);
}

// Shown with this page as owner, which Form_Unload relies on to close it.
void FrmIE::Command8_Click() { App().forms.Show<FrmIE2>(this); }

void FrmIE::Command2_Click() { App().forms.Show<FrmInPrivate>(this); }

}  // namespace bt::security
