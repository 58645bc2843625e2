#include "platform/sim/sim_wmi.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/sim/sim_files.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_services.h"
#include "platform/text.h"

namespace bt::sim {
namespace {

using Where = std::vector<std::pair<std::string, std::string>>;

TEST(ParseWql, TheProgramsQueries) {
  auto q = ParseWql("Select * from Win32_Service Where State = 'Stopped' and StartMode = 'Auto'");
  ASSERT_TRUE(q.has_value());
  EXPECT_EQ(q->kind, WqlQuery::Kind::Select);
  EXPECT_EQ(q->className, "Win32_Service");
  EXPECT_EQ(q->where, (Where{{"State", "Stopped"}, {"StartMode", "Auto"}}));

  q = ParseWql("SELECT * FROM Win32_Processor");
  ASSERT_TRUE(q.has_value());
  EXPECT_EQ(q->className, "Win32_Processor");
  EXPECT_TRUE(q->where.empty());

  // WQL writes a backslash in a literal twice.
  q = ParseWql("Select * from CIM_DataFile where Path = '\\\\Windows\\\\'");
  ASSERT_TRUE(q.has_value());
  EXPECT_EQ(q->where, (Where{{"Path", "\\Windows\\"}}));
  q = ParseWql("select * from CIM_DataFile where Drive = \"C:\" AND Path = \"\\\\it\\'s\\\\\"");
  ASSERT_TRUE(q.has_value());
  EXPECT_EQ(q->where, (Where{{"Drive", "C:"}, {"Path", "\\it's\\"}}));
  q = ParseWql("select * from Win32_Service where Started = TRUE and ProcessId = 4");
  ASSERT_TRUE(q.has_value());
  EXPECT_EQ(q->where, (Where{{"Started", "TRUE"}, {"ProcessId", "4"}}));

  q = ParseWql(
      "Associators of {Win32_Directory.Name='C:\\Windows'} Where AssocClass = Win32_Subdirectory "
      "ResultRole = PartComponent");
  ASSERT_TRUE(q.has_value());
  EXPECT_EQ(q->kind, WqlQuery::Kind::Associators);
  EXPECT_EQ(q->objectPath, "Win32_Directory.Name='C:\\Windows'");
  EXPECT_EQ(q->assocClass, "Win32_Subdirectory");
  EXPECT_EQ(q->resultRole, "PartComponent");
}

TEST(ParseWql, RefusesEverythingElse) {
  const char* cases[] = {
      "",
      "Select",
      "Select * from",
      "Select Name from Win32_Service",
      "Select * from Win32_Service Where",
      "Select * from Win32_Service Where State",
      "Select * from Win32_Service Where State = ",
      "Select * from Win32_Service Where State = 'Stopped' or StartMode = 'Auto'",
      "Select * from Win32_Service Where State <> 'Stopped'",
      "Select * from Win32_Service Where State = 'Stopped",
      "Select * from CIM_DataFile where Path = '\\Windows\\'",  // the quote is escaped away
      "Select * from Win32_Service Where State = Stopped",
      "Select * from Win32_Service extra",
      "Select * from Win32_Service;",
      "Delete from Win32_Service",
      "Associators of Win32_Directory.Name='C:\\Windows'",
      "Associators of {Win32_Directory.Name='C:\\Windows'",
      "Associators of {} Where AssocClass = Win32_Subdirectory",
      "Associators of {Win32_Directory.Name='C:\\Windows'} Where",
      "Associators of {Win32_Directory.Name='C:\\Windows'} Where AssocClass = Win32_Subdirectory AssocClass = X",
      "Associators of {Win32_Directory.Name='C:\\Windows'} Where ClassDefsOnly",
      "Associators of {Win32_Directory.Name='C:\\Windows'} Where ResultRole = 'PartComponent'",
      "Associators of {Win32_Directory.Name=} Where ResultRole = PartComponent",
      "Select * from \xC3\xA9t\xC3\xA9",
  };
  for (const char* c : cases) EXPECT_FALSE(ParseWql(c).has_value()) << c;
}

// What a cut or damaged query parses to, when it parses at all, is a query that can run.
void ExpectWellFormed(const std::optional<WqlQuery>& q) {
  if (!q) return;
  auto isName = [](const std::string& n) {
    return !n.empty() && std::all_of(n.begin(), n.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
  };
  if (q->kind == WqlQuery::Kind::Select) {
    EXPECT_TRUE(isName(q->className)) << q->className;
    for (const auto& [prop, value] : q->where) EXPECT_TRUE(isName(prop)) << prop;
    EXPECT_TRUE(q->objectPath.empty());
  } else {
    EXPECT_FALSE(q->objectPath.empty());
    EXPECT_TRUE(q->className.empty());
    EXPECT_TRUE(q->where.empty());
    EXPECT_TRUE(q->assocClass.empty() || isName(q->assocClass)) << q->assocClass;
    EXPECT_TRUE(q->resultRole.empty() || isName(q->resultRole)) << q->resultRole;
  }
}

TEST(ParseWql, CutOrDamagedTextIsRefusedOrParsedWhole) {
  struct Seed {
    std::string text;
    std::vector<std::pair<char, char>> parts;  // quoted or braced: a cut inside one is refused
  };
  const Seed seeds[] = {
      {"Select * from CIM_DataFile where Path = '\\\\Windows\\\\' and Drive = \"C:\"", {{'\'', '\''}, {'"', '"'}}},
      {"Associators of {Win32_Directory.Name='C:\\Windows'} Where AssocClass = Win32_Subdirectory "
       "ResultRole = PartComponent",
       {{'{', '}'}}},
  };
  const char noise[] = {'\'', '"', '\\', '{', '}', '=', '*', ' ', '\0', '\xFF', '-', '.', ','};
  for (const Seed& seed : seeds) {
    SCOPED_TRACE(seed.text);
    ASSERT_TRUE(ParseWql(seed.text).has_value());
    std::vector<std::pair<size_t, size_t>> spans;
    for (auto [open, close] : seed.parts) {
      const size_t at = seed.text.find(open);
      spans.emplace_back(at, seed.text.find(close, at + 1));
      ASSERT_NE(spans.back().second, std::string::npos);
    }
    for (size_t i = 0; i <= seed.text.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "at " << i);
      const std::string cut = seed.text.substr(0, i);
      auto q = ParseWql(cut);
      for (auto [open, close] : spans) {
        if (i > open && i <= close) {
          EXPECT_FALSE(q.has_value()) << "a cut inside a quoted or braced part: " << cut;
        }
      }
      ExpectWellFormed(q);
      for (char c : noise) {
        std::string s = seed.text;
        if (i < s.size()) s[i] = c;
        else s += c;
        ExpectWellFormed(ParseWql(s));
      }
    }
  }
}

RegValue Sz(const std::string& s) { return RegValue{kRegSz, ToRegSz(s)}; }

class SimWmiTest : public testing::Test {
 protected:
  SimWmiTest() : reg(true), services(reg), wmi(reg, services, files, true) {}

