#pragma once
#include <string>

#include "kit/page.h"

namespace bt::security {

// The firewall page: the authorised applications of the current firewall profile, with
// adding a program and removing the selected rows. It works only while MpsSvc runs.
class FrmFirewall : public Page {
 public:
  static constexpr const char* kName = "frmFirewall";

  explicit FrmFirewall(AppContext& app);

  void Form_Load() override;

  void Command70_Click();  // Add Application to Firewall
  void Command69_Click();  // Remove Selected Applications

  void RefreshFirewallList();
  void AddFirewallRow(const std::string& name, const std::string& path);
  void RemoveSelectedApplications();
  void CheckFirewallService();

  Control* list_ = nullptr;  // kept when built: the handlers name no control by text
};

}  // namespace bt::security
