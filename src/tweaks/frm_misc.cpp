/*
 * Defines the Miscellaneous page: MakeTable lays out its boxes, text fields, buttons and save
 * order, and the FrmMiscellaneous members carry out the steps one registry write cannot, such as
 * setting a value on every recycle-bin volume, the shortcut-arrow overlay and the Messenger keys.
 * Custom writes in the table reach those members through Misc, which casts the page handed to the
 * callback. The walk and the overlay leave their outcome in walkStatus_, volumeKeyOpened_ and
 * arrowStatus_, which later steps of the same Save read, so the Remember steps and the WriteIf
 * guard must run after them.
 */
#include "tweaks/frm_misc.h"

#include "kit/app.h"
#include "kit/table_rows.h"
#include "kit/window_names.h"
#include "platform/common.h"
#include "platform/registry_access.h"

namespace bt::tweaks {

namespace {

constexpr const char* kDesktop = "Control Panel\\Desktop";
constexpr const char* kExplorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
constexpr const char* kAdvanced = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
constexpr const char* kMessenger = "Software\\Policies\\Microsoft\\Messenger";
constexpr const char* kMessengerClient = "Software\\Policies\\Microsoft\\Messenger\\Client";
constexpr const char* kPolicies = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
constexpr const char* kNtCurrentVersion = "Software\\Microsoft\\Windows NT\\CurrentVersion";
constexpr const char* kExecutive = "System\\CurrentControlSet\\Control\\Session Manager\\Executive";
constexpr const char* kMouse = "System\\CurrentControlSet\\Services\\i8042prt\\Parameters";
// Each subkey of this key is one volume, and the walk sets NukeOnDelete in every one; the capital
// SOFTWARE does no harm, as registry names ignore case.
constexpr const char* kVolume = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\BitBucket\\Volume";
constexpr const char* kShellIcons = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Icons";
// Remember writes DisableRecycleBin and RemovedArrows here, and the Check14 and Check19 rows read
// them back to show their boxes, rather than reading the settings they change.
constexpr const char* kOwnKey = kSettingsKey;

// The overlay the installed icon replaces the arrow with; the text as written, two
// backslashes included.
constexpr const char* kNoArrowIcon = "%SystemRoot%\\\\noarrow.ico,0";
// Appended straight after the windir value, so the leading backslash is the separator: with windir
// C:\Windows the command runs C:\Windows\regedit.exe /s
// C:\Windows\64-bit_Remove_Shortcut_Arrow.reg.
constexpr const char* kRemoveArrowReg = "\\64-bit_Remove_Shortcut_Arrow.reg";
constexpr const char* kRestoreArrowReg = "\\Restore_Shortcut_Arrow.reg";

// A reference dynamic_cast throws std::bad_cast, rather than giving null, if a callback is handed
// a page of another type.
FrmMiscellaneous& Misc(TweakPage& p) { return dynamic_cast<FrmMiscellaneous&>(p); }

// Page code that needs an existing key names it, as a simple write does.
TweakWrite In(Hive hive, std::string key, TweakWrite w) {
  w.hive = hive;
  w.key = std::move(key);
  return w;
}

// One step stands for the whole walk, with * in its text for every subkey; the lambda keeps its
// own copy of nuke, so Walk(1) and Walk(0) stay distinct.
TweakWrite Walk(std::uint32_t nuke) {
  return In(HKCU, kVolume,
            Custom("HKCU\\" + std::string(kVolume) + "\\* NukeOnDelete = " + std::to_string(nuke),
                   [nuke](TweakPage& p) { return Misc(p).RecycleBinWalk(nuke); }));
}

TweakWrite ArrowOverlay(bool remove) {
  std::string what = remove ? "32-bit: Shell Icons 29 = noarrow.ico; 64-bit: regedit.exe /s 64-bit_Remove_Shortcut_Arrow.reg"
                            : "32-bit: delete Shell Icons 29; 64-bit: regedit.exe /s Restore_Shortcut_Arrow.reg";
  return In(HKLM, kShellIcons, Custom(what, [remove](TweakPage& p) { return Misc(p).ArrowOverlay(remove); }));
}

// Must come after Walk in the same list: it reads WalkStatus() when it runs, and the own-key value
// is written only if the walk left kOk.
TweakWrite RememberWalk(std::uint32_t value) {
  return In(HKCU, kOwnKey,
            Custom("own key DisableRecycleBin = " + std::to_string(value) + " (after the walk)", [value](TweakPage& p) {
              return Misc(p).Remember("DisableRecycleBin", value, Misc(p).WalkStatus());
            }));
}

// As RememberWalk, but tied to arrowStatus_, which is why it is last in both of Check19's lists.
TweakWrite RememberArrows(std::uint32_t value) {
  return In(HKCU, kOwnKey,
            Custom("own key RemovedArrows = " + std::to_string(value) + " (after the overlay)", [value](TweakPage& p) {
              return Misc(p).Remember("RemovedArrows", value, Misc(p).ArrowStatus());
            }));
}

// Ties a text box to a string value under HKLM Windows NT\CurrentVersion, written on every Save
// and read back to fill the box; for example Text2 goes to RegisteredOwner.
TweakBinding TextBox(std::string group, std::string name, std::string label, std::string tip, std::string value) {
  TweakBinding b;
  b.kind = ControlKind::TextBox;
  // Copied, not moved: name is used again on the whenSet line, and a move would leave it
  // unspecified there.
  b.name = name;
  b.caption = std::move(label);
  b.toolTip = std::move(tip);
  b.whenSet = {SzFromText(HKLM, kNtCurrentVersion, value, name)};  // every Save, whatever it holds
  b.read = ShowText(HKLM, kNtCurrentVersion, value);
  b.group = std::move(group);
  return b;
}

TweakPageTable MakeTable() {
  TweakPageTable t;
  t.window = FrmMiscellaneous::kName;
  t.caption = "Miscellaneous Tweaks";
  t.outerFrame = "Miscellaneous";
  t.groups = {
      {"Frame1", "Misc Tweaks", 0, 1},
      {"Frame2", "Owner Information", 1, 1},
      {"Frame3", "Kernel", 1, 1},
      {"Frame4", "Mouse", 1, 1},
      {"Frame5", "Misc Tasks", 1, 1},
  };
  const std::string misc = "Frame1", owner = "Frame2", kernel = "Frame3", mouse = "Frame4";
  // Controls with index -1 are single boxes, not arrays, and the save list names them bare, as
  // Check14; the others carry their index, as Check7(1). Clearing Check19 only reverts the overlay
  // and its record; the IsShortcut values and the deleted RemovedArrow stay as the checked steps
  // left them.
  t.bindings = {
      Box(misc, 0, "Check7", 0, "Optimize Menu Reaction Speed",
          "Use this setting to change the reaction time of the Start menu when you select an item.",
          {HKCU, kDesktop, "MenuShowDelay"}, "65", "400"),
      Box(misc, 0, "Check7", 1, "Optimize Icon Cache Size",
          "In certain cases a (too) small cache size leads to an incorrect display of some icons.",
          {HKLM, kExplorer, "Max Cached Icons"}, "4096", "500"),
      Box(misc, 0, "Check7", 2, "Enable Clear Type",
          "If you are using Windows XP, you can also enable Clear Type, a \"new\" Font Smoothing method that works even better than the \"normal\" Font Smoothing.",
          {HKCU, kDesktop, "FontSmoothingType"}, 2, 1),
      // Windows shows balloon tips when the value is missing (the usual case on a fresh system).
      MissingReadsAs(Box(misc, 0, "Check13", 0, "Disable Balloon Tips", "Disables Windows Vista's annoying Balloon Tips",
                         {HKCU, kAdvanced, "EnableBalloonTips"}, 0, 1), 1),
      CheckBox(misc, 0, "Check6", 0, "Disable Windows Messenger", "Disable Windows Messenger 4.5 or higher from starting up.",
          {Custom("create HKLM\\" + std::string(kMessengerClient) + " and its parent if missing, then PreventRun = 1",
                  [](TweakPage& p) { return Misc(p).DisableMessenger(); })},
          {{Dword(HKLM, kMessengerClient, "PreventRun", 0)}}, Equals(HKLM, kMessengerClient, "PreventRun", 1)),
      CheckBox(misc, 0, "Check14", -1, "Disable Recycle Bin",
          "Checking this causes Windows to bypass the recycle bin a delete files directly.",
          {Walk(1), RememberWalk(1)}, {{Walk(0), RememberWalk(0)}}, Equals(HKCU, kOwnKey, "DisableRecycleBin", 1)),
      Box(misc, 0, "Check17", -1, "Disable User Tracking",
          "This setting stops Windows from recording user tracking information including which applications a user runs and which files and documents are being accessed. ",
          {HKCU, kPolicies, "NoInstrumentation"}, 1, kRemoved),
      CheckBox(misc, 0, "Check19", -1, "Remove Arrows from Shortcuts", "This setting removes the arrow from shortcuts.",
          {ArrowOverlay(true), Sz(HKCR, "lnkfile", "IsShortcut", ""), DeleteValue(HKCR, "lnkfile", "RemovedArrow"),
           Sz(HKCR, "InternetShortcut", "IsShortcut", " "), Sz(HKCR, "piffile", "IsShortcut", ""), RememberArrows(1)},
          {{ArrowOverlay(false), RememberArrows(0)}}, Equals(HKCU, kOwnKey, "RemovedArrows", 1)),
      TextBox(owner, "Text2", "Name:", "Change the name of the owner.", "RegisteredOwner"),
      TextBox(owner, "Text3", "Company:", "Change the company name.", "RegisteredOrganization"),
      Box(kernel, 0, "Check11", -1, "Use Max Critical Worker Threads", "Refer to helpfile",
          {HKLM, kExecutive, "AdditionalCriticalWorkerThreads"}, 16, 0),
      Box(kernel, 0, "Check12", 0, "Use Max Delayed Worker Threads", "Refer to helpfile.",
          {HKLM, kExecutive, "AdditionalDelayedWorkerThreads"}, 16, 0),
      // Windows may keep SampleRate as a number; only the text "200" shows the box set.
      Box(mouse, 0, "Check8", 0, "Optimize Mouse Refresh Rate",
          "Optimizes the refresh rate for PS/2 mice.  Do not use for USB mice.",
          {HKLM, kMouse, "SampleRate"}, "200", kRemoved),
  };

  t.buttons = {
      {"Command20", "More IE Tweaks", "", TweakButton::Role::Action, "Frame5", Calls(&FrmMiscellaneous::Command20_Click)},
      {"Command35", "Clear Icon Cache", "", TweakButton::Role::Action, "Frame5", Calls(&FrmMiscellaneous::Command35_Click)},
      {"Command9", "Recommended Settings", "Set recommended settings for optimum performance.",
       TweakButton::Role::Recommend, ""},
      {"Command4", "Save Settings To The Registry", "Save Miscellaneous Settings", TweakButton::Role::Save, ""},
      {"Command5", "Close This Window", "", TweakButton::Role::Close, ""},
  };

  // Order matters: Check14's walk sets volumeKeyOpened_, which the WriteIf guard reads right
  // after, and the mouse question comes before Check8(0)'s write. Each binding is named in exactly
  // one entry.
  t.save = {
      Write({"Text2", "Text3"}),
      Write({"Check7(0)", "Check7(2)"}),
      Write({"Check7(1)"}),
      Write({"Check11", "Check12(0)"}),
      Write({"Check13(0)"}),
      Write({"Check14"}),
      // Without the BitBucket\Volume key the walk stops Save here, up to the mouse.
      WriteIf([](TweakPage& p) { return Misc(p).VolumeKeyOpened(); }, {"Check17", "Check19"}),
      Ask("Check8(0)", "Mouse Refresh Rate Setting",
          [](TweakPage&) {
            return std::string(
                "You have selected the Optimize Mouse Refresh Rate Tweak!  This setting has been reported to cause "
                "problems with the IBM TrackPoint and USB mice.  You should only use this tweak if you have a PS/2 "
                "mouse.  Would you like to apply this tweak?  ");
          }),
      Write({"Check8(0)"}),
      Write({"Check6(0)"}),
  };
  t.confirmation = "Miscellaneous settings have been saved to the registry.";
  t.setsRestartPending = true;
  t.looksAtQuietMode = true;
  // Check8(0), Check6(0) and Check17 appear only among the clears; Check14, Check19 and the two
  // text boxes are in neither list.
  t.recommendClears = {"Check7(0)", "Check7(1)", "Check7(2)", "Check13(0)", "Check11",
                       "Check8(0)", "Check12(0)", "Check6(0)", "Check17"};
  t.recommendSets = {"Check7(0)", "Check7(1)", "Check7(2)", "Check13(0)", "Check11", "Check12(0)"};
  return t;
}

}  // namespace

const TweakPageTable& MiscTable() {
  static const TweakPageTable table = MakeTable();
  return table;
}

FrmMiscellaneous::FrmMiscellaneous(AppContext& app) : TweakPage(app, MiscTable()) {}

Status FrmMiscellaneous::RecycleBinWalk(std::uint32_t nukeOnDelete) {
  Registry& raw = App().machine.registry;
  RegKey volume;
  // Opened read-only through the raw registry just to list the subkeys; each volume is then opened
  // for writing through App().reg.
  Status opened = OpenKey(raw, ToRaw(HKCU), kVolume, kKeyRead, &volume);
  // Set on every call, so after one failed Save the tracking and arrow boxes are not skipped again
  // once the key opens.
  volumeKeyOpened_ = opened == kOk;
  if (!volumeKeyOpened_) {
    walkStatus_ = opened;
    Message(kCannotOpenKey);
    // Tracking and arrows are skipped with it: the boxes shown set were not saved.
    for (const TweakBinding* skipped : skippedWithWalk_)
      if (IsSet(*skipped)) NoteFailure(*skipped, opened);
    return opened;
  }
  walkStatus_ = kOk;
  // Subkeys are listed by rising index until EnumKey fails, which ends the loop whether the list
  // ran out or an error came. A failing volume does not stop the rest: with three volumes where
  // only the second fails, the first and third are written and the second's status is returned.
  for (std::uint32_t i = 0;; ++i) {
    std::string name;
    if (raw.EnumKey(volume.get(), i, &name) != kOk) break;
    OpenedKey drive = App().reg.OpenForWrite(HKCU, std::string(kVolume) + "\\" + name);
    Status s = drive.IsOpen() ? drive.WriteDword("NukeOnDelete", nukeOnDelete) : drive.OpenStatus();
    if (s != kOk && walkStatus_ == kOk) walkStatus_ = s;
  }
  return walkStatus_;
}

Status FrmMiscellaneous::ArrowOverlay(bool remove) {
  if (!IsHost64Bit(App().machine.facts)) {
    OpenedKey icons = App().reg.OpenForWrite(HKLM, kShellIcons);
    if (remove) {
      arrowStatus_ = icons.IsOpen() ? icons.WriteString("29", kNoArrowIcon) : icons.OpenStatus();
      return arrowStatus_;
    }
    // Without the key (or the value) there is no overlay to take away.
    Status s = icons.IsOpen() ? icons.DeleteValue("29") : kOk;
    // A delete that finds no value also counts as done, so clearing the box twice still records
    // RemovedArrows = 0.
    arrowStatus_ = s == kFileNotFound ? kOk : s;
    return arrowStatus_;
  }
  // The 64-bit view is reached through the 64-bit regedit; a 32-bit program starting
  // %windir%\regedit.exe gets the 32-bit one unless redirection is off.
  std::string windir = App().machine.files.GetEnv("windir").value_or("");
  std::string command = windir + "\\regedit.exe /s " + windir + (remove ? kRemoveArrowReg : kRestoreArrowReg);
  Shell& shell = App().machine.shell;
  void* cookie = nullptr;
  bool redirectionOff = shell.DisableFsRedirection(&cookie);
  std::optional<std::uint32_t> exit = RunAndWait(shell, command);
  // Reverted only when disabling succeeded, using the cookie that call filled in.
  if (redirectionOff) (void)shell.RevertFsRedirection(cookie);
  if (!exit) arrowStatus_ = kNotSupported;  // regedit could not be started
  else arrowStatus_ = static_cast<Status>(*exit);
  return arrowStatus_;
}

Status FrmMiscellaneous::DisableMessenger() {
  const RegistryAccess& reg = App().reg;
  // Created in the view the page reads and writes, so the box shows what was saved.
  Status created = reg.TryCreateRegKey(HKLM, kMessenger);
  Status client = reg.TryCreateRegKey(HKLM, kMessengerClient);
  // created keeps the first creation failure: the parent's if it failed, otherwise the client's.
  if (created == kOk) created = client;
  OpenedKey key = reg.OpenForWrite(HKLM, kMessengerClient);
  Status written = key.IsOpen() ? key.WriteDword("PreventRun", 1) : key.OpenStatus();
  // A successful write wins over any creation failure; when the write fails, a creation failure is
  // reported ahead of the write's own status.
  if (written == kOk) return kOk;
  return created != kOk ? created : written;
}

Status FrmMiscellaneous::Remember(std::string_view name, std::uint32_t value, Status done) {
  // The failure of the step itself has been noted already; the box must not come back
  // set (or cleared) for a change that did not happen.
  if (done != kOk) return kOk;
  OpenedKey own = App().reg.OpenForWrite(HKCU, kOwnKey);
  // Gives the open failure when the own key cannot be opened, otherwise the status of the DWORD
  // write.
  return own.IsOpen() ? own.WriteDword(name, value) : own.OpenStatus();
}

void FrmMiscellaneous::Command20_Click() {
  // Beside this page, not instead of it: the page stays open.
  App().forms.Show(windows::kMoreIETweaks, App().forms.Loaded(windows::kMain));
}

std::string FrmMiscellaneous::IconCacheMissingText() {
  return "Your iconcache.db file is missing.  To restore it, do the following:\r\n\r\n"
         "1.)  Reboot.  Press F8 on startup to boot into Safe Mode.\r\n\r\n"
         "2.)  Booting into Safe Mode will rebuld the cache.\r\n\r\n"
         "3.)  Once finished booting into Safe Mode, reboot normally.\r\n\r\n"
         "4.)  Your iconcache.db file should be back!";
}

void FrmMiscellaneous::Command35_Click() {
  Files& files = App().machine.files;
  std::string profile = files.GetEnv("USERPROFILE").value_or("");
  // Without a profile folder the path would name a file at the drive's root.
  std::string path = profile.empty() ? std::string() : profile + "\\AppData\\Local\\IconCache.db";
  std::uint32_t attrs = 0;
  // Found only for a path that exists and is not a folder; with USERPROFILE C:\Users\a the path is
  // C:\Users\a\AppData\Local\IconCache.db.
  bool found = !path.empty() && files.GetAttributes(path, &attrs) == kOk && (attrs & kAttrDirectory) == 0;
  bool unhidden = false;
  // The original attributes stay in attrs for restoring later; unhidden records only whether
  // clearing them worked.
  if (found && (attrs & kAttrHidden) != 0) unhidden = files.SetAttributes(path, kAttrNormal) == kOk;
  if (!found) {
    Message(IconCacheMissingText(), MsgIcon::Critical, MsgButtons::Ok, kIconCacheMissingTitle);
    return;
  }
  if (ShellDelete(App(), path, true)) {
    Message(kIconCacheCleared, MsgIcon::Information);
    return;
  }
  // Left as it was found, and said so.
  if (unhidden) (void)files.SetAttributes(path, attrs);
  Message(kIconCacheNotCleared, MsgIcon::Exclamation);
}

}  // namespace bt::tweaks