  void SetUp() override {
    services.Install("winmgmt", "Windows Management Instrumentation", kStartAuto, true);
    files.AddDrive('C');
  }

  std::unique_ptr<WmiConnection> Connect(const char* moniker) {
    std::unique_ptr<WmiConnection> c;
    EXPECT_EQ(wmi.Connect(moniker, &c), kS_OK) << moniker;
    return c;
  }
  std::unique_ptr<WmiConnection> Cimv2() { return Connect("winmgmts:{impersonationLevel=impersonate}!\\\\.\\root\\cimv2"); }
  std::vector<WmiObject> Query(WmiConnection& c, std::string_view wql, HResult expect = kS_OK) {
    std::vector<WmiObject> rows;
    EXPECT_EQ(c.ExecQuery(wql, &rows), expect) << wql;
    return rows;
  }
  static std::string Text(const WmiObject& o, std::string_view prop) {
    auto v = o.Get(prop);
    return v ? WmiValueToText(*v) : "<absent>";
  }
  WmiObject Call(WmiConnection& c, std::string_view path, std::string_view method, const WmiArgs& in,
                 HResult expect = kS_OK) {
    WmiObject out;
    EXPECT_EQ(c.ExecMethod(path, method, in, &out), expect) << path << " " << method;
    return out;
  }

