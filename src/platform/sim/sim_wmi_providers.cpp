#include "platform/sim/sim_wmi_provider.h"

#include "platform/text.h"

namespace bt::sim {

// The one list of classes. The computed ones come before the tables, so the machine's own
// services and files answer even where an image holds rows of the same class.
std::vector<std::unique_ptr<WmiProvider>> AllProviders(const WmiSources& s) {
  std::vector<std::unique_ptr<WmiProvider>> all;
  all.push_back(ServiceProvider(s.services));
  all.push_back(DataFileProvider(s.files));
  all.push_back(DirectoryProvider(s.files));
  all.push_back(EventLogProvider(s.data));
  all.push_back(HardwareProvider(s.data));
  all.push_back(TableProvider(s.data));
  all.push_back(StdRegProvider(s.reg, s.host64));
  all.push_back(SystemRestoreProvider(s.data));
  return all;
}

std::vector<WmiObject>& SimWmiData::Table(std::string_view className) {
  std::string key = FoldCase(className);
  tableNames.emplace(key, std::string(className));
  return tables[key];
}

std::vector<WmiObject>* SimWmiData::FindTable(std::string_view className) {
  auto it = tables.find(FoldCase(className));
  return it == tables.end() ? nullptr : &it->second;
}

const std::string* WhereValue(const Where& where, std::string_view name) {
  for (const auto& [k, v] : where)
    if (IEquals(k, name)) return &v;
  return nullptr;
}

WmiObject TableRow(std::string_view cls, const WmiObject& r) {
  WmiObject o(r.ClassName().empty() ? std::string(cls) : r.ClassName());
  for (const auto& [k, v] : r.Properties()) o.Put(k, v);
  if (!r.Path().empty()) {
    o.SetPath(r.Path());
  } else {
    for (std::string_view key : {"Name", "LogfileName"}) {
      auto v = r.Get(key);
      if (v && std::holds_alternative<std::string>(*v)) {
        o.SetPath(InstancePath(o.ClassName(), key, std::get<std::string>(*v)));
        break;
      }
    }
  }
  return o;
}

}  // namespace bt::sim
