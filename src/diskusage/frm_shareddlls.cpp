/*
 * Finds and removes SharedDlls registry values whose named file is gone. SharedDllMissing decides
 * for each value name. Command11_Click enumerates the names under the local-machine key within one
 * LongWork run and fills List1 with the missing ones. Command31_Click deletes exactly the names in
 * List1, so that list is the only hand-off between search and removal.
 */
#include "diskusage/frm_shareddlls.h"

#include <cctype>
#include <limits>
#include <string>
#include <vector>

#include "kit/restore_point.h"
#include "ui/layout.h"

namespace bt::diskusage {

namespace {

constexpr const char* kSharedDllsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls";
constexpr std::size_t kNameBuffer = 2000;
constexpr const char* kInvalidFound = "Total invalid Dll's Found:  ";
constexpr const char* kSearched = "Total Entries Searched:  ";
constexpr Status kDirectoryInvalid = 267;  // a file where a folder was named
constexpr Status kBadPathname = 161;

// "C:\..." or "\\server\share\...": a path that names its drive.
bool IsFullPath(std::string_view p) {
  // "C:\x.dll" and "\\srv\share\x.dll" are full; "x.dll" and "C:x.dll" are not.
  if (p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' && p[2] == '\\') return true;
  return p.size() > 2 && p[0] == '\\' && p[1] == '\\';
}

}  // namespace

bool SharedDllMissing(Files& files, std::string_view path) {
  // A name that is not a full path is reported missing, so it is listed for removal.
  if (!IsFullPath(path)) return true;
  std::uint32_t attributes = 0;
  switch (files.GetAttributes(path, &attributes)) {
    case kOk: return false;
    case kFileNotFound:
    case kPathNotFound:
    case kInvalidName:
    case kBadPathname:
    case kDirectoryInvalid: return true;
    default: return false;
  }
}

FrmSharedDLLs::FrmSharedDLLs(AppContext& app)
    : Page(app, kName, "Shared DLL's"), work_(*this, TickCountOf(app.machine.facts)) {
  icon = "brisktune";
  Control& frame = Add(ControlKind::Frame, "Frame1");
  frame.caption = "Shared DLL's";
  Control& searching = Add(ControlKind::Label, "Label9");
  searching.caption = "Searching:";
  Control& current = Add(ControlKind::Label, "Label10");
  current.width = 7200;
  Control& invalid = Add(ControlKind::Label, "Label11");
  invalid.caption = "Invalid DLL's:";
  Control& list = Add(ControlKind::ListBox, "List1");
  list.width = 8400;
  list.height = 3600;
  Control& found = Add(ControlKind::Label, "Label13");
  found.caption = kInvalidFound;
  found.width = 3600;
  Control& searched = Add(ControlKind::Label, "Label14");
  searched.caption = kSearched;
  searched.width = 3600;
  Control& search = Add(ControlKind::Button, "Command11");
  search.caption = "Search For Invalid DLL's";
  search.events["Click"] = [this] { Command11_Click(); };
  Control& remove = Add(ControlKind::Button, "Command31");
  remove.caption = "Remove Invalid Entries Above";
  remove.events["Click"] = [this] { Command31_Click(); };
  Control& close = Add(ControlKind::Button, "Command1");
  close.caption = "Close This Window";
  close.events["Click"] = [this] { CloseWindow(); };

  layout::PageLayout lay;
  lay.columns.resize(1);
  lay.columns[0].groups.push_back(
      {&frame, {{&searching}, {&current}, {&invalid}, {&list}, {&found, &searched}, {&search, &remove}}, false});
  lay.buttons = {&close};
  layout::Arrange(*this, lay);
}

void FrmSharedDLLs::Command11_Click() {
  LongWork::Run run = work_.Begin();
  if (!run) return;  // pressed again while searching
  AppContext& app = App();
  Control& list = Get("List1");
  Control& current = Get("Label10");
  // Emptied before the key is tried, so a failed open leaves the list empty and the totals of an
  // earlier search still showing.
  list.entries.clear();
  list.listIndex = -1;
  Changed();
  long searched = 0, invalid = 0;
  // The key opened here only tests that it can be read; it is not kept.
  if (!app.reg.OpenForRead(Hive::LocalMachine, kSharedDllsKey).IsOpen()) {
    Message("Cannot open key");
    return;
  }
  // Only the names are asked for: the data is never read.
  for (const RegEnumValue& v : app.reg.EnumRegValues(Hive::LocalMachine, kSharedDllsKey, kNameBuffer,
                                                     std::numeric_limits<std::size_t>::max())) {
    // A stop ends the enumeration but still falls through to "Finished Searching!" and the counts
    // reached so far.
    if (!work_.Tick()) break;
    ++searched;
    if (SharedDllMissing(app.machine.files, v.name)) {
      list.entries.push_back(v.name);
      ++invalid;
    }
    current.caption = v.name;
    Changed();
  }
  current.caption = "Finished Searching!";
  Get("Label13").caption = kInvalidFound + std::to_string(invalid);
  Get("Label14").caption = kSearched + std::to_string(searched);
  Changed();
}

void FrmSharedDLLs::Command31_Click() {
  if (work_.Running()) return;  // the list is still being filled
  AppContext& app = App();
  Control& list = Get("List1");
  if (list.entries.empty()) {
    Message("There isn't any invalid DLL's to remove", MsgIcon::Critical);
    return;
  }
  MsgResult r = Message(
      "It is recommended that you set a restore point before removing registry entries.  Would you like to set a "
      "restore point?",
      MsgIcon::Question, MsgButtons::YesNoCancel);
  // No goes on to remove without a restore point; only Cancel aborts.
  if (r == MsgResult::Cancel) return;
  if (r == MsgResult::Yes) MakeRestorePoint(app, "Removal of invalid shared dll's");

  // Opened once for all deletes. If it could not be opened, each name gets the open status as its
  // failure and stays listed.
  OpenedKey key = app.reg.OpenForWrite(Hive::LocalMachine, kSharedDllsKey);
  // An entry that could not be removed stays listed, and the user is told so rather
  // than told that all went well.
  std::vector<std::string> kept;
  Status failure = kOk;
  for (const std::string& name : list.entries) {
    Status s = key.IsOpen() ? key.DeleteValue(name) : key.OpenStatus();
    // A value already gone counts as removed.
    if (s == kOk || s == kFileNotFound) continue;
    kept.push_back(name);
    // Only the last failing status reaches the message: with three listed and one failing, it
    // begins "1 of the invalid".
    failure = s;
  }
  list.entries = std::move(kept);
  // The kept names form a new list, so the old selection index is dropped.
  list.listIndex = -1;
  Changed();
  if (list.entries.empty())
    Message("Invalid Shared DLL Registry Entries have been removed.", MsgIcon::Information);
  else
    Message(std::to_string(list.entries.size()) + " of the invalid Shared DLL Registry Entries could not be removed "
                "(error " + std::to_string(failure) + ").  They are still listed above.",
            MsgIcon::Exclamation);
}

}  // namespace bt::diskusage
