#pragma once
#include "kit/page.h"

namespace bt {

class FrmCreatePass : public Page {
 public:
  static constexpr const char* kName = "frmcreatepass";

  explicit FrmCreatePass(AppContext& app);
  void Form_Load() override;
  void cmdOK_Click();

 private:
  // Looked up when the window is built.
  Control* first_ = nullptr;
  Control* second_ = nullptr;
};

}  // namespace bt
