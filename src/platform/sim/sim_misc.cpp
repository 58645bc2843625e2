#include "platform/sim/sim_misc.h"

#include <algorithm>

#include "platform/text.h"

namespace bt::sim {
namespace {

// What the firewall objects answer while the firewall service is not running.
constexpr HResult kNoEndpoints = static_cast<HResult>(0x800706D9);
constexpr HResult kNotFoundHr = static_cast<HResult>(0x80070002);
constexpr HResult kInvalidArgHr = static_cast<HResult>(0x80070057);

// HtmlHelp commands that need no help file.
constexpr unsigned kHhCloseAll = 0x12;
constexpr unsigned kHhInitialize = 0x1C;
constexpr unsigned kHhUninitialize = 0x1D;

bool IsFile(SimFiles& files, std::string_view path) {
  std::uint32_t attrs = 0;
  return !path.empty() && files.GetAttributes(path, &attrs) == kOk && (attrs & kAttrDirectory) == 0;
}

// The formats a few Windows locales give by default (short date, time), in the pictures
// GetDateFormat and GetTimeFormat read.
struct LocaleFormats {
  const char* name;
  const char* shortDate;
  const char* time;
};
constexpr LocaleFormats kLocales[] = {
    {"en-US", "M/d/yyyy", "h:mm:ss tt"},
    {"en-GB", "dd/MM/yyyy", "HH:mm:ss"},
    {"de-DE", "dd.MM.yyyy", "HH:mm:ss"},
    {"fr-FR", "dd/MM/yyyy", "HH:mm:ss"},
    {"ja-JP", "yyyy/MM/dd", "H:mm:ss"},
};

const LocaleFormats& FormatsOf(std::string_view locale) {
  for (const LocaleFormats& l : kLocales)
    if (IEquals(l.name, locale)) return l;
  return kLocales[0];
}

std::string Padded(int n, std::size_t width) {
  std::string s = std::to_string(n);
  return s.size() < width ? std::string(width - s.size(), '0') + s : s;
}

// Writes t by a picture: runs of d, M, y, h, H, m, s and t as GetDateFormat and
// GetTimeFormat read them; other characters as they are.
std::string Picture(std::string_view picture, const LocalTime& t) {
  std::string out;
  for (std::size_t i = 0; i < picture.size();) {
    const char c = picture[i];
    std::size_t n = 1;
    while (i + n < picture.size() && picture[i + n] == c) ++n;
    const std::size_t w = std::min<std::size_t>(n, 2);
    switch (c) {
      case 'd': out += Padded(t.day, w); break;
      case 'M': out += Padded(t.month, w); break;
      case 'y': out += n >= 3 ? Padded(t.year, 4) : Padded(t.year % 100, 2); break;
      case 'H': out += Padded(t.hour, w); break;
      case 'h': out += Padded(t.hour % 12 == 0 ? 12 : t.hour % 12, w); break;
      case 'm': out += Padded(t.minute, w); break;
      case 's': out += Padded(t.second, w); break;
      case 't': out += n >= 2 ? (t.hour < 12 ? "AM" : "PM") : (t.hour < 12 ? "A" : "P"); break;
      default: out.append(n, c); break;
    }
    i += n;
  }
  return out;
}

bool Valid(const LocalTime& t) {
  return t.year >= 1601 && t.year <= 30827 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 &&
         t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

}  // namespace

const std::vector<std::string>& SimFacts::KnownLocales() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const LocaleFormats& l : kLocales) v.emplace_back(l.name);
    return v;
  }();
  return names;
}

std::string SimFacts::ShortDateText(const LocalTime& t) {
  return Valid(t) ? Picture(FormatsOf(locale).shortDate, t) : std::string();
}

std::string SimFacts::TimeText(const LocalTime& t) {
  return Valid(t) ? Picture(FormatsOf(locale).time, t) : std::string();
}

std::optional<Rgb> SimFacts::SystemColor(int index) {
  auto it = systemColors.find(index);
  if (it == systemColors.end()) return std::nullopt;
  return it->second;
}

HResult SimFirewall::List(std::vector<FirewallApp>* out) {
  if (!serviceRunning) return kNoEndpoints;
  if (out) *out = apps;
  return kS_OK;
}

HResult SimFirewall::Add(const FirewallApp& app) {
  if (!serviceRunning) return kNoEndpoints;
  if (app.path.empty()) return kInvalidArgHr;
  auto it = std::find_if(apps.begin(), apps.end(), [&](const FirewallApp& a) { return IEquals(a.path, app.path); });
  if (it != apps.end())
    *it = app;
  else
    apps.push_back(app);
  return kS_OK;
}

HResult SimFirewall::Remove(std::string_view path) {
  if (!serviceRunning) return kNoEndpoints;
  auto it = std::find_if(apps.begin(), apps.end(), [&](const FirewallApp& a) { return IEquals(a.path, path); });
  if (it == apps.end()) return kNotFoundHr;
  apps.erase(it);
  return kS_OK;
}

bool SimSound::PlayAsync(std::string_view path) {
  if (!IsFile(files_, path)) return false;
  played.emplace_back(path);
  return true;
}

bool SimHelp::Show(std::uintptr_t /*owner*/, std::string_view chmPath, unsigned command, std::uintptr_t /*data*/) {
  calls.push_back(HelpCall{std::string(chmPath), command});
  if (chmPath.empty() && (command == kHhCloseAll || command == kHhInitialize || command == kHhUninitialize))
    return true;
  // "file.chm::/topic.htm>window" names a topic and a window inside the file.
  std::string_view file = chmPath;
  if (size_t p = file.find("::"); p != std::string_view::npos) file = file.substr(0, p);
  if (size_t p = file.find('>'); p != std::string_view::npos) file = file.substr(0, p);
  return IsFile(files_, file);
}

}  // namespace bt::sim
