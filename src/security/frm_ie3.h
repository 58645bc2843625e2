#pragma once
#include <string>

#include "kit/page.h"
#include "kit/window_names.h"

namespace bt::security {

// More IE Tweaks (IE3): switches the Security Settings Check and the Information Bar at
// once. It reads nothing; the keys follow the Internet Explorer version.
class FrmIE3 : public Page {
 public:
  static constexpr const char* kName = windows::kMoreIETweaks;

  explicit FrmIE3(AppContext& app);

  void Command1_Click();  // Security Settings Check: Enable
  void Command2_Click();  // Security Settings Check: Disable
  void Command3_Click();  // Information Bar: Enable
  void Command4_Click();  // Information Bar: Disable

  // The keys for a version; empty below Internet Explorer 7.
  static std::string SecurityKey(int ieMajorVersion);
  static std::string SecurityBandKey(int ieMajorVersion);

 private:
  void SecurityCheck(std::uint32_t disable, const char* done);
  void InformationBar(const char* on, const char* done);
  void Tell(const char* done, const char* setting, Status s);
};

}  // namespace bt::security
