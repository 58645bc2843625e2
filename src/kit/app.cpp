/*
 * Holds AppContext's dialog and path helpers, and the wrappers that run shared routines on the
 * machine's seams and show their messages in the coloured dialog.
 */
#include "kit/app.h"

#include "platform/text.h"

namespace bt {

void AppContext::ArmDialogColors() {
  DialogColors c;
  c.text = Rgb{0, 0, 0};
  c.back = session.dialogBackColor;
  c.editText = Rgb{0, 0, 0};
  c.editBack = session.dialogBackColor;
  ui.SetDialogColors(c);
}

MsgResult AppContext::Message(std::string_view text, MsgIcon icon, MsgButtons buttons,
                              std::string_view title, bool systemModal) {
  // Armed before every message, so each box gets the run's colours.
  ArmDialogColors();
  MessageRequest r;
  r.text = std::string(text);
  r.icon = icon;
  r.buttons = buttons;
  // An empty title falls back to kAppTitle.
  r.title = title.empty() ? std::string(kAppTitle) : std::string(title);
  r.systemModal = systemModal;
  return ui.Message(r);
}

std::string AppContext::ProgramFile(std::string_view name) const {
  std::string folder = machine.files.ProgramFolder();
  // An empty program folder yields the bare name.
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder + std::string(name);
}

bool FolderDelete(AppContext& app, std::string_view folder, bool contentOnly, bool showErrors, LongWork* work) {
  ReportFn show;
  if (showErrors) show = [&app](const std::string& text) { app.Message(text, MsgIcon::Critical); };
  // Built on each call but used only when the caller gives no work.
  LongWork own(app.ui, TickCountOf(app.machine.facts));
  if (work == nullptr) work = &own;
  LongWork::Run run;
  // A caller's running work is joined without a new run. Otherwise a run begins here, and a
  // refused Begin returns false before anything is deleted.
  if (!work->Running()) {
    run = work->Begin();
    if (!run) return false;
  }
  return FolderDelete(app.machine.files, folder, contentOnly, show, [work] { return work->Tick(); });
}

bool ShellDelete(AppContext& app, std::string_view path, bool noConfirmation) {
  return ShellDelete(app.machine.shell, path, noConfirmation, [&app] { app.ArmDialogColors(); });
}

void Pause(AppContext& app, int seconds) { Pause(app.machine.facts, app.ui, seconds); }

}  // namespace bt
