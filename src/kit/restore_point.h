#pragma once
#include <string_view>

#include "kit/page.h"

namespace bt {

// The restore-point window as every feature reaches it: it makes a System Restore point
// under a name, tells the user how that went, and closes. The application's window
// (FRMsysRestore) is the one implementation.
class RestorePointWindow : public Page {
 public:
  static constexpr const char* kName = "FRMsysRestore";
  using Page::Page;

  // Makes the point under this name ("" keeps the window's own), then closes the window.
  virtual void CreateNamed(std::string_view name) = 0;
};

// Makes a restore point through the hidden restore-point window, for any window that
// offers one before it changes the machine.
void MakeRestorePoint(AppContext& app, std::string_view name = {});

}  // namespace bt