  SimRegistry reg;
  SimServices services;
  SimFiles files;
  SimWmi wmi;
};

TEST_F(SimWmiTest, ConnectsByMonikerOrSaysWhyNot) {
  const std::pair<const char*, HResult> cases[] = {
      {"winmgmts:\\\\.\\root\\cimv2", kS_OK},
      {"winmgmts:{impersonationLevel=impersonate,(Backup)}!\\\\.\\root\\cimv2", kS_OK},
      {"winmgmts:\\\\.\\root\\default:StdRegProv", kS_OK},
      {"winmgmts:{impersonationLevel=impersonate}!root/default:SystemRestore", kS_OK},
      {"winmgmts:{impersonationLevel=impersonate}!root/default", kS_OK},
      {"winmgmts:\\\\.\\root\\cimv2:Win32_Service", kS_OK},
      {"winmgmts:\\\\.\\root\\default:Win32_Service", kWbemInvalidClass},
      {"winmgmts:\\\\.\\root\\cimv2:NoSuchClass", kWbemInvalidClass},
      {"winmgmts:\\\\.\\root\\nowhere", static_cast<HResult>(0x8004100E)},
      {"winmgmts:\\\\server\\root\\cimv2", static_cast<HResult>(0x800401E4)},
      {"nonsense", static_cast<HResult>(0x800401E4)},
  };
  for (const auto& [moniker, hr] : cases) {
    std::unique_ptr<WmiConnection> c;
    EXPECT_EQ(wmi.Connect(moniker, &c), hr) << moniker;
    EXPECT_EQ(c != nullptr, hr == kS_OK) << moniker;
  }

  wmi.SetUnavailable(true);
  std::unique_ptr<WmiConnection> c;
  EXPECT_EQ(wmi.Connect("winmgmts:\\\\.\\root\\cimv2", &c), kRpcServerUnavailable);
}

TEST_F(SimWmiTest, TheWmiServiceStartsOnDemandUnlessDisabled) {
  services.Install("winmgmt", "Windows Management Instrumentation", kStartManual, false);
  auto c = Cimv2();
  ServiceStatus st;
  ASSERT_EQ(services.Query("winmgmt", &st), kOk);
  EXPECT_EQ(st.state, RunState::Running);

  services.Install("winmgmt", "Windows Management Instrumentation", kStartDisabled, false);
  std::unique_ptr<WmiConnection> none;
  EXPECT_EQ(wmi.Connect("winmgmts:\\\\.\\root\\cimv2", &none), kServiceDisabledHr);
}

TEST_F(SimWmiTest, ClassTablesAnswerInOrderAndFilter) {
  auto& cpus = wmi.Table("Win32_Processor");
  for (int i = 0; i < 2; ++i) {
    WmiObject o;
    o.Put("DeviceID", "CPU" + std::to_string(i));
    o.Put("NumberOfCores", std::int64_t{2 + i});
    cpus.push_back(o);
  }
  auto c = Cimv2();
  auto rows = Query(*c, "select * from WIN32_PROCESSOR");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].ClassName(), "Win32_Processor");  // as the table was named
  EXPECT_EQ(Text(rows[1], "deviceid"), "CPU1");
  EXPECT_EQ(Query(*c, "Select * from Win32_Processor Where NumberOfCores = 3").size(), 1u);
  EXPECT_EQ(Query(*c, "Select * from Win32_Processor Where DeviceID = 'cpu0'").size(), 1u);
  EXPECT_TRUE(Query(*c, "Select * from Win32_Processor Where Missing = 'x'").empty());
  EXPECT_TRUE(Query(*c, "Select * from Win32_Fan").empty());  // no instances, as WMI says it
  Query(*c, "Select Name from Win32_Processor", kWbemInvalidQuery);

