/*
 * Turns WMI class instances into label and value rows for system information. Each field table
 * lists the properties a class shows, in display order, with a label and an optional formatting
 * rule, and kCategories ties a category's text to its class, a connection moniker, whether a
 * separator row follows each instance, and its fields. Collect connects with the category's
 * moniker, selects every instance of the class and passes each to AddInstance, which reads the
 * fields one by one. The date helpers turn WMI digit-string dates into LocalTime values and text
 * through the SystemFacts passed in.
 */
#include "sysinfo/collectors.h"

#include <charconv>
#include <memory>

#include "platform/common.h"

namespace bt::sysinfo {
namespace {

// The properties each class shows, in the order shown, with their labels.
constexpr InfoField kProcessor[] = {
    {"AddressWidth", "Address Width: "},
    {"CurrentClockSpeed", "Current Clock Speed: "},
    {"DataWidth", "Data Width: "},
    {"Description", "Description: "},
    {"DeviceID", "Device ID: "},
    {"ExtClock", "Ext Clock: "},
    {"L2CacheSize", "L2 Cache Size: "},
    {"L2CacheSpeed", "L2 Cache Speed: "},
    {"Level", "Level: "},
    {"LoadPercentage", "Load Percentage: "},
    {"Manufacturer", "Manufacturer: "},
    {"MaxClockSpeed", "Maximum Clock Speed: "},
    {"Name", "Name: "},
    {"PNPDeviceID", "PNP Device ID: "},
    {"ProcessorId", "Processor Id: "},
    {"Revision", "Revision: "},
    {"Role", "Role: "},
    {"SocketDesignation", "Socket Designation: "},
    {"StatusInfo", "Status Information: "},
    {"Stepping", "Stepping: "},
    {"UniqueId", "Unique Id: "},
    {"Version", "Version: "},
};

// ReleaseDate goes through CimDateToDate, which reads only its first fourteen digits and ignores
// any time zone.
constexpr InfoField kBIOS[] = {
    {"BuildNumber", "Build Number: "},
    {"CurrentLanguage", "Current Language: "},
    {"InstallableLanguages", "Installable Languages: "},
    {"Manufacturer", "Manufacturer: "},
    {"Name", "Name: "},
    {"PrimaryBIOS", "Primary BIOS: "},
    {"ReleaseDate", "Release Date: ", Rule::CimDate},
    {"SerialNumber", "Serial Number: "},
    {"SMBIOSBIOSVersion", "SMBIOS Version: "},
    {"SMBIOSMajorVersion", "SMBIOS Major Version: "},
    {"SMBIOSMinorVersion", "SMBIOS Minor Version: "},
    {"SMBIOSPresent", "SMBIOS Present: "},
    {"status", "Status: "},
    {"Version", "Version: "},
};

constexpr InfoField kPOTSModem[] = {
    {"AttachedTo", "Attached To: "},
    {"BlindOff", "Blind Off: "},
    {"BlindOn", "Blind On: "},
    {"CompressionOff", "Compression Off: "},
    {"CompressionOn", "Compression On: "},
    {"ConfigManagerErrorCode", "Configuration Manager Error Code: "},
    {"ConfigManagerUserConfig", "Configuration Manager User Configuration: "},
    {"ConfigurationDialog", "Configuration Dialog: "},
    {"CountrySelected", "Country Selected: "},
    {"DeviceID", "Device ID: "},
    {"DeviceType", "Device Type: "},
    {"DriverDate", "Driver Date: ", Rule::CimDate},
    {"ErrorControlForced", "Error Control Forced: "},
    {"ErrorControlOff", "Error Control Off: "},
    {"ErrorControlOn", "Error Control On: "},
    {"FlowControlHard", "Flow Control Hard: "},
    {"FlowControlOff", "Flow Control Off: "},
    {"FlowControlSoft", "Flow Control Soft: "},
    {"InactivityScale", "Inactivity Scale: "},
    {"InactivityTimeout", "Inactivity Timeout: "},
    {"Index", "Index: "},
    {"MaxBaudRateToSerialPort", "Maximum Baud Rate To SerialPort: "},
    {"Model", "Model: "},
    {"ModemInfPath", "Modem Inf Path: "},
    {"ModemInfSection", "Modem Inf Section: "},
    {"ModulationBell", "Modulation Bell: "},
    {"ModulationCCITT", "Modulation CCITT: "},
    {"Name", "Name: "},
    {"PNPDeviceID", "PNP Device ID: "},
    {"PortSubClass", "Port SubClass: "},
    {"Prefix", "Prefix: "},
    {"ProviderName", "Provider Name: "},
    {"Pulse", "Pulse: "},
    {"Reset", "Reset: "},
    {"ResponsesKeyName", "Responses Key Name: "},
    {"SpeakerModeDial", "Speaker Mode Dial: "},
    {"SpeakerModeOff", "Speaker Mode Off: "},
    {"SpeakerModeOn", "Speaker Mode On: "},
    {"SpeakerModeSetup", "Speaker Mode Setup: "},
    {"SpeakerVolumeHigh", "Speaker Volume High: "},
    {"SpeakerVolumeInfo", "Speaker Volume Info: "},
    {"SpeakerVolumeLow", "Speaker Volume Low: "},
    {"SpeakerVolumeMed", "Speaker Volume Med: "},
    {"StatusInfo", "Status Info: "},
    {"Terminator", "Terminator: "},
    {"Tone", "Tone: "},
};

// AdapterRAM is rewritten in the instance as megabytes before it is shown, so a later read of that
// property sees megabytes, not bytes.
constexpr InfoField kVideoController[] = {
    {"AdapterCompatibility", "Adapter Compatibility: "},
    {"AdapterDACType", "Adapter DAC Type: "},
    {"AdapterRAM", "Adapter RAM: ", Rule::Megabytes},
    {"ColorTableEntries", "Color Table Entries: "},
    {"CurrentBitsPerPixel", "Current Bits Per Pixel: "},
    {"CurrentHorizontalResolution", "Current Horizontal Resolution: "},
    {"CurrentNumberOfColors", "Current Number Of Colors: "},
    {"CurrentNumberOfColumns", "Current Number Of Columns: "},
    {"CurrentNumberOfRows", "Current Number Of Rows: "},
    {"CurrentRefreshRate", "Current Refresh Rate: "},
    {"CurrentVerticalResolution", "Current Vertical Resolution: "},
    {"Description", "Description: "},
    {"DeviceID", "Device ID: "},
    {"DitherType", "Dither Type: "},
    {"DriverDate", "Driver Date: ", Rule::CimDate},
    {"DriverVersion", "Driver Version: "},
    {"ICMIntent", "ICM Intent: "},
    {"ICMMethod", "ICM Method: "},
    {"InfFilename", "INF Filename: "},
    {"InfSection", "INF Section: "},
    {"InstalledDisplayDrivers", "Installed Display Drivers: "},
    {"MaxMemorySupported", "Maximum Memory Supported: "},
    {"MaxNumberControlled", "Maximum Number Controlled: "},
    {"MaxRefreshRate", "Maximum Refresh Rate: "},
    {"MinRefreshRate", "Minimum Refresh Rate: "},
    {"Monochrome", "Monochrome: "},
    {"Name", "Name: "},
    {"NumberOfColorPlanes", "Number of Color Planes: "},
    {"NumberOfVideoPages", "Number of Video Pages: "},
    {"PNPDeviceID", "PNP Device ID: "},
    {"ReservedSystemPaletteEntries", "Reserved System Palette Entries: "},
    {"SpecificationVersion", "Specification Version: "},
    {"SystemPaletteEntries", "System Palette Entries: "},
    {"VideoArchitecture", "Video Architecture: "},
    {"VideoModeDescription", "Video Mode Description: "},
    {"VideoProcessor", "Video Processor: "},
};

constexpr InfoField kCimVideoControllerResolution[] = {
    {"HorizontalResolution", "Horizontal Resolution: "},
    {"NumberOfColors", "Number Of Colors: "},
    {"RefreshRate", "Refresh Rate: "},
    {"ScanMode", "Scan Mode: "},
    {"SettingID", "Setting ID: "},
    {"VerticalResolution", "Vertical Resolution: "},
};

constexpr InfoField kPnPEntity[] = {
    {"ClassGuid", "Class GUID: "},
    {"Description", "Description: "},
    {"DeviceID", "Device ID: "},
    {"Manufacturer", "Manufacturer: "},
    {"Name", "Name: "},
    {"PNPDeviceID", "PNP Device ID: "},
    {"service", "Service: "},
};

// ConfigOptions is a list: each of its texts gets its own row under the same label, and anything
// else gives one row with an empty value.
constexpr InfoField kBaseBoard[] = {
    {"ConfigOptions", "Configuration Option: ", Rule::List},
    {"Depth", "Depth: "},
    {"Description", "Description: "},
    {"Height", "Height: "},
    {"HostingBoard", "Hosting Board: "},
    {"HotSwappable", "Hot Swappable: "},
    {"Manufacturer", "Manufacturer: "},
    {"Model", "Model: "},
    {"Name", "Name: "},
    {"OtherIdentifyingInfo", "Other Identifying Information: "},
    {"PartNumber", "Part Number: "},
    {"PoweredOn", "Powered On: "},
    {"Product", "Product: "},
    {"Removable", "Removable: "},
    {"Replaceable", "Replaceable: "},
    {"RequirementsDescription", "Requirements Description: "},
    {"RequiresDaughterBoard", "Requires DaughterBoard: "},
    {"SerialNumber", "Serial Number: "},
    {"SKU", "SKU: "},
    {"SlotLayout", "Slot Layout: "},
    {"SpecialRequirements", "Special Requirements: "},
    {"Tag", "Tag: "},
    {"Version", "Version: "},
    {"Weight", "Weight: "},
    {"Width", "Width: "},
};

constexpr InfoField kDesktopMonitor[] = {
    {"Availability", "Availability: "},
    {"Bandwidth", "Bandwidth: "},
    {"Description", "Description: "},
    {"DeviceID", "Device ID: "},
    {"DisplayType", "Display Type: "},
    {"IsLocked", "Is Locked: "},
    {"MonitorManufacturer", "Monitor Manufacturer: "},
    {"MonitorType", "Monitor Type: "},
    {"Name", "Name: "},
    {"PixelsPerXLogicalInch", "Pixels Per X Logical Inch: "},
    {"PixelsPerYLogicalInch", "Pixels Per Y Logical Inch: "},
    {"PNPDeviceID", "PNP Device ID: "},
    {"ScreenHeight", "Screen Height: "},
    {"ScreenWidth", "Screen Width: "},
};

constexpr InfoField kOnBoardDevice[] = {
    {"Description", "Description: "},
    {"DeviceType", "Device Type: "},
    {"Model", "Model: "},
    {"Name", "Name: "},
    {"Tag", "Tag: "},
    {"Version", "Version: "},
};

// Capacity is rewritten in the instance as megabytes, 8589934592 bytes being 8192 of them.
constexpr InfoField kPhysicalMemory[] = {
    {"BankLabel", "Bank Label: "},
    {"Capacity", "Capacity: ", Rule::Megabytes},
    {"DataWidth", "Data Width: "},
    {"Description", "Description: "},
    {"DeviceLocator", "Device Locator: "},
    {"FormFactor", "Form Factor: "},
    {"HotSwappable", "Hot Swappable: "},
    {"Manufacturer", "Manufacturer: "},
    {"MemoryType", "Memory Type: "},
    {"Name", "Name: "},
    {"PartNumber", "Part Number: "},
    {"PositionInRow", "Position In Row: "},
    {"Speed", "Speed: "},
    {"Tag", "Tag: "},
    {"TypeDetail", "Type Detail: "},
};

constexpr InfoField kSoundDevice[] = {
    {"Description", "Description: "},
    {"DeviceID", "Device ID: "},
    {"DMABufferSize", "DMA Buffer Size: "},
    {"Manufacturer", "Manufacturer: "},
    {"MPU401Address", "MPU 401 Address: "},
    {"Name", "Name: "},
    {"PNPDeviceID", "PNP Device ID: "},
    {"ProductName", "Product Name: "},
    {"StatusInfo", "Status Information: "},
};

constexpr InfoField kFan[] = {
    {"ActiveCooling", "Active Cooling: "},
    {"Availability", "Availability: "},
    {"DeviceID", "Device ID: "},
    {"Name", "Name: "},
    {"StatusInfo", "Status Information: "},
};

// InstallDate and LastBootUpTime are shifted by their own UTC offset and shown in local time;
// ServicePackMajorVersion is shown after the letters SP.
constexpr InfoField kOperatingSystem[] = {
    {"BootDevice", "Boot Device: "},
    {"BuildNumber", "Build Number: "},
    {"BuildType", "Build Type: "},
    {"Caption", "Caption: "},
    {"CodeSet", "Code Set: "},
    {"CountryCode", "Country Code: "},
    {"Debug", "Debug: "},
    {"EncryptionLevel", "Encryption Level: "},
    {"InstallDate", "Install Date: ", Rule::WmiDate},
    {"NumberOfLicensedUsers", "Licensed Users: "},
    {"Organization", "Organization: "},
    {"OSLanguage", "OS Language: "},
    {"OSProductSuite", "OS Product Suite: "},
    {"OSType", "OS Type: "},
    {"Primary", "Primary: "},
    {"RegisteredUser", "Registered User: "},
    {"SerialNumber", "Serial Number: "},
    {"Version", "Version: "},
    {"LastBootUpTime", "Last Bootup Time: ", Rule::WmiDate},
    {"NumberOfUsers", "Number Of Users: "},
    {"ServicePackMajorVersion", "Service Pack: ", Rule::ServicePack},
};

// An InstallDate that is not a fourteen-digit date still gives a row, with an empty value.
constexpr InfoField kQuickFixEngineering[] = {
    {"CSName", "Computer: "},
    {"Description", "Description: "},
    {"HotFixID", "Hot Fix ID: "},
    {"InstallDate", "Installation Date: ", Rule::CimDate},
    {"InstalledBy", "Installed By: "},
};

constexpr InfoField kLogicalProgramGroupItem[] = {
    {"Name", "Name: "},
};

// A shorter, reordered set of operating system fields, with Caption labelled as the OS name; it is
// reached only through ReportOsFields and the Collect overload that takes fields.
constexpr InfoField kReportOperatingSystem[] = {
    {"BootDevice", "Boot Device: "},
    {"Version", "Version: "},
    {"BuildType", "Build Type: "},
    {"Caption", "OS Name: "},
    {"InstallDate", "Install Date: ", Rule::WmiDate},
    {"NumberOfLicensedUsers", "Licensed Users: "},
    {"Organization", "Organization: "},
    {"RegisteredUser", "Registered User: "},
    {"SerialNumber", "Serial Number: "},
    {"LastBootUpTime", "Last Bootup Time: ", Rule::WmiDate},
    {"NumberOfUsers", "Number Of Users: "},
    {"ServicePackMajorVersion", "Service Pack: ", Rule::ServicePack},
};

// Fields in order: shown text, WMI class, moniker, separator after each instance, properties;
// BIOS, operating system and hotfixes connect with impersonation, and only the Start Menu category
// has no separators.
constexpr InfoCategory kCategories[] = {
    {"Processor Information", "Win32_Processor", Moniker::Plain, true, kProcessor},
    {"BIOS Information", "Win32_BIOS", Moniker::Impersonate, true, kBIOS},
    {"Modem Information", "Win32_POTSModem", Moniker::Plain, true, kPOTSModem},
    {"Video Controller Information", "Win32_VideoController", Moniker::Plain, true, kVideoController},
    {"Possible Video Resolution Information", "CIM_VideoControllerResolution", Moniker::Plain, true,
     kCimVideoControllerResolution},
    {"Plug and Play Devices", "Win32_PnPEntity", Moniker::Plain, true, kPnPEntity},
    {"Computer BaseBoard Information", "Win32_BaseBoard", Moniker::Plain, true, kBaseBoard},
    {"Monitor Information", "Win32_DesktopMonitor", Moniker::Plain, true, kDesktopMonitor},
    {"On-Board Devices Information", "Win32_OnBoardDevice", Moniker::Plain, true, kOnBoardDevice},
    {"Physical Memory Configuration Information", "Win32_PhysicalMemory", Moniker::Plain, true, kPhysicalMemory},
    {"Sound Card Information", "Win32_SoundDevice", Moniker::Plain, true, kSoundDevice},
    {"Computer Fan Information", "Win32_Fan", Moniker::Plain, true, kFan},
    {"Operating System Information", "Win32_OperatingSystem", Moniker::Impersonate, true, kOperatingSystem},
    {"Installed Hotfixes Information", "Win32_QuickFixEngineering", Moniker::Impersonate, true,
     kQuickFixEngineering},
    {"Start Menu Information", "Win32_LogicalProgramGroupItem", Moniker::Plain, false, kLogicalProgramGroupItem},
};

// A numeric value as a number; nullopt for nulls and texts that are not numbers.
std::optional<double> Number(const WmiValue& v) {
  // Integers widen to double; a string counts only when from_chars parses all of it, so "12abc"
  // and an empty string give nullopt, as does any other alternative.
  if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* s = std::get_if<std::string>(&v)) {
    double d = 0;
    auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), d);
    if (ec == std::errc() && end == s->data() + s->size()) return d;
  }
  return std::nullopt;
}

