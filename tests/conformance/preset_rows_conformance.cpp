// The preset row runner against the Service Control Manager: a small table naming the
// test's own services, read back through the manager. (A real preset names the
// machine's own services, which a test must not reconfigure.)
#include "backend.h"
#include "platform/service_control.h"
#include "services/presets.h"

namespace bt::conformance {
namespace {

using services::PresetMode;
using services::PresetRow;

TEST(PresetRows, StartTypesReadBackThroughTheManager) {
  Backend b;
  Services& svc = b.machine().services;
  const std::string name = b.InstallTestService();  // demand start, stopped
  const std::string missing = "BrisktuneConf_NotInstalled";

  struct Case {
    const char* what;
    std::vector<PresetRow> rows;
    bool sharing;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {"a service missing before it is skipped",
       {{missing, PresetMode::Manual, PresetMode::Manual}, {name, PresetMode::Automatic, PresetMode::Automatic}},
       true, kStartAuto},
      {"sharing answered Yes", {{name, PresetMode::Manual, PresetMode::Disabled}}, true, kStartManual},
      {"sharing answered No", {{name, PresetMode::Manual, PresetMode::Disabled}}, false, kStartDisabled},
      {"left alone", {{name, PresetMode::Unchanged, PresetMode::Unchanged}}, true, kStartDisabled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServiceControl sc(svc);
    std::size_t steps = 0;
    services::RunPresetRows(sc, c.rows, c.sharing, [&steps] {
      ++steps;
      return true;
    });
    EXPECT_EQ(steps, c.rows.size());
    ServiceStatus st;
    ASSERT_EQ(svc.Query(name, &st), kOk);
    EXPECT_EQ(st.startType, c.expected);
    EXPECT_EQ(st.state, RunState::Stopped) << "a preset never starts a service";
    sc.ServiceName = name;
    EXPECT_EQ(sc.QueryService(), c.expected == kStartDisabled ? "Disabled" : "Stopped");
  }
}

}  // namespace
}  // namespace bt::conformance