  std::vector<WmiObject> inst;
  EXPECT_EQ(c->InstancesOf("Win32_Processor", &inst), kS_OK);
  EXPECT_EQ(inst.size(), 2u);
}

TEST_F(SimWmiTest, ServicesAreComputedFromTheServiceManager) {
  services.Install("Spooler", "Print Spooler", kStartAuto, false);
  services.Install("wuauserv", "Windows Update", kStartAuto, true);
  services.Install("BITS", "Background Intelligent Transfer Service", kStartManual, false);
  services.Install("Beep", "Beep", kStartAuto, false);
  ASSERT_EQ(reg.SetValuePath("HKLM\\SYSTEM\\CurrentControlSet\\Services\\Beep", "Type",
                             RegValue{kRegDword, {1, 0, 0, 0}}), kOk);  // a driver is no Win32_Service
  auto c = Cimv2();
  auto rows = Query(*c, "Select * from Win32_Service Where State = 'Stopped' and StartMode = 'Auto'");
  ASSERT_EQ(rows.size(), 1u);
  const WmiObject& s = rows[0];
  EXPECT_EQ(Text(s, "Name"), "Spooler");
  EXPECT_EQ(Text(s, "DisplayName"), "Print Spooler");
  EXPECT_EQ(Text(s, "Started"), "False");
  EXPECT_EQ(s.Path(), "Win32_Service.Name=\"Spooler\"");
  auto running = Query(*c, "Select * from Win32_Service Where Started = true");
  ASSERT_EQ(running.size(), 2u);  // winmgmt and wuauserv
  EXPECT_EQ(Text(Query(*c, "Select * from Win32_Service Where Name = 'BITS'")[0], "StartMode"), "Manual");

  struct Case {
    const char* label;
    WmiArgs in;
    std::int64_t rv;
    std::uint32_t startAfter;
  };
  const Case cases[] = {
      {"Manual", {{"StartMode", std::string("Manual")}}, 0, kStartManual},
      {"Disabled, null name", {{"DisplayName", WmiNull{}}, {"StartMode", std::string("Disabled")}}, 0, kStartDisabled},
      {"Automatic", {{"StartMode", std::string("Automatic")}}, 0, kStartAuto},
      {"Auto", {{"StartMode", std::string("Auto")}}, 21, kStartAuto},
      {"Boot", {{"StartMode", std::string("Boot")}}, 21, kStartAuto},
      {"a new name", {{"DisplayName", std::string("Other")}}, 1, kStartAuto},
      {"nothing", {}, 0, kStartAuto},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.label);
    WmiObject out = Call(*c, s.Path(), "Change", cs.in);
    EXPECT_EQ(out.Get("ReturnValue"), WmiValue(cs.rv));
    ServiceStatus st;
    ASSERT_EQ(services.Query("Spooler", &st), kOk);
    EXPECT_EQ(st.startType, cs.startAfter);
  }
  services.Refuse("Spooler", SimServices::Call::Config);
  EXPECT_EQ(Call(*c, s.Path(), "Change", {{"StartMode", std::string("Manual")}}).Get("ReturnValue"),
            WmiValue(std::int64_t{2}));
  Call(*c, "Win32_Service.Name=\"Nothing\"", "Change", {{"StartMode", std::string("Manual")}}, kWbemNotFound);
}

