/*
 * Builds the ZevevArarod page's table once: four drive groups, each a pair of radio options over
 * one driver service's Start value, plus a "More Info..." label per group and save and close
 * buttons. MakeTable fills every part of the table, and LockDownTable hands out the one static
 * copy. An enabled choice writes that driver's usual start type and a disabled choice writes 4.
 * Saving writes the four option pairs one group at a time.
 */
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

// The two choices of a drive group. Unselected a choice writes nothing, so a start type
// the page has no option for (or a driver that is not installed) is left alone.
std::vector<TweakBinding> Access(const std::string& group, const char* key, const char* enable, std::uint32_t enabled,
                                 const char* disable) {
  // The choices sit in column 0 of the group and target the Start value under HKLM. Example: for
  // USB, Option1 writes 3 (kOnDemand) to USBSTOR's Start and Option2 writes 4.
  return Options(group, 0, {HKLM, key, "Start"},
                 {{enable, "Enable Access", enabled}, {disable, "Disable Access", kDisabled}});
}

// A group's "More Info..." label, which tells about the group in a message.
TweakButton MoreInfo(std::string label, std::string group, std::string title, std::string text) {
  // The lambda takes title and text by move, so the button owns its strings after MakeTable
  // returns. A click shows text in an information box with title as its caption and only an OK
  // button.
  TweakButton b{std::move(label), "More Info...", "", TweakButton::Role::Action, std::move(group),
                [title = std::move(title), text = std::move(text)](TweakPage& page) {
                  page.Message(text, MsgIcon::Information, MsgButtons::Ok, title);
                }};
  // The kind is set after construction, so the control keeps its Action role and click handler but
  // shows as a label.
  b.kind = ControlKind::Label;
  return b;
}

TweakPageTable MakeTable() {
  TweakPageTable t;
  t.window = kLockDownName;
  t.caption = "Brisktune Pro ZevevArarod";
  t.outerFrame = "Lock-Down";
  // The Frame2 indices run USB 0, CD-ROM 1, floppy 2 and high capacity 3, while the groups below
  // list floppy before CD-ROM. Each binding and label names its frame by these strings.
  const std::string usb = "Frame2(0)", cdrom = "Frame2(1)", floppy = "Frame2(2)", high = "Frame2(3)";
  t.groups = {
      {usb, "USB Removable Drives", 0, 1},
      {floppy, "Floppy Drives", 0, 1},
      {cdrom, "CD-ROM\\DVD Drives", 1, 1},
      {high, "High Capacity Floppy Drives", 1, 1},
  };
  // Access returns two bindings per group, and Rows gathers the four lists into the page's single
  // list.
  t.bindings = Rows({
      Access(usb, kUsb, "Option1", kOnDemand, "Option2"),
      Access(floppy, kFloppy, "Option3", kOnDemand, "Option4"),
      // CD-ROM drives start with the system.
      Access(cdrom, kCdrom, "Option5", kSystemStart, "Option6"),
      Access(high, kHighCapacity, "Option7", kOnDemand, "Option8"),
  });

  t.buttons = {
      MoreInfo("Label1", usb, "USB Removable Drives Info",
               "Disables the USB Removable Drives capability by disabling the usbstor.sys driver. Select the \"Disable "
               "Access\" radio button to disable.  Note: This will only prevent usage of newly plugged-in USB Removable "
               "Drives or Flash Drives, devices that were plugged-in while this option was not configured will continue "
               "to function normally. Also, devices that use the same device or hardware ID (for example - 2 identical "
               "Flash Disks made by the same manufacturer) will still function if one of them was plugged-in prior to "
               "the configuration of this setting. In order to successfully block them you will need to make sure no USB "
               "Removable Drive is plugged-in while you set this option. In order to re-enable the usage of USB "
               "Removable Drives select the \"Enable Access\" radio button."),
      MoreInfo("Label2", floppy, "Floppy Drive Info",
               "Disables the Floppy Drives by disabling the flpydisk.sys driver. Select the \"Disable Access\" radio "
               "button.  In order to re-enable the usage of Floppy Drives select \"Enable Access\"."),
      MoreInfo("Label3", cdrom, "CD-ROM\\DVD Drive Info",
               "Disables the CD-ROM\\DVD Drives by disabling the cdrom.sys driver. Select the \"Disable Access\" radio "
               "button.  In order to re-enable the usage of CD-ROM\\DVD Drives select \"Enable Access\"."),
      MoreInfo("Label4", high, "High Capacity Floppy Drive Drive Info",
               "Disables the High Capacity Floppy Drives by disabling the sfloppy.sys driver. Select the \"Disable "
               "Access\" radio button.  In order to re-enable the usage of High Capacity Floppy Drive Drives select "
               "\"Enable Access\"."),
      {"Command1", "Save Settings", "", TweakButton::Role::SaveAndClose, ""},
      {"Command2", "Close This Window", "", TweakButton::Role::Close, ""},
  };

  // Each option pair is one entry, in the order USB, CD-ROM, floppy, high capacity, which follows
  // the frame indices rather than the group order. Each of the eight options appears exactly once.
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
  // A function-local static is built on the first call only, so every caller gets the same object.
  static const TweakPageTable table = MakeTable();
  return table;
}

}  // namespace bt::security
