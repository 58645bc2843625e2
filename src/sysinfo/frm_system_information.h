#pragma once
#include "kit/page.h"

namespace bt::sysinfo {

// The System Information window: one category of what WMI knows about the machine at a
// time, as a two-column list, and the HTML report opened in the browser.
class FrmSystemInformation : public Page {
 public:
  static constexpr const char* kName = "frmSystemInformation";

  explicit FrmSystemInformation(AppContext& app);

  void Form_Load() override;

  void Combo5_Click();
  void Command15_Click();  // View Report in Browser

  static constexpr const char* kPrompt = "Select what information to display:";
  static constexpr const char* kWmiNotice =
      "Brisktune uses the Windows Management Instrumentation (WMI) service to get your system information.  If this "
      "service is disabled, Brisktune will attempt to start it.  If WMI is damaged or malfunctioning on your "
      "computer, then the system information may be incorrect or not display at all.";
};

}  // namespace bt::sysinfo
