#!/usr/bin/env python3
"""Generates the machine images machines/vista-x86 and machines/vista-x64.

    python3 machines/tools/make_images.py          # rewrite both images
    python3 machines/tools/check_images.py         # then validate them

Both images describe one Windows Vista SP1 (6.0.6001) installation, used by one
administrator "Admin"; the 64-bit image adds the 32-bit view of HKLM\\SOFTWARE
(HKLM\\SOFTWARE\\Wow6432Node), the SysWOW64 folder and "Program Files (x86)".
The images are written from scratch: edit this script, not its output.
"""

import json
import os
import shutil
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vista_services as vs  # noqa: E402

MACHINES = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

HKLM = "HKEY_LOCAL_MACHINE"
HKCU = "HKEY_CURRENT_USER"
CV = "Microsoft\\Windows\\CurrentVersion"
NTCV = "Microsoft\\Windows NT\\CurrentVersion"
USER = "C:\\Users\\Admin"
ROAMING = USER + "\\AppData\\Roaming"
LOCAL = USER + "\\AppData\\Local"


# ---------------------------------------------------------------- value constructors

def sz(text):
    return ("sz", text)


def dw(number):
    return ("dword", number)


def ex(text):
    return ("expand", text)


def multi(*texts):
    return ("multi", list(texts))


def binary(hextext):
    return ("binary", bytes.fromhex(hextext.replace(",", " ").replace(" ", "")))


def none():
    return ("none", b"")


# ---------------------------------------------------------------- registry model

class Registry:
    """Keys in creation order, each with its values in order ('' is the default value)."""

    def __init__(self):
        self.keys = {}      # folded path -> (path as written, {folded name: (name, value)})

    def key(self, path):
        parts = path.split("\\")
        for i in range(1, len(parts) + 1):
            p = "\\".join(parts[:i])
            if p.lower() not in self.keys:
                self.keys[p.lower()] = (p, {})
        return self.keys[path.lower()][1]

    def put(self, path, values=None):
        k = self.key(path)
        for name, value in (values or {}).items():
            k[name.lower()] = (name, value)

    def render(self):
        def order(p):
            hive, _, rest = p.partition("\\")
            return ({HKLM: 0, HKCU: 1}[hive], [c.lower() for c in rest.split("\\")] if rest else [])
        out = ["Windows Registry Editor Version 5.00", ""]
        for folded in sorted(self.keys, key=lambda f: order(self.keys[f][0])):
            path, values = self.keys[folded]
            if "\\" not in path:      # the hive itself is not written
                continue
            out.append("[" + path + "]")
            for name, value in values.values():
                out.append(format_value(name, value))
            out.append("")
        return "\n".join(out) + "\n"


def esc(text):
    return text.replace("\\", "\\\\").replace('"', '\\"')


def wrap(head, data):
    """hex data in regedit's layout: lines of at most 80 columns joined by ',\\'."""
    items = ["%02x" % b for b in data]
    lines, cur = [], head
    for i, item in enumerate(items):
        piece = item + ("," if i < len(items) - 1 else "")
        if len(cur) + len(piece) > 78 and cur != head and cur.strip():
            lines.append(cur + "\\")
            cur = "  "
        cur += piece
    lines.append(cur)
    return "\n".join(lines)


def format_value(name, value):
    kind, data = value
    n = "@" if name == "" else '"' + esc(name) + '"'
    if kind == "sz":
        return n + '="' + esc(data) + '"'
    if kind == "dword":
        return n + "=dword:%08x" % data
    if kind == "binary":
        return wrap(n + "=hex:", data)
    if kind == "expand":
        return wrap(n + "=hex(2):", (data + "\0").encode("utf-16-le"))
    if kind == "multi":
        return wrap(n + "=hex(7):", ("".join(s + "\0" for s in data) + "\0").encode("utf-16-le"))
    if kind == "none":
        return n + "=hex(0):"
    raise ValueError(kind)


# ---------------------------------------------------------------- the machine

class Machine:
    def __init__(self, is64):
        self.is64 = is64
        self.reg = Registry()
        self.files = {}         # "C:\\path" -> bytes; folders end with "\\"
        self.json = {}

    # registry helpers -------------------------------------------------------
    def sw(self, rel, values=None, view="both"):
        """A key under HKLM\\SOFTWARE; on the 64-bit image in the views asked for.
        values may be a function of the view ("64" or "32") for view-specific data."""
        views = ["64"] if not self.is64 else {"both": ["64", "32"], "64": ["64"], "32": ["32"]}[view]
        for v in views:
            vals = values(v) if callable(values) else values
            base = HKLM + "\\SOFTWARE\\" if v == "64" else HKLM + "\\SOFTWARE\\Wow6432Node\\"
            self.reg.put(base + rel, vals)

    def cr(self, rel, values=None):
        """HKEY_CLASSES_ROOT, that is HKLM\\SOFTWARE\\Classes (in both views on x64)."""
        self.sw("Classes\\" + rel, values)

    def cu(self, rel, values=None):
        self.reg.put(HKCU + "\\" + rel, values)

    def sy(self, rel, values=None):
        self.reg.put(HKLM + "\\SYSTEM\\" + rel, values)

    # file helpers -------------------------------------------------------------
    def file(self, path, content=None):
        if content is None:
            content = "placeholder: " + path.rsplit("\\", 1)[-1] + "\r\n"
        self.files[path] = content.encode("utf-8") if isinstance(content, str) else content

    def folder(self, path):
        self.files[path.rstrip("\\") + "\\"] = None

    # derived facts ------------------------------------------------------------
    @property
    def pf(self):            # Program Files as a 32-bit program sees it
        return "C:\\Program Files (x86)" if self.is64 else "C:\\Program Files"

    @property
    def pf64(self):          # the native Program Files folder
        return "C:\\Program Files"

    def pf_for(self, view):
        return "C:\\Program Files (x86)" if (self.is64 and view == "32") else "C:\\Program Files"

    @property
    def computer(self):
        return "VISTA64-PC" if self.is64 else "VISTA-PC"


# ================================================================== registry content

def build_registry(m):
    build_software_windows(m)
    build_software_nt(m)
    build_internet_explorer(m)
    build_classes(m)
    build_startup_and_uninstall(m)
    build_shared_dlls(m)
    build_policies(m)
    build_system(m)
    build_services(m)
    build_current_user(m)
    # The program's own settings keys, present and empty (an installer creates them).
    m.sw("Holmcraft Software\\Brisktune", {})
    m.cu("Software\\Holmcraft Software\\Brisktune", {})


def build_software_windows(m):
    def cv_values(view):
        pf = m.pf_for(view)
        v = {
            "CommonFilesDir": sz(pf + "\\Common Files"),
            "DevicePath": ex("%SystemRoot%\\inf"),
            "MediaPathUnexpanded": ex("%SystemRoot%\\Media"),
            "ProgramFilesDir": sz(pf),
            "ProgramFilesPath": ex("%ProgramFiles%"),
            "SM_ConfigureProgramsName": sz("Set Program Access and Defaults"),
            "SM_GamesName": sz("Games"),
        }
        if m.is64 and view == "64":
            v["CommonFilesDir (x86)"] = sz("C:\\Program Files (x86)\\Common Files")
            v["ProgramFilesDir (x86)"] = sz("C:\\Program Files (x86)")
        return v
    m.sw(CV, cv_values)

    # Explorer (HKLM): "Max Cached Icons" is absent by default (Windows then uses 500).
    m.sw(CV + "\\Explorer", {"GlobalAssocChangedCounter": dw(0x1b), "IconUnderline": dw(2)})
    m.sw(CV + "\\Explorer\\Advanced", {})
    m.sw(CV + "\\Explorer\\Shell Folders", {
        "Common AppData": sz("C:\\ProgramData"),
        "Common Desktop": sz("C:\\Users\\Public\\Desktop"),
        "Common Documents": sz("C:\\Users\\Public\\Documents"),
        "Common Programs": sz("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"),
        "Common Start Menu": sz("C:\\ProgramData\\Microsoft\\Windows\\Start Menu"),
        "Common Startup": sz("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"),
        "Common Templates": sz("C:\\ProgramData\\Microsoft\\Windows\\Templates"),
        "CommonMusic": sz("C:\\Users\\Public\\Music"),
        "CommonPictures": sz("C:\\Users\\Public\\Pictures"),
        "CommonVideo": sz("C:\\Users\\Public\\Videos"),
        "Common Administrative Tools": sz("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Administrative Tools"),
    })
    # Control Panel namespace: Administrative Tools is shown by default.
    ns = CV + "\\Explorer\\ControlPanel\\NameSpace"
    m.sw(ns, {})
    m.sw(ns + "\\{025A5937-A6BE-4686-A844-36FE4BEC8B6D}", {"": sz("Power Options")})
    m.sw(ns + "\\{7007ACC7-3202-11D1-AAD2-00805FC1270E}", {"": sz("Network Connections")})
    m.sw(ns + "\\{D20EA4E1-3957-11d2-A40B-0C5020524153}", {"": sz("Administrative Tools")})
    m.sw(ns + "\\{D555645E-D4F8-4c29-A827-D93C859C4F2A}", {"": sz("Ease of Access Center")})
    # Visual effects (HKLM side) and the idle layout optimisation key (no values: enabled).
    m.sw(CV + "\\Explorer\\VisualEffects", {})
    m.sw(CV + "\\OptimalLayout", {})
    # Windows Script Host machine settings.
    m.sw("Microsoft\\Windows Script Host\\Settings", {
        "DisplayLogo": sz("1"), "Remote": sz("0"), "ActiveDebugging": sz("1"),
        "SilentTerminate": sz("0"), "LogSecurityFailures": sz("1"), "UseWINSAFER": sz("1")})


def build_software_nt(m):
    arch = "amd64" if m.is64 else "x86"
    def nt_values(view):
        return {
            "BuildGUID": sz("ffffffff-ffff-ffff-ffff-ffffffffffff"),
            "BuildLab": sz("6001.vistasp1_gdr.080917-1612"),
            "BuildLabEx": sz("6001.18145.%sfre.vistasp1_gdr.080917-1612" % arch),
            "CSDBuildNumber": sz("1616"),
            "CSDVersion": sz("Service Pack 1"),
            "CurrentBuild": sz("6001"),
            "CurrentBuildNumber": sz("6001"),
            "CurrentType": sz("Multiprocessor Free"),
            "CurrentVersion": sz("6.0"),
            "DigitalProductId": binary("a4000000030000003839353738"),
            "EditionID": sz("Ultimate"),
            "InstallationType": sz("Client"),
            "InstallDate": dw(0x47b15b3c),
            "PathName": sz("C:\\Windows"),
            "ProductId": sz("89578-OEM-7332157-00204" if not m.is64 else "89579-OEM-7332157-00317"),
            "ProductName": sz("Windows Vista (TM) Ultimate"),
            "RegisteredOrganization": sz(""),
            "RegisteredOwner": sz("Admin"),
            "SoftwareType": sz("System"),
            "SystemRoot": sz("C:\\Windows"),
        }
    m.sw(NTCV, nt_values)
    m.sw(NTCV + "\\Winlogon", {
        "AutoAdminLogon": sz("0"),
        "AutoRestartShell": dw(1),
        "Background": sz("0 0 0"),
        "CachedLogonsCount": sz("10"),
        "DebugServerCommand": sz("no"),
        "DefaultDomainName": sz(m.computer),
        "DefaultUserName": sz("Admin"),
        "ForceUnlockLogon": dw(0),
        "LegalNoticeCaption": sz(""),
        "LegalNoticeText": sz(""),
        "PasswordExpiryWarning": dw(5),
        "PowerdownAfterShutdown": sz("0"),
        "ReportBootOk": sz("1"),
        "scremoveoption": sz("0"),
        "Shell": sz("explorer.exe"),
        "ShutdownFlags": dw(0x27),
        "ShutdownWithoutLogon": sz("0"),
        "Userinit": sz("C:\\Windows\\system32\\userinit.exe,"),
        "VMApplet": sz("SystemPropertiesPerformance.exe /pagefile"),
        "WinStationsDisabled": sz("0"),
    }, view="64")
    # The recovery-console security policy keeps its key and defaults on Vista.
    m.sw(NTCV + "\\Setup", {"SourcePath": sz("D:\\"), "ServicePackSourcePath": sz("D:\\")}, view="64")
    m.sw(NTCV + "\\Setup\\RecoveryConsole", {"SecurityLevel": dw(0), "SetCommand": dw(0)}, view="64")
    m.sw(NTCV + "\\Perflib", {
        "Base Index": dw(0x736),
        "Last Counter": dw(0x1a7a),
        "Last Help": dw(0x1a7b),
        "Version": dw(0x30000),
    }, view="64")
    m.sw(NTCV + "\\Perflib\\009", {}, view="64")


