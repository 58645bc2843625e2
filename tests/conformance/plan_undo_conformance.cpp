// For every settings page (recommended pattern, every box set, every box cleared), every
// service preset and a whole auto-tuner run: the plan over an overlay of the machine lists,
// record for record, what applying the action then does, and undoing the applied change
// set (running states too) leaves the registry, the services and the startup entries as
// they were. On the simulated machine both images run; in the Windows build, the real one.
#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "../common/program_actions.h"
#include "backend.h"
#include "platform/change_text.h"
#include "platform/undo.h"

#if !defined(BT_BACKEND_WIN32)
#include "platform/sim/sim_machine.h"
#endif

namespace bt::conformance {
namespace {

bool IsBinaryWrite(const ChangeRecord& r) {
  const auto* call = std::get_if<WmiMethodChange>(&r);
  return call != nullptr && call->objectPath == "StdRegProv" && call->method == "SetBinaryValue";
}

// The changes as text. Wine's StdRegProv has no SetBinaryValue, which the overlay's
// provider has (as Windows' has): unless the marked cases are asked to run, a call that
// failed with Wine's answer is taken as the write it is on Windows, so that the rest of
// the plan is still compared with the apply.
std::vector<std::string> Texts(const std::vector<ChangeRecord>& records) {
  const bool wineGap = RunningOnWine() && !RunWineTodos();
  std::vector<std::string> out;
  for (const ChangeRecord& r : records) {
    if (wineGap && IsBinaryWrite(r) && std::get<WmiMethodChange>(r).result == kWbemInvalidMethod) {
      WmiMethodChange asOnWindows = std::get<WmiMethodChange>(r);
      asOnWindows.result = kS_OK;
      out.push_back(ChangeText(asOnWindows));
    } else {
      out.push_back(ChangeText(r));
    }
  }
  return out;
}

void PlanApplyUndoEveryAction(Machine& m, const RegistryLayout& layout) {
  const std::vector<test::ProgramAction> actions = test::ProgramActions(m, layout);
  ASSERT_GT(actions.size(), 20u);
  std::optional<HResult> binaryWrite;  // how the machine answered the last one
  for (const test::ProgramAction& a : actions) {
    SCOPED_TRACE(a.name);
    // Started first, so that what the start writes is the machine the plan sees.
    test::ProgramRun apply(m, layout, false);
    const test::MachineSnapshot unplanned = test::Snapshot(m, layout, {});
    std::vector<ChangeRecord> plan;
    {
      test::ProgramRun dry(m, layout, true);
      a.run(dry);
      plan = dry.Records();
    }
    {
      SCOPED_TRACE("the plan reached the machine");
      test::ExpectSame(unplanned, test::Snapshot(m, layout, {}));
    }
    const test::MachineSnapshot before = test::Snapshot(m, layout, plan);
    a.run(apply);
    const JournalSet done{ChangeSet{}, apply.Records()};
    EXPECT_EQ(test::FirstDifference(Texts(plan), Texts(done.records)), "");
    for (const ChangeRecord& r : done.records)
      if (IsBinaryWrite(r)) binaryWrite = std::get<WmiMethodChange>(r).result;
    if (a.changes) {
      EXPECT_FALSE(plan.empty());
    }
    UndoOptions options;
    options.withRunningState = true;
    const UndoReport report = UndoSets(std::span(&done, 1), m, layout, options);
    for (const UndoItem& i : report.items)
      EXPECT_TRUE(i.outcome != UndoOutcome::ChangedSince && i.outcome != UndoOutcome::Failed)
          << i.change << ": " << i.note;
    test::ExpectSame(before, test::Snapshot(m, layout, plan));
  }
  // The settings pages write binary data through the registry provider.
  ASSERT_TRUE(binaryWrite.has_value());
  WINE_TODO(*binaryWrite, kWbemInvalidMethod,
            "StdRegProv has no SetBinaryValue: the rest of each plan equals its apply, and undo is the identity");
}

#if defined(BT_BACKEND_WIN32)

TEST(PlanUndo, EveryPagePresetAndTheAutoTunerPlansWhatItAppliesAndUndoesToTheIdentity) {
  Backend b;
  PlanApplyUndoEveryAction(b.machine(), RegistryLayout{b.host64(), b.process32()});
}

#else

class PlanUndoImage : public ::testing::TestWithParam<const char*> {};

TEST_P(PlanUndoImage, EveryPagePresetAndTheAutoTunerPlansWhatItAppliesAndUndoesToTheIdentity) {
  auto loaded = sim::LoadMachineImage(std::string(BT_MACHINES_DIR) + "/" + GetParam());
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<sim::SimMachine>>(loaded));
  auto& sim = *std::get<std::unique_ptr<sim::SimMachine>>(loaded);
  Machine m = sim.machine();
  PlanApplyUndoEveryAction(m, RegistryLayout{sim.Host64Bit(), true});
}

INSTANTIATE_TEST_SUITE_P(Images, PlanUndoImage, ::testing::Values("vista-x86", "vista-x64"),
                         [](const auto& info) { return std::string(info.param) == "vista-x86" ? "x86" : "x64"; });

#endif

}  // namespace
}  // namespace bt::conformance
