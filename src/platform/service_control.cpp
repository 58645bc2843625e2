#include "platform/service_control.h"

namespace bt {

std::string ServiceControl::QueryService() {
  ServiceStatus st;
  last_ = services_.Query(ServiceName, &st);
  if (last_ != kOk) return last_ == kServiceDoesNotExist ? "Not Installed" : "Unknown";
  if (st.state == RunState::Running) return "Started";
  if (st.startType == kStartDisabled) return "Disabled";
  return "Stopped";
}

void ServiceControl::SetStartType(std::int32_t startType) {
  if (startType < 0 || startType > 4) {
    last_ = kInvalidParameter;
    return;
  }
  last_ = services_.SetStartType(ServiceName, static_cast<std::uint32_t>(startType));
}

void ServiceControl::StartService() { last_ = services_.Start(ServiceName); }

void ServiceControl::StopService() { last_ = services_.Stop(ServiceName); }

std::optional<RunState> ServiceControl::QueryState() {
  ServiceStatus st;
  last_ = services_.Query(ServiceName, &st);
  if (last_ != kOk) return std::nullopt;
  return st.state;
}

}  // namespace bt
