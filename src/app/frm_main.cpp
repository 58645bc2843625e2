#include "app/frm_main.h"

#include <algorithm>
#include <cmath>

#include "app/frm_about.h"
#include "app/frm_changepass.h"
#include "app/frm_createpass.h"
#include "app/frm_removepass.h"
#include "app/frm_sysrestore.h"
#include "app/frm_undo.h"
#include "kit/app.h"
#include "kit/restore_point.h"
#include "platform/common.h"
#include "platform/text.h"

namespace bt {

namespace {

using Opens = MainWidget::Opens;

constexpr const char* kCategoryCaptions[4] = {"Tweaks", "Maintenance", "Security", "Passwords"};
constexpr const char* kLabelFamilies[4] = {"Label4", "Label5", "Label6", "Label7"};

// Panel geometry, twips.
constexpr double kPanelLeft = 120, kPanelTop = 240, kPanelWidth = 5655, kPanelHeight = 3135;
constexpr double kCellWidth = 1885, kRowHeight = 1440;
constexpr int kColumns = 3;

// The resource monitor, top to bottom: the bar and its label.
struct BarRow {
  int bar;
  const char* label;
};
constexpr BarRow kBarRows[8] = {
    {6, "Total System RAM:"}, {0, "Used RAM:"},      {2, "Available RAM:"},      {3, "Free RAM:"},
    {7, "System PageFile Size:"}, {1, "Used Pagefile:"}, {4, "Available PageFile:"}, {5, "Free Pagefile:"},
};

std::string VersionText() {
  return std::string(kAppTitle) + " " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor);
}

// The shift the stored password goes through; nullopt where a character cannot be carried.
std::optional<std::string> Shift(std::string_view text, int by) {
  // Only blanks count as nothing; a tab or a NUL is a character like any other.
  if (text.find_first_not_of(' ') == std::string_view::npos) return std::string();
  if (!FitsAnsi(text)) return std::nullopt;
  std::string ansi = Utf8ToAnsi(text);
  for (char& ch : ansi) {
    int c = static_cast<unsigned char>(ch) + by;
    if (c < 0 || c > 255) return std::nullopt;
    ch = static_cast<char>(c);
  }
  return AnsiToUtf8(ansi);
}

std::string ShiftOrReport(AppContext& app, std::string_view text, int by, const char* procedure,
                          bool* failed) {
  std::optional<std::string> r = Shift(text, by);
  if (failed) *failed = !r.has_value();
  if (r) return *r;
  app.Message(std::string("Error 5 (Character code out of range) in procedure ") + procedure +
                  " of Form frmmain",
              MsgIcon::None, MsgButtons::Ok, kAppTitle);
  return std::string();
}

}  // namespace

