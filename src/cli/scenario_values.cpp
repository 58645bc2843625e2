/*
 * Turns scenario words into the values the simulated platform takes (registry paths, value names
 * and data, WMI data, service start types, message box icons and buttons) and turns some of them
 * back into text for messages. The parsers read words from an Args and stop the file with a
 * message on bad input. ParseRegData ends the line itself, while ParseWmiData and ParseStartType
 * leave the rest of the line to their caller. MatchPattern matches text against patterns with `*`,
 * and QuoteList writes texts as quoted words.
 */
#include "cli/scenario_values.h"

#include "platform/change_text.h"
#include "platform/text.h"

namespace bt::cli {

namespace {

struct HiveName {
  std::string_view shortName, longName;
};
// Only these four hives are recognised, each by its short or long name.
constexpr HiveName kHives[] = {
    {"HKLM", "HKEY_LOCAL_MACHINE"},
    {"HKCU", "HKEY_CURRENT_USER"},
    {"HKCR", "HKEY_CLASSES_ROOT"},
    {"HKU", "HKEY_USERS"},
};

// Returns -1 for anything that is not a hex digit, which HexBytes turns into a stop.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hex bytes as separate words ("90 30 07") or run together ("903007"), commas allowed.
std::vector<std::uint8_t> HexBytes(Args& args) {
  // Takes every word left on the line, so it must come last. Commas are dropped, so "90,30,07"
  // gives three bytes. A single digit is padded, so "7" gives 07, and an odd count such as "903"
  // stops. No words at all gives empty data.
  std::vector<std::uint8_t> out;
  while (!args.Done()) {
    const Word& w = args.Next("hex bytes");
    std::string digits;
    for (char c : w.text)
      if (c != ',') digits += c;
    if (digits.size() == 1) digits.insert(digits.begin(), '0');
    if (digits.size() % 2 != 0) Stop("expected hex bytes, found " + QuoteWord(w.text));
    for (std::size_t i = 0; i < digits.size(); i += 2) {
      int hi = HexDigit(digits[i]), lo = HexDigit(digits[i + 1]);
      if (hi < 0 || lo < 0) Stop("expected hex bytes, found " + QuoteWord(w.text));
      out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
  }
  return out;
}

// Little-endian, low byte first: 0x12345678 gives 78 56 34 12.
std::vector<std::uint8_t> DwordBytes(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

}  // namespace

// Splits at the first backslash and matches the hive against both names with KeywordEquals. One
// trailing backslash is dropped, so "hkcu\Software\" gives "HKEY_CURRENT_USER\Software". A bare
// hive such as "HKLM" gives just the long hive name. "HKLM\", "HKLM\\x" and "HKLM\a\\b" all stop
// as having an empty key name.
std::string RegPath(const Word& w) {
  std::string_view p = w.text;
  std::size_t slash = p.find('\\');
  std::string_view hive = p.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view() : p.substr(slash + 1);
  std::string_view longName;
  for (const auto& h : kHives)
    if (KeywordEquals(hive, h.shortName) || KeywordEquals(hive, h.longName)) longName = h.longName;
  if (longName.empty()) Stop("expected a registry path starting with a hive (HKLM, HKCU, HKCR), found " + QuoteWord(w.text));
  if (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
  std::string out(longName);
  if (slash != std::string_view::npos) {
    if (rest.empty() || rest.front() == '\\' || rest.find("\\\\") != std::string_view::npos)
      Stop("a registry path with an empty key name: " + QuoteWord(w.text));
    out += '\\';
    out += rest;
  }
  return out;
}

// The text "@" means the default value, whether or not it is quoted.
std::string RegValueName(const Word& w) { return w.text == "@" ? std::string() : w.text; }

// The dword range takes signed input as well: -1 is cast to 0xFFFFFFFF and stored as FF FF FF FF.
// multi_sz takes every remaining text, possibly none. none carries no data. raw takes a type
// number and then hex bytes. The End at the close rejects leftover words after sz, expand_sz,
// dword and none.
RegValue ParseRegData(Args& args) {
  std::string type = args.Keyword("value type", {"dword", "sz", "expand_sz", "multi_sz", "binary", "none", "raw"});
  RegValue v;
  if (type == "dword") {
    v.type = kRegDword;
    v.data = DwordBytes(static_cast<std::uint32_t>(args.Integer("dword", -2147483648LL, 4294967295LL)));
  } else if (type == "sz" || type == "expand_sz") {
    v.type = type == "sz" ? kRegSz : kRegExpandSz;
    v.data = ToRegSz(args.Text("text"));
  } else if (type == "multi_sz") {
    std::vector<std::string> items;
    while (!args.Done()) items.push_back(args.Text("text"));
    v.type = kRegMultiSz;
    v.data = ToRegMultiSz(items);
  } else if (type == "binary") {
    v.type = kRegBinary;
    v.data = HexBytes(args);
  } else if (type == "none") {
    v.type = kRegNone;
  } else {
    v.type = static_cast<std::uint32_t>(args.Integer("registry type number", 0, 0xFFFFFFFFLL));
    v.data = HexBytes(args);
  }
  args.End();
  return v;
}

std::string FormatRegValue(const RegValue& v) { return RegDataText(v); }

// A quoted word is always text, so "true" in quotes stays a string. Bare words are checked in
// order: null, true, false, list, then integer before decimal, so 42 is an integer and 4.5 a
// decimal. Anything else stops and asks for quotes.
WmiValue ParseWmiData(Args& args) {
  const Word& w = args.Next("WMI data");
  if (w.quoted) return w.text;
  if (w.text == "null") return WmiNull{};
  if (w.text == "true") return true;
  if (w.text == "false") return false;
  if (w.text == "list") {
    WmiTexts items;
    while (!args.Done()) items.push_back(args.Text("text"));
    return items;
  }
  if (auto i = ParseInteger(w.text)) return *i;
  if (auto d = ParseDecimal(w.text)) return *d;
  Stop("expected WMI data (null, a number, \"text\", true, false or list), found " + w.text +
       " (quote a text)");
}

std::uint32_t ParseStartType(Args& args) {
  std::string s = args.Keyword("start type", {"boot", "system", "auto", "manual", "disabled"});
  if (s == "boot") return kStartBoot;
  if (s == "system") return kStartSystem;
  if (s == "auto") return kStartAuto;
  if (s == "manual") return kStartManual;
  return kStartDisabled;
}

// The fallbacks after each switch cover values outside the listed enumerators.
std::string IconName(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::None: return "none";
    case MsgIcon::Critical: return "critical";
    case MsgIcon::Question: return "question";
    case MsgIcon::Exclamation: return "exclamation";
    case MsgIcon::Information: return "information";
  }
  return "none";
}

std::string ButtonsName(MsgButtons b) {
  switch (b) {
    case MsgButtons::Ok: return "ok";
    case MsgButtons::OkCancel: return "okcancel";
    case MsgButtons::YesNo: return "yesno";
    case MsgButtons::YesNoCancel: return "yesnocancel";
  }
  return "ok";
}

MsgIcon ParseIcon(Args& args) {
  std::string s = args.Keyword("icon", {"information", "question", "exclamation", "critical", "none"});
  if (s == "information") return MsgIcon::Information;
  if (s == "question") return MsgIcon::Question;
  if (s == "exclamation") return MsgIcon::Exclamation;
  if (s == "critical") return MsgIcon::Critical;
  return MsgIcon::None;
}

MsgButtons ParseButtons(Args& args) {
  std::string s = args.Keyword("buttons", {"ok", "okcancel", "yesno", "yesnocancel"});
  if (s == "okcancel") return MsgButtons::OkCancel;
  if (s == "yesno") return MsgButtons::YesNo;
  if (s == "yesnocancel") return MsgButtons::YesNoCancel;
  return MsgButtons::Ok;
}

std::string StyleName(WindowStyle s) { return WindowStyleText(s); }

// The most recent `*` is the only backtrack point. On a mismatch, the pattern restarts just after
// that star and the star takes one more character. Example: "a*c" against "abbc": the star first
// takes nothing, and 'c' fails against 'b' twice. Each failure lets the star take one more
// character, and then 'c' matches. Trailing stars are skipped, so "ab*" matches "ab". An empty
// pattern matches only empty text.
bool MatchPattern(std::string_view text, std::string_view pattern) {
  // Greedy matching with one backtrack point: linear enough for any dialog text.
  std::size_t t = 0, p = 0, starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Items are joined by single spaces; an empty list gives an empty string.
std::string QuoteList(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& s : items) {
    if (!out.empty()) out += ' ';
    out += QuoteWord(s);
  }
  return out;
}

}  // namespace bt::cli
