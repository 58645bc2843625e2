#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "kit/page.h"
#include "ui/long_work.h"

namespace bt::tweaks {

// The services Game Boost stops when they run, examined in this order.
const std::array<std::string_view, 36>& GameBoostServices();

// The items of the Game Boost file: an item ends at a comma or at the end of a line,
// leading blanks are skipped, empty items are none.
std::vector<std::string> GameBoostItems(std::string_view text);

// The Performance II page: buttons that act at once. Speed Boost switches UAC and two
// services off or back on; Game Boost stops the running services of a fixed list and
// records them in a file in TEMP, so that De-Activate can start them again; Disk Defrag
// runs the Windows defragmenter and waits for it; and the Processor Check Routine.
class FrmPerformance2 : public Page {
 public:
  static constexpr const char* kName = "frmPerformance2";

  explicit FrmPerformance2(AppContext& app);

  // The Speed Boost group's caption follows the Appinfo service as found at open.
  void Form_Load() override;
  // Closing the window mid-run stops the run; the window goes when it has ended.
  bool Form_QueryUnload() override { return work_.QueryClose(); }

  void EnableSpeedBoost();      // Command2
  void DisableSpeedBoost();     // Command3
  void ActivateGameBoost();     // Command41
  void DeactivateGameBoost();   // Command42
  // The auto tuner presses these two itself, with QuietMode set: the defragmentation
  // still asks its question; neither tells its confirmation then.
  void StartDiskDefrag();              // Command43
  void EnableProcessorCheckRoutine();  // Command64

  // "%TEMP%\services.xps"; "" when TEMP is unset or empty.
  std::string GameBoostFile();

  static constexpr const char* kGameBoostFileName = "services.xps";
  static constexpr const char* kSpeedBoostEnabled = "Brisktune Speed Boost - Enabled";
  static constexpr const char* kSpeedBoostDisabled = "Brisktune Speed Boost - Disabled";

 private:
  void WriteUacValues(bool speedBoost);
  // Stops (or starts) the named services under the progress window; false when the run
  // was refused or stopped before its end.
  bool WalkServices(std::string_view title, const std::vector<std::string>& names, bool start);

  LongWork work_;  // the Game Boost walks, one at a time
};

}  // namespace bt::tweaks
