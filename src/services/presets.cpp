#include "services/presets.h"

#include <algorithm>
#include <array>

#include "kit/frm_progress.h"
#include "platform/common.h"
#include "platform/text.h"
#include "services/frm_services.h"
#include "services/service_table.h"

namespace bt::services {

namespace {

constexpr PresetMode kAuto = PresetMode::Automatic;
constexpr PresetMode kManual = PresetMode::Manual;
constexpr PresetMode kDisabled = PresetMode::Disabled;
constexpr PresetMode kUnchanged = PresetMode::Unchanged;

struct Cell {
  PresetMode ifSharing, ifNotSharing;
};

// One service and its mode in each preset: Default, Bare Bones, Power User, Safe. The
// order is the one Bare Bones, Power User and Safe walk: key names ascending, case ignored.
struct ModesRow {
  std::string_view service;
  Cell standard, bareBones, powerUser, safe;

  const Cell& Column(std::size_t i) const {
    const Cell* cells[] = {&standard, &bareBones, &powerUser, &safe};
    return *cells[i];
  }
};

constexpr ModesRow kModes[] = {
    {"AeLookupSvc", {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"ALG", {kManual, kManual}, {kDisabled, kDisabled}, {kManual, kManual}, {kManual, kManual}},
    {"Appinfo", {kManual, kManual}, {kDisabled, kDisabled}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"AppMgmt", {kManual, kManual}, {kDisabled, kDisabled}, {kManual, kManual}, {kManual, kManual}},
    {"AudioEndpointBuilder", {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"Audiosrv", {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"BFE", {kAuto, kAuto}, {kDisabled, kDisabled}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"BITS", {kAuto, kAuto}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kAuto, kAuto}},
    {"Browser", {kAuto, kAuto}, {kDisabled, kDisabled}, {kAuto, kDisabled}, {kAuto, kDisabled}},
    {"CertPropSvc", {kManual, kManual}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kManual, kManual}},
    {"clr_optimization_v2.0.50727_32", {kManual, kManual}, {kManual, kManual}, {kManual, kManual}, {kManual, kManual}},
    {"COMSysApp", {kManual, kManual}, {kManual, kManual}, {kManual, kManual}, {kManual, kManual}},
    {"CryptSvc", {kAuto, kAuto}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kAuto, kAuto}},
    {"CscService", {kAuto, kAuto}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kAuto, kAuto}},
    {"DcomLaunch", {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"DFSR", {kManual, kManual}, {kDisabled, kDisabled}, {kManual, kDisabled}, {kManual, kDisabled}},
    {"Dhcp", {kAuto, kAuto}, {kDisabled, kDisabled}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"Dnscache", {kAuto, kAuto}, {kDisabled, kDisabled}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"dot3svc", {kAuto, kAuto}, {kDisabled, kDisabled}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"DPS", {kAuto, kAuto}, {kDisabled, kDisabled}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"EapHost", {kManual, kManual}, {kDisabled, kDisabled}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"ehRecvr", {kManual, kManual}, {kDisabled, kDisabled}, {kManual, kManual}, {kManual, kManual}},
    {"ehSched", {kUnchanged, kUnchanged}, {kDisabled, kDisabled}, {kManual, kManual}, {kManual, kManual}},
    {"ehstart", {kManual, kManual}, {kDisabled, kDisabled}, {kManual, kManual}, {kManual, kManual}},
    {"EMDMgmt", {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"Eventlog", {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"EventSystem", {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"Fax", {kManual, kManual}, {kDisabled, kDisabled}, {kManual, kManual}, {kManual, kManual}},
    {"fdPHost", {kManual, kManual}, {kDisabled, kDisabled}, {kManual, kDisabled}, {kManual, kDisabled}},
    {"FDResPub", {kAuto, kAuto}, {kDisabled, kDisabled}, {kAuto, kDisabled}, {kAuto, kDisabled}},
    {"FontCache3.0.0.0", {kManual, kManual}, {kDisabled, kDisabled}, {kManual, kManual}, {kManual, kManual}},
    {"gpsvc", {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"hidserv", {kAuto, kAuto}, {kDisabled, kDisabled}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"hkmsvc", {kManual, kManual}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kDisabled, kDisabled}},
    {"idsvc", {kManual, kManual}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kManual, kManual}},
    {"IKEEXT", {kAuto, kAuto}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kAuto, kAuto}},
    {"IPBusEnum", {kManual, kManual}, {kDisabled, kDisabled}, {kManual, kManual}, {kManual, kManual}},
    {"iphlpsvc", {kAuto, kAuto}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kAuto, kAuto}},
    {"KeyIso", {kManual, kManual}, {kDisabled, kDisabled}, {kManual, kManual}, {kManual, kManual}},
    {"KtmRm", {kAuto, kAuto}, {kDisabled, kDisabled}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"LanmanServer", {kAuto, kAuto}, {kDisabled, kDisabled}, {kAuto, kDisabled}, {kAuto, kDisabled}},
    {"LanmanWorkstation", {kAuto, kAuto}, {kDisabled, kDisabled}, {kAuto, kDisabled}, {kAuto, kDisabled}},
    {"lltdsvc", {kManual, kManual}, {kDisabled, kDisabled}, {kManual, kManual}, {kManual, kManual}},
    {"lmhosts", {kAuto, kAuto}, {kDisabled, kDisabled}, {kAuto, kDisabled}, {kAuto, kDisabled}},
    {"Mcx2Svc", {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kDisabled, kDisabled}},
    {"MMCSS", {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"MpsSvc", {kAuto, kAuto}, {kDisabled, kDisabled}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"MSDTC", {kManual, kManual}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kDisabled, kDisabled}},
    {"MSiSCSI", {kManual, kManual}, {kManual, kManual}, {kManual, kManual}, {kManual, kManual}},
    {"msiserver", {kManual, kManual}, {kManual, kManual}, {kManual, kManual}, {kManual, kManual}},
    {"napagent", {kManual, kManual}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kDisabled, kDisabled}},
    {"Netlogon", {kManual, kManual}, {kDisabled, kDisabled}, {kManual, kManual}, {kManual, kManual}},
    {"Netman", {kManual, kManual}, {kDisabled, kDisabled}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"netprofm", {kAuto, kAuto}, {kDisabled, kDisabled}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"NetTcpPortSharing", {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kDisabled, kDisabled}},
    {"NlaSvc", {kAuto, kAuto}, {kDisabled, kDisabled}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"nsi", {kAuto, kAuto}, {kDisabled, kDisabled}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"p2pimsvc", {kManual, kManual}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kManual, kManual}},
    {"p2psvc", {kManual, kManual}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kManual, kManual}},
    {"PcaSvc", {kAuto, kAuto}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kAuto, kAuto}},
    {"pla", {kManual, kManual}, {kDisabled, kDisabled}, {kManual, kManual}, {kManual, kManual}},
    {"PlugPlay", {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"PNRPAutoReg", {kManual, kManual}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kManual, kManual}},
    {"PNRPsvc", {kManual, kManual}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kManual, kManual}},
    {"PolicyAgent", {kAuto, kAuto}, {kDisabled, kDisabled}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"ProfSvc", {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"ProtectedStorage", {kManual, kManual}, {kDisabled, kDisabled}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"QWAVE", {kManual, kManual}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kManual, kManual}},
    {"RasAuto", {kManual, kManual}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kManual, kManual}},
    {"RasMan", {kManual, kManual}, {kDisabled, kDisabled}, {kManual, kManual}, {kManual, kManual}},
    {"RemoteAccess", {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kDisabled, kDisabled}},
    {"RemoteRegistry", {kManual, kManual}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kDisabled, kDisabled}},
    {"RpcLocator", {kManual, kManual}, {kDisabled, kDisabled}, {kManual, kManual}, {kManual, kManual}},
    {"RpcSs", {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"SamSs", {kAuto, kAuto}, {kDisabled, kDisabled}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"SCardSvr", {kManual, kManual}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kManual, kManual}},
    {"Schedule", {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"SCPolicySvc", {kManual, kManual}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kManual, kManual}},
    {"SDRSVC", {kManual, kManual}, {kDisabled, kDisabled}, {kManual, kManual}, {kManual, kManual}},
    {"seclogon", {kAuto, kAuto}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kAuto, kAuto}},
    {"SENS", {kAuto, kAuto}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kAuto, kAuto}},
    {"SessionEnv", {kManual, kManual}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kManual, kManual}},
    {"SharedAccess", {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kDisabled, kDisabled}},
    {"ShellHWDetection", {kAuto, kAuto}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kAuto, kAuto}},
    {"slsvc", {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"SLUINotify", {kManual, kManual}, {kDisabled, kDisabled}, {kManual, kManual}, {kManual, kManual}},
    {"SNMPTRAP", {kManual, kManual}, {kDisabled, kDisabled}, {kManual, kManual}, {kManual, kManual}},
    {"Spooler", {kAuto, kAuto}, {kDisabled, kDisabled}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"SSDPSRV", {kManual, kManual}, {kDisabled, kDisabled}, {kAuto, kDisabled}, {kAuto, kDisabled}},
    {"stisvc", {kManual, kManual}, {kDisabled, kDisabled}, {kManual, kManual}, {kManual, kManual}},
    {"swprv", {kManual, kManual}, {kDisabled, kDisabled}, {kManual, kManual}, {kManual, kManual}},
    {"SysMain", {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"TabletInputService", {kAuto, kAuto}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kAuto, kAuto}},
    {"TapiSrv", {kManual, kManual}, {kDisabled, kDisabled}, {kManual, kManual}, {kManual, kManual}},
    {"TBS", {kManual, kManual}, {kDisabled, kDisabled}, {kManual, kManual}, {kManual, kManual}},
    {"TermService", {kAuto, kAuto}, {kDisabled, kDisabled}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"Themes", {kAuto, kAuto}, {kDisabled, kDisabled}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"THREADORDER", {kManual, kManual}, {kDisabled, kDisabled}, {kManual, kManual}, {kManual, kManual}},
    {"TrkWks", {kAuto, kAuto}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kDisabled, kDisabled}},
    {"TrustedInstaller", {kManual, kManual}, {kManual, kManual}, {kManual, kManual}, {kManual, kManual}},
    {"UI0Detect", {kManual, kManual}, {kDisabled, kDisabled}, {kManual, kManual}, {kManual, kManual}},
    {"UmRdpService", {kManual, kManual}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kManual, kManual}},
    {"upnphost", {kAuto, kAuto}, {kDisabled, kDisabled}, {kAuto, kDisabled}, {kAuto, kDisabled}},
    {"UxSms", {kAuto, kAuto}, {kDisabled, kDisabled}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"vds", {kManual, kManual}, {kDisabled, kDisabled}, {kManual, kManual}, {kManual, kManual}},
    {"Visual Studio Analyzer RPC bridge", {kUnchanged, kUnchanged}, {kManual, kManual}, {kManual, kManual}, {kManual, kManual}},
    {"VSS", {kManual, kManual}, {kDisabled, kDisabled}, {kManual, kManual}, {kManual, kManual}},
    {"W32Time", {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"wbengine", {kManual, kManual}, {kDisabled, kDisabled}, {kManual, kManual}, {kManual, kManual}},
    {"wcncsvc", {kManual, kManual}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kManual, kManual}},
    {"WcsPlugInService", {kManual, kManual}, {kDisabled, kDisabled}, {kManual, kManual}, {kManual, kManual}},
    {"WdiServiceHost", {kManual, kManual}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kManual, kManual}},
    {"WdiSystemHost", {kManual, kManual}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kManual, kManual}},
    {"WebClient", {kAuto, kAuto}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kAuto, kAuto}},
    {"Wecsvc", {kManual, kManual}, {kDisabled, kDisabled}, {kManual, kManual}, {kManual, kManual}},
    {"wercplsupport", {kManual, kManual}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kManual, kManual}},
    {"WerSvc", {kManual, kManual}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kManual, kManual}},
    {"WinDefend", {kAuto, kAuto}, {kDisabled, kDisabled}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"WinHttpAutoProxySvc", {kManual, kManual}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kManual, kManual}},
    {"Winmgmt", {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"WinRM", {kManual, kManual}, {kDisabled, kDisabled}, {kManual, kManual}, {kManual, kManual}},
    {"Wlansvc", {kAuto, kAuto}, {kDisabled, kDisabled}, {kAuto, kAuto}, {kAuto, kAuto}},
    {"wmiApSrv", {kManual, kManual}, {kDisabled, kDisabled}, {kManual, kManual}, {kManual, kManual}},
    {"WMPNetworkSvc", {kManual, kManual}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kManual, kManual}},
    {"WPCSvc", {kManual, kManual}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kManual, kManual}},
    {"WPDBusEnum", {kAuto, kAuto}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kManual, kManual}},
    {"wscsvc", {kAuto, kAuto}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kAuto, kAuto}},
    {"WSearch", {kAuto, kAuto}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kDisabled, kDisabled}},
    {"wuauserv", {kAuto, kAuto}, {kDisabled, kDisabled}, {kDisabled, kDisabled}, {kAuto, kAuto}},
    {"wudfsvc", {kUnchanged, kUnchanged}, {kDisabled, kDisabled}, {kManual, kManual}, {kManual, kManual}},
};

