#pragma once
#include "kit/page.h"

namespace bt {

class FrmChangePass : public Page {
 public:
  static constexpr const char* kName = "frmchangepass";

  explicit FrmChangePass(AppContext& app);
  void Form_Load() override;
  void cmdOK_Click();

 private:
  // Looked up when the window is built.
  Control* old_ = nullptr;
  Control* new_ = nullptr;
  Control* again_ = nullptr;
};

}  // namespace bt
