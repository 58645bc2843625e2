// The other classes whose instances are rows of the machine image (as the image names
// them), and Win32_NTEventLogFile, whose rows also answer ClearEventLog.
#include "platform/sim/sim_wmi_provider.h"
#include "platform/text.h"

namespace bt::sim {
namespace {

HResult TableRows(SimWmiData& data, std::string_view cls, std::vector<WmiObject>* rows) {
  auto it = data.tables.find(FoldCase(cls));
  if (it == data.tables.end()) return kS_OK;
  for (const WmiObject& r : it->second) rows->push_back(TableRow(data.tableNames[it->first], r));
  return kS_OK;
}

class Tables final : public WmiProvider {
 public:
  explicit Tables(SimWmiData& data) : data_(data) {}
  WmiNamespace Namespace() const override { return WmiNamespace::Cimv2; }
  bool Serves(std::string_view cls) const override { return data_.FindTable(cls) != nullptr; }
  HResult Select(std::string_view cls, const Where&, std::vector<WmiObject>* rows) override {
    return TableRows(data_, cls, rows);
  }

 private:
  SimWmiData& data_;
};

// Its method is there whether or not the image has rows for it; a connection to the
// class needs rows.
class EventLogFile final : public WmiProvider {
 public:
  explicit EventLogFile(SimWmiData& data) : data_(data) {}
  WmiNamespace Namespace() const override { return WmiNamespace::Cimv2; }
  bool Serves(std::string_view cls) const override { return IEquals(cls, kClass); }
  bool Exists(std::string_view cls) const override { return data_.FindTable(cls) != nullptr; }
  HResult Select(std::string_view cls, const Where&, std::vector<WmiObject>* rows) override {
    return TableRows(data_, cls, rows);
  }
  HResult ExecMethod(const ObjectPath& path, std::string_view method, const WmiArgs&, WmiObject* out) override {
    return IEquals(method, "ClearEventLog") ? ClearEventLog(path, out) : kWbemInvalidMethod;
  }

 private:
  static constexpr std::string_view kClass = "Win32_NTEventLogFile";
  HResult ClearEventLog(const ObjectPath& path, WmiObject* out) {
    if (path.keys.size() != 1) return kWbemInvalidParameter;
    const auto& [key, value] = path.keys.front();
    std::vector<WmiObject>* table = data_.FindTable(kClass);
    if (table == nullptr) return kWbemNotFound;
    for (WmiObject& row : *table) {
      auto v = row.Get(key);
      if (!v || !IEquals(WmiValueToText(*v), value)) continue;
      auto logName = row.Get("LogfileName");
      data_.cleared.push_back({logName ? WmiValueToText(*logName) : value});
      row.Put("NumberOfRecords", std::int64_t{0});
      out->Put("ReturnValue", std::int64_t{0});
      return kS_OK;
    }
    return kWbemNotFound;
  }

  SimWmiData& data_;
};

}  // namespace

std::unique_ptr<WmiProvider> TableProvider(SimWmiData& data) { return std::make_unique<Tables>(data); }
std::unique_ptr<WmiProvider> EventLogProvider(SimWmiData& data) { return std::make_unique<EventLogFile>(data); }

}  // namespace bt::sim
