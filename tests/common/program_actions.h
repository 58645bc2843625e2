#pragma once
// What the plan, apply and undo tests share: the program started over a machine (or over
// an overlay of it), the table of user actions they compare (every settings page's
// recommended pattern, every box set, every box cleared; every service preset; a whole
// auto-tuner run), and a snapshot of what apply then undo must leave as it was.
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "kit/app.h"
#include "platform/change_gate.h"
#include "platform/overlay.h"
#include "ui/headless/headless_ui.h"

namespace bt::test {

// The program started over `machine` (or a copy-on-write overlay of it), its main window
// up and the change list marked after the start, as a plan session builds it. Every
// question is answered Yes.
class ProgramRun {
 public:
  ProgramRun(Machine machine, RegistryLayout layout, bool overlaid);
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  AppContext& App() { return *app_; }
  HeadlessUi& Ui() { return ui_; }
  ChangeGate& Gate() { return *gate_; }
  MachineOverlay* Overlay() { return overlay_.get(); }
  // The records since the start, and the same as ChangeText lines.
  std::vector<ChangeRecord> Records() const;
  std::vector<std::string> Changes() const;

 private:
  std::unique_ptr<MachineOverlay> overlay_;
  std::unique_ptr<ChangeGate> gate_;
  Session session_;
  HeadlessUi ui_;
  std::unique_ptr<AppContext> app_;
};

struct ProgramAction {
  std::string name;
  std::function<void(ProgramRun&)> run;
  bool changes = true;  // whether the action is sure to change something
};

// Every action, found on the program as it runs over an overlay of `machine` (so the
// search changes nothing).
std::vector<ProgramAction> ProgramActions(Machine machine, RegistryLayout layout);

// The first record where two change lists part, as a failure text; empty when equal.
std::string FirstDifference(const std::vector<std::string>& plan, const std::vector<std::string>& done);

// What apply then undo must leave as it was, read through the seams: every key a record
// names (its values and subkey names) and its parent's, the services' start types in
// their keys and their start types and running states through the Services seam, the Run
// keys and the startup folders.
using MachineSnapshot = std::map<std::string, std::string>;
MachineSnapshot Snapshot(Machine& machine, const RegistryLayout& layout, std::span<const ChangeRecord> records);

// Fails naming the first differences (at most a dozen).
void ExpectSame(const MachineSnapshot& before, const MachineSnapshot& after);

}  // namespace bt::test
