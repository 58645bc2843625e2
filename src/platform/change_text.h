#pragma once
// The words the change records are written in: the scenario notation, so that a list
// of changes as found can be pasted into a scenario as it is.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry.h"
#include "platform/services.h"
#include "platform/shell.h"
#include "platform/wmi.h"

namespace bt {

// A text as a quoted word: "" for a double quote, {CR} {LF} {CRLF} for line ends.
std::string QuotedWord(std::string_view text);
// A word left bare when it can be (no blank, quote or #, not empty), quoted otherwise.
std::string PlainWord(std::string_view text);
// Stored data as a scenario writes it: dword N, sz "text", multi_sz "a" "b", binary 01 02,
// none, and raw TYPE HEX for data no typed form gives back (a 2-byte dword, an sz
// without its NUL).
// A hive as the scenarios write it: HKLM, HKCU, HKCR, HKU.
std::string HiveText(Hive hive);
std::string RegDataText(const RegValue& value);
std::string StartTypeText(std::uint32_t startType);
std::string RunStateText(RunState state);
std::string WindowStyleText(WindowStyle style);
// WMI data: null, a number, "text", true/false, list "a" "b".
std::string WmiDataText(const WmiValue& value);

}  // namespace bt
