/*
 * Builds the System page's table once: thirteen check boxes of the Check12 array in one frame,
 * each writing machine or user registry values. Allocate and ShellRestart wrap the common row
 * builders for the three drive-allocation rows and the shell-restart row. The System Restore row
 * writes and deletes two values together. Saving writes one entry per registry key, and
 * SystemTable returns the single static copy.
 */
#include "security/frm_system.h"

#include "kit/table_rows.h"

namespace bt::security {

namespace {

using namespace tweaks;

constexpr const char* kLsa = "System\\CurrentControlSet\\Control\\Lsa";
constexpr const char* kRestore = "Software\\Policies\\Microsoft\\Windows NT\\SystemRestore";
constexpr const char* kWinlogon = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
constexpr const char* kGroupPolicy = "Software\\Policies\\Microsoft\\Windows\\System";
constexpr const char* kCrash = "System\\CurrentControlSet\\Control\\CrashControl";
constexpr const char* kScriptHost = "Software\\Microsoft\\Windows Script Host\\Settings";
constexpr const char* kSessionManager = "System\\CurrentControlSet\\Control\\Session Manager";
constexpr const char* kPower = "Software\\Policies\\Microsoft\\Windows\\System\\Power";
constexpr const char* kEventLog = "System\\CurrentControlSet\\Services\\EventLog";
constexpr const char* kExplorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";

// The drive allocation values are one-character texts.
TweakBinding Allocate(int column, int index, std::string caption, std::string tip, const char* value,
                      const char* set, const char* cleared) {
  // Allocate hard-codes the group "Frame1" and the array "Check12", so it fits only this page; set
  // and cleared are passed on as std::string. Example: AllocateDASD writes "0" when checked and
  // "2" when cleared, while AllocateFloppies writes "1" and "0".
  return Box("Frame1", column, "Check12", index, std::move(caption), std::move(tip), {HKLM, kWinlogon, value},
             std::string(set), std::string(cleared));
}

// Windows restarts the shell when AutoRestartShell is missing: the box shows that.
TweakBinding ShellRestart(TweakBinding b) {
  // Only the read side changes; what the box writes when checked or cleared stays as Policy built
  // it. Example: with AutoRestartShell absent, the read yields 1, the same as a stored 1.
  b.read = MissingReadsAs(b.read, 1);
  return b;
}

TweakPageTable MakeTable() {
  TweakPageTable t;
  t.window = "frmSystem";
  t.caption = "System";
  t.outerFrame = "System";
  // Column 0 holds rows 13 and 1 to 6, and column 1 holds rows 7 to 12.
  t.groups = {{"Frame1", "System Settings", 0, 2}};
  const std::string g = "Frame1";
  // The System Restore read needs both values equal to 1. Example: DisableConfig 1 with DisableSR
  // absent shows the box clear, and saving it clear then deletes both values. TrustPolicy is the
  // only value under HKCU; every other row writes under HKLM.
  t.bindings = {
      Policy(g, 0, "Check12", 13, "Disable Storage of Credentials and .NET Passwords",
             "This setting controls the storage of authentication credentials and .NET passwords on the local system. By disabling this feature, passwords will not be stored. ",
             HKLM, kLsa, "DisableDomainCreds"),
      // The tools are off only when both policies say so; clearing the box takes both away.
      CheckBox(g, 0, "Check12", 1, "Disable System Restore Tools and Settings",
               "This tweak can be used to restrict user access to the System Restore tools and settings.",
               {Dword(HKLM, kRestore, "DisableConfig", 1), Dword(HKLM, kRestore, "DisableSR", 1)},
               {DeleteValue(HKLM, kRestore, "DisableConfig"), DeleteValue(HKLM, kRestore, "DisableSR")},
               Both(Equals(HKLM, kRestore, "DisableConfig", 1), Equals(HKLM, kRestore, "DisableSR", 1))),
      Allocate(0, 2, "Secure Access to Removable Drives ",
               "This setting determines whether the ability to access removable drives is available to other users.",
               "AllocateDASD", "0", "2"),
      Policy(g, 0, "Check12", 3, "Disable Group Policy Objects",
             "This setting is used to disable the use of group policy objects on the local computer.", HKLM,
             kGroupPolicy, "DisableGPO"),
      Policy(g, 0, "Check12", 4, "Reboot Windows After a Crash ",
             "This parameter controls whether Windows should automatically reboot after a system failure or if the blue crash screen should be displayed",
             HKLM, kCrash, "AutoReboot"),
      Policy(g, 0, "Check12", 5, "Windows Script Signature Security ",
             "This setting is used to define whether trusted and untrusted scripts should be executed when using signature verification",
             HKCU, kScriptHost, "TrustPolicy"),
      Allocate(0, 6, "Secure Access to Floppy Drives ",
               "This setting determines whether data in the floppy disk drive is accessible to other users. ",
               "AllocateFloppies", "1", "0"),
      Allocate(1, 7, "Secure Access to CD-ROM Drives",
               "This setting determines whether data in the CD-ROM drive is accessible to other users.",
               "AllocateCDRoms", "1", "0"),
      Policy(g, 1, "Check12", 8, "Restrict Access to Base System Objects ", "Refer to help file.", HKLM,
             kSessionManager, "ProtectionMode"),
      ShellRestart(Policy(g, 1, "Check12", 9, "Restart the Shell Automatically ", "Refer to help file", HKLM,
                          kWinlogon, "AutoRestartShell")),
      Policy(g, 1, "Check12", 10, "Prompt for Password on Resume",
             "This setting allows you to configure the computer to always lock and require a password after resuming from hibernate or standby mode.",
             HKLM, kPower, "PromptPasswordOnResume"),
      Policy(g, 1, "Check12", 11, "Restrict Access to the Event Logs ",
             "These logs can contain sensitive data this tweak allows you to restrict access to administrators and system accounts only",
             HKLM, kEventLog, "RestrictGuestAccess"),
      Policy(g, 1, "Check12", 12, "Disable CD Burning ",
             "This restriction is used to disable the use of the inbuilt CD recording functions of Windows.", HKLM,
             kExplorer, "NoCDBurning"),
  };

  // Command52 saves and leaves the page open; Command1 closes it.
  t.buttons = {
      {"Command52", "Save Settings", "", TweakButton::Role::Save, ""},
      {"Command1", "Close This Window", "", TweakButton::Role::Close, ""},
  };

  // There is one entry per registry key, in binding order, except that the four Winlogon rows (2,
  // 6, 7 and 9) share the third entry. Each of the thirteen boxes appears exactly once.
  t.save = {
      Write({"Check12(13)"}),
      Write({"Check12(1)"}),
      Write({"Check12(2)", "Check12(6)", "Check12(7)", "Check12(9)"}),
      Write({"Check12(3)"}),
      Write({"Check12(4)"}),
      Write({"Check12(5)"}),
      Write({"Check12(8)"}),
      Write({"Check12(10)"}),
      Write({"Check12(11)"}),
      Write({"Check12(12)"}),
  };
  t.confirmation = "System security settings have been saved to the registry.";
  t.setsRestartPending = true;
  t.looksAtQuietMode = false;
  return t;
}

}  // namespace

const TweakPageTable& SystemTable() {
  // Built once on the first call; every caller gets this one object.
  static const TweakPageTable table = MakeTable();
  return table;
}

}  // namespace bt::security
