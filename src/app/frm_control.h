#pragma once
#include "platform/service_control.h"
#include "ui/form.h"

namespace bt {

// The Control Center: links that start the tools Windows provides. The family
// HyperLink1(i) carries seventeen of them; HyperLink2 is the Windows Update link.
class FrmControl : public Form {
 public:
  explicit FrmControl(AppContext& app);
  void Form_Load() override;
  void Form_Unload() override;

  void ResizeControl();
  void HyperLink1_Click(int index);
  void HyperLink2_Click();

 private:
  ServiceControl ctlService1_;
};

}  // namespace bt