constexpr std::string_view kSuperGeek =
    "This is the \"Super Geek\" setup.  This is for a system that connects through a network (such as a "
    "gateway/router) to the internet with a static IP address.  This does not provide file and print sharing "
    "resources.  It also doesn't have the ability to print.  It's use is not for a computer with analog modems or "
    "many direct DSL/Cable connections.  My cable connection did not work with this setup.  ";
constexpr std::string_view kExtreme =
    "This configuration is used for extreme tweaking and testing purposes.  Most things will not function with "
    "this setup.  No passwords are saved.   The Event Log will be filled with errors from not being able to start "
    "certain services.  Built in Windows CD burning functions may no longer work.";
constexpr std::string_view kPowerUser =
    "This is the \"Power User\" setup.   With this setup some things may not function.  No passwords are saved.  "
    "It's use is not for a computer with analog modems or some direct DSL/Cable connections.  It works with my "
    "cable connection, however it may not work with yours.";
constexpr std::string_view kSafe =
    "This service configuration will work for 95% of people with little or no side effects.  It will minimize the "
    "amount of \"errors\" that are reported in the Event Viewer.  If adjusting your services scares you, this "
    "configuration would be a good starting point.";
constexpr std::string_view kBlankLine = "\r\n\r\n";

constexpr std::string_view kSharingTitle = "File and Printer Sharing";
constexpr std::string_view kSharingText =
    "Are you currently using File and/or Printer Sharing on this computer?\r\n(If you are unsure, just click \"Yes\")";

