#pragma once
#include <string>
#include <string_view>

#include "kit/page.h"

namespace bt {

class FrmProgress;

// The progress window while its caller works. It goes when the caller finishes, or leaves
// by any other way (a failure thrown midway included), so it never outlives the work.
class ProgressWindow {
 public:
  ProgressWindow(AppContext& app, FrmProgress& form) : app_(&app), form_(&form) {}
  ProgressWindow(ProgressWindow&& other) noexcept : app_(other.app_), form_(other.form_) { other.form_ = nullptr; }
  ProgressWindow& operator=(ProgressWindow&&) = delete;
  ~ProgressWindow();

  void Step();
  // Closes the window (once; a window closed meanwhile is left alone).
  void Finish();
  FrmProgress* Window() const { return form_; }

 private:
  AppContext* app_;
  FrmProgress* form_;
};

// The progress window: a title and ProgressBar1, driven entirely by its caller.
class FrmProgress : public Page {
 public:
  static constexpr const char* kName = "frmprogress";

  explicit FrmProgress(AppContext& app);
  // The window does not scale itself: its caller places it.
  void Form_Load() override {}

  // Shows the window (modeless, no owner) with this title and the bar at 0 of max. With
  // the caller's running work, closing the window stops the work; it goes at Finish.
  [[nodiscard]] static ProgressWindow Begin(AppContext& app, std::string_view title, int max,
                                            LongWork* work = nullptr);
  bool Form_QueryUnload() override;
  // Raises the bar by one, up to its maximum (shown at the next repaint).
  void Step();
  // Closes (unloads) the window.
  void Finish();

  int Value();
  int Max();

 private:
  LongWork* work_ = nullptr;
  Control* bar_ = nullptr;
};

}  // namespace bt
