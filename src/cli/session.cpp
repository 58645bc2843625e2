/*
 * Opens the machine a command-line session works on, either an image loaded from a folder or, on
 * Windows with no machine named, the real machine. It then builds the program on top of it. The
 * CliSession constructor stacks, in order, an overlay when the target is a copy, a change gate
 * over it, the user's journal and the AppContext, then runs start-up. After start-up it marks the
 * gate, so Changes, NotModelled and RefusedQuestions report only what happens after that point.
 */
#include "cli/session.h"

#include <ostream>

#include "app/frm_main.h"
#include "app/startup.h"
#include "kit/app.h"
#include "kit/session.h"
#include "platform/sim/sim_image_save.h"
#include "platform/sim/sim_machine.h"
#include "program/all_windows.h"
#include "ui/headless/headless_ui.h"

#if defined(_WIN32)
#include "platform/registry_access.h"
#include "platform/win32/win32_machine.h"
#endif

namespace bt::cli {
namespace {

// An image loaded into memory. A plan changes only this copy; apply writes it back.
class ImageSource final : public MachineSource {
 public:
  // An image keeps the folder it came from, so Save with an empty path writes back over that
  // folder.
  ImageSource(std::string name, std::filesystem::path folder, std::unique_ptr<sim::SimMachine> m)
      : name_(std::move(name)), folder_(std::move(folder)), sim_(std::move(m)) {}
  Machine machine() override { return sim_->machine(); }
  RegistryLayout Layout() override { return {sim_->Host64Bit(), true}; }
  std::string Label() const override { return name_; }
  std::optional<std::string> Save(const std::filesystem::path& to) override {
    return sim::SaveMachineImage(*sim_, to.empty() ? folder_ : to);
  }
  bool IsImage() const override { return true; }

 private:
  std::string name_;
  std::filesystem::path folder_;
  std::unique_ptr<sim::SimMachine> sim_;
};

#if defined(_WIN32)
class RealSource final : public MachineSource {
 public:
  Machine machine() override { return real_.machine(); }
  RegistryLayout Layout() override {
    Machine m = real_.machine();
    return RegistryLayout::ThisProcess(IsHost64Bit(m.facts));
  }
  std::string Label() const override { return "this machine"; }
  // The real machine has no image to save, so Save gives nullopt.
  std::optional<std::string> Save(const std::filesystem::path&) override { return std::nullopt; }
  bool IsImage() const override { return false; }

 private:
  win32::Win32Machine real_;
};
#endif

}  // namespace

std::unique_ptr<MachineSource> OpenMachine(const SessionRequest& request, const RunnerOptions& options) {
#if defined(_WIN32)
  if (request.machine.empty()) return std::make_unique<RealSource>();  // a plan's session overlays it
#endif
  // The default image applies only where no real source was opened above.
  const std::string name = request.machine.empty() ? "vista-x86" : request.machine;
  std::filesystem::path folder = FindMachineImage(name, options.machineFolders);
  if (folder.empty()) throw PlanError("no machine image \"" + name + "\" (neither a built-in name nor a folder)");
  // The load gives either an ImageError, reported as a PlanError naming the image, or the loaded
  // machine.
  auto loaded = sim::LoadMachineImage(folder);
  if (auto* err = std::get_if<sim::ImageError>(&loaded))
    throw PlanError("the machine image " + name + " was refused: " + err->ToString());
  return std::make_unique<ImageSource>(name, folder, std::move(std::get<std::unique_ptr<sim::SimMachine>>(loaded)));
}

CliSession::CliSession(const SessionRequest& request, const RunnerOptions& options)
    : source_(OpenMachine(request, options)),
      session_(std::make_unique<Session>()),
      ui_(std::make_unique<HeadlessUi>()) {
  // A plan runs over a copy-on-write overlay: reads see its changes, the machine none.
  if (request.target == Target::Copy) overlay_ = std::make_unique<MachineOverlay>(source_->machine(), source_->Layout());
  // With an overlay, the gate and everything above it see the copy, so the source machine itself
  // receives no changes.
  Machine raw = overlay_ ? overlay_->machine() : source_->machine();
  gate_ = std::make_unique<ChangeGate>(raw, source_->Layout());
  // The user's journal on that machine (a plan's goes to the overlay): an applied image
  // carries it back with its changes.
  if (auto path = Journal::UserPath(raw.shell)) {
    journal_ = std::make_unique<Journal>(raw.files, *path);
    journal_->Attach(*gate_);
  }
  app_ = std::make_unique<AppContext>(*gate_, *session_, *ui_);
  RegisterAllWindows(*app_);
  StartRoutine(*app_);
  gate_->Finish();
  // If start-up did not leave the main window loaded, the program is taken as locked by a password
  // and the session is refused.
  if (!app_->forms.IsLoaded(FrmMain::kName))
    throw std::runtime_error("the program is locked by a password on " + source_->Label() + ": nothing can be run");
  // Marking after start-up keeps start-up's own changes out of Changes().
  gate_->Mark();
  // The count of notes made during start-up, so NotModelled leaves them out.
  if (overlay_) notesAtStart_ = overlay_->NotModelled().size();
  // Questions start-up left unanswered are cleared so RefusedQuestions reports only later ones.
  ui_->unanswered.clear();
  // Queues 4096 identical answers, all Yes or all No, for the questions the session asks.
  if (request.answerYes) ui_->answers.assign(4096, *request.answerYes ? MsgResult::Yes : MsgResult::No);
}

// The windows go before the Ui, the gate and the machine they hold on to.
CliSession::~CliSession() { app_.reset(); }

std::vector<ChangeRecord> CliSession::Changes() const {
  return gate_->ChangesSinceMark();
}

std::vector<std::string> CliSession::NotModelled() const {
  if (!overlay_) return {};
  const auto& all = overlay_->NotModelled();
  // The notes from notesAtStart_ onward, the ones made after start-up.
  return {all.begin() + static_cast<std::ptrdiff_t>(notesAtStart_), all.end()};
}

void PrintNotModelled(const std::vector<std::string>& notes, std::ostream& out) {
  if (notes.empty()) return;
  out << "Not carried out on the copy, so the plan is only a forecast there:\n";
  for (const auto& n : notes) out << "  " << n << "\n";
}

std::vector<std::string> CliSession::RefusedQuestions() const {
  std::vector<std::string> out;
  for (const auto& q : ui_->unanswered) out.push_back(q.text);
  return out;
}

}  // namespace bt::cli
