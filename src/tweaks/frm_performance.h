#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kit/tweak_page.h"

namespace bt::tweaks {

const TweakPageTable& PerformanceTable();

// The Performance page: file system, memory, time-outs, processor cache, priority and
// visual effects. Its Recommend depends on the machine's memory and L2 cache.
class FrmPerformance : public TweakPage {
 public:
  static constexpr const char* kName = "frmPerformance";

  explicit FrmPerformance(AppContext& app);

  // Installed memory in megabytes, made even as the page shows it.
  long long InstalledMemoryMB();
  // The L2 cache size the last processor reports, as text ("" when WMI gives none).
  std::string L2CacheText();
  // UserPreferencesMask through the WMI registry provider.
  Status SetPreferencesMask(const std::vector<std::uint8_t>& bytes);
  void Text1_Validate(Event& e);

 protected:
  void RecommendForMachine() override;

 private:
  // What the page's code reaches by name, looked up when the page is built.
  Control& text1_ = Get("Text1");
  const TweakBinding& kernelPaging_ = Binding("Check2(1)");
};

}  // namespace bt::tweaks
