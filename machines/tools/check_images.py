#!/usr/bin/env python3
"""Checks the machine images machines/vista-x86 and machines/vista-x64.

    python3 machines/tools/check_images.py [IMAGE-FOLDER...]

Validates registry.reg (regedit syntax: keys, value types, hex data, line continuations),
machine.json (the members of machines/README.md and their types, paths on the image's
drives, files that attributes and in-use entries name) and the facts the program's pages
rely on (settings keys, services, WMI classes and properties). Prints one line per fault
and exits 1 if there is any.
"""

import json
import os
import re
import sys

MACHINES = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HIVES = ("HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_CLASSES_ROOT")

# Properties each system-information collector reads, by class.
WMI_PROPERTIES = {
    "Win32_Processor": "AddressWidth CurrentClockSpeed DataWidth Description DeviceID ExtClock L2CacheSize "
                       "L2CacheSpeed Level LoadPercentage Manufacturer MaxClockSpeed Name PNPDeviceID ProcessorId "
                       "Revision Role SocketDesignation StatusInfo Stepping UniqueId Version",
    "Win32_BIOS": "BuildNumber CurrentLanguage InstallableLanguages Manufacturer Name PrimaryBIOS ReleaseDate "
                  "SerialNumber SMBIOSBIOSVersion SMBIOSMajorVersion SMBIOSMinorVersion SMBIOSPresent Status Version",
    "Win32_POTSModem": "AttachedTo BlindOff BlindOn CompressionOff CompressionOn ConfigManagerErrorCode "
                       "ConfigManagerUserConfig ConfigurationDialog CountrySelected DeviceID DeviceType DriverDate "
                       "ErrorControlForced ErrorControlOff ErrorControlOn FlowControlHard FlowControlOff "
                       "FlowControlSoft InactivityScale InactivityTimeout Index MaxBaudRateToSerialPort Model "
                       "ModemInfPath ModemInfSection ModulationBell ModulationCCITT Name PNPDeviceID PortSubClass "
                       "Prefix ProviderName Pulse Reset ResponsesKeyName SpeakerModeDial SpeakerModeOff "
                       "SpeakerModeOn SpeakerModeSetup SpeakerVolumeHigh SpeakerVolumeInfo SpeakerVolumeLow "
                       "SpeakerVolumeMed StatusInfo Terminator Tone",
    "Win32_VideoController": "AdapterCompatibility AdapterDACType AdapterRAM ColorTableEntries CurrentBitsPerPixel "
                             "CurrentHorizontalResolution CurrentNumberOfColors CurrentNumberOfColumns "
                             "CurrentNumberOfRows CurrentRefreshRate CurrentVerticalResolution Description DeviceID "
                             "DitherType DriverDate DriverVersion ICMIntent ICMMethod InfFilename InfSection "
                             "InstalledDisplayDrivers MaxMemorySupported MaxNumberControlled MaxRefreshRate "
                             "MinRefreshRate Monochrome Name NumberOfColorPlanes NumberOfVideoPages PNPDeviceID "
                             "ReservedSystemPaletteEntries SpecificationVersion SystemPaletteEntries "
                             "VideoArchitecture VideoModeDescription VideoProcessor",
    "CIM_VideoControllerResolution": "HorizontalResolution NumberOfColors RefreshRate ScanMode SettingID "
                                     "VerticalResolution",
    "Win32_PnPEntity": "ClassGuid Description DeviceID Manufacturer Name PNPDeviceID Service",
    "Win32_BaseBoard": "ConfigOptions Depth Description Height HostingBoard HotSwappable Manufacturer Model Name "
                       "OtherIdentifyingInfo PartNumber PoweredOn Product Removable Replaceable "
                       "RequirementsDescription RequiresDaughterBoard SerialNumber SKU SlotLayout "
                       "SpecialRequirements Tag Version Weight Width",
    "Win32_DesktopMonitor": "Availability Bandwidth Description DeviceID DisplayType IsLocked MonitorManufacturer "
                            "MonitorType Name PixelsPerXLogicalInch PixelsPerYLogicalInch PNPDeviceID ScreenHeight "
                            "ScreenWidth",
    "Win32_OnBoardDevice": "Description DeviceType Model Name Tag Version",
    "Win32_PhysicalMemory": "BankLabel Capacity DataWidth Description DeviceLocator FormFactor HotSwappable "
                            "Manufacturer MemoryType Name PartNumber PositionInRow Speed Tag TypeDetail",
    "Win32_SoundDevice": "Description DeviceID DMABufferSize Manufacturer MPU401Address Name PNPDeviceID "
                         "ProductName StatusInfo",
    "Win32_Fan": "ActiveCooling Availability DeviceID Name StatusInfo",
    "Win32_OperatingSystem": "BootDevice BuildNumber BuildType Caption CodeSet CountryCode Debug EncryptionLevel "
                             "InstallDate NumberOfLicensedUsers Organization OSLanguage OSProductSuite OSType "
                             "Primary RegisteredUser SerialNumber Version LastBootUpTime NumberOfUsers "
                             "ServicePackMajorVersion",
    "Win32_QuickFixEngineering": "CSName Description HotFixID InstallDate InstalledBy",
    "Win32_LogicalProgramGroupItem": "Name",
    "Win32_NTEventLogFile": "LogfileName FileName NumberOfRecords",
}
WMI_DATE = re.compile(r"^\d{14}\.\d{6}[+-]\d{3}$")
WMI_DATE_PROPS = {("Win32_BIOS", "ReleaseDate"), ("Win32_POTSModem", "DriverDate"),
                  ("Win32_VideoController", "DriverDate"), ("Win32_OperatingSystem", "InstallDate"),
                  ("Win32_OperatingSystem", "LastBootUpTime")}

