#pragma once
#include <string_view>

#include "kit/tweak_page.h"

namespace bt::security {

// The phishing filter as Internet Explorer 7 keeps it, and the SmartScreen filter of
// every other version.
const tweaks::TweakPageTable& PhishingFilterTable();
const tweaks::TweakPageTable& SmartScreenTable();
const tweaks::TweakPageTable& IE2Table(int ieMajorVersion);

// The SmartScreen filter page (IE2), opened by the Internet Explorer page as its own.
class FrmIE2 : public tweaks::TweakPage {
 public:
  static constexpr const char* kName = "IE2";

  explicit FrmIE2(AppContext& app);

  // Its owner, the Internet Explorer page, is still open: nothing to bring back.
  void Form_Unload() override {}
};

}  // namespace bt::security