const std::vector<MainWidget>& MainWidgets() {
  static const std::vector<MainWidget> widgets = {
      {0, "Auto Tuner", "Image4", 7, Opens::PageOverMain, "frmAutoTuner", "One Button Auto Tuner"},
      {0, "Performance", "Image4", 0, Opens::Page, "frmPerformance", "Performance Tweaks"},
      {0, "Performance II", "Image4", 1, Opens::Page, "frmPerformance2", "Performance II Tweaks"},
      {0, "Startup Manager", "Image4", 2, Opens::Page, "frmStartupManager", "Startup Manager"},
      {0, "Miscellaneous", "Image4", 8, Opens::Page, "frmMiscellaneous", "Miscellaneous Tweaks"},
      {0, "Shell Tweaks", "Image4", 9, Opens::Page, "frmShellTweaks", "Shell Tweaks"},
      {0, "More Tweaks", "Image4", 3, Opens::Page, "frmMoreTweaks", "More Tweaks"},
      {0, "Service Manager", "Image4", 10, Opens::Page, "frmServices", "Vista Service Manager"},
      {0, "Internet Explorer", "Image4", 4, Opens::Page, "frmIE", "Internet Explorer Tweaks"},
      {1, "Disk Usage", "Image5", 0, Opens::Page, "frmDiskUsage", "Disk Usage"},
      {1, "Disk Cleaner", "Image5", 1, Opens::Page, "frmDiskCleaner", "Disk Cleaner"},
      {1, "Shared DLL's", "Image5", 2, Opens::Page, "frmSharedDLLs", "Shared DLL's"},
      {1, "Shell Browser", "Image5", 3, Opens::Page, "frmShellBrowser", "Shell Browser"},
      {1, "Control Center", "Image5", 4, Opens::Page, "frmControl", "Control Center"},
      {1, "System Info", "Image5", 5, Opens::Page, "frmSystemInformation", "Brisktune Pro System Information"},
      {1, "Toolbox", "Image5", 6, Opens::Page, "frmToolBox", "Brisktune Pro ToolBox"},
      {1, "Restore Points", "Image5", 7, Opens::Page, "FRMsysRestore", "Creating System Restore Points"},
      {2, "Start Menu", "Image6", 0, Opens::Page, "frmStartMenu", "Start Menu & Taskbar"},
      {2, "System", "Image6", 1, Opens::Page, "frmSystem", "System"},
      {2, "Desktop && Explorer", "Image6", 2, Opens::Page, "frmDesktop", "Desktop and Explorer Tweaks"},
      {2, "Control Panel", "Image6", 3, Opens::Page, "frmControlPanel", "Control Panel Tweaks"},
      {2, "Login", "Image6", 4, Opens::Page, "frmLoginAuth", "Login and Authentication Tweaks"},
      {2, "UAC", "Image6", 8, Opens::Page, "frmUAC", "Vista User Account Control Center"},
      {2, "Firewall Control", "Image6", 6, Opens::Page, "frmFirewall", "Windows Vista Firewall Control Center"},
      {2, "ZevevArarod", "Image6", 7, Opens::Page, "frmLockDown", "Brisktune Pro ZevevArarod"},
      {3, "Create Password", "Image7", 0, Opens::CreatePassword, "", ""},
      {3, "Change Password", "Image7", 1, Opens::ChangePassword, "", ""},
      {3, "Remove Password", "Image7", 2, Opens::RemovePassword, "", ""},
      {3, "About Brisktune Pro", "Image7", 3, Opens::About, "frmAbout", "About Brisktune Pro"},
  };
  return widgets;
}

FrmMain::FrmMain(AppContext& app)
    : Page(app, kName, VersionText(), Return::Nowhere) {
  Build();
}

FrmMain::~FrmMain() = default;