// Bytes as megabytes, kept in the instance with the property's own type (a whole number
// for an integer property), then read back as the text shown.
std::string MegabytesText(WmiObject& instance, std::string_view property, const WmiValue& bytes) {
  // A value that is not numeric yields an empty text, which AddInstance still shows as a row.
  std::optional<double> n = Number(bytes);
  if (!n) return {};
  // Example: 268435456 bytes divided by 1024 twice gives 256 before OddOrEven.
  const double mb = OddOrEven(*n / 1024.0 / 1024.0);
  // A double property keeps the fractional megabytes; an integer one is stored rounded with
  // RoundHalfEven, so the text read back has the property's own form.
  if (std::holds_alternative<double>(bytes))
    instance.Put(property, mb);
  else
    instance.Put(property, static_cast<std::int64_t>(RoundHalfEven(mb)));
  std::optional<WmiValue> again = instance.Get(property);
  // Should the value not read back, the row's value is empty rather than missing.
  return again ? WmiValueToText(*again) + " MB" : std::string();
}

// Reads a WMI datetime together with its UTC offset, unlike CimDate fields, whose digits are shown
// as they stand.
std::string WmiDateText(SystemFacts& facts, const WmiValue& v) {
  const auto* text = std::get_if<std::string>(&v);
  // Only a string is parsed; any other value, or text ParseWmiDateTime rejects, gives an empty
  // value.
  if (text == nullptr) return {};
  std::optional<WmiDateTime> d = ParseWmiDateTime(*text);
  if (!d) return {};
  // The offset is subtracted to reach UTC: 10:30 with an offset of +60 minutes becomes 09:30,
  // which facts.UtcToLocal then converts; no result there gives empty text.
  const LocalTime utc = AddMinutes(LocalTime{d->year, d->month, d->day, d->hour, d->minute, d->second, 0},
                                   -static_cast<long long>(d->utcOffsetMinutes));
  std::optional<LocalTime> local = facts.UtcToLocal(utc);
  return local ? DateValueText(facts, *local) : std::string();
}

