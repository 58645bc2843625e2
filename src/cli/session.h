#pragma once
// The one place brisktune-cli builds a session of the program: the machine (a machine
// image, or the real machine when it runs on Windows), the change gate over it, the
// application context and the start routine, with questions answered by a flag or left
// unanswered. Every command runs the program's own windows through it.
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/scenario_runner.h"
#include "platform/change_gate.h"
#include "platform/journal.h"
#include "platform/overlay.h"

namespace bt {
class HeadlessUi;
struct AppContext;
struct Session;
}  // namespace bt

namespace bt::cli {

// A request the command cannot follow (an unknown page, control or image): a usage fault.
struct PlanError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class Target {
  Copy,     // a plan: the changes land on a copy, never on the machine
  Machine,  // apply: the changes land on the machine (an image is written back after)
};

struct SessionRequest {
  // An image's name or folder; empty: the real machine on Windows, vista-x86 elsewhere.
  std::string machine;
  Target target = Target::Copy;
  std::optional<bool> answerYes;  // the answer to every question; none: each is refused
};

// Where the machine comes from (an image in memory, or Windows itself), and where an
// applied image goes back to.
class MachineSource {
 public:
  virtual ~MachineSource() = default;
  virtual Machine machine() = 0;
  virtual RegistryLayout Layout() = 0;
  virtual std::string Label() const = 0;
  // Writes the changed machine back: to its own folder, or to `to`. The reason when it
  // could not be; nothing to do for the real machine.
  virtual std::optional<std::string> Save(const std::filesystem::path& to) = 0;
  virtual bool IsImage() const = 0;
};

std::unique_ptr<MachineSource> OpenMachine(const SessionRequest& request, const RunnerOptions& options);

class CliSession {
 public:
  CliSession(const SessionRequest& request, const RunnerOptions& options);
  ~CliSession();
  CliSession(const CliSession&) = delete;
  CliSession& operator=(const CliSession&) = delete;

  AppContext& App() { return *app_; }
  HeadlessUi& Ui() { return *ui_; }
  ChangeGate& Gate() { return *gate_; }
  MachineSource& Source() { return *source_; }

  // What the command changed since the program started (whose own writes, like
  // "RestorSet", are not the command's), and the questions nobody answered.
  std::vector<ChangeRecord> Changes() const;
  std::vector<std::string> RefusedQuestions() const;
  // On a copy: what the command met that the copy answered without carrying it out (a
  // command not run, a dialog not shown); there the plan is only a forecast.
  std::vector<std::string> NotModelled() const;

 private:
  std::unique_ptr<MachineSource> source_;
  std::unique_ptr<MachineOverlay> overlay_;  // a plan's
  std::unique_ptr<Journal> journal_;
  std::unique_ptr<ChangeGate> gate_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<HeadlessUi> ui_;
  std::unique_ptr<AppContext> app_;
  std::size_t notesAtStart_ = 0;  // the start routine's, not the command's
};

// Prints what a plan could not model, under a heading; nothing when it is empty.
void PrintNotModelled(const std::vector<std::string>& notes, std::ostream& out);

// The image folder a name or path stands for, looked up in `folders` first.
std::filesystem::path FindMachineImage(const std::string& nameOrFolder,
                                       const std::vector<std::filesystem::path>& folders,
                                       const std::filesystem::path& baseFolder = {});

}  // namespace bt::cli
