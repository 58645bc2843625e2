// The system information collectors and report where a scenario cannot reach: the whole
// report against a file checked by hand, properties a machine does not have, the value
// rules on their own, and the list's column widths.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>

#include "kit/app.h"
#include "platform/sim/sim_machine.h"
#include "program/all_windows.h"
#include "sysinfo/collectors.h"
#include "sysinfo/frm_system_information.h"
#include "sysinfo/report.h"
#include "ui/headless/headless_ui.h"

namespace bt::sysinfo {
namespace {

std::unique_ptr<sim::SimMachine> Image(const std::string& name) {
  auto loaded = sim::LoadMachineImage(std::string(BT_MACHINES_DIR) + "/" + name);
  if (!std::holds_alternative<std::unique_ptr<sim::SimMachine>>(loaded)) {
    ADD_FAILURE() << std::get<sim::ImageError>(loaded).ToString();
    return std::make_unique<sim::SimMachine>(false);
  }
  return std::move(std::get<std::unique_ptr<sim::SimMachine>>(loaded));
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SystemReport, EachImageWritesItsReportByteForByte) {
  for (const char* image : {"vista-x86", "vista-x64"}) {
    SCOPED_TRACE(image);
    auto m = Image(image);
    const std::string path = "C:\\Users\\Admin\\AppData\\Local\\Temp\\report.html";
    // A longer earlier report is replaced, not written over in part.
    ASSERT_EQ(m->files.WriteFile(path, std::string(20000, 'x')), kOk);
    ASSERT_EQ(WriteSystemReport(m->files, {m->wmi, m->facts}), kOk);
    std::string written;
    ASSERT_EQ(m->files.ReadFile(path, &written), kOk);
    const std::string golden = std::string(BT_TEST_DATA_DIR) + "/sysinfo/report-" + image + ".html";
    const std::string expected = ReadHostFile(golden);
    EXPECT_FALSE(expected.empty()) << golden;
    if (written != expected) {
      std::ofstream(std::string("report-") + image + ".actual.html", std::ios::binary) << written;
      ADD_FAILURE() << "the report differs from " << golden << "; what was written is in report-" << image
                    << ".actual.html in the test's working folder";
    }
  }
}

// The cells of a report, each as its lines joined by '|'.
std::vector<std::string> DataCells(const std::vector<std::string>& lines) {
  std::vector<std::string> cells;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != R"(<TD vAlign=top align=left width="48%">)") continue;
    std::string cell;
    for (++i; lines[i] != "</TD>"; ++i) cell += lines[i] + "|";
    cells.push_back(cell);
  }
  return cells;
}

TEST(SystemReport, WithoutWmiEachSectionWritesOnlyWhatNeedsNoData) {
  auto m = Image("vista-x86");
  m->wmi.SetUnavailable(true);
  const std::string sep = std::string(42, '-') + "<BR>|";
  EXPECT_EQ(DataCells(ReportLines({m->wmi, m->facts})),
            (std::vector<std::string>{sep, sep, "", "Configuration Option: <BR>|" + sep, sep, sep}));
}

TEST(SystemReport, PathFollowsTemp) {
  auto m = Image("vista-x86");
  EXPECT_EQ(ReportPath(m->files), "C:\\Users\\Admin\\AppData\\Local\\Temp\\report.html");
  // Never the root of the current drive: without TEMP there is no path, and no file.
  for (std::optional<std::string> temp : {std::optional<std::string>(), std::optional<std::string>("")}) {
    m->files.SetEnv("TEMP", temp);
    EXPECT_EQ(ReportPath(m->files), "");
    EXPECT_EQ(WriteSystemReport(m->files, {m->wmi, m->facts}), kPathNotFound);
  }
  std::string root;
  EXPECT_NE(m->files.ReadFile("C:\\report.html", &root), kOk);
}

TEST(SystemReport, MarkupInValuesIsWrittenAsText) {
  EXPECT_EQ(HtmlEscape("<script>a && b</script> \"x\""), "&lt;script&gt;a &amp;&amp; b&lt;/script&gt; \"x\"");
}

TEST(Collectors, APropertyTheMachineLacksShowsNoRowAndANullAnEmptyOne) {
  auto m = Image("vista-x86");
  // Built anew without L2CacheSize, as some machines' WMI has no such property.
  WmiObject cpu("Win32_Processor");
  for (const auto& [name, value] : m->wmi.Table("Win32_Processor").front().Properties())
    if (name != "L2CacheSize") cpu.Put(name, value);
  cpu.Put("ExtClock", WmiNull{});
  m->wmi.Table("Win32_Processor") = {cpu};
  auto rows = Collect(*FindCategory("Processor Information"), {m->wmi, m->facts});
  ASSERT_EQ(rows.size(), 22u);  // 21 properties and the separator
  for (const InfoRow& r : rows) EXPECT_NE(r.label, "L2 Cache Size: ");
  EXPECT_EQ(rows[5], (InfoRow{"Ext Clock: ", ""}));
  EXPECT_EQ(rows[6].label, "L2 Cache Speed: ");
  EXPECT_TRUE(IsSeparator(rows.back()));
}

