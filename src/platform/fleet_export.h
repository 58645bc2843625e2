#pragma once
// A plan's registry and service changes written for other machines: a .reg file, Group
// Policy Registry.pol files and an Ansible playbook. Each applies the changes the format
// can carry in the plan's order, with what was there before in a comment where the format
// has comments; a change a format cannot carry is listed, never dropped in silence.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/change_gate.h"

namespace bt {

// A change that changed nothing (a key only opened, a value or key to delete that was not
// there): an export leaves it out, and a plan does not count it as failed.
bool ChangedNothing(const ChangeRecord& record);

struct FleetExport {
  std::string text;                     // the file (a .reg's text before encoding)
  std::vector<std::string> notCovered;  // each change left out, as ChangeText writes it
};

// "Windows Registry Editor Version 5.00" text, CRLF line ends. Service start types
// become the services' Start values (in force from the next start of Windows); starting
// and stopping a service cannot be written.
FleetExport RegFileExport(std::span<const ChangeRecord> plan, std::string_view title);
// The bytes regedit reads: UTF-16LE with a byte-order mark.
std::string RegFileBytes(std::string_view text);

// Registry.pol files (the PReg format Group Policy rolls out): the values under the
// policy keys (Software\Policies, Software\Microsoft\Windows\CurrentVersion\Policies), the
// machine file from HKLM, the user file from HKCU. Either is empty when nothing is for it.
struct PolExport {
  std::string machine, user;
  std::vector<std::string> notCovered;
};
PolExport RegistryPolExport(std::span<const ChangeRecord> plan);

// A playbook for the ansible.windows collection (win_regedit, win_service).
FleetExport AnsibleExport(std::span<const ChangeRecord> plan, std::string_view title);

}  // namespace bt
