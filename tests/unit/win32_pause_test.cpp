// A pause on the real Win32 Ui (Windows build, run under Wine) sleeps: the processor
// time it takes is a small part of the time it waits.
#ifdef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/win32/win32_misc.h"
#include "ui/long_work.h"
#include "ui/win32/win32_ui.h"

namespace bt::win32 {
namespace {

std::uint64_t ProcessorMs() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto ms = [](const FILETIME& f) {
    return ((static_cast<std::uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000;
  };
  return ms(kernel) + ms(user);
}

TEST(Win32Pause, TwoSecondsTakeLittleProcessorTime) {
  Win32Ui ui{GetModuleHandleW(nullptr)};
  Win32Facts facts;
  // A message posted meanwhile still runs: the thread's own queue wakes the sleep.
  PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
  const std::uint32_t wallStart = GetTickCount();
  const std::uint64_t cpuStart = ProcessorMs();
  Pause(facts, ui, 2);
  const std::uint64_t cpu = ProcessorMs() - cpuStart;
  const std::uint32_t wall = GetTickCount() - wallStart;
  // Kept in the XML result, where the Wine runs print it.
  RecordProperty("processor_ms", static_cast<int>(cpu));
  RecordProperty("wall_ms", static_cast<int>(wall));
  EXPECT_GE(wall, 1000u) << "two second boundaries lie at least a second apart";
  EXPECT_LT(cpu, 250u) << "the pause kept the processor busy for " << cpu << " ms of its " << wall << " ms";
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) << "a message was left waiting";
}

}  // namespace
}  // namespace bt::win32
#endif
