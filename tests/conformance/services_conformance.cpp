// The Service Control Manager, with a service of the test's own.
#include <chrono>
#include <thread>

#include "backend.h"
#include "platform/text.h"

namespace bt::conformance {
namespace {

// The trailing backslash lets a service name be appended directly.
const std::string kServicesKey = "SYSTEM\\CurrentControlSet\\Services\\";

// A real service passes through the pending states; wait for the settled one.
RunState WaitWhilePending(Services& svc, const std::string& name) {
  ServiceStatus st;
  for (int i = 0; i < 200; ++i) {
    if (svc.Query(name, &st) != kOk) return RunState::Stopped;
    if (st.state != RunState::StartPending && st.state != RunState::StopPending) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return st.state;
}

std::uint32_t StartValueInRegistry(Registry& reg, const std::string& name) {
  RegKey key;
  // 99 and 98 separate a missing key from a missing or malformed Start value, so either one shows
  // up as a mismatch against the expected type.
  if (OpenKey(reg, ToRaw(Hive::LocalMachine), kServicesKey + name, kKeyQueryValue, &key) != kOk) return 99;
  RegValue v;
  if (reg.QueryValue(key.get(), "Start", &v) != kOk || v.type != kRegDword || v.data.size() != 4) return 98;
  // Little-endian: the bytes 03 00 00 00 give 3. The top byte is cast before its shift, so the
  // result is built as an unsigned value.
  return v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<std::uint32_t>(v.data[3]) << 24);
}

TEST(Services, QueryGivesTheStoredNameAndState) {
  Backend b;
  Services& svc = b.machine().services;
  const std::string name = b.InstallTestService();
  ServiceStatus st;
  // The query uses the folded name, yet st.name must come back as the name that was installed.
  ASSERT_EQ(svc.Query(FoldCase(name), &st), kOk) << "names ignore case";
  EXPECT_EQ(st.name, name);
  // The display name is the fixed prefix plus whatever follows "BrisktuneConf_" in the service
  // name.
  EXPECT_EQ(st.displayName, "Brisktune Conformance " + name.substr(std::string("BrisktuneConf_").size()));
  EXPECT_EQ(st.startType, kStartManual);
  EXPECT_EQ(st.state, RunState::Stopped);
  EXPECT_FALSE(st.isDriver);
}

TEST(Services, StartTypeChangedThroughTheManagerIsTheRegistryStartValue) {
  Backend b;
  Services& svc = b.machine().services;
  const std::string name = b.InstallTestService();
  // Each start type is checked twice: once through the manager's own query and once through the
  // Start value in the registry.
  for (std::uint32_t type : {kStartDisabled, kStartAuto, kStartManual}) {
    SCOPED_TRACE(testing::Message() << "start type " << type);
    ASSERT_EQ(svc.SetStartType(name, type), kOk);
    ServiceStatus st;
    ASSERT_EQ(svc.Query(name, &st), kOk);
    EXPECT_EQ(st.startType, type);
    EXPECT_EQ(StartValueInRegistry(b.machine().registry, name), type);
    EXPECT_EQ(st.state, RunState::Stopped) << "a start type alone never starts a service";
  }
}

TEST(Services, StartAndStopWithTheirRefusals) {
  Backend b;
  Services& svc = b.machine().services;
  const std::string name = b.InstallTestService();

  // The steps depend on each other: Start is refused while disabled, Stop is refused while the
  // service is not running, and a second Start is refused while it runs.
  ASSERT_EQ(svc.SetStartType(name, kStartDisabled), kOk);
  EXPECT_EQ(svc.Start(name), kServiceDisabled);
  ASSERT_EQ(svc.SetStartType(name, kStartManual), kOk);
  EXPECT_EQ(svc.Stop(name), kServiceNotActive);

  ASSERT_EQ(svc.Start(name), kOk);
  EXPECT_EQ(WaitWhilePending(svc, name), RunState::Running);
  EXPECT_EQ(svc.Start(name), kServiceAlreadyRunning);

  ASSERT_EQ(svc.Stop(name), kOk);
  EXPECT_EQ(WaitWhilePending(svc, name), RunState::Stopped);
}

TEST(Services, MissingServiceIs1060Everywhere) {
  Backend b;
  Services& svc = b.machine().services;
  ServiceStatus st;
  st.name = "untouched";
  // A failed query must leave the status it was given unchanged.
  EXPECT_EQ(svc.Query("BrisktuneNoSuchService", &st), kServiceDoesNotExist);
  EXPECT_EQ(st.name, "untouched");
  EXPECT_EQ(svc.SetStartType("BrisktuneNoSuchService", kStartManual), kServiceDoesNotExist);
  EXPECT_EQ(svc.Start("BrisktuneNoSuchService"), kServiceDoesNotExist);
  EXPECT_EQ(svc.Stop("BrisktuneNoSuchService"), kServiceDoesNotExist);
}

TEST(Services, ListHoldsEveryServiceWithItsStartType) {
  Backend b;
  Services& svc = b.machine().services;
  const std::string name = b.InstallTestService();
  ASSERT_EQ(svc.SetStartType(name, kStartDisabled), kOk);
  std::vector<ServiceStatus> all;
  ASSERT_EQ(svc.List(&all), kOk);
  int found = 0;
  // No entry may be a driver, and the test service must appear exactly once, carrying the start
  // type set just before.
  for (const auto& st : all) {
    EXPECT_FALSE(st.isDriver) << st.name;
    if (st.name == name) {
      ++found;
      EXPECT_EQ(st.startType, kStartDisabled);
      EXPECT_EQ(st.state, RunState::Stopped);
    }
  }
  EXPECT_EQ(found, 1);
}

}  // namespace
}  // namespace bt::conformance
