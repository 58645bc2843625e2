#pragma once
#include "kit/page.h"
#include "ui/long_work.h"

namespace bt::toolbox {

// The ToolBox: five one-shot maintenance tools, each in a frame of its own with its
// label and buttons. Nothing is read when it opens; each tool reports with one message.
//
//   Frame1              the outer frame "Brisktune Pro ToolBox"
//   Frame2, Label1      Hibernation: Command30 Enable, Command32 Disable
//   Frame3, Label2      Remove Hotfixes: Command56
//   Frame4, Label3      Service Repair: Command57
//   Frame5, Label4      Command Prompt: Command58 Add, Command59 Remove
//   Frame6, Label5      Copy/Move Extensions: Command61 Add, Command60 Remove
//   Command1            Close This Window
class FrmToolBox : public Page {
 public:
  static constexpr const char* kName = "frmToolBox";

  explicit FrmToolBox(AppContext& app);
  bool Form_QueryUnload() override { return work_.QueryClose(); }

  void Command30_Click();  // hibernation on
  void Command32_Click();  // hibernation off
  void Command56_Click();  // remove hotfix uninstall information
  void Command57_Click();  // repair services
  void Command58_Click();  // add Cmd Prompt Here
  void Command59_Click();  // remove Cmd Prompt Here
  void Command61_Click();  // add Copy To / Move To
  void Command60_Click();  // remove Copy To / Move To

 private:
  void Hibernation(bool on);
  LongWork work_;  // the hotfix removal
};

}  // namespace bt::toolbox
