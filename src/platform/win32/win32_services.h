#pragma once
#include "platform/services.h"

namespace bt::win32 {

// The Service Control Manager; every handle is closed on every path.
class Win32Services final : public Services {
 public:
  Status Query(std::string_view name, ServiceStatus* out) override;
  Status SetStartType(std::string_view name, std::uint32_t startType) override;
  Status Start(std::string_view name) override;
  Status Stop(std::string_view name) override;
  Status List(std::vector<ServiceStatus>* out) override;
};

}  // namespace bt::win32
