// WQL, WMI monikers and WMI date-times: the query text reaches the simulated WMI
// from every page, and date-times come back from the machine.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/sim/sim_machine.h"
#include "platform/wmi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto q = bt::sim::ParseWql(text)) {
    if (q->kind == bt::sim::WqlQuery::Kind::Select) {
      FUZZ_CHECK(!q->className.empty());
      for (const auto& [prop, value] : q->where) FUZZ_CHECK(!prop.empty());
    } else {
      FUZZ_CHECK(!q->objectPath.empty());
    }
  }

  if (auto m = bt::ParseWmiMoniker(text)) (void)m->nameSpace.size();

  if (auto t = bt::ParseWmiDateTime(text)) {
    FUZZ_CHECK(t->month >= 1 && t->month <= 12);
    FUZZ_CHECK(t->day >= 1 && t->day <= 31);
    FUZZ_CHECK(t->hour >= 0 && t->hour <= 23);
    FUZZ_CHECK(t->minute >= 0 && t->minute <= 59);
    FUZZ_CHECK(t->second >= 0 && t->second <= 60);
    FUZZ_CHECK(t->microsecond >= 0 && t->microsecond <= 999999);
    FUZZ_CHECK(t->utcOffsetMinutes >= -999 && t->utcOffsetMinutes <= 999);
  }

  // The same text as a query and as a moniker against a machine with a few services,
  // files and class rows: whatever the text, the answer is rows or an error.
  static bt::sim::SimMachine* machine = [] {
    auto* m = new bt::sim::SimMachine(true);
    (void)m->registry.CreateKeyPath("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Spooler");
    (void)m->files.CreateFolder("C:\\Windows\\Temp");
    bt::WmiObject cpu("Win32_Processor");
    cpu.Put("Name", std::string("CPU"));
    cpu.Put("NumberOfCores", std::int64_t{2});
    m->wmi.Table("Win32_Processor").push_back(cpu);
    return m;
  }();
  std::unique_ptr<bt::WmiConnection> conn;
  if (bt::Succeeded(machine->wmi.Connect("winmgmts:{impersonationLevel=impersonate}!\\\\.\\root\\cimv2", &conn))) {
    std::vector<bt::WmiObject> rows;
    (void)conn->ExecQuery(text, &rows);
    (void)conn->InstancesOf(text, &rows);
  }
  std::unique_ptr<bt::WmiConnection> other;
  (void)machine->wmi.Connect(text, &other);
  return 0;
}
