#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/services.h"

namespace bt {

// The service control component every window uses: name a service, then query, start,
// stop or change its start type. Calls never throw and never stop the caller's flow;
// a caller that must know the outcome queries afterwards (or reads LastStatus).
class ServiceControl {
 public:
  explicit ServiceControl(Services& services) : services_(services) {}

  std::string ServiceName;

  // "Started" exactly when running; "Disabled" for a disabled service that is not
  // running; "Stopped" otherwise; "Not Installed" when there is no such service.
  std::string QueryService();
  void SetStartType(std::int32_t startType);  // 2 automatic, 3 manual, 4 disabled
  void StartService();
  void StopService();
  // The state itself (a start still on its way included); nullopt when it cannot be read.
  std::optional<RunState> QueryState();

  Status LastStatus() const { return last_; }

 private:
  Services& services_;
  Status last_ = 0;
};

}  // namespace bt
