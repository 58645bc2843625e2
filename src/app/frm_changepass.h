#pragma once
#include "ui/form.h"

namespace bt {

class FrmChangePass : public Form {
 public:
  explicit FrmChangePass(AppContext& app);
  void Form_Load() override;
  void cmdOK_Click();
};

}  // namespace bt
