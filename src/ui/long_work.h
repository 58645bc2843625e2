#pragma once
#include <cstdint>
#include <functional>

#include "platform/system_facts.h"

namespace bt {

class Form;
class Ui;

// Milliseconds on a clock that moves forward and wraps as the tick count does.
using WorkClock = std::function<std::uint32_t()>;
// The machine's tick count (the simulated machine's own clock in tests and scenarios).
WorkClock TickCountOf(SystemFacts& facts);
// The process's monotonic clock, for measurements that must not depend on a machine.
WorkClock SteadyMilliseconds();

// What a page holds while it works on its own thread: a walk, a delete, a progress run.
// One run at a time (a button pressed twice starts nothing); a stop flag that a Stop
// button or closing the window sets; the wait cursor for the length of a run; and Tick,
// called per item, which checks the flag and, at rates bounded by the clock rather
// than by the items, lets window messages run and repaints the windows.
class LongWork {
 public:
  // Messages run at most once in this many milliseconds (and at the first tick of a run,
  // so that a click made as the work starts is handled at once). Short enough that an
  // item running past it, or a busy machine, still leaves no message waiting 100 ms.
  static constexpr std::uint32_t kPumpIntervalMs = 30;
  // The windows are brought up to date with the model at most once in this many
  // milliseconds, at a pump (and at the first): under Wine a repaint of a list that grows
  // by thousands of rows costs far more than letting messages run.
  static constexpr std::uint32_t kRepaintIntervalMs = 250;

  // Work of a window: closing it mid-run stops the work, and the window goes when the
  // run has ended (see QueryClose).
  LongWork(Form& owner, WorkClock clock);
  // Work of no window in particular.
  LongWork(Ui& ui, WorkClock clock);
  ~LongWork();
  LongWork(const LongWork&) = delete;
  LongWork& operator=(const LongWork&) = delete;

  // A run, held for the length of the work; false when it was refused because one runs
  // already. Ending it (however the work ends, exceptions too) restores the cursor; when
  // it ends normally and the window asked to close meanwhile, the window closes then.
  class [[nodiscard]] Run {
   public:
    Run() = default;
    Run(Run&& other) noexcept;
    Run& operator=(Run&& other) noexcept;
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    ~Run() noexcept(false);
    explicit operator bool() const { return work_ != nullptr; }

   private:
    friend class LongWork;
    explicit Run(LongWork* work);
    LongWork* work_ = nullptr;
    int exceptionsAtStart_ = 0;
  };

  // Starts a run: clears the stop flag, shows the wait cursor. Refused while one runs.
  Run Begin();
  bool Running() const { return running_; }

  // Per item: true to go on, false once the stop flag is set (or the window is gone).
  // Lets messages run when the last time was kPumpIntervalMs ago or more, and repaints
  // then when the last repaint was kRepaintIntervalMs ago or more.
  bool Tick();

  // Between items of a work that waits (a pause): sleeps up to ms, at most one pump
  // interval, and lets the messages that woke it run at once.
  void Idle(std::uint32_t ms);

  // Sets the stop flag: the work ends at its next Tick.
  void Stop() { stop_ = true; }
  bool Stopped() const { return stop_; }

  // For the owner's Form_QueryUnload: true when nothing runs; otherwise sets the stop
  // flag, refuses, and closes the window once the run has ended.
  bool QueryClose();

  // Of the last run (the current one while it goes): the longest time between two ticks,
  // the ticks, the message pumps and the repaints.
  std::uint32_t LongestGapMs() const { return longestGap_; }
  long Ticks() const { return ticks_; }
  long Pumps() const { return pumps_; }
  long Repaints() const { return repaints_; }
  // The longest time messages waited unserved, on the process's steady clock whatever the
  // work's clock: from the start of the run or the end of a pump (its repaint done) to
  // the next pump or the end of the run.
  std::uint32_t LongestUnservedMs() const { return longestUnserved_; }

 private:
  void End(bool closeWhenAsked);
  bool OwnerGone() const;

  Ui& ui_;
  Form* owner_ = nullptr;
  WorkClock clock_;
  bool running_ = false;
  bool stop_ = false;
  bool closeAsked_ = false;
  std::uint32_t lastTick_ = 0, lastPump_ = 0, lastRepaint_ = 0, longestGap_ = 0;
  std::uint32_t lastServed_ = 0, longestUnserved_ = 0;
  long ticks_ = 0, pumps_ = 0, repaints_ = 0;
};

// Waits at least `seconds` whole-second boundaries of the machine's clock as part of
// a running work, ticking it meanwhile (so messages run); ends at once, false, when the
// work is stopped.
bool Pause(LongWork& work, SystemFacts& facts, int seconds);
// The same as a work of its own (the wait cursor shows meanwhile).
void Pause(SystemFacts& facts, Ui& ui, int seconds);

}  // namespace bt