def build_internet_explorer(m):
    if m.is64:
        version, build = "8.0.6001.18702", "86001"
    else:
        version, build = "7.0.6001.18000", "76001"
    ie = "Microsoft\\Internet Explorer"
    m.sw(ie, {
        "Build": sz(build),
        "IntegratedBrowser": dw(1),
        "MkEnabled": sz("Yes"),
        "Version": sz(version),
        "W2kVersion": sz(version),
    })
    m.sw(ie + "\\Main", {
        "Default_Page_URL": sz("http://go.microsoft.com/fwlink/?LinkId=69157"),
        "Default_Search_URL": sz("http://go.microsoft.com/fwlink/?LinkId=54896"),
        "Local Page": sz("C:\\Windows\\system32\\blank.htm"),
        "Search Page": sz("http://go.microsoft.com/fwlink/?LinkId=54896"),
        "Start Page": sz("http://go.microsoft.com/fwlink/?LinkId=69157"),
    })
    # Feature control: the Information Bar (security band) is on for the shell and the browser.
    fc = ie + "\\Main\\FeatureControl"
    m.sw(fc, {})
    m.sw(fc + "\\FEATURE_SECURITYBAND", {"explorer.exe": dw(1), "iexplore.exe": dw(1)})
    m.sw(fc + "\\FEATURE_LOCALMACHINE_LOCKDOWN", {"explorer.exe": dw(1), "iexplore.exe": dw(1)})
    m.sw(ie + "\\Security", {
        "Safety Warning Level": sz("Query"),
        "Sending_Security": sz("Medium"),
        "Viewing_Security": sz("Low"),
    })


def build_classes(m):
    m.cr(".lnk", {"": sz("lnkfile")})
    m.cr(".url", {"": sz("InternetShortcut"), "PerceivedType": sz("text")})
    m.cr(".pif", {"": sz("piffile")})
    m.cr("lnkfile", {
        "": sz("Shortcut"),
        "EditFlags": dw(1),
        "FriendlyTypeName": ex("@shell32.dll,-4153"),
        "IsShortcut": sz(""),
        "NeverShowExt": sz(""),
    })
    m.cr("lnkfile\\shellex\\ContextMenuHandlers\\OpenContainingFolderMenu",
         {"": sz("{37ea3a21-7493-4208-a011-7f9ea79ce9f5}")})
    m.cr("InternetShortcut", {
        "": sz("Internet Shortcut"),
        "EditFlags": dw(2),
        "FriendlyTypeName": ex("@C:\\Windows\\system32\\ieframe.dll,-10046"),
        "IsShortcut": sz(""),
        "NeverShowExt": sz(""),
    })
    m.cr("piffile", {
        "": sz("Shortcut to MS-DOS Program"),
        "EditFlags": dw(1),
        "FriendlyTypeName": ex("@shell32.dll,-9378"),
        "IsShortcut": sz(""),
        "NeverShowExt": sz(""),
    })
    m.cr("Folder", {"": sz("Folder"), "EditFlags": binary("d2 03 00 00")})
    m.cr("Folder\\shell", {})
    m.cr("Folder\\shell\\explore", {"MultiSelectModel": sz("Document"), "BrowserFlags": dw(0x22),
                                      "ExplorerFlags": dw(0x21)})
    m.cr("Folder\\shell\\explore\\command",
         {"": ex("%SystemRoot%\\Explorer.exe /separate,/e,/idlist,%I,%L")})
    m.cr("Folder\\shell\\open", {"MultiSelectModel": sz("Document"), "BrowserFlags": dw(0x10),
                                   "ExplorerFlags": dw(0x12)})
    m.cr("Folder\\shell\\open\\command", {"": ex("%SystemRoot%\\Explorer.exe /separate,/idlist,%I,%L")})
    m.cr("Directory", {"": sz("File Folder"), "AlwaysShowExt": sz("")})
    m.cr("Directory\\shellex\\ContextMenuHandlers", {})
    m.cr("Directory\\shellex\\ContextMenuHandlers\\EncryptionMenu",
         {"": sz("{a8d0e7c3-8d2a-11d2-b8d8-00c04f8ecb32}")})
    m.cr("Directory\\shellex\\ContextMenuHandlers\\Offline Files",
         {"": sz("{474C98EE-CF3D-41f5-80E3-4AAB0AB04301}")})
    m.cr("Directory\\shellex\\ContextMenuHandlers\\Sharing",
         {"": sz("{f81e9010-6ea4-11ce-a7ff-00aa003ca9f6}")})
    m.cr("*", {})
    m.cr("*\\shellex\\ContextMenuHandlers", {})
    m.cr("*\\shellex\\ContextMenuHandlers\\Offline Files",
         {"": sz("{474C98EE-CF3D-41f5-80E3-4AAB0AB04301}")})
    m.cr("*\\shellex\\ContextMenuHandlers\\Open With",
         {"": sz("{09799AFB-AD67-11d1-ABCD-00C04FC30936}")})
    m.cr("*\\shellex\\ContextMenuHandlers\\{a2a9545d-a0c2-42b4-9708-a0b2badd77c8}",
         {"": sz("Start Menu Pin")})
    # The shell's Copy To / Move To handlers are registered, but not on the menus.
    m.cr("CLSID\\{C2FBB630-2971-11d1-A18C-00C04FD75D13}", {"": sz("CopyTo")})
    m.cr("CLSID\\{C2FBB630-2971-11d1-A18C-00C04FD75D13}\\InProcServer32",
         {"": ex("%SystemRoot%\\system32\\shell32.dll"), "ThreadingModel": sz("Apartment")})
    m.cr("CLSID\\{C2FBB631-2971-11d1-A18C-00C04FD75D13}", {"": sz("MoveTo")})
    m.cr("CLSID\\{C2FBB631-2971-11d1-A18C-00C04FD75D13}\\InProcServer32",
         {"": ex("%SystemRoot%\\system32\\shell32.dll"), "ThreadingModel": sz("Apartment")})
    m.cr("CLSID\\{D20EA4E1-3957-11d2-A40B-0C5020524153}", {
        "": sz("Administrative Tools"),
        "InfoTip": ex("@%SystemRoot%\\system32\\shell32.dll,-22921"),
        "LocalizedString": ex("@%SystemRoot%\\system32\\shell32.dll,-22982"),
    })


def build_startup_and_uninstall(m):
    run = CV + "\\Run"
    runonce = CV + "\\RunOnce"
    if m.is64:
        m.sw(run, {
            "Windows Defender": ex("%ProgramFiles%\\Windows Defender\\MSASCui.exe -hide"),
            "SoundMAXPnP": sz("C:\\Program Files\\Analog Devices\\Core\\smax4pnp.exe"),
            "NvCplDaemon": sz("RUNDLL32.EXE C:\\Windows\\system32\\NvCpl.dll,NvStartup"),
        }, view="64")
        m.sw(run, {
            "SunJavaUpdateSched": sz("\"C:\\Program Files (x86)\\Java\\jre1.6.0_05\\bin\\jusched.exe\""),
            "Adobe Reader Speed Launcher": sz("\"C:\\Program Files (x86)\\Adobe\\Reader 8.0\\Reader\\Reader_sl.exe\""),
            "QuickTime Task": sz("\"C:\\Program Files (x86)\\QuickTime\\QTTask.exe\" -atboottime"),
            "OldToolbarUpdater": sz("%ProgramFiles%\\OldToolbar\\tbupdate.exe /silent"),
        }, view="32")
        m.sw(runonce, {}, view="64")
        m.sw(runonce, {
            "JavaCleanup": sz("C:\\Windows\\SysWOW64\\cmd.exe /c del \"C:\\Program Files (x86)\\Java\\jre1.6.0_05\\bin\\jusched.old\""),
        }, view="32")
    else:
        m.sw(run, {
            "Windows Defender": ex("%ProgramFiles%\\Windows Defender\\MSASCui.exe -hide"),
            "SoundMAXPnP": sz("C:\\Program Files\\Analog Devices\\Core\\smax4pnp.exe"),
            "NvCplDaemon": sz("RUNDLL32.EXE C:\\Windows\\system32\\NvCpl.dll,NvStartup"),
            "SunJavaUpdateSched": sz("\"C:\\Program Files\\Java\\jre1.6.0_05\\bin\\jusched.exe\""),
            "Adobe Reader Speed Launcher": sz("\"C:\\Program Files\\Adobe\\Reader 8.0\\Reader\\Reader_sl.exe\""),
            "OldToolbarUpdater": sz("%ProgramFiles%\\OldToolbar\\tbupdate.exe /silent"),
        })
        m.sw(runonce, {
            "JavaCleanup": sz("C:\\Windows\\system32\\cmd.exe /c del \"C:\\Program Files\\Java\\jre1.6.0_05\\bin\\jusched.old\""),
        })
    m.sw(CV + "\\RunOnceEx", {})

    # Uninstall entries. Entries without DisplayName are Windows' own components.
    un = CV + "\\Uninstall"
    m.sw(un, {})
    for comp in ["AddressBook", "Connection Manager", "DirectDrawEx", "Fontcore", "IE40", "IE4Data",
                 "IE5BAKEX", "IEData", "MobileOptionPack", "SchedulingAgent", "WIC"]:
        vals = {"SystemComponent": dw(1)} if comp in ("Connection Manager", "WIC") else {}
        m.sw(un + "\\" + comp, vals)

    def app(view, key, name, version, publisher, location, uninstall, extra=None):
        vals = {
            "DisplayName": sz(name),
            "DisplayVersion": sz(version),
            "Publisher": sz(publisher),
            "InstallDate": sz("20080214"),
            "InstallLocation": sz(location),
            "UninstallString": sz(uninstall),
        }
        vals.update(extra or {})
        m.sw(un + "\\" + key, vals, view=view)

    native = "64"
    wow = "32" if m.is64 else "64"
    pf32 = m.pf_for("32")
    app(native, "{B1D23E1A-2A34-4B8D-9C5B-A2C9F07E3D11}", "NVIDIA Drivers", "174.85", "NVIDIA Corporation",
        "", "C:\\Windows\\system32\\nvuninst.exe UninstallGUI")
    app(native, "{F132AF7F-7BCA-4EDE-8A7C-958108FE7DBC}", "SoundMAX", "6.10.2.6490", "Analog Devices",
        "C:\\Program Files\\Analog Devices\\", "MsiExec.exe /X{F132AF7F-7BCA-4EDE-8A7C-958108FE7DBC}",
        {"WindowsInstaller": dw(1)})
    app(native, "Microsoft .NET Framework 3.5 SP1", "Microsoft .NET Framework 3.5 SP1", "3.5.30729",
        "Microsoft Corporation", "",
        "c:\\Windows\\Microsoft.NET\\Framework\\v3.5\\Microsoft .NET Framework 3.5 SP1\\setup.exe")
    app(native, "KB953595", "Hotfix for Microsoft .NET Framework 3.5 SP1 (KB953595)", "1",
        "Microsoft Corporation", "",
        "\"C:\\Windows\\Microsoft.NET\\Framework\\v3.5\\Microsoft .NET Framework 3.5 SP1\\setup.exe\" /uninstallpatch {C7B8A4B1-13F0-4AD4-93CA-1A0D4E4A2F33}",
        {"ParentKeyName": sz("Microsoft .NET Framework 3.5 SP1"),
         "ParentDisplayName": sz("Microsoft .NET Framework 3.5 SP1"),
         "ReleaseType": sz("Hotfix"), "SystemComponent": dw(0)})
    app(native, "KB958484", "Security Update for Microsoft .NET Framework 3.5 SP1 (KB958484)", "1",
        "Microsoft Corporation", "",
        "\"C:\\Windows\\Microsoft.NET\\Framework\\v3.5\\Microsoft .NET Framework 3.5 SP1\\setup.exe\" /uninstallpatch {9B4E8A2E-5F7A-4C3B-8E6D-6C5A2B7E1F40}",
        {"ParentKeyName": sz("Microsoft .NET Framework 3.5 SP1"),
         "ParentDisplayName": sz("Microsoft .NET Framework 3.5 SP1"),
         "ReleaseType": sz("Security Update")})
    if m.is64:
        app(native, "ie8", "Windows Internet Explorer 8", "8.0.6001.18702", "Microsoft Corporation", "",
            "\"C:\\Windows\\ie8\\spuninst\\spuninst.exe\"")
    app(wow, "{3248F0A8-6813-11D6-A77B-00B0D0160050}", "Java(TM) 6 Update 5", "6.0.50",
        "Sun Microsystems, Inc.", pf32 + "\\Java\\jre1.6.0_05\\",
        "MsiExec.exe /X{3248F0A8-6813-11D6-A77B-00B0D0160050}", {"WindowsInstaller": dw(1)})
    app(wow, "{AC76BA86-7AD7-1033-7B44-A81200000003}", "Adobe Reader 8.1.2", "8.1.2", "Adobe Systems Incorporated",
        pf32 + "\\Adobe\\Reader 8.0\\", "MsiExec.exe /I{AC76BA86-7AD7-1033-7B44-A81200000003}",
        {"WindowsInstaller": dw(1)})
    app(wow, "{7299052b-02a4-4627-81f2-1818da5d550d}", "Microsoft Visual C++ 2005 Redistributable", "8.0.56336",
        "Microsoft Corporation", "", "MsiExec.exe /X{7299052b-02a4-4627-81f2-1818da5d550d}",
        {"WindowsInstaller": dw(1)})
    app(wow, "WinRAR archiver", "WinRAR archiver", "3.71", "", pf32 + "\\WinRAR\\",
        pf32 + "\\WinRAR\\uninstall.exe")
    office = "{90120000-0012-0000-0000-0000000FF1CE}"
    app(wow, office, "Microsoft Office Standard 2007", "12.0.6215.1000", "Microsoft Corporation", "",
        "MsiExec.exe /X" + office, {"WindowsInstaller": dw(1), "SystemComponent": dw(1)})
    app(wow, "STANDARD", "Microsoft Office Standard 2007", "12.0.6215.1000", "Microsoft Corporation", "",
        "\"" + pf32 + "\\Common Files\\Microsoft Shared\\OFFICE12\\Office Setup Controller\\setup.exe\" /uninstall STANDARD")
    for kb, product, rtype, guid in [
            ("KB946974", "Microsoft Office Excel 2007", "Security Update", "{A1E7C5B2-4D7C-4F3E-9B14-6F3C2A8D5E01}"),
            ("KB950113", "Microsoft Office Word 2007", "Security Update", "{2B6E1F7A-8C3D-4E9B-A05F-7D1C4B2E6F02}"),
            ("KB951944", "Microsoft Office 2007 suites", "Update", "{5C8D2A1E-9F4B-4A7C-B36E-1E2F8D7C4A03}")]:
        app(wow, office + "_STANDARD_" + guid,
            "%s for %s (%s)" % (rtype, product, kb), "1", "Microsoft", "",
            "msiexec /package " + office + " /uninstall " + guid,
            {"ParentKeyName": sz("STANDARD"), "ParentDisplayName": sz("Microsoft Office Standard 2007"),
             "ReleaseType": sz(rtype)})


