#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "cli/scenario_args.h"
#include "platform/registry.h"
#include "platform/services.h"
#include "platform/shell.h"
#include "platform/wmi.h"
#include "ui/ui.h"

namespace bt::cli {

// A registry path as written (short or long hive name) in the long form the simulated
// registry takes; stops the file when the hive is unknown or a name is empty.
std::string RegPath(const Word& w);
// A value name; `@` is the default value.
std::string RegValueName(const Word& w);
// Value data: dword, sz, expand_sz, multi_sz, binary, none, raw TYPE HEX.
RegValue ParseRegData(Args& args);
// Stored data as a scenario writes it; data that no typed form gives back is `raw`.
std::string FormatRegValue(const RegValue& v);

// WMI data: null, a number, "text", true/false, list "a" "b".
WmiValue ParseWmiData(Args& args);

std::uint32_t ParseStartType(Args& args);

std::string IconName(MsgIcon icon);
std::string ButtonsName(MsgButtons buttons);
MsgIcon ParseIcon(Args& args);
MsgButtons ParseButtons(Args& args);
std::string StyleName(WindowStyle s);

// `*` stands for any run of characters; everything else matches itself.
bool MatchPattern(std::string_view text, std::string_view pattern);

// A list of texts as quoted words, for messages.
std::string QuoteList(const std::vector<std::string>& items);

}  // namespace bt::cli
