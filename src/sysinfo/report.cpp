/*
 * Builds the HTML report as a vector of lines and writes it to TEMP. ReportLines lays out a fixed
 * heading, then for each entry of kPairs one row of two blue header cells and one row of two data
 * cells, then the closing tags. Each data cell looks its class up in Categories and runs Collect
 * with the section's own field list and separator rule, so building the report queries WMI once
 * per section, six times in all.
 */
#include "sysinfo/report.h"

#include <stdexcept>

#include "platform/text.h"

namespace bt::sysinfo {
namespace {

constexpr const char* kTitle = "Brisktune Pro System Information";
constexpr const char* kSpacerTable = R"(<TABLE cellSpacing=0 cellPadding=0 width="100%" border=0>)";
constexpr const char* kGapCell = R"(<TD width="4%">&nbsp</TD>)";

// Two of these cells at 48% plus kGapCell's 4% fill a row's full width.
std::string HeaderCell(std::string_view title) {
  return std::string(R"(<TD align=middle width="48%" bgColor=#0000FF><B><FONT color="#FFFFFF" size=2>)") +
         std::string(title) + "</FONT></B></TD>";
}

struct Section {
  std::string_view title;
  std::string_view className;
  bool reportOwnList;  // the operating system's section reads its own, shorter list
  bool separator;
};

struct Pair {
  Section left, right;
};

// Every className here must be in Categories, or CategoryOf throws while the report is being
// built.
constexpr Pair kPairs[] = {
    {{"Operating System Information", "Win32_OperatingSystem", true, true},
     {"Processor Information", "Win32_Processor", false, true}},
    {{"BIOS Information", "Win32_BIOS", false, false},
     {"Computer Baseboard Information", "Win32_BaseBoard", false, true}},
    {{"Physical Memory Configuration", "Win32_PhysicalMemory", false, true},
     {"Video Controller Information", "Win32_VideoController", false, true}},
};

const InfoCategory& CategoryOf(std::string_view className) {
  for (const InfoCategory& c : Categories())
    if (c.className == className) return c;
  throw std::logic_error("no category for " + std::string(className));
}

void DataCell(const Section& s, const InfoSources& src, std::vector<std::string>* out) {
  const InfoCategory& c = CategoryOf(s.className);
  out->push_back(R"(<TD vAlign=top align=left width="48%">)");
  // The separator rule comes from the section, not the category, so the BIOS rows get none here.
  // Labels go in as they are, and values go through HtmlEscape.
  for (const InfoRow& row : Collect(c, s.reportOwnList ? ReportOsFields() : c.fields, s.separator, src))
    out->push_back(row.label + HtmlEscape(row.value) + "<BR>");
  out->push_back("</TD>");
}

}  // namespace

// A TEMP of C:\Temp gives C:\Temp\report.html. A missing variable reads as empty and gives an
// empty path.
std::string ReportPath(Files& files) {
  const std::string temp = files.GetEnv("TEMP").value_or("");
  return temp.empty() ? std::string() : temp + "\\report.html";
}

// Works one character at a time: A&B <x> becomes A&amp;B &lt;x&gt;, and quotes pass through
// unchanged.
std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c; break;
    }
  }
  return out;
}

std::vector<std::string> ReportLines(const InfoSources& src) {
  std::vector<std::string> l = {
      " <HTML> ",
      " <HEAD> ",
      std::string("<TITLE>") + kTitle + "</TITLE>",
      "</HEAD>",
      "<BODY bgColor=#ffffff>",
      " <Center> ",
      R"(<Table cellSpacing=0 cellPadding=0 Width="100%" border=0>)",
      "<TBODY>",
      "<TR>",
      std::string(R"(<TD vAlign=bottom align=middle><div align="center"><font size="6"><strong>)") + kTitle +
          "</strong></font></div>",
      "</TD>",
      "<TR>",
      "<TD>",
      R"(<HR align=center width="100%" color=#000000 noShade SIZE=1>)",
      "</TD>",
      "</TR>",
      "</TBODY>",
      "</TABLE>",
      kSpacerTable,
      "<TBODY>",
      "<TR>",
      R"(<TD vAlign=top align=middle width="86%">)",
      kSpacerTable,
      "<TBODY>",
      "<TR>",
      R"(<TD width="50%"></TD>)",
      R"(<TD width="50%"></TD>)",
      "</TR>",
      "<TR>",
      "<TD>&nbsp</TD>",
      "</TR>",
      "</TBODY>",
      "</TABLE>",
      R"(<TABLE width="100%" border=0>)",
      "<TBODY>",
  };
  // For each pair, one row holds the two titles around the gap cell, then a second row holds the
  // two sections' data.
  for (const Pair& p : kPairs) {
    l.insert(l.end(), {"<TR>", HeaderCell(p.left.title), kGapCell, HeaderCell(p.right.title), "</TR>"});
    l.push_back("<TR>");
    DataCell(p.left, src, &l);
    l.push_back(kGapCell);
    DataCell(p.right, src, &l);
    l.push_back("</TR>");
  }
  l.insert(l.end(), {"</TBODY>", "</TABLE>", kSpacerTable, "<TBODY>", "<TR>", "<TD>&nbsp</TD>", "</TR>", "</TBODY>",
                     "</TABLE>", "</TD>", "</TR>", "</TBODY>", "</TABLE>", "</CENTER>", "</BODY>", "</HTML>"});
  return l;
}

Status WriteSystemReport(Files& files, const InfoSources& src) {
  const std::string path = ReportPath(files);  // TEMP as it is when the report starts
  if (path.empty()) return kPathNotFound;
  std::string bytes;
  // The whole file is built in memory, with each line converted to the ANSI code page and ended
  // with CR LF, then handed to a single WriteFile call.
  for (const std::string& line : ReportLines(src)) bytes += Utf8ToAnsi(line) + "\r\n";
  return files.WriteFile(path, bytes);
}

}  // namespace bt::sysinfo