def build_shared_dlls(m):
    key = CV + "\\SharedDLLs"
    native = {
        "C:\\Windows\\system32\\MSCOMCTL.OCX": dw(3),
        "C:\\Windows\\system32\\MSVBVM60.DLL": dw(5),
        "C:\\Windows\\system32\\COMDLG32.OCX": dw(2),
        "C:\\Windows\\system32\\msxml4.dll": dw(1),
        "C:\\Windows\\system32\\dx8vb.dll": dw(1),                       # missing
        "C:\\Windows\\system32\\MSWINSCK.OCX": dw(1),                    # missing
        "C:\\Program Files\\Common Files\\System\\ado\\msado15.dll": dw(4),
        "C:\\Program Files\\Common Files\\Microsoft Shared\\": dw(6),   # a folder
        "C:\\Program Files\\OldToolbar\\tbcore.dll": dw(1),              # missing
        "C:\\Program Files\\OldToolbar\\tbhook.dll": dw(1),              # missing
    }
    if not m.is64:
        native.update({
            "C:\\Program Files\\Common Files\\InstallShield\\Professional\\RunTime\\11\\50\\Intel32\\ctor.dll": dw(1),  # missing
            "C:\\Program Files\\Java\\jre1.6.0_05\\bin\\jusched.exe": dw(1),
        })
        m.sw(key, native)
        return
    m.sw(key, native, view="64")
    m.sw(key, {
        "C:\\Windows\\SysWOW64\\MSCOMCTL.OCX": dw(3),
        "C:\\Windows\\SysWOW64\\MSVBVM60.DLL": dw(5),
        "C:\\Windows\\SysWOW64\\COMDLG32.OCX": dw(2),
        "C:\\Windows\\SysWOW64\\dx8vb.dll": dw(1),                       # missing
        "C:\\Program Files (x86)\\Common Files\\System\\ado\\msado15.dll": dw(4),
        "C:\\Program Files (x86)\\Common Files\\InstallShield\\Professional\\RunTime\\11\\50\\Intel32\\ctor.dll": dw(1),  # missing
        "C:\\Program Files (x86)\\Java\\jre1.6.0_05\\bin\\jusched.exe": dw(1),
        "C:\\Program Files (x86)\\OldToolbar\\tbcore.dll": dw(1),        # missing
    }, view="32")


def build_policies(m):
    # HKLM policies as Vista installs them.
    pol = CV + "\\Policies"
    m.sw(pol, {})
    m.sw(pol + "\\ActiveDesktop", {}, view="64")
    m.sw(pol + "\\Explorer", {
        "ForceActiveDesktopOn": dw(0),
        "NoActiveDesktop": dw(1),
        "NoActiveDesktopChanges": dw(1),
    })
    m.sw(pol + "\\NonEnum", {"{BDEADF00-C265-11D0-BCED-00A0C90AB50F}": dw(1)}, view="64")
    m.sw(pol + "\\System", {
        "ConsentPromptBehaviorAdmin": dw(2),
        "ConsentPromptBehaviorUser": dw(1),
        "dontdisplaylastusername": dw(0),
        "EnableInstallerDetection": dw(1),
        "EnableLUA": dw(1),
        "EnableSecureUIAPaths": dw(1),
        "EnableUIADesktopToggle": dw(0),
        "EnableVirtualization": dw(1),
        "FilterAdministratorToken": dw(0),
        "legalnoticecaption": sz(""),
        "legalnoticetext": sz(""),
        "PromptOnSecureDesktop": dw(1),
        "scforceoption": dw(0),
        "shutdownwithoutlogon": dw(1),
        "undockwithoutlogon": dw(1),
        "ValidateAdminCodeSignatures": dw(0),
    })
    # SOFTWARE\Policies holds only what Windows itself puts there.
    m.sw("Policies\\Microsoft", {})
    m.sw("Policies\\Microsoft\\Cryptography\\Configuration\\SSL\\00010002", {}, view="64")
    m.sw("Policies\\Microsoft\\SystemCertificates", {}, view="64")
    m.sw("Policies\\Microsoft\\SystemCertificates\\EFS", {}, view="64")
    m.sw("Policies\\Microsoft\\Windows", {})
    m.sw("Policies\\Microsoft\\Windows\\NetCache", {}, view="64")
    m.sw("Policies\\Microsoft\\Windows\\safer\\codeidentifiers", {"authenticodeenabled": dw(0)}, view="64")


def build_system(m):
    ccs = "CurrentControlSet"
    ctl = ccs + "\\Control"
    m.sy(ctl, {
        "CurrentUser": sz("USERNAME"),
        "SystemBootDevice": sz("multi(0)disk(0)rdisk(0)partition(1)"),
        "SystemStartOptions": sz(" NOEXECUTE=OPTIN"),
        "WaitToKillServiceTimeout": sz("20000"),
    })
    m.sy(ctl + "\\ComputerName\\ComputerName", {"ComputerName": sz(m.computer)})
    m.sy(ctl + "\\ComputerName\\ActiveComputerName", {"ComputerName": sz(m.computer)})
    m.sy(ctl + "\\CrashControl", {
        "AutoReboot": dw(1),
        "CrashDumpEnabled": dw(2),
        "DumpFile": ex("%SystemRoot%\\MEMORY.DMP"),
        "LogEvent": dw(1),
        "MinidumpDir": ex("%SystemRoot%\\Minidump"),
        "Overwrite": dw(1),
    })
    m.sy(ctl + "\\FileSystem", {
        "ContigFileAllocSize": dw(0x200),
        "NtfsAllowExtendedCharacterIn8dot3Name": dw(0),
        "NtfsBugcheckOnCorrupt": dw(0),
        "NtfsDisable8dot3NameCreation": dw(0),
        "NtfsDisableEncryption": dw(0),
        "NtfsDisableLastAccessUpdate": dw(1),
        "NtfsEncryptPagingFile": dw(0),
        "NtfsMemoryUsage": dw(0),
        "NtfsQuotaNotifyRate": dw(0xe10),
        "SymlinkLocalToLocalEvaluation": dw(1),
        "SymlinkLocalToRemoteEvaluation": dw(1),
        "SymlinkRemoteToLocalEvaluation": dw(0),
        "SymlinkRemoteToRemoteEvaluation": dw(0),
        "Win31FileSystem": dw(0),
        "Win95TruncatedExtensions": dw(1),
    })
    m.sy(ctl + "\\Lsa", {
        "auditbaseobjects": dw(0),
        "Authentication Packages": multi("msv1_0"),
        "Bounds": binary("00 30 00 00 00 20 00 00"),
        "crashonauditfail": dw(0),
        "disabledomaincreds": dw(0),
        "everyoneincludesanonymous": dw(0),
        "forceguest": dw(0),
        "fullprivilegeauditing": binary("00"),
        "LimitBlankPasswordUse": dw(1),
        "NoLmHash": dw(1),
        "Notification Packages": multi("scecli"),
        "restrictanonymous": dw(0),
        "restrictanonymoussam": dw(1),
        "Security Packages": multi("kerberos", "msv1_0", "schannel", "wdigest", "tspkg"),
    })
    m.sy(ctl + "\\PriorityControl", {"Win32PrioritySeparation": dw(2)})
    sm = ctl + "\\Session Manager"
    m.sy(sm, {
        "BootExecute": multi("autocheck autochk *"),
        "CriticalSectionTimeout": dw(0x278d00),
        "ExcludeFromKnownDlls": multi(),
        "GlobalFlag": dw(0),
        "HeapDeCommitFreeBlockThreshold": dw(0),
        "HeapDeCommitTotalFreeThreshold": dw(0),
        "HeapSegmentCommit": dw(0),
        "HeapSegmentReserve": dw(0),
        "ObjectDirectories": multi("\\Windows", "\\RPC Control"),
        "ProtectionMode": dw(1),
        "ResourceTimeoutCount": dw(0x96),
        "SETUPEXECUTE": multi(),
    })
    m.sy(sm + "\\Environment", {
        "ComSpec": ex("%SystemRoot%\\system32\\cmd.exe"),
        "NUMBER_OF_PROCESSORS": sz("8" if m.is64 else "2"),
        "OS": sz("Windows_NT"),
        "Path": ex("%SystemRoot%\\system32;%SystemRoot%;%SystemRoot%\\System32\\Wbem"),
        "PATHEXT": sz(".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC"),
        "PROCESSOR_ARCHITECTURE": sz("AMD64" if m.is64 else "x86"),
        "TEMP": ex("%SystemRoot%\\TEMP"),
        "TMP": ex("%SystemRoot%\\TEMP"),
        "USERNAME": sz("SYSTEM"),
        "windir": ex("%SystemRoot%"),
    })
    m.sy(sm + "\\Executive", {
        "AdditionalCriticalWorkerThreads": dw(0),
        "AdditionalDelayedWorkerThreads": dw(0),
        "PriorityQuantumMatrix": binary("b6 ef 11 30 ad e5 f8 01 00 00 00 00"),
    })
    mm = sm + "\\Memory Management"
    mmv = {
        "ClearPageFileAtShutdown": dw(0),
        "DisablePagingExecutive": dw(0),
        "LargeSystemCache": dw(0),
        "NonPagedPoolQuota": dw(0),
        "NonPagedPoolSize": dw(0),
        "PagedPoolQuota": dw(0),
        "PagedPoolSize": dw(0),
        "SecondLevelDataCache": dw(0),
        "SessionPoolSize": dw(4),
        "SessionViewSize": dw(0x30),
        "SystemPages": dw(0),
        "PagingFiles": multi("?:\\pagefile.sys"),
        "ExistingPageFiles": multi("\\??\\C:\\pagefile.sys"),
        "WriteWatch": dw(1),
    }
    if not m.is64:
        mmv["PhysicalAddressExtension"] = dw(1)
    m.sy(mm, mmv)
    m.sy(mm + "\\PrefetchParameters", {
        "EnablePrefetcher": dw(3),
        "EnableSuperfetch": dw(3),
        "EnableBootTrace": dw(0),
        "BootId": dw(0x2c),
        "BaseTime": dw(0x0f6c8a21),
    })
    m.sy("Select", {"Current": dw(1), "Default": dw(1), "Failed": dw(0), "LastKnownGood": dw(2)})


