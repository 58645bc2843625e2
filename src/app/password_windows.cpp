#include "app/password_windows.h"

#include "app/app.h"
#include "app/frm_main.h"
#include "platform/text.h"

namespace bt::password {

std::optional<std::string> StorableForm(AppContext& app, std::string_view password) {
  bool failed = false;
  std::string stored = FrmMain::Encrypt(app, password, &failed);
  if (failed) return std::nullopt;
  // The registry text is read back through a 255-byte buffer, terminator included: a
  // longer one could never be read whole, and the lock would open for an empty entry.
  if (Utf8ToAnsi(stored).size() >= kRegStringBuffer) {
    app.Message("The password is too long.  Please use fewer than 255 characters.", MsgIcon::Exclamation,
                MsgButtons::Ok, kAppTitle);
    return std::nullopt;
  }
  return stored;
}

void AddPasswordRow(Form& form, int row, const char* labelName, int labelIndex, const char* caption,
                    const char* boxName) {
  double top = 240 + row * 480;
  Control& label = form.Add(ControlKind::Label, labelName, labelIndex);
  label.caption = caption;
  label.left = 120, label.top = top + 30, label.width = 1800, label.height = 270;
  Control& box = form.Add(ControlKind::TextBox, boxName);
  box.password = true;
  box.left = 2040, box.top = top, box.width = 2415, box.height = 345;
}

void AddButtons(Form& form, double top) {
  Control& ok = form.Add(ControlKind::Button, "cmdOK");
  ok.caption = "OK";
  ok.left = 1560, ok.top = top, ok.width = 1335, ok.height = 390;
  Control& cancel = form.Add(ControlKind::Button, "cmdCancel");
  cancel.caption = "Cancel";
  cancel.left = 3120, cancel.top = top, cancel.width = 1335, cancel.height = 390;
  form.height = top + 390 + 720;
  form.width = 4755;
}

}  // namespace bt::password
