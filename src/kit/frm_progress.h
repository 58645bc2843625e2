#pragma once
#include <string>
#include <string_view>

#include "kit/page.h"

namespace bt {

// The progress window: a title and ProgressBar1, driven entirely by its caller.
class FrmProgress : public Page {
 public:
  static constexpr const char* kName = "frmprogress";

  explicit FrmProgress(AppContext& app);
  // The window does not scale itself: its caller places it.
  void Form_Load() override {}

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
