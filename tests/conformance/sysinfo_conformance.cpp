// The system information collectors and report against the machine's own WMI: every
// category runs (classes the machine lacks give no rows), the common ones give rows,
// and the report is written whole into TEMP.
#include "backend.h"
#include "sysinfo/collectors.h"
#include "sysinfo/report.h"

namespace bt::conformance {
namespace {

using sysinfo::InfoRow;

std::string ValueOf(const std::vector<InfoRow>& rows, std::string_view label) {
  for (const InfoRow& r : rows)
    if (r.label == label) return r.value;
  return "(no row)";
}

void AddMachineRows(Backend& b) {
  WmiObject cpu("Win32_Processor");
  cpu.Put("Name", std::string("Test CPU"));
  cpu.Put("AddressWidth", std::int64_t{32});
  b.AddWmiRow("Win32_Processor", cpu);
  WmiObject os("Win32_OperatingSystem");
  os.Put("Caption", std::string("Test Windows"));
  os.Put("ServicePackMajorVersion", std::int64_t{2});
  os.Put("InstallDate", std::string("20080212093412.000000+000"));
  b.AddWmiRow("Win32_OperatingSystem", os);
}

TEST(SystemInformation, EveryCategoryCollectsFromTheMachinesWmi) {
  Backend b;
  AddMachineRows(b);
  const sysinfo::InfoSources src{b.machine().wmi, b.machine().facts};
  for (const sysinfo::InfoCategory& c : sysinfo::Categories()) {
    SCOPED_TRACE(std::string(c.text));
    std::vector<InfoRow> rows = sysinfo::Collect(c, src);
    // Only the category's own labels, in blocks that each end in a separator.
    for (const InfoRow& r : rows) {
      bool known = sysinfo::IsSeparator(r);
      for (const sysinfo::InfoField& f : c.fields) known = known || r.label == f.label;
      EXPECT_TRUE(known) << r.label;
    }
    if (c.separator && !rows.empty()) {
      EXPECT_TRUE(sysinfo::IsSeparator(rows.back()));
    }
  }
  auto cpu = sysinfo::Collect(*sysinfo::FindCategory("Processor Information"), src);
  ASSERT_FALSE(cpu.empty());
  EXPECT_EQ(cpu.front().label, "Address Width: ");
  EXPECT_NE(ValueOf(cpu, "Name: "), "(no row)");
  EXPECT_NE(ValueOf(cpu, "Name: "), "");
  auto os = sysinfo::Collect(*sysinfo::FindCategory("Operating System Information"), src);
  EXPECT_NE(ValueOf(os, "Caption: "), "");
  EXPECT_EQ(ValueOf(os, "Service Pack: ").rfind("SP", 0), 0u) << ValueOf(os, "Service Pack: ");
  // A WMI date comes out as a date of the user's locale, never as WMI's own text.
  const std::string installed = ValueOf(os, "Install Date: ");
  if (installed != "(no row)") {
    EXPECT_FALSE(installed.empty());
    EXPECT_EQ(installed.find("+000"), std::string::npos) << installed;
  }
}

TEST(SystemInformation, ReportIsWrittenWholeIntoTemp) {
  Backend b;
  AddMachineRows(b);
  b.SetEnv("TEMP", b.scratchFolder);
  const std::string path = b.scratchFolder + "\\report.html";
  ASSERT_EQ(sysinfo::ReportPath(b.machine().files), path);
  ASSERT_EQ(b.machine().files.WriteFile(path, std::string(100000, 'x')), kOk);
  ASSERT_EQ(sysinfo::WriteSystemReport(b.machine().files, {b.machine().wmi, b.machine().facts}), kOk);
  std::string bytes;
  ASSERT_EQ(b.machine().files.ReadFile(path, &bytes), kOk);
  EXPECT_EQ(bytes.rfind(" <HTML> \r\n <HEAD> \r\n", 0), 0u);
  EXPECT_TRUE(bytes.ends_with("</CENTER>\r\n</BODY>\r\n</HTML>\r\n"));
  EXPECT_EQ(bytes.find('x' + std::string(20, 'x')), std::string::npos) << "the earlier file was not replaced";
  EXPECT_NE(bytes.find("Address Width: "), std::string::npos);
  EXPECT_NE(bytes.find("Service Pack: SP"), std::string::npos);
}

}  // namespace
}  // namespace bt::conformance