def build_services(m):
    base = "CurrentControlSet\\Services\\"
    rows = list(vs.SERVICES) + (list(vs.SERVICES_X64_ONLY) if m.is64 else [])
    for key, display, start, stype, image, account, desc, delayed in rows:
        vals = {
            "DisplayName": sz(display),
            "ErrorControl": dw(1),
            "ImagePath": ex(image),
            "Start": dw(start),
            "Type": dw(stype),
            "ObjectName": sz(account),
            "Description": sz(desc),
        }
        if delayed:
            vals["DelayedAutostart"] = dw(1)
        m.sy(base + key, vals)
    for key, display, start, image, group, desc in vs.DRIVERS:
        vals = {"DisplayName": sz(display), "ErrorControl": dw(1), "ImagePath": ex(image),
                "Start": dw(start), "Type": dw(1), "Description": sz(desc)}
        if group:
            vals["Group"] = sz(group)
        m.sy(base + key, vals)
    m.sy(base + "i8042prt\\Parameters", {
        "EnableWheelDetection": dw(2),
        "KeyboardDataQueueSize": dw(100),
        "MouseDataQueueSize": dw(100),
        "MouseResolution": dw(3),
        "MouseSynchIn100ns": dw(20000000),
        "NumberOfButtons": dw(2),
        "PollStatusIterations": dw(1),
        "PollingIterations": dw(12000),
        "PollingIterationsMaximum": dw(12000),
        "ResendIterations": dw(3),
        "SampleRate": dw(100),
    })
    m.sy(base + "USBSTOR\\Enum", {"0": sz("USB\\VID_0781&PID_5406\\0000161511737EFB"), "Count": dw(1),
                                   "NextInstance": dw(1)})
    # Event logs live below the event log service's key.
    logs = {"Application": 0x1400000, "Security": 0x1400000, "System": 0x1400000}
    for log, size in logs.items():
        vals = {
            "File": ex("%SystemRoot%\\System32\\Winevt\\Logs\\" + log + ".evtx"),
            "MaxSize": dw(size),
            "Retention": dw(0),
        }
        if log != "Application":
            vals["RestrictGuestAccess"] = dw(1)
        m.sy(base + "eventlog\\" + log, vals)
    m.sy(base + "Tcpip\\Parameters", {"Hostname": sz(m.computer), "NV Hostname": sz(m.computer),
                                       "Domain": sz(""), "SearchList": sz("")})


def build_current_user(m):
    sw = "Software\\"
    # Control Panel
    m.cu("Control Panel\\Desktop", {
        "ActiveWndTrkTimeout": dw(0),
        "AutoEndTasks": sz("0"),
        "BlockSendInputResets": sz("0"),
        "CaretWidth": dw(1),
        "CoolSwitch": sz("1"),
        "CoolSwitchColumns": sz("7"),
        "CoolSwitchRows": sz("3"),
        "CursorBlinkRate": sz("530"),
        "DragFullWindows": sz("1"),
        "DragHeight": sz("4"),
        "DragWidth": sz("4"),
        "FontSmoothing": sz("2"),
        "FontSmoothingGamma": dw(0),
        "FontSmoothingOrientation": dw(1),
        "FontSmoothingType": dw(2),
        "ForegroundFlashCount": dw(3),
        "ForegroundLockTimeout": dw(0x30d40),
        "GridGranularity": sz("0"),
        "HungAppTimeout": sz("5000"),
        "LeftOverlapChars": sz("3"),
        "MenuShowDelay": sz("400"),
        "PaintDesktopVersion": dw(0),
        "RightOverlapChars": sz("3"),
        "ScreenSaveActive": sz("1"),
        "ScreenSaverIsSecure": sz("0"),
        "ScreenSaveTimeOut": sz("600"),
        "TileWallpaper": sz("0"),
        "UserPreferencesMask": binary("9e 3e 07 80 12 00 00 00"),
        "WaitToKillAppTimeout": sz("20000"),
        "Wallpaper": sz("C:\\Windows\\Web\\Wallpaper\\img24.jpg"),
        "WallpaperStyle": sz("2"),
        "WheelScrollChars": sz("3"),
        "WheelScrollLines": sz("3"),
    })
    m.cu("Control Panel\\Desktop\\WindowMetrics", {
        "AppliedDPI": dw(96),
        "BorderWidth": sz("-15"),
        "CaptionHeight": sz("-300"),
        "CaptionWidth": sz("-270"),
        "IconSpacing": sz("-1125"),
        "IconTitleWrap": sz("1"),
        "IconVerticalSpacing": sz("-1125"),
        "MenuHeight": sz("-285"),
        "MenuWidth": sz("-285"),
        "MinAnimate": sz("1"),
        "ScrollHeight": sz("-255"),
        "ScrollWidth": sz("-255"),
        "Shell Icon Size": sz("32"),
        "SmCaptionHeight": sz("-255"),
        "SmCaptionWidth": sz("-255"),
    })
    m.cu("Control Panel\\Mouse", {"DoubleClickSpeed": sz("500"), "MouseSpeed": sz("1"),
                                   "MouseSensitivity": sz("10"), "SwapMouseButtons": sz("0")})
    m.cu("Control Panel\\International", {"Locale": sz("00000409"), "sShortDate": sz("M/d/yyyy"),
                                           "sDecimal": sz("."), "sThousand": sz(","), "sList": sz(",")})

    # Explorer (per user)
    ex_ = sw + CV + "\\Explorer"
    m.cu(ex_, {
        "ShellState": binary("24 00 00 00 30 28 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 0d 00 00 00 00 00 00 00 00 00 00 00"),
    })
    m.cu(ex_ + "\\Advanced", {
        "DontPrettyPath": dw(0),
        "Filter": dw(0),
        "FolderContentsInfoTip": dw(1),
        "FriendlyTree": dw(1),
        "Hidden": dw(2),
        "HideFileExt": dw(1),
        "HideIcons": dw(0),
        "IconsOnly": dw(0),
        "ListviewAlphaSelect": dw(1),
        "ListviewShadow": dw(1),
        "MapNetDrvBtn": dw(0),
        "NavPaneShowAllFolders": dw(0),
        "SeparateProcess": dw(0),
        "ServerAdminUI": dw(0),
        "ShowCompColor": dw(1),
        "ShowInfoTip": dw(1),
        "ShowSuperHidden": dw(0),
        "ShowTypeOverlay": dw(1),
        "Start_SearchFiles": dw(2),
        "Start_ShowRun": dw(0),
        "StartMenuInit": dw(4),
        "SuperHidden": dw(0),
        "WebView": dw(1),
    })
    m.cu(ex_ + "\\BitBucket", {"LastEnum": multi("1,{8b2e5c3a-7d1f-11dc-a3c4-806e6f6e6963}")})
    m.cu(ex_ + "\\BitBucket\\Volume", {})
    m.cu(ex_ + "\\BitBucket\\Volume\\{8b2e5c3a-7d1f-11dc-a3c4-806e6f6e6963}",
         {"MaxCapacity": dw(0x2f1f if not m.is64 else 0x5e3c), "NukeOnDelete": dw(0)})
    m.cu(ex_ + "\\VisualEffects", {})
    m.cu(ex_ + "\\RunMRU", {"a": sz("cmd\\1"), "b": sz("regedit\\1"), "MRUList": sz("ba")})
    shell_folders = {
        "AppData": ROAMING,
        "Cache": LOCAL + "\\Microsoft\\Windows\\Temporary Internet Files",
        "Cookies": ROAMING + "\\Microsoft\\Windows\\Cookies",
        "Desktop": USER + "\\Desktop",
        "Favorites": USER + "\\Favorites",
        "History": LOCAL + "\\Microsoft\\Windows\\History",
        "Local AppData": LOCAL,
        "My Music": USER + "\\Music",
        "My Pictures": USER + "\\Pictures",
        "My Video": USER + "\\Videos",
        "NetHood": ROAMING + "\\Microsoft\\Windows\\Network Shortcuts",
        "Personal": USER + "\\Documents",
        "PrintHood": ROAMING + "\\Microsoft\\Windows\\Printer Shortcuts",
        "Programs": ROAMING + "\\Microsoft\\Windows\\Start Menu\\Programs",
        "Recent": ROAMING + "\\Microsoft\\Windows\\Recent",
        "SendTo": ROAMING + "\\Microsoft\\Windows\\SendTo",
        "Start Menu": ROAMING + "\\Microsoft\\Windows\\Start Menu",
        "Startup": ROAMING + "\\Microsoft\\Windows\\Start Menu\\Programs\\Startup",
        "Templates": ROAMING + "\\Microsoft\\Windows\\Templates",
        "Administrative Tools": ROAMING + "\\Microsoft\\Windows\\Start Menu\\Programs\\Administrative Tools",
        "CD Burning": LOCAL + "\\Microsoft\\Windows\\Burn\\Burn",
        "Fonts": "C:\\Windows\\Fonts",
        "{374DE290-123F-4565-9164-39C4925E467B}": USER + "\\Downloads",
    }
    m.cu(ex_ + "\\Shell Folders", {k: sz(v) for k, v in shell_folders.items()})
    m.cu(ex_ + "\\User Shell Folders", {
        k: ex(v.replace(USER, "%USERPROFILE%")) for k, v in shell_folders.items() if k != "Fonts"})

    # Policies (per user): Vista creates only Explorer, with the AutoRun restriction.
    m.cu(sw + CV + "\\Policies", {})
    m.cu(sw + CV + "\\Policies\\Explorer", {"NoDriveTypeAutoRun": dw(0x91)})

    # Startup entries of the user.
    m.cu(sw + CV + "\\Run", {
        "Sidebar": ex("%ProgramFiles%\\Windows Sidebar\\sidebar.exe /autoRun"),
        "WMPNSCFG": sz("C:\\Program Files\\Windows Media Player\\WMPNSCFG.exe"),
        "ehTray.exe": sz("C:\\Windows\\ehome\\ehTray.exe"),
    })
    m.cu(sw + CV + "\\RunOnce", {
        "mctadmin": sz("C:\\Windows\\System32\\mctadmin.exe"),
    })

    # Internet settings
    m.cu(sw + CV + "\\Internet Settings", {
        "CertificateRevocation": dw(1),
        "DisableCachingOfSSLPages": dw(0),
        "EmailName": sz("IEUser@"),
        "EnableHttp1_1": dw(1),
        "EnableNegotiate": dw(1),
        "IE5_UA_Backup_Flag": sz("5.0"),
        "MigrateProxy": dw(1),
        "PrivacyAdvanced": dw(0),
        "ProxyEnable": dw(0),
        "ProxyHttp1.1": dw(1),
        "SecureProtocols": dw(0xa0),
        "UrlEncoding": dw(0),
        "User Agent": sz("Mozilla/4.0 (compatible; MSIE %s; Win32)" % ("8.0" if m.is64 else "7.0")),
        "WarnonBadCertRecving": dw(1),
        "WarnOnIntranet": dw(1),
        "WarnOnPostRedirect": dw(1),
        "WarnonZoneCrossing": dw(0),
        "ZonesSecurityUpgrade": binary("a1 5c 9e 7b 3a 6e c8 01"),
    })
    m.cu(sw + CV + "\\Internet Settings\\Cache", {"Persistent": dw(1)})

    # Internet Explorer (per user)
    ie = sw + "Microsoft\\Internet Explorer"
    m.cu(ie + "\\Main", {
        "Anchor Underline": sz("yes"),
        "Display Inline Images": sz("yes"),
        "Search Page": sz("http://go.microsoft.com/fwlink/?LinkId=54896"),
        "Show_StatusBar": sz("yes"),
        "Start Page": sz("http://go.microsoft.com/fwlink/?LinkId=69157"),
        "Use FormSuggest": sz("no"),
        "FormSuggest Passwords": sz("no"),
    })
    if m.is64:
        # Upgraded from Internet Explorer 7: the old phishing value stays beside the new one.
        m.cu(ie + "\\PhishingFilter", {"Enabled": dw(2), "EnabledV8": dw(1), "ShownVerifyBalloon": dw(3)})
        m.cu(ie + "\\Safety\\PrivacIE", {"FilteringMode": dw(0)})
    else:
        m.cu(ie + "\\PhishingFilter", {"Enabled": dw(2), "ShownVerifyBalloon": dw(3)})
    m.cu(ie + "\\Toolbar", {"Locked": dw(1), "LinksFolderName": sz("Links")})
    m.cu(ie + "\\Toolbar\\ShellBrowser", {"ITBarLayout": binary(
        "11 00 00 00 4c 00 00 00 00 00 00 00 34 00 00 00 1f 00 00 00 50 00 00 00 01 00 00 00 20 07 00 00")})
    m.cu(ie + "\\Toolbar\\WebBrowser", {"ITBarLayout": binary(
        "12 00 00 00 4c 00 00 00 00 00 00 00 34 00 00 00 1b 00 00 00 50 00 00 00 01 00 00 00 20 07 00 00"),
        "{01E04581-4EEE-11D0-BFE9-00AA005B4383}": binary("00 00 00 00"),
    })
    m.cu(ie + "\\TypedURLs", {"url1": sz("http://www.microsoft.com/")})

    m.cu(sw + "Microsoft\\Windows NT\\CurrentVersion\\Windows", {
        "Device": sz("Microsoft XPS Document Writer,winspool,Ne00:"),
        "DeviceNotSelectedTimeout": sz("15"),
        "TransmissionRetryTimeout": sz("90"),
    })
    m.cu(sw + "Microsoft\\Windows NT\\CurrentVersion\\Winlogon", {"ExcludeProfileDirs": sz("AppData\\Local;AppData\\LocalLow;$Recycle.Bin")})
    m.cu(sw + "Microsoft\\Windows Script Host\\Settings", {})
    m.cu(sw + "Microsoft\\Windows\\Shell\\Bags", {})
    m.cu(sw + "Policies", {})
    m.cu(sw + "Policies\\Microsoft", {})
    m.cu(sw + "Policies\\Microsoft\\SystemCertificates", {})
    m.cu("Environment", {"TEMP": ex("%USERPROFILE%\\AppData\\Local\\Temp"),
                         "TMP": ex("%USERPROFILE%\\AppData\\Local\\Temp")})
    m.cu("Volatile Environment", {
        "APPDATA": sz(ROAMING), "HOMEDRIVE": sz("C:"), "HOMEPATH": sz("\\Users\\Admin"),
        "LOCALAPPDATA": sz(LOCAL), "LOGONSERVER": sz("\\\\" + m.computer),
        "USERDOMAIN": sz(m.computer), "USERNAME": sz("Admin"), "USERPROFILE": sz(USER)})


