#include "security/frm_uac.h"

#include "kit/table_rows.h"

namespace bt::security {

namespace {

using namespace tweaks;

constexpr const char* kSystem = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";

// One choice of a prompt behaviour. Unselected it writes nothing, so a value the page
// has no option for (5, say) stays as it is.
TweakBinding Choice(std::string group, std::string name, std::string caption, std::string tip, const char* value,
                    std::uint32_t number) {
  TweakBinding b = CheckBox(std::move(group), 0, std::move(name), -1, std::move(caption), std::move(tip),
                            {Dword(HKLM, kSystem, value, number)}, std::nullopt, Equals(HKLM, kSystem, value, number));
  // Windows prompts administrators for consent when the value is missing.
  if (std::string_view(value) == "ConsentPromptBehaviorAdmin") b.read = MissingReadsAs(b.read, 2);
  b.kind = ControlKind::OptionButton;
  return b;
}

TweakBinding Caption(std::string group, std::string name, std::string caption, std::string tip) {
  TweakBinding b;
  b.kind = ControlKind::Label;
  b.name = std::move(name);
  b.caption = std::move(caption);
  b.toolTip = std::move(tip);
  b.group = std::move(group);
  return b;
}

TweakPageTable MakeTable() {
  TweakPageTable t;
  t.window = "frmUAC";
  t.caption = "Vista User Account Control Center";
  t.outerFrame = "Brisktune User Account Control Center";
  t.groups = {
      {"Frame1", "UAC Settings", 0, 2},
      {"Frame2", "Prompt Behavior for Administrators", 0, 1},
      {"Frame3", "Prompt Behavior for Users", 0, 1},
  };
  const std::string uac = "Frame1", admin = "Frame2", user = "Frame3";
  t.bindings = {
      Policy(uac, 0, "Check25", 0, "Detect application installations and prompt for elevation",
             "This security setting determines the behavior of application installation detection for the entire system.",
             HKLM, kSystem, "EnableInstallerDetection"),
      // Windows runs with UAC on when EnableLUA is missing, so a page saved untouched keeps it on.
      CheckBox(uac, 1, "Check24", -1, "Disable User Account Control",
               "This security setting determines the behavior of all UAC policies for the entire system.",
               {Dword(HKLM, kSystem, "EnableLUA", 0)}, {Dword(HKLM, kSystem, "EnableLUA", 1)},
               MissingReadsAs(NotEquals(HKLM, kSystem, "EnableLUA", 1), 1)),
      Policy(uac, 0, "Check25", 5, "Virtualize file and registry write failures to per-user locations",
             "An administrator running only Windows Vista compliant applications may choose to disable this feature as it is unnecessary.",
             HKLM, kSystem, "EnableVirtualization"),
      Policy(uac, 1, "Check25", 4, "Switch to the secure desktop when prompting for elevation",
             "This security setting determines whether the elevation request will prompt on the interactive users desktop or the Secure Desktop.",
             HKLM, kSystem, "PromptOnSecureDesktop"),
      Caption(admin, "Label1", "Behavior of elevation prompt for Administrators in Admin Approval Mode:",
              "This security setting determines the behavior of the elevation prompt for administrators"),
      Choice(admin, "Option3", "Elevate without prompting",
             "This option allows the Consent Admin to perform an operation that requires elevation without consent or credentials.",
             "ConsentPromptBehaviorAdmin", 0),
      Choice(admin, "Option4", "Prompt for credentials",
             "An operation that requires elevation of privilege will prompt the Consent Admin to enter their user name and password.",
             "ConsentPromptBehaviorAdmin", 1),
      Choice(admin, "Option5", "Prompt for consent",
             "An operation that requires elevation of privilege will prompt the Consent Admin to select either Permit or Deny.",
             "ConsentPromptBehaviorAdmin", 2),
      Caption(user, "Label2", "Behavior of elevation prompt for standard users:",
              "This security setting determines the behavior of the elevation prompt for standard users"),
      Choice(user, "Option6", "Automatically deny elevation requests",
             "This option results in an access denied error message being returned to the standard user when they try to perform an operation that requires elevation of privilege.",
             "ConsentPromptBehaviorUser", 0),
      Choice(user, "Option7", "Prompt for credentials",
             "An operation that requires elevation of privilege will prompt the user to enter an administrative user name and password.",
             "ConsentPromptBehaviorUser", 1),
  };

  t.buttons = {
      {"Command29", "Save Settings", "", TweakButton::Role::Save, ""},
      {"Command1", "Close This Window", "", TweakButton::Role::Close, ""},
  };

  t.save = {
      Write({"Check24", "Check25(0)", "Check25(4)", "Check25(5)"}),
      Write({"Option3", "Option4", "Option5"}),
      Write({"Option6", "Option7"}),
  };
  t.confirmation = "User Account Control settings have been saved to the registry.";
  t.setsRestartPending = true;
  t.looksAtQuietMode = false;
  return t;
}

}  // namespace

const TweakPageTable& UacTable() {
  static const TweakPageTable table = MakeTable();
  return table;
}

}  // namespace bt::security
