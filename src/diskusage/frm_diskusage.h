#pragma once
#include <string>
#include <string_view>

#include "kit/page.h"
#include "ui/long_work.h"

namespace bt::diskusage {

// The disk-usage browser: a drive's folders as a tree, each with its total size, grown
// one level per click.
class FrmDiskUsage : public Page {
 public:
  static constexpr const char* kName = "frmDiskUsage";

  explicit FrmDiskUsage(AppContext& app);

  void Form_Load() override;
  bool Form_QueryUnload() override;

  void cmdProcess_Click();       // Process Drive
  void Command2_Click();         // Stop Processing Drive
  void trvDriveView_NodeClick();
  void Command1_Click();         // Close This Window

 private:
  // Lists the folders under a node's key ("main": the drive root) one level deep.
  void ShowFolderList(const std::string& driveRoot, const std::string& key);
  std::string DriveRoot();
  // Adds a node unless its key is in the tree already (a second one is refused).
  bool AddNode(const std::string& parentKey, const std::string& key, const std::string& text, int image);

  LongWork work_;
  // Set by Stop and by closing; only Process Drive clears it, so a click after a stop
  // lists nothing until the drive is processed again.
  bool stopFlag_ = false;
  std::string decimal_ = ".";
};

}  // namespace bt::diskusage
