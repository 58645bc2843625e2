#pragma once
#include "platform/help.h"
#include "platform/sound.h"
#include "platform/system_facts.h"

namespace bt::win32 {

class Win32Facts final : public SystemFacts {
 public:
  std::optional<OsVersion> Version() override;
  std::optional<std::uint16_t> NativeArchitecture() override;
  std::optional<MemoryStatus> Memory() override;
  int ScreenWidth() override;
  int ScreenHeight() override;
  int LogPixelsX() override;
  std::uint32_t TickCount() override;
  LocalTime Now() override;
  std::optional<Rgb> SystemColor(int index) override;
  std::string ShortDateText(const LocalTime& t) override;
  std::string TimeText(const LocalTime& t) override;
  std::optional<LocalTime> UtcToLocal(const LocalTime& utc) override;
  NumberFormat UserNumberFormat() override;
};

class Win32Sound final : public Sound {
 public:
  bool PlayAsync(std::string_view path) override;
};

// HtmlHelpW from hhctrl.ocx, loaded on first use and kept for the run (the viewer's
// windows live in it).
class Win32Help final : public Help {
 public:
  Win32Help() = default;
  Win32Help(const Win32Help&) = delete;
  Win32Help& operator=(const Win32Help&) = delete;
  ~Win32Help() override;
  bool Show(std::uintptr_t owner, std::string_view chmPath, unsigned command, std::uintptr_t data) override;

 private:
  void* module_ = nullptr;
  void* htmlHelp_ = nullptr;
};

}  // namespace bt::win32
