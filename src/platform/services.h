#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace bt {

// Windows service start types.
enum StartType : std::uint32_t {
  kStartBoot = 0,
  kStartSystem = 1,
  kStartAuto = 2,
  kStartManual = 3,
  kStartDisabled = 4,
};

enum class RunState { Stopped, StartPending, StopPending, Running, Paused };

struct ServiceStatus {
  std::string name;         // key name as stored
  std::string displayName;
  std::uint32_t startType = kStartManual;
  RunState state = RunState::Stopped;
  bool isDriver = false;
  friend bool operator==(const ServiceStatus&, const ServiceStatus&) = default;
};

// The Service Control Manager. Names match without regard to case.
class Services {
 public:
  virtual ~Services() = default;
  [[nodiscard]] virtual Status Query(std::string_view name, ServiceStatus* out) = 0;
  [[nodiscard]] virtual Status SetStartType(std::string_view name, std::uint32_t startType) = 0;
  [[nodiscard]] virtual Status Start(std::string_view name) = 0;
  [[nodiscard]] virtual Status Stop(std::string_view name) = 0;
  // Every installed Win32 service (drivers excluded), in the manager's order.
  [[nodiscard]] virtual Status List(std::vector<ServiceStatus>* out) = 0;
};

}  // namespace bt
