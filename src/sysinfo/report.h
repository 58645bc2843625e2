#pragma once
#include <string>

#include "platform/files.h"
#include "sysinfo/collectors.h"

namespace bt::sysinfo {

// Where the report goes: TEMP + "\report.html" (just "\report.html" without TEMP).
std::string ReportPath(Files& files);

// The report's HTML, one entry a line, from WMI now.
std::vector<std::string> ReportLines(const InfoSources& src);

// Writes the report to ReportPath, replacing any earlier one: lines ending in CR LF,
// in the ANSI code page. A file that cannot be written is left as it is, without a word.
void WriteSystemReport(Files& files, const InfoSources& src);

// Text made safe inside an HTML element: & < and > as entities.
std::string HtmlEscape(std::string_view text);

}  // namespace bt::sysinfo
