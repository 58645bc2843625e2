#pragma once
#include <string>
#include <string_view>

#include "kit/session.h"
#include "platform/change_gate.h"
#include "platform/common.h"
#include "platform/machine.h"
#include "platform/registry_access.h"
#include "ui/forms.h"
#include "ui/ui.h"

namespace bt {

// What every window is given: the machine's seams (only ever through the change gate),
// the run-wide values, the Ui, the loaded windows, and the registry operations in the
// run's view.
struct AppContext {
  AppContext(ChangeGate& g, Session& s, Ui& u)
      : gate(g), machine(g.machine()), session(s), ui(u), forms(u), reg(machine.registry, s.registryView) {
    forms.SetGate(&gate);
  }
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  ChangeGate& gate;
  Machine& machine;
  Session& session;
  Ui& ui;
  Forms forms;
  RegistryAccess reg;

  // The coloured message dialog: arms the colouring, then shows the box.
  MsgResult Message(std::string_view text, MsgIcon icon = MsgIcon::None,
                    MsgButtons buttons = MsgButtons::Ok, std::string_view title = kAppTitle,
                    bool systemModal = false);
  // Arms the dialog colouring with the run's colours (black on DialogBackColor).
  void ArmDialogColors();
  // A file beside the program ("click1.wav", "brisktune.chm").
  std::string ProgramFile(std::string_view name) const;
};

// The shared routines as the windows call them: their messages are the coloured dialog.
// A folder delete is long work: part of the caller's running work when it gives one
// (closing its window stops it), otherwise a work of its own.
bool FolderDelete(AppContext& app, std::string_view folder, bool contentOnly, bool showErrors,
                  LongWork* work = nullptr);
bool ShellDelete(AppContext& app, std::string_view path, bool noConfirmation);
void Pause(AppContext& app, int seconds);

}  // namespace bt
