/*
 * Builds two tweak-page tables for the filter window, each a single frame of option buttons that
 * write one per-user value under the PhishingFilter key: three choices for the phishing filter and
 * two for SmartScreen. IE2Table picks the phishing table for version 7 and the SmartScreen table
 * for any other. The constructor adds a hidden third option when the chosen table has none, so the
 * page has the same option names either way.
 */
#include "security/frm_ie2.h"

#include "kit/app.h"
#include "kit/table_rows.h"

namespace bt::security {

using namespace tweaks;

namespace {

constexpr const char* kP = "Software\\Microsoft\\Internet Explorer\\PhishingFilter";

std::vector<TweakBinding> Filter(const char* value, std::vector<Choice> choices) {
  // Each choice's number is the value stored when that option is picked, e.g. Option3 stores 2 in
  // Enabled.
  return Options("Frame1", 0, {HKCU, kP, value}, std::move(choices));
}

TweakPageTable Common(const char* groupCaption, const char* saveCaption) {
  TweakPageTable t;
  t.window = FrmIE2::kName;
  t.caption = "Internet Explorer ";
  t.groups = {{"Frame1", groupCaption, 0, 1}};
  t.buttons = {{"Command5", saveCaption, "Save directory changes to the registry", TweakButton::Role::SaveAndClose, ""}};
  // The shared save lists three options; the SmartScreen table replaces it with two.
  t.save = {Write({"Option1", "Option2", "Option3"})};
  t.setsRestartPending = false;
  t.looksAtQuietMode = false;
  return t;
}

TweakPageTable MakePhishing() {
  TweakPageTable t = Common("Phishing Filter Control", "Save Phishing Filter Preferences");
  t.bindings = Filter("Enabled", {{"Option1", "Disable the Internet Explorer Phishing Filter (not recommended)", 0},
                                   {"Option2", "Turn off automatic checking for 'Phishing Sites'", 1},
                                   {"Option3", "Turn on automatic checking for 'Phishing Sites'", 2}});
  t.confirmation = "Your Phishing Filter Preferences have been saved to the registry.";
  return t;
}

TweakPageTable MakeSmartScreen() {
  TweakPageTable t = Common("SmartScreen Filter Control", "Save SmartScreen Filter Preferences");
  t.bindings = Filter("EnabledV8", {{"Option1", "Disable the Internet Explorer SmartScreen Filter (not recommended)", 0},
                                     {"Option2", "Turn on the Internet Explorer SmartScreen Filter", 1}});
  t.save = {Write({"Option1", "Option2"})};
  t.confirmation = "Your SmartScreen Filter Preferences have been saved to the registry.";
  return t;
}

}  // namespace

const TweakPageTable& PhishingFilterTable() {
  static const TweakPageTable table = MakePhishing();
  return table;
}

const TweakPageTable& SmartScreenTable() {
  static const TweakPageTable table = MakeSmartScreen();
  return table;
}

const TweakPageTable& IE2Table(int ieMajorVersion) {
  // Any version other than 7, including those below 7, gets the SmartScreen table.
  return ieMajorVersion == 7 ? PhishingFilterTable() : SmartScreenTable();
}

FrmIE2::FrmIE2(AppContext& app) : TweakPage(app, IE2Table(app.session.ieMajorVersion)) {
  // Only the SmartScreen table lacks Option3; the added button is hidden and is not among the
  // table's bindings, so nothing reads or writes it.
  if (Find("Option3") == nullptr) {
    // The third option belongs to the phishing filter alone.
    Control& third = Add(ControlKind::OptionButton, "Option3");
    third.caption = "Turn on automatic checking for 'Phishing Sites'";
    third.container = "Frame1";
    third.visible = false;
  }
}

}  // namespace bt::security
