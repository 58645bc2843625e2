/*
 * Builds and drives the System Information window: a framed chooser, a two-column list and two
 * buttons. Choosing an entry in Combo5 looks its text up with FindCategory, runs Collect against
 * the machine's WMI and facts, and replaces the list's rows with the label and value of each
 * InfoRow. Form_Load fills the chooser, and only after that can a choice match a category.
 * Command15 writes the HTML report through WriteSystemReport and opens it with the shell only when
 * the write returned kOk.
 */
#include "sysinfo/frm_system_information.h"

#include "kit/app.h"
#include "platform/common.h"
#include "sysinfo/collectors.h"
#include "sysinfo/report.h"

namespace bt::sysinfo {

namespace {

// The chooser's entries after the prompt, in its order.
constexpr const char* kChooser[] = {
    "BIOS Information",
    "Computer BaseBoard Information",
    "Computer Fan Information",
    "Installed Hotfixes Information",
    "Modem Information",
    "Monitor Information",
    "On-Board Devices Information",
    "Operating System Information",
    "Physical Memory Configuration Information",
    "Plug and Play Devices",
    "Possible Video Resolution Information",
    "Processor Information",
    "Sound Card Information",
    "Start Menu Information",
    "Video Controller Information",
};

}  // namespace

// Frame39 holds the picture, the notice, the chooser and the list through their container field,
// while the two buttons sit outside it. Only the chooser and the two buttons get Click handlers.
FrmSystemInformation::FrmSystemInformation(AppContext& app)
    : Page(app, kName, "Brisktune Pro System Information") {
  icon = "brisktune";
  width = 9600;
  height = 7860;

  Control& frame = Add(ControlKind::Frame, "Frame39");
  frame.caption = "Brisktune System Information";
  frame.Place(120, 120, 9240, 6600);

  Control& picture = Add(ControlKind::Picture, "Picture2");
  picture.container = "Frame39";
  picture.picture = "widget_Image5_5";
  picture.Place(120, 300, 720, 720);

  Control& notice = Add(ControlKind::Label, "Label26");
  notice.container = "Frame39";
  notice.multiLine = true;
  notice.Place(960, 300, 8160, 840);

  Control& chooser = Add(ControlKind::ComboBox, "Combo5");
  chooser.container = "Frame39";
  chooser.Place(120, 1260, 9000, 315);
  chooser.events["Click"] = [this] { Combo5_Click(); };

  Control& list = Add(ControlKind::ListView, "ListView1");
  list.container = "Frame39";
  list.Place(120, 1680, 9000, 4800);

  Control& report = Add(ControlKind::Button, "Command15");
  report.caption = "View Report in Browser";
  report.Place(4800, 6840, 2460, 375);
  report.events["Click"] = [this] { Command15_Click(); };

  Control& close = Add(ControlKind::Button, "Command1");
  close.caption = "Close This Window";
  close.Place(7380, 6840, 1980, 375);
  close.events["Click"] = [this] { CloseWindow(); };
}

void FrmSystemInformation::Form_Load() {
  Get("Label26").caption = kWmiNotice;

  Control& chooser = Get("Combo5");
  chooser.entries = {kPrompt};
  chooser.entries.insert(chooser.entries.end(), std::begin(kChooser), std::end(kChooser));
  // Index and text both name the prompt, so the call below finds no category and leaves the still
  // empty list as it is.
  chooser.listIndex = 0;
  chooser.text = kPrompt;
  Combo5_Click();  // selecting the prompt is a choice like any other

  FitToScreen();
  Control& list = Get("ListView1");
  list.visible = false;
  list.columns = {"Description", "Value"};
  // These widths are taken after FitToScreen, so they follow the fitted width: a width of 9000
  // gives 3150 and 5760, leaving 90 of it unused.
  list.columnWidths = {static_cast<int>(list.width * 0.35), static_cast<int>(list.width * 0.64)};
  list.visible = true;
  Changed();
}

void FrmSystemInformation::Combo5_Click() {
  CheckWMI();
  const InfoCategory* category = FindCategory(Get("Combo5").text);
  if (category == nullptr) return;  // the prompt: the rows shown stay
  Control& list = Get("ListView1");
  // The old rows go before the query runs, with Changed after clearing and again after filling. A
  // failed query leaves only the rows Collect gives without data.
  list.items.clear();
  Changed();
  for (InfoRow& row : Collect(*category, {App().machine.wmi, App().machine.facts})) {
    ListItem item;
    item.cells = {std::move(row.label), std::move(row.value)};
    list.items.push_back(std::move(item));
  }
  Changed();
}

void FrmSystemInformation::Command15_Click() {
  AppContext& app = App();
  // The path is read here only to open the file and to name it in the message. WriteSystemReport
  // reads TEMP again for itself, and an empty path there gives kPathNotFound.
  const std::string path = ReportPath(app.machine.files);
  const Status written = WriteSystemReport(app.machine.files, {app.machine.wmi, app.machine.facts});
  if (written != kOk) {
    // Opening the path then would show an older report, or nothing, as if all went well.
    const std::string why = path.empty() ? std::string("the TEMP variable is not set")
                                         : path + ": " + DescribeStatus(written);
    Message("Brisktune could not write the system information report (" + why + ").", MsgIcon::Critical);
    return;
  }
  // Whether the browser came up is not ours to tell: the report is there either way.
  (void)app.machine.shell.Open(path, {}, "open", WindowStyle::Normal);
}

}  // namespace bt::sysinfo
