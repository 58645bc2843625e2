/*
 * Builds three tables for the startup-mode window and picks one by Internet Explorer major
 * version: InPrivate startup mode for 8, Tracking Protection for 9, and for any other version a
 * copy of the 8 captions that reads and writes nothing. The TweakPage base builds, reads and saves
 * from the chosen table, and Form_Load adds the one reading the InPrivate table cannot express.
 * Each table has one frame holding a label and two option buttons, and a single button below it.
 */
#include "security/frm_inprivate.h"

#include "kit/app.h"
#include "kit/table_rows.h"

namespace bt::security {

using namespace tweaks;

namespace {

constexpr const char* kI8 = "Software\\Microsoft\\Internet Explorer\\Safety\\PrivacIE";
constexpr const char* kI9 = "Software\\Policies\\Microsoft\\Internet Explorer\\Safety\\PrivacIE";

// A binding with only kind, name, caption and group set: it reads and writes nothing.
TweakBinding Label(const char* caption) {
  TweakBinding b;
  b.kind = ControlKind::Label;
  b.name = "Label1";
  b.caption = caption;
  b.group = "Frame1";
  return b;
}

// Writes the given values when the option is chosen; whenCleared stays empty and the given rule
// decides how it reads.
TweakBinding Option(int number, const char* caption, std::vector<TweakWrite> set, ReadRule read) {
  TweakBinding b;
  b.kind = ControlKind::OptionButton;
  b.name = "Option" + std::to_string(number);
  b.caption = caption;
  b.whenSet = std::move(set);
  b.whenCleared = std::nullopt;
  b.read = std::move(read);
  b.group = "Frame1";
  return b;
}

TweakPageTable Common(const char* caption) {
  TweakPageTable t;
  t.window = FrmInPrivate::kName;
  t.caption = caption;
  t.groups = {{"Frame1", "", 0, 1}};
  t.buttons = {{"Command1", "Save Settings To The Registry", "", TweakButton::Role::SaveAndClose, ""}};
  // Both options are written in one pass; the default table empties this.
  t.save = {Write({"Option1", "Option2"})};
  t.setsRestartPending = false;
  t.looksAtQuietMode = false;
  return t;
}

TweakPageTable MakeInPrivate() {
  TweakPageTable t = Common("IE 8 Startup Mode Options");
  // Enabling writes three values, StartMode 1, LastMode 1 and ShowFirstRun 0, and reads as set
  // only when StartMode is 1; disabling removes StartMode alone.
  t.bindings = {
      Label("Below you can tell Internet Explorer 8 to enable InPrivate Filtering automatically when it starts or "
            "to turn it off."),
      Option(1, "Enable InPrivate Startup Mode (Recommended)",
             {Dword(HKCU, kI8, "StartMode", 1), Dword(HKCU, kI8, "LastMode", 1), Dword(HKCU, kI8, "ShowFirstRun", 0)},
             Equals(HKCU, kI8, "StartMode", 1)),
      // Shown set whenever StartMode is not 1 (see Form_Load).
      Option(2, "Disable InPrivate Startup Mode", {DeleteValue(HKCU, kI8, "StartMode")}, ReadRule{}),
  };
  t.confirmation =
      "InPrivate Settings have been saved to the registry.  You must close Internet Explorer.  When you reopen it "
      "the setting should have taken effect.";
  return t;
}

TweakPageTable MakeTracking() {
  TweakPageTable t = Common("IE 9 Tracking Protection Options");
  // Option1 stores 0 in DisableTrackingProtection and Option2 stores 1.
  t.bindings = Rows({
      Label("Below you can tell Internet Explorer 9 to enable or disable Tracking Protection"),
      Options("Frame1", 0, {HKCU, kI9, "DisableTrackingProtection"},
              {{"Option1", "Enable IE 9 Tracking Protection", 0},
               {"Option2", "Disable IE 9 Tracking Protection", 1, "", Shown::NonZero}}),
  });
  t.confirmation =
      "Tracking Protection settings have been saved to the registry.  You must close Internet Explorer.  When you "
      "reopen it the setting should have taken effect.";
  return t;
}

// The captions of Internet Explorer 8 without its text, bound to nothing.
TweakPageTable MakeDefault() {
  TweakPageTable t = Common("IE 8 Startup Mode Options");
  t.bindings = {
      Label(""),
      Option(1, "Enable InPrivate Startup Mode (Recommended)", {}, ReadRule{}),
      Option(2, "Disable InPrivate Startup Mode", {}, ReadRule{}),
  };
  // Only the versions it knows are saved; the page closes for every version.
  t.buttons[0].role = TweakButton::Role::Close;
  // No save pass, so nothing reaches the registry for versions other than 8 and 9.
  t.save = {};
  return t;
}

}  // namespace

const TweakPageTable& InPrivateTable() {
  // Form_Load compares the page's table with this one by address, so it has to stay a single
  // shared object.
  static const TweakPageTable table = MakeInPrivate();
  return table;
}

const TweakPageTable& TrackingProtectionTable() {
  static const TweakPageTable table = MakeTracking();
  return table;
}

const TweakPageTable& StartupModeDefaultTable() {
  static const TweakPageTable table = MakeDefault();
  return table;
}

const TweakPageTable& StartupModeTable(int ieMajorVersion) {
  // Any other version, e.g. 7 or 10, gets the default table.
  if (ieMajorVersion == 8) return InPrivateTable();
  if (ieMajorVersion == 9) return TrackingProtectionTable();
  return StartupModeDefaultTable();
}

FrmInPrivate::FrmInPrivate(AppContext& app) : TweakPage(app, StartupModeTable(app.session.ieMajorVersion)) {}

void FrmInPrivate::Form_Load() {
  TweakPage::Form_Load();
  // Only on the version 8 table: when Option1 does not read as set, Option2 is chosen, so one of
  // the two shows chosen.
  if (&Table() == &InPrivateTable() && !IsSet(enable_)) {
    SetBox(disable_, true);
    Changed();
  }
}

}  // namespace bt::security
