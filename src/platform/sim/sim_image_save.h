#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "platform/sim/sim_machine.h"

namespace bt::sim {

// Writes a machine as an image folder (registry.reg, machine.json, files/) that
// LoadMachineImage reads back as the same machine: the registry, the files with their
// attributes, junctions and files in use, the services' running states, the firewall,
// the restore points and every fact machine.json holds. What the format has no room for
// (file times, the Recycle Bin, scenario set-up such as refused calls) is not kept.
// The folder is replaced whole, and only once the new image is written in full beside
// it; the reason when it could not be.
std::optional<std::string> SaveMachineImage(SimMachine& m, const std::filesystem::path& folder);

// The two texts on their own (for the tests).
std::optional<std::string> RegistryText(SimMachine& m, std::string* out);
std::string MachineJsonText(SimMachine& m);

}  // namespace bt::sim
