#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/registry.h"
#include "platform/services.h"
#include "platform/wmi.h"

namespace bt::sim {

struct RestorePointRecord {
  std::string description;
  std::int64_t type = 0;
  std::int64_t eventType = 100;
  std::int64_t sequence = 0;
  std::string creationTime;  // WMI date-time text
};

struct EventLogClear {
  std::string logFileName;
};

// WMI of a simulated machine: class tables from the image; Win32_Service, CIM_DataFile,
// the Win32_Directory associators and StdRegProv computed from the machine's own
// services, files and registry, so they can never disagree.
class SimWmi final : public Wmi {
 public:
  SimWmi(Registry& reg, Services& services, Files& files, bool host64Bit);
  ~SimWmi() override;

  HResult Connect(std::string_view moniker, std::unique_ptr<WmiConnection>* out) override;

  // Set-up. Instances are the rows of a class table (class names match without case).
  std::vector<WmiObject>& Table(std::string_view className);
  void SetUnavailable(bool unavailable) { unavailable_ = unavailable; }
  void AddRestorePoint(RestorePointRecord rp);
  // The creation time given to restore points made from now on (WMI date-time text).
  void SetNow(std::string wmiDateTime) { now_ = std::move(wmiDateTime); }
  // Method calls fail with this result while set (a method, or "*" for all).
  void FailMethod(std::string method, HResult hr) { failing_[std::move(method)] = hr; }

  const std::vector<RestorePointRecord>& RestorePoints() const { return restorePoints_; }
  const std::vector<RestorePointRecord>& CreatedRestorePoints() const { return created_; }
  const std::vector<EventLogClear>& ClearedLogs() const { return cleared_; }

 private:
  friend class SimWmiConnection;
  Registry& reg_;
  Services& services_;
  Files& files_;
  bool host64_;
  bool unavailable_ = false;
  std::map<std::string, std::vector<WmiObject>> tables_;  // folded class name
  std::map<std::string, std::string> tableNames_;         // folded -> as first named
  std::map<std::string, HResult> failing_;
  std::vector<RestorePointRecord> restorePoints_;
  std::vector<RestorePointRecord> created_;
  std::vector<EventLogClear> cleared_;
  std::string now_ = "20080601120000.000000-000";
};

// The WQL forms the program uses, parsed.
struct WqlQuery {
  enum class Kind { Select, Associators } kind = Kind::Select;
  std::string className;                                   // Select: the class
  std::vector<std::pair<std::string, std::string>> where;  // Select: A = 'x' and B = 'y'
  std::string objectPath;                                  // Associators: {Win32_Directory.Name='...'}
  std::string assocClass, resultRole;
};
std::optional<WqlQuery> ParseWql(std::string_view text);

}  // namespace bt::sim
