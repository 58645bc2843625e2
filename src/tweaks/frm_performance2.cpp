#include "tweaks/frm_performance2.h"

#include <cmath>

#include "kit/drive_list.h"
#include "kit/frm_progress.h"
#include "platform/common.h"
#include "platform/registry_access.h"
#include "ui/layout.h"

namespace bt::tweaks {

namespace {

constexpr const char* kSystemPolicies = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
constexpr const char* kSessionManager = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";

struct UacValue {
  const char* name;
  std::uint32_t speedBoost;  // written by Enable Speed Boost
  std::uint32_t standard;    // written by Disable Speed Boost
};

// In the order they are written.
constexpr UacValue kUacValues[] = {
    {"EnableLUA", 0, 1},
    {"EnableInstallerDetection", 0, 1},
    {"PromptOnSecureDesktop", 0, 1},
    {"EnableVirtualization", 0, 1},
    {"ConsentPromptBehaviorAdmin", 0, 2},
    {"ConsentPromptBehaviorUser", 1, 1},
};

constexpr const char* kSpeedBoostServices[] = {"Appinfo", "WSearch"};

constexpr const char* kSpeedBoostWarningTitle = "Brisktune Speed Boost - WARNING";
constexpr const char* kSpeedBoostWarning =
    "This tweak will increase performance on your computer, but at a cost.  UAC will be disabled.  This reduces "
    "security on your computer.  Do you want to continue with this tweak?";
constexpr const char* kSpeedBoostWritten = "Brisktune Speed Boost settings have been written to the registry.";
constexpr const char* kGameBoostActivated =
    "Selected services have been stopped.  You can either use the \"De-Activate Game Boost\" button or simply "
    "reboot your computer to restart the services that were stopped.";
constexpr const char* kGameBoostMissing =
    "The \"services.xps\" file is missing.  Brisktune cannot return your computer to it's normal state without "
    "this file.  If you have just clicked this button earlier and didn't get this error then your system is "
    "already returned to it's normal state.  This feature erases the file when finished with it.  This may be why "
    "you are getting this error.";
constexpr const char* kGameBoostRestarted =
    "Brisktune has restarted the services that it has stopped earlier.  Some may not have restarted, to ensure "
    "all of them start you may want to reboot.";
constexpr const char* kDefragQuestion =
    "The Disk Defrag feature of Brisktune will take a few minutes while it is defragmenting your files. (A black "
    "Window will appear while the Disk Defrag is defragmenting the files.  DO NOT CLOSE IT!  It will close itself "
    "automatically when it is finished!   Would you like to continue?";
constexpr const char* kDefragComplete = "Defragmentation is complete for drive:  ";
constexpr const char* kDefragNotStarted = "The disk defragmenter (defrag.exe) could not be started.  Drive ";
constexpr const char* kProcessorCheckEnabled =
    "The Processor Check Routine has been enabled.  It will run the routine on your next boot.";

}  // namespace

const std::array<std::string_view, 36>& GameBoostServices() {
  static constexpr std::array<std::string_view, 36> names = {
      "Alerter",      "BITS",     "ClipSrv",  "ERSvc",        "helpsvc",   "HidServ",  "WSearch",  "PolicyAgent",
      "Messenger",    "Netlogon", "mnmsrvc",  "NetDDE",       "NetDDE dsdm", "NtLmSsp", "pla",     "WmdmPmSN",
      "RSVP",         "RDSessMGR", "RemoteAccess", "seclogon", "SCardSvr", "wscsvc",  "SCardDrv", "SSDPSRV",
      "srservice",    "LmHosts",  "TlntSvr",  "UPS",          "UPNPhost",  "uploadmgr", "SharedAccess", "W32Time",
      "WmiApSrv",     "Themes",   "winmgmt",  "navapsvc",
  };
  return names;
}

std::vector<std::string> GameBoostItems(std::string_view text) {
  std::vector<std::string> items;
  std::string item;
  bool leading = true;
  auto end = [&] {
    if (!item.empty()) items.push_back(item);
    item.clear();
    leading = true;
  };
  for (char ch : text) {
    if (ch == ',' || ch == '\r' || ch == '\n') {
      end();
    } else if (leading && (ch == ' ' || ch == '\t')) {
      continue;
    } else {
      leading = false;
      item.push_back(ch);
    }
  }
  end();
  return items;
}

FrmPerformance2::FrmPerformance2(AppContext& app)
    : Page(app, kName, "Performance II Tweaks"), work_(*this, TickCountOf(app.machine.facts)) {
  icon = "brisktune";
  Control& outer = Add(ControlKind::Frame, "Frame0");
  outer.caption = "Performance II";
  auto frame = [this](const char* name, const char* caption) {
    Control& f = Add(ControlKind::Frame, name);
    f.caption = caption;
    return &f;
  };
  int labels = 0;
  // A paragraph of text, wrapped to the group's width.
  auto text = [this, &labels](const char* caption) {
    Control& l = Add(ControlKind::Label, "Label" + std::to_string(++labels));
    l.caption = caption;
    l.width = 4500;
    const double perLine = 4500.0 / 95.0;
    l.height = 195 * std::ceil(static_cast<double>(std::string_view(caption).size()) / perLine);
    return &l;
  };
  auto button = [this](const char* name, const char* caption, void (FrmPerformance2::*click)()) {
    Control& b = Add(ControlKind::Button, name);
    b.caption = caption;
    b.events["Click"] = [this, click] { (this->*click)(); };
    return &b;
  };

  Control* game = frame("Frame1", "Game Boost");
  std::vector<std::vector<Control*>> gameRows = {
      {text("Use the button below to increase gaming performance.  This will stop system services to free up RAM "
            "and CPU cycles, resulting in better gameplay.")},
      {button("Command41", "Activate Game Boost", &FrmPerformance2::ActivateGameBoost)},
      {text("Use the button below to de-activate the Game Boost.")},
      {button("Command42", "De-Activate Game Boost", &FrmPerformance2::DeactivateGameBoost)},
  };
  Control* defrag = frame("Frame2", "Disk Defrag");
  Control* defragText = text(
      "This feature will enable you to easily run the disk defragmenter from the command line.  This may take a "
      "few minutes or more.");
  Control* speedText = text("This will help increase your system speed.");
  Control& drive = Add(ControlKind::DriveList, "Drive2");
  drive.width = 2400;
  FillDriveList(drive, app.machine.files);
  std::vector<std::vector<Control*>> defragRows = {
      {defragText},
      {speedText},
      {&drive},
      {button("Command43", "Start Disk Defrag", &FrmPerformance2::StartDiskDefrag)},
  };
  Control* processor = frame("Frame3", "Processor Check Routine");
  std::vector<std::vector<Control*>> processorRows = {
      {text("Forces Windows to run a check on the processor on startup.  This is to determine whether your "
            "processor supports features of the Windows Vista memory management.")},
      {text("The Processor Check Routine needs only to be run one time.  It will run on your next system startup.")},
      {button("Command64", "Enable Processor Check Routine", &FrmPerformance2::EnableProcessorCheckRoutine)},
  };
  // Its caption comes at open, from the state of the Appinfo service.
  Control* speed = frame("Frame4", "");
  std::vector<std::vector<Control*>> speedRows = {
      {text("Brisktune Speed Boost disables the Application Information Service, Windows Search Service and UAC "
            "for a performance boost.")},
      {button("Command2", "Enable Brisktune Speed Boost", &FrmPerformance2::EnableSpeedBoost)},
      {button("Command3", "Disable Brisktune Speed Boost", &FrmPerformance2::DisableSpeedBoost)},
  };
  Control& close = Add(ControlKind::Button, "Command1");
  close.caption = "Close This Window";
  close.events["Click"] = [this] { CloseWindow(); };

  layout::PageLayout lay;
  lay.outer = &outer;
  lay.columns.resize(2);
  lay.columns[0].groups.push_back({game, gameRows, false});
  lay.columns[0].groups.push_back({defrag, defragRows, false});
  lay.columns[1].groups.push_back({processor, processorRows, false});
  lay.columns[1].groups.push_back({speed, speedRows, false});
  lay.buttons = {&close};
  layout::Arrange(*this, lay);
}

void FrmPerformance2::Form_Load() {
  ServiceControl& sc = ctlService1();
  sc.ServiceName = "Appinfo";
  Get("Frame4").caption = sc.QueryService() == "Started" ? kSpeedBoostDisabled : kSpeedBoostEnabled;
  FitToScreen();
}

void FrmPerformance2::WriteUacValues(bool speedBoost) {
  // A key that cannot be opened makes its writes do nothing, as on every tweak page.
  OpenedKey key = App().reg.OpenForWrite(Hive::LocalMachine, kSystemPolicies);
  if (!key.IsOpen()) return;
  for (const UacValue& v : kUacValues) (void)key.WriteDword(v.name, speedBoost ? v.speedBoost : v.standard);
}

void FrmPerformance2::EnableSpeedBoost() {
  if (Message(kSpeedBoostWarning, MsgIcon::Exclamation, MsgButtons::YesNo, kSpeedBoostWarningTitle, true) !=
      MsgResult::Yes)
    return;
  WriteUacValues(true);
  ServiceControl& sc = ctlService1();
  for (const char* name : kSpeedBoostServices) {
    sc.ServiceName = name;
    sc.StopService();
    sc.SetStartType(4);
  }
  App().session.restartPending = true;
  Message(kSpeedBoostWritten, MsgIcon::Information, MsgButtons::Ok, kAppTitle, true);
}

void FrmPerformance2::DisableSpeedBoost() {
  WriteUacValues(false);
  ServiceControl& sc = ctlService1();
  for (const char* name : kSpeedBoostServices) {
    sc.ServiceName = name;
    sc.SetStartType(2);
    sc.StartService();
  }
  App().session.restartPending = true;
  Message(kSpeedBoostWritten, MsgIcon::Information, MsgButtons::Ok, kAppTitle, true);
}

std::string FrmPerformance2::GameBoostFile() {
  std::string temp = App().machine.files.GetEnv("TEMP").value_or("");
  // Without TEMP the path would name a file at the root of the current drive.
  if (temp.empty()) return {};
  return temp + "\\" + kGameBoostFileName;
}

bool FrmPerformance2::WalkServices(std::string_view title, const std::vector<std::string>& names, bool start) {
  LongWork::Run run = work_.Begin();
  if (!run) return false;  // pressed while a walk goes on: starts nothing
  ProgressWindow progress = FrmProgress::Begin(App(), title, static_cast<int>(names.size()), &work_);
  ServiceControl& sc = ctlService1();
  bool whole = true;
  for (const std::string& name : names) {
    if (!work_.Tick()) {
      whole = false;
      break;
    }
    sc.ServiceName = name;
    if (start) sc.StartService();
    else sc.StopService();
    progress.Step();
  }
  progress.Finish();
  return whole;
}

void FrmPerformance2::ActivateGameBoost() {
  if (work_.Running()) return;
  ServiceControl& sc = ctlService1();
  std::string lines;
  for (std::string_view name : GameBoostServices()) {
    sc.ServiceName = std::string(name);
    if (sc.QueryService() == "Started") lines += std::string(name) + "\r\n";
  }
  // The record comes first: a service is stopped only when De-Activate can find it
  // again, so nothing is stopped when the file cannot be written and read back.
  const std::string path = GameBoostFile();
  Files& files = App().machine.files;
  Status written = path.empty() ? kPathNotFound : files.WriteFile(path, lines);
  std::string stored;
  if (written == kOk) written = files.ReadFile(path, &stored);
  if (written != kOk) {
    std::string why = path.empty() ? std::string("the TEMP variable is not set")
                                   : path + ": " + DescribeStatus(written);
    Message("Brisktune could not write the \"services.xps\" file (" + why + ").  No services have been stopped.",
            MsgIcon::Critical);
    return;
  }
  if (!WalkServices("Stopping services...", GameBoostItems(stored), false)) return;
  Message(kGameBoostActivated, MsgIcon::Information);
}

void FrmPerformance2::DeactivateGameBoost() {
  if (work_.Running()) return;
  const std::string path = GameBoostFile();
  Files& files = App().machine.files;
  std::string stored;
  if (path.empty() || files.ReadFile(path, &stored) != kOk) {
    Message(kGameBoostMissing, MsgIcon::Critical);
    return;
  }
  // A walk cut short keeps the file, so the services not yet started can still be.
  if (!WalkServices("Restarting services...", GameBoostItems(stored), true)) return;
  Message(kGameBoostRestarted, MsgIcon::Information);
  (void)files.DeleteFile(path);
}

void FrmPerformance2::StartDiskDefrag() {
  const std::string drive = Get("Drive2").text.substr(0, 2);
  if (Message(kDefragQuestion, MsgIcon::Information, MsgButtons::YesNo) != MsgResult::Yes) return;
  Shell& shell = App().machine.shell;
  if (IsHost64Bit(App().machine.facts)) {
    // The 64-bit defragmenter: a 32-bit program is sent to SysWOW64, which has none.
    void* cookie = nullptr;
    bool redirectionOff = shell.DisableFsRedirection(&cookie);
    (void)RunAndWait(shell, "dfrgui.exe");
    if (redirectionOff) (void)shell.RevertFsRedirection(cookie);
    return;
  }
  const bool ran = RunAndWait(shell, "defrag.exe " + drive + " -v -w -f").has_value();
  if (App().session.quietMode) return;
  // A defragmenter that never started has completed nothing.
  if (!ran) {
    Message(kDefragNotStarted + drive + " has not been defragmented.", MsgIcon::Critical);
    return;
  }
  Message(kDefragComplete + drive, MsgIcon::Information);
}

void FrmPerformance2::EnableProcessorCheckRoutine() {
  OpenedKey key = App().reg.OpenForWrite(Hive::LocalMachine, kSessionManager);
  if (key.IsOpen()) {
    (void)key.DeleteValue("ProcessorControl");
    (void)key.WriteDword("ProcessorControl", 0);
  }
  if (!App().session.quietMode) Message(kProcessorCheckEnabled, MsgIcon::Information);
}

}  // namespace bt::tweaks
