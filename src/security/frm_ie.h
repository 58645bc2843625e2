#pragma once
#include <string_view>

#include "kit/tweak_page.h"
#include "platform/service_control.h"

namespace bt::security {

const tweaks::TweakPageTable& IETable();

// The Internet Explorer page: per-user browser and Internet Options policies, and four
// browser tools (browsing history, the DNS cache, the filter and startup-mode windows).
class FrmIE : public tweaks::TweakPage {
 public:
  static constexpr const char* kName = "frmIE";

  explicit FrmIE(AppContext& app);

  void Form_Load() override;
  // The windows it opened go with it, as owned windows do.
  void Form_Unload() override;

  void Command10_Click();  // Erase IE Internet Files
  void Command21_Click();  // Flush DNS Cache
  void Command8_Click();   // Phishing / SmartScreen Filter
  void Command2_Click();   // InPrivate Filtering / Tracking Protection

  static constexpr const char* kEraseHistoryCommand = "RunDll32.exe InetCpl.cpl,ShowDeleteBrowsingHistoryDialog";
  static constexpr const char* kEraseHistoryTitle = "Delete Browsing History";
  static constexpr const char* kFlushCommand = "ipconfig /flushdns";
  static constexpr const char* kFlushed = "DNS Cache has been flushed!";
  static constexpr const char* kNotFlushed = "DNS Cache could not be flushed!";
  static constexpr const char* kAskStart = "DNS Caching Service is not running!  Would you like to start it?";
  static constexpr const char* kAskFlush =
      "DNS Caching Service has started successfully!  Would you still like to flush the cache?";
  static constexpr const char* kNotStarted = "DNS Caching Service could not be started!";

 private:
  // Looked up when the page is built.
  const tweaks::TweakBinding& privacySettings_ = Binding("Check1(8)");
  Control& filterButton_ = Get("Command8");
  Control& startModeButton_ = Get("Command2");

  void Flush(WindowStyle style);
  bool WaitUntilRunning(ServiceControl& sc);
};

}  // namespace bt::security
