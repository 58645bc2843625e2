#include "platform/wmi.h"

#include <charconv>
#include <cmath>

#include "platform/text.h"

namespace bt {

std::optional<WmiValue> WmiObject::Get(std::string_view name) const {
  for (const auto& [key, value] : props_)
    if (IEquals(key, name)) return value;
  return std::nullopt;
}

void WmiObject::Put(std::string_view name, WmiValue value) {
  for (auto& [key, existing] : props_) {
    if (IEquals(key, name)) {
      existing = std::move(value);
      return;
    }
  }
  props_.emplace_back(std::string(name), std::move(value));
}

namespace {

std::string DoubleToText(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-Infinity" : "Infinity";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d);  // shortest text that reads back the same
  return std::string(buf, res.ptr);
}

template <class Seq, class F>
std::string Join(const Seq& items, std::string_view sep, F&& each) {
  std::string out;
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += sep;
    first = false;
    out += each(item);
  }
  return out;
}

}  // namespace

std::string WmiValueToText(const WmiValue& v) {
  struct Visitor {
    std::string operator()(WmiNull) const { return {}; }
    std::string operator()(bool b) const { return b ? "True" : "False"; }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const { return DoubleToText(d); }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(const WmiTexts& t) const {
      return Join(t, ", ", [](const std::string& s) { return s; });
    }
    std::string operator()(const WmiBytes& b) const {
      return Join(b, ",", [](std::uint8_t x) { return std::to_string(x); });
    }
  };
  return std::visit(Visitor{}, v);
}

// ---- monikers ----

namespace {

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsName(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!IsNameChar(c)) return false;
  return true;
}

// The security part between braces: impersonationLevel=..., authenticationLevel=...,
// authority=..., and a privilege list "(Backup, !Shutdown)".
bool ParseSecurity(std::string_view body, WmiMoniker* m) {
  size_t i = 0;
  bool any = false;
  while (i < body.size()) {
    while (i < body.size() && body[i] == ' ') ++i;
    if (i >= body.size()) break;
    if (body[i] == '(') {
      size_t close = body.find(')', i);
      if (close == std::string_view::npos) return false;
      for (const std::string& raw : Split(body.substr(i + 1, close - i - 1), ',')) {
        std::string p = Trim(raw);
        bool negated = !p.empty() && p[0] == '!';
        if (negated) p.erase(0, 1);
        if (!IsName(p)) return false;
        if (IEquals(p, "Backup") && !negated) m->backupPrivilege = true;
      }
      i = close + 1;
    } else {
      size_t end = body.find_first_of(",(", i);
      if (end == std::string_view::npos) end = body.size();
      std::string item = Trim(body.substr(i, end - i));
      size_t eq = item.find('=');
      if (eq == std::string::npos) return false;
      std::string key = Trim(std::string_view(item).substr(0, eq));
      std::string value = Trim(std::string_view(item).substr(eq + 1));
      if (IEquals(key, "impersonationLevel")) {
        static constexpr std::string_view kLevels[] = {"anonymous", "identify", "impersonate", "delegate"};
        bool known = false;
        for (auto l : kLevels) known = known || IEquals(value, l);
        if (!known) return false;
        m->impersonate = IEquals(value, "impersonate") || IEquals(value, "delegate");
      } else if (IEquals(key, "authenticationLevel")) {
        static constexpr std::string_view kLevels[] = {"default", "none", "connect", "call",
                                                       "pkt", "pktIntegrity", "pktPrivacy"};
        bool known = false;
        for (auto l : kLevels) known = known || IEquals(value, l);
        if (!known) return false;
      } else if (IEquals(key, "authority")) {
        if (value.empty()) return false;
      } else {
        return false;
      }
      i = end;
    }
    any = true;
    while (i < body.size() && body[i] == ' ') ++i;
    if (i < body.size()) {
      if (body[i] == ',') {
        ++i;
      } else if (body[i] != '(') {
        return false;
      }
    }
  }
  return any;
}

}  // namespace

