#pragma once
#include <string>

#include "kit/page.h"

namespace bt {

// A page this build does not have yet. It opens like the page would (owned by the main
// window) and says plainly that it is not available; closing it brings the main window back,
// unless it stands for a window opened beside another page.
class FrmPlaceholder : public Page {
 public:
  FrmPlaceholder(AppContext& app, std::string name, std::string caption, Return onUnload = Return::ToMainWindow);

  void Form_Load() override;

  static constexpr const char* kNotice = "This page is not available in this build.";
};

}  // namespace bt
