/*
 * Browses a drive's folders as a tree with sizes. Form_Load fills the drive list and takes the
 * user's decimal separator. Process Drive clears the tree, adds the root node and lists the root,
 * and each node click lists that node's folders. Every listing is one LongWork run. A node's key
 * is its folder's path relative to the drive root, so a key is all ShowFolderList needs to find
 * the folder.
 */
#include "diskusage/frm_diskusage.h"

#include <vector>

#include "diskusage/disk_usage.h"
#include "kit/drive_list.h"
#include "platform/common.h"
#include "ui/layout.h"

namespace bt::diskusage {

namespace {

constexpr const char* kRootKey = "main";
// A placeholder's key ends with this, and ShowFolderList ignores clicks on such keys.
constexpr const char* kNoneKey = "|NONE|HERE";
constexpr const char* kNoFolders = "No folders under this path!";
// The tree's images: a folder and an item.
constexpr int kFolderImage = 0;
constexpr int kPlaceholderImage = 1;

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

FrmDiskUsage::FrmDiskUsage(AppContext& app)
    : Page(app, kName, "Disk Usage"), work_(*this, TickCountOf(app.machine.facts)) {
  icon = "brisktune";
  Control& frame = Add(ControlKind::Frame, "Frame1");
  frame.caption = "Disk Usage";
  Control& intro = Add(ControlKind::Label, "Label1");
  intro.caption =
      "Brisktune's Disk Space Usage will help  you determine which directories on your hard drive are gobbling up "
      "all the space.";
  intro.width = 7200;
  intro.height = 480;
  Control& warning = Add(ControlKind::Label, "Label2");
  warning.caption = "Warning:  Some antivirus applications may detect this feature as a malicious script.";
  warning.width = 7200;
  Control& drive = Add(ControlKind::DriveList, "drvChoose");
  drive.width = 3000;
  Control& process = Add(ControlKind::Button, "cmdProcess");
  process.caption = "Process Drive";
  process.events["Click"] = [this] { cmdProcess_Click(); };
  Control& stop = Add(ControlKind::Button, "Command2");
  stop.caption = "Stop Processing Drive";
  stop.events["Click"] = [this] { Command2_Click(); };
  Control& tree = Add(ControlKind::TreeView, "trvDriveView");
  tree.width = 7200;
  tree.height = 4800;
  tree.events["NodeClick"] = [this] { trvDriveView_NodeClick(); };
  Control& close = Add(ControlKind::Button, "Command1");
  close.caption = "Close This Window";
  close.events["Click"] = [this] { Command1_Click(); };

  layout::PageLayout lay;
  lay.columns.resize(1);
  lay.columns[0].groups.push_back({&frame, {{&intro}, {&warning}, {&drive, &process, &stop}, {&tree}}, false});
  lay.buttons = {&close};
  layout::Arrange(*this, lay);
}

void FrmDiskUsage::Form_Load() {
  AppContext& app = App();
  FillDriveList(Get("drvChoose"), app.machine.files);
  const std::string sep =
      CutAtNul(app.reg.ReadRegString(Hive::CurrentUser, "Control Panel\\International", "sDecimal"));
  if (!sep.empty()) decimal_ = sep;
  FitToScreen();
}

bool FrmDiskUsage::Form_QueryUnload() {
  // Raised before the work is asked, so a running folder loop ends at its next check whatever
  // QueryClose answers.
  stopFlag_ = true;
  return work_.QueryClose();
}

std::string FrmDiskUsage::DriveRoot() {
  // The list's text starts "c:"; nothing rather than "\\", which Windows would take as the
  // current drive's root.
  const std::string& text = Get("drvChoose").text;
  // For "c: [SYSTEM]" the root is "c:\".
  if (text.size() < 2 || text[1] != ':') return {};
  return text.substr(0, 2) + "\\";
}

bool FrmDiskUsage::AddNode(const std::string& parentKey, const std::string& key, const std::string& text,
                           int image) {
  Control& tree = Get("trvDriveView");
  // A linear scan of every node. A node clicked a second time recounts its folders, but none of
  // them is added again, since their keys are already there.
  for (const TreeNode& n : tree.nodes)
    if (n.key == key) return false;
  TreeNode node;
  node.key = key;
  node.parentKey = parentKey;
  node.text = text;
  node.image = image;
  tree.nodes.push_back(std::move(node));
  Changed();
  return true;
}

void FrmDiskUsage::cmdProcess_Click() {
  // The tree is what a running listing adds to: it is rebuilt only once that has ended.
  if (work_.Running()) return;
  stopFlag_ = false;
  Control& tree = Get("trvDriveView");
  tree.nodes.clear();
  tree.selectedNode.clear();
  // Adding to the emptied tree cannot be refused, so back() is this root. Its text carries the
  // list's whole text, label included.
  AddNode("", kRootKey, "Contents of drive " + Get("drvChoose").text + "\\", kFolderImage);
  tree.nodes.back().expanded = true;
  ShowFolderList(DriveRoot(), kRootKey);
}

void FrmDiskUsage::Command2_Click() {
  stopFlag_ = true;
  work_.Stop();
}

void FrmDiskUsage::Command1_Click() {
  stopFlag_ = true;
  CloseWindow();
}

void FrmDiskUsage::trvDriveView_NodeClick() {
  const std::string key = Get("trvDriveView").selectedNode;
  if (key.empty()) return;
  ShowFolderList(DriveRoot(), key);
}

void FrmDiskUsage::ShowFolderList(const std::string& driveRoot, const std::string& key) {
  // Placeholders hold nothing to list, and without a drive root no path can be built.
  if (EndsWith(key, kNoneKey) || driveRoot.empty()) return;
  LongWork::Run run = work_.Begin();
  if (!run) return;  // one listing at a time
  Files& files = App().machine.files;
  const bool topLevel = key == kRootKey;
  // Key "Windows\System32" under root "c:\" gives folder "c:\Windows\System32\"; the root key
  // gives "c:\" itself.
  const std::string relative = topLevel ? std::string() : key;
  const std::string folder = driveRoot + (topLevel ? std::string() : relative + "\\");

  // A junction's folders are elsewhere on the drive (or off it): it is shown as holding
  // none, so no click can lead out of the tree or round a loop.
  std::vector<FileEntry> entries;
  std::uint32_t attributes = 0;
  const bool junction =
      !topLevel && files.GetAttributes(driveRoot + relative, &attributes) == kOk && (attributes & kAttrReparsePoint);
  // A folder that cannot be listed is treated as empty and gets the placeholder below.
  if (!junction && files.Find(folder + "*", &entries) != kOk) entries.clear();

  // The inner counts ask the same work's Tick as this loop, so what ends one ends the other.
  const GoOn goOn = [this] { return work_.Tick(); };
  bool anyFolder = false;
  for (const FileEntry& e : entries) {
    if (!e.IsDirectory()) continue;
    // Set before the stop check, so a listing that stopped never adds the placeholder beside the
    // folders it did add.
    anyFolder = true;
    if (!work_.Tick() || stopFlag_) break;
    const std::string path = folder + e.name;
    std::string text = e.name + " (";
    if (e.IsReparsePoint()) {
      text += SizeText(0, decimal_);  // holds nothing of its own
    } else if (topLevel) {
      FolderTally tally;
      if (!CountFolderTree(files, path + "\\", &tally, goOn)) break;  // stopped: no half-counted size
      text += SizeText(tally.bytes, decimal_);
    } else {
      SizeResult size = FolderSize(files, path, goOn);
      if (size.stopped) break;
      text += size.bytes ? SizeText(*size.bytes, decimal_) : std::string("size unknown)");
    }
    // Child keys extend the parent's path: "Windows" at the top, "Windows\System32" below it.
    AddNode(key, topLevel ? e.name : relative + "\\" + e.name, text, kFolderImage);
  }
  // At the top the placeholder key is kNoneKey itself; deeper it is the relative path plus "\" and
  // kNoneKey. Either way it ends with kNoneKey.
  if (!anyFolder) AddNode(key, topLevel ? std::string(kNoneKey) : relative + "\\" + kNoneKey, kNoFolders,
                          kPlaceholderImage);
  Control& tree = Get("trvDriveView");
  // Opens the listed node, flagging a change only when it was closed; the root is already open
  // from Process Drive.
  for (TreeNode& n : tree.nodes)
    if (n.key == key && !n.expanded) {
      n.expanded = true;
      Changed();
    }
}

}  // namespace bt::diskusage
