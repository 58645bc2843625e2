#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "kit/page.h"
#include "services/presets.h"

namespace bt::services {

// The service manager (frmServices): lists the known services that run or are stopped,
// acts on the ticked ones, and holds the Services AutoTuner presets.
class FrmServices : public Page {
 public:
  static constexpr const char* kName = "frmServices";

  explicit FrmServices(AppContext& app);

  void Command12_Click();  // Query Running Services
  void Command17_Click();  // Query Stopped Services
  void Command13_Click();  // Stop Selected Services
  void Command14_Click();  // Stop and Disable Selected Services
  void Command16_Click();  // Set To Manual
  void Command18_Click();  // Start Selected Services
  void Command65_Click() { ApplyPreset(PresetId::Default); }
  void Command66_Click() { ApplyPreset(PresetId::BareBones); }
  void Command67_Click() { ApplyPreset(PresetId::PowerUser); }
  void Command68_Click() { ApplyPreset(PresetId::Safe); }

  bool ApplyPreset(PresetId id);
  // Closing the window mid-run stops the run; the window goes when it has ended.
  bool Form_QueryUnload() override { return work_.QueryClose(); }

 private:
  enum class Calls { Stop, StopAndDisable, StopAndManual, AutoAndStart };
  void Query(std::string_view stateText);
  void ActOnTicked(std::string_view progressText, Calls calls);
  void EmptyList();

  LongWork work_;  // the operations and the presets, one at a time
  Control* list_ = nullptr;  // kept when built: the handlers name no control by text
};

}  // namespace bt::services
