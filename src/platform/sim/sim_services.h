#pragma once
#include <map>
#include <set>
#include <string>

#include "platform/services.h"
#include "platform/sim/sim_registry.h"

namespace bt::sim {

// Services stored the Windows way: HKLM\SYSTEM\CurrentControlSet\Services\NAME with
// Start, Type and DisplayName; a key with a Start value is an installed service
// (Type 1 or 2: a driver). The running state is kept beside the registry.
class SimServices final : public Services {
 public:
  explicit SimServices(SimRegistry& reg) : reg_(reg) {}

  Status Query(std::string_view name, ServiceStatus* out) override;
  Status SetStartType(std::string_view name, std::uint32_t startType) override;
  Status Start(std::string_view name) override;
  Status Stop(std::string_view name) override;
  Status List(std::vector<ServiceStatus>* out) override;

  enum class Call { Stop, Start, Config };
  // Scenario set-up.
  void Install(std::string_view name, std::string_view displayName, std::uint32_t startType,
               bool running);
  void Remove(std::string_view name);
  void SetRunning(std::string_view name, bool running);
  void Refuse(std::string_view name, Call call);  // that call fails with access denied
  void RefuseManager();                            // every call fails with access denied
  // That call throws, as a fault the program does not expect would: for the tests of
  // what a window does when its handler fails midway.
  void Break(std::string_view name, Call call);
  // The next accepted start leaves the service start-pending for this many queries, then
  // running (or stopped again: a start that failed on its way).
  void StartPending(std::string_view name, int queries, bool thenRunning);

 private:
  SimRegistry& reg_;
  std::map<std::string, bool> running_;  // folded name -> running
  std::set<std::pair<std::string, Call>> refused_;
  std::set<std::pair<std::string, Call>> broken_;
  void ThrowIfBroken(std::string_view name, Call call) const;
  bool managerRefused_ = false;
  struct Pending {
    int queries = 0;
    bool thenRunning = true;
    bool started = false;  // the start came: the queries count down
  };
  std::map<std::string, Pending> pending_;  // folded name ->
};

}  // namespace bt::sim