JSON_MEMBERS = {
    "architecture": int, "version": dict, "memory": dict, "screen": dict, "systemColors": dict,
    "windowsFolder": str, "programFolder": str, "environment": dict, "specialFolders": dict,
    "drives": list, "fileAttributes": dict, "filesInUse": list, "junctions": list, "services": dict,
    "firewall": dict, "restorePoints": list, "wmi": dict,
}


class Checker:
    def __init__(self, folder):
        self.folder = folder
        self.name = os.path.basename(folder.rstrip("/"))
        self.faults = []

    def fault(self, where, text):
        self.faults.append("%s/%s: %s" % (self.name, where, text))

    # ------------------------------------------------------------ registry.reg
    def parse_reg(self):
        path = os.path.join(self.folder, "registry.reg")
        raw = open(path, "rb").read()
        if raw.startswith(b"\xff\xfe"):
            text = raw[2:].decode("utf-16-le")
        else:
            text = raw.decode("utf-8-sig")
        lines = text.split("\n")
        keys = {}        # folded path -> (path, {folded name: (name, type, bytes-or-text)})
        if lines[0].rstrip("\r") != "Windows Registry Editor Version 5.00":
            self.fault("registry.reg:1", "header is not 'Windows Registry Editor Version 5.00'")
        current = None
        i = 1
        while i < len(lines):
            lineno = i + 1
            line = lines[i].rstrip("\r")
            i += 1
            # join continuation lines
            while line.endswith("\\") and not line.startswith("[") and i < len(lines):
                nxt = lines[i].rstrip("\r")
                if not nxt.startswith("  "):
                    self.fault("registry.reg:%d" % (i + 1), "continuation line does not start with two blanks")
                line = line[:-1] + nxt.strip()
                i += 1
            if not line.strip() or line.startswith(";"):
                continue
            if line.startswith("["):
                if not line.endswith("]"):
                    self.fault("registry.reg:%d" % lineno, "key line without closing bracket")
                    continue
                k = line[1:-1]
                if k.startswith("-"):
                    self.fault("registry.reg:%d" % lineno, "image deletes a key")
                    continue
                if k.split("\\")[0] not in HIVES or "\\" not in k:
                    self.fault("registry.reg:%d" % lineno, "bad hive or bare hive in " + k)
                if "\\\\" in k or k.endswith("\\"):
                    self.fault("registry.reg:%d" % lineno, "empty key name part in " + k)
                if k.lower() in keys:
                    self.fault("registry.reg:%d" % lineno, "key written twice: " + k)
                keys.setdefault(k.lower(), (k, {}))
                current = keys[k.lower()][1]
                continue
            if current is None:
                self.fault("registry.reg:%d" % lineno, "value before any key")
                continue
            parsed = self.parse_value(line, lineno)
            if parsed:
                name, vtype, data = parsed
                if name.lower() in current:
                    self.fault("registry.reg:%d" % lineno, "value written twice: " + name)
                current[name.lower()] = (name, vtype, data)
        # every key's parent is written too
        for folded, (k, _) in keys.items():
            parent = folded.rsplit("\\", 1)[0]
            if "\\" in parent and parent not in keys:
                self.fault("registry.reg", "parent key missing for " + k)
        self.keys = keys
        return keys

    def parse_value(self, line, lineno):
        where = "registry.reg:%d" % lineno
        if line.startswith("@="):
            name, rest = "", line[2:]
        elif line.startswith('"'):
            j, name = 1, ""
            while j < len(line):
                c = line[j]
                if c == "\\":
                    if j + 1 >= len(line) or line[j + 1] not in '\\"':
                        self.fault(where, "bad escape in value name")
                        return None
                    name += line[j + 1]
                    j += 2
                    continue
                if c == '"':
                    break
                name += c
                j += 1
            else:
                self.fault(where, "value name not closed")
                return None
            if line[j + 1:j + 2] != "=":
                self.fault(where, "no '=' after value name")
                return None
            rest = line[j + 2:]
        else:
            self.fault(where, "unrecognised line: " + line[:60])
            return None
        if rest == "-":
            self.fault(where, "image deletes a value")
            return None
        if rest.startswith('"'):
            if not rest.endswith('"') or len(rest) < 2:
                self.fault(where, "string not closed")
                return None
            body, out, j = rest[1:-1], "", 0
            while j < len(body):
                if body[j] == "\\":
                    if j + 1 >= len(body) or body[j + 1] not in '\\"':
                        self.fault(where, "bad escape in string")
                        return None
                    out += body[j + 1]
                    j += 2
                elif body[j] == '"':
                    self.fault(where, "unescaped quote in string")
                    return None
                else:
                    out += body[j]
                    j += 1
            return name, 1, out
        m = re.fullmatch(r"dword:([0-9a-fA-F]{8})", rest)
        if m:
            return name, 4, int(m.group(1), 16)
        m = re.fullmatch(r"hex(?:\(([0-9a-fA-F]+)\))?:(.*)", rest)
        if m:
            vtype = int(m.group(1), 16) if m.group(1) is not None else 3
            body = m.group(2)
            data = b""
            if body:
                parts = body.split(",")
                if any(not re.fullmatch(r"[0-9a-fA-F]{2}", p) for p in parts):
                    self.fault(where, "bad hex bytes")
                    return None
                data = bytes(int(p, 16) for p in parts)
            if vtype in (2, 7):
                if len(data) % 2 or not data.endswith(b"\0\0"):
                    self.fault(where, "REG_EXPAND_SZ/REG_MULTI_SZ data not NUL-terminated UTF-16")
                    return None
                text = data.decode("utf-16-le")
                if vtype == 7 and not (text.endswith("\0\0") or text == "\0"):
                    self.fault(where, "REG_MULTI_SZ without its final empty string")
                return name, vtype, text[:-1] if vtype == 2 else [s for s in text[:-2].split("\0")] if text != "\0" else []
            return name, vtype, data
        self.fault(where, "unrecognised value data: " + rest[:40])
        return None

    # ------------------------------------------------------------ helpers
    def key(self, path):
        return self.keys.get(path.lower())

    def value(self, path, name):
        k = self.key(path)
        if not k:
            return None
        v = k[1].get(name.lower())
        return v[1:] if v else None

    def host(self, winpath):
        drive, rest = winpath[0].upper(), winpath[3:]
        return os.path.join(self.folder, "files", drive, *[p for p in rest.split("\\") if p])

    def exists(self, winpath):
        # junction paths resolve to their targets
        low = winpath.lower().rstrip("\\")
        for j in self.junctions:
            jp = j["path"].lower()
            if low == jp or low.startswith(jp + "\\"):
                return self.exists(j["target"] + winpath[len(jp):])
        h = self.host(winpath)
        if os.path.exists(h):
            return True
        # case-insensitive walk
        cur = os.path.join(self.folder, "files", winpath[0].upper())
        for part in [p for p in winpath[3:].split("\\") if p]:
            if not os.path.isdir(cur):
                return False
            match = [e for e in os.listdir(cur) if e.lower() == part.lower()]
            if not match:
                return False
            cur = os.path.join(cur, match[0])
        return True

    # ------------------------------------------------------------ machine.json
    def check_json(self):
        path = os.path.join(self.folder, "machine.json")
        try:
            data = json.load(open(path, encoding="utf-8"))
        except ValueError as e:
            self.fault("machine.json", "not JSON: %s" % e)
            return None
        for k, v in data.items():
            if k not in JSON_MEMBERS:
                self.fault("machine.json", "unknown member " + k)
            elif not isinstance(v, JSON_MEMBERS[k]) or isinstance(v, bool):
                self.fault("machine.json", "member %s has the wrong type" % k)
        for k in ("architecture", "version"):
            if k not in data:
                self.fault("machine.json", "required member missing: " + k)
        self.junctions = data.get("junctions", [])
        drives = {d["letter"].upper() for d in data.get("drives", [])}
        for d in drives:
            if not os.path.isdir(os.path.join(self.folder, "files", d)):
                self.fault("machine.json", "drive %s has no files/%s folder" % (d, d))

        def on_drive(p, what):
            if not re.match(r"^[A-Za-z]:\\", p) or p[0].upper() not in drives:
                self.fault("machine.json", "%s is not on a drive of the image: %s" % (what, p))
                return False
            return True

        for what in ("windowsFolder", "programFolder"):
            if what in data and on_drive(data[what], what) and not os.path.isdir(self.host(data[what])):
                self.fault("machine.json", "%s does not exist in files/: %s" % (what, data[what]))
        for n, p in data.get("specialFolders", {}).items():
            if not n.isdigit():
                self.fault("machine.json", "special folder number is not a number: " + n)
            if on_drive(p, "special folder %s" % n) and not self.exists(p):
                self.fault("machine.json", "special folder %s does not exist: %s" % (n, p))
        for p, attrs in data.get("fileAttributes", {}).items():
            if on_drive(p, "fileAttributes") and not os.path.isfile(self.host(p)):
                self.fault("machine.json", "attributes for a file that is not in files/: " + p)
            for a in attrs:
                if a not in ("hidden", "system", "readonly", "archive"):
                    self.fault("machine.json", "unknown attribute %s for %s" % (a, p))
        for p in data.get("filesInUse", []):
            if on_drive(p, "filesInUse") and not os.path.isfile(self.host(p)):
                self.fault("machine.json", "file in use is not in files/: " + p)
        for j in self.junctions:
            if on_drive(j["path"], "junction") and os.path.exists(self.host(j["path"])):
                self.fault("machine.json", "junction path is a real folder in files/: " + j["path"])
            if on_drive(j["target"], "junction target") and not os.path.isdir(self.host(j["target"])):
                self.fault("machine.json", "junction target missing: " + j["target"])
        for var in ("TEMP", "TMP", "windir", "SystemRoot", "USERPROFILE", "ProgramFiles"):
            v = data.get("environment", {}).get(var)
            if v is None:
                self.fault("machine.json", "environment lacks " + var)
            elif not os.path.isdir(self.host(v)):
                self.fault("machine.json", "environment %s names a missing folder: %s" % (var, v))
        for name, state in data.get("services", {}).items():
            if state not in ("running", "stopped"):
                self.fault("machine.json", "service %s has state %s" % (name, state))
            k = self.key(HIVES[0] + "\\SYSTEM\\CurrentControlSet\\Services\\" + name)
            if not k or "start" not in k[1]:
                self.fault("machine.json", "service %s is not installed in the registry" % name)
        for cls, rows in data.get("wmi", {}).items():
            if not isinstance(rows, list):
                self.fault("machine.json", "wmi class %s is not a list" % cls)
                continue
            for i, row in enumerate(rows):
                for prop, v in row.items():
                    ok = v is None or isinstance(v, (bool, int, float, str)) or (
                        isinstance(v, list) and all(isinstance(x, str) for x in v))
                    if not ok:
                        self.fault("machine.json", "wmi %s[%d].%s has a value of the wrong type" % (cls, i, prop))
                    if (cls, prop) in WMI_DATE_PROPS and v is not None and not WMI_DATE.match(v):
                        self.fault("machine.json", "wmi %s[%d].%s is not a WMI date" % (cls, i, prop))
                for prop in WMI_PROPERTIES.get(cls, "").split():
                    if prop.lower() not in {p.lower() for p in row}:
                        self.fault("machine.json", "wmi %s[%d] lacks %s" % (cls, i, prop))
        for cls in WMI_PROPERTIES:
            if not data.get("wmi", {}).get(cls):
                self.fault("machine.json", "wmi class %s has no instance" % cls)
        return data

    # ------------------------------------------------------------ content the pages rely on
    def check_content(self, data):
        x64 = data.get("architecture") == 9
        views = ["SOFTWARE\\"] + (["SOFTWARE\\Wow6432Node\\"] if x64 else [])
        lm = HIVES[0] + "\\"
        if not x64 and any("wow6432node" in k for k in self.keys):
            self.fault("registry.reg", "a 32-bit machine has a Wow6432Node key")
        for v in views:
            k = self.key(lm + v + "Holmcraft Software\\Brisktune")
            if k is None or k[1]:
                self.fault("registry.reg", "HKLM settings key missing or not empty in " + v)
        k = self.key(HIVES[1] + "\\Software\\Holmcraft Software\\Brisktune")
        if k is None or k[1]:
            self.fault("registry.reg", "HKCU settings key missing or not empty")
        want = "8.0.6001.18702" if x64 else "7.0.6001.18000"
        if self.value(lm + "SOFTWARE\\Microsoft\\Internet Explorer", "Version") != (1, want):
            self.fault("registry.reg", "Internet Explorer version is not " + want)
        services = HIVES[0] + "\\SYSTEM\\CurrentControlSet\\Services\\"
        count = 0
        for folded, (path, values) in self.keys.items():
            if folded.startswith(services.lower()) and folded.count("\\") == services.count("\\") \
                    and "start" in values:
                count += 1
                t = values.get("type", (None, None, None))[2]
                for need in ("start", "type", "displayname", "imagepath"):
                    if need not in values:
                        self.fault("registry.reg", "service %s lacks %s" % (path, need))
                if t in (0x10, 0x20) and "objectname" not in values:
                    self.fault("registry.reg", "service %s lacks ObjectName" % path)
                if t not in (1, 2, 0x10, 0x20):
                    self.fault("registry.reg", "service %s has Type %r" % (path, t))
        if count < 134:
            self.fault("registry.reg", "only %d services and drivers" % count)
        for v in views:
            dlls = self.key(lm + v + "Microsoft\\Windows\\CurrentVersion\\SharedDLLs")
            if not dlls:
                self.fault("registry.reg", "no SharedDLLs key in " + v)
                continue
            there = [n for n, *_ in dlls[1].values() if self.exists(n)]
            if not there or len(there) == len(dlls[1]):
                self.fault("registry.reg", "SharedDLLs in %s should name both present and missing files" % v)
        total = 0
        for root, _, files in os.walk(self.folder):
            total += sum(os.path.getsize(os.path.join(root, f)) for f in files)
        if total > 1024 * 1024:
            self.fault("", "image holds %d bytes, more than 1 MiB" % total)

    def run(self):
        self.junctions = []
        self.parse_reg()
        data = self.check_json()
        if data is not None:
            self.check_content(data)
        return self.faults


def main(argv):
    folders = argv or [os.path.join(MACHINES, n) for n in ("vista-x86", "vista-x64")]
    faults = []
    for f in folders:
        faults += Checker(f).run()
    for f in faults:
        print(f)
    print("%d fault(s) in %d image(s)" % (len(faults), len(folders)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
