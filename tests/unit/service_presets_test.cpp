// The service presets over all their rows on the simulated machine, the quiet Safe run of
// the auto tuner, the progress bar, and the prefetch clean-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "app/startup.h"
#include "kit/app.h"
#include "kit/frm_progress.h"
#include "platform/change_gate.h"
#include "platform/common.h"
#include "platform/sim/sim_machine.h"
#include "platform/text.h"
#include "program/all_windows.h"
#include "services/frm_services.h"
#include "services/presets.h"
#include "services/service_table.h"
#include "ui/headless/headless_ui.h"

namespace bt::services {
namespace {

// Settings key of the program under test; each run seeds RestorSet here before startup.
constexpr const char* kSettings = "HKEY_CURRENT_USER\\Software\\Holmcraft Software\\Brisktune";
// The nine services whose start type depends on the file sharing answer in Power User and Safe;
// RowsAndOrders checks exactly this set.
const std::set<std::string> kSharingRows = {"Browser",           "DFSR",    "fdPHost", "FDResPub", "LanmanServer",
                                            "LanmanWorkstation", "lmhosts", "SSDPSRV", "upnphost"};

// Each start-type call with where the progress bar stood when it was made.
class SpyServices final : public Services {
 public:
  // Forwards every call to the wrapped Services; only SetStartType also records.
  explicit SpyServices(Services& inner) : inner_(inner) {}
  Status Query(std::string_view n, ServiceStatus* out) override { return inner_.Query(n, out); }
  // Value and max stay -1 unless a progress window is loaded, so a call made with no bar on screen
  // shows as -1.
  Status SetStartType(std::string_view n, std::uint32_t t) override {
    Call c{std::string(n), t, -1, -1};
    if (forms != nullptr)
      if (auto* p = forms->Loaded<FrmProgress>()) c.value = p->Value(), c.max = p->Max();
    calls.push_back(c);
    return inner_.SetStartType(n, t);
  }
  Status Start(std::string_view n) override { return inner_.Start(n); }
  Status Stop(std::string_view n) override { return inner_.Stop(n); }
  Status List(std::vector<ServiceStatus>* out) override { return inner_.List(out); }

  // One recorded SetStartType call: value and max are the progress bar's position and range at
  // that moment.
  struct Call {
    std::string name;
    std::uint32_t type;
    int value, max;
  };
  std::vector<Call> calls;
  // Set by PresetRun once app exists; while null, no bar position is read.
  Forms* forms = nullptr;

 private:
  Services& inner_;
};

// Loads a machine image from BT_MACHINES_DIR; a load error becomes a runtime_error carrying the
// image's message, so the test stops at once.
std::unique_ptr<sim::SimMachine> Image(const char* name) {
  auto loaded = sim::LoadMachineImage(std::string(BT_MACHINES_DIR) + "/" + name);
  if (auto* error = std::get_if<sim::ImageError>(&loaded)) throw std::runtime_error(error->ToString());
  return std::move(std::get<std::unique_ptr<sim::SimMachine>>(loaded));
}

struct PresetRun {
  // Member order matters: sim is built first so services can wrap sim->services, and m gets the
  // spy rather than the raw services so every preset call is recorded.
  explicit PresetRun(const char* image = "vista-x86")
      : sim(Image(image)),
        services(sim->services),
        m{sim->registry, services, sim->wmi, sim->shell, sim->files, sim->firewall, sim->facts, sim->sound, sim->help} {
    // The spy reads the bar through the form list, which exists only once app has been built.
    services.forms = &app.forms;
    RegisterAllWindows(app);
    // RestorSet is written as the dword 1 before StartRoutine so that startup sees it.
    EXPECT_EQ(sim->registry.SetValuePath(kSettings, "RestorSet", RegValue{kRegDword, {1, 0, 0, 0}}), kOk);
    StartRoutine(app);
  }
  // Queries sim->services directly, past the spy.
  std::uint32_t StartType(std::string_view name) {
    ServiceStatus st;
    EXPECT_EQ(sim->services.Query(name, &st), kOk) << name;
    return st.startType;
  }
  // Titles of every dialog the headless UI was asked to show, in order.
  std::vector<std::string> Titles() const {
    std::vector<std::string> out;
    for (const auto& d : ui.dialogs) out.push_back(d.request.title);
    return out;
  }

