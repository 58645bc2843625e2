#include "tweaks/frm_shelltweaks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "kit/app.h"
#include "platform/registry_access.h"
#include "platform/wmi.h"
#include "ui/layout.h"

namespace bt::tweaks {

namespace {

constexpr const char* kWindowsUpdateServices[] = {"wuauserv", "wscsvc", "BITS"};

constexpr const char* kSearchHistory[] = {
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Search Assistant\\ACMru\\5001\\",
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Search Assistant\\ACMru\\5603\\",
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Search Assistant\\ACMru\\5604\\",
};

constexpr const char* kToolbarLayouts[] = {
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Toolbar\\Explorer\\ITBarLayout",
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Toolbar\\ShellBrowser\\ITBarLayout",
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Toolbar\\WebBrowser\\ITBarLayout",
};

struct Group {
  const char* frame;
  const char* caption;
  const char* label;
  const char* text;
  int column;
};

constexpr Group kGroups[] = {
    {"Frame1", "Windows Update", "Label1",
     "You can use this feature to start the services needed for Windows Update.  Then when done using Windows "
     "Update you can shut down those services with the push of a button.",
     0},
    {"Frame2", "Disable Performance Counters", "Label2",
     "With these two buttons below you will be able to disable or enable all registry based performance counters "
     "on your system.  Disabling them will free up additional resources",
     0},
    {"Frame3", "Clear Search History", "Label3",
     "The button below will clear out the search history on your computer.", 1},
    {"Frame4", "Clear Event Logs", "Label4", "This button below will clear out the event logs on your computer.", 1},
    {"Frame5", "Restore IE ToolBars", "Label5",
     "This feature returns Internet Explorer's toolbars back to it's default layout.", 1},
};

struct Button {
  const char* name;
  const char* caption;
  const char* frame;
  void (FrmShellTweaks::*click)();
};

constexpr Button kButtons[] = {
    {"Command45", "Start WU Services", "Frame1", &FrmShellTweaks::Command45_Click},
    {"Command46", "Stop WU Services", "Frame1", &FrmShellTweaks::Command46_Click},
    {"Command48", "Disable Performance Counters", "Frame2", &FrmShellTweaks::Command48_Click},
    {"Command49", "Enable Performance Counters", "Frame2", &FrmShellTweaks::Command49_Click},
    {"Command50", "Clear Search History", "Frame3", &FrmShellTweaks::Command50_Click},
    {"Command2", "Clear Event Logs", "Frame4", &FrmShellTweaks::Command2_Click},
    {"Command47", "Restore IE Toolbars", "Frame5", &FrmShellTweaks::Command47_Click},
};

constexpr double kTextWidth = 4800;

std::string Why(Status s) {
  if (s == kFileNotFound || s == kPathNotFound) return "the registry key is missing";
  if (s == kAccessDenied) return "access denied";
  return "error " + std::to_string(s);
}

std::string Hex(HResult hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
  return buf;
}

}  // namespace

FrmShellTweaks::FrmShellTweaks(AppContext& app) : Page(app, kName, "Shell Tweaks") {
  icon = "brisktune";
  Control& outer = Add(ControlKind::Frame, "Frame6");
  outer.caption = "Shell Tweaks";
  layout::PageLayout lay;
  lay.outer = &outer;
  lay.columns.resize(2);
  for (const Group& g : kGroups) {
    Control& frame = Add(ControlKind::Frame, g.frame);
    frame.caption = g.caption;
    Control& text = Add(ControlKind::Label, g.label);
    text.caption = g.text;
    // Long texts wrap within the group: as many lines as the text needs at this width.
    const double chars = static_cast<double>(std::string_view(g.text).size());
    const double lines = std::max(1.0, std::ceil(chars * layout::Metrics{}.charWidth * 0.8 / kTextWidth));
    text.width = kTextWidth;
    text.height = lines * layout::Metrics{}.rowHeight;
    layout::Group group{&frame, {{&text}, {}}, false};
    for (const Button& b : kButtons) {
      if (std::string_view(b.frame) != g.frame) continue;
      Control& c = Add(ControlKind::Button, b.name);
      c.caption = b.caption;
      c.events["Click"] = [this, click = b.click] { (this->*click)(); };
      group.rows[1].push_back(&c);
    }
    lay.columns[g.column].groups.push_back(group);
  }
  Control& close = Add(ControlKind::Button, "Command1");
  close.caption = "Close This Window";
  close.events["Click"] = [this] { CloseWindow(); };
  lay.buttons = {&close};
  layout::Arrange(*this, lay);
}

void FrmShellTweaks::WindowsUpdateServices(std::int32_t startType, bool start) {
  for (const char* service : kWindowsUpdateServices) {
    ctlService1().ServiceName = service;
    // The start type first: a service that refuses to stop still ends up disabled.
    ctlService1().SetStartType(startType);
    if (start) ctlService1().StartService();
    else ctlService1().StopService();
  }
}

void FrmShellTweaks::Command45_Click() {
  WindowsUpdateServices(2, true);
  MsgResult r = Message(
      "The services required by Windows Update have been started.  Would you like to go to the Windows Update "
      "website?",
      MsgIcon::Question, MsgButtons::YesNo, "Start Windows Update?");
  if (r != MsgResult::Yes) return;
  std::uint32_t unused = 0;
  (void)App().machine.shell.Run("wuapp.exe", false, WindowStyle::Normal, &unused);
}

void FrmShellTweaks::Command46_Click() {
  WindowsUpdateServices(4, false);
  Message("The services required by Windows Update have been stopped and disabled.", MsgIcon::Information);
}

void FrmShellTweaks::Command48_Click() {
  AppContext& app = App();
  Status s = app.reg.TryWriteRegDword(Hive::LocalMachine, kPerflibKey, kPerfValue, 1);
  // A switch that did not reach the registry is not announced, and needs no restart.
  if (s != kOk) {
    Message(std::string("The performance counters could not be disabled: ") + Why(s) + ".", MsgIcon::Exclamation);
    return;
  }
  if (!app.session.quietMode)
    Message("The performance counters have been disabled.  Changes will not take effect until you reboot.",
            MsgIcon::Information);
  app.session.restartPending = true;
}

void FrmShellTweaks::Command49_Click() {
  AppContext& app = App();
  Status s = app.reg.OpenForWrite(Hive::LocalMachine, kPerflibKey).DeleteValue(kPerfValue);
  // The value already absent: the counters are on, as asked.
  if (s != kOk && s != kFileNotFound) {
    Message(std::string("The performance counters could not be enabled: ") + Why(s) + ".", MsgIcon::Exclamation);
    return;
  }
  Message("The performance counters have been enabled.  Changes will not take effect until you reboot.",
          MsgIcon::Information);
  app.session.restartPending = true;
}

std::string FrmShellTweaks::DeleteAll(const char* const* paths, std::size_t count) {
  std::string failed;
  for (std::size_t i = 0; i < count; ++i) {
    Status s = RegDelete(App().reg, paths[i]);
    if (s == kOk || s == kFileNotFound || s == kPathNotFound) continue;  // gone, or never there
    failed += std::string("\r\n") + paths[i] + ": " + Why(s);
  }
  return failed;
}

void FrmShellTweaks::Command50_Click() {
  std::string failed = DeleteAll(kSearchHistory, std::size(kSearchHistory));
  if (failed.empty()) Message("The search history on your computer has been cleared.", MsgIcon::Information);
  else Message("The search history could not be cleared completely:" + failed, MsgIcon::Exclamation);
}

void FrmShellTweaks::Command2_Click() {
  AppContext& app = App();
  CheckWMI();
  std::string failed;
  std::unique_ptr<WmiConnection> wmi;
  std::vector<WmiObject> logs;
  if (HResult hr = app.machine.wmi.Connect(kEventLogMoniker, &wmi); hr != kS_OK) {
    failed = "\r\nWMI: " + Hex(hr);
  } else if (HResult q = wmi->ExecQuery("Select * from Win32_NTEventLogFile", &logs); q != kS_OK) {
    failed = "\r\nWin32_NTEventLogFile: " + Hex(q);
  }
  for (const WmiObject& log : logs) {
    WmiObject out;
    HResult hr = wmi->ExecMethod(log.Path(), "ClearEventLog", {}, &out);
    std::int64_t code = 0;
    if (auto v = out.Get("ReturnValue"); v && std::holds_alternative<std::int64_t>(*v)) code = std::get<std::int64_t>(*v);
    if (hr == kS_OK && code == 0) continue;
    auto name = log.Get("LogfileName");
    failed += "\r\n" + (name ? WmiValueToText(*name) : log.Path()) + ": " +
              (hr != kS_OK ? Hex(hr) : "error " + std::to_string(code));
  }
  // A log that kept its records is not reported as cleared.
  if (failed.empty()) Message("The event logs on your computer have been cleared.", MsgIcon::Information);
  else Message("The event logs on your computer could not all be cleared:" + failed, MsgIcon::Exclamation);
}

void FrmShellTweaks::Command47_Click() {
  std::string failed = DeleteAll(kToolbarLayouts, std::size(kToolbarLayouts));
  if (failed.empty()) Message("Explorer Toolbars have been restored.", MsgIcon::Information, MsgButtons::Ok, "Finished");
  else Message("Explorer Toolbars could not be restored completely:" + failed, MsgIcon::Exclamation);
}

}  // namespace bt::tweaks
