// WMI methods over the overlay, where the simulated machine runs what Wine cannot: a
// service's start mode is kept and shown by later queries, and the methods the overlay
// does not carry out are answered, reported and leave the machine alone.
#include <gtest/gtest.h>

#include <memory>

#include "platform/overlay.h"
#include "platform/sim/sim_machine.h"

namespace bt {
namespace {

// The impersonating cimv2 moniker, used both for the service query and for the Change and
// ClearEventLog calls.
constexpr const char* kCimv2 = "winmgmts:{impersonationLevel=impersonate}!\\\\.\\root\\cimv2";

std::unique_ptr<WmiConnection> Connect(Wmi& wmi, const char* moniker) {
  std::unique_ptr<WmiConnection> c;
  EXPECT_EQ(wmi.Connect(moniker, &c), kS_OK) << moniker;
  return c;
}

// Quotes the name into a WQL WHERE clause and returns nullopt unless exactly one row matches.
std::optional<WmiValue> ServiceProperty(Wmi& wmi, const char* name, const char* property) {
  std::vector<WmiObject> rows;
  EXPECT_EQ(Connect(wmi, kCimv2)->ExecQuery(std::string("SELECT * FROM Win32_Service WHERE Name='") + name + "'", &rows),
            kS_OK);
  if (rows.size() != 1) return std::nullopt;
  return rows.front().Get(property);
}

// Spooler starts as auto and running, and one event log row is added so that ClearEventLog has an
// object to target.
TEST(OverlayWmi, ServiceChangeIsKeptAndQueriedAndOtherMethodsAreReportedNotRun) {
  sim::SimMachine m(false);
  m.services.Install("Spooler", "Print Spooler", kStartAuto, true);
  m.wmi.Table("Win32_NTEventLogFile").push_back([] {
    WmiObject row("Win32_NTEventLogFile");
    row.Put("LogfileName", std::string("Application"));
    row.Put("NumberOfRecords", std::int64_t{12});
    return row;
  }());
  // Every call below goes through overlay.machine(); m itself is only read at the end to show it
  // was left alone.
  MachineOverlay overlay(m.machine(), RegistryLayout{false, true});
  Wmi& wmi = overlay.machine().wmi;

  WmiObject out;
  ASSERT_EQ(Connect(wmi, kCimv2)->ExecMethod("Win32_Service.Name=\"Spooler\"", "Change",
                                              {{"StartMode", std::string("Disabled")}}, &out),
            kS_OK);
  EXPECT_EQ(out.Get("ReturnValue"), std::optional<WmiValue>(std::int64_t{0}));
  // A later query through the overlay must already show the new start mode.
  EXPECT_EQ(ServiceProperty(wmi, "Spooler", "StartMode"), std::optional<WmiValue>(std::string("Disabled")));
  ServiceStatus st;
  // The lowercase name must still find the service, and the overlay's copy must hold the new start
  // type.
  ASSERT_EQ(overlay.machine().services.Query("spooler", &st), kOk);
  EXPECT_EQ(st.startType, kStartDisabled);
  ASSERT_EQ(Connect(wmi, kCimv2)->ExecMethod("Win32_Service.Name=\"Spooler\"", "Change",
                                              {{"StartMode", std::string("Boot")}}, &out),
            kS_OK);
  // The method call itself succeeds with S_OK, but ReturnValue 21 refuses the Boot mode for a
  // service.
  EXPECT_EQ(out.Get("ReturnValue"), std::optional<WmiValue>(std::int64_t{21})) << "boot start is for drivers";

  ASSERT_EQ(Connect(wmi, kCimv2)->ExecMethod("Win32_NTEventLogFile.LogfileName=\"Application\"", "ClearEventLog", {}, &out),
            kS_OK);
  EXPECT_EQ(out.Get("ReturnValue"), std::optional<WmiValue>(std::int64_t{0}));
  ASSERT_EQ(Connect(wmi, "winmgmts:{impersonationLevel=impersonate}!root/default:SystemRestore")
                ->ExecMethod("SystemRestore", "CreateRestorePoint",
                             {{"Description", std::string("x")}, {"RestorePointType", std::int64_t{0}},
                              {"EventType", std::int64_t{100}}},
                             &out),
            kS_OK);
  // Both unmodelled methods are recorded in call order, each with its object path, while their
  // ReturnValues still answer the caller.
  EXPECT_EQ(overlay.NotModelled(),
            (std::vector<std::string>{"not run: WMI ClearEventLog on Win32_NTEventLogFile.LogfileName=\"Application\"",
                                      "not run: WMI CreateRestorePoint on SystemRestore"}));

  // The machine beneath: as it was.
  ASSERT_EQ(m.services.Query("Spooler", &st), kOk);
  // Beneath the overlay, Spooler is still auto, and no log was cleared and no restore point
  // created.
  EXPECT_EQ(st.startType, kStartAuto);
  EXPECT_TRUE(m.wmi.ClearedLogs().empty());
  EXPECT_TRUE(m.wmi.CreatedRestorePoints().empty());
}

}  // namespace
}  // namespace bt
