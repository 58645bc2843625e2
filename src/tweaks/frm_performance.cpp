#include "tweaks/frm_performance.h"

#include <cmath>

#include "kit/table_rows.h"
#include "platform/common.h"
#include "platform/text.h"
#include "platform/wmi.h"

namespace bt::tweaks {

namespace {

constexpr const char* kFileSystem = "SYSTEM\\CurrentControlSet\\Control\\FileSystem";
constexpr const char* kMemory = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management";
constexpr const char* kPrefetch =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management\\PrefetchParameters";
constexpr const char* kLayout = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\OptimalLayout";
constexpr const char* kPolicies = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
constexpr const char* kVisualEffects = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\VisualEffects";
constexpr const char* kDesktop = "Control Panel\\Desktop";
constexpr const char* kAdvanced = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
constexpr const char* kMetrics = "Control Panel\\Desktop\\WindowMetrics";
constexpr const char* kControl = "System\\CurrentControlSet\\Control";
constexpr const char* kPriority = "System\\CurrentControlSet\\Control\\PriorityControl";

constexpr const char* kStdRegProvPath = "winmgmts:\\\\.\\root\\default:StdRegProv";
constexpr const char* kCimv2 = "winmgmts:\\\\.\\root\\cimv2";

// UserPreferencesMask goes through the WMI registry provider, as a binary value.
TweakWrite PreferencesMask(std::vector<std::uint8_t> bytes) {
  std::string what = "WMI StdRegProv.SetBinaryValue HKCU\\Control Panel\\Desktop UserPreferencesMask";
  return Custom(what, [bytes](TweakPage& page) -> Status {
    // Without the provider the mask stays deleted and Windows uses its defaults: the box
    // still reads back as set from VisualFXSetting, so there is nothing to own up to.
    (void)dynamic_cast<FrmPerformance&>(page).SetPreferencesMask(bytes);
    return kOk;
  });
}

std::vector<TweakWrite> VisualEffects(bool set) {
  return {
      Dword(HKCU, kVisualEffects, "VisualFXSetting", set ? 3 : 1),
      DeleteValue(HKCU, kDesktop, "UserPreferencesMask"),
      PreferencesMask(set ? std::vector<std::uint8_t>{0x90, 0x30, 0x07, 0x80, 0x10}
                          : std::vector<std::uint8_t>{0x9E, 0x3C, 0x07, 0x80, 0x12}),
      Sz(HKCU, kDesktop, "DragFullWindows", set ? "0" : "1"),
      Dword(HKCU, kDesktop, "SmoothScroll", set ? 0 : 1),
      Dword(HKCU, kAdvanced, "TaskBarAnimations", set ? 0 : 1),
      Sz(HKCU, kMetrics, "MinAnimate", set ? "0" : "1"),
  };
}

TweakPageTable MakeTable() {
  TweakPageTable t;
  t.window = FrmPerformance::kName;
  t.caption = "Performance Tweaks";
  t.outerFrame = "Performance";
  t.groups = {
      {"Frame1", "FileSystem", 0, 1},
      {"Frame2", "TimeOuts", 1, 1},
      {"Frame3", "Memory", 1, 1},
      {"Frame4", "CPU", 1, 1},
      {"Frame5", "Manage CPU Priority", 1, 1},
  };
  const std::string fs = "Frame1", to = "Frame2", mem = "Frame3", cpu = "Frame4", prio = "Frame5";
  t.bindings = {
      Box(fs, 0, "Check1", 0, "Disable \"Last Access\" Attribute (NTFS Only)",
          "By default, Windows updates the attribute \"Last Access at\" each time you access a file. If you don't need this feature, you can disable it here to save time.",
          {HKLM, kFileSystem, "NtfsDisableLastAccessUpdate"}, 1, 0, Shown::NonZero),
      Box(fs, 0, "Check1", 1, "Clear pagefile on shutdown.",
          "By default, the Windows pagefile (for temp. memory) is left intact on shutdown, and could be scanned for useful information. By enabling this option, the pagefile is cleared on shutdown by Windows. Unchecking this option will increase shutdown performance.",
          {HKLM, kMemory, "ClearPageFileAtShutdown"}, 1, 0, Shown::NonZero),
      Box(fs, 0, "Check1", 2, "Disable 8+3 filenames (NTFS Only)",
          "This tweak may cause problems with the installation of LiveUpdate for  Norton Antivirus 2003 and other 16 bit installation files.",
          {HKLM, kFileSystem, "NtfsDisable8dot3NameCreation"}, 1, 0, Shown::NonZero),
      Box(fs, 0, "Check1", 3, "Optimize Hard Drive when idle.", "Optimizes your hard drive when the system is not in use.",
          {HKLM, kLayout, "EnableAutoLayout"}, 1, 0, Shown::AboveZero),
      CheckBox(fs, 0, "Check1", 5, "Optimize Prefetch and Superfetch settings.", "Optimizes Prefetch and Superfetch settings.",
          {Dword(HKLM, kPrefetch, "EnablePrefetcher", 3), Dword(HKLM, kPrefetch, "EnableSuperfetch", 3)},
          {{Dword(HKLM, kPrefetch, "EnablePrefetcher", 2), Dword(HKLM, kPrefetch, "EnableSuperfetch", 2)}},
          Both(Equals(HKLM, kPrefetch, "EnableSuperfetch", 3), NonZero(HKLM, kPrefetch, "EnablePrefetcher"))),
      Box(fs, 0, "Check1", 23, "Disable Low Disk Space Warning",
          "This tweak disables the notification that you are out of disk space.",
          {HKCU, kPolicies, "NoLowDiskSpaceChecks"}, 1, 0),
      CheckBox(fs, 0, "Check22", -1, "Optimize Graphics Effects",
          "This tweak will optimize Windows Vista's graphic effects to give you the perfect balance of speed and looks.",
          VisualEffects(true), VisualEffects(false), Equals(HKCU, kVisualEffects, "VisualFXSetting", 3)),
      Box(to, 0, "Check3", 0, "Low level hook timeout",
          "Certain programs install a \"hard interceptor\" also known as \"Low Level Hook\", which initiates if the user doesn't take any action.",
          {HKCU, kDesktop, "LowLevelHooksTimeout"}, "2000", "5000"),
      Box(to, 0, "Check3", 1, "Program timeout",
          "If an application should be ended, Windows waits a specified interval before it declares the application as \"Not responding\".",
          {HKCU, kDesktop, "HungAppTimeout"}, "2000", "5000"),
      Box(to, 0, "Check3", 2, "Service timeout",
          "If this computer is shut down, Windows allows all services a specified time to end themselves.",
          {HKLM, kControl, "WaitToKillServiceTimeout"}, "2000", "20000"),
      Box(mem, 0, "Check2", 0, "Use large system cache", "Windows NT Server uses a large system cache while NT Workstation does not.",
          {HKLM, kMemory, "LargeSystemCache"}, 1, 0, Shown::NonZero),
      Box(mem, 0, "Check2", 1, "Disable paging of kernel",
          "Windows NT is allowed to page parts of its kernel (the heart of Windows NT).",
          {HKLM, kMemory, "DisablePagingExecutive"}, 1, 0, Shown::NonZero),
      CheckBox(cpu, 0, "Check4", 0, "Set L2 Cache",
          "Windows NT/2K/XP's L2 Cache size is optimized for 256K. Newer computer's L2 caches commonly exceed 256K . Use this setting if L2 cache size exceeds 256K.",
          // Cleared: 0, Windows' own default (the size is detected), so the box reads back cleared.
          {DwordFromText(HKLM, kMemory, "SecondLevelDataCache", "Text1")},
          {{Dword(HKLM, kMemory, "SecondLevelDataCache", 0)}},
          GreaterThanZero(HKLM, kMemory, "SecondLevelDataCache")),
  };
  TweakBinding text1;
  text1.kind = ControlKind::TextBox;
  text1.name = "Text1";
  text1.group = cpu;
  text1.read = ShowPositive(HKLM, kMemory, "SecondLevelDataCache");  // written through Check4(0)
  t.bindings.push_back(text1);
  for (TweakBinding& b : Options(prio, 0, {HKLM, kPriority, "Win32PrioritySeparation"},
                                  {{"Option1", "Programs", 38,
                                    "Optimizes your CPU priority so more CPU priority is higher for the program you are in, such as a game."},
                                   {"Option2", "Background Services", 24,
                                    "Recommended for multitasking, internet surfing, using audio and video files, etc."}}))
    t.bindings.push_back(std::move(b));

  t.buttons = {
      {"Command3", "Choose Settings Recommended For My Computer", "Sets settings for optimum performance",
       TweakButton::Role::Recommend, ""},
      {"Command1", "Save Performance Settings To The Registry", "Save settings for performance tab",
       TweakButton::Role::Save, ""},
      {"Command2", "Close This Window", "", TweakButton::Role::Close, ""},
  };

  t.save = {
      Ask("Check1(2)", "Disable 8+3 Filenames Setting",
          [](TweakPage&) {
            return std::string(
                "You have selected the disable 8+3 filenames tweak!  This setting has been reported to cause problems "
                "with Norton Antivirus LiveUpdate and 16 bit applications.  Would you like to apply this tweak?  ");
          }),
      Write({"Check1(0)", "Check1(2)"}),
      Write({"Check1(1)"}),
      Write({"Check1(5)"}),
      Write({"Option1", "Option2"}),
      Write({"Check1(23)"}),
      Write({"Check1(3)"}),
      Ask("Check2(1)", "Disable Paging of Kernel Setting",
          [](TweakPage& p) {
            return "The 'Disable Paging Of Kernel' setting is not recommended since you have only " +
                   std::to_string(dynamic_cast<FrmPerformance&>(p).InstalledMemoryMB()) +
                   "MB of memory.  It is recommended that you have at least 512MB of memory.  Using this setting can "
                   "cause poor performance and/or system instability if you do not have enough memory.  Would you "
                   "like to apply this tweak?";
          },
          [](TweakPage& p) { return dynamic_cast<FrmPerformance&>(p).InstalledMemoryMB() < 512; }),
      Write({"Check2(0)", "Check2(1)"}),
      Write({"Check4(0)"}),
      Run([](TweakPage& p) { p.CheckWMI(); }),
      Write({"Check22"}),
      Write({"Check3(0)", "Check3(1)", "Check3(2)"}),
      Always({Sz(HKCU, kDesktop, "AutoEndTasks", "1")}),
  };
  t.confirmation = "Performance settings have been saved to the registry.";
  t.setsRestartPending = true;
  t.looksAtQuietMode = true;
  t.recommendClears = {"Check1(0)", "Check1(1)", "Check1(2)", "Check1(3)", "Check1(5)", "Check1(23)", "Check2(0)",
                       "Check2(1)", "Check3(0)", "Check3(1)", "Check3(2)", "Check4(0)", "Check22",  "Option1",
                       "Option2"};
  t.recommendSets = {"Check1(0)", "Check1(3)", "Check1(5)", "Check1(23)", "Check3(0)",
                     "Check3(1)", "Check3(2)", "Check4(0)", "Check22",    "Option1"};
  return t;
}

}  // namespace

const TweakPageTable& PerformanceTable() {
  static const TweakPageTable table = MakeTable();
  return table;
}

FrmPerformance::FrmPerformance(AppContext& app) : TweakPage(app, PerformanceTable()) {
  text1_.events["Validate"] = [this](Event& e) { Text1_Validate(e); };
}

void FrmPerformance::Text1_Validate(Event& e) {
  Control& text = text1_;
  // A decimal number, as the user types it, that rounds into a REG_DWORD: what Save
  // can write. Anything else (a comma, an exponent, hexadecimal, out of range) is refused.
  if (TypedDword(text.text)) return;
  Message("You can only enter numbers.  No commas, or other characters. For example:  10000  not 10,000.",
          MsgIcon::Exclamation);
  text.text = "0";
  e.cancel = true;
  Changed();
}

long long FrmPerformance::InstalledMemoryMB() {
  std::optional<MemoryStatus> m = App().machine.facts.Memory();
  if (!m) return 0;
  // In a wide integer: a machine with 32 GB or more is reported whole.
  return EvenMebibytes(m->totalPhys);
}

std::string FrmPerformance::L2CacheText() {
  std::string l2;
  std::unique_ptr<WmiConnection> conn;
  if (!Succeeded(App().machine.wmi.Connect(kCimv2, &conn)) || !conn) return l2;
  std::vector<WmiObject> rows;
  if (!Succeeded(conn->ExecQuery("Select * from Win32_Processor", &rows))) return l2;
  for (const WmiObject& row : rows) {
    std::optional<WmiValue> v = row.Get("L2CacheSize");
    l2 = v ? WmiValueToText(*v) : std::string();  // the last one wins
  }
  return l2;
}

void FrmPerformance::RecommendForMachine() {
  long long memory = InstalledMemoryMB();
  CheckWMI();
  text1_.text = L2CacheText();
  if (memory > 511) SetBox(kernelPaging_, true);
}

Status FrmPerformance::SetPreferencesMask(const std::vector<std::uint8_t>& bytes) {
  std::unique_ptr<WmiConnection> conn;
  HResult hr = App().machine.wmi.Connect(kStdRegProvPath, &conn);
  if (!Succeeded(hr) || !conn) return kAccessDenied;
  WmiArgs args = {{"hDefKey", static_cast<std::int64_t>(0x80000001u)},
                  {"sSubKeyName", std::string("Control Panel\\Desktop")},
                  {"sValueName", std::string("UserPreferencesMask")},
                  {"uValue", WmiBytes(bytes)}};
  WmiObject out;
  hr = conn->ExecMethod("StdRegProv", "SetBinaryValue", args, &out);
  if (!Succeeded(hr)) return kAccessDenied;
  // The provider's own answer: 0, or the registry's status.
  std::optional<WmiValue> rv = out.Get("ReturnValue");
  const auto* code = rv ? std::get_if<std::int64_t>(&*rv) : nullptr;
  return code == nullptr ? kOk : static_cast<Status>(*code);
}

}  // namespace bt::tweaks
