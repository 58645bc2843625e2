/*
 * Runs the disk cleaner page. Command22_Click clears the results and runs SearchDrive on the
 * chosen drive's root. Its hooks add one list row per match and refresh the counters; work_.Tick
 * decides whether the search continues. Command25_Click takes a copy of the rows and sends the
 * ticked ones to the Recycle Bin behind a progress window. Both handlers hold work_'s run, so only
 * one search or delete runs at a time. Select All and Unselect All do nothing while either runs.
 */
#include "cleaner/frm_diskcleaner.h"

#include <vector>

#include "kit/drive_list.h"
#include "kit/frm_progress.h"
#include "platform/number_text.h"
#include "ui/layout.h"

namespace bt::cleaner {

// For example "c:\a.tmp" passes the check, while "c:", "\\server\share\x" and "c:\*.tmp" are
// refused without reaching the shell.
bool MoveToRecycleBin(Shell& shell, std::string_view path, bool noConfirm) {
  // Only a full path: anything else would reach whatever the shell makes of it.
  if (path.size() < 4 || path[1] != ':' || path[2] != '\\' || path.find_first_of("*?") != std::string_view::npos)
    return false;
  std::uint32_t flags = kFofAllowUndo;
  // Without noConfirm only the undo flag is given, so the shell may show its own dialogs.
  if (noConfirm) flags |= kFofNoConfirmation | kFofNoErrorUi;
  return shell.DeleteFiles(path, flags) == 0;
}

// The widening to 64 bits keeps the +5 from wrapping near the top of the 32-bit range. For example
// 1234 ms gives 123 hundredths, shown as "1.23  seconds", and 1235 ms gives 124.
std::string SearchTimeText(std::uint32_t milliseconds, const NumberFormat& format) {
  // Hundredths, the half rounded up.
  return TwoDecimals((static_cast<std::uint64_t>(milliseconds) + 5) / 10, format, true) + "  seconds";
}

FrmDiskCleaner::FrmDiskCleaner(AppContext& app)
    : Page(app, kName, "Disk Cleaner"), work_(*this, TickCountOf(app.machine.facts)) {
  icon = "brisktune";
  Control& frame = Add(ControlKind::Frame, "Frame1");
  frame.caption = "Disk Cleaner";
  Control& drive = Add(ControlKind::DriveList, "Drive1");
  drive.width = 3000;
  Control& sub = Add(ControlKind::CheckBox, "Check15");
  sub.caption = "Search SubFolders";
  // Search SubFolders starts ticked.
  sub.value = 1;
  Control& prefetch = Add(ControlKind::CheckBox, "Check9", 0);
  prefetch.caption = "Remove Prefetch Files";

  // Binds the button's Click to a member handler and returns the control so that it can be placed
  // in a layout row.
  auto button = [this](const char* name, const char* caption, void (FrmDiskCleaner::*click)()) {
    Control& b = Add(ControlKind::Button, name);
    b.caption = caption;
    b.events["Click"] = [this, click] { (this->*click)(); };
    return &b;
  };
  Control* begin = button("Command22", "Begin Search", &FrmDiskCleaner::Command22_Click);
  Control* stop = button("cmdStop", "Stop Search", &FrmDiskCleaner::cmdStop_Click);
  // Stop Search can only be used while a search holds the run.
  stop->enabled = false;
  Control* all = button("Command23", "Select All", &FrmDiskCleaner::Command23_Click);
  Control* none = button("Command24", "Unselect All", &FrmDiskCleaner::Command24_Click);
  Control* del = button("Command25", "Delete Selected Files", &FrmDiskCleaner::Command25_Click);

  // Each result is a label and text box pair, which forms one row of the results group.
  auto result = [this](const char* label, const char* labelCaption, const char* box) {
    Control& l = Add(ControlKind::Label, label);
    l.caption = labelCaption;
    Control& t = Add(ControlKind::TextBox, box);
    t.width = 2400;
    return std::vector<Control*>{&l, &t};
  };
  std::vector<std::vector<Control*>> results = {result("Label1", "Files Scanned:", "Text4"),
                                                result("Label2", "Files Found:", "Text5"),
                                                result("Label3", "Search Time:", "Text6")};

  Control& list = Add(ControlKind::ListView, "ListView2");
  list.checkBoxes = true;
  list.columns = {"File"};
  list.columnWidths = {8400};
  list.width = 9000;
  list.height = 3600;

  Control& close = Add(ControlKind::Button, "Command1");
  close.caption = "Close This Window";
  close.events["Click"] = [this] { CloseWindow(); };

  std::vector<std::vector<Control*>> rows = {{&drive, &sub, &prefetch}, {begin, stop, all, none, del}};
  layout::PageLayout lay;
  lay.outer = &frame;
  lay.columns.resize(1);
  lay.columns[0].groups.push_back({nullptr, rows, false});
  lay.columns[0].groups.push_back({nullptr, results, true});
  lay.columns[0].groups.push_back({nullptr, {{&list}}, false});
  lay.buttons = {&close};
  layout::Arrange(*this, lay);
}

namespace {

// The root a drive list's text names ("c: [SYSTEM]" gives "c:\"). Nothing rather than
// "\", which Windows would take as the current drive's root.
std::string DriveRoot(const std::string& text) {
  // Only the first two characters count, so "c:" and "c: [SYSTEM]" both give "c:\", while "c"
  // gives nothing.
  if (text.size() < 2 || text[1] != ':') return {};
  return text.substr(0, 2) + "\\";
}

}  // namespace

// The drive list is filled before FitToScreen sizes the window.
void FrmDiskCleaner::Form_Load() {
  FillDriveList(Get("Drive1"), App().machine.files);
  FitToScreen();
}

void FrmDiskCleaner::Command22_Click() {
  LongWork::Run run = work_.Begin();
  if (!run) return;  // pressed again while a search or a delete runs
  Control& list = Get("ListView2");
  Control &scanned = Get("Text4"), &found = Get("Text5"), &time = Get("Text6");
  // The list, the three result boxes and counts_ are cleared, so the page and Counts() show only
  // this search.
  list.items.clear();
  scanned.text.clear(), found.text.clear(), time.text.clear();
  Get("Command22").enabled = false;
  Get("cmdStop").enabled = true;
  Changed();

  const std::string root = DriveRoot(Get("Drive1").text);
  const bool subfolders = Get("Check15").Checked();
  counts_ = {};
  SystemFacts& facts = App().machine.facts;
  // Because t1 - t0 is taken in unsigned 32-bit arithmetic, the time stays right across a wrap of
  // the tick count.
  const std::uint32_t t0 = facts.TickCount();
  // The model follows every entry; the screen follows at the work's repaints.
  SearchHooks hooks;
  // SearchDrive raises found before it calls match, so the text shows the count that includes this
  // path. The path serves as both the row's only cell and its key.
  hooks.match = [&](const std::string& path) {
    ListItem item;
    item.cells = {path};
    item.key = path;
    list.items.push_back(std::move(item));
    found.text = std::to_string(counts_.found);
  };
  // Called after every entry; the search ends the first time work_.Tick() returns false.
  hooks.keepGoing = [&] {
    scanned.text = std::to_string(counts_.scanned);
    return work_.Tick();
  };
  const bool finished = SearchDrive(App().machine.files, root, subfolders, patterns_, counts_, hooks);
  const std::uint32_t t1 = facts.TickCount();

  // Prefetch files are cleared only after a search that ran to its end: a stop asked for none.
  if (finished && Get("Check9", 0).Checked()) {
    ClearPrefetch(App().machine.files);
    Message("Prefetch files have been cleared!", MsgIcon::Information);
  }
  const NumberFormat format = facts.UserNumberFormat();
  // The final texts use the user's digit grouping, which the running to_string updates do not.
  scanned.text = GroupedNumber(counts_.scanned, format);
  found.text = GroupedNumber(counts_.found, format);
  time.text = SearchTimeText(t1 - t0, format);
  Get("Command22").enabled = true;
  Get("cmdStop").enabled = false;
  Changed();
}

// Ticks cannot change while a search or a delete holds the run.
void FrmDiskCleaner::TickAll(bool on) {
  if (work_.Running()) return;
  for (ListItem& item : Get("ListView2").items) item.ticked = on;
  Changed();
}
void FrmDiskCleaner::Command23_Click() { TickAll(true); }
void FrmDiskCleaner::Command24_Click() { TickAll(false); }

// No question is asked while a run is active. After a Yes, Begin may still refuse, and then
// nothing is deleted.
void FrmDiskCleaner::Command25_Click() {
  if (work_.Running()) return;
  if (Message("Are you sure you want to delete these files?", MsgIcon::Question, MsgButtons::YesNo) != MsgResult::Yes)
    return;
  LongWork::Run run = work_.Begin();
  if (!run) return;
  // The rows as they are now: the work lets messages run, and a click meanwhile may sort
  // or tick the list.
  const std::vector<ListItem> rows = Get("ListView2").items;
  // The progress window counts every row, ticked or not, because each row takes one Step.
  ProgressWindow progress = FrmProgress::Begin(App(), "Deleting Files", static_cast<int>(rows.size()), &work_);
  std::size_t done = 0;
  for (const ListItem& row : rows) {
    // Tick is asked before each row, so done is the number of rows handled when a stop ends the
    // loop.
    if (!work_.Tick()) break;
    progress.Step();
    // The result is not looked at: a row whose move failed still counts as done and leaves the
    // list.
    if (row.ticked) (void)MoveToRecycleBin(App().machine.shell, row.cells[0], true);
    ++done;
  }
  progress.Finish();
  // A delete stopped half-way keeps the rows it did not reach, so nothing is lost from view.
  std::vector<ListItem>& items = Get("ListView2").items;
  // For example, 10 rows stopped before the fourth give done = 3, and the last 7 rows stay,
  // unticked ones included. Those rows carry the ticks taken in the copy, not any clicks made
  // since.
  if (done == rows.size()) {
    items.clear();
  } else {
    std::vector<ListItem> left(rows.begin() + static_cast<std::ptrdiff_t>(done), rows.end());
    items = std::move(left);
  }
  Changed();
}

}  // namespace bt::cleaner
