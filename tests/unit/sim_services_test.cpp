#include "platform/sim/sim_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"

namespace bt::sim {
namespace {

constexpr const char* kServices = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\";

RegValue Dword(std::uint32_t v) {
  return RegValue{kRegDword, {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                              static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)}};
}

// A service written into the registry the way an image writes it.
void Write(SimRegistry& reg, const std::string& name, std::uint32_t start, std::uint32_t type,
           const char* display = nullptr) {
  ASSERT_EQ(reg.SetValuePath(kServices + name, "Start", Dword(start)), kOk);
  ASSERT_EQ(reg.SetValuePath(kServices + name, "Type", Dword(type)), kOk);
  if (display) {
    ASSERT_EQ(reg.SetValuePath(kServices + name, "DisplayName", RegValue{kRegSz, ToRegSz(display)}), kOk);
  }
}

TEST(SimServices, QueryReadsTheRegistry) {
  SimRegistry reg(false);
  SimServices svc(reg);
  Write(reg, "Spooler", kStartAuto, 0x110, "Print Spooler");
  Write(reg, "Tcpip", kStartBoot, 1);
  ASSERT_EQ(reg.CreateKeyPath(std::string(kServices) + "NotAService"), kOk);  // no Start value
  svc.SetRunning("SPOOLER", true);

  ServiceStatus st;
  ASSERT_EQ(svc.Query("spooler", &st), kOk);
  EXPECT_EQ(st.name, "Spooler");
  EXPECT_EQ(st.displayName, "Print Spooler");
  EXPECT_EQ(st.startType, kStartAuto);
  EXPECT_EQ(st.state, RunState::Running);
  EXPECT_FALSE(st.isDriver);
  ASSERT_EQ(svc.Query("Tcpip", &st), kOk);
  EXPECT_TRUE(st.isDriver);
  EXPECT_EQ(st.displayName, "Tcpip");
  EXPECT_EQ(st.state, RunState::Stopped);

  ServiceStatus untouched;
  untouched.name = "keep";
  EXPECT_EQ(svc.Query("NotAService", &untouched), kServiceDoesNotExist);
  EXPECT_EQ(svc.Query("Missing", &untouched), kServiceDoesNotExist);
  EXPECT_EQ(svc.Query("", &untouched), kServiceDoesNotExist);
  EXPECT_EQ(svc.Query("Spooler\\..", &untouched), kServiceDoesNotExist);
  EXPECT_EQ(untouched.name, "keep");

  // A start type changed in the registry shows at once.
  ASSERT_EQ(reg.SetValuePath(std::string(kServices) + "Spooler", "Start", Dword(kStartDisabled)), kOk);
  ASSERT_EQ(svc.Query("Spooler", &st), kOk);
  EXPECT_EQ(st.startType, kStartDisabled);
}

enum class Op { Start, Stop, SetAuto, SetDisabled, SetBoot };

struct TransitionCase {
  const char* label;
  std::uint32_t start;
  bool running;
  Op op;
  Status status;
  bool runningAfter;
  std::uint32_t startAfter;
};

TEST(SimServices, StartStopAndStartTypes) {
  const TransitionCase cases[] = {
      {"start a stopped manual service", kStartManual, false, Op::Start, kOk, true, kStartManual},
      {"start a running service", kStartAuto, true, Op::Start, kServiceAlreadyRunning, true, kStartAuto},
      {"start a disabled service", kStartDisabled, false, Op::Start, kServiceDisabled, false, kStartDisabled},
      {"stop a running service", kStartAuto, true, Op::Stop, kOk, false, kStartAuto},
      {"stop a stopped service", kStartManual, false, Op::Stop, kServiceNotActive, false, kStartManual},
      {"stop a running disabled service", kStartDisabled, true, Op::Stop, kOk, false, kStartDisabled},
      {"disable leaves it running", kStartAuto, true, Op::SetDisabled, kOk, true, kStartDisabled},
      {"automatic leaves it stopped", kStartDisabled, false, Op::SetAuto, kOk, false, kStartAuto},
      {"boot start is for drivers", kStartManual, false, Op::SetBoot, kInvalidParameter, false, kStartManual},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    SimRegistry reg(true);
    SimServices svc(reg);
    svc.Install("Svc", "A Service", c.start, c.running);
    Status s = kOk;
    switch (c.op) {
      case Op::Start: s = svc.Start("svc"); break;
      case Op::Stop: s = svc.Stop("SVC"); break;
      case Op::SetAuto: s = svc.SetStartType("Svc", kStartAuto); break;
      case Op::SetDisabled: s = svc.SetStartType("Svc", kStartDisabled); break;
      case Op::SetBoot: s = svc.SetStartType("Svc", kStartBoot); break;
    }
    EXPECT_EQ(s, c.status);
    ServiceStatus st;
    ASSERT_EQ(svc.Query("Svc", &st), kOk);
    EXPECT_EQ(st.state == RunState::Running, c.runningAfter);
    EXPECT_EQ(st.startType, c.startAfter);
    EXPECT_EQ(reg.GetValuePath(std::string(kServices) + "Svc", "Start"), Dword(c.startAfter));
  }
}

TEST(SimServices, MissingServicesAndRefusals) {
  SimRegistry reg(false);
  SimServices svc(reg);
  EXPECT_EQ(svc.Start("Nope"), kServiceDoesNotExist);
  EXPECT_EQ(svc.Stop("Nope"), kServiceDoesNotExist);
  EXPECT_EQ(svc.SetStartType("Nope", kStartManual), kServiceDoesNotExist);
  EXPECT_FALSE(reg.KeyExists(std::string(kServices) + "Nope"));  // never made by a failed call

  svc.Install("wuauserv", "Windows Update", kStartAuto, true);
  svc.Refuse("WUAUSERV", SimServices::Call::Stop);
  EXPECT_EQ(svc.Stop("wuauserv"), kAccessDenied);
  EXPECT_EQ(svc.SetStartType("wuauserv", kStartManual), kOk);  // only the named call is refused
  svc.Refuse("wuauserv", SimServices::Call::Config);
  EXPECT_EQ(svc.SetStartType("wuauserv", kStartDisabled), kAccessDenied);
  ServiceStatus st;
  ASSERT_EQ(svc.Query("wuauserv", &st), kOk);
  EXPECT_EQ(st.startType, kStartManual);
  EXPECT_EQ(st.state, RunState::Running);

  svc.RefuseManager();
  std::vector<ServiceStatus> list;
  EXPECT_EQ(svc.Query("wuauserv", &st), kAccessDenied);
  EXPECT_EQ(svc.Start("wuauserv"), kAccessDenied);
  EXPECT_EQ(svc.List(&list), kAccessDenied);
}

TEST(SimServices, ListHasServicesOnlyInNameOrder) {
  SimRegistry reg(false);
  SimServices svc(reg);
  Write(reg, "wuauserv", kStartAuto, 0x20);
  Write(reg, "Tcpip", kStartBoot, 1);
  Write(reg, "AudioSrv", kStartAuto, 0x10);
  Write(reg, "_odd", kStartManual, 0x10);
  Write(reg, "BITS", kStartManual, 0x20);
  svc.Install("appinfo", "Application Information", kStartManual, true);
  svc.Remove("BITS");
  std::vector<ServiceStatus> list;
  ASSERT_EQ(svc.List(&list), kOk);
  std::vector<std::string> names;
  for (const auto& s : list) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string>{"_odd", "appinfo", "AudioSrv", "wuauserv"}));
  EXPECT_EQ(list[1].state, RunState::Running);
  ServiceStatus st;
  EXPECT_EQ(svc.Query("BITS", &st), kServiceDoesNotExist);
}

}  // namespace
}  // namespace bt::sim
