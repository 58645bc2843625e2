#pragma once
#include "kit/page.h"

namespace bt {

inline constexpr const char* kControlsSupplierSite = "https://learn.microsoft.com/windows/win32/controls/common-controls-intro";

// Names the program and its version; closing it brings the main window back.
class FrmAbout : public Page {
 public:
  static constexpr const char* kName = "frmAbout";

  explicit FrmAbout(AppContext& app);
  void Form_Load() override;
  void cmdOK_Click();
};

}  // namespace bt
