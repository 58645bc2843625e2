#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace bt {

struct OsVersion {
  std::uint32_t major = 0, minor = 0, build = 0;
  std::uint32_t servicePackMajor = 0;
};

struct MemoryStatus {
  std::uint32_t memoryLoad = 0;
  std::uint64_t totalPhys = 0, availPhys = 0;
  std::uint64_t totalPageFile = 0, availPageFile = 0;
  std::uint64_t totalVirtual = 0, availVirtual = 0;
};

struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, milliseconds = 0;
  friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The time `minutes` later (earlier when negative), on the proleptic Gregorian calendar.
LocalTime AddMinutes(const LocalTime& t, long long minutes);
// How the user's locale writes numbers (LOCALE_SDECIMAL, LOCALE_STHOUSAND, LOCALE_SGROUPING).
struct NumberFormat {
  std::string decimal = ".";
  std::string thousands = ",";
  int grouping = 3;  // digits to a group; 0: not grouped
};

class SystemFacts {
 public:
  virtual ~SystemFacts() = default;
  virtual std::optional<OsVersion> Version() = 0;                    // GetVersionEx
  virtual std::optional<std::uint16_t> NativeArchitecture() = 0;     // GetNativeSystemInfo
  virtual std::optional<MemoryStatus> Memory() = 0;                  // GlobalMemoryStatusEx
  virtual int ScreenWidth() = 0;                                     // SM_CXSCREEN
  virtual int ScreenHeight() = 0;                                    // SM_CYSCREEN
  virtual int LogPixelsX() = 0;                                      // GetDeviceCaps(LOGPIXELSX)
  virtual std::uint32_t TickCount() = 0;
  virtual LocalTime Now() = 0;
  virtual std::optional<Rgb> SystemColor(int index) = 0;             // OleTranslateColor(0x80000000|index)
  // A date and a time of day as the user's locale writes them: its short date format
  // (GetDateFormat DATE_SHORTDATE) and its time format (GetTimeFormat); "" when the
  // locale cannot write that date.
  virtual std::string ShortDateText(const LocalTime& t) = 0;
  virtual std::string TimeText(const LocalTime& t) = 0;
  // A UTC time as the machine's time zone shows it (SystemTimeToTzSpecificLocalTime).
  virtual std::optional<LocalTime> UtcToLocal(const LocalTime& utc) = 0;
  virtual NumberFormat UserNumberFormat() { return {}; }              // GetLocaleInfo(LOCALE_USER_DEFAULT)
};

}  // namespace bt