TEST_F(SimWmiTest, DataFilesOfAFolder) {
  ASSERT_EQ(files.AddFile("C:\\Windows\\KB123456.log", "0123456789"), kOk);
  ASSERT_EQ(files.AddFile("C:\\Windows\\Setup.LOG", "", 7, kAttrReadOnly), kOk);
  ASSERT_EQ(files.AddFile("C:\\Windows\\notes", "n", {}, kAttrArchive, true), kOk);
  ASSERT_EQ(files.AddFile("C:\\Windows\\System32\\x.dll", "x"), kOk);
  auto c = Cimv2();
  auto rows = Query(*c, "Select * from CIM_DataFile where Path = '\\\\Windows\\\\'");
  ASSERT_EQ(rows.size(), 3u);
  const WmiObject& kb = rows[0];
  EXPECT_EQ(Text(kb, "Name"), "c:\\windows\\kb123456.log");
  EXPECT_EQ(Text(kb, "FileName"), "kb123456");
  EXPECT_EQ(Text(kb, "Extension"), "log");
  EXPECT_EQ(Text(kb, "FileSize"), "10");
  EXPECT_EQ(Text(kb, "Path"), "\\windows\\");
  EXPECT_EQ(Text(kb, "Drive"), "c:");
  EXPECT_EQ(kb.Path(), "CIM_DataFile.Name=\"c:\\\\windows\\\\kb123456.log\"");
  EXPECT_EQ(Text(rows[1], "Extension"), "");
  EXPECT_EQ(Text(rows[2], "FileSize"), "7");

  EXPECT_EQ(Query(*c, "Select * from CIM_DataFile where Path = '\\\\windows\\\\' and Extension = 'LOG'").size(), 2u);
  EXPECT_EQ(Query(*c, "Select * from CIM_DataFile where Drive = 'C:' and Path = '\\\\Windows\\\\System32\\\\'").size(), 1u);
  EXPECT_TRUE(Query(*c, "Select * from CIM_DataFile where Drive = 'D:' and Path = '\\\\Windows\\\\'").empty());
  EXPECT_TRUE(Query(*c, "Select * from CIM_DataFile where Path = '\\\\Windows'").empty());
  EXPECT_EQ(Query(*c, "Select * from CIM_DataFile where Name = 'C:\\\\Windows\\\\System32\\\\X.DLL'").size(), 1u);

  // Delete: the documented results for a locked and a read-only file.
  EXPECT_EQ(Call(*c, rows[1].Path(), "Delete", {}).Get("ReturnValue"), WmiValue(std::int64_t{15}));
  EXPECT_EQ(Call(*c, rows[2].Path(), "Delete", {}).Get("ReturnValue"), WmiValue(std::int64_t{2}));
  EXPECT_EQ(Call(*c, kb.Path(), "Delete", {}).Get("ReturnValue"), WmiValue(std::int64_t{0}));
  EXPECT_FALSE(files.Exists("C:\\Windows\\KB123456.log"));
  Call(*c, kb.Path(), "Delete", {}, kWbemNotFound);
}

TEST_F(SimWmiTest, SubfoldersThroughTheAssociators) {
  ASSERT_EQ(files.AddFolder("C:\\Windows\\$NtUninstallKB123456$"), kOk);
  ASSERT_EQ(files.AddFolder("C:\\Windows\\System32"), kOk);
  ASSERT_EQ(files.AddFile("C:\\Windows\\win.ini", "w"), kOk);
  ASSERT_EQ(files.AddJunction("C:\\Windows\\Link", "C:\\Windows\\System32"), kOk);
  auto c = Cimv2();
  const char* q =
      "Associators of {Win32_Directory.Name='C:\\Windows'} Where AssocClass = Win32_Subdirectory "
      "ResultRole = PartComponent";
  auto rows = Query(*c, q);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].ClassName(), "Win32_Directory");
  EXPECT_EQ(Text(rows[0], "Name"), "c:\\windows\\$ntuninstallkb123456$");
  EXPECT_EQ(Text(rows[1], "Name"), "c:\\windows\\system32");

  auto parent = Query(*c,
                      "Associators of {Win32_Directory.Name=\"c:\\\\windows\\\\system32\"} Where "
                      "AssocClass = Win32_Subdirectory ResultRole = GroupComponent");
  ASSERT_EQ(parent.size(), 1u);
  EXPECT_EQ(Text(parent[0], "Name"), "c:\\windows");
  EXPECT_EQ(Text(Query(*c, "Associators of {Win32_Directory.Name='C:\\Windows'} Where ResultRole = GroupComponent")[0],
                 "Name"),
            "c:\\");
  Query(*c, "Associators of {Win32_Directory.Name='C:\\Nowhere'} Where ResultRole = PartComponent", kWbemNotFound);
}