std::vector<PresetRow> ColumnRows(std::size_t column) {
  std::vector<PresetRow> rows;
  for (const ModesRow& r : kModes) rows.push_back({r.service, r.Column(column).ifSharing, r.Column(column).ifNotSharing});
  return rows;
}

// Default walks the service manager's own table, in its order.
std::vector<PresetRow> DefaultRows() {
  std::vector<PresetRow> rows;
  for (const KnownService& s : KnownServiceTable()) {
    auto it = std::find_if(std::begin(kModes), std::end(kModes),
                           [&](const ModesRow& r) { return IEquals(r.service, s.keyName); });
    if (it == std::end(kModes)) continue;
    rows.push_back({s.keyName, it->standard.ifSharing, it->standard.ifNotSharing});
  }
  return rows;
}

std::string Join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out += p;
  return out;
}

std::array<ServicePreset, 4> MakePresets() {
  return {{
      {PresetId::Default, "Default Service Settings",
       Join({"This will return your system services back to the default state.", kBlankLine,
             "Do you wish to continue?"}),
       false, false, true, "Applying Default Settings...", DefaultRows()},
      {PresetId::BareBones, "Services AutoTuner - Bare Bones Configuration",
       Join({kSuperGeek, kBlankLine, kExtreme, kBlankLine, "Do you wish to apply these settings?"}), true, false,
       true, "Applying Bare Bones Settings...", ColumnRows(1)},
      {PresetId::PowerUser, "Services AutoTuner - Power User Configuration",
       Join({kPowerUser, kBlankLine, "Do you wish to apply these settings?"}), true, true, false,
       "Applying Power User Settings...", ColumnRows(2)},
      {PresetId::Safe, "Services AutoTuner - Safe Settings",
       Join({kSafe, kBlankLine, "Would you like to apply these settings?"}), true, true, false,
       "Applying Safe Settings...", ColumnRows(3)},
  }};
}

}  // namespace

