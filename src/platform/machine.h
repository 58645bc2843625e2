#pragma once
#include "platform/files.h"
#include "platform/firewall.h"
#include "platform/help.h"
#include "platform/registry.h"
#include "platform/services.h"
#include "platform/shell.h"
#include "platform/sound.h"
#include "platform/system_facts.h"
#include "platform/wmi.h"

namespace bt {

// The seams a window is given at construction.
struct Machine {
  Registry& registry;
  Services& services;
  Wmi& wmi;
  Shell& shell;
  Files& files;
  Firewall& firewall;
  SystemFacts& facts;
  Sound& sound;
  Help& help;
};

}  // namespace bt
