#pragma once
#include "platform/registry_access.h"
#include "platform/system_facts.h"

namespace bt {

// The run-wide values of one run of the program. There are no globals: a test can run
// many sessions side by side.
struct Session {
  RegistryView registryView;
  Rgb dialogBackColor{255, 255, 255};
  bool restartPending = false;
  bool quietMode = false;
  bool soundsOff = false;
  bool mainWindowReady = false;
  bool at96Dpi = true;
  int ieMajorVersion = 0;
};

inline constexpr const char* kAppTitle = "Brisktune Pro";
inline constexpr int kVersionMajor = 2;
inline constexpr int kVersionMinor = 7;
inline constexpr const char* kSettingsKey = "Software\\Holmcraft Software\\Brisktune";

}  // namespace bt