void FrmMain::Build() {
  width = 9705;
  height = 7080;
  icon = "brisktune";

  Control& header = Add(ControlKind::Label, "Label21");
  header_ = &header;
  header.caption = caption;
  header.Place(240, 120, 6135, 495);
  header.fontSize = 18;

  Control& web = Add(ControlKind::Picture, "Picture");
  web.picture = "holmcraft_logo";
  web.toolTip = kMakerWebPage;
  web.Place(6480, 60, 2880, 615);
  web.events["Click"] = [this] { Picture_Click(); };

  // Category chooser.
  Control& chooser = Add(ControlKind::Frame, "Frame1");
  chooser.caption = "Select a Category:";
  chooser.Place(240, 720, 6135, 1335);
  for (int i = 0; i < 4; ++i) {
    Control& img = Add(ControlKind::Image, "Image3", i);
    img.container = "Frame1";
    img.caption = kCategoryCaptions[i];
    img.picture = std::string("category_") + kCategoryCaptions[i];
    img.Place(240 + i * 1470 + 375, 240, 720, 720);
    img.events["Click"] = [this, i] { Image3_Click(i); };
    Control& lbl = Add(ControlKind::Label, "Label3", i);
    lbl.container = "Frame1";
    lbl.caption = kCategoryCaptions[i];
    lbl.alignment = 2;
    lbl.Place(240 + i * 1470, 1000, 1470, 255);
  }

  // Widget frame with one panel per category and the scroll bar beside them.
  Control& frame = Add(ControlKind::Frame, "Frame54");
  widgetFrame_ = &frame;
  frame.caption = kWidgetFrameCaptions[0];
  frame.Place(240, 2160, 6135, 3495);
  int perCategory[4] = {0, 0, 0, 0};
  for (const MainWidget& w : MainWidgets()) ++perCategory[w.category];
  for (int c = 0; c < 4; ++c) {
    Control& panel = Add(ControlKind::Picture, kPanels[c]);
    panels_[c] = &panel;
    panel.container = "Frame54";
    panel.Place(kPanelLeft, kPanelTop, kPanelWidth, kPanelHeight);
    Control& inner = Add(ControlKind::Picture, kInnerPanels[c]);
    innerPanels_[c] = &inner;
    inner.container = kPanels[c];
    int rows = (perCategory[c] + kColumns - 1) / kColumns;
    inner.left = 0, inner.top = 0, inner.width = kPanelWidth;
    // The Passwords panel is not scrolled: its inner panel is exactly the panel.
    inner.height = c == 3 ? kPanelHeight : std::max(kPanelHeight + 240, rows * kRowHeight + 240);
  }
  int slot[4] = {0, 0, 0, 0};
  for (const MainWidget& w : MainWidgets()) {
    int k = slot[w.category]++;
    double cellLeft = (k % kColumns) * kCellWidth, rowTop = (k / kColumns) * kRowHeight + 120;
    Control& img = Add(ControlKind::Image, w.image, w.index);
    img.container = kInnerPanels[w.category];
    img.caption = w.caption;
    img.picture = std::string("widget_") + w.image + "_" + std::to_string(w.index);
    img.Place(cellLeft + (kCellWidth - 720) / 2, rowTop, 720, 720);
    const MainWidget* wp = &w;
    img.events["Click"] = [this, wp] { Widget_Click(*wp); };
    Control& lbl = Add(ControlKind::Label, kLabelFamilies[w.category], w.index);
    lbl.container = kInnerPanels[w.category];
    lbl.caption = w.caption;
    lbl.alignment = 2;
    lbl.Place(cellLeft + 60, rowTop + 780, kCellWidth - 120, 435);
  }
  Control& scroll = Add(ControlKind::ScrollBar, "VScroll1");
  scrollBar_ = &scroll;
  scroll.container = "Frame54";
  scroll.min = 0, scroll.max = 100, scroll.smallChange = 10, scroll.largeChange = 10;
  scroll.Place(kPanelLeft + kPanelWidth + 45, kPanelTop, 255, kPanelHeight);
  scroll.events["Change"] = [this] { VScroll1_Change(); };

  // Resource monitor.
  Control& monitor = Add(ControlKind::Frame, "Frame2");
  monitor.caption = "System Resource Monitor";
  monitor.Place(6480, 720, 2880, 4935);
  for (int row = 0; row < 8; ++row) {
    const BarRow& r = kBarRows[row];
    Control& lbl = Add(ControlKind::Label, "Label2", r.bar);
    lbl.container = "Frame2";
    lbl.caption = r.label;
    lbl.Place(120, 270 + row * 570, 2640, 225);
    Control& bar = Add(ControlKind::ProgressBar, "ProgressBar1", r.bar);
    bars_[r.bar] = &bar;
    bar.container = "Frame2";
    bar.min = 0, bar.max = 100, bar.value = 0;
    bar.Place(120, lbl.top + 240, 2640, 255);
  }
  Control& timer = Add(ControlKind::Timer, "Timer1");
  timer_ = &timer;
  timer.container = "Frame2";
  timer.interval = 1000;
  timer.value = 0;
  timer.events["Timer"] = [this] { Timer1_Timer(); };

  Control& sounds = Add(ControlKind::CheckBox, "Check1");
  sounds_ = &sounds;
  sounds.caption = "Disable Clicking Sound";
  sounds.toolTip = "Enables or Disables the clicking sound when using Brisktune Pro";
  sounds.Place(240, 5820, 3015, 255);
  sounds.events["Click"] = [this] { Check1_Click(); };

  Control& help = Add(ControlKind::Image, "Image2");
  help.picture = "help";
  help.toolTip = "Click Here for Help";
  help.Place(8880, 5760, 480, 480);
  help.events["Click"] = [this] { ShowHelp(); };

  // Menus, after the widgets so that a widget's caption finds the widget first.
  auto menu = [this](const char* name, const char* cap, const char* parent, std::function<void()> fn) {
    Control& m = Add(ControlKind::Menu, name);
    m.caption = cap;
    m.menuParent = parent;
    if (fn) m.events["Click"] = std::move(fn);
  };
  menu("mnuFile", "File", "", nullptr);
  menu("mnuCreatePassword", "Create Password", "File", [this] { CreatePassword(); });
  menu("mnuChangePassword", "Change Password", "File", [this] { ChangePassword(); });
  menu("mnuRemovePassword", "Remove Password", "File", [this] { RemovePassword(); });
  menu("mnuCreateRestorePoint", "Create Restore Point", "File", [this] { CreateRestorePoint(); });
  menu("mnuUndoChanges", "Undo Changes...", "File", [this] { App().forms.Show<FrmUndoChanges>(this); });
  menu("mnuExit", "Exit", "File", [this] { Exit(); });
  menu("mnuHelpMenu", "Help", "", nullptr);
  menu("mnuHelp", "Help", "Help", [this] { ShowHelp(); });
  menu("mnuAbout", "About", "Help", [this] { ShowAbout(); });
}

