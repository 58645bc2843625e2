/*
 * Describes the Control Panel Tweaks page as one TweakPageTable, built once by MakeTable and
 * handed out by ControlPanelTable. Most check boxes are Policy bindings on HKCU policy values. The
 * Administrative Tools box instead runs custom steps that swap two HKLM namespace keys. The table
 * also names the frames, the Save and Close buttons, the order in which Save writes the boxes, and
 * the confirmation text.
 */
#include "tweaks/frm_controlpanel.h"

#include "kit/table_rows.h"
#include "platform/registry_access.h"

namespace bt::tweaks {

namespace {

// These are the four HKCU policy keys that the Policy and Box rows below write into.
constexpr const char* kExplorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
constexpr const char* kSystem = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
constexpr const char* kPrograms = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Programs";
constexpr const char* kUninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Uninstall";
// Administrative Tools in the Control Panel's namespace; the leading minus hides it.
constexpr const char* kAdminTools =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ControlPanel\\NameSpace\\"
    "{D20EA4E1-3957-11d2-A40B-0C5020524153}";
constexpr const char* kAdminToolsHidden =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ControlPanel\\NameSpace\\"
    "-{D20EA4E1-3957-11d2-A40B-0C5020524153}";

// The namespace steps act in the view the page reads, so that on 64-bit Windows the box
// shows what was saved.
TweakWrite DeleteKey(const char* key) {
  // Builds a named custom step. The lambda keeps only the key pointer, which points at one of the
  // constants above.
  return Custom(std::string("delete key HKLM\\") + key, [key](TweakPage& page) -> Status {
    const RegistryAccess& reg = page.App().reg;
    // A key that is not there is already gone: nothing to ask the registry for.
    if (reg.OpenForRead(HKLM, key).OpenStatus() == kFileNotFound) return kOk;
    // Any open result other than kFileNotFound, including other failures, goes on to the delete,
    // and the delete's status becomes the step's result.
    return reg.TryDeleteRegKey(HKLM, key);
  });
}

// TryCreateRegKey's status becomes the step's result.
TweakWrite CreateKey(const char* key) {
  return Custom(std::string("create key HKLM\\") + key, [key](TweakPage& page) -> Status {
    return page.App().reg.TryCreateRegKey(HKLM, key);
  });
}

// Writes the key's default value, the one with the empty name, as the text Administrative Tools,
// and gives that write's status.
TweakWrite NameEntry(const char* key) {
  return Custom(std::string("set HKLM\\") + key + " @ REG_SZ \"Administrative Tools\"",
                [key](TweakPage& page) -> Status {
                  OpenedKey k = page.App().reg.OpenForWrite(HKLM, key);
                  return k.WriteString("", "Administrative Tools");
                });
}

// Deletes one key, then creates the other and names it. With gone = kAdminToolsHidden, the minus
// key goes and the plain one is made.
std::vector<TweakWrite> NameSpaceSteps(const char* gone, const char* made) {
  return {DeleteKey(gone), CreateKey(made), NameEntry(made)};
}

// Hiding the entry is as much the user's request as showing it: a step that fails is
// named in the confirmation whichever way the box stands.
TweakBinding AdminToolsBox(std::string group) {
  // The first step list removes the minus key and makes the plain one, and the second does the
  // reverse. The box's state is read with KeyOpensForWrite on the plain key.
  TweakBinding b = CheckBox(std::move(group), 0, "Check3", 3, "Show Administrative Tools in Control Panel",
                            "This tweak allows you to change whether the \"Administrative Tools\" applet is shown in the Control Panel",
                            NameSpaceSteps(kAdminToolsHidden, kAdminTools), NameSpaceSteps(kAdminTools, kAdminToolsHidden),
                            KeyOpensForWrite(HKLM, kAdminTools));
  b.clearedIsPromised = true;
  return b;
}

// Builds the table by value, and only ControlPanelTable calls it.
TweakPageTable MakeTable() {
  TweakPageTable t;
  t.window = "frmControlPanel";
  t.caption = "Control Panel Tweaks";
  t.outerFrame = "Control Panel";
  t.groups = {
      {"Frame1", "Control Panel Settings", 0, 1},
      {"Frame2", "Display Control Panel Applet Security Settings", 0, 1},
      {"Frame3", "Add/Remove Programs Restrictions", 1, 1},
      {"Frame4", "Printers", 1, 1},
      {"Frame5", "Restrict Desktop Theme Controls", 1, 1},
  };
  // Short names for the five frames, used as each binding's first argument.
  const std::string cp = "Frame1", disp = "Frame2", arp = "Frame3", prn = "Frame4", theme = "Frame5";
  // Each binding names its box by a control array and an index, such as Check3 and 4, which the
  // save list below writes as Check3(4). Only Check3 index 7 goes through Box, giving its value 1,
  // kRemoved and Shown::NonZero outright rather than using Policy.
  t.bindings = {
      AdminToolsBox(cp),
      // Stored like the page's other policy boxes, so that a change the box shows is kept.
      Policy(cp, 0, "Check3", 4, "Hide Set Program Access and Defaults in Add/Remove Programs",
             "This restriction is used to hide \"Set Program Access and Defaults\" on the Add or Remove Programs page",
             HKCU, kUninstall, "NoChooseProgramsPage"),
      Box(cp, 0, "Check3", 7, "Force the Control Panel Display Style ",
          "This setting specifies the Classic style of the Control Panel",
          {HKCU, kExplorer, "ForceClassicControlPanel"}, 1, kRemoved, Shown::NonZero),
      Policy(cp, 0, "Check3", 5, "Disable Control Panel",
             "This setting allows you to restrict user access to the Control Panel options and settings", HKCU,
             kExplorer, "NoControlPanel"),
      Policy(disp, 0, "Check6", 2, "Hide the Themes Settings Page",
             "This option hides the Themes tag which prevents the user from selecting an alternate theme", HKCU,
             kExplorer, "NoThemesTab"),
      Policy(disp, 0, "Check6", 1, "Hide the Keyboard Navigation Settings",
             "This restriction disables the \"Hide keyboard navigation indicators until I use the ALT key\" option in the Display Control Panel",
             HKCU, kExplorer, "NoChangeKeyboardNavigationIndicators"),
      Policy(disp, 0, "Check6", 7, "Restrict Changes to Animation Settings",
             "This restriction prevents users from selecting the option to animate the movement of windows and menus",
             HKCU, kExplorer, "NoChangeAnimation"),
      Policy(disp, 0, "Check6", 6, "Hide the Display Settings Page ",
             "This option hides the Settings page from the display properties control", HKCU, kSystem,
             "NoDispSettingsPage"),
      Policy(disp, 0, "Check6", 5, "Hide the Screen Saver Settings Page ",
             "This option hides the screen saver page from the display settings control, which stops users having access to change screen saver settings.",
             HKCU, kSystem, "NoDispScrSavPage"),
      Policy(disp, 0, "Check6", 4, "Hide the Display Background Page",
             "This option hides the background page stopping users from changing any background display settings", HKCU,
             kSystem, "NoDispBackgroundPage"),
      Policy(disp, 0, "Check6", 3, "Hide the Display Appearance Page ",
             "When enabled this setting hides the display settings appearance page", HKCU, kSystem,
             "NoDispAppearancePage"),
      Policy(arp, 0, "Check4", 9, "Hide \"Set Program Access and Defaults\" page",
             "This setting removes the Set Program Access and Defaults page from the Programs Control Panel.", HKCU,
             kPrograms, "NoDefaultPrograms"),
      Policy(arp, 0, "Check4", 1, "Hide \"Get Programs\" page",
             "Prevents users from viewing or installing published programs from the network.", HKCU, kPrograms,
             "NoGetPrograms"),
      Policy(arp, 0, "Check4", 2, "Hide \"Installed Updates\" page.",
             "This setting prevents users from accessing \"Installed Updates\" page from the \"View installed updates\" task.",
             HKCU, kPrograms, "NoInstalledUpdates"),
      Policy(arp, 0, "Check4", 4, "Hide Programs Control Panel",
             "This setting prevents users from using the Programs Control Panel in Category View and Programs and Features in Classic View.",
             HKCU, kPrograms, "NoProgramsCPL"),
      Policy(arp, 0, "Check4", 3, "Hide \"Programs and Features\" page.",
             "This setting prevents users from accessing \"Programs and Features\" to view, uninstall, change, or repair programs that are currently installed on the computer.",
             HKCU, kPrograms, "NoProgramsAndFeatures"),
      Policy(arp, 0, "Check4", 5, "Hide \"Windows Features\"",
             "Users cannot view, enable, or disable various Windows features and services.", HKCU, kPrograms,
             "NoWindowsFeatures"),
      Policy(arp, 0, "Check4", 6, "Hide \"Windows Marketplace\"",
             "This setting prevents users from accessing the \"Get new programs from Windows Marketplace\" task from the Programs Control Panel",
             HKCU, kPrograms, "NoWindowsMarketplace"),
      Policy(prn, 0, "Check5", 2, "Disable the addition of printers",
             "Any user can add a new printer their system, this option once enabled disables the addition of new printers to the computer",
             HKCU, kExplorer, "NoAddPrinter"),
      Policy(prn, 0, "Check5", 1, "Disable the deletion of printers",
             "Printers can be deleted simply by any user pressing the delete key, enabling this setting stops users from being able to delete printers",
             HKCU, kExplorer, "NoDeletePrinter"),
      Policy(theme, 0, "Check7", 5, "No Visual Style Choice", "Disable the \"Windows and buttons\" style control", HKCU,
             kSystem, "NoVisualStyleChoice"),
      Policy(theme, 0, "Check7", 4, "No Color Choice", "Disable the \"Color scheme\" control", HKCU, kSystem,
             "NoColorChoice"),
      Policy(theme, 0, "Check7", 3, "No Size Choice", "Disable the \"Font size\" control ", HKCU, kSystem,
             "NoSizeChoice"),
  };

  t.buttons = {
      {"Command54", "Save Settings", "", TweakButton::Role::Save, ""},
      {"Command1", "Close This Window", "", TweakButton::Role::Close, ""},
  };

  // Six Write steps in this order cover each of the 23 boxes exactly once, with Check3(3), the
  // Administrative Tools box, going first and alone. Check3(4) and Check4(9) have near-identical
  // captions but write different values: NoChooseProgramsPage under kUninstall and
  // NoDefaultPrograms under kPrograms.
  t.save = {
      Write({"Check3(3)"}),
      Write({"Check3(4)"}),
      Write({"Check4(9)", "Check4(1)", "Check4(2)", "Check4(3)", "Check4(4)", "Check4(5)", "Check4(6)"}),
      Write({"Check3(7)", "Check3(5)", "Check5(2)", "Check5(1)"}),
      Write({"Check6(2)", "Check6(1)", "Check6(7)"}),
      Write({"Check6(6)", "Check6(5)", "Check6(4)", "Check6(3)", "Check7(5)", "Check7(4)", "Check7(3)"}),
  };
  t.confirmation = "Control Panel settings have been saved to the registry.";
  // These are flags for the page code that reads the table: this page sets setsRestartPending and
  // clears looksAtQuietMode.
  t.setsRestartPending = true;
  t.looksAtQuietMode = false;
  return t;
}

}  // namespace

// MakeTable runs on the first call only. C++ runs this static's initialisation once even when
// first calls overlap, and every call returns the same table.
const TweakPageTable& ControlPanelTable() {
  static const TweakPageTable table = MakeTable();
  return table;
}

}  // namespace bt::tweaks
