#include "ui/long_work.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "ui/form.h"
#include "ui/forms.h"
#include "ui/headless/headless_ui.h"

namespace bt {
namespace {

// A clock the test moves by hand.
struct FakeClock {
  std::uint32_t now = 0;
  WorkClock Clock() {
    return [this] { return now; };
  }
};

struct LongWorkTest : ::testing::Test {
  HeadlessUi ui;
  FakeClock clock;
  LongWork work{ui, clock.Clock()};
};

TEST_F(LongWorkTest, RefusesASecondStartWhileOneRuns) {
  {
    LongWork::Run first = work.Begin();
    ASSERT_TRUE(first);
    EXPECT_TRUE(work.Running());
    LongWork::Run second = work.Begin();
    EXPECT_FALSE(second);
    EXPECT_TRUE(work.Running()) << "the refused start must not end the run going on";
  }
  EXPECT_FALSE(work.Running());
  EXPECT_TRUE(work.Begin());
}

TEST_F(LongWorkTest, TickPumpsAndRepaintsAtBoundedRatesWhateverTheItemRate) {
  struct Case {
    std::uint32_t start;      // the clock at the first item
    std::uint32_t msPerItem;  // 0: the clock stands still
    int items;
    long pumps;     // -1: only the bounds are checked
    long repaints;  // -1: only the bounds are checked
  };
  const Case cases[] = {
      {0, 0, 5000, 1, 1},             // a burst within one clock reading: the first tick's pump only
      {0, 1, 2001, 67, 8},            // pumps at 0, 30, ..., 1980 ms; repaints at 0, 270, 540, ..., 1890
      {0, 7, 300, -1, -1},            // 2.1 s of items that do not divide the intervals
      {1000, 29, 11, 6, 2},           // just under the pump interval: every other item; repaints at 0 and 290 ms
      {0, 30, 10, 10, 2},             // exactly the pump interval: each item; repaints at 0 and 270 ms
      {0, 250, 8, 8, 8},              // slower than both: each item, never more
      {0xFFFFFF00u, 1, 1001, 34, 4},  // the tick count wraps meanwhile
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "start " << c.start << ", " << c.msPerItem << " ms per item");
    HeadlessUi u;
    FakeClock fc{c.start};
    LongWork w(u, fc.Clock());
    LongWork::Run run = w.Begin();
    for (int i = 0; i < c.items; ++i) {
      ASSERT_TRUE(w.Tick());
      fc.now += c.msPerItem;
    }
    const std::uint32_t elapsed = static_cast<std::uint32_t>(c.items - 1) * c.msPerItem;
    EXPECT_EQ(w.Ticks(), c.items);
    EXPECT_LE(w.Pumps(), static_cast<long>(elapsed / LongWork::kPumpIntervalMs) + 1);
    EXPECT_LE(w.Pumps(), c.items);
    EXPECT_LE(w.Repaints(), static_cast<long>(elapsed / LongWork::kRepaintIntervalMs) + 1);
    EXPECT_LE(w.Repaints(), w.Pumps()) << "a repaint only comes with a pump";
    if (c.pumps >= 0) {
      EXPECT_EQ(w.Pumps(), c.pumps);
    }
    if (c.repaints >= 0) {
      EXPECT_EQ(w.Repaints(), c.repaints);
    }
    EXPECT_EQ(u.doEvents, w.Pumps());
    EXPECT_EQ(u.repaints, w.Repaints());
  }
}

TEST_F(LongWorkTest, TheFirstTickOfARunPumps) {
  for (int run = 0; run < 2; ++run) {
    LongWork::Run r = work.Begin();
    EXPECT_TRUE(work.Tick());
    EXPECT_EQ(work.Pumps(), 1);
    EXPECT_EQ(work.Repaints(), 1) << "the work's first state is shown at once";
  }
  EXPECT_EQ(ui.doEvents, 2);  // the clock never moved: the second run still pumps at once
  EXPECT_EQ(ui.repaints, 2);
}

TEST_F(LongWorkTest, StopTakesEffectAtTheNextTickAndANewRunClearsIt) {
  LongWork::Run run = work.Begin();
  ASSERT_TRUE(work.Tick());
  clock.now += 1000;
  work.Stop();
  EXPECT_FALSE(work.Tick());
  EXPECT_EQ(work.Pumps(), 1) << "a stopped work lets no more messages run";
  EXPECT_FALSE(work.Tick());
  run = LongWork::Run();  // the run ends
  LongWork::Run again = work.Begin();
  EXPECT_FALSE(work.Stopped());
  EXPECT_TRUE(work.Tick());
}

TEST_F(LongWorkTest, AStopPressedDuringThePumpEndsThatSameTick) {
  LongWork::Run run = work.Begin();
  ui.during.push_back([this] { work.Stop(); });  // the Stop button's click
  EXPECT_FALSE(work.Tick());
}

TEST_F(LongWorkTest, ASecondStartFromInsideThePumpStartsNothing) {
  int started = 0;
  auto press = [&] {
    LongWork::Run run = work.Begin();
    if (!run) return;
    ++started;
    for (int i = 0; i < 3 && work.Tick(); ++i) clock.now += 10;
  };
  ui.during.push_back(press);  // the button pressed again while the first press runs
  press();
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(ui.during.empty());
}

TEST_F(LongWorkTest, TheWaitCursorShowsForTheRunAndIsRestoredOnAnException) {
  EXPECT_FALSE(ui.waitCursor);
  try {
    LongWork::Run run = work.Begin();
    EXPECT_TRUE(ui.waitCursor);
    work.Tick();
    throw std::runtime_error("the work failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(ui.waitCursor);
  EXPECT_FALSE(work.Running());
  EXPECT_TRUE(work.Begin()) << "a failed run leaves the work free to start again";
}

TEST_F(LongWorkTest, RecordsTheLongestGapBetweenTwoTicksOfARun) {
  {
    LongWork::Run run = work.Begin();
    clock.now = 500;  // before the first tick: not a gap between ticks
    for (std::uint32_t step : {10u, 40u, 5u, 0u}) {
      work.Tick();
      clock.now += step;
    }
    EXPECT_EQ(work.LongestGapMs(), 40u);
  }
  EXPECT_EQ(work.LongestGapMs(), 40u) << "kept after the run for whoever reports it";
  LongWork::Run next = work.Begin();
  EXPECT_EQ(work.LongestGapMs(), 0u);
  work.Tick();
  clock.now += 3;
  work.Tick();
  EXPECT_EQ(work.LongestGapMs(), 3u);
}

// A window that works, as a page does: closing it mid-run asks the work to stop.
class WorkingForm : public Form {
 public:
  static constexpr const char* kName = "frmWork";
  WorkingForm(Ui& ui, FakeClock& clock) : Form(ui, kName, "Work"), work(*this, clock.Clock()), clock_(clock) {}
  bool Form_QueryUnload() override { return work.QueryClose(); }
  void Form_Unload() override { ++unloads; }
  void RunItems(int n) {
    LongWork::Run run = work.Begin();
    if (!run) return;
    for (int i = 0; i < n && work.Tick(); ++i) {
      ++done;
      clock_.now += 200;
    }
  }
  LongWork work;
  int done = 0, unloads = 0;

 private:
  FakeClock& clock_;
};

struct ClosingTest : ::testing::Test {
  HeadlessUi ui;
  FakeClock clock;
  Forms forms{ui};
  WorkingForm* form = nullptr;
  void SetUp() override {
    forms.Register<WorkingForm>([this] { return std::make_unique<WorkingForm>(ui, clock); });
    form = &forms.Load<WorkingForm>();
  }
};

TEST_F(ClosingTest, ClosingMidRunStopsAtTheNextItemAndTheWindowGoesWhenTheRunEnds) {
  bool closedAtOnce = true;
  ui.during.push_back([] {});
  ui.during.push_back([&] { closedAtOnce = forms.Close(*form); });  // at the second item's pump
  form->RunItems(10);
  EXPECT_FALSE(closedAtOnce) << "the window stays while its work is still on the stack";
  EXPECT_EQ(form->done, 1);
  EXPECT_FALSE(forms.IsLoaded("frmWork"));
  EXPECT_EQ(form->unloads, 1);  // still alive: Forms keeps closed windows
  EXPECT_FALSE(ui.waitCursor);
}

TEST_F(ClosingTest, ClosingWhileNothingRunsClosesAtOnce) {
  EXPECT_TRUE(forms.Close(*form));
  EXPECT_FALSE(forms.IsLoaded("frmWork"));
}

TEST_F(ClosingTest, AWindowUnloadedWithoutAskingStopsItsWork) {
  ui.during.push_back([&] { forms.UnloadAll(); });  // the program ending
  form->RunItems(10);
  EXPECT_EQ(form->done, 0);
}

TEST_F(ClosingTest, AFailedRunNeverClosesTheWindowWhileUnwinding) {
  ui.during.push_back([&] { forms.Close(*form); });
  try {
    LongWork::Run run = form->work.Begin();
    form->work.Tick();
    throw std::runtime_error("the work failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(forms.IsLoaded("frmWork"));
  EXPECT_TRUE(forms.Close(*form)) << "closing again now that nothing runs";
}

TEST_F(LongWorkTest, APauseIsLongWorkAndEndsAtOnceWhenStopped) {
  struct Facts final : SystemFacts {
    std::uint32_t* now;
    explicit Facts(std::uint32_t* n) : now(n) {}
    std::optional<OsVersion> Version() override { return std::nullopt; }
    std::optional<std::uint16_t> NativeArchitecture() override { return std::nullopt; }
    std::optional<MemoryStatus> Memory() override { return std::nullopt; }
    int ScreenWidth() override { return 1024; }
    int ScreenHeight() override { return 768; }
    int LogPixelsX() override { return 96; }
    std::uint32_t TickCount() override { return *now += 30; }
    LocalTime Now() override { return {}; }
    std::optional<Rgb> SystemColor(int) override { return std::nullopt; }
    std::string ShortDateText(const LocalTime&) override { return {}; }
    std::string TimeText(const LocalTime&) override { return {}; }
    std::optional<LocalTime> UtcToLocal(const LocalTime&) override { return std::nullopt; }
  } facts(&clock.now);
  {
    LongWork::Run run = work.Begin();
    EXPECT_TRUE(Pause(work, facts, 2));
    EXPECT_GE(clock.now, 2000u);
    EXPECT_GT(work.Pumps(), 1);
    EXPECT_LE(work.Pumps(), static_cast<long>(clock.now / LongWork::kPumpIntervalMs) + 1);
  }
  LongWork::Run run = work.Begin();
  const std::uint32_t before = clock.now;
  ui.during.push_back([this] { work.Stop(); });
  EXPECT_FALSE(Pause(work, facts, 5));
  EXPECT_LT(clock.now - before, 1000u);
}

}  // namespace
}  // namespace bt

namespace bt {
namespace {

// A pause sleeps between its looks at the clock: the clock here moves 1 ms a look and
// otherwise only while the Ui sleeps, so a pause that spun would look thousands of times.
TEST(PauseTest, SleepsInSlicesAndRunsMessagesAsTheyArrive) {
  struct Clock final : SystemFacts {
    std::uint32_t now = 400, looks = 0;
    std::optional<OsVersion> Version() override { return std::nullopt; }
    std::optional<std::uint16_t> NativeArchitecture() override { return std::nullopt; }
    std::optional<MemoryStatus> Memory() override { return std::nullopt; }
    int ScreenWidth() override { return 1024; }
    int ScreenHeight() override { return 768; }
    int LogPixelsX() override { return 96; }
    std::uint32_t TickCount() override { return ++looks, ++now; }
    LocalTime Now() override { return {}; }
    std::optional<Rgb> SystemColor(int) override { return std::nullopt; }
    std::string ShortDateText(const LocalTime&) override { return {}; }
    std::string TimeText(const LocalTime&) override { return {}; }
    std::optional<LocalTime> UtcToLocal(const LocalTime&) override { return std::nullopt; }
  } clock;
  struct SleepingUi final : Ui {
    Clock* clock = nullptr;
    std::vector<std::uint32_t> sleeps;
    int messageAt = -1;  // the sleep that a message cuts short
    std::vector<std::size_t> pumpedAfter;  // the sleeps done at each pump
    void SetDialogColors(const DialogColors&) override {}
    MsgResult Message(const MessageRequest&) override { return MsgResult::Ok; }
    std::optional<std::string> InputBox(std::string_view, std::string_view, std::string_view) override { return {}; }
    std::optional<std::string> FileOpen(std::string_view, std::string_view) override { return {}; }
    void SetWaitCursor(bool) override {}
    void DoEvents() override { pumpedAfter.push_back(sleeps.size()); }
    bool WaitForMessages(std::uint32_t ms) override {
      sleeps.push_back(ms);
      const bool message = static_cast<int>(sleeps.size()) - 1 == messageAt;
      clock->now += message ? 3 : ms;
      return message;
    }
  } ui;
  ui.clock = &clock;
  ui.messageAt = 4;
  LongWork work(ui, TickCountOf(clock));
  LongWork::Run run = work.Begin();
  ASSERT_TRUE(Pause(work, clock, 2));
  // Two boundaries from 0.4 s: ends at 2 s on this clock, not before.
  EXPECT_GE(clock.now, 2000u);
  EXPECT_LT(clock.now, 2100u);
  // A few looks per slice; a pause that spun would look about once per millisecond.
  EXPECT_LT(clock.looks, 4 * 2000u / LongWork::kPumpIntervalMs) << "the pause looked at the clock without sleeping between";
  for (std::uint32_t ms : ui.sleeps) EXPECT_LE(ms, LongWork::kPumpIntervalMs) << "a slice longer than a pump interval";
  // The message that woke the fifth sleep ran at once: the tick after it came too soon to pump.
  EXPECT_EQ(std::count(ui.pumpedAfter.begin(), ui.pumpedAfter.end(), 5u), 1);
}

}  // namespace
}  // namespace bt