void FrmMain::Form_Load() {
  AppContext& app = App();
  Session& s = app.session;
  // Every step runs whatever the one before it did.
  caption = VersionText();
  header_->caption = VersionText();
  widgetFrame_->caption = kWidgetFrameCaptions[0];

  SetCheck1(app.reg.ReadRegDword(Hive::LocalMachine, kSettingsKey, "SoundsEnabled") == 2);

  std::string ie = app.reg.ReadRegString(Hive::LocalMachine, "Software\\Microsoft\\Internet Explorer", "Version");
  s.ieMajorVersion = (!ie.empty() && ie[0] >= '0' && ie[0] <= '9') ? ie[0] - '0' : 0;

  for (int c = 0; c < 4; ++c) {
    Control& panel = *panels_[c];
    panel.Place(kPanelLeft, kPanelTop, kPanelWidth, kPanelHeight);
    panel.visible = panel.enabled = c == 0;
  }
  scrollBar_->visible = true;

  s.restartPending = false;
  timer_->value = 1;

  RestorePointQuestion();

  FitToScreen();
  s.mainWindowReady = true;
}

void FrmMain::RestorePointQuestion() {
  AppContext& app = App();
  if (app.reg.ReadRegDword(Hive::CurrentUser, kSettingsKey, "RestorSet") == 1) return;
  MsgResult r = app.Message(
      "It is recommended that you set a restore point before using Brisktune.  Would you like to set a restore point?",
      MsgIcon::Question, MsgButtons::YesNo, kAppTitle);
  app.reg.WriteRegDword(Hive::CurrentUser, kSettingsKey, "RestorSet", 1);
  if (r != MsgResult::Yes) return;
  // The restore window must not bring this window up while it is still loading.
  app.session.mainWindowReady = false;
  MakeRestorePoint(app);
}

void FrmMain::Form_Unload() {
  AppContext& app = App();
  timer_->value = 0;
  if (app.session.restartPending) {
    app.ArmDialogColors();
    app.machine.shell.RestartDialog(app.ui.WindowHandle(*this), "", 6);
  }
  // The program ends with its main window, pages loaded without showing included.
  app.forms.UnloadAll();
}

void FrmMain::PlayClick(const char* file) {
  if (App().session.soundsOff) return;
  App().machine.sound.PlayAsync(App().ProgramFile(file));
}

void FrmMain::SetCheck1(bool ticked) {
  Control& c = *sounds_;
  int v = ticked ? 1 : 0;
  if (c.value == v) return;
  // Like a click: setting the box runs its handler when the state changes.
  c.value = v;
  Check1_Click();
}

void FrmMain::Check1_Click() {
  AppContext& app = App();
  bool off = sounds_->Checked();
  app.reg.WriteRegDword(Hive::LocalMachine, kSettingsKey, "SoundsEnabled", off ? 2 : 1);
  app.session.soundsOff = off;
}

void FrmMain::Image3_Click(int index) {
  if (index < 0 || index > 3) return;
  PlayClick("click1.wav");
  if (index < 3) scrollbarSelect_ = index;
  for (int c = 0; c < 4; ++c) {
    Control& panel = *panels_[c];
    panel.visible = panel.enabled = c == index;
  }
  Control& scroll = *scrollBar_;
  if (index < 3) {
    scroll.visible = true;
    scroll.value = scroll_[index];
    VScroll1_Change();
  } else {
    scroll.visible = false;
  }
  widgetFrame_->caption = kWidgetFrameCaptions[index];
  Changed();
}

void FrmMain::VScroll1_Change() {
  int sel = scrollbarSelect_;
  Control& panel = *panels_[sel];
  Control& inner = *innerPanels_[sel];
  int value = scrollBar_->value;
  inner.top = -((inner.height - panel.height) * value / 100.0);
  scroll_[sel] = value;
  Changed();
}

void FrmMain::MouseWheel(int /*mouseKeys*/, int rotation, int /*xPos*/, int /*yPos*/) {
  Control& scroll = *scrollBar_;
  int v = rotation < 1 ? std::min(scroll.value + scroll.largeChange, scroll.max)
                       : std::max(scroll.value - scroll.largeChange, scroll.min);
  scroll.value = v;
  VScroll1_Change();
}