# ================================================================== files

# The files installed with the program into the Windows folder, from their sources.
WINDOWS_RESOURCES = os.path.join(os.path.dirname(MACHINES), "resources", "windows")
sys.path.insert(0, WINDOWS_RESOURCES)
import make_noarrow  # noqa: E402


def installed_file(name):
    with open(os.path.join(WINDOWS_RESOURCES, name), "rb") as f:
        return f.read()


def build_files(m):
    f, d = m.file, m.folder
    win, sys32 = "C:\\Windows", "C:\\Windows\\System32"

    # Drive root
    for name in ["pagefile.sys", "bootmgr", "autoexec.bat", "config.sys"]:
        f("C:\\" + name)
    if not m.is64:
        f("C:\\hiberfil.sys")
    f("C:\\Boot\\BCD")
    f("C:\\Boot\\bootstat.dat")
    f("C:\\FOUND.000\\FILE0000.CHK")
    f("C:\\FOUND.000\\FILE0001.CHK")

    # Windows folder
    for name in ["explorer.exe", "regedit.exe", "notepad.exe", "hh.exe", "bfsvc.exe", "winhlp32.exe",
                 "twain_32.dll", "win.ini", "system.ini", "WindowsUpdate.log", "setupact.log",
                 "setuperr.log", "DtcInstall.log", "PFRO.log", "WMSysPr9.prx", "MEMORY.DMP"]:
        f(win + "\\" + name)
    # Installed with the program: the shortcut-arrow files its Miscellaneous page uses.
    for name in ["64-bit_Remove_Shortcut_Arrow.reg", "Restore_Shortcut_Arrow.reg"]:
        f(win + "\\" + name, installed_file(name))
    f(win + "\\noarrow.ico", make_noarrow.noarrow_ico())
    # Hotfix uninstall folders and logs left by updates.
    for kb in ["KB938371", "KB941649", "KB948590"]:
        f(win + "\\$NtUninstall%s$\\spuninst\\spuninst.exe" % kb)
        f(win + "\\$NtUninstall%s$\\spuninst\\updspapi.dll" % kb)
        f(win + "\\%s.log" % kb, "%s installation log\r\n" % kb)
    f(win + "\\NtUninstallKB000000\\readme.txt", "not an uninstall folder: no dollar signs\r\n")
    # Prefetch (and the Superfetch databases beside it).
    for pf in ["EXPLORER.EXE-A80E4F97.pf", "IEXPLORE.EXE-27122324.pf", "NOTEPAD.EXE-D8414F97.pf",
               "SVCHOST.EXE-B82D6D6A.pf", "WMIPRVSE.EXE-28F301A9.pf", "MSASCUI.EXE-3DD2EEE8.pf",
               "DEFRAG.EXE-588F90AD.pf", "NTOSBOOT-B00DFAAD.pf", "REGEDIT.EXE-1B606482.pf",
               "SEARCHINDEXER.EXE-4CB1F17F.pf"]:
        f(win + "\\Prefetch\\" + pf, "SCCA " + pf + "\r\n")
    f(win + "\\Prefetch\\Layout.ini", "C:\\Windows\\System32\\ntoskrnl.exe\r\nC:\\Windows\\explorer.exe\r\n")
    f(win + "\\Prefetch\\AgAppLaunch.db")
    f(win + "\\Prefetch\\AgGlFaultHistory.db")
    f(win + "\\Prefetch\\ReadyBoot\\Trace1.fx")
    # Temporary files of the system.
    f(win + "\\Temp\\DMI3F2A.tmp")
    f(win + "\\Temp\\TS_4C2B.tmp")
    f(win + "\\Temp\\MpCmdRun.log")
    f(win + "\\Temp\\MpSigStub.log")
    f(win + "\\Temp\\Cab_2244_3\\update.mum")
    f(win + "\\Minidump\\Mini041508-01.dmp")
    f(win + "\\Fonts\\arial.ttf")
    f(win + "\\Fonts\\tahoma.ttf")
    f(win + "\\Fonts\\segoeui.ttf")
    f(win + "\\Media\\Windows Ding.wav")
    f(win + "\\Web\\Wallpaper\\img24.jpg")
    f(win + "\\Help\\Windows\\en-US\\windows.h1s")
    f(win + "\\ehome\\ehRecvr.exe")
    f(win + "\\ehome\\ehsched.exe")
    f(win + "\\ehome\\ehTray.exe")
    f(win + "\\servicing\\TrustedInstaller.exe")
    f(win + "\\resources\\Themes\\aero.theme")
    f(win + "\\inf\\setupapi.dev.log")
    f(win + "\\Microsoft.NET\\Framework\\v2.0.50727\\mscorsvw.exe")
    f(win + "\\Microsoft.NET\\Framework\\v3.0\\WPF\\PresentationFontCache.exe")
    f(win + "\\Microsoft.NET\\Framework\\v3.0\\Windows Communication Foundation\\SMSvcHost.exe")
    f(win + "\\Microsoft.NET\\Framework\\v3.0\\Windows Communication Foundation\\infocard.exe")
    if m.is64:
        f(win + "\\Microsoft.NET\\Framework64\\v2.0.50727\\mscorsvw.exe")
        f(win + "\\ie8\\spuninst\\spuninst.exe")

    # System32 (and SysWOW64 on the 64-bit machine).
    system_files = ["advapi32.dll", "kernel32.dll", "ntdll.dll", "shell32.dll", "user32.dll", "gdi32.dll",
                    "comctl32.dll", "shlwapi.dll", "ole32.dll", "oleaut32.dll", "hhctrl.ocx",
                    "cmd.exe", "rundll32.exe", "svchost.exe", "lsass.exe", "services.exe", "spoolsv.exe",
                    "msiexec.exe", "dllhost.exe", "notepad.exe", "regedt32.exe", "userinit.exe",
                    "inetcpl.cpl", "appwiz.cpl", "ieframe.dll", "wuaueng.dll", "wuapp.exe",
                    "winver.exe", "cleanmgr.exe", "OptionalFeatures.exe", "msinfo32.exe", "dxdiag.exe",
                    "msconfig.exe", "taskmgr.exe", "msra.exe", "rstrui.exe", "perfmon.exe", "compmgmt.msc",
                    "verifier.exe", "iexpress.exe", "eventvwr.exe", "control.exe", "powercfg.exe",
                    "ipconfig.exe", "netsh.exe", "defrag.exe", "dfrgui.exe", "alg.exe", "msdtc.exe",
                    "fxssvc.exe", "locator.exe", "snmptrap.exe", "SLsvc.exe", "vds.exe", "vssvc.exe",
                    "wbengine.exe", "UI0Detect.exe", "DFSR.exe", "SearchIndexer.exe", "mctadmin.exe",
                    "MSCOMCTL.OCX", "MSVBVM60.DLL", "COMDLG32.OCX", "msxml4.dll", "blank.htm", "NvCpl.dll",
                    "nvuninst.exe"]
    for name in system_files:
        f(sys32 + "\\" + name)
    for name in ["USBSTOR.SYS", "cdrom.sys", "flpydisk.sys", "sfloppy.sys", "i8042prt.sys", "ntfs.sys",
                 "tcpip.sys", "nvlddmkm.sys"]:
        f(sys32 + "\\drivers\\" + name)
    f(sys32 + "\\drivers\\etc\\hosts", "127.0.0.1       localhost\r\n::1             localhost\r\n")
    f(sys32 + "\\wbem\\WmiApSrv.exe")
    f(sys32 + "\\wbem\\WmiPrvSE.exe")
    for log in ["Application", "Security", "System", "Setup"]:
        f(sys32 + "\\winevt\\Logs\\%s.evtx" % log)
    for hive in ["SAM", "SECURITY", "SOFTWARE", "SYSTEM", "DEFAULT"]:
        f(sys32 + "\\config\\" + hive)
    if m.is64:
        for name in ["advapi32.dll", "kernel32.dll", "ntdll.dll", "shell32.dll", "user32.dll", "comctl32.dll",
                     "cmd.exe", "rundll32.exe", "regedit.exe", "notepad.exe", "hhctrl.ocx", "ieframe.dll",
                     "MSCOMCTL.OCX", "MSVBVM60.DLL", "COMDLG32.OCX", "msxml4.dll", "wuapp.exe", "defrag.exe"]:
            f(win + "\\SysWOW64\\" + name)

    # Program Files
    p64, p32 = m.pf64, m.pf
    f(p64 + "\\Windows Defender\\MSASCui.exe")
    f(p64 + "\\Windows Defender\\MpCmdRun.exe")
    f(p64 + "\\Windows Sidebar\\sidebar.exe")
    f(p64 + "\\Windows Media Player\\wmpnetwk.exe")
    f(p64 + "\\Windows Media Player\\WMPNSCFG.exe")
    f(p64 + "\\Windows Media Player\\wmplayer.exe")
    f(p64 + "\\Internet Explorer\\iexplore.exe")
    f(p64 + "\\Analog Devices\\Core\\smax4pnp.exe")
    f(p64 + "\\Common Files\\System\\ado\\msado15.dll")
    f(p64 + "\\Common Files\\Microsoft Shared\\mscreate.dir", "")
    f(p64 + "\\Common Files\\Microsoft Shared\\ink\\tabtip.exe")
    if m.is64:
        f(p32 + "\\Internet Explorer\\iexplore.exe")
        f(p32 + "\\Windows Sidebar\\sidebar.exe")
        f(p32 + "\\Common Files\\System\\ado\\msado15.dll")
        f(p32 + "\\QuickTime\\QTTask.exe")
        f(p32 + "\\QuickTime\\QuickTimePlayer.exe")
    f(p32 + "\\Java\\jre1.6.0_05\\bin\\jusched.exe")
    f(p32 + "\\Java\\jre1.6.0_05\\bin\\java.exe")
    f(p32 + "\\Adobe\\Reader 8.0\\Reader\\AcroRd32.exe")
    f(p32 + "\\Adobe\\Reader 8.0\\Reader\\Reader_sl.exe")
    f(p32 + "\\WinRAR\\WinRAR.exe")
    f(p32 + "\\WinRAR\\uninstall.exe")
    f(p32 + "\\Microsoft Office\\Office12\\WINWORD.EXE")
    f(p32 + "\\Microsoft Office\\Office12\\EXCEL.EXE")
    f(p32 + "\\Common Files\\Microsoft Shared\\OFFICE12\\Office Setup Controller\\setup.exe")
    # The program's own folder. click1.wav, click2.wav and brisktune.chm are left out on
    # purpose: a scenario can add them ("file PATH") but cannot take a file away.
    f(p32 + "\\Holmcraft Software\\Brisktune\\brisktune.exe")

    # ProgramData and the public profile
    pd = "C:\\ProgramData"
    sm = pd + "\\Microsoft\\Windows\\Start Menu"
    for lnk in ["Computer Management.lnk", "Event Viewer.lnk", "Services.lnk", "System Configuration.lnk",
                "Task Scheduler.lnk"]:
        f(sm + "\\Programs\\Administrative Tools\\" + lnk)
    for lnk in ["Calculator.lnk", "Notepad.lnk", "Command Prompt.lnk", "Paint.lnk"]:
        f(sm + "\\Programs\\Accessories\\" + lnk)
    f(sm + "\\Programs\\Internet Explorer.lnk")
    f(sm + "\\Programs\\Windows Defender.lnk")
    f(sm + "\\Programs\\Windows Media Player.lnk")
    d(sm + "\\Programs\\Startup")
    d(pd + "\\Microsoft\\Windows\\Templates")
    f(pd + "\\Microsoft\\Windows Defender\\Definition Updates\\mpasbase.vdm")
    f(pd + "\\Microsoft\\Search\\Data\\Applications\\Windows\\Windows.edb")
    for sub in ["Desktop", "Documents", "Music", "Pictures", "Videos", "Downloads"]:
        d("C:\\Users\\Public\\" + sub)
    f("C:\\Users\\Default\\NTUSER.DAT")

    # The user's profile
    u = USER
    f(u + "\\NTUSER.DAT")
    f(u + "\\ntuser.ini")
    f(u + "\\Desktop\\Budget 2008.xls")
    f(u + "\\Desktop\\Adobe Reader 8.lnk")
    f(u + "\\Documents\\Budget.doc")
    f(u + "\\Documents\\Letter.doc")
    f(u + "\\Documents\\report.doc")
    f(u + "\\Documents\\~$Budget.doc")                 # Word's owner file of an open document
    f(u + "\\Documents\\~WRL0003.tmp")
    f(u + "\\Documents\\Backup of Letter.wbk")
    f(u + "\\Downloads\\jre-6u5-windows-i586-p-s.exe")
    f(u + "\\Downloads\\utils\\FILE_ID.DIZ")
    f(u + "\\Downloads\\utils\\readme.txt")
    d(u + "\\Favorites\\Links")
    f(u + "\\Favorites\\MSN Websites\\MSN.url")
    f(u + "\\Music\\Sample Music.lnk")
    f(u + "\\Pictures\\holiday.jpg")
    d(u + "\\Videos")
    d(u + "\\Contacts")
    d(u + "\\Saved Games")
    d(u + "\\Searches")
    d(u + "\\Links")
    d(u + "\\AppData\\LocalLow")
    r = ROAMING + "\\Microsoft\\Windows"
    f(r + "\\Start Menu\\Programs\\Accessories\\Notepad.lnk")
    f(r + "\\Start Menu\\Programs\\Internet Explorer.lnk")
    d(r + "\\Start Menu\\Programs\\Startup")
    d(r + "\\Start Menu\\Programs\\Administrative Tools")
    f(r + "\\Recent\\Budget.lnk")
    f(r + "\\Recent\\Letter.lnk")
    f(r + "\\SendTo\\Desktop (create shortcut).DeskLink")
    f(r + "\\SendTo\\Compressed (zipped) Folder.ZFSendToTarget")
    f(r + "\\Cookies\\index.dat")
    f(r + "\\Cookies\\admin@microsoft[1].txt")
    d(r + "\\Network Shortcuts")
    d(r + "\\Printer Shortcuts")
    d(r + "\\Templates")
    f(ROAMING + "\\Microsoft\\Internet Explorer\\Quick Launch\\Show Desktop.scf")
    l = LOCAL
    f(l + "\\IconCache.db")
    f(l + "\\Microsoft\\Windows\\UsrClass.dat")
    f(l + "\\Microsoft\\Windows\\Temporary Internet Files\\Content.IE5\\index.dat")
    f(l + "\\Microsoft\\Windows\\Temporary Internet Files\\Content.IE5\\K3T0Q8ZB\\logo[1].gif")
    f(l + "\\Microsoft\\Windows\\History\\History.IE5\\index.dat")
    d(l + "\\Microsoft\\Windows\\Burn\\Burn")
    f(l + "\\Microsoft\\Windows Sidebar\\settings.ini")
    t = l + "\\Temp"
    f(t + "\\~DF3A1C.tmp")
    f(t + "\\~DFC5E1.tmp")                              # held open (see filesInUse)
    f(t + "\\tmp7B21.tmp")
    f(t + "\\ff1A2B.tmp")
    f(t + "\\jusched.log")
    f(t + "\\dd_vcredistUI3E5A.txt")
    f(t + "\\java_install_reg.log")                     # read-only (see fileAttributes)
    f(t + "\\Low\\~DF8812.tmp")
    f(t + "\\{4B2A3E0C-1B7C-4F5B-9C8A-2E1D3F6A7B90}\\setup.log")
    f(t + "\\{4B2A3E0C-1B7C-4F5B-9C8A-2E1D3F6A7B90}\\_ISTMP1.DIR\\_ISTMP0.DIR\\data.tmp")

    # The DVD drive has no disc in it; its root folder exists.
    d("D:\\")


