#pragma once
#include "kit/page.h"

namespace bt {

class FrmRemovePass : public Page {
 public:
  static constexpr const char* kName = "frmremovepass";

  explicit FrmRemovePass(AppContext& app);
  void Form_Load() override;
  void cmdOK_Click();

 private:
  // Looked up when the window is built.
  Control* password_ = nullptr;
};

}  // namespace bt
