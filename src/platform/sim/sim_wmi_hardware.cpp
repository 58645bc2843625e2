// The hardware and system classes a system report reads (Win32_Processor, Win32_BIOS,
// ...): their instances are rows of the machine image. Each class exists whether or not
// the image lists an instance of it, as on Windows, where a machine without a modem still
// knows Win32_POTSModem.
#include <array>

#include "platform/sim/sim_wmi_provider.h"
#include "platform/text.h"

namespace bt::sim {
namespace {

constexpr std::array<std::string_view, 15> kClasses = {
    "Win32_Processor",      "Win32_BIOS",           "Win32_POTSModem",           "Win32_VideoController",
    "CIM_VideoControllerResolution", "Win32_PnPEntity", "Win32_BaseBoard",      "Win32_DesktopMonitor",
    "Win32_OnBoardDevice",  "Win32_PhysicalMemory", "Win32_SoundDevice",         "Win32_Fan",
    "Win32_OperatingSystem", "Win32_QuickFixEngineering", "Win32_LogicalProgramGroupItem",
};

class Hardware final : public WmiProvider {
 public:
  explicit Hardware(SimWmiData& data) : data_(data) {}
  WmiNamespace Namespace() const override { return WmiNamespace::Cimv2; }
  bool Serves(std::string_view cls) const override {
    for (std::string_view c : kClasses)
      if (IEquals(c, cls)) return true;
    return false;
  }
  HResult Select(std::string_view cls, const Where&, std::vector<WmiObject>* rows) override {
    const std::vector<WmiObject>* table = data_.FindTable(cls);
    if (table == nullptr) return kS_OK;
    const std::string& name = data_.tableNames[FoldCase(cls)];
    for (const WmiObject& r : *table) rows->push_back(TableRow(name, r));
    return kS_OK;
  }

 private:
  SimWmiData& data_;
};

}  // namespace

std::unique_ptr<WmiProvider> HardwareProvider(SimWmiData& data) { return std::make_unique<Hardware>(data); }

}  // namespace bt::sim
