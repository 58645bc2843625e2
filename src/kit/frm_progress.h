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

  // Shows the window (modeless, no owner) with this title and the bar at 0 of max. With
  // the caller's running work, closing the window stops the work; it goes at Finish.
  static FrmProgress& Begin(AppContext& app, std::string_view title, int max, LongWork* work = nullptr);
  bool Form_QueryUnload() override;
  // Raises the bar by one, up to its maximum (shown at the next repaint).
  void Step();
  // Closes (unloads) the window.
  void Finish();

  int Value();
  int Max();

 private:
  LongWork* work_ = nullptr;
};

}  // namespace bt
