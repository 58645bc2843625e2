// Win32_Service: the machine's own services, and the Change method for their start mode.
#include "platform/sim/sim_wmi_provider.h"
#include "platform/text.h"

namespace bt::sim {
namespace {

class Win32Service final : public WmiProvider {
 public:
  explicit Win32Service(Services& services) : services_(services) {}
  WmiNamespace Namespace() const override { return WmiNamespace::Cimv2; }
  bool Serves(std::string_view cls) const override { return IEquals(cls, "Win32_Service"); }

  HResult Select(std::string_view, const Where&, std::vector<WmiObject>* rows) override {
    std::vector<ServiceStatus> list;
    if (services_.List(&list) != kOk) return kWbemAccessDenied;
    for (const ServiceStatus& s : list) {
      WmiObject o("Win32_Service");
      o.Put("Name", s.name);
      o.Put("DisplayName", s.displayName);
      o.Put("State", std::string(Win32ServiceStateText(s.state)));
      o.Put("StartMode", std::string(Win32ServiceStartModeText(s.startType)));
      o.Put("Started", s.state == RunState::Running);
      o.SetPath(InstancePath("Win32_Service", "Name", s.name));
      rows->push_back(std::move(o));
    }
    return kS_OK;
  }


  HResult ExecMethod(const ObjectPath& path, std::string_view method, const WmiArgs& in, WmiObject* out) override {
    return IEquals(method, "Change") ? ChangeService(path, in, out) : kWbemInvalidMethod;
  }

 private:
  HResult ChangeService(const ObjectPath& path, const WmiArgs& in, WmiObject* out) {
    const std::string* name = KeyValue(path, "Name");
    if (!name) return kWbemInvalidParameter;
    ServiceStatus st;
    if (services_.Query(*name, &st) != kOk || st.isDriver) return kWbemNotFound;
    auto done = [&](std::int64_t rv) {
      out->Put("ReturnValue", rv);
      return kS_OK;
    };
    // Only the start mode is carried out here; any other change is refused as unsupported.
    for (const auto& [k, v] : in)
      if (!IEquals(k, "StartMode") && !std::holds_alternative<WmiNull>(v)) return done(1);
    const WmiValue* mode = WmiArg(in, "StartMode");
    if (!mode) return done(0);
    return done(Win32ServiceSetStartMode(services_, *name, *mode));
  }

  Services& services_;
};

}  // namespace

std::unique_ptr<WmiProvider> ServiceProvider(Services& services) { return std::make_unique<Win32Service>(services); }

}  // namespace bt::sim
