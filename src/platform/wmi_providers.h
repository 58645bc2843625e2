#pragma once
// What the machine's own WMI providers answer, worked over the seams: the simulated WMI
// serves them this way, and the overlay answers a plan's calls the same way, so a plan
// and the run it foretells cannot drift apart.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry.h"
#include "platform/services.h"
#include "platform/wmi.h"

namespace bt {

// An argument given and not null; typed, or nullptr when it is of another kind.
const WmiValue* WmiArg(const WmiArgs& in, std::string_view name);
template <class T>
const T* WmiArgAs(const WmiArgs& in, std::string_view name) {
  const WmiValue* v = WmiArg(in, name);
  return v ? std::get_if<T>(v) : nullptr;
}

// Win32_Service's State and StartMode texts.
const char* Win32ServiceStateText(RunState state);
const char* Win32ServiceStartModeText(std::uint32_t startType);
// Win32_Service.Change's StartMode carried out: its ReturnValue (0 done, 21 a mode only
// drivers take, 2 access denied, 8 any other failure).
std::int64_t Win32ServiceSetStartMode(Services& services, const std::string& name, const WmiValue& mode);

// Stored data of up to four bytes as the number it holds, low byte first.
inline std::optional<std::uint32_t> RegDwordOf(const RegValue& v) {
  if (v.data.empty() || v.data.size() > 4) return std::nullopt;
  std::uint32_t n = 0;
  for (std::size_t i = 0; i < v.data.size(); ++i) n |= static_cast<std::uint32_t>(v.data[i]) << (8 * i);
  return n;
}

// A StdRegProv method over a registry, as the provider runs it: a native process, so on a
// 64-bit machine it sees the 64-bit view. kWbemInvalidMethod for a method it does not know.
HResult StdRegProvMethod(Registry& reg, bool host64, std::string_view method, const WmiArgs& in, WmiObject* out);

}  // namespace bt
