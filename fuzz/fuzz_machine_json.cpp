// machine.json of a machine image: any text is applied or refused with a reason,
// and never throws past the loader.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "platform/sim/sim_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  int lineCount = 1;
  for (char c : text) lineCount += c == '\n';

  // Odd and even sizes try both kinds of machine without spending input bytes on it.
  bt::sim::SimMachine m(size % 2 == 1);
  auto err = bt::sim::ApplyMachineJson(m, text);
  if (err) {
    FUZZ_CHECK(!err->reason.empty());
    FUZZ_CHECK(err->line >= 0 && err->line <= lineCount);
    FUZZ_CHECK(!err->ToString().empty());
    return 0;
  }

  // An accepted image answers its own class tables.
  auto doc = nlohmann::json::parse(text, nullptr, false);
  FUZZ_CHECK(!doc.is_discarded());
  std::unique_ptr<bt::WmiConnection> conn;
  if (doc.is_object() && doc.contains("wmi") && doc["wmi"].is_object() &&
      bt::Succeeded(m.wmi.Connect("winmgmts:{impersonationLevel=impersonate}!\\\\.\\root\\cimv2", &conn))) {
    for (const auto& [cls, rows] : doc["wmi"].items()) {
      std::vector<bt::WmiObject> got;
      if (bt::Succeeded(conn->InstancesOf(cls, &got)))
        for (const auto& o : got)
          for (const auto& [name, value] : o.Properties()) (void)bt::WmiValueToText(value);
    }
  }
  (void)m.facts.Version();
  (void)m.facts.NativeArchitecture();
  return 0;
}
