/*
 * Builds the Login and Authentication page's table once: twelve check boxes of the Check9 array in
 * one frame, each tied to registry values, plus save and close buttons. Most rows use Policy with
 * a hive, key and value. The verbose-messages row writes two values per state, and two rows use
 * Box with explicit checked and cleared values. Saving writes one entry per registry key, and
 * LoginAuthTable returns the single static copy.
 */
#include "security/frm_loginauth.h"

#include "kit/table_rows.h"

namespace bt::security {

namespace {

using namespace tweaks;

// kSys serves five rows, kWinlogon three, kNetwork two, and kRecovery and kInternet one each.
// kInternet is the only key written under HKCU.
constexpr const char* kSys = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\system";
constexpr const char* kRecovery = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Setup\\RecoveryConsole";
constexpr const char* kInternet = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr const char* kNetwork = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Network";
constexpr const char* kWinlogon = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";

TweakPageTable MakeTable() {
  TweakPageTable t;
  t.window = "frmLoginAuth";
  t.caption = "Login and Authentication Tweaks";
  t.outerFrame = "Login";
  // The single frame's bindings use columns 0 and 1, six rows in each.
  t.groups = {{"Frame1", "Login and Authentication", 0, 2}};
  const std::string g = "Frame1";
  // Each row names its control as Check9 plus an index, and the save list below names it as
  // "Check9(n)". The verbose row writes DisableStatusMessages 0 whether checked or cleared and
  // reads only VerboseStatus, so the box shows checked whenever VerboseStatus is nonzero. The
  // Ctrl+Alt+Delete row is inverted: checking writes DisableCAD 0 and clearing writes 1. The
  // shift-override row gives its values as the texts "1" and "0" rather than as numbers.
  t.bindings = {
      Policy(g, 0, "Check9", 3, "Enable Shutdown from Authentication Dialog Box",
             "When this setting is enabled a Shutdown button is displayed in authentication dialog box when the system first starts",
             HKLM, kSys, "ShutdownWithoutLogon"),
      Policy(g, 0, "Check9", 1, "Automatic Administrative Logon to Recovery Console",
             "This setting controls whether the administrator account will be logged on automatically or be required to enter a password when the recovery console is invoked during startup",
             HKLM, kRecovery, "SecurityLevel"),
      Policy(g, 0, "Check9", 2, "Disable Password Caching in Internet Explorer ",
             "This tweak can be used to disable the ability for users to save passwords", HKCU, kInternet,
             "DisablePasswordCaching"),
      // Verbose messages show only while the status messages themselves stay on.
      CheckBox(g, 0, "Check9", 6, "Show Verbose Security Status Messages",
               "This setting allows you to configure Windows so that you receive verbose startup, shutdown, logon, and logoff status messages",
               {Dword(HKLM, kSys, "VerboseStatus", 1), Dword(HKLM, kSys, "DisableStatusMessages", 0)},
               {Dword(HKLM, kSys, "VerboseStatus", 0), Dword(HKLM, kSys, "DisableStatusMessages", 0)},
               NonZero(HKLM, kSys, "VerboseStatus")),
      Policy(g, 0, "Check9", 7, "Disable Password Caching",
             "Disabling caching means the users passwords are not cached locally", HKLM, kNetwork, "DisablePwdCaching"),
      Policy(g, 0, "Check9", 14, "Allow Portables to Undock Before Logon",
             "This setting controls whether users with portable computers have the option to undock the system before they have logged onto the computer",
             HKLM, kSys, "UndockWithoutLogon"),
      Policy(g, 1, "Check9", 8, "Require Alphanumeric Windows Password ",
             "This setting controls whether Windows will require a alphanumeric password", HKLM, kNetwork,
             "AlphanumPwds"),
      Policy(g, 1, "Check9", 9, "Disable the Lock Workstation Button",
             "stop unauthorized users from locking machines from the Windows Security dialog box", HKLM, kSys,
             "DisableLockWorkstation"),
      Box(g, 1, "Check9", 10, "Disable the Auto Logon Shift Override Feature ",
          "This feature disables the ability to override the function",
          {HKLM, kWinlogon, "IgnoreShiftOverride"}, "1", "0"),
      // Windows asks for Ctrl+Alt+Delete unless DisableCAD says otherwise.
      Box(g, 1, "Check9", 11, "Require Users to Press Ctrl+Alt+Delete Before Logon",
          "This setting controls whether users are required to press Ctrl + Alt + Delete as a security precaution before logging into the system",
          {HKLM, kWinlogon, "DisableCAD"}, 0, 1),
      Policy(g, 1, "Check9", 12, "Restrict Showing the Last Username",
             "This restriction removes the ability to view which user was last logged onto a computer by clearing the username box on the login screen",
             HKLM, kSys, "DontDisplayLastUserName"),
      Policy(g, 1, "Check9", 13, "Use Active Authentication for Unlock and Screen Saver",
             "This setting controls whether a full login should be performed when a workstation is unlocked or a password is used with the screen saver",
             HKLM, kWinlogon, "ForceUnlockLogon"),
  };

  // Command55 has the Save role and leaves the page open, unlike the lock-down page's
  // SaveAndClose.
  t.buttons = {
      {"Command55", "Save Settings", "", TweakButton::Role::Save, ""},
      {"Command1", "Close This Window", "", TweakButton::Role::Close, ""},
  };

  // There is one entry per registry key (kSys, kRecovery, kInternet, kNetwork, kWinlogon), each
  // listing the rows that write there. Each of the twelve boxes appears exactly once.
  t.save = {
      Write({"Check9(3)", "Check9(6)", "Check9(14)", "Check9(9)", "Check9(12)"}),
      Write({"Check9(1)"}),
      Write({"Check9(2)"}),
      Write({"Check9(7)", "Check9(8)"}),
      Write({"Check9(10)", "Check9(11)", "Check9(13)"}),
  };
  t.confirmation = "Login and Authentication settings have been saved to the registry.";
  t.setsRestartPending = true;
  t.looksAtQuietMode = false;
  return t;
}

}  // namespace

const TweakPageTable& LoginAuthTable() {
  // Built on the first call and shared afterwards, so callers get the same object each time.
  static const TweakPageTable table = MakeTable();
  return table;
}

}  // namespace bt::security