TEST_F(SimWmiTest, EventLogsAreCleared) {
  for (const char* name : {"Application", "System"}) {
    WmiObject o;
    o.Put("LogfileName", std::string(name));
    o.Put("Name", "C:\\Windows\\System32\\Winevt\\Logs\\" + std::string(name) + ".evtx");
    o.Put("NumberOfRecords", std::int64_t{120});
    wmi.Table("Win32_NTEventLogFile").push_back(o);
  }
  auto c = Cimv2();
  auto logs = Query(*c, "Select * from Win32_NTEventLogFile");
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[1].Path(), "Win32_NTEventLogFile.Name=\"C:\\\\Windows\\\\System32\\\\Winevt\\\\Logs\\\\System.evtx\"");
  EXPECT_EQ(Call(*c, logs[1].Path(), "ClearEventLog", {}).Get("ReturnValue"), WmiValue(std::int64_t{0}));
  ASSERT_EQ(wmi.ClearedLogs().size(), 1u);
  EXPECT_EQ(wmi.ClearedLogs()[0].logFileName, "System");
  logs = Query(*c, "Select * from Win32_NTEventLogFile");
  EXPECT_EQ(Text(logs[0], "NumberOfRecords"), "120");
  EXPECT_EQ(Text(logs[1], "NumberOfRecords"), "0");
  Call(*c, "Win32_NTEventLogFile.Name=\"C:\\\\none.evtx\"", "ClearEventLog", {}, kWbemNotFound);
}

TEST_F(SimWmiTest, RestorePointsAreListedAndCreated) {
  wmi.AddRestorePoint({"Installed Windows Update", 18, 100, 4, "20080601120000.000000-000"});
  wmi.SetNow("20080702090000.000000-000");
  auto sr = Connect("winmgmts:{impersonationLevel=impersonate}!root/default:SystemRestore");
  WmiObject out = Call(*sr, "", "CreateRestorePoint",
                       {{"Description", std::string("Brisktune settings change")},
                        {"RestorePointType", std::int64_t{12}},
                        {"EventType", std::int64_t{100}}});
  EXPECT_EQ(out.Get("ReturnValue"), WmiValue(std::int64_t{0}));
  Call(*sr, "SystemRestore", "CreateRestorePoint", {{"Description", std::string("x")}}, kWbemInvalidParameter);

  ASSERT_EQ(wmi.CreatedRestorePoints().size(), 1u);
  EXPECT_EQ(wmi.CreatedRestorePoints()[0].sequence, 5);
  auto ns = Connect("winmgmts:{impersonationLevel=impersonate}!root/default");
  std::vector<WmiObject> points;
  ASSERT_EQ(ns->InstancesOf("SystemRestore", &points), kS_OK);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(Text(points[0], "Description"), "Installed Windows Update");
  EXPECT_EQ(Text(points[1], "Description"), "Brisktune settings change");
  EXPECT_EQ(Text(points[1], "RestorePointType"), "12");
  EXPECT_EQ(Text(points[1], "SequenceNumber"), "5");
  EXPECT_EQ(Text(points[1], "CreationTime"), "20080702090000.000000-000");
}

