#pragma once
// The classes of the simulated WMI, one provider each (or one per family of classes that
// share their source). A new class is a new provider, added to the list in
// sim_wmi_providers.cpp; the connection asks the first provider that serves a class.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/registry.h"
#include "platform/services.h"
#include "platform/sim/sim_wql.h"
#include "platform/wmi_providers.h"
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

// What the simulated WMI keeps of its own, beside the machine's registry, services and files.
struct SimWmiData {
  std::map<std::string, std::vector<WmiObject>> tables;  // class rows from the image, by folded class name
  std::map<std::string, std::string> tableNames;         // folded -> as first named
  std::vector<RestorePointRecord> restorePoints;
  std::vector<RestorePointRecord> created;
  std::vector<EventLogClear> cleared;
  std::string now = "20080601120000.000000-000";  // given to restore points made from now on

  std::vector<WmiObject>& Table(std::string_view className);  // made when missing
  std::vector<WmiObject>* FindTable(std::string_view className);
};

enum class WmiNamespace { Cimv2, Default };  // root\cimv2, root\default

using Where = std::vector<std::pair<std::string, std::string>>;

class WmiProvider {
 public:
  virtual ~WmiProvider() = default;
  virtual WmiNamespace Namespace() const = 0;
  // Whether this provider answers for the class (named in any case).
  virtual bool Serves(std::string_view className) const = 0;
  // Whether a connection can be bound to the class.
  virtual bool Exists(std::string_view className) const { return Serves(className); }
  // The instances a query asks for. The connection keeps those that match `where`; a
  // provider may use it to look in fewer places.
  virtual HResult Select(std::string_view /*className*/, const Where& /*where*/, std::vector<WmiObject>* /*rows*/) {
    return kS_OK;
  }
  // ASSOCIATORS OF {of}, an instance of a class this provider serves.
  virtual HResult Associators(const WqlQuery& /*q*/, const ObjectPath& /*of*/, std::vector<WmiObject>* /*rows*/) {
    return kWbemNotFound;
  }
  // A method on the class or on one of its instances; `out` holds the out parameters.
  virtual HResult ExecMethod(const ObjectPath& /*path*/, std::string_view /*method*/, const WmiArgs& /*in*/,
                             WmiObject* /*out*/) {
    return kWbemInvalidMethod;
  }
};

// What the providers answer from.
struct WmiSources {
  Registry& reg;
  Services& services;
  Files& files;
  bool host64;
  SimWmiData& data;
};

// Every class the simulated WMI knows, in the order they are asked.
std::vector<std::unique_ptr<WmiProvider>> AllProviders(const WmiSources& sources);

// The providers (sim_wmi_*.cpp).
std::unique_ptr<WmiProvider> ServiceProvider(Services& services);                  // Win32_Service
std::unique_ptr<WmiProvider> DataFileProvider(Files& files);                        // CIM_DataFile
std::unique_ptr<WmiProvider> DirectoryProvider(Files& files);                       // Win32_Directory
std::unique_ptr<WmiProvider> EventLogProvider(SimWmiData& data);                    // Win32_NTEventLogFile
std::unique_ptr<WmiProvider> HardwareProvider(SimWmiData& data);                    // Win32_Processor, Win32_BIOS, ...
std::unique_ptr<WmiProvider> TableProvider(SimWmiData& data);                       // any class with rows
std::unique_ptr<WmiProvider> StdRegProvider(Registry& reg, bool host64);            // StdRegProv
std::unique_ptr<WmiProvider> SystemRestoreProvider(SimWmiData& data);               // SystemRestore

// Helpers the providers share.
const std::string* WhereValue(const Where& where, std::string_view name);
// A table row as an instance: its class, and a path from Name or LogfileName when it has none.
WmiObject TableRow(std::string_view cls, const WmiObject& r);

}  // namespace bt::sim
