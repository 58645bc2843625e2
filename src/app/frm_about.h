#pragma once
#include "ui/form.h"

namespace bt {

inline constexpr const char* kControlsSupplierSite = "https://learn.microsoft.com/windows/win32/controls/common-controls-intro";

// Names the program and its version; closing it brings the main window back.
class FrmAbout : public Form {
 public:
  explicit FrmAbout(AppContext& app);
  void Form_Load() override;
  void Form_Unload() override;
  void cmdOK_Click();
};

}  // namespace bt