std::optional<WmiMoniker> ParseWmiMoniker(std::string_view moniker) {
  constexpr std::string_view kScheme = "winmgmts:";
  if (moniker.size() < kScheme.size() || !IEquals(moniker.substr(0, kScheme.size()), kScheme))
    return std::nullopt;
  std::string_view rest = moniker.substr(kScheme.size());
  WmiMoniker m;

  if (!rest.empty() && rest[0] == '{') {
    size_t close = rest.find('}');
    if (close == std::string_view::npos) return std::nullopt;
    if (!ParseSecurity(rest.substr(1, close - 1), &m)) return std::nullopt;
    rest = rest.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != '!') return std::nullopt;  // the path follows the security part after '!'
      rest = rest.substr(1);
    }
  }

  std::string path(rest);
  for (char& c : path)
    if (c == '/') c = '\\';

  std::string_view p = path;
  if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {
    p.remove_prefix(2);
    size_t slash = p.find('\\');
    std::string_view server = p.substr(0, slash);
    if (server != ".") return std::nullopt;  // only the local machine
    if (slash == std::string_view::npos) {
      p = {};
    } else {
      p.remove_prefix(slash + 1);
      if (p.empty()) return std::nullopt;
    }
  }

  std::string_view ns = p, cls;
  if (size_t colon = p.find(':'); colon != std::string_view::npos) {
    ns = p.substr(0, colon);
    cls = p.substr(colon + 1);
    if (!IsName(cls)) return std::nullopt;
  }
  if (ns.empty()) {
    if (!cls.empty() || p.find(':') != std::string_view::npos) return std::nullopt;
    ns = "root\\cimv2";  // the scripting default namespace
  }
  for (const std::string& part : Split(ns, '\\'))
    if (!IsName(part)) return std::nullopt;

  m.nameSpace = std::string(ns);
  m.className = std::string(cls);
  return m;
}

// ---- date-time ----

namespace {

// A field of digits; an all-'*' field reads as absent (nullopt with *wild set).
bool ReadField(std::string_view s, int* out, bool* wild) {
  *wild = false;
  bool allStar = true, allDigit = true;
  for (char c : s) {
    allStar = allStar && c == '*';
    allDigit = allDigit && c >= '0' && c <= '9';
  }
  if (allStar) {
    *wild = true;
    *out = 0;
    return true;
  }
  if (!allDigit) return false;
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  *out = v;
  return true;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysIn(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

}  // namespace

std::optional<WmiDateTime> ParseWmiDateTime(std::string_view text) {
  // yyyymmddHHMMSS.mmmmmmsUUU, 25 characters.
  if (text.size() != 25 || text[14] != '.') return std::nullopt;
  WmiDateTime d;
  bool wild = false;
  if (!ReadField(text.substr(0, 4), &d.year, &wild) || wild) return std::nullopt;
  if (!ReadField(text.substr(4, 2), &d.month, &wild) || wild) return std::nullopt;
  if (!ReadField(text.substr(6, 2), &d.day, &wild) || wild) return std::nullopt;
  if (!ReadField(text.substr(8, 2), &d.hour, &wild)) return std::nullopt;
  if (!ReadField(text.substr(10, 2), &d.minute, &wild)) return std::nullopt;
  if (!ReadField(text.substr(12, 2), &d.second, &wild)) return std::nullopt;

  // Microseconds: significant digits, then '*' for the digits not given.
  std::string_view micro = text.substr(15, 6);
  size_t digits = 0;
  while (digits < micro.size() && micro[digits] >= '0' && micro[digits] <= '9') ++digits;
  for (size_t k = digits; k < micro.size(); ++k)
    if (micro[k] != '*') return std::nullopt;
  int us = 0;
  for (size_t k = 0; k < 6; ++k) us = us * 10 + (k < digits ? micro[k] - '0' : 0);
  d.microsecond = us;

  char sign = text[21];
  if (sign != '+' && sign != '-') return std::nullopt;  // ':' marks an interval, not a date
  int offset = 0;
  if (!ReadField(text.substr(22, 3), &offset, &wild)) return std::nullopt;
  d.utcOffsetMinutes = sign == '-' ? -offset : offset;

  if (d.year < 1 || d.month < 1 || d.month > 12) return std::nullopt;
  if (d.day < 1 || d.day > DaysIn(d.year, d.month)) return std::nullopt;
  if (d.hour > 23 || d.minute > 59 || d.second > 59) return std::nullopt;
  if (offset > 14 * 60) return std::nullopt;
  return d;
}

}  // namespace bt