const ServicePreset& Preset(PresetId id) {
  static const std::array<ServicePreset, 4> presets = MakePresets();
  return presets[static_cast<std::size_t>(id)];
}

const std::vector<PresetRow>& QuietSafeRows() {
  static const std::vector<PresetRow> rows = [] {
    std::vector<PresetRow> r = Preset(PresetId::Safe).rows;
    for (PresetRow& row : r)
      if (row.service == "DFSR" || row.service == "dot3svc") row.ifSharing = row.ifNotSharing = kManual;
    return r;
  }();
  return rows;
}

PresetMode ModeFor(const PresetRow& row, bool sharing) { return sharing ? row.ifSharing : row.ifNotSharing; }

std::int32_t StartTypeOf(PresetMode mode) {
  switch (mode) {
    case PresetMode::Automatic: return 2;
    case PresetMode::Manual: return 3;
    case PresetMode::Disabled: return 4;
    case PresetMode::Unchanged: break;
  }
  return 0;
}

bool RunPresetRows(ServiceControl& sc, const std::vector<PresetRow>& rows, bool sharing,
                   const std::function<bool()>& keepGoing) {
  for (const PresetRow& row : rows) {
    if (keepGoing && !keepGoing()) return false;
    std::int32_t type = StartTypeOf(ModeFor(row, sharing));
    if (type == 0) continue;
    sc.ServiceName = std::string(row.service);
    sc.SetStartType(type);
  }
  return true;
}

