#include "platform/sim/sim_services.h"

#include <algorithm>
#include <stdexcept>

#include "platform/text.h"

namespace bt::sim {
namespace {

constexpr std::string_view kServicesKey = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services";
constexpr std::uint32_t kOwnProcess = 0x10;

std::string KeyOf(std::string_view name) { return std::string(kServicesKey) + "\\" + std::string(name); }

std::optional<std::uint32_t> Dword(const std::optional<RegValue>& v) {
  if (!v || v->data.empty() || v->data.size() > 4) return std::nullopt;
  std::uint32_t n = 0;
  for (size_t i = 0; i < v->data.size(); ++i) n |= static_cast<std::uint32_t>(v->data[i]) << (8 * i);
  return n;
}

RegValue DwordValue(std::uint32_t n) {
  return RegValue{kRegDword, {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                              static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)}};
}

bool ValidName(std::string_view name) { return !name.empty() && name.find('\\') == std::string_view::npos; }

// A service is a key under Services with a Start value; the rest of its status is read
// from the same key each time, so a start type changed through the registry shows at once.
std::optional<ServiceStatus> Read(SimRegistry& reg, const std::map<std::string, bool>& running,
                                  std::string_view name) {
  if (!ValidName(name)) return std::nullopt;
  std::string key = KeyOf(name);
  auto start = Dword(reg.GetValuePath(key, "Start"));
  if (!start) return std::nullopt;
  ServiceStatus st;
  st.name = std::string(name);
  for (const auto& stored : reg.SubKeyNames(kServicesKey))
    if (IEquals(stored, name)) st.name = stored;
  st.startType = *start;
  std::uint32_t type = Dword(reg.GetValuePath(key, "Type")).value_or(kOwnProcess);
  st.isDriver = (type & 0x30) == 0;
  auto display = reg.GetValuePath(key, "DisplayName");
  st.displayName = display && (display->type == kRegSz || display->type == kRegExpandSz) ? FromRegSz(display->data)
                                                                                        : st.name;
  auto it = running.find(FoldCase(name));
  st.state = it != running.end() && it->second ? RunState::Running : RunState::Stopped;
  return st;
}

}  // namespace

Status SimServices::Query(std::string_view name, ServiceStatus* out) {
  if (managerRefused_) return kAccessDenied;
  auto st = Read(reg_, running_, name);
  if (!st) return kServiceDoesNotExist;
  auto p = pending_.find(FoldCase(name));
  if (p != pending_.end() && p->second.started) {
    if (p->second.queries-- > 0) {
      st->state = RunState::StartPending;
    } else {
      running_[p->first] = p->second.thenRunning;
      st->state = p->second.thenRunning ? RunState::Running : RunState::Stopped;
      pending_.erase(p);
    }
  }
  if (out) *out = std::move(*st);
  return kOk;
}

void SimServices::StartPending(std::string_view name, int queries, bool thenRunning) {
  pending_[FoldCase(name)] = Pending{queries, thenRunning, false};
}

Status SimServices::SetStartType(std::string_view name, std::uint32_t startType) {
  if (managerRefused_) return kAccessDenied;
  auto st = Read(reg_, running_, name);
  if (!st) return kServiceDoesNotExist;
  if (refused_.count({FoldCase(name), Call::Config})) return kAccessDenied;
  ThrowIfBroken(name, Call::Config);
  // Boot and system start belong to drivers only.
  if (startType > kStartDisabled || (!st->isDriver && startType < kStartAuto)) return kInvalidParameter;
  return reg_.SetValuePath(KeyOf(st->name), "Start", DwordValue(startType));
}

Status SimServices::Start(std::string_view name) {
  if (managerRefused_) return kAccessDenied;
  auto st = Read(reg_, running_, name);
  if (!st) return kServiceDoesNotExist;
  if (refused_.count({FoldCase(name), Call::Start})) return kAccessDenied;
  ThrowIfBroken(name, Call::Start);
  if (st->startType == kStartDisabled) return kServiceDisabled;
  if (st->state == RunState::Running) return kServiceAlreadyRunning;
  if (auto p = pending_.find(FoldCase(name)); p != pending_.end()) {
    if (p->second.started) return kServiceAlreadyRunning;  // on its way already
    p->second.started = true;
    return kOk;
  }
  running_[FoldCase(name)] = true;
  return kOk;
}

Status SimServices::Stop(std::string_view name) {
  if (managerRefused_) return kAccessDenied;
  auto st = Read(reg_, running_, name);
  if (!st) return kServiceDoesNotExist;
  if (refused_.count({FoldCase(name), Call::Stop})) return kAccessDenied;
  ThrowIfBroken(name, Call::Stop);
  if (st->state != RunState::Running) return kServiceNotActive;
  running_[FoldCase(name)] = false;
  return kOk;
}

Status SimServices::List(std::vector<ServiceStatus>* out) {
  if (managerRefused_) return kAccessDenied;
  std::vector<ServiceStatus> list;
  for (const auto& name : reg_.SubKeyNames(kServicesKey)) {
    auto st = Read(reg_, running_, name);
    if (st && !st->isDriver) list.push_back(std::move(*st));
  }
  std::stable_sort(list.begin(), list.end(),
                   [](const ServiceStatus& a, const ServiceStatus& b) { return FoldCase(a.name) < FoldCase(b.name); });
  if (out) *out = std::move(list);
  return kOk;
}

void SimServices::Install(std::string_view name, std::string_view displayName, std::uint32_t startType,
                          bool running) {
  if (!ValidName(name)) return;
  std::string key = KeyOf(name);
  (void)reg_.SetValuePath(key, "Type", DwordValue(kOwnProcess));
  (void)reg_.SetValuePath(key, "Start", DwordValue(startType));
  (void)reg_.SetValuePath(key, "DisplayName", RegValue{kRegSz, ToRegSz(displayName)});
  running_[FoldCase(name)] = running;
}

void SimServices::Remove(std::string_view name) {
  if (!ValidName(name)) return;
  (void)reg_.DeleteTree(KeyOf(name));
  running_.erase(FoldCase(name));
}

void SimServices::SetRunning(std::string_view name, bool running) { running_[FoldCase(name)] = running; }

void SimServices::Refuse(std::string_view name, Call call) { refused_.insert({FoldCase(name), call}); }

void SimServices::RefuseManager() { managerRefused_ = true; }

void SimServices::Break(std::string_view name, Call call) { broken_.insert({FoldCase(name), call}); }

void SimServices::ThrowIfBroken(std::string_view name, Call call) const {
  if (!broken_.count({FoldCase(name), call})) return;
  const char* what = call == Call::Stop ? "stopping " : call == Call::Start ? "starting " : "configuring ";
  throw std::runtime_error("the service manager broke down " + std::string(what) + std::string(name));
}

}  // namespace bt::sim