# ================================================================== machine.json

def wmi_date(text):
    return text + "000000.000000+000" if len(text) == 8 else text


def build_wmi(m):
    x64 = m.is64
    if x64:
        cpus = []
        for i in range(2):
            cpus.append({
                "AddressWidth": 64, "Architecture": 9, "Availability": 3,
                "Caption": "Intel64 Family 6 Model 23 Stepping 6", "CpuStatus": 1,
                "CurrentClockSpeed": 2333, "DataWidth": 64,
                "Description": "Intel64 Family 6 Model 23 Stepping 6", "DeviceID": "CPU%d" % i,
                "ExtClock": 333, "Family": 179, "L2CacheSize": 12288, "L2CacheSpeed": None, "Level": 6,
                "LoadPercentage": 3 - i, "Manufacturer": "GenuineIntel", "MaxClockSpeed": 2333,
                "Name": "Intel(R) Xeon(R) CPU           E5410  @ 2.33GHz",
                "NumberOfCores": 4, "NumberOfLogicalProcessors": 4, "PNPDeviceID": None,
                "PowerManagementSupported": False, "ProcessorId": "BFEBFBFF00010676", "ProcessorType": 3,
                "Revision": 5894, "Role": "CPU", "SocketDesignation": "CPU %d" % (i + 1), "Status": "OK",
                "StatusInfo": 3, "Stepping": None, "SystemName": m.computer, "UniqueId": None,
                "UpgradeMethod": 4, "Version": "Model 23, Stepping 6",
            })
    else:
        cpus = [{
            "AddressWidth": 32, "Architecture": 0, "Availability": 3,
            "Caption": "x86 Family 6 Model 15 Stepping 11", "CpuStatus": 1,
            "CurrentClockSpeed": 2666, "DataWidth": 32,
            "Description": "x86 Family 6 Model 15 Stepping 11", "DeviceID": "CPU0",
            "ExtClock": 333, "Family": 191, "L2CacheSize": 4096, "L2CacheSpeed": None, "Level": 6,
            "LoadPercentage": 4, "Manufacturer": "GenuineIntel", "MaxClockSpeed": 2666,
            "Name": "Intel(R) Core(TM)2 Duo CPU     E6750  @ 2.66GHz",
            "NumberOfCores": 2, "NumberOfLogicalProcessors": 2, "PNPDeviceID": None,
            "PowerManagementSupported": False, "ProcessorId": "BFEBFBFF000006FB", "ProcessorType": 3,
            "Revision": 3851, "Role": "CPU", "SocketDesignation": "Microprocessor", "Status": "OK",
            "StatusInfo": 3, "Stepping": None, "SystemName": m.computer, "UniqueId": None,
            "UpgradeMethod": 4, "Version": "Model 15, Stepping 11",
        }]

    bios_version = "A04" if x64 else "A08"
    bios = [{
        "BIOSVersion": ["DELL   - 15", "Phoenix ROM BIOS PLUS Version 1.10 " + bios_version],
        "BuildNumber": None, "Caption": "Phoenix ROM BIOS PLUS Version 1.10 " + bios_version,
        "CurrentLanguage": "en|US|iso8859-1", "Description": "Phoenix ROM BIOS PLUS Version 1.10 " + bios_version,
        "InstallableLanguages": 1, "Manufacturer": "Dell Inc.",
        "Name": "Phoenix ROM BIOS PLUS Version 1.10 " + bios_version, "PrimaryBIOS": True,
        "ReleaseDate": wmi_date("20080215" if x64 else "20080115"),
        "SerialNumber": "4JQ7W1K" if x64 else "7XK3F1J", "SMBIOSBIOSVersion": bios_version,
        "SMBIOSMajorVersion": 2, "SMBIOSMinorVersion": 5, "SMBIOSPresent": True, "SoftwareElementID":
        "Phoenix ROM BIOS PLUS Version 1.10 " + bios_version, "Status": "OK", "Version": "DELL   - 15",
    }]

    if x64:
        modem_name, modem_pnp = ("Agere Systems PCI Soft Modem",
                                 "PCI\\VEN_11C1&DEV_0620&SUBSYS_062011C1&REV_00\\4&3B155DB7&0&20F0")
        modem_inf, modem_provider, modem_date = "oem14.inf", "Agere", "20070612000000.000000-000"
    else:
        modem_name, modem_pnp = ("Conexant HDA D330 MDC V.92 Modem",
                                 "HDAUDIO\\FUNC_02&VEN_14F1&DEV_2C06&SUBSYS_14F1000F&REV_1000\\4&2B1F6E4&0&0102")
        modem_inf, modem_provider, modem_date = "oem12.inf", "Conexant", "20070306000000.000000-000"
    modems = [{
        "AttachedTo": "COM3", "Availability": 3, "BlindOff": "X4", "BlindOn": "X3",
        "Caption": modem_name, "CompressionOff": "%C0", "CompressionOn": "%C1",
        "ConfigManagerErrorCode": 0, "ConfigManagerUserConfig": False,
        "ConfigurationDialog": "C:\\Windows\\system32\\modemui.dll", "CountrySelected": "United States",
        "Description": modem_name, "DeviceID": modem_pnp, "DeviceType": "Internal Modem",
        "DriverDate": modem_date, "ErrorControlForced": "\\N4", "ErrorControlOff": "\\N1",
        "ErrorControlOn": "\\N3", "FlowControlHard": "&K3", "FlowControlOff": "&K0",
        "FlowControlSoft": "&K4", "InactivityScale": "3c000000", "InactivityTimeout": 0, "Index": 0,
        "MaxBaudRateToSerialPort": 115200, "Model": modem_name, "ModemInfPath": modem_inf,
        "ModemInfSection": "Modem1", "ModulationBell": "B1", "ModulationCCITT": "B0", "Name": modem_name,
        "PNPDeviceID": modem_pnp, "PortSubClass": "02", "Prefix": "AT", "ProviderName": modem_provider,
        "Pulse": "P", "Reset": "AT&F<cr>", "ResponsesKeyName": modem_name + "::" + modem_provider + "::" + modem_provider,
        "SpeakerModeDial": "M1", "SpeakerModeOff": "M0", "SpeakerModeOn": "M2", "SpeakerModeSetup": "M3",
        "SpeakerVolumeHigh": "L3", "SpeakerVolumeInfo": None, "SpeakerVolumeLow": "L1",
        "SpeakerVolumeMed": "L2", "Status": "OK", "StatusInfo": 3, "SystemName": m.computer,
        "Terminator": "<cr>", "Tone": "T",
    }]

    if x64:
        gpu, gpu_pnp, gpu_ram, gpu_drv, gpu_date = (
            "NVIDIA Quadro FX 1700", "PCI\\VEN_10DE&DEV_040F&SUBSYS_026910DE&REV_A1\\4&2D78AB8F&0&0018",
            536870912, "7.15.11.6945", "20080212000000.000000-000")
    else:
        gpu, gpu_pnp, gpu_ram, gpu_drv, gpu_date = (
            "NVIDIA GeForce 8600 GT", "PCI\\VEN_10DE&DEV_0402&SUBSYS_04B410DE&REV_A1\\4&1A3D8F0D&0&0010",
            268435456, "7.15.11.7485", "20080322000000.000000-000")
    video = [{
        "AcceleratorCapabilities": None, "AdapterCompatibility": "NVIDIA",
        "AdapterDACType": "Integrated RAMDAC", "AdapterRAM": gpu_ram, "Availability": 3,
        "Caption": gpu, "ColorTableEntries": None, "ConfigManagerErrorCode": 0,
        "CurrentBitsPerPixel": 32, "CurrentHorizontalResolution": 1280,
        "CurrentNumberOfColors": 4294967296, "CurrentNumberOfColumns": 0, "CurrentNumberOfRows": 0,
        "CurrentRefreshRate": 60, "CurrentScanMode": 4, "CurrentVerticalResolution": 1024,
        "Description": gpu, "DeviceID": "VideoController1", "DitherType": 0,
        "DriverDate": gpu_date, "DriverVersion": gpu_drv, "ICMIntent": None, "ICMMethod": None,
        "InfFilename": "oem4.inf", "InfSection": "nv_NV4x" if not x64 else "nv_G8x",
        "InstalledDisplayDrivers": "nvd3dum,nvwgf2um,nvwgf2um" if not x64 else
        "nvd3dumx,nvwgf2umx,nvwgf2umx,nvd3dum,nvwgf2um,nvwgf2um",
        "MaxMemorySupported": None, "MaxNumberControlled": None, "MaxRefreshRate": 75,
        "MinRefreshRate": 60, "Monochrome": False, "Name": gpu, "NumberOfColorPlanes": None,
        "NumberOfVideoPages": None, "PNPDeviceID": gpu_pnp, "ReservedSystemPaletteEntries": None,
        "SpecificationVersion": None, "Status": "OK", "SystemName": m.computer,
        "SystemPaletteEntries": None, "VideoArchitecture": 5,
        "VideoMemoryType": 2, "VideoModeDescription": "1280 x 1024 x 4294967296 colors",
        "VideoProcessor": gpu.replace("NVIDIA ", ""),
    }]

    modes = [(800, 600, 60), (1024, 768, 60), (1024, 768, 75), (1152, 864, 75), (1280, 960, 60),
             (1280, 1024, 60), (1280, 1024, 75)]
    resolutions = []
    for w, h, hz in modes:
        setting = "%d by %d pixels, True Color, %d Hertz" % (w, h, hz)
        resolutions.append({
            "Caption": setting, "Description": setting, "HorizontalResolution": w,
            "MaxRefreshRate": hz, "MinRefreshRate": hz, "NumberOfColors": 4294967296,
            "RefreshRate": hz, "ScanMode": 4, "SettingID": setting, "VerticalResolution": h,
        })

    def pnp(cls, name, manu, dev, service, desc=None):
        return {"Caption": name, "ClassGuid": cls, "ConfigManagerErrorCode": 0,
                "Description": desc or name, "DeviceID": dev, "Manufacturer": manu, "Name": name,
                "PNPDeviceID": dev, "Service": service, "Status": "OK", "SystemName": m.computer}
    G = {
        "kbd": "{4d36e96b-e325-11ce-bfc1-08002be10318}", "mouse": "{4d36e96f-e325-11ce-bfc1-08002be10318}",
        "disk": "{4d36e967-e325-11ce-bfc1-08002be10318}", "cd": "{4d36e965-e325-11ce-bfc1-08002be10318}",
        "net": "{4d36e972-e325-11ce-bfc1-08002be10318}", "display": "{4d36e968-e325-11ce-bfc1-08002be10318}",
        "media": "{4d36e96c-e325-11ce-bfc1-08002be10318}", "monitor": "{4d36e96e-e325-11ce-bfc1-08002be10318}",
        "usb": "{36fc9e60-c465-11cf-8056-444553540000}", "modem": "{4d36e96d-e325-11ce-bfc1-08002be10318}",
        "cpu": "{50127dc3-0f36-415e-a6cc-4cb3be910b65}", "system": "{4d36e97d-e325-11ce-bfc1-08002be10318}",
        "hdc": "{4d36e96a-e325-11ce-bfc1-08002be10318}", "volume": "{71a27cdd-812a-11d0-bec7-08002be2092f}",
    }
    std = "(Standard system devices)"
    pnps = [
        pnp(G["system"], "ACPI x64-based PC" if x64 else "ACPI x86-based PC", "(Standard computers)",
            "ROOT\\ACPI_HAL\\0000", None),
        pnp(G["kbd"], "Standard PS/2 Keyboard", "(Standard keyboards)", "ACPI\\PNP0303\\4&1D401FB5&0", "i8042prt"),
        pnp(G["mouse"], "PS/2 Compatible Mouse", "Microsoft", "ACPI\\PNP0F13\\4&1D401FB5&0", "i8042prt"),
        pnp(G["disk"], "WDC WD2500AAJS-75M0A0 ATA Device" if x64 else "WDC WD1600AAJS-75M0A0 ATA Device",
            "(Standard disk drives)",
            "IDE\\DISKWDC_WD1600AAJS-75M0A0____________________02.03E02\\5&2A1E5B5&0&0.0.0", "disk",
            "Disk drive"),
        pnp(G["cd"], "TSSTcorp DVD+-RW TS-H653A ATA Device", "(Standard CD-ROM drives)",
            "IDE\\CDROMTSSTCORP_DVD+-RW_TS-H653A_______________D300____\\5&1F77BF8&0&1.0.0", "cdrom",
            "CD-ROM Drive"),
        pnp(G["hdc"], "Standard AHCI 1.0 Serial ATA Controller", "(Standard IDE ATA/ATAPI controllers)",
            "PCI\\VEN_8086&DEV_2922&SUBSYS_02111028&REV_02\\3&172E68DD&0&FA", "msahci"),
        pnp(G["net"], "Intel(R) 82566DM-2 Gigabit Network Connection" if not x64 else
            "Broadcom NetXtreme 57xx Gigabit Controller", "Intel" if not x64 else "Broadcom",
            "PCI\\VEN_8086&DEV_10BD&SUBSYS_02111028&REV_02\\3&172E68DD&0&C8", "e1yexpress" if not x64 else "b57nd60a"),
        pnp(G["display"], gpu, "NVIDIA", gpu_pnp, "nvlddmkm"),
        pnp(G["media"], "SoundMAX Integrated Digital HD Audio", "Analog Devices",
            "HDAUDIO\\FUNC_01&VEN_11D4&DEV_1984&SUBSYS_10280211&REV_1004\\4&17E3A5B3&0&0001", "ADIHdAudAddService"),
        pnp(G["monitor"], "Dell 1908FP (Digital)", "Dell Inc.", "DISPLAY\\DELA03A\\5&2C6B7A3&0&UID257",
            "monitor"),
        pnp(G["usb"], "USB Root Hub", std, "USB\\ROOT_HUB\\4&2A5CE4B4&0", "usbhub"),
        pnp(G["usb"], "USB Mass Storage Device", "Compatible USB storage device",
            "USB\\VID_0781&PID_5406\\0000161511737EFB", "USBSTOR"),
        pnp(G["modem"], modem_name, modem_provider, modem_pnp, "modem"),
        pnp(G["volume"], "Generic volume", "Microsoft", "STORAGE\\VOLUME\\1&30A96598&0&SIGNATURE2B6C4A6EOFFSET100000LENGTH2543AE0000", "volsnap"),
    ]
    ncpu = 8 if x64 else 2
    for i in range(ncpu):
        name = cpus[0]["Name"]
        pnps.append(pnp(G["cpu"], name, "Intel", "ACPI\\GENUINEINTEL_-_%s\\_%d" % (
            "INTEL64_FAMILY_6_MODEL_23" if x64 else "X86_FAMILY_6_MODEL_15", i), "intelppm", name))

    board = [{
        "Caption": "Base Board", "ConfigOptions": None if x64 else [
            "PSWD jumper: Installed (password features enabled)", "RTCRST jumper: Not installed"],
        "CreationClassName": "Win32_BaseBoard", "Depth": None, "Description": "Base Board", "Height": None,
        "HostingBoard": True, "HotSwappable": False, "Manufacturer": "Dell Inc.", "Model": None,
        "Name": "Base Board", "OtherIdentifyingInfo": None, "PartNumber": None, "PoweredOn": True,
        "Product": "0RW199" if x64 else "0GM819", "Removable": False, "Replaceable": True,
        "RequirementsDescription": None, "RequiresDaughterBoard": False,
        "SerialNumber": "..CN7082184J00H2." if x64 else "..CN1374082K00C5.", "SKU": None,
        "SlotLayout": None, "SpecialRequirements": None, "Status": "OK", "Tag": "Base Board",
        "Version": "A00" if x64 else "A01", "Weight": None, "Width": None,
    }]

    monitor = [{
        "Availability": 3, "Bandwidth": None, "Caption": "Dell 1908FP (Digital)",
        "Description": "Dell 1908FP (Digital)", "DeviceID": "DesktopMonitor1", "DisplayType": None,
        "IsLocked": None, "MonitorManufacturer": "Dell Inc.", "MonitorType": "Dell 1908FP (Digital)",
        "Name": "Dell 1908FP (Digital)", "PixelsPerXLogicalInch": 96, "PixelsPerYLogicalInch": 96,
        "PNPDeviceID": "DISPLAY\\DELA03A\\5&2C6B7A3&0&UID257", "ScreenHeight": 1024, "ScreenWidth": 1280,
        "Status": "OK", "SystemName": m.computer,
    }]

    def onboard(n, desc, kind):
        return {"Caption": "On Board Device %d" % n, "Description": desc, "DeviceType": kind,
                "Enabled": True, "HotSwappable": None, "Model": None, "Name": None,
                "Tag": "On Board Device %d" % n, "Version": None}
    if x64:
        onboards = [onboard(1, "Broadcom 5754 NetXtreme Gigabit Controller", 5),
                    onboard(2, "SoundMAX Integrated Digital HD Audio", 7),
                    onboard(3, "SAS Controller", 10)]
    else:
        onboards = [onboard(1, "Intel(R) 82566DM Gigabit Network Connection", 5),
                    onboard(2, "SoundMAX Integrated Digital HD Audio", 7),
                    onboard(3, "Intel(R) Graphics Media Accelerator 3100", 3)]

    memory = []
    for i in range(2):
        if x64:
            mem = {"BankLabel": "", "Capacity": 2147483648, "DataWidth": 64, "TotalWidth": 72,
                   "DeviceLocator": "DIMM%d" % (i + 1), "Manufacturer": "AD00000000000000",
                   "PartNumber": "HYMP525F72CP4D3-Y5", "SerialNumber": "1E4A%04X" % (0x2C10 + i)}
        else:
            mem = {"BankLabel": "", "Capacity": 1073741824, "DataWidth": 64, "TotalWidth": 64,
                   "DeviceLocator": "DIMM_%d" % (2 * i + 1), "Manufacturer": "CE00000000000000",
                   "PartNumber": "M378T2953EZ3-CE6", "SerialNumber": "8F3A%04X" % (0x51D0 + i)}
        mem.update({"Caption": "Physical Memory", "CreationClassName": "Win32_PhysicalMemory",
                    "Description": "Physical Memory", "FormFactor": 8, "HotSwappable": None,
                    "InterleavePosition": i + 1, "MemoryType": 0, "Name": "Physical Memory",
                    "PositionInRow": None, "Speed": 667, "Tag": "Physical Memory %d" % i, "TypeDetail": 128})
        memory.append(dict(sorted(mem.items(), key=lambda kv: kv[0].lower())))

    sound = [{
        "Caption": "SoundMAX Integrated Digital HD Audio", "ConfigManagerErrorCode": 0,
        "Description": "SoundMAX Integrated Digital HD Audio",
        "DeviceID": "HDAUDIO\\FUNC_01&VEN_11D4&DEV_1984&SUBSYS_10280211&REV_1004\\4&17E3A5B3&0&0001",
        "DMABufferSize": None, "Manufacturer": "Analog Devices", "MPU401Address": None,
        "Name": "SoundMAX Integrated Digital HD Audio",
        "PNPDeviceID": "HDAUDIO\\FUNC_01&VEN_11D4&DEV_1984&SUBSYS_10280211&REV_1004\\4&17E3A5B3&0&0001",
        "ProductName": "SoundMAX Integrated Digital HD Audio", "Status": "OK", "StatusInfo": 3,
        "SystemName": m.computer,
    }]

    fans = [{"ActiveCooling": True, "Availability": 3, "Caption": "Cooling Device",
             "Description": "Cooling Device", "DeviceID": "root\\cimv2 %d" % i, "Name": "Cooling Device",
             "Status": "OK", "StatusInfo": None, "SystemName": m.computer} for i in range(2 if x64 else 1)]

    caption = "Microsoft\u00ae Windows Vista\u2122 Ultimate "
    total_kb = 4191660 if x64 else 2095716
    os_ = [{
        "BootDevice": "\\Device\\HarddiskVolume1", "BuildNumber": "6001", "BuildType": "Multiprocessor Free",
        "Caption": caption, "CodeSet": "1252", "CountryCode": "1", "CSDVersion": "Service Pack 1",
        "CSName": m.computer, "CurrentTimeZone": 0, "Debug": False, "Description": "",
        "EncryptionLevel": 256, "FreePhysicalMemory": 2623283 if x64 else 1150361,
        "InstallDate": "20080212093412.000000+000", "LastBootUpTime": "20080601081544.375199+000",
        "LocalDateTime": "20080601120000.000000+000", "Locale": "0409", "Manufacturer": "Microsoft Corporation",
        "Name": caption + "|C:\\Windows|\\Device\\Harddisk0\\Partition1", "NumberOfLicensedUsers": None,
        "NumberOfProcesses": 58 if x64 else 49, "NumberOfUsers": 2, "Organization": "",
        "OSArchitecture": "64-bit" if x64 else "32-bit", "OSLanguage": 1033, "OSProductSuite": 256,
        "OSType": 18, "Primary": True, "ProductType": 1, "RegisteredUser": "Admin",
        "SerialNumber": "89579-OEM-7332157-00317" if x64 else "89578-OEM-7332157-00204",
        "ServicePackMajorVersion": 1, "ServicePackMinorVersion": 0, "Status": "OK",
        "SystemDirectory": "C:\\Windows\\system32", "SystemDrive": "C:",
        "TotalVisibleMemorySize": total_kb, "Version": "6.0.6001", "WindowsDirectory": "C:\\Windows",
    }]

    hotfixes = [("KB935807", "Update", "2/12/2008"), ("KB938371", "Update", "2/12/2008"),
                ("KB941649", "Update", "2/14/2008"), ("KB948590", "Security Update", "4/9/2008"),
                ("KB950582", "Security Update", "5/14/2008"), ("KB950762", "Security Update", "5/14/2008"),
                ("KB951066", "Security Update", "5/14/2008"), ("KB951618", "Update", "5/28/2008"),
                ("KB952287", "Hotfix", "5/30/2008")]
    qfe = [{"Caption": "http://support.microsoft.com/?kbid=" + kb[2:], "CSName": m.computer,
            "Description": desc, "FixComments": None, "HotFixID": kb, "InstallDate": None,
            "InstalledBy": "NT AUTHORITY\\SYSTEM", "InstalledOn": when, "Name": None,
            "ServicePackInEffect": None, "Status": None} for kb, desc, when in hotfixes]

    items = [("All Users", "Accessories\\Calculator.lnk"), ("All Users", "Accessories\\Command Prompt.lnk"),
             ("All Users", "Accessories\\Notepad.lnk"), ("All Users", "Accessories\\Paint.lnk"),
             ("All Users", "Administrative Tools\\Computer Management.lnk"),
             ("All Users", "Administrative Tools\\Event Viewer.lnk"),
             ("All Users", "Administrative Tools\\Services.lnk"),
             ("All Users", "Administrative Tools\\System Configuration.lnk"),
             ("All Users", "Administrative Tools\\Task Scheduler.lnk"),
             ("All Users", "Internet Explorer.lnk"), ("All Users", "Windows Defender.lnk"),
             ("All Users", "Windows Media Player.lnk"),
             (m.computer + "\\Admin", "Accessories\\Notepad.lnk"),
             (m.computer + "\\Admin", "Internet Explorer.lnk")]
    program_items = [{"Caption": "%s:%s" % (who, what), "Description": "%s:%s" % (who, what),
                      "Name": "%s:%s" % (who, what)} for who, what in items]

    logs = [{"FileName": name, "FileSize": size, "LogfileName": name, "MaxFileSize": 20975616,
             "Name": "C:\\Windows\\System32\\Winevt\\Logs\\%s.evtx" % name, "NumberOfRecords": records,
             "OverwriteOutDated": 0, "OverWritePolicy": "WhenNeeded", "Status": "OK"}
            for name, size, records in [("Application", 1118208, 2841), ("Security", 20975616, 31207),
                                        ("System", 1052672, 4410)]]

    return {
        "Win32_Processor": cpus,
        "Win32_BIOS": bios,
        "Win32_POTSModem": modems,
        "Win32_VideoController": video,
        "CIM_VideoControllerResolution": resolutions,
        "Win32_PnPEntity": pnps,
        "Win32_BaseBoard": board,
        "Win32_DesktopMonitor": monitor,
        "Win32_OnBoardDevice": onboards,
        "Win32_PhysicalMemory": memory,
        "Win32_SoundDevice": sound,
        "Win32_Fan": fans,
        "Win32_OperatingSystem": os_,
        "Win32_QuickFixEngineering": qfe,
        "Win32_LogicalProgramGroupItem": program_items,
        "Win32_NTEventLogFile": logs,
    }


