#include "app/frm_sysrestore.h"

#include <memory>
#include <vector>

#include "kit/app.h"
#include "platform/common.h"

namespace bt {

namespace {

constexpr const char* kOptionCaptions[4] = {"Application Install", "Application Uninstall",
                                            "Device Driver Install", "Modify Settings"};
constexpr const char* kOptionInfo[4] = {
    "Use the Application Install Option whenever you Install Software on your computer.  Many programs set "
    "System Restore Points with this option when they are successfully installed.  These options are just for "
    "Windows reference when restoring the computer.",
    "Use the Application Uninstall Option whenever you Uninstall Software on your computer.  Many programs set "
    "System Restore Points with this option when they are successfully uninstalled.  These options are just for "
    "Windows reference when restoring the computer.",
    "Use the Device Driver Install Option whenever you install new drivers for your hardware.  Some programs will "
    "use this whenever it updates or installs drivers on your system.  These options are for Windows reference "
    "when restoring the computer.",
    "Use the Modify Settings Option whenever settings (such as registry settings or control panel settings) are "
    "modified.  Some programs will use this whenever it modifies Windows settings on your system.  These options "
    "are for Windows reference when restoring the computer.",
};

}  // namespace

FrmSysRestore::FrmSysRestore(AppContext& app)
    : RestorePointWindow(app, kName, "Creating System Restore Points", Return::Nowhere),
      ctlService2_(app.machine.services),
      work_(*this, TickCountOf(app.machine.facts)) {
  width = 7560;
  height = 6720;

  Control& pic = Add(ControlKind::Image, "Image1");
  pic.picture = "restore";
  pic.Place(120, 120, 720, 720);

  Control& title = Add(ControlKind::Label, "lblTitle");
  title.caption = "Before creating a System Restore Point, please give it a name:";
  title.Place(960, 120, 6375, 255);
  Control& name = Add(ControlKind::TextBox, "txtRPName");
  name_ = &name;
  name.text = "Brisktune settings change";
  name.Place(960, 420, 6375, 315);

  Control& opts = Add(ControlKind::Label, "lblOptions");
  opts.caption = "Set Restore Point Type:";
  opts.Place(120, 960, 3000, 255);
  for (int i = 0; i < 4; ++i) {
    Control& o = Add(ControlKind::OptionButton, "OptRP", i);
    options_[i] = &o;
    o.caption = kOptionCaptions[i];
    o.Place(240, 1260 + i * 330, 2655, 285);
    o.events["Click"] = [this, i] { OptRP_Click(i); };
  }
  Control& info = Add(ControlKind::Frame, "frameInfo");
  info.caption = "Restore Point Type Information ";
  info.Place(3120, 960, 4215, 1935);
  Control& infoText = Add(ControlKind::Label, "lblInfo");
  info_ = &infoText;
  infoText.container = "frameInfo";
  infoText.multiLine = true;
  infoText.Place(120, 240, 3975, 1575);

  Control& create = Add(ControlKind::Button, "CmdCreate");
  create.caption = "Create System Restore Point";
  create.toolTip = "Create a System Restore Point";
  create.Place(120, 3000, 7215, 495);
  create.events["Click"] = [this] { CmdCreate_Click(); };

  Control& listLabel = Add(ControlKind::Label, "lblListPoints");
  listLabel.caption = "List all System Restore Points:";
  listLabel.Place(120, 3600, 3000, 255);
  Control& list = Add(ControlKind::ListBox, "ListPoints");
  points_ = &list;
  list.Place(120, 3900, 7215, 1620);
  Control& listButton = Add(ControlKind::Button, "cmdListPoints");
  listButton.caption = "List System Restore Points";
  listButton.toolTip =
      "Lists restore points created on this computer.  (Will not work if system restore or WMI are disabled)";
  listButton.Place(120, 5640, 3495, 495);
  listButton.events["Click"] = [this] { cmdListPoints_Click(); };

  Control& cancel = Add(ControlKind::Button, "Command1");
  cancel.caption = "Cancel";
  cancel.Place(5835, 5640, 1500, 495);
  cancel.events["Click"] = [this] { Command1_Click(); };
}

void FrmSysRestore::Form_Load() {
  createFailed_ = false;
  options_[3]->value = 1;
  OptRP_Click(3);
  optSel_ = 12;
  CheckWMI();
  FitToScreen();
}

void FrmSysRestore::Form_Unload() {
  if (App().session.mainWindowReady) ShowMainWindowAgain(App());
}

void FrmSysRestore::CreateNamed(std::string_view name) {
  if (!name.empty()) name_->text = std::string(name);
  CmdCreate_Click();
}

void FrmSysRestore::OptRP_Click(int index) {
  if (index < 0 || index > 3) return;
  for (int i = 0; i < 4; ++i) options_[i]->value = i == index ? 1 : 0;
  info_->caption = kOptionInfo[index];
  optSel_ = kTypes[index];
  Changed();
}

void FrmSysRestore::CmdCreate_Click() {
  if (work_.Running()) return;  // pressed again while the point is being made
  AppContext& app = App();
  std::string name = name_->text;
  if (name.empty()) {
    app.Message("Error: You must specify a name for the system restore point before you can create it.",
                MsgIcon::None, MsgButtons::Ok, "Error! No Name Specified:");
  } else {
    Create_Restore(name, optSel_);
    if (createFailed_)
      app.Message("System Restore Point (" + name + ") was not created!", MsgIcon::None, MsgButtons::Ok, kAppTitle);
    else
      app.Message("System Restore Point (" + name + ") created successfully!", MsgIcon::None, MsgButtons::Ok,
                  kAppTitle);
  }
  app.forms.Close(*this);
}

void FrmSysRestore::Create_Restore(const std::string& rpName, std::int16_t rpType) {
  AppContext& app = App();
  ctlService2_.ServiceName = "VSS";
  std::string state = ctlService2_.QueryService();
  if (state == "Disabled") {
    app.Message("The Volume Shadow Copy service is disabled! Please enable the service and try again.",
                MsgIcon::Critical, MsgButtons::Ok, kAppTitle);
    createFailed_ = true;
    return;
  }
  if (state == "Stopped") {
    app.Message("The Volume Shadow Copy service is stopped! Please start the service and try again.",
                MsgIcon::Critical, MsgButtons::Ok, kAppTitle);
    createFailed_ = true;
    return;
  }
  HResult hr = kE_Fail;
  bool refused = false;
  {
    // The wait cursor for the call, put back however it ends.
    LongWork::Run run = work_.Begin();
    if (!run) {
      createFailed_ = true;
      return;
    }
    std::unique_ptr<WmiConnection> conn;
    hr = app.machine.wmi.Connect(kSystemRestoreMoniker, &conn);
    if (Succeeded(hr) && conn) {
      WmiArgs args = {{"Description", rpName},
                      {"RestorePointType", static_cast<std::int64_t>(rpType)},
                      {"EventType", std::int64_t{100}}};
      WmiObject out;
      hr = conn->ExecMethod("SystemRestore", "CreateRestorePoint", args, &out);
      // Windows answers a refusal (System Restore off, too little space) with a non-zero
      // return value rather than an error.
      if (Succeeded(hr)) {
        if (auto rv = out.Get("ReturnValue"); rv && std::holds_alternative<std::int64_t>(*rv))
          refused = std::get<std::int64_t>(*rv) != 0;
      }
    } else if (Succeeded(hr)) {
      hr = kE_Fail;
    }
  }
  if (hr == kServiceDisabledHr) {
    app.Message(
        "Windows Mangagement Instrumentation service is disabled or not running.  Also, check to see if System "
        "Restore  Service is disabled or not running.",
        MsgIcon::Exclamation, MsgButtons::Ok, kAppTitle);
    createFailed_ = true;
  } else if (!Succeeded(hr) || refused) {
    // No restore point was made: never say it was.
    createFailed_ = true;
  }
}

void FrmSysRestore::cmdListPoints_Click() {
  points_->entries.clear();
  List_RestorePoints();
}

void FrmSysRestore::List_RestorePoints() {
  Control& list = *points_;
  std::unique_ptr<WmiConnection> conn;
  std::vector<WmiObject> points;
  if (Succeeded(App().machine.wmi.Connect(kRestoreNamespaceMoniker, &conn)) && conn) {
    if (!Succeeded(conn->InstancesOf("SystemRestore", &points))) points.clear();
  }
  for (const WmiObject& p : points) {
    std::optional<WmiValue> d = p.Get("Description");
    list.entries.push_back(d ? WmiValueToText(*d) : std::string());
  }
  if (list.entries.empty()) list.entries.push_back("No Restore Points Found");
  Changed();
}

void FrmSysRestore::Command1_Click() {
  createFailed_ = true;
  App().forms.Close(*this);
}

}  // namespace bt
