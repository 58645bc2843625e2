#include "security/frm_lockdown.h"

#include "kit/table_rows.h"

namespace bt::security {

namespace {

using namespace tweaks;

constexpr const char* kUsb = "SYSTEM\\CurrentControlSet\\Services\\USBSTOR";
constexpr const char* kFloppy = "SYSTEM\\CurrentControlSet\\Services\\Flpydisk";
constexpr const char* kCdrom = "SYSTEM\\CurrentControlSet\\Services\\Cdrom";
constexpr const char* kHighCapacity = "SYSTEM\\CurrentControlSet\\Services\\Sfloppy";

// Driver start types: 1 system, 3 on demand, 4 disabled.
constexpr std::uint32_t kSystemStart = 1, kOnDemand = 3, kDisabled = 4;

// One choice of a drive group; unselected it writes nothing, so a start type the page
// has no option for (or a driver that is not installed) is left alone.
TweakBinding Access(std::string group, std::string name, std::string caption, const char* key,
                    std::uint32_t start) {
  TweakBinding b = CheckBox(std::move(group), 0, std::move(name), -1, std::move(caption), "",
                            {Dword(HKLM, key, "Start", start)}, std::nullopt, Equals(HKLM, key, "Start", start));
  b.kind = ControlKind::OptionButton;
  return b;
}

TweakButton MoreInfo(std::string label, std::string group, void (FrmLockDown::*click)()) {
  TweakButton b{std::move(label), "More Info...", "", TweakButton::Role::Action, std::move(group), Calls(click)};
  b.kind = ControlKind::Label;
  return b;
}

TweakPageTable MakeTable() {
  TweakPageTable t;
  t.window = FrmLockDown::kName;
  t.caption = "Brisktune Pro ZevevArarod";
  t.outerFrame = "Lock-Down";
  const std::string usb = "Frame2(0)", cdrom = "Frame2(1)", floppy = "Frame2(2)", high = "Frame2(3)";
  t.groups = {
      {usb, "USB Removable Drives", 0, 1},
      {floppy, "Floppy Drives", 0, 1},
      {cdrom, "CD-ROM\\DVD Drives", 1, 1},
      {high, "High Capacity Floppy Drives", 1, 1},
  };
  t.bindings = {
      Access(usb, "Option1", "Enable Access", kUsb, kOnDemand),
      Access(usb, "Option2", "Disable Access", kUsb, kDisabled),
      Access(floppy, "Option3", "Enable Access", kFloppy, kOnDemand),
      Access(floppy, "Option4", "Disable Access", kFloppy, kDisabled),
      // CD-ROM drives start with the system.
      Access(cdrom, "Option5", "Enable Access", kCdrom, kSystemStart),
      Access(cdrom, "Option6", "Disable Access", kCdrom, kDisabled),
      Access(high, "Option7", "Enable Access", kHighCapacity, kOnDemand),
      Access(high, "Option8", "Disable Access", kHighCapacity, kDisabled),
  };

  t.buttons = {
      MoreInfo("Label1", usb, &FrmLockDown::Label1_Click),
      MoreInfo("Label2", floppy, &FrmLockDown::Label2_Click),
      MoreInfo("Label3", cdrom, &FrmLockDown::Label3_Click),
      MoreInfo("Label4", high, &FrmLockDown::Label4_Click),
      {"Command1", "Save Settings", "", TweakButton::Role::SaveAndClose, ""},
      {"Command2", "Close This Window", "", TweakButton::Role::Close, ""},
  };

  t.save = {
      Write({"Option1", "Option2"}),
      Write({"Option5", "Option6"}),
      Write({"Option3", "Option4"}),
      Write({"Option7", "Option8"}),
  };
  t.confirmation = "ZevevArarod settings have been saved to the registry.";
  t.setsRestartPending = true;
  t.looksAtQuietMode = false;
  return t;
}

}  // namespace

const TweakPageTable& LockDownTable() {
  static const TweakPageTable table = MakeTable();
  return table;
}

FrmLockDown::FrmLockDown(AppContext& app) : TweakPage(app, LockDownTable()) {}

void FrmLockDown::Label1_Click() {
  Message("Disables the USB Removable Drives capability by disabling the usbstor.sys driver. Select the \"Disable "
          "Access\" radio button to disable.  Note: This will only prevent usage of newly plugged-in USB Removable "
          "Drives or Flash Drives, devices that were plugged-in while this option was not configured will continue "
          "to function normally. Also, devices that use the same device or hardware ID (for example - 2 identical "
          "Flash Disks made by the same manufacturer) will still function if one of them was plugged-in prior to "
          "the configuration of this setting. In order to successfully block them you will need to make sure no USB "
          "Removable Drive is plugged-in while you set this option. In order to re-enable the usage of USB "
          "Removable Drives select the \"Enable Access\" radio button.",
          MsgIcon::Information, MsgButtons::Ok, "USB Removable Drives Info");
}

void FrmLockDown::Label2_Click() {
  Message("Disables the Floppy Drives by disabling the flpydisk.sys driver. Select the \"Disable Access\" radio "
          "button.  In order to re-enable the usage of Floppy Drives select \"Enable Access\".",
          MsgIcon::Information, MsgButtons::Ok, "Floppy Drive Info");
}

void FrmLockDown::Label3_Click() {
  Message("Disables the CD-ROM\\DVD Drives by disabling the cdrom.sys driver. Select the \"Disable Access\" radio "
          "button.  In order to re-enable the usage of CD-ROM\\DVD Drives select \"Enable Access\".",
          MsgIcon::Information, MsgButtons::Ok, "CD-ROM\\DVD Drive Info");
}

void FrmLockDown::Label4_Click() {
  Message("Disables the High Capacity Floppy Drives by disabling the sfloppy.sys driver. Select the \"Disable "
          "Access\" radio button.  In order to re-enable the usage of High Capacity Floppy Drive Drives select "
          "\"Enable Access\".",
          MsgIcon::Information, MsgButtons::Ok, "High Capacity Floppy Drive Drive Info");
}

}  // namespace bt::security
