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

}  // namespace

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
