#include "shellbrowser/frm_shellbrowser.h"

#include <algorithm>

#include "kit/app.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "ui/layout.h"

namespace bt::shellbrowser {

namespace {

// The wait cursor while the shell is asked, off again however the step ends.
class WaitCursor {
 public:
  explicit WaitCursor(Ui& ui) : ui_(ui) { ui_.SetWaitCursor(true); }
  ~WaitCursor() { ui_.SetWaitCursor(false); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  Ui& ui_;
};

// A file's size as the shell's view gives it: whole kilobytes, rounded up.
std::string SizeText(std::uint64_t bytes) { return std::to_string((bytes + 1023) / 1024) + " KB"; }

}  // namespace

FrmShellBrowser::FrmShellBrowser(AppContext& app) : Page(app, kName, "Shell Browser") {
  icon = "brisktune";
  Control& frame = Add(ControlKind::Frame, "Frame1");
  frame.caption = "Shell Browser";
  Control& combo = Add(ControlKind::ComboBox, "cboShellFolders");
  combo_ = &combo;
  combo.width = 3600;
  combo.events["Click"] = [this] { cboShellFolders_Click(); };
  Control& back = Add(ControlKind::Button, "Command33");
  back.caption = "<";
  back.toolTip = "Back";
  back.width = 495;
  back.events["Click"] = [this] { Command33_Click(); };
  Control& forward = Add(ControlKind::Button, "Command34");
  forward.caption = ">";
  forward.toolTip = "Forward";
  forward.width = 495;
  forward.events["Click"] = [this] { Command34_Click(); };
  Control& view = Add(ControlKind::ListView, "ShellBrowser");
  view_ = &view;
  view.width = 9600;
  view.height = 4800;
  Control& label = Add(ControlKind::Label, "Label20");
  label_ = &label;
  label.width = 9600;
  Control& close = Add(ControlKind::Button, "Command1");
  close.caption = "Close This Window";
  close.events["Click"] = [this] { CloseWindow(); };

  layout::PageLayout lay;
  lay.columns.resize(1);
  lay.columns[0].groups.push_back({&frame, {{&back, &forward, &combo}, {&view}, {&label}}, false});
  lay.buttons = {&close};
  layout::Arrange(*this, lay);
}

void FrmShellBrowser::Form_Load() {
  FitToScreen();
  Control& combo = *combo_;
  combo.entries.clear();
  for (const SpecialFolderEntry& f : kSpecialFolders) combo.entries.push_back(f.caption);
  view_->columns = {"Name", "Type", "Size"};
  view_->columnWidths = {5400, 2100, 1500};
  combo.listIndex = 0;
  combo.text = combo.entries[0];
  cboShellFolders_Click();
}

std::string FrmShellBrowser::PathText(int csidl, std::string_view path) {
  if (!path.empty()) return std::string(path);
  // Numbers above 21 came with later shells, which an old one does not know.
  return csidl > 21 ? kNoPathUnknownNumber : kNoPath;
}

void FrmShellBrowser::cboShellFolders_Click() {
  int index = combo_->listIndex;
  if (index < 0 || index >= static_cast<int>(std::size(kSpecialFolders))) return;
  const int csidl = kSpecialFolders[index].csidl;
  label_->caption.clear();
  Changed();
  App().ui.DoEvents();
  if (!Show(csidl)) return;
  // A new folder ends the way forward; the folder shown already is not recorded twice.
  bool same = at_ >= 0 && history_[static_cast<std::size_t>(at_)] == csidl;
  if (!same) {
    history_.resize(static_cast<std::size_t>(at_ + 1));
    history_.push_back(csidl);
    ++at_;
  }
}

void FrmShellBrowser::Command33_Click() {
  if (at_ < 0) return;  // nothing shown yet
  // With the view hidden (a folder this system lacks) Back brings back the folder shown
  // before it; otherwise the one before that.
  if (view_->visible) {
    if (at_ == 0) return;
    --at_;
  }
  Show(history_[static_cast<std::size_t>(at_)]);
}

void FrmShellBrowser::Command34_Click() {
  if (at_ + 1 >= static_cast<int>(history_.size())) return;  // nothing ahead
  ++at_;
  Show(history_[static_cast<std::size_t>(at_)]);
}

bool FrmShellBrowser::Show(int csidl) {
  WaitCursor wait(App().ui);
  SpecialFolderPlace place = App().machine.shell.LocateSpecialFolder(csidl);
  if (!place.exists) {
    label_->caption = kAbsent;
    view_->visible = false;
    Changed();
    return false;
  }
  view_->shellFolder = csidl;
  FillView(place.path);
  view_->visible = true;
  label_->caption = PathText(csidl, place.path);
  Changed();
  return true;
}

void FrmShellBrowser::FillView(const std::string& path) {
  Control& view = *view_;
  view.items.clear();
  view.sortColumn = -1;
  if (path.empty()) return;  // a virtual folder: only the shell's own view shows its items
  std::vector<FileEntry> entries;
  std::string pattern = path;
  if (pattern.back() != '\\') pattern += '\\';
  pattern += '*';
  if (App().machine.files.Find(pattern, &entries) != kOk) return;  // shown empty, as it can be read
  // Folders first, then files, each by name; hidden items as the shell's view hides them.
  std::stable_sort(entries.begin(), entries.end(), [](const FileEntry& a, const FileEntry& b) {
    if (a.IsDirectory() != b.IsDirectory()) return a.IsDirectory();
    return CompareCells(a.name, b.name) < 0;
  });
  for (const FileEntry& e : entries) {
    if (e.name == "." || e.name == ".." || (e.attributes & kAttrHidden) != 0) continue;
    ListItem item;
    item.cells = {e.name, e.IsDirectory() ? "File folder" : "File", e.IsDirectory() ? "" : SizeText(e.size)};
    item.key = path + (path.back() == '\\' ? "" : "\\") + e.name;
    view.items.push_back(std::move(item));
  }
}

}  // namespace bt::shellbrowser
