#include "platform/win32/win32_machine.h"

namespace bt::win32 {

Machine Win32Machine::machine() {
  return Machine{registry, services, wmi, shell, files, firewall, facts, sound, help};
}

}  // namespace bt::win32
