#pragma once
// The renderer: form models as real Win32 windows, and the modal Ui (coloured message
// dialog, input box, file-open dialog). Only this folder and platform/win32 see Win32.
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/ui.h"

namespace bt::win32 {

struct FormWindow;
struct ControlWindow;

class Win32Ui final : public Ui {
 public:
  explicit Win32Ui(HINSTANCE instance);
  ~Win32Ui() override;
  Win32Ui(const Win32Ui&) = delete;
  Win32Ui& operator=(const Win32Ui&) = delete;

  void SetDialogColors(const DialogColors& colors) override;
  MsgResult Message(const MessageRequest& request) override;
  std::optional<std::string> InputBox(std::string_view prompt, std::string_view title,
                                      std::string_view defaultText) override;
  std::optional<std::string> FileOpen(std::string_view title, std::string_view filter) override;
  void SetWaitCursor(bool on) override;
  void InitCommonControls() override;
  void DoEvents() override;
  bool WaitForMessages(std::uint32_t ms) override;
  void Repaint() override;

  void FormLoaded(Form& form) override;
  void FormShown(Form& form) override;
  void FormHidden(Form& form) override;
  void FormUnloaded(Form& form) override;
  void FormChanged(Form& form) override;

  // The top-level window of a loaded form (nullptr when it has none).
  HWND WindowOf(const Form& form) const;
  std::uintptr_t WindowHandle(const Form& form) const override {
    return reinterpret_cast<std::uintptr_t>(WindowOf(form));
  }
  // True while at least one loaded form is visible; the message loop ends when not.
  bool AnyFormVisible() const;
  // Keyboard navigation (Tab, arrows, Enter) inside the forms; true when it took msg.
  bool PreTranslate(MSG& msg);
  // Frees the windows of unloaded forms once no event handler is running.
  void Collect();

  // For the window procedures.
  void Fire(ControlWindow& cw, const char* event);
  // Fires an event that can refuse; false when its handler did.
  bool FireChecked(ControlWindow& cw, const char* event);
  // Runs a handler of form (about control, when one raised it). A handler that fails is
  // told to the user, and the window stays as it left it, usable.
  void Run(const std::function<void()>& action, const Form* form = nullptr, const Control* control = nullptr);
  void SyncAll();
  HFONT Font(double points);
  int Px(double twips) const;
  HINSTANCE Instance() const { return instance_; }
  bool WaitCursor() const { return waitCursor_; }

 private:
  FormWindow* Find(const Form& form) const;
  void EnsureControls(FormWindow& fw);
  void Sync(FormWindow& fw);

  HINSTANCE instance_;
  int dpi_ = 96;
  int depth_ = 0;  // event handlers running
  bool waitCursor_ = false;
  std::map<const Form*, std::unique_ptr<FormWindow>> windows_;
  std::vector<std::unique_ptr<FormWindow>> dying_;
  std::map<int, HFONT> fonts_;  // by tenths of a point
};

}  // namespace bt::win32