TEST(Collectors, EveryCategoryQueriesItsClassWithItsMoniker) {
  ASSERT_EQ(Categories().size(), 15u);
  for (const InfoCategory& c : Categories()) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(FindCategory(c.text), &c);
    for (const InfoField& f : c.fields) EXPECT_TRUE(f.label.ends_with(": ")) << f.label;
  }
  EXPECT_EQ(MonikerText(Moniker::Plain), "winmgmts:\\\\.\\root\\cimv2");
  EXPECT_EQ(MonikerText(Moniker::Impersonate), "winmgmts:{impersonationLevel=impersonate}!\\\\.\\root\\cimv2");
  EXPECT_EQ(FindCategory("Select what information to display:"), nullptr);
}

TEST(Collectors, CimDatesReadTheirFirstFourteenCharacters) {
  struct Case {
    const char* text;
    std::optional<LocalTime> expected;
  };
  const Case cases[] = {
      {"20091208000000.000000+000", LocalTime{2009, 12, 8, 0, 0, 0, 0}},
      {"20070306143005.000000-300", LocalTime{2007, 3, 6, 14, 30, 5, 0}},  // the offset is not applied
      {"20080229235959", LocalTime{2008, 2, 29, 23, 59, 59, 0}},
      {"20070229000000.000000+000", std::nullopt},  // no 29 February that year
      {"20071306000000.000000+000", std::nullopt},
      {"20070306246000.000000+000", std::nullopt},
      {"2007030614300", std::nullopt},
      {"2007-03-06 14:30:05", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto t = CimDateToDate(c.text);
    ASSERT_EQ(t.has_value(), c.expected.has_value());
    if (!t) continue;
    EXPECT_EQ((std::array{t->year, t->month, t->day, t->hour, t->minute, t->second}),
              (std::array{c.expected->year, c.expected->month, c.expected->day, c.expected->hour,
                          c.expected->minute, c.expected->second}));
  }
}

TEST(Collectors, DatesInEachLocaleWithMidnightAsTheDateAlone) {
  struct Case {
    const char* locale;
    LocalTime t;
    const char* text;
  };
  const Case cases[] = {
      {"en-US", {2009, 12, 8, 0, 0, 0, 0}, "12/8/2009"},
      {"en-US", {2009, 12, 8, 0, 0, 1, 0}, "12/8/2009 12:00:01 AM"},
      {"en-US", {2009, 12, 8, 12, 5, 0, 0}, "12/8/2009 12:05:00 PM"},
      {"en-GB", {2009, 12, 8, 21, 5, 9, 0}, "08/12/2009 21:05:09"},
      {"de-DE", {2009, 1, 2, 0, 0, 0, 0}, "02.01.2009"},
      {"ja-JP", {2009, 1, 2, 7, 0, 0, 0}, "2009/01/02 7:00:00"},
  };
  for (const Case& c : cases) {
    sim::SimFacts facts;
    facts.locale = c.locale;
    EXPECT_EQ(DateValueText(facts, c.t), c.text) << c.locale;
  }
}

TEST(Collectors, WmiDatesAreShownInTheMachinesTimeZone) {
  auto m = Image("vista-x86");
  m->facts.utcOffsetMinutes = 60;
  auto& os = m->wmi.Table("Win32_OperatingSystem").front();
  os.Put("InstallDate", std::string("20081231233000.000000-000"));  // UTC
  os.Put("LastBootUpTime", std::string("not a date"));
  auto rows = Collect(*FindCategory("Operating System Information"), {m->wmi, m->facts});
  auto value = [&](std::string_view label) {
    for (const InfoRow& r : rows)
      if (r.label == label) return r.value;
    return std::string("(no row)");
  };
  EXPECT_EQ(value("Install Date: "), "1/1/2009 12:30:00 AM");
  EXPECT_EQ(value("Last Bootup Time: "), "");
}

TEST(SystemInformationWindow, ColumnsShareTheListsWidth) {
  auto m = Image("vista-x86");
  Machine machine = m->machine();
  Session session;
  HeadlessUi ui;
  AppContext app(machine, session, ui);
  RegisterAllWindows(app);
  Form& w = app.forms.Load(FrmSystemInformation::kName);
  const Control& list = w.Get("ListView1");
  EXPECT_EQ(list.columns, (std::vector<std::string>{"Description", "Value"}));
  ASSERT_EQ(list.columnWidths.size(), 2u);
  EXPECT_EQ(list.columnWidths[0], static_cast<int>(list.width * 0.35));
  EXPECT_EQ(list.columnWidths[1], static_cast<int>(list.width * 0.64));
  EXPECT_GT(list.columnWidths[0], 0);
  app.forms.UnloadAll();
}

}  // namespace
}  // namespace bt::sysinfo
