/*
 * Builds and runs the service manager page: a check-box list of services on the left, and query,
 * action, preset and close buttons on the right. Queries refill the list from the known service
 * table by the state each service reports. Actions walk a copy of the list and call the shared
 * service control for each ticked row. Actions and presets go through work_, which allows one run
 * at a time and lets a close end it; Query does nothing while a run is going on.
 */
#include "services/frm_services.h"

#include "kit/frm_progress.h"
#include "services/service_table.h"
#include "ui/layout.h"

namespace bt::services {

FrmServices::FrmServices(AppContext& app)
    : Page(app, kName, "Vista Service Manager"), work_(*this, TickCountOf(app.machine.facts)) {
  icon = "brisktune";
  Control& list = Add(ControlKind::ListView, "ListView1");
  list_ = &list;
  list.checkBoxes = true;
  list.columns = {"Service"};
  list.columnWidths = {4800};
  list.width = 5400;
  list.height = 5400;

  Control& serviceFrame = Add(ControlKind::Frame, "Frame1");
  serviceFrame.caption = "Windows Vista Services";
  Control& presetFrame = Add(ControlKind::Frame, "Frame2");
  presetFrame.caption = "Services AutoTuner";

  // Each button's Click calls the given member function on this page through the
  // pointer-to-member. The returned pointer feeds the layout rows below.
  auto button = [this](const char* name, const char* caption, const char* tip, void (FrmServices::*click)()) {
    Control& b = Add(ControlKind::Button, name);
    b.caption = caption;
    b.toolTip = tip;
    b.events["Click"] = [this, click] { (this->*click)(); };
    return &b;
  };
  std::vector<std::vector<Control*>> serviceRows = {
      {button("Command12", "Query Running Services", "Check which services are running.",
              &FrmServices::Command12_Click)},
      {button("Command17", "Query Stopped Services", "Check which  services are not running",
              &FrmServices::Command17_Click)},
      {button("Command13", "Stop Selected Services", "Stop selected running services that are listed to your left.",
              &FrmServices::Command13_Click)},
      {button("Command14", "Stop and Disable Selected Services",
              "Stop and disables selected running services.  Recommended instead of just using stop selected "
              "services.",
              &FrmServices::Command14_Click)},
      {button("Command16", "Set To Manual", "Select all services listed on your left", &FrmServices::Command16_Click)},
      {button("Command18", "Start Selected Services", "Start selected stopped services that are listed to your left.",
              &FrmServices::Command18_Click)},
  };
  Control* safe = button("Command68", "Safe", "", &FrmServices::Command68_Click);
  Control* power = button("Command67", "Power User", "", &FrmServices::Command67_Click);
  Control* bare = button("Command66", "Bare Bones", "", &FrmServices::Command66_Click);
  Control* standard = button("Command65", "Default", "", &FrmServices::Command65_Click);
  Control& hint = Add(ControlKind::Label, "Label1");
  hint.caption = "Clicking on a button above will give an explanation about what each one does.";
  hint.width = 3600;
  hint.height = 480;
  Control& close = Add(ControlKind::Button, "Command1");
  close.caption = "Close This Window";
  close.events["Click"] = [this] { CloseWindow(); };

  layout::PageLayout lay;
  lay.columns.resize(2);
  // The left column holds only the list. The right column holds the two frames, with the presets
  // as two rows of two buttons and the hint under them.
  lay.columns[0].groups.push_back({nullptr, {{&list}}, false});
  lay.columns[1].groups.push_back({&serviceFrame, serviceRows, true});
  lay.columns[1].groups.push_back({&presetFrame, {{safe, power}, {bare, standard}, {&hint}}, true});
  lay.buttons = {&close};
  layout::Arrange(*this, lay);
}

void FrmServices::Command12_Click() { Query("Started"); }
void FrmServices::Command17_Click() { Query("Stopped"); }
void FrmServices::Command13_Click() { ActOnTicked("Stopping services...", Calls::Stop); }
void FrmServices::Command14_Click() { ActOnTicked("Stopping services...", Calls::StopAndDisable); }
void FrmServices::Command16_Click() { ActOnTicked("Changing to manual...", Calls::StopAndManual); }
void FrmServices::Command18_Click() { ActOnTicked("Starting services...", Calls::AutoAndStart); }

void FrmServices::EmptyList() {
  list_->items.clear();
  Changed();
}

void FrmServices::Query(std::string_view stateText) {
  // The list is what a running operation walks: it stays as it is until the run ends.
  if (work_.Running()) return;
  Control& list = *list_;
  list.items.clear();
  ServiceControl& sc = ctlService1();
  // Each known service is named on the one shared service control before QueryService is called. A
  // service is kept only if its reply equals stateText exactly, "Started" or "Stopped".
  for (const KnownService& s : KnownServiceTable()) {
    sc.ServiceName = std::string(s.keyName);
    if (sc.QueryService() != stateText) continue;
    ListItem item;
    item.cells = {std::string(s.displayName)};
    item.key = std::string(s.keyName);  // the row names its service, wherever a sort puts it
    list.items.push_back(std::move(item));
  }
  Changed();
}

void FrmServices::ActOnTicked(std::string_view progressText, Calls calls) {
  LongWork::Run run = work_.Begin();
  if (!run) return;  // pressed while a run goes on: starts nothing
  // The rows as they are now, each with its own service: the work lets messages run,
  // and a click on the header meanwhile may sort the list.
  const std::vector<ListItem> snapshot = list_->items;
  // count covers every row, ticked or not, because Step runs for each row before the ticked check;
  // after a full pass the bar reaches its end.
  const int count = static_cast<int>(snapshot.size());
  ProgressWindow progress = FrmProgress::Begin(App(), progressText, count, &work_);
  ServiceControl& sc = ctlService1();
  for (const ListItem& row : snapshot) {
    // A false Tick ends the loop early and leaves the remaining rows untouched; Finish below still
    // runs.
    if (!work_.Tick()) break;
    progress.Step();
    if (!row.ticked) continue;
    sc.ServiceName = row.key;
    switch (calls) {
      case Calls::Stop: sc.StopService(); break;
      case Calls::StopAndDisable:
        sc.StopService();
        // Start types are numbers: 4 disabled, 3 manual, 2 automatic. The stop comes before the
        // type change, and when starting, the type is set before the start.
        sc.SetStartType(4);
        break;
      case Calls::StopAndManual:
        sc.StopService();
        sc.SetStartType(3);
        break;
      case Calls::AutoAndStart:
        sc.SetStartType(2);
        sc.StartService();
        break;
    }
  }
  progress.Finish();
  // Set after every run except a plain Stop, even one that ticked nothing or ended early.
  if (calls != Calls::Stop) App().session.restartPending = true;
}

bool FrmServices::ApplyPreset(PresetId id) {
  // Hands the preset code the shared control, the work gate and EmptyList, which it can call to
  // clear the list.
  return services::ApplyPreset(App(), id, ctlService1(), [this] { EmptyList(); }, work_);
}

}  // namespace bt::services