// Adds the rows of one instance, or of no instance when instance is null, to the caller's vector
// after any rows already there.
void AddInstance(std::span<const InfoField> fields, WmiObject* instance, SystemFacts& facts,
                 std::vector<InfoRow>* rows) {
  auto add = [rows](std::string_view label, std::string value) { rows->push_back({std::string(label), std::move(value)}); };
  for (const InfoField& f : fields) {
    // With no instance every field reads as absent, which only the List rule turns into a row.
    std::optional<WmiValue> v = instance ? instance->Get(f.property) : std::nullopt;
    if (f.rule == Rule::List) {
      // Anything but a list (null, absent, no instance at all) still gives one empty row.
      const auto* list = v ? std::get_if<WmiTexts>(&*v) : nullptr;
      if (list == nullptr) {
        add(f.label, {});
      } else {
        for (const std::string& item : *list) add(f.label, item);
      }
      continue;
    }
    if (!v) continue;  // a property that cannot be read shows no row
    // Only the ServicePack rule uses this: a null shows as SP alone, any other value as SP
    // followed by its text.
    const bool isNull = std::holds_alternative<WmiNull>(*v);
    switch (f.rule) {
      case Rule::Plain: add(f.label, WmiValueToText(*v)); break;
      // Unlike an absent property, a value that is not a parseable CIM date still adds the row,
      // with an empty value.
      case Rule::CimDate: {
        const auto* text = std::get_if<std::string>(&*v);
        std::optional<LocalTime> t = text ? CimDateToDate(*text) : std::nullopt;
        add(f.label, t ? DateValueText(facts, *t) : std::string());
        break;
      }
      // Reached only when v is set, which needs a non-null instance, so dereferencing instance
      // here follows from the check above.
      case Rule::Megabytes: add(f.label, MegabytesText(*instance, f.property, *v)); break;
      case Rule::WmiDate: add(f.label, WmiDateText(facts, *v)); break;
      case Rule::ServicePack: add(f.label, "SP" + (isNull ? std::string() : WmiValueToText(*v))); break;
      // Never reached, since List fields were handled and skipped above; listed so the switch
      // names every rule.
      case Rule::List: break;
    }
  }
}

}  // namespace