TEST_F(SimWmiTest, RegistryProviderUsesThe64BitView) {
  const std::string cv = "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  ASSERT_EQ(reg.SetValuePath(cv, "SystemRoot", Sz("C:\\Windows")), kOk);
  ASSERT_EQ(reg.SetValuePath("HKLM\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows NT\\CurrentVersion", "SystemRoot",
                             Sz("wrong view")), kOk);
  ASSERT_EQ(reg.SetValuePath(cv, "CurrentMajorVersionNumber", RegValue{kRegDword, {6, 0, 0, 0}}), kOk);
  const std::string un = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
  ASSERT_EQ(reg.CreateKeyPath(un + "\\KB123456"), kOk);
  ASSERT_EQ(reg.CreateKeyPath(un + "\\App\\Child"), kOk);

  auto p = Connect("winmgmts:{impersonationLevel=impersonate}!\\\\.\\root\\default:StdRegProv");
  const std::int64_t hklm = 0x80000002;
  const std::string sub = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  WmiObject out = Call(*p, "StdRegProv", "GetStringValue",
                       {{"hDefKey", hklm}, {"sSubKeyName", sub}, {"sValueName", std::string("SystemRoot")}});
  EXPECT_EQ(out.Get("ReturnValue"), WmiValue(std::int64_t{0}));
  EXPECT_EQ(out.Get("sValue"), WmiValue(std::string("C:\\Windows")));
  // A script's signed spelling of the same hive number.
  out = Call(*p, "", "GetStringValue",
             {{"hDefKey", std::int64_t{-2147483646}}, {"sSubKeyName", sub}, {"sValueName", std::string("SystemRoot")}});
  EXPECT_EQ(out.Get("sValue"), WmiValue(std::string("C:\\Windows")));
  out = Call(*p, "", "GetStringValue", {{"hDefKey", hklm}, {"sSubKeyName", sub}, {"sValueName", std::string("None")}});
  EXPECT_EQ(out.Get("ReturnValue"), WmiValue(std::int64_t{2}));
  EXPECT_EQ(out.Get("sValue"), WmiValue(WmiNull{}));
  out = Call(*p, "", "GetStringValue",
             {{"hDefKey", hklm}, {"sSubKeyName", sub}, {"sValueName", std::string("CurrentMajorVersionNumber")}});
  EXPECT_EQ(out.Get("ReturnValue"), WmiValue(std::int64_t{0x80041005}));

  out = Call(*p, "", "EnumKey", {{"hDefKey", hklm}, {"sSubKeyName", std::string(un.substr(5))}});
  EXPECT_EQ(out.Get("ReturnValue"), WmiValue(std::int64_t{0}));
  EXPECT_EQ(out.Get("sNames"), WmiValue(WmiTexts{"App", "KB123456"}));
  out = Call(*p, "", "EnumKey", {{"hDefKey", hklm}, {"sSubKeyName", std::string(un.substr(5)) + "\\KB123456"}});
  EXPECT_EQ(out.Get("sNames"), WmiValue(WmiNull{}));  // no subkeys: no array at all
  out = Call(*p, "", "EnumKey", {{"hDefKey", hklm}, {"sSubKeyName", std::string("SOFTWARE\\Nothing")}});
  EXPECT_EQ(out.Get("ReturnValue"), WmiValue(std::int64_t{2}));

  out = Call(*p, "", "DeleteKey", {{"hDefKey", hklm}, {"sSubKeyName", std::string(un.substr(5)) + "\\App"}});
  EXPECT_EQ(out.Get("ReturnValue"), WmiValue(std::int64_t{kAccessDenied}));  // it has a subkey
  out = Call(*p, "", "DeleteKey", {{"hDefKey", hklm}, {"sSubKeyName", std::string(un.substr(5)) + "\\KB123456"}});
  EXPECT_EQ(out.Get("ReturnValue"), WmiValue(std::int64_t{0}));
  EXPECT_FALSE(reg.KeyExists(un + "\\KB123456"));
  EXPECT_TRUE(reg.KeyExists(un + "\\App"));

  out = Call(*p, "", "SetBinaryValue",
             {{"hDefKey", std::int64_t{0x80000001}}, {"sSubKeyName", std::string("Control Panel\\Desktop")},
              {"sValueName", std::string("UserPreferencesMask")}, {"uValue", WmiBytes{0x90, 0x12, 0x03, 0x80}}});
  EXPECT_EQ(out.Get("ReturnValue"), WmiValue(std::int64_t{2}));  // the key is not there
  ASSERT_EQ(reg.CreateKeyPath("HKCU\\Control Panel\\Desktop"), kOk);
  out = Call(*p, "", "SetBinaryValue",
             {{"hDefKey", std::int64_t{0x80000001}}, {"sSubKeyName", std::string("Control Panel\\Desktop")},
              {"sValueName", std::string("UserPreferencesMask")}, {"uValue", WmiBytes{0x90, 0x12, 0x03, 0x80}}});
  EXPECT_EQ(out.Get("ReturnValue"), WmiValue(std::int64_t{0}));
  EXPECT_EQ(reg.GetValuePath("HKCU\\Control Panel\\Desktop", "UserPreferencesMask"),
            (RegValue{kRegBinary, {0x90, 0x12, 0x03, 0x80}}));
}