def build_json(m):
    x64 = m.is64
    pf = m.pf
    env = {
        "ALLUSERSPROFILE": "C:\\ProgramData",
        "APPDATA": ROAMING,
        "CommonProgramFiles": pf + "\\Common Files",
        "COMPUTERNAME": m.computer,
        "ComSpec": "C:\\Windows\\system32\\cmd.exe",
        "HOMEDRIVE": "C:",
        "HOMEPATH": "\\Users\\Admin",
        "LOCALAPPDATA": LOCAL,
        "LOGONSERVER": "\\\\" + m.computer,
        "NUMBER_OF_PROCESSORS": "8" if x64 else "2",
        "OS": "Windows_NT",
        "Path": "C:\\Windows\\system32;C:\\Windows;C:\\Windows\\System32\\Wbem",
        "PATHEXT": ".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC",
        "PROCESSOR_ARCHITECTURE": "x86",
        "PROCESSOR_IDENTIFIER": ("Intel64 Family 6 Model 23 Stepping 6, GenuineIntel" if x64
                                 else "x86 Family 6 Model 15 Stepping 11, GenuineIntel"),
        "PROCESSOR_LEVEL": "6",
        "PROCESSOR_REVISION": "1706" if x64 else "0f0b",
        "ProgramData": "C:\\ProgramData",
        "ProgramFiles": pf,
        "PROMPT": "$P$G",
        "PUBLIC": "C:\\Users\\Public",
        "SESSIONNAME": "Console",
        "SystemDrive": "C:",
        "SystemRoot": "C:\\Windows",
        "TEMP": LOCAL + "\\Temp",
        "TMP": LOCAL + "\\Temp",
        "USERDOMAIN": m.computer,
        "USERNAME": "Admin",
        "USERPROFILE": USER,
        "windir": "C:\\Windows",
    }
    if x64:
        # What a 32-bit process sees on 64-bit Vista.
        env["CommonProgramFiles(x86)"] = "C:\\Program Files (x86)\\Common Files"
        env["ProgramFiles(x86)"] = "C:\\Program Files (x86)"
        env["PROCESSOR_ARCHITEW6432"] = "AMD64"
    env = dict(sorted(env.items(), key=lambda kv: kv[0].lower()))

    r = ROAMING + "\\Microsoft\\Windows"
    sm = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu"
    special = {
        0: USER + "\\Desktop",
        2: r + "\\Start Menu\\Programs",
        5: USER + "\\Documents",
        6: USER + "\\Favorites",
        7: r + "\\Start Menu\\Programs\\Startup",
        8: r + "\\Recent",
        9: r + "\\SendTo",
        11: r + "\\Start Menu",
        13: USER + "\\Music",
        14: USER + "\\Videos",
        16: USER + "\\Desktop",
        19: r + "\\Network Shortcuts",
        20: "C:\\Windows\\Fonts",
        21: r + "\\Templates",
        22: sm,
        23: sm + "\\Programs",
        24: sm + "\\Programs\\Startup",
        25: "C:\\Users\\Public\\Desktop",
        26: ROAMING,
        27: r + "\\Printer Shortcuts",
        28: LOCAL,
        31: USER + "\\Favorites",
        32: LOCAL + "\\Microsoft\\Windows\\Temporary Internet Files",
        33: r + "\\Cookies",
        34: LOCAL + "\\Microsoft\\Windows\\History",
        35: "C:\\ProgramData",
        36: "C:\\Windows",
        37: "C:\\Windows\\system32",
        38: pf,
        39: USER + "\\Pictures",
        40: USER,
        41: "C:\\Windows\\SysWOW64" if x64 else "C:\\Windows\\system32",
        43: pf + "\\Common Files",
        45: "C:\\ProgramData\\Microsoft\\Windows\\Templates",
        46: "C:\\Users\\Public\\Documents",
        47: sm + "\\Programs\\Administrative Tools",
        48: r + "\\Start Menu\\Programs\\Administrative Tools",
        53: "C:\\Users\\Public\\Music",
        54: "C:\\Users\\Public\\Pictures",
        55: "C:\\Users\\Public\\Videos",
        56: "C:\\Windows\\resources",
        59: LOCAL + "\\Microsoft\\Windows\\Burn\\Burn",
    }
    if x64:
        special[42] = "C:\\Program Files (x86)"
        special[44] = "C:\\Program Files (x86)\\Common Files"

    services = {}
    rows = list(vs.SERVICES) + (list(vs.SERVICES_X64_ONLY) if x64 else [])
    for key, _, start, *_ in rows:
        running = (start == vs.AUTO and key not in vs.AUTO_BUT_STOPPED) or key in vs.MANUAL_RUNNING
        services[key] = "running" if running else "stopped"
    for key, states in vs.DRIVERS_RUNNING.items():
        services[key] = "running" if states[1 if x64 else 0] else "stopped"
    services = dict(sorted(services.items(), key=lambda kv: kv[0].lower()))

    temp = LOCAL + "\\Temp"
    attrs = {
        "C:\\pagefile.sys": ["hidden", "system"],
        "C:\\bootmgr": ["hidden", "system", "readonly"],
        "C:\\Boot\\BCD": ["hidden", "system"],
        "C:\\Boot\\bootstat.dat": ["hidden", "system"],
        "C:\\Users\\Default\\NTUSER.DAT": ["hidden", "system"],
        USER + "\\NTUSER.DAT": ["hidden", "system"],
        USER + "\\ntuser.ini": ["hidden", "system"],
        LOCAL + "\\IconCache.db": ["hidden"],
        LOCAL + "\\Microsoft\\Windows\\UsrClass.dat": ["hidden", "system"],
        temp + "\\java_install_reg.log": ["readonly"],
        "C:\\Windows\\Prefetch\\Layout.ini": ["hidden"],
    }
    in_use = ["C:\\pagefile.sys", USER + "\\NTUSER.DAT",
              LOCAL + "\\Microsoft\\Windows\\UsrClass.dat", temp + "\\~DFC5E1.tmp",
              "C:\\Windows\\System32\\config\\SYSTEM", "C:\\Windows\\System32\\config\\SOFTWARE",
              "C:\\Windows\\Prefetch\\AgAppLaunch.db"]
    if not x64:
        attrs["C:\\hiberfil.sys"] = ["hidden", "system"]
        in_use.insert(1, "C:\\hiberfil.sys")

    junctions = [
        {"path": "C:\\Documents and Settings", "target": "C:\\Users"},
        {"path": "C:\\Users\\All Users", "target": "C:\\ProgramData"},
        {"path": "C:\\Users\\Default User", "target": "C:\\Users\\Default"},
        {"path": "C:\\ProgramData\\Application Data", "target": "C:\\ProgramData"},
        {"path": USER + "\\Application Data", "target": ROAMING},
        {"path": USER + "\\Local Settings", "target": LOCAL},
        {"path": USER + "\\My Documents", "target": USER + "\\Documents"},
        {"path": USER + "\\Cookies", "target": ROAMING + "\\Microsoft\\Windows\\Cookies"},
        {"path": LOCAL + "\\Application Data", "target": LOCAL},
        {"path": LOCAL + "\\Temporary Internet Files",
         "target": LOCAL + "\\Microsoft\\Windows\\Temporary Internet Files"},
    ]

    firewall_apps = [
        {"name": "Remote Assistance", "path": "C:\\Windows\\system32\\msra.exe", "enabled": True},
        {"name": "Windows Media Player Network Sharing Service",
         "path": "C:\\Program Files\\Windows Media Player\\wmpnetwk.exe", "enabled": True},
        {"name": "Java(TM) Platform SE binary", "path": pf + "\\Java\\jre1.6.0_05\\bin\\java.exe",
         "enabled": True},
        {"name": "Windows Media Player", "path": "C:\\Program Files\\Windows Media Player\\wmplayer.exe",
         "enabled": False},
    ]

    if x64:
        memory = {"totalMB": 4093.4, "availMB": 2561.8, "pageFileMB": 8385.2, "pageFileAvailMB": 6710.9}
    else:
        memory = {"totalMB": 2046.6, "availMB": 1123.4, "pageFileMB": 4290.1, "pageFileAvailMB": 3012.5}

    return {
        "architecture": 9 if x64 else 0,
        "version": {"major": 6, "minor": 0, "build": 6001, "servicePack": 1},
        "memory": memory,
        "screen": {"width": 1280, "height": 1024, "dpi": 96},
        "systemColors": {"5": [255, 255, 255]},
        "windowsFolder": "C:\\Windows",
        "programFolder": pf + "\\Holmcraft Software\\Brisktune",
        "environment": env,
        "specialFolders": {str(k): v for k, v in sorted(special.items())},
        "drives": [{"letter": "C", "label": "Vista"}, {"letter": "D", "label": ""}],
        "fileAttributes": attrs,
        "filesInUse": in_use,
        "junctions": junctions,
        "services": services,
        "firewall": {"running": True, "applications": firewall_apps},
        "restorePoints": [
            {"description": "Installed Java(TM) 6 Update 5", "type": 0, "sequence": 1,
             "creationTime": "20080214101530.000000+000"},
            {"description": "Windows Update", "type": 18, "sequence": 2,
             "creationTime": "20080514031207.000000+000"},
        ],
        "wmi": build_wmi(m),
    }


