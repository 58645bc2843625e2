// StdRegProv (root\default): the machine's own registry, read and changed through WMI
// methods as a native provider sees it (the 64-bit view on a 64-bit machine).
#include "platform/sim/sim_wmi_provider.h"
#include "platform/text.h"

namespace bt::sim {
namespace {

class StdRegProv final : public WmiProvider {
 public:
  StdRegProv(Registry& reg, bool host64) : reg_(reg), host64_(host64) {}
  WmiNamespace Namespace() const override { return WmiNamespace::Default; }
  bool Serves(std::string_view cls) const override { return IEquals(cls, "StdRegProv"); }
  HResult ExecMethod(const ObjectPath&, std::string_view method, const WmiArgs& in, WmiObject* out) override {
    return StdRegProvMethod(reg_, host64_, method, in, out);
  }

 private:
  Registry& reg_;
  bool host64_;
};

}  // namespace

std::unique_ptr<WmiProvider> StdRegProvider(Registry& reg, bool host64) { return std::make_unique<StdRegProv>(reg, host64); }

}  // namespace bt::sim