TEST_F(SimWmiTest, MissingClassesAndMethodsAreReportedAndFailuresInjected) {
  wmi.Table("Win32_Processor").push_back(WmiObject{});
  auto cim = Cimv2();
  auto def = Connect("winmgmts:\\\\.\\root\\default");
  WmiObject out;
  EXPECT_EQ(cim->ExecMethod("Win32_Nothing", "Go", {}, &out), kWbemInvalidClass);
  EXPECT_EQ(def->ExecMethod("Win32_Service.Name=\"x\"", "Change", {}, &out), kWbemInvalidClass);
  EXPECT_EQ(def->ExecMethod("", "Go", {}, &out), kWbemInvalidClass);
  EXPECT_EQ(def->ExecMethod("StdRegProv", "Reformat", {}, &out), kWbemInvalidMethod);
  EXPECT_EQ(def->ExecMethod("SystemRestore", "Restore", {}, &out), kWbemInvalidMethod);
  EXPECT_EQ(cim->ExecMethod("Win32_Processor", "Reset", {}, &out), kWbemInvalidMethod);
  EXPECT_EQ(cim->ExecMethod("Win32_Service.Name=", "Change", {}, &out), static_cast<HResult>(0x8004103A));

  const WmiArgs rp{{"Description", std::string("x")}, {"RestorePointType", std::int64_t{12}},
                   {"EventType", std::int64_t{100}}};
  wmi.FailMethod("CreateRestorePoint", kServiceDisabledHr);
  EXPECT_EQ(def->ExecMethod("SystemRestore", "CreateRestorePoint", rp, &out), kServiceDisabledHr);
  EXPECT_TRUE(wmi.CreatedRestorePoints().empty());
  wmi.FailMethod("*", kE_Fail);
  EXPECT_EQ(def->ExecMethod("StdRegProv", "EnumKey", {}, &out), kE_Fail);

  wmi.SetUnavailable(true);
  std::vector<WmiObject> rows;
  EXPECT_EQ(cim->ExecQuery("Select * from Win32_Processor", &rows), kRpcServerUnavailable);
}

// Each class has one provider; the machine's own classes answer before the image's rows.
TEST_F(SimWmiTest, EachClassIsAnsweredByItsOwnProvider) {
  WmiObject fake("Win32_Service");
  fake.Put("Name", std::string("Planted"));
  wmi.Table("Win32_Service").push_back(fake);
  WmiObject cpu("Win32_Processor");
  cpu.Put("Name", std::string("CPU"));
  wmi.Table("Win32_Processor").push_back(cpu);
  auto c = Cimv2();
  auto svc = Query(*c, "Select * from Win32_Service");
  ASSERT_EQ(svc.size(), 1u);
  EXPECT_EQ(Text(svc[0], "Name"), "winmgmt") << "the machine's services, not rows of the image";
  EXPECT_EQ(Query(*c, "Select * from win32_processor").size(), 1u);
  Call(*c, "Win32_Processor.Name=\"CPU\"", "Reset", {}, kWbemInvalidMethod);
  // The image's rows are classes of root\cimv2 only.
  auto def = Connect("winmgmts:\\\\.\\root\\default");
  EXPECT_TRUE(Query(*def, "Select * from Win32_Processor").empty());
  Call(*def, "Win32_Processor", "Reset", {}, kWbemInvalidClass);
  // The event log's method is there without rows; a connection to the class needs rows.
  Call(*c, "Win32_NTEventLogFile.Name=\"x\"", "ClearEventLog", {}, kWbemNotFound);
  std::unique_ptr<WmiConnection> bound;
  EXPECT_EQ(wmi.Connect("winmgmts:\\\\.\\root\\cimv2:Win32_NTEventLogFile", &bound), kWbemInvalidClass);
}

}  // namespace
}  // namespace bt::sim
