/*
 * Builds a one-column firewall page: a frame holding a two-column list of authorised applications,
 * and buttons to add a program, remove the selected rows and close. On load the list is filled
 * from the machine's firewall, and the state of the MpsSvc service decides whether the list and
 * the add and remove buttons can be used. Adding and removing each go through the firewall object,
 * then the list is rebuilt from what the firewall reports, so the rows show the firewall's state
 * after each change.
 */
#include "security/frm_firewall.h"

#include <optional>
#include <vector>

#include "kit/app.h"
#include "platform/firewall.h"
#include "ui/layout.h"

namespace bt::security {

namespace {

constexpr const char* kCaption = "Windows Vista Firewall Control Center";

// The file's name without its folder, as the file dialog's title gives it.
std::string FileTitle(const std::string& path) {
  // Either separator counts; with none the whole path is the title, e.g. "C:\\Apps\\tool.exe"
  // gives "tool.exe".
  std::size_t p = path.find_last_of("\\/");
  return p == std::string::npos ? path : path.substr(p + 1);
}

}  // namespace

FrmFirewall::FrmFirewall(AppContext& app) : Page(app, kName, kCaption) {
  icon = "brisktune";
  Control& frame = Add(ControlKind::Frame, "Frame1");
  frame.caption = kCaption;
  Control& list = Add(ControlKind::ListView, "ListView1");
  list_ = &list;
  // Wide enough for the two column widths set in Form_Load, 3000 + 5000, with 600 to spare.
  list.width = 8000 + 600;
  list.height = 4800;
  Control& add = Add(ControlKind::Button, "Command70");
  add.caption = "Add Application to Firewall";
  add.events["Click"] = [this] { Command70_Click(); };
  Control& remove = Add(ControlKind::Button, "Command69");
  remove.caption = "Remove Selected Applications";
  remove.events["Click"] = [this] { Command69_Click(); };
  Control& close = Add(ControlKind::Button, "Command1");
  close.caption = "Close This Window";
  close.events["Click"] = [this] { CloseWindow(); };

  layout::PageLayout lay;
  lay.columns.resize(1);
  lay.columns[0].groups.push_back({&frame, {{&list}}, false});
  lay.buttons = {&add, &remove, &close};
  layout::Arrange(*this, lay);
}

void FrmFirewall::Form_Load() {
  Control& list = *list_;
  // Hidden while its columns are redefined, then shown again before the rows are filled.
  list.visible = false;
  list.columns = {"Application Name", "Application Path"};
  list.columnWidths = {3000, 5000};
  list.visible = true;
  RefreshFirewallList();
  CheckFirewallService();
  FitToScreen();
}

void FrmFirewall::RefreshFirewallList() {
  // Cleared first, so a refresh after a failed read leaves no rows from an earlier read.
  list_->items.clear();
  std::vector<FirewallApp> apps;
  // The list stays empty when the firewall cannot be read.
  if (Succeeded(App().machine.firewall.List(&apps)))
    for (const FirewallApp& a : apps) AddFirewallRow(a.name, a.path);
  Changed();
}

void FrmFirewall::AddFirewallRow(const std::string& name, const std::string& path) {
  ListItem item;
  item.cells = {name, path};
  item.key = path;  // what Remove Selected Applications removes
  list_->items.push_back(std::move(item));
}

void FrmFirewall::CheckFirewallService() {
  ctlService1().ServiceName = "MpsSvc";
  // Only the exact text "Started" counts as running; any other answer disables the list and both
  // buttons.
  const bool running = ctlService1().QueryService() == "Started";
  for (const char* name : {"ListView1", "Command70", "Command69"}) Get(name).enabled = running;
  Changed();
  if (!running)
    Message("Windows Firewall / Internet Connection Sharing (ICS) Service is not running.  Firewall controls have "
            "been disabled.",
            MsgIcon::Critical);
}

void FrmFirewall::Command70_Click() {
  AppContext& app = App();
  app.ArmDialogColors();
  std::optional<std::string> file = app.ui.FileOpen("", "");
  // A cancelled dialog names no program: there is nothing to add.
  if (file && !file->empty()) {
    // Enabled for any IP version (2), every remote address and all networks (scope 0).
    const FirewallApp entry{FileTitle(*file), *file, true, 2, std::string("*"), 0};
    (void)app.machine.firewall.Add(entry);
  }
  RefreshFirewallList();
}

void FrmFirewall::Command69_Click() { RemoveSelectedApplications(); }

void FrmFirewall::RemoveSelectedApplications() {
  std::vector<std::string> paths;
  // Rows are matched by their key, the path set in AddFirewallRow, and the list is rebuilt once
  // after all removals.
  for (const ListItem& item : list_->items)
    if (item.selected) paths.push_back(item.key);
  for (const std::string& path : paths) (void)App().machine.firewall.Remove(path);
  RefreshFirewallList();
}

}  // namespace bt::security
