#pragma once
#include "platform/wmi.h"

namespace bt::win32 {

// WMI over COM (IWbemLocator / IWbemServices), on the calling thread.
class Win32Wmi final : public Wmi {
 public:
  HResult Connect(std::string_view moniker, std::unique_ptr<WmiConnection>* out) override;
};

}  // namespace bt::win32
