#include "platform/wmi.h"

#include <gtest/gtest.h>

namespace bt {
namespace {

TEST(WmiObject, NamesMatchWithoutCaseAndAbsentIsNotNull) {
  WmiObject o("Win32_BIOS");
  o.Put("Status", std::string("OK"));
  o.Put("Caption", WmiNull{});
  EXPECT_EQ(o.Get("status"), WmiValue(std::string("OK")));
  EXPECT_EQ(o.Get("CAPTION"), WmiValue(WmiNull{}));
  EXPECT_FALSE(o.Get("Version").has_value());

  o.Put("STATUS", std::int64_t{3});  // replaces, keeping one property
  EXPECT_EQ(o.Get("Status"), WmiValue(std::int64_t{3}));
  ASSERT_EQ(o.Properties().size(), 2u);
  EXPECT_EQ(o.Properties()[0].first, "Status");
}

TEST(WmiValueToText, EachKind) {
  const std::pair<WmiValue, const char*> cases[] = {
      {WmiNull{}, ""},
      {true, "True"},
      {false, "False"},
      {std::int64_t{-42}, "-42"},
      {std::int64_t{4294967295}, "4294967295"},
      {0.1, "0.1"},
      {2046.6, "2046.6"},
      {256.0, "256"},
      {std::string("text"), "text"},
      {WmiTexts{"a", "b", "c"}, "a, b, c"},
      {WmiTexts{}, ""},
      {WmiBytes{0, 17, 255}, "0,17,255"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(WmiValueToText(value), text) << text;
}

TEST(ParseWmiMoniker, TheProgramsMonikers) {
  struct Case {
    const char* moniker;
    const char* ns;
    const char* cls;
    bool impersonate, backup;
  };
  const Case cases[] = {
      {"winmgmts:\\\\.\\root\\cimv2", "root\\cimv2", "", false, false},
      {"winmgmts:{impersonationLevel=impersonate}!\\\\.\\root\\cimv2", "root\\cimv2", "", true, false},
      {"winmgmts:{impersonationLevel=impersonate,(Backup)}!\\\\.\\root\\cimv2", "root\\cimv2", "", true, true},
      {"winmgmts:\\\\.\\root\\default:StdRegProv", "root\\default", "StdRegProv", false, false},
      {"winmgmts:{impersonationLevel=impersonate}!\\\\.\\root\\default:StdRegProv", "root\\default", "StdRegProv",
       true, false},
      {"winmgmts:{impersonationLevel=impersonate}!root/default", "root\\default", "", true, false},
      {"winmgmts:{impersonationLevel=impersonate}!root/default:SystemRestore", "root\\default", "SystemRestore",
       true, false},
      // Spellings the scripting moniker accepts as well.
      {"WINMGMTS:\\\\.\\ROOT\\CIMV2", "ROOT\\CIMV2", "", false, false},
      {"winmgmts:", "root\\cimv2", "", false, false},
      {"winmgmts://./root/cimv2", "root\\cimv2", "", false, false},
      {"winmgmts:{ impersonationLevel=impersonate, (Backup, !Shutdown) }!//./root/cimv2", "root\\cimv2", "", true,
       true},
      {"winmgmts:{impersonationLevel=identify}!root\\cimv2", "root\\cimv2", "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moniker);
    auto m = ParseWmiMoniker(c.moniker);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->nameSpace, c.ns);
    EXPECT_EQ(m->className, c.cls);
    EXPECT_EQ(m->impersonate, c.impersonate);
    EXPECT_EQ(m->backupPrivilege, c.backup);
  }
}

TEST(ParseWmiMoniker, RefusesGarbageAndOtherMachines) {
  const char* cases[] = {
      "",
      "winmgmt:\\\\.\\root\\cimv2",
      "winmgmts:\\\\server\\root\\cimv2",
      "winmgmts:\\\\localhost\\root\\cimv2",
      "winmgmts:{impersonationLevel=impersonate}\\\\.\\root\\cimv2",  // '!' missing
      "winmgmts:{impersonationLevel=impersonate!\\\\.\\root\\cimv2",
      "winmgmts:{impersonationLevel=pretend}!root\\cimv2",
      "winmgmts:{colour=blue}!root\\cimv2",
      "winmgmts:{}!root\\cimv2",
      "winmgmts:{(Backup}!root\\cimv2",
      "winmgmts:root\\\\cimv2",
      "winmgmts:root\\cimv2\\",
      "winmgmts:root\\cimv2:",
      "winmgmts:root\\cimv2:Std Reg",
      "winmgmts:root\\default:StdRegProv:x",
      "winmgmts:\\\\.\\",
      "winmgmts::StdRegProv",
      "winmgmts:Win32_Service.Name='x'",
  };
  for (const char* m : cases) EXPECT_FALSE(ParseWmiMoniker(m).has_value()) << m;
}

TEST(ParseWmiDateTime, ReadsFieldsAndOffset) {
  auto d = ParseWmiDateTime("20091208134501.250000-300");
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->year, 2009);
  EXPECT_EQ(d->month, 12);
  EXPECT_EQ(d->day, 8);
  EXPECT_EQ(d->hour, 13);
  EXPECT_EQ(d->minute, 45);
  EXPECT_EQ(d->second, 1);
  EXPECT_EQ(d->microsecond, 250000);
  EXPECT_EQ(d->utcOffsetMinutes, -300);
}

TEST(ParseWmiDateTime, WildcardsAndRanges) {
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {
      {"20091208000000.000000+000", true},
      {"20080229235959.999999+060", true},   // a leap day
      {"20000229000000.000000+000", true},   // 2000 is a leap year
      {"20091208******.******+***", true},   // the time left open
      {"20091208000000.123***+000", true},   // microseconds to three places
      {"2009****000000.000000+000", false},  // the date must be whole
      {"********000000.000000+000", false},
      {"20070229000000.000000+000", false},
      {"19000229000000.000000+000", false},  // 1900 is not
      {"20091301000000.000000+000", false},
      {"20091200000000.000000+000", false},
      {"20091131000000.000000+000", false},
      {"00000101000000.000000+000", false},
      {"20091208240000.000000+000", false},
      {"20091208006000.000000+000", false},
      {"20091208000060.000000+000", false},
      {"20091208000000.000000+900", false},
      {"20091208000000.000000:000", false},  // an interval, not a date
      {"20091208000000.1*3456+000", false},
      {"20091208000000*000000+000", false},
      {"2009120800000.000000+000", false},
      {"20091208000000.000000+0000", false},
      {"2009-12-08 00:00:00", false},
      {"", false},
      {"20091208x00000.000000+000", false},
      {"20091208000000.000000+-01", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseWmiDateTime(c.text).has_value(), c.ok) << c.text;
  auto open = ParseWmiDateTime("20091208******.******+***");
  ASSERT_TRUE(open.has_value());
  EXPECT_EQ(open->hour, 0);
  EXPECT_EQ(open->utcOffsetMinutes, 0);
  EXPECT_EQ(ParseWmiDateTime("20091208000000.123***+000")->microsecond, 123000);
}

}  // namespace
}  // namespace bt
