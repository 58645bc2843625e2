#include "app/frm_control.h"

#include "app/frm_main.h"
#include "kit/app.h"

namespace bt {

namespace {

struct Link {
  const char* caption;
  int index;  // -1: the Windows Update link
  const char* target;
};

// In the frame's visual order: four columns, rows top to bottom.
constexpr Link kLinks[] = {
    {"About Windows", 0, "winver.exe"},
    {"Disk Cleanup", 20, "cleanmgr.exe"},
    {"Internet Options", 11, "inetcpl.cpl"},
    {"Windows Features", 10, "OptionalFeatures.exe"},
    {"System Information", 1, "msinfo32.exe"},
    {"DirectX Diagnostics", 4, "dxdiag.exe"},
    {"System Configuration", 9, "msconfig.exe"},
    {"Task Manager", 3, "taskmgr.exe"},
    {"Remote Assistance", 18, "msra.exe"},
    {"System Restore", 17, "rstrui.exe"},
    {"Performance Monitor", 8, "perfmon.exe"},
    {"Programs", 14, "appwiz.cpl"},
    {"Computer Management", 16, "compmgmt.msc"},
    {"Windows Update", -1, "wuapp.exe"},
    {"Driver Verifier Manager", 7, "verifier.exe"},
    {"Create a self-extracting exe", 2, "iexpress.exe"},
    {"Event Viewer", 15, "eventvwr.exe"},
    {"System Properties", 12, "control.exe system"},
};

}  // namespace

FrmControl::FrmControl(AppContext& app) : Page(app, kName, "Control Center") {
  width = 9360;
  height = 3900;
  Control& frame = Add(ControlKind::Frame, "Frame1");
  frame.caption = "Windows Vista Control Center";
  frame.Place(120, 120, 9015, 2655);
  int k = 0;
  for (const Link& l : kLinks) {
    Control& c = l.index >= 0 ? Add(ControlKind::HyperLink, "HyperLink1", l.index) : Add(ControlKind::HyperLink, "HyperLink2");
    c.container = "Frame1";
    c.caption = l.caption;
    c.target = l.target;
    c.Place(240 + (k % 4) * 2190, 360 + (k / 4) * 450, 2070, 255);
    if (l.index >= 0) {
      int index = l.index;
      c.events["Click"] = [this, index] { HyperLink1_Click(index); };
    } else {
      c.events["Click"] = [this] { HyperLink2_Click(); };
    }
    ++k;
  }
  Control& close = Add(ControlKind::Button, "Command1");
  close.caption = "Close This Window";
  close.Place(7200, 2940, 1935, 435);
  close.events["Click"] = [this] { App().forms.Close(*this); };
}

void FrmControl::Form_Load() {
  FitToScreen();
  // The links follow the frame's (scaled) font.
  double font = Get("Frame1").fontSize;
  for (int i = 0; i <= 20; ++i)
    if (Control* link = Find("HyperLink1", i)) link->fontSize = font;
  Get("HyperLink2").fontSize = font;
}


void FrmControl::HyperLink1_Click(int index) {
  Control* link = Find("HyperLink1", index);
  if (link == nullptr) return;
  // "control.exe system": the program, then its argument.
  std::string_view target = link->target;
  size_t space = target.find(' ');
  std::string_view file = target.substr(0, space);
  std::string_view args = space == std::string_view::npos ? std::string_view() : target.substr(space + 1);
  App().machine.shell.Open(file, args, "", WindowStyle::Normal);
}

void FrmControl::HyperLink2_Click() {
  AppContext& app = App();
  for (const char* service : {"wuauserv", "wscsvc", "BITS"}) {
    ctlService1().ServiceName = service;
    ctlService1().SetStartType(2);
    ctlService1().StartService();
  }
  MsgResult r = app.Message(
      "The services required by Windows Update have been started.  Would you like to go to the Windows Update website?",
      MsgIcon::Question, MsgButtons::YesNo, "Start Windows Update?");
  if (r != MsgResult::Yes) return;
  std::uint32_t unused = 0;
  (void)app.machine.shell.Run("wuapp.exe", false, WindowStyle::Normal, &unused);
}

}  // namespace bt