  std::unique_ptr<sim::SimMachine> sim;
  SpyServices services;
  Machine m;
  // The registry layout follows the image's bitness.
  ChangeGate gate{m, RegistryLayout{sim->Host64Bit(), true}};
  Session session;
  HeadlessUi ui;
  AppContext app{gate, session, ui};
};

// A start type no row of the preset asks for, so that every change (and every row left
// alone) shows in the machine.
std::uint32_t Other(std::uint32_t wanted) { return wanted == kStartDisabled ? kStartManual : kStartDisabled; }

struct PresetCase {
  PresetId id;
  bool sharing;
  bool quiet;
};

TEST(ServicePresets, EachPresetLeavesExactlyTheStartTypesOfItsColumn) {
  // Default and BareBones run with sharing true only; the sharing answer is queued only for
  // presets that ask.
  const PresetCase cases[] = {
      {PresetId::Default, true, false},   {PresetId::BareBones, true, false}, {PresetId::PowerUser, true, false},
      {PresetId::PowerUser, false, false}, {PresetId::Safe, true, false},     {PresetId::Safe, false, false},
      {PresetId::Safe, true, true},        {PresetId::Safe, false, true},
  };
  for (const PresetCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "preset " << static_cast<int>(c.id) << (c.sharing ? " sharing" : " no sharing")
                                    << (c.quiet ? " quiet" : ""));
    PresetRun run;
    // Quiet cases use QuietSafeRows in place of Safe's own rows.
    const std::vector<PresetRow>& rows = c.quiet ? QuietSafeRows() : Preset(c.id).rows;
    // Every service of the shared list is installed (the image lacks one), set where the
    // preset will not leave it; the machine's other services are noted as they are.
    std::map<std::string, std::uint32_t> before;
    std::map<std::string, std::int32_t> wanted;
    // StartTypeOf gives 0 for a row left alone, so such rows set no expectation.
    for (const PresetRow& r : rows) wanted[std::string(r.service)] = StartTypeOf(ModeFor(r, c.sharing));
    // Walking Safe's rows installs every key of the shared list. Each service starts at Other of
    // its wanted type, so a missed write still shows. wanted[] inserts 0 for a name absent from
    // rows, which then takes the fallback.
    for (const PresetRow& r : Preset(PresetId::Safe).rows) {
      std::int32_t want = wanted[std::string(r.service)];
      run.sim->services.Install(r.service, r.service, Other(want > 0 ? static_cast<std::uint32_t>(want) : 2), false);
    }
    std::vector<ServiceStatus> all;
    ASSERT_EQ(run.sim->services.List(&all), kOk);
    // Keys are case-folded so that later lookups by preset name match the machine's spelling.
    for (const ServiceStatus& s : all) before[FoldCase(s.name)] = s.startType;

    run.session.quietMode = c.quiet;
    // Answers are consumed in order: the confirmation first (not asked when quiet), then the
    // sharing question.
    if (!c.quiet) run.ui.answers.push_back(MsgResult::Yes);
    if (Preset(c.id).asksFileSharing) run.ui.answers.push_back(c.sharing ? MsgResult::Yes : MsgResult::No);
    ASSERT_TRUE(ApplyPreset(run.app, c.id));

    // Only rows with a positive start type overwrite the snapshot; every other service must stay
    // as it was.
    std::map<std::string, std::uint32_t> expected = before;
    for (const PresetRow& r : rows) {
      std::int32_t want = StartTypeOf(ModeFor(r, c.sharing));
      if (want > 0) expected[FoldCase(r.service)] = static_cast<std::uint32_t>(want);
    }
    ASSERT_EQ(run.sim->services.List(&all), kOk);
    for (const ServiceStatus& s : all) EXPECT_EQ(s.startType, expected[FoldCase(s.name)]) << s.name;

    // One call per row that is not left alone, in the preset's order, each made with the
    // bar standing at that row: the bar is full exactly at the last row.
    std::vector<std::string> walked;
    // position counts every row, skipped ones included. A call's bar value is therefore its row's
    // 1-based index: the third row gives 3 even when the second was left alone.
    int position = 0;
    for (const PresetRow& r : rows) {
      ++position;
      if (StartTypeOf(ModeFor(r, c.sharing)) == 0) continue;
      walked.push_back(std::string(r.service));
      auto it = std::find_if(run.services.calls.begin(), run.services.calls.end(),
                             [&](const SpyServices::Call& call) { return call.name == r.service; });
      ASSERT_NE(it, run.services.calls.end()) << r.service;
      EXPECT_EQ(it->value, position) << r.service;
      EXPECT_EQ(it->max, static_cast<int>(rows.size()));
    }
    std::vector<std::string> called;
    for (const auto& call : run.services.calls) called.push_back(call.name);
    // Comparing the whole call list with walked rules out extra or repeated calls and checks the
    // preset's order.
    EXPECT_EQ(called, walked);
    EXPECT_EQ(run.services.calls.back().value, run.services.calls.back().max);
    EXPECT_TRUE(run.session.restartPending);
  }
}

TEST(ServicePresets, RowsAndOrders) {
  const auto& table = KnownServiceTable();
  // Strictly ascending folded names also mean that no two display names differ only in case.
  for (std::size_t i = 1; i < table.size(); ++i)
    EXPECT_LT(FoldCase(table[i - 1].displayName), FoldCase(table[i].displayName)) << table[i].displayName;

  // Default walks the table; the others one list of its key names and one more, by key.
  const auto& standard = Preset(PresetId::Default).rows;
  ASSERT_EQ(standard.size(), table.size());
  for (std::size_t i = 0; i < table.size(); ++i) EXPECT_EQ(standard[i].service, table[i].keyName);
  std::vector<std::string> shared;
  for (const KnownService& s : table) shared.push_back(std::string(s.keyName));
  // The other presets carry one row beyond the table, and their rows are ordered by folded key
  // name rather than by display name.
  shared.push_back("Visual Studio Analyzer RPC bridge");
  std::sort(shared.begin(), shared.end(), [](const std::string& a, const std::string& b) {
    return FoldCase(a) < FoldCase(b);
  });
  for (PresetId id : {PresetId::BareBones, PresetId::PowerUser, PresetId::Safe}) {
    std::vector<std::string> names;
    for (const PresetRow& r : Preset(id).rows) names.push_back(std::string(r.service));
    EXPECT_EQ(names, shared);
  }

  // The answer matters in exactly the nine sharing rows of Power User and Safe.
  for (PresetId id : {PresetId::Default, PresetId::BareBones, PresetId::PowerUser, PresetId::Safe}) {
    // Only Power User and Safe ask. In the other presets, and in rows outside the sharing set,
    // both columns must agree.
    const bool asks = id == PresetId::PowerUser || id == PresetId::Safe;
    EXPECT_EQ(Preset(id).asksFileSharing, asks);
    for (const PresetRow& r : Preset(id).rows) {
      const std::string name(r.service);
      if (!asks || !kSharingRows.count(name)) {
        EXPECT_EQ(r.ifSharing, r.ifNotSharing) << name;
        continue;
      }
      EXPECT_EQ(r.ifNotSharing, PresetMode::Disabled) << name;
      // With sharing, DFSR and fdPHost become Manual and the other seven Automatic; without
      // sharing, all nine are Disabled.
      EXPECT_EQ(r.ifSharing, name == "DFSR" || name == "fdPHost" ? PresetMode::Manual : PresetMode::Automatic) << name;
    }
  }
  std::vector<std::string> untouched;
  for (const PresetRow& r : standard)
    if (r.ifSharing == PresetMode::Unchanged) untouched.push_back(std::string(r.service));
  // In Default, only these two rows, in this order, stay unchanged whatever the answer.
  EXPECT_EQ(untouched, (std::vector<std::string>{"wudfsvc", "ehSched"}));

  // Quietly, Safe differs in the rows DFSR and dot3svc only, both Manual whatever the
  // answer (DFSR is Manual in Safe already when the answer is Yes).
  const auto& safe = Preset(PresetId::Safe).rows;
  // QuietSafeRows must line up with Safe row for row, with the same service at each index.
  ASSERT_EQ(QuietSafeRows().size(), safe.size());
  for (bool sharing : {true, false}) {
    std::vector<std::string> differ;
    for (std::size_t i = 0; i < safe.size(); ++i) {
      EXPECT_EQ(QuietSafeRows()[i].service, safe[i].service);
      if (ModeFor(QuietSafeRows()[i], sharing) != ModeFor(safe[i], sharing)) {
        differ.push_back(std::string(safe[i].service));
        EXPECT_EQ(ModeFor(QuietSafeRows()[i], sharing), PresetMode::Manual);
      }
    }
    // Without sharing, DFSR is Disabled in Safe but Manual when quiet, so it differs as well.
    EXPECT_EQ(differ, (sharing ? std::vector<std::string>{"dot3svc"} : std::vector<std::string>{"DFSR", "dot3svc"}));
  }
}

// A quiet run with no page loaded shows one dialog and opens neither the services page nor the
// progress window. Afterwards no .pf file is left in Prefetch.
TEST(ServicePresets, QuietSafeWithoutThePageAsksOnlyAboutSharing) {
  PresetRun run;
  run.session.quietMode = true;
  run.ui.answers.push_back(MsgResult::No);
  ASSERT_TRUE(ApplyPreset(run.app, PresetId::Safe));
  EXPECT_EQ(run.Titles(), std::vector<std::string>{"File and Printer Sharing"});
  EXPECT_FALSE(run.app.forms.IsLoaded("frmServices"));
  EXPECT_FALSE(run.app.forms.IsLoaded("frmprogress"));
  EXPECT_TRUE(run.session.restartPending);
  // After the No answer, DFSR is Manual from the quiet rows while the sharing row Browser is
  // Disabled.
  EXPECT_EQ(run.StartType("DFSR"), kStartManual);
  EXPECT_EQ(run.StartType("dot3svc"), kStartManual);
  EXPECT_EQ(run.StartType("Browser"), kStartDisabled);
  std::vector<FileEntry> left;
  EXPECT_EQ(run.sim->files.Find("C:\\Windows\\Prefetch\\*.pf", &left), kFileNotFound);
}

// Command12_Click fills ListView1; a quiet Safe run must leave that list at the same count and
// show only the sharing question.
TEST(ServicePresets, QuietSafeOnTheLoadedPageLeavesItsList) {
  PresetRun run;
  auto& page = run.app.forms.Load<FrmServices>();
  page.Command12_Click();
  const auto items = page.Get("ListView1").items.size();
  ASSERT_GT(items, 0u);
  run.session.quietMode = true;
  run.ui.answers.push_back(MsgResult::Yes);
  ASSERT_TRUE(ApplyPreset(run.app, PresetId::Safe));
  EXPECT_EQ(page.Get("ListView1").items.size(), items);
  EXPECT_EQ(run.ui.dialogs.size(), 1u);
}

TEST(ServicePresets, ClosingThePageDuringThePrefetchCleanUpStopsItThere) {
  PresetRun run;
  auto& page = run.app.forms.Load<FrmServices>();
  const std::size_t rows = Preset(PresetId::Default).rows.size();
  std::vector<FileEntry> before;
  ASSERT_EQ(run.sim->files.Find("C:\\Windows\\Prefetch\\*.pf", &before), kOk);
  // The simulated clock moves a quarter second per look: every item pumps. The close comes
  // a few items into the clean-up that follows the rows.
  for (std::size_t i = 0; i < rows + 6; ++i) run.ui.during.push_back([] {});
  // The headless UI runs one queued callback per pump. The rows+6 empty ones let every row and a
  // few clean-up items pass before this close runs. closedAtOnce starts true, so false proves the
  // callback ran and Close did not close the page at once.
  bool closedAtOnce = true;
  run.ui.during.push_back([&] { closedAtOnce = run.app.forms.Close(page); });
  run.ui.answers.push_back(MsgResult::Yes);
  ASSERT_TRUE(page.ApplyPreset(PresetId::Default));
  EXPECT_FALSE(closedAtOnce);
  // Empty means every queued callback, the close included, was consumed.
  EXPECT_TRUE(run.ui.during.empty());
  EXPECT_EQ(run.services.calls.size(), 127u) << "every row that sets a start type was walked";
  std::vector<FileEntry> left;
  ASSERT_EQ(run.sim->files.Find("C:\\Windows\\Prefetch\\*.pf", &left), kOk);
  EXPECT_LT(left.size(), before.size());
  EXPECT_GT(left.size(), 0u) << "the clean-up stopped where the window closed";
  // Only the confirmation dialog appears; a stopped clean-up shows no closing message.
  EXPECT_EQ(run.Titles(), std::vector<std::string>{"Default Service Settings"}) << "no closing message";
  EXPECT_TRUE(run.session.restartPending);
  EXPECT_FALSE(run.app.forms.IsLoaded("frmServices"));
  EXPECT_FALSE(run.app.forms.IsLoaded("frmprogress"));
  // The wait cursor is reset even though the run ended early.
  EXPECT_FALSE(run.ui.waitCursor);
}

// windir is set so that ClearPrefetch finds the Windows folder of this machine.
TEST(ClearPrefetch, DeletesOnlyPrefetchFilesOfTheWindowsFolder) {
  auto sim = Image("vista-x86");
  sim->files.SetEnv("windir", "C:\\Windows\\");
  ASSERT_EQ(sim->files.WriteFile("C:\\Windows\\Prefetch\\A.PF", "x"), kOk);
  // A folder named like a prefetch file must survive.
  ASSERT_EQ(sim->files.CreateFolder("C:\\Windows\\Prefetch\\folder.pf"), kOk);
  // The eleven include A.PF; folder.pf and the image's files that do not end in .pf remain.
  EXPECT_EQ(ClearPrefetch(sim->files), 11);
  std::vector<FileEntry> left;
  ASSERT_EQ(sim->files.Find("C:\\Windows\\Prefetch\\*", &left), kOk);
  std::set<std::string> names;
  for (const FileEntry& f : left) names.insert(f.name);
  EXPECT_EQ(names, (std::set<std::string>{"AgAppLaunch.db", "AgGlFaultHistory.db", "folder.pf", "Layout.ini",
                                           "ReadyBoot"}));
  // Nothing left to delete is no failure.
  EXPECT_EQ(ClearPrefetch(sim->files), 0);
}

}  // namespace
}  // namespace bt::services
