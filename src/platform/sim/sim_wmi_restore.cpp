// SystemRestore (root\default): the machine's restore points, and CreateRestorePoint.
#include <algorithm>

#include "platform/sim/sim_wmi_provider.h"
#include "platform/text.h"

namespace bt::sim {
namespace {

class SystemRestore final : public WmiProvider {
 public:
  explicit SystemRestore(SimWmiData& data) : data_(data) {}
  WmiNamespace Namespace() const override { return WmiNamespace::Default; }
  bool Serves(std::string_view cls) const override { return IEquals(cls, "SystemRestore"); }
  HResult Select(std::string_view, const Where&, std::vector<WmiObject>* rows) override {
    for (const RestorePointRecord& rp : data_.restorePoints) {
      WmiObject o("SystemRestore");
      o.Put("Description", rp.description);
      o.Put("RestorePointType", rp.type);
      o.Put("EventType", rp.eventType);
      o.Put("SequenceNumber", rp.sequence);
      o.Put("CreationTime", rp.creationTime);
      o.SetPath("SystemRestore.SequenceNumber=" + std::to_string(rp.sequence));
      rows->push_back(std::move(o));
    }
    return kS_OK;
  }
  HResult ExecMethod(const ObjectPath&, std::string_view method, const WmiArgs& in, WmiObject* out) override {
    return IEquals(method, "CreateRestorePoint") ? CreateRestorePoint(in, out) : kWbemInvalidMethod;
  }

 private:
  HResult CreateRestorePoint(const WmiArgs& in, WmiObject* out) {
    const auto* desc = WmiArgAs<std::string>(in, "Description");
    const auto* type = WmiArgAs<std::int64_t>(in, "RestorePointType");
    const auto* event = WmiArgAs<std::int64_t>(in, "EventType");
    if (!desc || !type || !event) return kWbemInvalidParameter;
    std::int64_t seq = 0;
    for (const auto& rp : data_.restorePoints) seq = std::max(seq, rp.sequence);
    RestorePointRecord rp{*desc, *type, *event, seq + 1, data_.now};
    data_.restorePoints.push_back(rp);
    data_.created.push_back(std::move(rp));
    out->Put("ReturnValue", std::int64_t{0});
    return kS_OK;
  }

  SimWmiData& data_;
};

}  // namespace

std::unique_ptr<WmiProvider> SystemRestoreProvider(SimWmiData& data) { return std::make_unique<SystemRestore>(data); }

}  // namespace bt::sim
