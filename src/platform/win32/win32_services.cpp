#include "platform/win32/win32_services.h"

#include <vector>

#include "platform/win32/win32_util.h"

namespace bt::win32 {
namespace {

class ScHandle {
 public:
  explicit ScHandle(SC_HANDLE h) : h_(h) {}
  ScHandle(const ScHandle&) = delete;
  ScHandle& operator=(const ScHandle&) = delete;
  ~ScHandle() {
    if (h_) CloseServiceHandle(h_);
  }
  SC_HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  SC_HANDLE h_;
};

Status LastError() { return static_cast<Status>(GetLastError()); }

RunState ToRunState(DWORD state) {
  switch (state) {
    case SERVICE_START_PENDING: return RunState::StartPending;
    case SERVICE_STOP_PENDING: return RunState::StopPending;
    case SERVICE_RUNNING:
    case SERVICE_CONTINUE_PENDING: return RunState::Running;
    case SERVICE_PAUSE_PENDING:
    case SERVICE_PAUSED: return RunState::Paused;
    default: return RunState::Stopped;
  }
}

// Opens one service with the given rights and hands it to fn; the status of the first
// failing step otherwise.
template <class Fn>
Status WithService(std::string_view name, DWORD managerAccess, DWORD access, Fn fn) {
  if (HasNul(name)) return kInvalidName;
  ScHandle scm(OpenSCManagerW(nullptr, nullptr, managerAccess));
  if (!scm) return LastError();
  ScHandle svc(OpenServiceW(scm.get(), Wide(name).c_str(), access));
  if (!svc) return LastError();
  return fn(scm.get(), svc.get());
}

Status ReadConfig(SC_HANDLE svc, std::vector<std::uint8_t>* buf) {
  DWORD needed = 0;
  if (QueryServiceConfigW(svc, nullptr, 0, &needed)) return kOk;  // never with no buffer
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return LastError();
  for (int attempt = 0; attempt < 4; ++attempt) {
    buf->assign(needed, 0);
    if (QueryServiceConfigW(svc, reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buf->data()), needed, &needed))
      return kOk;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return LastError();
  }
  return ERROR_INSUFFICIENT_BUFFER;
}

// The key name as the manager stores it, found from the display name; the name given
// when the manager cannot say.
std::string StoredKeyName(SC_HANDLE scm, const wchar_t* displayName, std::string_view given) {
  if (!displayName || !*displayName) return std::string(given);
  wchar_t buf[257];
  DWORD len = 257;
  if (!GetServiceKeyNameW(scm, displayName, buf, &len)) return std::string(given);
  std::string stored = Narrow(buf, len);
  return IEquals(stored, given) ? stored : std::string(given);
}

}  // namespace

Status Win32Services::Query(std::string_view name, ServiceStatus* out) {
  return WithService(name, SC_MANAGER_CONNECT, SERVICE_QUERY_STATUS | SERVICE_QUERY_CONFIG,
                     [&](SC_HANDLE scm, SC_HANDLE svc) -> Status {
                       SERVICE_STATUS st{};
                       if (!QueryServiceStatus(svc, &st)) return LastError();
                       std::vector<std::uint8_t> buf;
                       if (Status s = ReadConfig(svc, &buf); s != kOk) return s;
                       const auto* cfg = reinterpret_cast<const QUERY_SERVICE_CONFIGW*>(buf.data());
                       ServiceStatus r;
                       r.name = StoredKeyName(scm, cfg->lpDisplayName, name);
                       r.displayName = Narrow(cfg->lpDisplayName);
                       r.startType = cfg->dwStartType;
                       r.state = ToRunState(st.dwCurrentState);
                       r.isDriver = (cfg->dwServiceType & SERVICE_DRIVER) != 0;
                       *out = std::move(r);
                       return kOk;
                     });
}

Status Win32Services::SetStartType(std::string_view name, std::uint32_t startType) {
  return WithService(name, SC_MANAGER_CONNECT, SERVICE_CHANGE_CONFIG, [&](SC_HANDLE, SC_HANDLE svc) -> Status {
    if (!ChangeServiceConfigW(svc, SERVICE_NO_CHANGE, startType, SERVICE_NO_CHANGE, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr))
      return LastError();
    return kOk;
  });
}

Status Win32Services::Start(std::string_view name) {
  return WithService(name, SC_MANAGER_CONNECT, SERVICE_START, [&](SC_HANDLE, SC_HANDLE svc) -> Status {
    return StartServiceW(svc, 0, nullptr) ? kOk : LastError();
  });
}

Status Win32Services::Stop(std::string_view name) {
  return WithService(name, SC_MANAGER_CONNECT, SERVICE_STOP, [&](SC_HANDLE, SC_HANDLE svc) -> Status {
    SERVICE_STATUS st{};
    return ControlService(svc, SERVICE_CONTROL_STOP, &st) ? kOk : LastError();
  });
}

Status Win32Services::List(std::vector<ServiceStatus>* out) {
  ScHandle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE));
  if (!scm) return LastError();
  std::vector<ServiceStatus> result;
  DWORD resume = 0;
  std::vector<std::uint8_t> buf(64 * 1024);
  for (;;) {
    DWORD needed = 0, count = 0;
    BOOL ok = EnumServicesStatusExW(scm.get(), SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_STATE_ALL,
                                    buf.data(), static_cast<DWORD>(buf.size()), &needed, &count, &resume,
                                    nullptr);
    DWORD err = ok ? ERROR_SUCCESS : GetLastError();
    if (!ok && err != ERROR_MORE_DATA) return static_cast<Status>(err);
    const auto* items = reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSW*>(buf.data());
    for (DWORD i = 0; i < count; ++i) {
      ServiceStatus r;
      r.name = Narrow(items[i].lpServiceName);
      r.displayName = Narrow(items[i].lpDisplayName);
      r.state = ToRunState(items[i].ServiceStatusProcess.dwCurrentState);
      r.isDriver = (items[i].ServiceStatusProcess.dwServiceType & SERVICE_DRIVER) != 0;
      // The enumeration carries no start type; each service's configuration does.
      ScHandle svc(OpenServiceW(scm.get(), items[i].lpServiceName, SERVICE_QUERY_CONFIG));
      if (!svc) return LastError();
      std::vector<std::uint8_t> cfg;
      if (Status s = ReadConfig(svc.get(), &cfg); s != kOk) return s;
      r.startType = reinterpret_cast<const QUERY_SERVICE_CONFIGW*>(cfg.data())->dwStartType;
      result.push_back(std::move(r));
    }
    if (ok) break;
    if (needed > buf.size()) buf.resize(needed);
  }
  *out = std::move(result);
  return kOk;
}

}  // namespace bt::win32
