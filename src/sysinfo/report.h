#pragma once
#include <string>

#include "platform/files.h"
#include "sysinfo/collectors.h"

namespace bt::sysinfo {

// Where the report goes: TEMP + "\report.html"; empty when TEMP is unset or empty, as the
// path would then name a file at the root of the current drive.
std::string ReportPath(Files& files);

// The report's HTML, one entry a line, from WMI now.
std::vector<std::string> ReportLines(const InfoSources& src);

// Writes the report to ReportPath, replacing any earlier one: lines ending in CR LF,
// in the ANSI code page. Gives how the write went (kPathNotFound without TEMP); a file
// that cannot be written is left as it is.
[[nodiscard]] Status WriteSystemReport(Files& files, const InfoSources& src);

// Text made safe inside an HTML element: & < and > as entities.
std::string HtmlEscape(std::string_view text);

}  // namespace bt::sysinfo