// A row is a separator only when both its label and value equal kSeparator, as addSeparator in
// Collect writes them.
bool IsSeparator(const InfoRow& row) { return row.label == kSeparator && row.value == kSeparator; }

// Spans the static table, so the categories and their field spans stay valid for the whole run.
std::span<const InfoCategory> Categories() { return kCategories; }

// Exact, case-sensitive match on the shown text; returns a pointer into the static table, or
// nullptr.
const InfoCategory* FindCategory(std::string_view text) {
  for (const InfoCategory& c : kCategories)
    if (c.text == text) return &c;
  return nullptr;
}

std::span<const InfoField> ReportOsFields() { return kReportOperatingSystem; }

// Both name the local machine's root\cimv2 namespace; Impersonate adds the impersonation level to
// the moniker.
std::string MonikerText(Moniker m) {
  return m == Moniker::Impersonate ? "winmgmts:{impersonationLevel=impersonate}!\\\\.\\root\\cimv2"
                                   : "winmgmts:\\\\.\\root\\cimv2";
}

// Uses the category's own fields and separator flag; the overload below lets a caller swap in
// other fields, such as ReportOsFields, while keeping the category's class and moniker.
std::vector<InfoRow> Collect(const InfoCategory& category, const InfoSources& src) {
  return Collect(category, category.fields, category.separator, src);
}

