#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/registry.h"
#include "platform/services.h"
#include "platform/sim/sim_wmi_provider.h"
#include "platform/sim/sim_wql.h"
#include "platform/wmi.h"

namespace bt::sim {

// WMI of a simulated machine: class tables from the image; Win32_Service, CIM_DataFile,
// the Win32_Directory associators and StdRegProv computed from the machine's own
// services, files and registry, so they can never disagree. Each class is answered by
// its provider (sim_wmi_provider.h); the connection parses the WQL and asks them.
class SimWmi final : public Wmi {
 public:
  SimWmi(Registry& reg, Services& services, Files& files, bool host64Bit);
  ~SimWmi() override;

  HResult Connect(std::string_view moniker, std::unique_ptr<WmiConnection>* out) override;

  // Set-up. Instances are the rows of a class table (class names match without case).
  std::vector<WmiObject>& Table(std::string_view className) { return data_.Table(className); }
  void SetUnavailable(bool unavailable) { unavailable_ = unavailable; }
  void AddRestorePoint(RestorePointRecord rp) { data_.restorePoints.push_back(std::move(rp)); }
  // The creation time given to restore points made from now on (WMI date-time text).
  void SetNow(std::string wmiDateTime) { data_.now = std::move(wmiDateTime); }
  // Method calls fail with this result while set (a method, or "*" for all).
  void FailMethod(std::string method, HResult hr) { failing_[std::move(method)] = hr; }

  // The class tables from the image, by the class name as first given.
  std::vector<std::pair<std::string, const std::vector<WmiObject>*>> Tables() const;
  const std::vector<RestorePointRecord>& RestorePoints() const { return data_.restorePoints; }
  const std::vector<RestorePointRecord>& CreatedRestorePoints() const { return data_.created; }
  const std::vector<EventLogClear>& ClearedLogs() const { return data_.cleared; }

 private:
  friend class SimWmiConnection;
  // The provider that answers for a class, or null when no class of that name is known.
  WmiProvider* Provider(WmiNamespace ns, std::string_view className) const;

  Services& services_;
  bool unavailable_ = false;
  std::map<std::string, HResult> failing_;
  SimWmiData data_;
  std::vector<std::unique_ptr<WmiProvider>> providers_;
};

}  // namespace bt::sim