bool ApplyPreset(AppContext& app, PresetId id, ServiceControl& sc, const std::function<void()>& emptyList,
                 LongWork& work) {
  if (work.Running()) return false;  // pressed while a run goes on: starts nothing
  const ServicePreset& preset = Preset(id);
  const bool quiet = app.session.quietMode;
  if (!quiet && app.Message(preset.text, MsgIcon::Information, MsgButtons::YesNo, preset.title,
                            preset.systemModal) != MsgResult::Yes)
    return false;
  bool sharing = true;
  if (preset.asksFileSharing)
    sharing = app.Message(kSharingText, MsgIcon::Question, MsgButtons::YesNo, kSharingTitle, true) == MsgResult::Yes;
  LongWork::Run run = work.Begin();
  if (!run) return false;
  if (!quiet && preset.emptiesList && emptyList) emptyList();

  const std::vector<PresetRow>& rows = quiet && id == PresetId::Safe ? QuietSafeRows() : preset.rows;
  ProgressWindow progress = FrmProgress::Begin(app, preset.progressText, static_cast<int>(rows.size()), &work);
  RunPresetRows(sc, rows, sharing, [&] {
    if (!work.Tick()) return false;
    progress.Step();
    return true;
  });
  progress.Finish();
  // Start types already set need the restart, stopped or not.
  app.session.restartPending = true;
  if (work.Stopped()) return true;

  ClearPrefetch(app.machine.files, [&work] { return work.Tick(); });
  if (work.Stopped()) return true;
  if (!quiet) app.Message(kClosingMessage, MsgIcon::Information);
  return true;
}

bool ApplyPreset(AppContext& app, PresetId id) {
  if (auto* page = app.forms.Loaded<FrmServices>()) return page->ApplyPreset(id);
  ServiceControl sc(app.machine.services);
  LongWork work(app.ui, TickCountOf(app.machine.facts));
  return ApplyPreset(app, id, sc, {}, work);
}

}  // namespace bt::services
