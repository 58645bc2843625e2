#include "tweaks/frm_moretweaks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "kit/app.h"
#include "platform/common.h"
#include "platform/text.h"
#include "ui/layout.h"

namespace bt::tweaks {

namespace {

constexpr double kTextWidth = 4800;

Control& Text(Form& form, const char* name, const char* text) {
  Control& c = form.Add(ControlKind::Label, name);
  c.caption = text;
  // As many lines as the text needs at this width.
  const layout::Metrics m;
  const double chars = static_cast<double>(std::string_view(text).size());
  c.width = kTextWidth;
  c.height = std::max(1.0, std::ceil(chars * m.charWidth * 0.8 / kTextWidth)) * m.rowHeight;
  return c;
}

// "C:\..." or "\\server\share\...": a temporary folder named any other way would be
// found relative to whatever folder or drive is current.
bool IsAbsolute(std::string_view path) {
  if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\')
    return true;
  return path.size() > 2 && path[0] == '\\' && path[1] == '\\';
}

// The same folder however its name ends or is cased.
std::string FolderKey(std::string path) {
  while (!path.empty() && path.back() == '\\') path.pop_back();
  return FoldCase(path);
}

}  // namespace

FrmMoreTweaks::FrmMoreTweaks(AppContext& app)
    : Page(app, kName, "More Tweaks"), work_(*this, TickCountOf(app.machine.facts)) {
  icon = "brisktune";
  Control& outer = Add(ControlKind::Frame, "Frame4");
  outer.caption = "More Tweaks";
  Control& idle = Add(ControlKind::Frame, "Frame1");
  idle.caption = "Process Idle Tasks";
  Control& idleText = Text(*this, "Label1",
      "The button below optimizes your system for faster booting and application startup.  Windows Vista does this "
      "function once every 3 days if it is idle.  For some people that may never happen.  Such as if you use your "
      "computer heavily and then shut it off.  This button will do it for  you.  You will experience alot of hard "
      "drive activity.  On some computers this can take 10 - 15 minutes.  Some users have reported that it can take "
      "hours to complete.");
  Control& temp = Add(ControlKind::Frame, "Frame2");
  temp.caption = "Temp Folder Cleaner";
  Control& tempText = Text(*this, "Label2",
      "The button below searches through your temp folders and removes all files that are not being used at the "
      "moment or marked as read-only.");
  Control& net = Add(ControlKind::Frame, "Frame3");
  net.caption = "Internet Settings";
  Control& netText = Text(*this, "Label3",
      "Windows Vista now uses automatic tuning for the internet.  There are no configurable parameters for the "
      "receive window.  Here you can enable or disable the autotuning.  I recommend leaving it enabled unless you "
      "have problems.  Disabling it can limit your connection speed to about only 5 mbps.");
  auto button = [this](const char* name, const char* caption, void (FrmMoreTweaks::*click)()) -> Control& {
    Control& b = Add(ControlKind::Button, name);
    b.caption = caption;
    b.events["Click"] = [this, click] { (this->*click)(); };
    return b;
  };
  Control& c38 = button("Command38", "Process Idle Tasks", &FrmMoreTweaks::Command38_Click);
  Control& c37 = button("Command37", "Clean Up Temp Folders", &FrmMoreTweaks::Command37_Click);
  Control& errors = Add(ControlKind::CheckBox, "Check18");
  errors.caption = "Show Errors";
  errors.toolTip = "Display errors for files that cannot be deleted.";
  Control& c36 = button("Command36", "Enable Autotuning", &FrmMoreTweaks::Command36_Click);
  Control& c40 = button("Command40", "Disable Autotuning", &FrmMoreTweaks::Command40_Click);
  Control& close = Add(ControlKind::Button, "Command1");
  close.caption = "Close This Window";
  close.events["Click"] = [this] { CloseWindow(); };

  layout::PageLayout lay;
  lay.outer = &outer;
  lay.columns.resize(2);
  lay.columns[0].groups.push_back({&idle, {{&idleText}, {&c38}}, false});
  lay.columns[1].groups.push_back({&temp, {{&tempText}, {&c37, &errors}}, false});
  lay.columns[1].groups.push_back({&net, {{&netText}, {&c36, &c40}}, false});
  lay.buttons = {&close};
  layout::Arrange(*this, lay);
}

void FrmMoreTweaks::Form_Load() {
  FitToScreen();
  Get("Check18").value = 0;
}

void FrmMoreTweaks::Command37_Click() {
  AppContext& app = App();
  LongWork::Run run = work_.Begin();
  if (!run) return;  // a clean-up already runs
  const bool showErrors = Get("Check18").Checked();
  struct Folder {
    const char* variable;
    const char* suffix;
  };
  static constexpr Folder kFolders[] = {{"TEMP", "\\"}, {"TMP", "\\"}, {"windir", "\\Temp"}};
  std::vector<std::string> cleaned;
  for (const Folder& f : kFolders) {
    // Unset or empty, the name would be "\" or "\Temp" of the current drive.
    std::optional<std::string> value = app.machine.files.GetEnv(f.variable);
    if (!value || Trim(*value).empty()) continue;
    std::string folder = *value + f.suffix;
    if (!IsAbsolute(folder)) continue;
    // TEMP and TMP mostly name one folder: a second pass would only repeat its errors.
    std::string key = FolderKey(folder);
    if (std::find(cleaned.begin(), cleaned.end(), key) != cleaned.end()) continue;
    cleaned.push_back(key);
    (void)FolderDelete(app, folder, true, showErrors, &work_);
    if (work_.Stopped()) return;  // the window was closed meanwhile
  }
  if (!app.session.quietMode) Message("Windows Temporary Folders have been cleaned.", MsgIcon::Information);
}

void FrmMoreTweaks::Command38_Click() {
  AppContext& app = App();
  ctlService1().ServiceName = "Schedule";
  if (ctlService1().QueryService() == "Stopped") {
    ctlService1().SetStartType(2);
    ctlService1().StartService();
  }
  if (app.session.quietMode) {
    (void)RunAndWait(app.machine.shell, kIdleTasks);
    return;
  }
  MsgResult r = Message(
      "Clicking OK below will start this process it can take 10 to 15 minutes or as long as 8 hours depending on your "
      "computer system.  Brisktune will not respond during this time.   A message box will pop up letting you know "
      "that this has been completed.",
      MsgIcon::Information, MsgButtons::OkCancel);
  if (r != MsgResult::Ok) return;
  (void)RunAndWait(app.machine.shell, kIdleTasks);
  Message("The Process Idle Tasks routine has completed.", MsgIcon::Information);
}

void FrmMoreTweaks::Command36_Click() {
  std::uint32_t unused = 0;
  (void)App().machine.shell.Run("netsh int tcp set global autotuninglevel=normal", false, WindowStyle::Hidden, &unused);
  Message("Windows Vista TCP Autotuning has been enabled.", MsgIcon::Information);
}

void FrmMoreTweaks::Command40_Click() {
  std::uint32_t unused = 0;
  (void)App().machine.shell.Run("netsh int tcp set global autotuninglevel=disable", false, WindowStyle::Hidden, &unused);
  Message("Windows Vista TCP Autotuning has been disabled.", MsgIcon::Information);
}

}  // namespace bt::tweaks
