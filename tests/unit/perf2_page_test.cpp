// The Performance II page as the auto tuner drives it (loaded hidden, QuietMode set),
// which no scenario can do, and the reading of the Game Boost file.
#include <gtest/gtest.h>

#include "app/startup.h"
#include "kit/app.h"
#include "platform/change_gate.h"
#include "platform/sim/sim_machine.h"
#include "program/all_windows.h"
#include "tweaks/frm_performance2.h"
#include "ui/headless/headless_ui.h"

namespace bt {
namespace {

using tweaks::FrmPerformance2;

// Key where ProcessorControl is checked after the processor routine runs.
constexpr const char* kSessionManager = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session Manager";

std::unique_ptr<sim::SimMachine> Image(const char* name) {
  auto loaded = sim::LoadMachineImage(std::string(BT_MACHINES_DIR) + "/" + name);
  if (auto* error = std::get_if<sim::ImageError>(&loaded)) throw std::runtime_error(error->ToString());
  return std::move(std::get<std::unique_ptr<sim::SimMachine>>(loaded));
}

// A started program with its main window and no page open, as the auto tuner finds it.
struct Tuned {
  // sim is declared before gate, which calls sim->machine() while it is built.
  explicit Tuned(const char* image) : sim(Image(image)) {
    RegisterAllWindows(app);
    EXPECT_EQ(sim->registry.SetValuePath("HKEY_CURRENT_USER\\Software\\Holmcraft Software\\Brisktune", "RestorSet",
                                         RegValue{kRegDword, {1, 0, 0, 0}}),
              kOk);
    StartRoutine(app);
    // Set after StartRoutine, so start-up dialogs are not silenced; the test counts them into its
    // baseline.
    session.quietMode = true;
  }
  std::unique_ptr<sim::SimMachine> sim;
  ChangeGate gate{sim->machine(), RegistryLayout{sim->Host64Bit(), true}};
  Session session;
  HeadlessUi ui;
  AppContext app{gate, session, ui};
};

TEST(Perf2PageTest, QuietModeSilencesTheConfirmationsButNotTheDefragQuestion) {
  for (const char* image : {"vista-x86", "vista-x64"}) {
    SCOPED_TRACE(image);
    Tuned t(image);
    // Dialogs already raised at start-up form the baseline, so later checks count only the page's
    // own dialogs.
    const std::size_t before = t.ui.dialogs.size();
    FrmPerformance2& page = t.app.forms.Load<FrmPerformance2>();
    // Load without Show keeps the page hidden, as the auto tuner uses it.
    EXPECT_FALSE(page.visible);

    // Runs silently under quietMode and must store ProcessorControl as DWORD 0.
    page.EnableProcessorCheckRoutine();
    EXPECT_EQ(t.ui.dialogs.size(), before);
    auto value = t.sim->registry.GetValuePath(kSessionManager, "ProcessorControl");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->data, (std::vector<std::uint8_t>{0, 0, 0, 0}));

    t.ui.answers.push_back(MsgResult::Yes);
    page.StartDiskDefrag();
    ASSERT_EQ(t.ui.dialogs.size(), before + 1);
    // 36 is exactly the length of the expected prefix, so only the start of the question is
    // compared.
    EXPECT_EQ(t.ui.dialogs.back().request.text.substr(0, 36), "The Disk Defrag feature of Brisktune");
    ASSERT_EQ(t.sim->shell.Commands().size(), 1u);
    const sim::CommandRecord& run = t.sim->shell.Commands()[0];
    // A 64-bit host runs dfrgui.exe with redirection left on. A 32-bit host runs defrag.exe on c:
    // with -v -w -f, flagged as redirected.
    if (t.sim->Host64Bit()) {
      EXPECT_EQ(run.commandLine, "dfrgui.exe");
      EXPECT_FALSE(run.redirected);
    } else {
      EXPECT_EQ(run.commandLine, "defrag.exe c: -v -w -f");  // the current drive, as the list first shows
      EXPECT_TRUE(run.redirected);
    }
    EXPECT_TRUE(t.sim->shell.Commands().back().wait);
    // The redirection is back on for what the run does next.
    EXPECT_FALSE(t.sim->shell.RedirectionDisabled());
    EXPECT_FALSE(t.app.forms.Loaded<FrmPerformance2>()->visible);
  }
}

TEST(Perf2PageTest, GameBoostFileItems) {
  struct Case {
    const char* text;
    std::vector<std::string> items;
  };
  // Items are split on line ends and commas, lose their leading blanks, and empty names are
  // dropped; a name with an inner blank stays whole.
  const Case cases[] = {
      {"", {}},
      {"Themes\r\nW32Time\r\n", {"Themes", "W32Time"}},
      {"Themes\r\nW32Time", {"Themes", "W32Time"}},     // the last line without its end
      {"  NetDDE dsdm\r\n", {"NetDDE dsdm"}},           // leading blanks go, the inner one stays
      {"BITS, HidServ,WSearch\n", {"BITS", "HidServ", "WSearch"}},
      {"\r\n\r\n,\r\n", {}},                            // no empty names
  };
  for (const Case& c : cases) EXPECT_EQ(tweaks::GameBoostItems(c.text), c.items) << c.text;
}

// A shell that cannot start any program (the file is not there), as a system whose
// defragmenter has been removed.
class NoProgramShell final : public Shell {
 public:
  // Forwards every member to the inner shell except Run.
  explicit NoProgramShell(Shell& inner) : inner_(inner) {}
  bool Open(std::string_view t, std::string_view p, std::string_view v, WindowStyle s) override {
    return inner_.Open(t, p, v, s);
  }
  // Records the command line and fails with kFileNotFound without calling the inner shell, leaving
  // exitCode untouched.
  Status Run(std::string_view cl, bool, WindowStyle, std::uint32_t*) override {
    refused.emplace_back(cl);
    return kFileNotFound;
  }
  int DeleteFiles(std::string_view path, std::uint32_t flags) override { return inner_.DeleteFiles(path, flags); }
  bool MatchSpec(std::string_view n, std::string_view p) override { return inner_.MatchSpec(n, p); }
  std::optional<std::string> SpecialFolder(int csidl) override { return inner_.SpecialFolder(csidl); }
  std::uintptr_t FindWindowByTitle(std::string_view t) override { return inner_.FindWindowByTitle(t); }
  bool CentreWindow(std::uintptr_t w) override { return inner_.CentreWindow(w); }
  int RestartDialog(std::uintptr_t o, std::string_view p, std::uint32_t f) override {
    return inner_.RestartDialog(o, p, f);
  }
  bool DisableFsRedirection(void** cookie) override { return inner_.DisableFsRedirection(cookie); }
  bool RevertFsRedirection(void* cookie) override { return inner_.RevertFsRedirection(cookie); }

