#pragma once
#include "kit/page.h"

namespace bt {

// Asks for the program's password before the main window appears.
class FrmLogin : public Page {
 public:
  static constexpr const char* kName = "frmLogin";

  explicit FrmLogin(AppContext& app);
  void Form_Load() override;
  void cmdOK_Click();
  void cmdCancel_Click();

 private:
  // Looked up when the window is built.
  Control* password_ = nullptr;
};

}  // namespace bt
