#include <objbase.h>

#include "platform/win32/win32_util.h"

#include <mutex>

namespace bt::win32 {

void EnsureCom() {
  // An apartment of the UI's kind; a thread that already chose another keeps it.
  thread_local const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  (void)hr;
}

void EnsureComSecurity() {
  static std::once_flag once;
  std::call_once(once, [] {
    // RPC_E_TOO_LATE: the process (or a library in it) has set security already.
    CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE,
                         nullptr, EOAC_NONE, nullptr);
  });
}

}  // namespace bt::win32
