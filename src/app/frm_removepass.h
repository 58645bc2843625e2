#pragma once
#include "ui/form.h"

namespace bt {

class FrmRemovePass : public Form {
 public:
  explicit FrmRemovePass(AppContext& app);
  void Form_Load() override;
  void cmdOK_Click();
};

}  // namespace bt
