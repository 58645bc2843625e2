#include "app/password_windows.h"

#include "app/frm_main.h"
#include "kit/app.h"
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

bool Store(AppContext& app, std::string_view password) {
  std::optional<std::string> stored = StorableForm(app, password);
  if (!stored) return false;
  app.reg.WriteRegString(Hive::LocalMachine, kSettingsKey, "Password", *stored);
  app.reg.WriteRegDword(Hive::LocalMachine, kSettingsKey, "Password Set", 1);
  return true;
}

std::optional<std::string> Stored(AppContext& app) {
  RegStringRead read = app.reg.ReadRegStringEx(Hive::LocalMachine, kSettingsKey, "Password");
  if (read.status == kMoreData) return std::nullopt;
  return FrmMain::Decrypt(app, read.text);
}

void ReportMismatch(Page& form, Control& first, Control& second) {
  first.text.clear();
  second.text.clear();
  form.Changed();
  form.App().Message("The passwords entered do not match.  Please try again.", MsgIcon::Information,
                     MsgButtons::Ok, "Passwords Don't Match");
}

void AddPasswordRow(Form& form, int row, const char* labelName, int labelIndex, const char* caption,
                    const char* boxName) {
  double top = 240 + row * 480;
  Control& label = form.Add(ControlKind::Label, labelName, labelIndex);
  label.caption = caption;
  label.Place(120, top + 30, 1800, 270);
  Control& box = form.Add(ControlKind::TextBox, boxName);
  box.password = true;
  box.Place(2040, top, 2415, 345);
}

void AddButtons(Form& form, double top) {
  Control& ok = form.Add(ControlKind::Button, "cmdOK");
  ok.caption = "OK";
  ok.Place(1560, top, 1335, 390);
  Control& cancel = form.Add(ControlKind::Button, "cmdCancel");
  cancel.caption = "Cancel";
  cancel.Place(3120, top, 1335, 390);
  form.height = top + 390 + 720;
  form.width = 4755;
}

}  // namespace bt::password