  std::vector<std::string> refused;

 private:
  Shell& inner_;
};

// The context is built by hand so that NoProgramShell sits in the Machine. No StartRoutine runs,
// so dialog 0 is the defrag question and dialog 1 the failure.
TEST(Perf2PageTest, ADefragmenterThatNeverStartedIsNotReportedComplete) {
  auto sim = Image("vista-x86");
  NoProgramShell shell(sim->shell);
  Machine m{sim->registry, sim->services, sim->wmi, shell, sim->files, sim->firewall, sim->facts, sim->sound, sim->help};
  ChangeGate gate{m, RegistryLayout{false, true}};
  Session session;
  HeadlessUi ui;
  AppContext app{gate, session, ui};
  RegisterAllWindows(app);
  FrmPerformance2& page = app.forms.Load<FrmPerformance2>();
  ui.answers.push_back(MsgResult::Yes);
  page.StartDiskDefrag();
  // Exactly one command line shows the page tries defrag.exe once and does not retry.
  EXPECT_EQ(shell.refused, std::vector<std::string>{"defrag.exe c: -v -w -f"});
  ASSERT_EQ(ui.dialogs.size(), 2u);
  // The failure is shown as a critical dialog that says the drive has not been defragmented,
  // rather than reporting completion.
  EXPECT_EQ(ui.dialogs[1].request.icon, MsgIcon::Critical);
  EXPECT_EQ(ui.dialogs[1].request.text,
            "The disk defragmenter (defrag.exe) could not be started.  Drive c: has not been defragmented.");
}

}  // namespace
}  // namespace bt
