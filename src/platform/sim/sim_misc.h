#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/firewall.h"
#include "platform/help.h"
#include "platform/sound.h"
#include "platform/system_facts.h"
#include "platform/sim/sim_files.h"

namespace bt::sim {

class SimFacts final : public SystemFacts {
 public:
  std::optional<OsVersion> Version() override { return version; }
  std::optional<std::uint16_t> NativeArchitecture() override { return architecture; }
  std::optional<MemoryStatus> Memory() override { return memory; }
  int ScreenWidth() override { return screenWidth; }
  int ScreenHeight() override { return screenHeight; }
  int LogPixelsX() override { return dpi; }
  // Time moves on a little with every look at the clock, so waits end.
  std::uint32_t TickCount() override { return tick += tickStep; }
  LocalTime Now() override { return now; }
  std::optional<Rgb> SystemColor(int index) override;
  std::string ShortDateText(const LocalTime& t) override;
  std::string TimeText(const LocalTime& t) override;
  std::optional<LocalTime> UtcToLocal(const LocalTime& utc) override { return AddMinutes(utc, utcOffsetMinutes); }

  // The user's locale, one of KnownLocales(), and the time zone's distance from UTC.
  static const std::vector<std::string>& KnownLocales();
  std::string locale = "en-US";
  int utcOffsetMinutes = 0;
  NumberFormat UserNumberFormat() override { return numberFormat; }

  NumberFormat numberFormat;
  std::optional<OsVersion> version = OsVersion{6, 0, 6001, 1};
  std::optional<std::uint16_t> architecture = 0;
  std::optional<MemoryStatus> memory;
  int screenWidth = 1024, screenHeight = 768, dpi = 96;
  std::uint32_t tick = 0;
  std::uint32_t tickStep = 250;
  LocalTime now{2008, 6, 1, 12, 0, 0, 0};
  std::map<int, Rgb> systemColors;  // a missing index fails the translation
};

class SimFirewall final : public Firewall {
 public:
  HResult List(std::vector<FirewallApp>* out) override;
  HResult Add(const FirewallApp& app) override;
  HResult Remove(std::string_view path) override;

  std::vector<FirewallApp> apps;
  bool serviceRunning = true;
};

class SimSound final : public Sound {
 public:
  explicit SimSound(SimFiles& files) : files_(files) {}
  bool PlayAsync(std::string_view path) override;
  std::vector<std::string> played;

 private:
  SimFiles& files_;
};

struct HelpCall {
  std::string chmPath;
  unsigned command = 0;
};
class SimHelp final : public Help {
 public:
  explicit SimHelp(SimFiles& files) : files_(files) {}
  bool Show(std::uintptr_t owner, std::string_view chmPath, unsigned command, std::uintptr_t data) override;
  std::vector<HelpCall> calls;

 private:
  SimFiles& files_;
};

}  // namespace bt::sim