std::vector<InfoRow> Collect(const InfoCategory& category, std::span<const InfoField> fields, bool separator,
                             const InfoSources& src) {
  std::vector<InfoRow> rows;
  std::unique_ptr<WmiConnection> conn;
  std::vector<WmiObject> instances;
  // Short-circuit order: the query runs only when Connect succeeded and produced a connection.
  const bool queried = Succeeded(src.wmi.Connect(MonikerText(category.moniker), &conn)) && conn &&
                       Succeeded(conn->ExecQuery("Select * from " + std::string(category.className), &instances));
  auto addSeparator = [&] {
    if (separator) rows.push_back({std::string(kSeparator), std::string(kSeparator)});
  };
  // On a failed connect or query, List fields give one empty row each and other fields none, then
  // one separator; for the baseboard that is an empty Configuration Option row and a separator.
  if (!queried) {
    // Nothing to walk: only the rows that need no data.
    AddInstance(fields, nullptr, src.facts, &rows);
    addSeparator();
    return rows;
  }
  // A successful query with no instances returns no rows at all, not even a separator, unlike the
  // failure path.
  for (WmiObject& instance : instances) {
    AddInstance(fields, &instance, src.facts, &rows);
    addSeparator();
  }
  return rows;
}

std::optional<LocalTime> CimDateToDate(std::string_view text) {
  // Fewer than fourteen characters cannot hold the yyyymmddhhmmss digits, so they give nullopt;
  // anything after the fourteenth character is ignored.
  if (text.size() < 14) return std::nullopt;
  int parts[6] = {};
  // Offsets and widths of year, month, day, hour, minute and second; each slice must be consumed
  // entirely by from_chars, or nullopt is returned.
  const std::size_t at[6] = {0, 4, 6, 8, 10, 12}, len[6] = {4, 2, 2, 2, 2, 2};
  for (int i = 0; i < 6; ++i) {
    const char* b = text.data() + at[i];
    auto [end, ec] = std::from_chars(b, b + len[i], parts[i]);
    if (ec != std::errc() || end != b + len[i]) return std::nullopt;
  }
  LocalTime t{parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], 0};
  // February allows 29 here; the leap check below rejects the 29th in other years.
  static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian rule: a year divisible by 4 is leap unless it is divisible by 100 and not by 400.
  const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
  // Rejects years below 100, months outside 1 to 12, days past the month's length, hours above 23,
  // and minutes or seconds above 59.
  if (t.year < 100 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > kDays[t.month - 1] ||
      (t.month == 2 && t.day == 29 && !leap) || t.hour > 23 || t.minute > 59 || t.second > 59)
    return std::nullopt;
  return t;
}

std::string DateValueText(SystemFacts& facts, const LocalTime& t) {
  std::string text = facts.ShortDateText(t);
  // The time is appended only when hour, minute or second is nonzero, so a value at exact midnight
  // shows as a date alone.
  if (t.hour != 0 || t.minute != 0 || t.second != 0) text += " " + facts.TimeText(t);
  return text;
}

}  // namespace bt::sysinfo
