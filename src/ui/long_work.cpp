#include "ui/long_work.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "platform/common.h"
#include "ui/form.h"
#include "ui/forms.h"
#include "ui/ui.h"

namespace bt {

WorkClock TickCountOf(SystemFacts& facts) {
  return [&facts] { return facts.TickCount(); };
}

namespace {
std::uint32_t SteadyNow() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<std::uint32_t>(ms.count());
}
}  // namespace

WorkClock SteadyMilliseconds() {
  return [] { return SteadyNow(); };
}

LongWork::LongWork(Form& owner, WorkClock clock) : ui_(owner.UiOf()), owner_(&owner), clock_(std::move(clock)) {}

LongWork::LongWork(Ui& ui, WorkClock clock) : ui_(ui), clock_(std::move(clock)) {}

LongWork::~LongWork() = default;

LongWork::Run::Run(LongWork* work) : work_(work), exceptionsAtStart_(std::uncaught_exceptions()) {}

LongWork::Run::Run(Run&& other) noexcept
    : work_(std::exchange(other.work_, nullptr)), exceptionsAtStart_(other.exceptionsAtStart_) {}

LongWork::Run& LongWork::Run::operator=(Run&& other) noexcept {
  if (this != &other) {
    if (work_) work_->End(false);
    work_ = std::exchange(other.work_, nullptr);
    exceptionsAtStart_ = other.exceptionsAtStart_;
  }
  return *this;
}

LongWork::Run::~Run() noexcept(false) {
  if (!work_) return;
  // While an exception unwinds, only the cursor and the flags are put back: closing the
  // window runs its unload code, which must not start in the middle of a failure.
  work_->End(std::uncaught_exceptions() == exceptionsAtStart_);
}

LongWork::Run LongWork::Begin() {
  if (running_) return Run();
  running_ = true;
  stop_ = false;
  closeAsked_ = false;
  ticks_ = pumps_ = repaints_ = 0;
  longestGap_ = longestUnserved_ = 0;
  ui_.SetWaitCursor(true);
  lastServed_ = SteadyNow();
  return Run(this);
}

void LongWork::End(bool closeWhenAsked) {
  running_ = false;
  // The stretch after the last pump counts too: messages wait until the run ends.
  if (const std::uint32_t waited = SteadyNow() - lastServed_; waited > longestUnserved_) longestUnserved_ = waited;
  ui_.SetWaitCursor(false);
  const bool close = closeAsked_ && closeWhenAsked;
  closeAsked_ = false;
  // Unless it went meanwhile (the program ending): closing what is gone is an error.
  if (close && owner_ != nullptr && !OwnerGone())
    if (Forms* forms = owner_->Owner()) forms->Close(*owner_);
}

bool LongWork::OwnerGone() const {
  if (owner_ == nullptr) return false;
  const Forms* forms = owner_->Owner();
  return forms != nullptr && forms->Loaded(owner_->Name()) != owner_;
}

bool LongWork::Tick() {
  if (stop_) return false;
  if (!running_) return true;
  const std::uint32_t now = clock_();
  if (ticks_ > 0 && now - lastTick_ > longestGap_) longestGap_ = now - lastTick_;
  lastTick_ = now;
  ++ticks_;
  if (pumps_ == 0 || now - lastPump_ >= kPumpIntervalMs) {
    const bool repaint = pumps_ == 0 || now - lastRepaint_ >= kRepaintIntervalMs;
    lastPump_ = now;
    ++pumps_;
    const std::uint32_t waited = SteadyNow() - lastServed_;
    if (waited > longestUnserved_) longestUnserved_ = waited;
    ui_.DoEvents();
    if (repaint) {
      lastRepaint_ = now;
      ++repaints_;
      ui_.Repaint();
    }
    lastServed_ = SteadyNow();
  }
  // A window unloaded without being asked (the program ending) stops its work too.
  if (OwnerGone()) stop_ = true;
  return !stop_;
}

bool LongWork::QueryClose() {
  if (!running_) return true;
  stop_ = true;
  closeAsked_ = true;
  return false;
}

void LongWork::Idle(std::uint32_t ms) {
  if (ui_.WaitForMessages(std::min(ms, kPumpIntervalMs))) {
    ++pumps_;
    ui_.DoEvents();
  }
}

bool Pause(LongWork& work, SystemFacts& facts, int seconds) {
  return Pause(facts, [&work] { return work.Tick(); }, seconds, [&work](std::uint32_t ms) { work.Idle(ms); });
}

void Pause(SystemFacts& facts, Ui& ui, int seconds) {
  LongWork work(ui, TickCountOf(facts));
  LongWork::Run run = work.Begin();
  Pause(work, facts, seconds);
}

}  // namespace bt
