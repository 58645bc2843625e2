#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "kit/page.h"
#include "platform/registry.h"

namespace bt::startup {

// One entry of the location chooser: a Run or RunOnce key, in the run's registry view or,
// on 64-bit Windows, in the 32-bit one.
struct StartupLocation {
  const char* label;
  Hive hive;
  const char* key;
  bool wow64;
};

// The locations the chooser offers on this architecture, in its order ("Select a key:"
// not included).
std::vector<StartupLocation> StartupLocations(bool host64);

// What the Path column shows for a value's data: the program path without its quotes and
// a leading %ProgramFiles% or %SystemRoot% replaced by the folders given (an empty folder
// leaves its variable as it is).
std::string DisplayPath(std::string_view data, std::string_view programFiles, std::string_view windowsFolder);

// The startup manager: lists the Run and RunOnce entries of one location, removes the
// ticked ones (offering a restore point first) and adds an entry for a chosen program.
class FrmStartupManager : public Page {
 public:
  static constexpr const char* kName = "frmStartupManager";

  explicit FrmStartupManager(AppContext& app);

  void Form_Load() override;

  void Combo4_Click();
  void Command44_Click();  // Remove Checked Entries
  void Command7_Click();   // Add Items To Startup

 private:
  const StartupLocation* ChosenLocation();
  void ListLocation(const StartupLocation& loc);
  void OfferRestorePoint(bool* cancelled);

  bool host64_ = false;
  // Kept when built: the handlers name no control by text.
  Control* combo_ = nullptr;
  Control* list_ = nullptr;
};

}  // namespace bt::startup
