/*
 * Describes the Desktop and Explorer page as data: MakeTable fills one TweakPageTable with the
 * window and frame captions, one row per check box naming the HKCU value it controls, the Save and
 * Close buttons, and the order in which Save writes the boxes. DesktopTable builds that table on
 * its first call and gives every caller the same static copy. Nothing here touches the registry
 * itself; the rows only name hive, key and value for the shared page code.
 */
#include "tweaks/frm_desktop.h"

#include "kit/table_rows.h"

namespace bt::tweaks {

namespace {

// Every row below writes under HKCU; this key holds most of the policies, including the four
// Active Desktop boxes in the Check1 array.
constexpr const char* kExplorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
constexpr const char* kActiveDesktop = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\ActiveDesktop";
// The policy branch of the desktop settings, used only by the screen saver row; it is local to
// this file and differs from the kDesktop of the Miscellaneous page.
constexpr const char* kDesktop = "Software\\Policies\\Microsoft\\Windows\\Control Panel\\Desktop";
// Not a Policies branch: Secure Desktop is the only row written under Windows NT
// CurrentVersion\Windows.
constexpr const char* kWindows = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";

TweakPageTable MakeTable() {
  TweakPageTable t;
  t.window = "frmDesktop";
  t.caption = "Desktop and Explorer Tweaks";
  t.outerFrame = "Desktop && Explorer";
  t.groups = {
      {"Frame1", "Desktop and Explorer Settings", 0, 2},
      {"Frame2", "Active Desktop Restrictions", 0, 2},
  };
  // Aliases for the frame names above, so each row can say which frame holds its box; they must
  // match the first field of the groups.
  const std::string de = "Frame1", ad = "Frame2";
  // Each row names a control array and an index, such as Check8 and 6. The indices are identities,
  // not positions: they skip numbers and appear out of order, and the save list refers to each box
  // by the same pair written as Check8(6). The screen saver row is a Box, not a Policy: it writes
  // 1 when checked, removes the value when cleared, and shows the box set for any non-zero value.
  t.bindings = {
      Policy(de, 0, "Check8", 6, "Disable the Ability to Right Click on the Desktop",
             "This tweak removes the context menu that would normally appear when the user right clicks on the desktop or in the Explorer right results pane",
             HKCU, kExplorer, "NoViewContextMenu"),
      Box(de, 0, "Check8", 1, "Restrict the Screen Saver",
          "This restriction can be used to stop screen savers from running. Also, the Screen Saver settings page is disabled, so users cannot change the screen saver options",
          {HKCU, kDesktop, "ScreenSaveActive"}, 1, kRemoved, Shown::NonZero),
      Policy(de, 0, "Check8", 2, "Secure Desktop Restriction ",
             "This restriction is used to stop interactive users from snooping on other user sessions by exploiting a Windows vulnerability",
             HKCU, kWindows, "SecureDesktop"),
      Policy(de, 0, "Check8", 3, "Remove the Distributed File System Tab ",
             "This restriction removes the Distributed File System (DFS) tab from Windows explorer.", HKCU, kExplorer,
             "NoDFSTab"),
      Policy(de, 0, "Check8", 4, "Remove the Security Tab",
             "This restriction removes the Security tab from Windows explorer which prevents users from accessing or changing the security permissions of folder and file objects",
             HKCU, kExplorer, "NoSecurityTab"),
      Policy(de, 0, "Check8", 5, "Remove the Hardware Tab",
             "This restriction removes the hardware tab from applicable items in the Control Panel and from the local drive properties. This prevents users from changing the hardware device properties.",
             HKCU, kExplorer, "NoHardwareTab"),
      Policy(de, 0, "Check8", 7, "Disable the Ability to Customize Toolbars ",
             "By right clicking on a toolbar you are usually given the option to Customize, which allows you to change which functions are available from the toolbar. This tweak allows you to disable that function",
             HKCU, kExplorer, "NoToolbarCustomize"),
      Policy(de, 1, "Check8", 14, "Hide All Items on the Desktop",
             "Enabling this options hides all the items and programs on the Windows desktop.", HKCU, kExplorer,
             "NoDesktop"),
      Policy(de, 1, "Check8", 8, "Remove the Option to Change or Hide Toolbars ",
             "This tweak locks the toolbars, removing the ability to change which are displayed", HKCU, kExplorer,
             "NoBandCustomize"),
      Policy(de, 1, "Check8", 9, "Remove File Menu from Explorer",
             "This setting is used to Remove the File option from the Explorers toolbar", HKCU, kExplorer,
             "NoFileMenu"),
      Policy(de, 1, "Check8", 10, "Hide the Network Neighborhood Icon",
             "The Network Neighborhood icon is shown on the Windows desktop whenever Windows networking is installed, by enabling this setting the icon will be hidden",
             HKCU, kExplorer, "NoNetHood"),
      Policy(de, 1, "Check8", 11, "Disable Folder Options Menu",
             "This tweak allows you to hide the Folder Options function from the folder Tools menu. Allowing you to restrict access to numerous advanced folder features",
             HKCU, kExplorer, "NoFolderOptions"),
      Policy(de, 1, "Check8", 12, "Remove Properties from My Computer",
             "This restriction remove the properties option from My Computer and hides the \"System Properties\" screen",
             HKCU, kExplorer, "NoPropertiesMyComputer"),
      Policy(de, 1, "Check8", 13, "Remove the Ability to Modify File Types ",
             "This setting allows you to remove the ability to change, add or delete file types using explorer the Folder Options interface",
             HKCU, kExplorer, "NoFileAssociate"),
      Policy(ad, 0, "Check2", 9, "Restrict Changing of Wallpaper", "Disable the ability to change wallpapers", HKCU,
             kActiveDesktop, "NoChangingWallpaper"),
      Policy(ad, 0, "Check2", 8, "Restrict Components", "Disable components", HKCU, kActiveDesktop, "NoComponents"),
      Policy(ad, 0, "Check2", 7, "Restrict ability to add components", "Disable the ability to add components", HKCU,
             kActiveDesktop, "NoAddingComponents"),
      Policy(ad, 0, "Check2", 2, "Restrict ability to delete components", "Disable the ability to delete components",
             HKCU, kActiveDesktop, "NoDeletingComponents"),
      Policy(ad, 0, "Check2", 4, "Restrict ability to edit components", "Disable the ability to edit components", HKCU,
             kActiveDesktop, "NoEditingComponents"),
      Policy(ad, 0, "Check2", 5, "No Moving Bands", "Restrict adjustments to desktop toolbars ", HKCU, kActiveDesktop,
             "NoMovingBands"),
      Policy(ad, 1, "Check2", 6, "Disable HTML wallpaper", "Only allow bitmaps (*.bmp) as wallpaper ", HKCU,
             kActiveDesktop, "NoHTMLWallPaper"),
      Policy(ad, 1, "Check1", 25, "Force Active Desktop", "This tweak removes the ability to disable Active Desktop",
             HKCU, kExplorer, "ForceActiveDesktopOn"),
      Policy(ad, 1, "Check1", 27, "Remove Active Desktop Options from the Settings Menu",
             "This tweak will remove the Active Desktop options from Settings on the Start Menu", HKCU, kExplorer,
             "NoSetActiveDesktop"),
      Policy(ad, 1, "Check1", 26, "Restrict Changes to Active Desktop Settings",
             "This tweak allows you to have Active Desktop enabled, but to restrict any changes to the settings", HKCU,
             kExplorer, "NoActiveDesktopChanges"),
      Policy(ad, 1, "Check1", 24, "Disable Active Desktop", "This tweak will disable the use of the Active Desktop feature",
             HKCU, kExplorer, "NoActiveDesktop"),
  };

  t.buttons = {
      {"Command53", "Save Settings", "", TweakButton::Role::Save, ""},
      {"Command1", "Close This Window", "", TweakButton::Role::Close, ""},
  };

  // The steps are listed in this order: the Active Desktop Check2 boxes, the Check1 boxes, the
  // Explorer Check8 boxes, then Check8(1) and Check8(2) each on its own. Every binding above is
  // named in exactly one entry; keep it so when adding a row.
  t.save = {
      Write({"Check2(9)", "Check2(8)", "Check2(7)", "Check2(2)", "Check2(4)", "Check2(5)", "Check2(6)"}),
      Write({"Check1(25)", "Check1(27)", "Check1(26)", "Check1(24)"}),
      Write({"Check8(6)", "Check8(3)", "Check8(4)", "Check8(5)", "Check8(7)", "Check8(14)", "Check8(8)", "Check8(9)",
             "Check8(10)", "Check8(11)", "Check8(12)", "Check8(13)"}),
      Write({"Check8(1)"}),
      Write({"Check8(2)"}),
  };
  t.confirmation = "Desktop and Explorer settings have been saved to the registry.";
  t.setsRestartPending = true;
  // False here, where the Miscellaneous table sets it true.
  t.looksAtQuietMode = false;
  return t;
}

}  // namespace

// Function-local static: MakeTable runs on the first call only, with that first initialisation
// thread-safe in C++, and the same object lives for the rest of the program, so the returned
// reference never dangles.
const TweakPageTable& DesktopTable() {
  static const TweakPageTable table = MakeTable();
  return table;
}

}  // namespace bt::tweaks
