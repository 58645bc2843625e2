// A dry run over the overlay leaves the machine as it was, files, firewall, restore points
// and logs included: for every settings page (its recommended pattern, every box set,
// every box cleared), every service preset and a whole auto-tuner run, on both images.
// That the plan equals what apply then does is proved on both backends (the conformance
// tests' PlanUndo).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../common/program_actions.h"
#include "platform/sim/sim_machine.h"
#include "platform/text.h"
#include "platform/tree_walk.h"

namespace bt {
namespace {

std::unique_ptr<sim::SimMachine> Image(const std::string& name) {
  auto loaded = sim::LoadMachineImage(std::string(BT_MACHINES_DIR) + "/" + name);
  if (auto* error = std::get_if<sim::ImageError>(&loaded)) throw std::runtime_error(error->ToString());
  return std::move(std::get<std::unique_ptr<sim::SimMachine>>(loaded));
}

// Everything of a simulated machine an action could change, as text.
std::string Dump(sim::SimMachine& m) {
  std::ostringstream out;
  std::function<void(const std::string&)> key = [&](const std::string& path) {
    out << "[" << path << "]\n";
    for (const auto& v : m.registry.Values(path)) out << FormatRegValue(v.name, v.value);
    for (const auto& sub : m.registry.SubKeyNames(path)) key(path + "\\" + sub);
  };
  for (const char* hive : {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_USERS"}) key(hive);
  std::vector<ServiceStatus> services;
  EXPECT_EQ(m.services.List(&services), kOk);
  for (const auto& s : services) out << "service " << s.name << " " << s.startType << " " << static_cast<int>(s.state) << "\n";
  for (const DriveInfo& d : m.files.Drives()) {
    WalkTree(m.files, std::string{d.letter, ':'}, [&](const WalkItem& it) {
      out << it.path << " " << it.entry.attributes << " " << it.entry.size << " " << it.entry.lastWriteTime;
      std::string bytes;
      if (!it.entry.IsDirectory() && m.files.ReadFile(it.path, &bytes) == kOk) out << " " << bytes;
      out << "\n";
      return WalkAction::Continue;
    });
  }
  for (const auto& a : m.firewall.apps) out << "firewall " << a.path << " " << a.name << " " << a.enabled << "\n";
  out << "restore points " << m.wmi.RestorePoints().size() << ", logs cleared " << m.wmi.ClearedLogs().size()
      << ", commands " << m.shell.Commands().size() << ", recycled " << m.files.RecycleBin().size() << "\n";
  return out.str();
}

TEST(OverlayPlan, APlanOfEveryActionLeavesTheMachineAsItWas) {
  for (const std::string image : {"vista-x86", "vista-x64"}) {
    auto planned = Image(image);
    const RegistryLayout layout{planned->Host64Bit(), true};
    const std::vector<test::ProgramAction> actions = test::ProgramActions(planned->machine(), layout);
    ASSERT_GT(actions.size(), 20u) << image;
    const std::string before = Dump(*planned);
    for (const test::ProgramAction& a : actions) {
      SCOPED_TRACE(image + ": " + a.name);
      {
        test::ProgramRun dry(planned->machine(), layout, true);
        a.run(dry);
        if (a.changes) {
          EXPECT_FALSE(dry.Changes().empty());
        }
      }
      EXPECT_EQ(Dump(*planned), before) << "the plan reached the machine";
    }
  }
}

}  // namespace
}  // namespace bt
