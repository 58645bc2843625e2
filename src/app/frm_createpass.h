#pragma once
#include "ui/form.h"

namespace bt {

class FrmCreatePass : public Form {
 public:
  explicit FrmCreatePass(AppContext& app);
  void Form_Load() override;
  void cmdOK_Click();
};

}  // namespace bt
