#pragma once
#include "kit/page.h"
#include "platform/service_control.h"

namespace bt {

// The Control Center: links that start the tools Windows provides. The family
// HyperLink1(i) carries seventeen of them; HyperLink2 is the Windows Update link.
class FrmControl : public Page {
 public:
  static constexpr const char* kName = "frmControl";

  explicit FrmControl(AppContext& app);
  void Form_Load() override;

  void HyperLink1_Click(int index);
  void HyperLink2_Click();
};

}  // namespace bt
