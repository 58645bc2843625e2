/*
 * Builds a two-column page whose buttons write machine-wide registry values at once, with no
 * reading and no Save step: one pair sets DisableSecuritySettingsCheck, the other writes the same
 * string to three values of the FEATURE_SECURITYBAND key. The key paths follow the Internet
 * Explorer major version, under Policies for 7 and outside it above 7, and below 7 the buttons do
 * nothing. Each outcome becomes a message, with the reason added when the write did not happen.
 */
#include "security/frm_ie3.h"

#include "kit/app.h"
#include "platform/registry_access.h"
#include "ui/layout.h"

namespace bt::security {

namespace {

constexpr Hive kHKLM = Hive::LocalMachine;

std::string Why(Status s) {
  // Both not-found codes read the same to the user; any other failure is shown by its number.
  if (s == kFileNotFound || s == kPathNotFound) return "the registry key is missing";
  if (s == kAccessDenied) return "access denied";
  return "error " + std::to_string(s);
}

}  // namespace

FrmIE3::FrmIE3(AppContext& app) : Page(app, kName, "More IE Tweaks", Return::Nowhere) {
  icon = "brisktune";
  Control& outer = Add(ControlKind::Frame, "Frame1");
  outer.caption = "More IE Settings";
  Control& check = Add(ControlKind::Frame, "Frame2");
  check.caption = "Security Settings Check";
  Control& bar = Add(ControlKind::Frame, "Frame3");
  bar.caption = "Information Bar";
  Control& checkText = Add(ControlKind::Label, "Label1");
  checkText.caption = "This allows you to disable the annoying Security Settings Check feature.";
  Control& barText = Add(ControlKind::Label, "Label2");
  barText.caption = "This enables you to disable the annoying Information Bar feature.";
  // Binds each button to a member function pointer, so the four Enable and Disable handlers share
  // one setup.
  auto button = [this](const char* name, const char* caption, void (FrmIE3::*click)()) -> Control& {
    Control& b = Add(ControlKind::Button, name);
    b.caption = caption;
    b.events["Click"] = [this, click] { (this->*click)(); };
    return b;
  };
  Control& c1 = button("Command1", "Enable", &FrmIE3::Command1_Click);
  Control& c2 = button("Command2", "Disable", &FrmIE3::Command2_Click);
  Control& c3 = button("Command3", "Enable", &FrmIE3::Command3_Click);
  Control& c4 = button("Command4", "Disable", &FrmIE3::Command4_Click);
  Control& close = Add(ControlKind::Button, "Command5");
  close.caption = "Close Window";
  close.events["Click"] = [this] { CloseWindow(); };

  layout::PageLayout lay;
  lay.outer = &outer;
  lay.columns.resize(2);
  lay.columns[0].groups.push_back({&check, {{&checkText}, {&c1, &c2}}, false});
  lay.columns[1].groups.push_back({&bar, {{&barText}, {&c3, &c4}}, false});
  lay.buttons = {&close};
  layout::Arrange(*this, lay);
}

std::string FrmIE3::SecurityKey(int ie) {
  // An empty key tells the callers to do nothing, e.g. 6 gives "", 7 the Policies path, and 8 or
  // more the plain path.
  if (ie < 7) return {};
  return ie == 7 ? "SOFTWARE\\Policies\\Microsoft\\Internet Explorer\\Security"
                 : "SOFTWARE\\Microsoft\\Internet Explorer\\Security";
}

std::string FrmIE3::SecurityBandKey(int ie) {
  if (ie < 7) return {};
  return ie == 7 ? "SOFTWARE\\Policies\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_SECURITYBAND"
                 : "SOFTWARE\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_SECURITYBAND";
}

void FrmIE3::Tell(const char* done, const char* setting, Status s) {
  // A change that did not reach the registry is not announced as made.
  if (s == kOk) Message(done, MsgIcon::Information, MsgButtons::Ok, kAppTitle, true);
  else Message(std::string(setting) + " (not saved: " + Why(s) + ")", MsgIcon::Exclamation, MsgButtons::Ok,
               kAppTitle, true);
}

void FrmIE3::SecurityCheck(std::uint32_t disable, const char* done) {
  std::string key = SecurityKey(App().session.ieMajorVersion);
  // Below version 7 no message is shown at all.
  if (key.empty()) return;
  OpenedKey k = App().reg.OpenForWrite(kHKLM, key);
  // When the key did not open, its open status is reported in place of a write status.
  Status s = k.IsOpen() ? k.WriteDword("DisableSecuritySettingsCheck", disable) : k.OpenStatus();
  Tell(done, "Security Settings Check", s);
}

void FrmIE3::InformationBar(const char* on, const char* done) {
  std::string key = SecurityBandKey(App().session.ieMajorVersion);
  if (key.empty()) return;
  OpenedKey k = App().reg.OpenForWrite(kHKLM, key);
  // Starts as the open status, so a key that failed to open reports that; once open it is kOk and
  // takes the first failing write, e.g. writes of ok, denied and not found report denied.
  Status s = k.OpenStatus();
  if (k.IsOpen()) {
    // Every value is tried; the first failure is the one told.
    for (const char* name : {"(Reserved)", "explorer.exe", "iexplore.exe"}) {
      Status w = k.WriteString(name, on);
      if (s == kOk) s = w;
    }
  }
  Tell(done, "Information Bar", s);
}

// Enable writes 0 to DisableSecuritySettingsCheck and Disable writes 1; the Information Bar
// handlers write the strings "1" and "0".
void FrmIE3::Command1_Click() { SecurityCheck(0, "IE Security Settings Check has been enabled"); }
void FrmIE3::Command2_Click() { SecurityCheck(1, "IE Security Settings Check has been disabled"); }
void FrmIE3::Command3_Click() { InformationBar("1", "IE Information Bar has been enabled"); }
void FrmIE3::Command4_Click() { InformationBar("0", "IE Information Bar has been disabled"); }

}  // namespace bt::security
