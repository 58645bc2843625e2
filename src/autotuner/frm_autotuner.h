#pragma once
#include <string_view>

#include "kit/page.h"
#include "ui/long_work.h"

namespace bt::autotuner {

// The One Button Auto Tuner: one press runs other pages' operations in a fixed order,
// their confirmations silenced, loading the pages hidden where they are not open.
class FrmAutoTuner : public Page {
 public:
  static constexpr const char* kName = "frmAutoTuner";

  explicit FrmAutoTuner(AppContext& app);

  bool Form_QueryUnload() override { return work_.QueryClose(); }

  void Command1_Click();  // Tune It Up!

  struct Step {
    const char* status;
    void (*run)(AppContext& app);
    bool only32Bit;  // left out on 64-bit Windows
  };
  // In the order they run; the closing status follows them.
  static const Step* Steps(std::size_t* count);

  static constexpr const char* kFinished = "Finished optimizing.  Please reboot.";
  static constexpr const char* kClosingMessage =
      "Brisktune has finished automatically optimizing your computer.  When you close Brisktune, you will be asked "
      "to reboot.  It is recommended that you choose \"YES\".";

 private:
  void ShowStatus(std::string_view text);
  void Advance();

  LongWork work_;  // the run: one at a time; closing the window stops it at the next pause
};

}  // namespace bt::autotuner
