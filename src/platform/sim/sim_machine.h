#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <variant>

#include "platform/machine.h"
#include "platform/sim/sim_files.h"
#include "platform/sim/sim_misc.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_services.h"
#include "platform/sim/sim_shell.h"
#include "platform/sim/sim_wmi.h"

namespace bt::sim {

// A whole simulated machine: every seam, and the set-up and logs the scenarios use.
class SimMachine {
 public:
  explicit SimMachine(bool host64Bit);
  SimMachine(const SimMachine&) = delete;
  SimMachine& operator=(const SimMachine&) = delete;

  Machine machine();
  bool Host64Bit() const { return registry.Host64Bit(); }

  SimRegistry registry;
  SimServices services;
  SimFiles files;
  SimShell shell;
  SimWmi wmi;
  SimFirewall firewall;
  SimFacts facts;
  SimSound sound;
  SimHelp help;
};

// A refused image: "FILE:LINE: reason" names where and why.
struct ImageError {
  std::string file;  // relative to the image folder: registry.reg, machine.json, files/C/...
  int line = 0;
  std::string reason;
  std::string ToString() const;
};

// Loads a machine image folder (registry.reg, machine.json, files/). A malformed image
// is refused whole: nothing is half-loaded.
std::variant<std::unique_ptr<SimMachine>, ImageError> LoadMachineImage(const std::filesystem::path& folder);

// Applies machine.json's text to a machine (exposed for the fuzzer and the tests).
std::optional<ImageError> ApplyMachineJson(SimMachine& m, std::string_view jsonText);

}  // namespace bt::sim
