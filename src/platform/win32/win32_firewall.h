#pragma once
#include "platform/firewall.h"

namespace bt::win32 {

// The firewall's authorised applications through HNetCfg.FwMgr.
class Win32Firewall final : public Firewall {
 public:
  HResult List(std::vector<FirewallApp>* out) override;
  HResult Add(const FirewallApp& app) override;
  HResult Remove(std::string_view path) override;
};

}  // namespace bt::win32
