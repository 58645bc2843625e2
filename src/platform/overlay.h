#pragma once
// A copy-on-write layer over a machine, for dry runs. Reads see the machine as it would be
// after the writes made through the overlay; writes are kept in the overlay and never reach
// the machine beneath, and reading the machine beneath never changes it.
//
// What is kept:
// - Registry: values, keys made and deleted (with their values and subkeys), enumeration
//   merged with the machine's, both views on a 64-bit machine (the redirection rules of
//   ResolveRegKey); handles to a key deleted here fail as on Windows (1018).
// - Services: start types (stored, as Windows stores them, as the Start value of the
//   service's key in the overlay's registry) and running states.
// - Files: writes, deletes, folders made and removed, attributes, recycling.
// - Firewall: the authorised applications.
// - WMI: StdRegProv reads and writes act on the overlay's registry in the provider's view;
//   Win32_Service.Change keeps the new start mode; CIM_DataFile.Delete deletes in the
//   overlay; Win32_Service rows show the overlay's start types and states.
// - Shell: "regedit /s FILE" imports FILE (read through the overlay) into the overlay's
//   registry; shell deletes act on the overlay's files.
//
// What is not modelled, and is reported in NotModelled() when a run meets it:
// - Commands other than a silent regedit import are not started: they are answered as
//   done, exit code 0, and whatever they would have changed is not seen.
// - Items are not brought back from the Recycle Bin: the call succeeds when the item's
//   place is free, and later reads do not show the item.
// - Shell opens are not performed (answered as accepted); the restart dialog is not shown
//   (answered as "not restarting").
// - WMI methods other than those above (restore points, event-log clearing, ...) are not
//   run: they are answered with ReturnValue 0, and later reads do not show their effect;
//   options of Win32_Service.Change other than StartMode are not kept.
// - WMI file and folder listings (CIM_DataFile, Win32_Directory) show the machine's files,
//   not the overlay's.
// Known limits, not reported per call:
// - HKEY_CLASSES_ROOT and HKLM\SOFTWARE\Classes are kept apart: a change through one is not
//   seen through the other. CurrentControlSet and the ControlSet00n it links are kept
//   apart too.
// - A service's start type written straight to its registry key is seen by service
//   queries at once (as the next boot would see it on Windows).
// - What the machine would refuse only when asked to change it (a service whose start
//   fails, a file whose ACL forbids the write) is not known: such a change succeeds in the
//   overlay. The machine is asked what it can answer without a change: keys are opened
//   with the caller's rights, a key to delete with DELETE rights, a key to make under
//   with the right to make subkeys, and a file to delete, write or recycle is probed for
//   another program's hold (Files::ProbeDelete).
// - Service queries take the start type and state from the overlay; the rest of a
//   service's key (its display name, its type) is read from the machine.
// - Files made here carry no times (0); a path through a junction is taken as written.
// - Registry reflection and the per-user classes merged into HKEY_CLASSES_ROOT.
#include <memory>
#include <string>
#include <vector>

#include "platform/change_gate.h"
#include "platform/machine.h"

namespace bt {

class MachineOverlay {
 public:
  // `base` is read only. `layout` says how the base's registry views are reached, as for
  // the change gate.
  MachineOverlay(Machine base, RegistryLayout layout);
  ~MachineOverlay();
  MachineOverlay(const MachineOverlay&) = delete;
  MachineOverlay& operator=(const MachineOverlay&) = delete;

  // The seams over the overlay; SystemFacts, Sound and Help are the base's own.
  Machine& machine() { return machine_; }
  const RegistryLayout& Layout() const { return layout_; }

  // What the run met that the overlay answered without carrying it out, each once, in the
  // order met.
  const std::vector<std::string>& NotModelled() const { return notes_; }

 private:
  struct Impl;
  friend struct Impl;
  RegistryLayout layout_;
  std::vector<std::string> notes_;
  std::unique_ptr<Impl> impl_;
  Machine machine_;
};

}  // namespace bt
