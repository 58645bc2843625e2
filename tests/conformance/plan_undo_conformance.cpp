// For every settings page (recommended pattern, every box set, every box cleared), every
// service preset and a whole auto-tuner run: the plan over an overlay of the machine lists,
// record for record, what applying the action then does, and undoing the applied change
// set (running states too) leaves the registry, the services and the startup entries as
// they were. On the simulated machine both images run; in the Windows build, the real one.
#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>
#include <vector>

#include "../common/program_actions.h"
#include "backend.h"
#include "platform/change_text.h"
#include "platform/text.h"
#include "platform/undo.h"

#if !defined(BT_BACKEND_WIN32)
#include "platform/sim/sim_machine.h"
#endif

namespace bt::conformance {
namespace {

// The calls Wine cannot carry out as Windows does: the registry provider's binary write
// (Wine's StdRegProv has no SetBinaryValue) and defrag.exe (not in Wine; the auto tuner
// runs it on a 32-bit machine). Each as "name: how the machine answered", or empty.
std::string WineGapCall(const ChangeRecord& r) {
  if (const auto* call = std::get_if<WmiMethodChange>(&r))
    if (call->objectPath == "StdRegProv" && call->method == "SetBinaryValue")
      return "SetBinaryValue: " + std::to_string(static_cast<std::uint32_t>(call->result));
  if (const auto* command = std::get_if<CommandChange>(&r))
    if (IStartsWith(command->commandLine, "defrag.exe "))
      return "defrag.exe: " + std::to_string(command->result);
  return "";
}

// The changes as text. Unless the marked cases are asked to run, a call Wine lacks is
// taken under Wine as the change it is on Windows (and in the overlay), so that the rest
// of the plan is still compared with the apply.
std::vector<std::string> Texts(const std::vector<ChangeRecord>& records) {
  const bool asOnWindows = RunningOnWine() && !RunWineTodos();
  std::vector<std::string> out;
  for (ChangeRecord r : records) {
    if (asOnWindows && !WineGapCall(r).empty()) {
      if (auto* call = std::get_if<WmiMethodChange>(&r)) call->result = kS_OK;
      if (auto* command = std::get_if<CommandChange>(&r)) command->result = kOk;
    }
    out.push_back(ChangeText(r));
  }
  return out;
}

void PlanApplyUndoEveryAction(Machine& m, const RegistryLayout& layout) {
  const std::vector<test::ProgramAction> actions = test::ProgramActions(m, layout);
  ASSERT_GT(actions.size(), 20u);
  std::set<std::string> wineGaps;  // how the machine answered the calls Wine lacks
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
      if (std::string gap = WineGapCall(r); !gap.empty()) wineGaps.insert(gap);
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
  std::set<std::string> wineAnswers = {"SetBinaryValue: " + std::to_string(static_cast<std::uint32_t>(kWbemInvalidMethod))};
  if (!layout.host64) wineAnswers.insert("defrag.exe: " + std::to_string(kFileNotFound));
  WINE_TODO(wineGaps, wineAnswers,
            "StdRegProv has no SetBinaryValue, and no defrag.exe: the rest of each plan equals its apply, "
            "and undo is the identity");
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
