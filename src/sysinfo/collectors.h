#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system_facts.h"
#include "platform/wmi.h"

namespace bt::sysinfo {

// One line of the information list: the fixed label and the property's value as text.
struct InfoRow {
  std::string label;
  std::string value;
  friend bool operator==(const InfoRow&, const InfoRow&) = default;
};

// Ends each instance's block, in both columns.
inline constexpr std::string_view kSeparator = "---------------------";
bool IsSeparator(const InfoRow& row);

// How a property's value becomes the text shown.
enum class Rule {
  Plain,        // the value as text
  CimDate,      // yyyymmddHHMMSS read as a date and time, offset ignored
  Megabytes,    // bytes as even megabytes, " MB" after
  List,         // one row per element of a list of texts
  WmiDate,      // a WMI date-time shown in the machine's time zone
  ServicePack,  // "SP" and the number
};

struct InfoField {
  std::string_view property;
  std::string_view label;
  Rule rule = Rule::Plain;
};

enum class Moniker { Plain, Impersonate };

struct InfoCategory {
  std::string_view text;  // the chooser's entry
  std::string_view className;
  Moniker moniker;
  bool separator;  // a separator row after each instance
  std::span<const InfoField> fields;
};

// The fifteen categories, in the order of the table they are documented in.
std::span<const InfoCategory> Categories();
const InfoCategory* FindCategory(std::string_view text);
// The fields of the operating-system section of the HTML report, which shows fewer.
std::span<const InfoField> ReportOsFields();

std::string MonikerText(Moniker m);

// What a collection reads from.
struct InfoSources {
  Wmi& wmi;
  SystemFacts& facts;
};

// Runs the category's query and gives its rows. A failed connection or query gives the
// rows that need no data: a separator (when the category has them), after an empty row
// for a list field. A failure shows only as missing or empty rows, never as a message.
std::vector<InfoRow> Collect(const InfoCategory& category, const InfoSources& src);
// The same with another field list and separator rule (the report's own sections).
std::vector<InfoRow> Collect(const InfoCategory& category, std::span<const InfoField> fields, bool separator,
                             const InfoSources& src);

// The value rules, on their own.
// A CIM date's first fourteen characters as a date-time; nullopt when they are not one.
std::optional<LocalTime> CimDateToDate(std::string_view text);
// A date-time as the user's locale writes it: the date alone at exactly midnight.
std::string DateValueText(SystemFacts& facts, const LocalTime& t);

}  // namespace bt::sysinfo
