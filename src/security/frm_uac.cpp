/*
 * Builds the User Account Control page's table once: a UAC Settings frame of four check boxes,
 * then two frames each holding a caption label and a set of radio options for a consent prompt
 * value. Every row writes under the one HKLM policy key. Caption makes the rows that only show
 * text, and UacTable returns the single static copy.
 */
#include "security/frm_uac.h"

#include "kit/table_rows.h"

namespace bt::security {

namespace {

using namespace tweaks;

constexpr const char* kSystem = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";

// Builds a label binding with no registry target: only kind, name, caption, tip and group are set,
// and the rest keep their defaults. Neither label appears in the save list.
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
  // Check24 uses index -1, and the save list names it as plain "Check24" with no array index. Its
  // box is inverted: checking writes EnableLUA 0 and clearing writes 1. With the value missing,
  // the read of 1 matches the cleared state, so the box shows clear. The admin options take 2 as
  // their last argument, the consent choice; the user options take none.
  t.bindings = Rows({
      Policy(uac, 0, "Check25", 0, "Detect application installations and prompt for elevation",
             "This security setting determines the behavior of application installation detection for the entire system.",
             HKLM, kSystem, "EnableInstallerDetection"),
      // Windows runs with UAC on when EnableLUA is missing, so a page saved untouched keeps it on.
      MissingReadsAs(Box(uac, 1, "Check24", -1, "Disable User Account Control",
                         "This security setting determines the behavior of all UAC policies for the entire system.",
                         {HKLM, kSystem, "EnableLUA"}, 0, 1, Shown::NotAsCleared), 1),
      Policy(uac, 0, "Check25", 5, "Virtualize file and registry write failures to per-user locations",
             "An administrator running only Windows Vista compliant applications may choose to disable this feature as it is unnecessary.",
             HKLM, kSystem, "EnableVirtualization"),
      Policy(uac, 1, "Check25", 4, "Switch to the secure desktop when prompting for elevation",
             "This security setting determines whether the elevation request will prompt on the interactive users desktop or the Secure Desktop.",
             HKLM, kSystem, "PromptOnSecureDesktop"),
      Caption(admin, "Label1", "Behavior of elevation prompt for Administrators in Admin Approval Mode:",
              "This security setting determines the behavior of the elevation prompt for administrators"),
      // A choice unselected writes nothing, so a value the page has no option for (5, say)
      // stays as it is. Windows prompts administrators for consent when the value is missing.
      Options(admin, 0, {HKLM, kSystem, "ConsentPromptBehaviorAdmin"},
              {{"Option3", "Elevate without prompting", 0,
                "This option allows the Consent Admin to perform an operation that requires elevation without consent or credentials."},
               {"Option4", "Prompt for credentials", 1,
                "An operation that requires elevation of privilege will prompt the Consent Admin to enter their user name and password."},
               {"Option5", "Prompt for consent", 2,
                "An operation that requires elevation of privilege will prompt the Consent Admin to select either Permit or Deny."}},
              2),
      Caption(user, "Label2", "Behavior of elevation prompt for standard users:",
              "This security setting determines the behavior of the elevation prompt for standard users"),
      Options(user, 0, {HKLM, kSystem, "ConsentPromptBehaviorUser"},
              {{"Option6", "Automatically deny elevation requests", 0,
                "This option results in an access denied error message being returned to the standard user when they try to perform an operation that requires elevation of privilege."},
               {"Option7", "Prompt for credentials", 1,
                "An operation that requires elevation of privilege will prompt the user to enter an administrative user name and password."}}),
  });

  t.buttons = {
      {"Command29", "Save Settings", "", TweakButton::Role::Save, ""},
      {"Command1", "Close This Window", "", TweakButton::Role::Close, ""},
  };

  // The four check boxes save as one entry and each option set as its own entry; the two labels
  // appear in none of them.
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
  // Built on the first call; callers get the same object every time.
  static const TweakPageTable table = MakeTable();
  return table;
}

}  // namespace bt::security
