#include "tweaks/frm_startmenu.h"

#include "kit/table_rows.h"

namespace bt::tweaks {

namespace {

constexpr const char* kPolicyUser = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
constexpr const char* kPolicyMachine = "Software\\Microsoft\\Windows\\CurrentVersion\\policies\\Explorer";
constexpr const char* kExplorerUser = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";

TweakPageTable MakeTable() {
  TweakPageTable t;
  t.window = "frmStartMenu";
  t.caption = "Start Menu & Taskbar";
  t.outerFrame = "Start Menu && Taskbar";
  t.groups = {
      {"Frame1", "Start Menu && Taskbar Settings", 0, 2},
      {"Frame2", "Documents && Folders", 0, 1},
  };
  const std::string sm = "Frame1", docs = "Frame2";
  t.bindings = {
      Box(sm, 0, "Check20", 0, "Hide or Display Administrative Tools Menu",
          "This folder contains powerful administration utilities and therefore can be hidden to avoid accidental use. ",
          {HKCU, kExplorerUser, "StartMenuAdminTools"}, "No", "Yes"),
      Policy(sm, 0, "Check20", 1, "Hide Control Panel, Printer and Network Settings ",
             "This restriction removes the Control Panel, Printers and Network Connection settings from the Start menu.",
             HKCU, kPolicyUser, "NoSetFolders"),
      Policy(sm, 0, "Check20", 2, "Hide the Taskbar Settings on Start Menu ",
             "This restriction removes the Taskbar and Start Menu item from the Control Panel", HKCU, kPolicyUser,
             "NoSetTaskbar"),
      Policy(sm, 0, "Check20", 3, "Remove Common Program Groups from Start Menu",
             "Disables the display of common groups when the user selects Programs from the Start menu. ", HKCU,
             kPolicyUser, "NoCommonGroups"),
      Policy(sm, 0, "Check20", 4, "Remove My Network Places from the Start Menu ",
             "This restriction hides the My Network Places button on the Windows Vista simple Start menu.", HKCU,
             kPolicyUser, "NoStartMenuNetworkPlaces"),
      Policy(sm, 0, "Check20", 5, "Remove Run from the Start Menu ",
             "Removes the ability to launch commands or processes from the Start menu by removing the Run option", HKCU,
             kPolicyUser, "NoRun"),
      Policy(sm, 1, "Check20", 6, "Remove Search from the Start Menu ",
             "This restriction removes the Search feature from the Start Menu", HKCU, kPolicyUser, "NoFind"),
      Policy(sm, 1, "Check20", 8, "Remove the Toolbars on the Taskbar ",
             "This restriction is used to remove all the toolbars, including Quick Launch, from the taskbar", HKCU,
             kPolicyUser, "NoToolbarsOnTaskbar"),
      Policy(sm, 1, "Check20", 7, "Remove Tray Items from Taskbar ",
             "This setting removes and restricts access to the tray icons normally found next to the clock on the taskbar",
             HKCU, kPolicyUser, "NoTrayItemsDisplay"),
      Policy(sm, 1, "Check20", 9, "Remove Games from the Start Menu",
             "This restriction is used to force the locking of the taskbar and restrict users from making any changes to its position",
             HKCU, kPolicyUser, "NoStartMenuMyGames"),
      Policy(sm, 1, "Check20", 10, "Force the Use of the Classic Start Menu",
             "This restriction forces users to use the classic Windows start menu", HKCU, kPolicyUser,
             "NoSimpleStartMenu"),
      Policy(sm, 1, "Check20", 11, "Hide the Taskbar Clock",
             "This setting allows you to remove the clock from the system tray on the taskbar", HKCU, kPolicyUser,
             "HideClock"),
      Policy(docs, 0, "Check21", 0, "Remove Favorites from the Start Menu",
             "This tweak allows you to remove the Favorites folder from the Start Menu.", HKLM, kPolicyMachine,
             "NoFavoritesMenu"),
      Policy(docs, 0, "Check21", 1, "Remove Recent Documents from the Start Menu",
             "This setting can be used to remove the recent Documents folder from the Start Menu", HKLM, kPolicyMachine,
             "NoRecentDocsMenu"),
      Policy(docs, 0, "Check21", 2, "Remove Network Connections from the Start Menu ",
             "This tweak allows you to hide the Network and Dial-up Connections option on the Start Menu", HKLM,
             kPolicyMachine, "NoNetworkConnections"),
      Policy(docs, 0, "Check21", 6, "Disable Recent Documents History ",
             "This tweak will stop files from being added to the list", HKLM, kPolicyMachine, "NoRecentDocsHistory"),
      Policy(docs, 0, "Check21", 5, "Remove My Music from the Start Menu ",
             "This restriction removes My Music from the Documents folder on the Start Menu", HKLM, kPolicyMachine,
             "NoStartMenuMyMusic"),
      Policy(docs, 0, "Check21", 4, "Remove My Pictures from the Start Menu ",
             "This restriction removes My Pictures from the Documents folder on the Start Menu", HKLM, kPolicyMachine,
             "NoSMMyPictures"),
      Policy(docs, 0, "Check21", 3, "Remove My Documents from the Start Menu",
             "This restriction removes My Documents which is shown under the Documents folder on the Start Menu", HKLM,
             kPolicyMachine, "NoSMMyDocs"),
  };

  t.buttons = {
      {"Command51", "Save Settings", "", TweakButton::Role::Save, ""},
      {"Command1", "Close This Window", "", TweakButton::Role::Close, ""},
  };

  t.save = {
      Write({"Check20(0)"}),
      Write({"Check20(1)", "Check20(9)", "Check20(2)", "Check20(3)", "Check20(4)", "Check20(5)", "Check20(6)",
             "Check20(7)", "Check20(8)", "Check20(10)", "Check20(11)"}),
      Write({"Check21(0)", "Check21(1)", "Check21(2)", "Check21(6)", "Check21(3)", "Check21(4)", "Check21(5)"}),
  };
  t.confirmation = "Start Menu and Taskbar settings have been saved to the registry.";
  t.setsRestartPending = true;
  t.looksAtQuietMode = false;
  return t;
}

}  // namespace

const TweakPageTable& StartMenuTable() {
  static const TweakPageTable table = MakeTable();
  return table;
}

}  // namespace bt::tweaks