# ================================================================== output

def write_image(m, folder):
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    with open(os.path.join(folder, "registry.reg"), "w", encoding="utf-8", newline="\n") as out:
        out.write(m.reg.render())
    with open(os.path.join(folder, "machine.json"), "w", encoding="utf-8", newline="\n") as out:
        json.dump(m.json, out, indent=2, ensure_ascii=False)
        out.write("\n")
    def host(path):
        drive, rest = path[0], path[3:]
        return os.path.join(folder, "files", drive, *[p for p in rest.rstrip("\\").split("\\") if p])
    for path, content in sorted(m.files.items()):
        if content is not None:
            os.makedirs(os.path.dirname(host(path)), exist_ok=True)
            with open(host(path), "wb") as out:
                out.write(content)
    # Folders that must exist empty hold a ".keep" (git keeps no empty folder).
    for path, content in sorted(m.files.items()):
        if content is None:
            os.makedirs(host(path), exist_ok=True)
            if not os.listdir(host(path)):
                open(os.path.join(host(path), ".keep"), "wb").close()


def make(is64):
    m = Machine(is64)
    build_registry(m)
    build_files(m)
    m.json = build_json(m)
    return m


def main():
    for name, is64 in [("vista-x86", False), ("vista-x64", True)]:
        m = make(is64)
        write_image(m, os.path.join(MACHINES, name))
        print("%s: %d keys, %d files" % (name, len(m.reg.keys), sum(1 for c in m.files.values() if c is not None)))


if __name__ == "__main__":
    main()
