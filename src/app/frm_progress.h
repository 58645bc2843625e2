#pragma once
#include <string>
#include <string_view>

#include "ui/form.h"

namespace bt {

// The progress window: a title and ProgressBar1, driven entirely by its caller.
class FrmProgress : public Form {
 public:
  explicit FrmProgress(AppContext& app);

  // Shows the window (modeless, no owner) with this title and the bar at 0 of max.
  static FrmProgress& Begin(AppContext& app, std::string_view title, int max);
  // Raises the bar by one, up to its maximum.
  void Step();
  // Closes (unloads) the window.
  void Finish();

  int Value();
  int Max();
};

}  // namespace bt