void FrmMain::Widget_Click(const MainWidget& w) {
  AppContext& app = App();
  PlayClick("click2.wav");
  switch (w.opens) {
    case Opens::CreatePassword: CreatePassword(); return;
    case Opens::ChangePassword: ChangePassword(); return;
    case Opens::RemovePassword: RemovePassword(); return;
    case Opens::PageOverMain: app.forms.Show(w.window, this); return;
    case Opens::Page:
    case Opens::About:
      app.forms.Hide(*this);
      app.forms.Show(w.window, this);
      return;
  }
}

void FrmMain::CreatePassword() {
  AppContext& app = App();
  if (app.reg.ReadRegDword(Hive::LocalMachine, kSettingsKey, "Password Set") == 1)
    app.Message("A password is already set", MsgIcon::Information, MsgButtons::Ok, kAppTitle);
  else
    app.forms.Show<FrmCreatePass>(this);
}

void FrmMain::ChangePassword() {
  AppContext& app = App();
  if (app.reg.ReadRegDword(Hive::LocalMachine, kSettingsKey, "Password Set") == 1)
    app.forms.Show<FrmChangePass>(this);
  else
    app.Message("A password needs to be set in order to change it", MsgIcon::Information, MsgButtons::Ok, kAppTitle);
}

void FrmMain::RemovePassword() {
  AppContext& app = App();
  if (app.reg.ReadRegDword(Hive::LocalMachine, kSettingsKey, "Password Set") == 1)
    app.forms.Show<FrmRemovePass>(this);
  else
    app.Message("A there is no password to remove!", MsgIcon::Information, MsgButtons::Ok, kAppTitle);
}

void FrmMain::CreateRestorePoint() { App().forms.Show<FrmSysRestore>(this); }

void FrmMain::ShowHelp() {
  if (!help_) help_ = std::make_unique<HtmlHelp>(App());
  help_->CHMFile = App().ProgramFile("brisktune.chm");
  help_->HHDisplayContents(nullptr);
}

void FrmMain::ShowAbout() { App().forms.Show<FrmAbout>(); }

void FrmMain::Exit() { App().forms.Close(*this); }

void FrmMain::Picture_Click() { App().machine.shell.Open(kMakerWebPage, "", "", WindowStyle::Normal); }

void FrmMain::Timer1_Timer() {
  std::optional<MemoryStatus> m = App().machine.facts.Memory();
  if (!m) return;  // the next tick tries again
  long long totalRam = EvenMebibytes(m->totalPhys), availRam = EvenMebibytes(m->availPhys);
  long long totalPf = EvenMebibytes(m->totalPageFile), availPf = EvenMebibytes(m->availPageFile);
  auto set = [this](int bar, long long max, long long value, std::optional<std::string> text) {
    Control& b = *bars_[bar];
    // A bar refuses a maximum of nothing and a value beyond its range; that step is skipped.
    if (max > 0) {
      b.max = static_cast<int>(std::min<long long>(max, 0x7fffffff));
      if (value >= b.min && value <= b.max) b.value = static_cast<int>(value);
    }
    if (text) b.caption = *text;
  };
  auto mb = [](long long n) { return std::optional<std::string>(std::to_string(n) + " MB"); };
  auto percent = [](long long part, long long whole) -> std::optional<std::string> {
    if (whole == 0) return std::nullopt;
    return std::to_string(static_cast<long long>(std::floor(part * 100.0 / whole))) + "% Free";
  };
  set(6, totalRam, totalRam, mb(totalRam));
  set(0, totalRam, totalRam - availRam, mb(totalRam - availRam));
  set(2, totalRam, availRam, mb(availRam));
  set(3, totalRam, availRam, percent(availRam, totalRam));
  set(7, totalPf, totalPf, mb(totalPf));
  set(1, totalPf, totalPf - availPf, mb(totalPf - availPf));
  set(4, totalPf, availPf, mb(availPf));
  set(5, totalPf, availPf, percent(availPf, totalPf));
  Changed();
}

std::string FrmMain::Encrypt(AppContext& app, std::string_view text, bool* failed) {
  return ShiftOrReport(app, text, +10, "Encrypt", failed);
}

std::string FrmMain::Decrypt(AppContext& app, std::string_view text, bool* failed) {
  return ShiftOrReport(app, text, -10, "Decrypt", failed);
}

}  // namespace bt
