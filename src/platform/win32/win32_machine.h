#pragma once
#include "platform/machine.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_firewall.h"
#include "platform/win32/win32_misc.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_services.h"
#include "platform/win32/win32_shell.h"
#include "platform/win32/win32_wmi.h"

namespace bt::win32 {

// The real machine: every seam on the Win32 API.
class Win32Machine {
 public:
  Win32Machine() = default;
  Win32Machine(const Win32Machine&) = delete;
  Win32Machine& operator=(const Win32Machine&) = delete;

  Machine machine();

  Win32Registry registry;
  Win32Services services;
  Win32Wmi wmi;
  Win32Shell shell;
  Win32Files files;
  Win32Firewall firewall;
  Win32Facts facts;
  Win32Sound sound;
  Win32Help help;
};

}  // namespace bt::win32
