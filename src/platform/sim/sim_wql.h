#pragma once
// The WQL the program sends and the WMI object paths it names, as the simulated WMI reads them.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bt::sim {

// The WQL forms the program uses, parsed.
struct WqlQuery {
  enum class Kind { Select, Associators } kind = Kind::Select;
  std::string className;                                   // Select: the class
  std::vector<std::pair<std::string, std::string>> where;  // Select: A = 'x' and B = 'y'
  std::string objectPath;                                  // Associators: {Win32_Directory.Name='...'}
  std::string assocClass, resultRole;
};
std::optional<WqlQuery> ParseWql(std::string_view text);

// An object path: Class, Class=@, Class.Key="value", Class.Key='value',Key2=3.
struct ObjectPath {
  std::string className;
  std::vector<std::pair<std::string, std::string>> keys;
};
std::optional<ObjectPath> ParseObjectPath(std::string_view s);
// A key's value (its name in any case), or null.
const std::string* KeyValue(const ObjectPath& p, std::string_view key);
// Class.Key="value", quoted as WMI writes a path.
std::string InstancePath(std::string_view cls, std::string_view key, std::string_view value);

// What class and property names are made of.
bool IsNameChar(char c);

}  // namespace bt::sim
