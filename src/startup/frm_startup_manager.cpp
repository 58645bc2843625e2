/*
 * Lists, removes and adds the values of the Run and RunOnce registry keys, whose data name
 * programs to start. StartupLocations and ChosenLocation filter the same fixed table by whether
 * the host is 64-bit, a flag Form_Load stores before it fills the chooser, so the chooser's labels
 * and the lookup by its text agree. Picking a location rebuilds the list from that key's values,
 * with DisplayPath turning each value's data into the shown path. Removing deletes the ticked
 * rows' values from the chosen key in the same view, and adding writes one value after a series of
 * prompts.
 */
#include "startup/frm_startup_manager.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>

#include "kit/app.h"
#include "kit/restore_point.h"
#include "platform/registry_access.h"
#include "ui/layout.h"

namespace bt::startup {

namespace {

constexpr const char* kSelectKey = "Select a key:";
constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kRunOnceKey = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
// ProgramFilesDir is read from this key under HKLM to expand a leading %ProgramFiles% in the Path
// column.
constexpr const char* kCurrentVersionKey = "Software\\Microsoft\\Windows\\CurrentVersion";
// Value names longer than this end the listing, as the name buffer of the walk allows.
constexpr std::size_t kNameBuffer = 2000;

// In chooser order; each WOW64 row names the same key as the row above it but is read through the
// 32-bit registry view, and those rows are offered only on a 64-bit host.
constexpr StartupLocation kLocations[] = {
    {"HKCU/Run", Hive::CurrentUser, kRunKey, false},
    {"HKCU/RunOnce", Hive::CurrentUser, kRunOnceKey, false},
    {"HKLM/Run", Hive::LocalMachine, kRunKey, false},
    {"HKLM/Run (WOW64)", Hive::LocalMachine, kRunKey, true},
    {"HKLM/RunOnce", Hive::LocalMachine, kRunOnceKey, false},
    {"HKLM/RunOnce (WOW64)", Hive::LocalMachine, kRunOnceKey, true},
};

// Compares ASCII letters without case, casting to unsigned char so tolower never sees a negative
// value; an empty prefix matches any text.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// Swaps a leading variable for a folder: with folder C:\Win, %SystemRoot%\x.exe becomes
// C:\Win\x.exe; an empty folder or no match returns the text unchanged.
std::string ReplacePrefix(std::string_view text, std::string_view variable, std::string_view folder) {
  if (folder.empty() || !StartsWithNoCase(text, variable)) return std::string(text);
  return std::string(folder) + std::string(text.substr(variable.size()));
}

// A folder read through a fixed buffer comes back with trailing NULs when it is missing.
std::string CutAtNul(std::string text) {
  if (std::size_t p = text.find('\0'); p != std::string::npos) text.resize(p);
  return text;
}

}  // namespace

std::vector<StartupLocation> StartupLocations(bool host64) {
  std::vector<StartupLocation> out;
  for (const StartupLocation& l : kLocations)
    if (host64 || !l.wow64) out.push_back(l);
  return out;
}

std::string DisplayPath(std::string_view data, std::string_view programFiles, std::string_view windowsFolder) {
  std::string path(data);
  // A quoted program path: drop its two quotes and keep whatever follows them whole.
  if (!path.empty() && path.front() == '"') {
    // Example: "C:\App\a.exe" /s becomes C:\App\a.exe /s; a quote that is never closed is simply
    // dropped, leaving the rest as it was.
    std::size_t close = path.find('"', 1);
    if (close == std::string::npos)
      path.erase(0, 1);
    else
      path = path.substr(1, close - 1) + path.substr(close + 1);
  }
  // Each replacement applies only at the very start, and the %SystemRoot% check sees the text
  // after any %ProgramFiles% replacement.
  path = ReplacePrefix(path, "%programfiles%", programFiles);
  return ReplacePrefix(path, "%systemroot%", windowsFolder);
}

// Builds the controls and binds each Click to a lambda that calls back into this page; the list is
// 11100 wide, 600 more than the two column widths Form_Load sets.
FrmStartupManager::FrmStartupManager(AppContext& app) : Page(app, kName, "Startup Manager") {
  icon = "brisktune";
  Control& frame = Add(ControlKind::Frame, "Frame1");
  frame.caption = "Startup Manager";
  Control& combo = Add(ControlKind::ComboBox, "Combo4");
  combo_ = &combo;
  combo.width = 3000;
  combo.events["Click"] = [this] { Combo4_Click(); };
  Control& list = Add(ControlKind::ListView, "ListView1");
  list_ = &list;
  list.checkBoxes = true;
  list.width = 10500 + 600;
  list.height = 4800;
  Control& remove = Add(ControlKind::Button, "Command44");
  remove.caption = "Remove Checked Entries";
  remove.events["Click"] = [this] { Command44_Click(); };
  Control& add = Add(ControlKind::Button, "Command7");
  add.caption = "Add Items To Startup";
  add.events["Click"] = [this] { Command7_Click(); };
  Control& close = Add(ControlKind::Button, "Command1");
  close.caption = "Close This Window";
  close.events["Click"] = [this] { CloseWindow(); };

  layout::PageLayout lay;
  lay.columns.resize(1);
  lay.columns[0].groups.push_back({&frame, {{&combo}, {&list}}, false});
  lay.buttons = {&remove, &add, &close};
  layout::Arrange(*this, lay);
}

void FrmStartupManager::Form_Load() {
  // Must come before the chooser is filled: both StartupLocations here and ChosenLocation later
  // drop the WOW64 rows when it is false.
  host64_ = IsHost64Bit(App().machine.facts);
  Control& combo = *combo_;
  combo.entries = {kSelectKey};
  for (const StartupLocation& l : StartupLocations(host64_)) combo.entries.push_back(l.label);
  combo.listIndex = 0;
  combo.text = kSelectKey;

  Control& list = *list_;
  list.columns = {"Name", "Path"};
  list.columnWidths = {3500, 7000};
  list.columnToolTips = {"Name of the Registry Value", "Path to the executable"};
  FitToScreen();
}

// Looks the chooser's text up in the full table, skipping WOW64 rows on a 32-bit host as
// StartupLocations does; the prompt or any unknown text gives nullptr.
const StartupLocation* FrmStartupManager::ChosenLocation() {
  const std::string& label = combo_->text;
  for (const StartupLocation& l : kLocations)
    if (label == l.label && (host64_ || !l.wow64)) return &l;
  return nullptr;
}

void FrmStartupManager::Combo4_Click() {
  const StartupLocation* loc = ChosenLocation();
  if (loc == nullptr) return;  // "Select a key:" lists nothing and leaves the list as it is
  ListLocation(*loc);
}

void FrmStartupManager::ListLocation(const StartupLocation& loc) {
  AppContext& app = App();
  Control& list = *list_;
  // Cleared first, so a key that cannot be opened leaves the list empty rather than showing the
  // previous location's rows.
  list.items.clear();
  // The 32-bit view is reached with the plain masks, for this listing only.
  const RegistryView view32 = RegistryView::For(false);
  // WOW64 rows on a 64-bit host use the 32-bit view; every other row uses the session's view.
  const RegistryView& view = loc.wow64 && host64_ ? view32 : app.session.registryView;
  RegistryAccess reg(app.machine.registry, view);

  const std::string windowsFolder = CutAtNul(app.machine.files.WindowsFolder());
  RegStringRead pf = reg.ReadRegStringEx(Hive::LocalMachine, kCurrentVersionKey, "ProgramFilesDir");
  // A value that could not be read whole leaves programFiles empty, and DisplayPath then keeps
  // %ProgramFiles% as written.
  const std::string programFiles = pf.Whole() ? pf.text : std::string();

  OpenedKey key = reg.OpenForRead(loc.hive, loc.key);
  if (key.IsOpen()) {
    // The names come from an enumeration of the key by hive and path, while each value's data is
    // read through the key opened above.
    for (const RegEnumValue& v :
         reg.EnumRegValues(loc.hive, loc.key, kNameBuffer, std::numeric_limits<std::size_t>::max())) {
      RegStringRead data = key.ReadString(v.name);
      // Data too long for the 255-byte buffer cannot be read: its path shows empty.
      std::string path = data.Whole() ? DisplayPath(data.text, programFiles, windowsFolder) : std::string();
      ListItem item;
      item.cells = {v.name, path};
      item.key = v.name;  // the value this row removes, wherever a sort puts it
      list.items.push_back(std::move(item));
    }
  }
  Changed();
}

// Asks Yes/No/Cancel: Cancel sets *cancelled so the removal stops, No goes on without a restore
// point, Yes makes one and goes on.
void FrmStartupManager::OfferRestorePoint(bool* cancelled) {
  AppContext& app = App();
  MsgResult r = Message(
      "It is recommended that you set a restore point before removing registry entries.  Would you like to set a "
      "restore point?",
      MsgIcon::Question, MsgButtons::YesNoCancel);
  *cancelled = r == MsgResult::Cancel;
  if (r != MsgResult::Yes) return;
  MakeRestorePoint(app, "Removal of RegOpenKeyEx objects");
}

void FrmStartupManager::Command44_Click() {
  AppContext& app = App();
  Control& list = *list_;
  if (!list.items.empty()) {
    bool cancelled = false;
    OfferRestorePoint(&cancelled);
    if (cancelled) return;
  }
  const StartupLocation* loc = ChosenLocation();
  if (loc == nullptr) return;
  const RegistryView view32 = RegistryView::For(false);
  const RegistryView& view = loc->wow64 && host64_ ? view32 : app.session.registryView;
  RegistryAccess reg(app.machine.registry, view);
  OpenedKey key = reg.OpenForWrite(loc->hive, loc->key);
  // An entry whose value could not be deleted stays listed (and ticked): it still starts.
  std::vector<ListItem> kept;
  for (ListItem& item : list.items) {
    if (item.ticked) {
      Status s = key.DeleteValue(item.key);
      // A value already gone counts as removed, so its row is dropped like a deleted one.
      if (s == kOk || s == kFileNotFound) continue;
    }
    kept.push_back(std::move(item));
  }
  list.items = std::move(kept);
  Changed();
}

// Prompts in order for a value name, a program file, every user or the current user, and Run or
// RunOnce; cancelling any prompt, or an empty file choice, ends without writing.
void FrmStartupManager::Command7_Click() {
  AppContext& app = App();
  std::optional<std::string> name =
      app.ui.InputBox("Type a description for this item", "Enter Description:", "Description");
  if (!name) return;
  std::optional<std::string> file =
      app.ui.FileOpen("Add Items To Startup", "Programs (*.exe)|*.exe|All files (*.*)|*.*");
  if (!file || file->empty()) return;
  MsgResult everyUser = Message("Do you want this item to start for every user on this computer?",
                                MsgIcon::Question, MsgButtons::YesNoCancel, kAppTitle, true);
  if (everyUser == MsgResult::Cancel) return;
  MsgResult repeat =
      Message("Do you want this item to startup more than one time?", MsgIcon::Question, MsgButtons::YesNoCancel);
  if (repeat == MsgResult::Cancel) return;

  // Yes to every user writes under HKLM, No under HKCU; Yes to more than once uses Run, No uses
  // RunOnce.
  const Hive hive = everyUser == MsgResult::Yes ? Hive::LocalMachine : Hive::CurrentUser;
  const char* path = repeat == MsgResult::Yes ? kRunKey : kRunOnceKey;
  // A program path with blanks is stored quoted, so that Windows cannot start a program
  // named by its first words instead ("C:\Program.exe").
  std::string data = *file;
  // Example: C:\Program Files\App\a.exe is stored as "C:\Program Files\App\a.exe"; a path already
  // starting with a quote, or without blanks, is stored as chosen.
  if (data.find(' ') != std::string::npos && data.front() != '"') data = "\"" + data + "\"";

  // Run and RunOnce may be missing (a fresh profile has no RunOnce): create the key in the
  // view the listing shows rather than write nowhere.
  OpenedKey key = app.reg.OpenForWrite(hive, path);
  // Creation is tried only when opening failed because the key does not exist; after it succeeds
  // the key is opened again.
  if (!key.IsOpen() && key.OpenStatus() == kFileNotFound && app.reg.TryCreateRegKey(hive, path) == kOk)
    key = app.reg.OpenForWrite(hive, path);
  // When the key is still not open, the status from opening is what the error message reports.
  Status s = key.IsOpen() ? key.WriteString(*name, data) : key.OpenStatus();
  if (s == kOk)
    Message("Your item was added to the startup area of the registry.", MsgIcon::Information);
  else
    Message("Your item could not be added to the startup area of the registry (error " + std::to_string(s) + ").",
            MsgIcon::Exclamation);
}

}  // namespace bt::startup
