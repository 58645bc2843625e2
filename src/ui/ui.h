#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/common.h"
#include "platform/system_facts.h"
#include "ui/long_work.h"

namespace bt {

class Form;
struct Control;

enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

struct DialogColors {
  Rgb text{0, 0, 0};
  Rgb back{255, 255, 255};
  Rgb editText{0, 0, 0};
  Rgb editBack{255, 255, 255};
};

struct MessageRequest {
  std::string text;
  MsgIcon icon = MsgIcon::None;
  MsgButtons buttons = MsgButtons::Ok;
  std::string title;
  bool systemModal = false;
};

// Everything modal, and the notifications a renderer needs to keep real windows in
// step with the form models. Headless, answers come from a queue.
class Ui {
 public:
  virtual ~Ui() = default;
  // Arms the colouring of the next dialog box; it stays armed until a dialog uses it.
  virtual void SetDialogColors(const DialogColors& colors) = 0;
  virtual MsgResult Message(const MessageRequest& request) = 0;
  virtual std::optional<std::string> InputBox(std::string_view prompt, std::string_view title,
                                              std::string_view defaultText) = 0;
  virtual std::optional<std::string> FileOpen(std::string_view title, std::string_view filter) = 0;
  virtual void SetWaitCursor(bool on) = 0;
  // Prepares the common controls (InitCommonControls); headless: nothing.
  virtual void InitCommonControls() {}
  // Lets pending window messages run (user clicks may run inside).
  virtual void DoEvents() = 0;
  // Sleeps until a window message arrives or ms milliseconds pass; true when messages
  // wait to be run. Headless: at once, false (no message can arrive, and its clock is the
  // machine's, which moves as it is read).
  virtual bool WaitForMessages(std::uint32_t /*ms*/) { return false; }
  // Brings the windows on the screen up to date with their models now (long work calls
  // it between items, at a bounded rate); headless: nothing.
  virtual void Repaint() {}
  // The progress window's title and maximum each time it is shown.
  virtual void ProgressShown(std::string_view /*title*/, int /*max*/) {}

  // The real window of a form, for calls that need an owner (0 when there is none).
  virtual std::uintptr_t WindowHandle(const Form&) const { return 0; }

  // Window lifetime and control changes, for a renderer; headless ignores them.
  virtual void FormLoaded(Form&) {}
  virtual void FormShown(Form&) {}
  virtual void FormHidden(Form&) {}
  virtual void FormUnloaded(Form&) {}
  virtual void FormChanged(Form&) {}
};

// What the user is told when an event handler fails with an exception: what did not finish
// (the control, or the window when none), in which window, and why. Headless the failure
// is not caught: the scenario fails with it.
MessageRequest HandlerFailure(const Form* form, const Control* control, std::string_view why);

}  // namespace bt
