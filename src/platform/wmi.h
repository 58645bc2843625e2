#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/status.h"

namespace bt {

struct WmiNull {
  friend bool operator==(WmiNull, WmiNull) { return true; }
};
using WmiTexts = std::vector<std::string>;
using WmiBytes = std::vector<std::uint8_t>;
// A property or argument value. Integers of every CIM width are carried as 64-bit.
using WmiValue = std::variant<WmiNull, bool, std::int64_t, double, std::string, WmiTexts, WmiBytes>;

std::string WmiValueToText(const WmiValue& v);  // how a report would print it

// One instance (or a method's out-parameters). Property names match without regard to case.
class WmiObject {
 public:
  WmiObject() = default;
  explicit WmiObject(std::string className) : className_(std::move(className)) {}

  const std::string& ClassName() const { return className_; }
  // The relative path that names the instance for method calls, e.g.
  // Win32_Service.Name="Spooler" (empty for out-parameters).
  const std::string& Path() const { return path_; }
  void SetPath(std::string p) { path_ = std::move(p); }

  // nullopt: the property does not exist or cannot be read (kept apart from a null value).
  std::optional<WmiValue> Get(std::string_view name) const;
  // An in-memory put: adds or replaces the property on this copy only.
  void Put(std::string_view name, WmiValue value);
  const std::vector<std::pair<std::string, WmiValue>>& Properties() const { return props_; }
  friend bool operator==(const WmiObject&, const WmiObject&) = default;

 private:
  std::string className_;
  std::string path_;
  std::vector<std::pair<std::string, WmiValue>> props_;
};

using WmiArgs = std::vector<std::pair<std::string, WmiValue>>;

class WmiConnection {
 public:
  virtual ~WmiConnection() = default;
  // The rows in the order WMI returns them. An absent class: Windows answers
  // WBEM_E_INVALID_CLASS; the simulated machine, which holds rows rather than class
  // definitions, gives zero rows. Callers treat both as "nothing there".
  [[nodiscard]] virtual HResult ExecQuery(std::string_view wql, std::vector<WmiObject>* out) = 0;
  [[nodiscard]] virtual HResult InstancesOf(std::string_view className, std::vector<WmiObject>* out) = 0;
  // Calls a method on an instance path or, for static methods, a class name.
  // A missing class or method is reported as such, never as success.
  [[nodiscard]] virtual HResult ExecMethod(std::string_view objectPath, std::string_view method,
                                           const WmiArgs& in, WmiObject* out) = 0;
};

class Wmi {
 public:
  virtual ~Wmi() = default;
  // Monikers as the program writes them ("winmgmts:{impersonationLevel=impersonate}!\\.\root\cimv2",
  // "...root/default:SystemRestore", "...\root\default:StdRegProv").
  [[nodiscard]] virtual HResult Connect(std::string_view moniker,
                                        std::unique_ptr<WmiConnection>* out) = 0;
};

// What a moniker names, parsed the way the scripting moniker reads it.
struct WmiMoniker {
  std::string nameSpace;   // "root\cimv2", "root\default" (backslashes, lower case kept as given)
  std::string className;   // after ':' (StdRegProv, SystemRestore), may be empty
  bool impersonate = false;
  bool backupPrivilege = false;
};
std::optional<WmiMoniker> ParseWmiMoniker(std::string_view moniker);

// A WMI date-time text (yyyymmddHHMMSS.mmmmmmsUUU) read as local calendar fields.
struct WmiDateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int microsecond = 0;
  int utcOffsetMinutes = 0;
};
std::optional<WmiDateTime> ParseWmiDateTime(std::string_view text);

}  // namespace bt
