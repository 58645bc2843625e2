/*
 * Answers WMI calls on the simulated machine. Connect checks the moniker's namespace, starts the
 * winmgmt service on demand and, when the moniker names a class, checks that a provider knows it;
 * it then hands out a SimWmiConnection holding a reference to this SimWmi. Each connection call
 * first checks the shared unavailable flag, then routes the class to the first provider in
 * providers_ that serves it in the connection's namespace. Outputs are replaced only when the call
 * succeeds.
 */
#include "platform/sim/sim_wmi.h"

#include <algorithm>

#include "platform/text.h"

namespace bt::sim {
namespace {

constexpr HResult kMonikerSyntax = static_cast<HResult>(0x800401E4);          // MK_E_SYNTAX
constexpr HResult kWbemInvalidNamespace = static_cast<HResult>(0x8004100E);   // WBEM_E_INVALID_NAMESPACE
constexpr HResult kWbemInvalidObjectPath = static_cast<HResult>(0x8004103A);  // WBEM_E_INVALID_OBJECT_PATH

// Every pair must match: the property must exist and its text must equal the value, ignoring case.
// An empty where accepts every row.
bool Matches(const WmiObject& row, const Where& where) {
  for (const auto& [name, value] : where) {
    auto v = row.Get(name);
    if (!v || !IEquals(WmiValueToText(*v), value)) return false;
  }
  return true;
}

}  // namespace

// A connection to one namespace (and, from a moniker that names one, a class): it reads
// the WQL and object paths, asks the class's provider, and keeps the rows the query's
// where clause matches.
class SimWmiConnection final : public WmiConnection {
 public:
  SimWmiConnection(SimWmi& wmi, WmiNamespace ns, std::string cls) : w_(wmi), ns_(ns), boundClass_(std::move(cls)) {}

  HResult ExecQuery(std::string_view wql, std::vector<WmiObject>* out) override {
    if (w_.unavailable_) return kRpcServerUnavailable;
    auto q = ParseWql(wql);
    if (!q) return kWbemInvalidQuery;
    std::vector<WmiObject> rows;
    // Rows are gathered locally, so *out keeps its old contents when the query fails.
    HResult hr = q->kind == WqlQuery::Kind::Select ? Select(q->className, q->where, &rows) : Associators(*q, &rows);
    if (Succeeded(hr)) *out = std::move(rows);
    return hr;
  }

  HResult InstancesOf(std::string_view className, std::vector<WmiObject>* out) override {
    if (w_.unavailable_) return kRpcServerUnavailable;
    // An empty class name, or one with any character IsNameChar rejects, fails before any provider
    // is asked.
    if (className.empty() || !std::all_of(className.begin(), className.end(), IsNameChar)) return kWbemInvalidClass;
    std::vector<WmiObject> rows;
    HResult hr = Select(className, {}, &rows);
    if (Succeeded(hr)) *out = std::move(rows);
    return hr;
  }

  HResult ExecMethod(std::string_view objectPath, std::string_view method, const WmiArgs& in,
                     WmiObject* out) override {
    if (w_.unavailable_) return kRpcServerUnavailable;
    // An empty object path falls back to the class bound by the moniker; a connection with no
    // bound class then fails.
    if (objectPath.empty()) objectPath = boundClass_;
    if (objectPath.empty()) return kWbemInvalidClass;
    auto path = ParseObjectPath(objectPath);
    if (!path) return kWbemInvalidObjectPath;
    // Configured failures are checked after the path parses but before any provider is looked up.
    // A "*" entry or the method name, compared ignoring case, returns the stored result.
    for (const auto& [name, hr] : w_.failing_)
      if (name == "*" || IEquals(name, method)) return hr;
    WmiProvider* p = w_.Provider(ns_, path->className);
    if (p == nullptr) return kWbemInvalidClass;
    // The out-parameter object starts as an empty __PARAMETERS instance for the provider to fill.
    WmiObject result("__PARAMETERS");
    HResult hr = p->ExecMethod(*path, method, in, &result);
    if (Succeeded(hr)) *out = std::move(result);
    return hr;
  }

 private:
  // The simulated machine holds rows, not class definitions: an unknown class is one
  // without instances.
  HResult Select(std::string_view cls, const Where& where, std::vector<WmiObject>* rows) {
    // A class with no provider yields no rows and still succeeds, so an unknown class reads as an
    // empty one.
    if (WmiProvider* p = w_.Provider(ns_, cls))
      if (HResult hr = p->Select(cls, where, rows); !Succeeded(hr)) return hr;
    // The where clause is applied again here, whatever the provider already filtered.
    rows->erase(std::remove_if(rows->begin(), rows->end(), [&](const WmiObject& r) { return !Matches(r, where); }),
                rows->end());
    return kS_OK;
  }

  HResult Associators(const WqlQuery& q, std::vector<WmiObject>* rows) {
    auto of = ParseObjectPath(q.objectPath);
    WmiProvider* p = of ? w_.Provider(ns_, of->className) : nullptr;
    // An unparsable object path and an unserved class both give kWbemNotFound.
    return p ? p->Associators(q, *of, rows) : kWbemNotFound;
  }

  SimWmi& w_;
  WmiNamespace ns_;
  std::string boundClass_;
};

// data_ is declared before providers_, so it is constructed first and the providers can keep a
// reference to it.
SimWmi::SimWmi(Registry& reg, Services& services, Files& files, bool host64Bit)
    : services_(services), providers_(AllProviders(WmiSources{reg, services, files, host64Bit, data_})) {}

SimWmi::~SimWmi() = default;

WmiProvider* SimWmi::Provider(WmiNamespace ns, std::string_view className) const {
  // The first provider in list order wins, so the order AllProviders returns decides overlaps.
  for (const auto& p : providers_)
    if (p->Namespace() == ns && p->Serves(className)) return p.get();
  return nullptr;
}

HResult SimWmi::Connect(std::string_view moniker, std::unique_ptr<WmiConnection>* out) {
  if (unavailable_) return kRpcServerUnavailable;
  auto m = ParseWmiMoniker(moniker);
  if (!m) return kMonikerSyntax;
  WmiNamespace ns = WmiNamespace::Cimv2;
  // The namespace is compared ignoring case, and anything other than these two is rejected.
  if (IEquals(m->nameSpace, "root\\default")) ns = WmiNamespace::Default;
  else if (!IEquals(m->nameSpace, "root\\cimv2")) return kWbemInvalidNamespace;

  // The WMI service starts on demand, unless it is disabled.
  ServiceStatus wmiService;
  // If winmgmt cannot be queried, Connect goes on as if WMI were running. A disabled service
  // refuses the connection, and a failed start gives kE_Fail.
  if (services_.Query("winmgmt", &wmiService) == kOk && wmiService.state != RunState::Running) {
    if (wmiService.startType == kStartDisabled) return kServiceDisabledHr;
    if (services_.Start("winmgmt") != kOk) return kE_Fail;
  }

  if (!m->className.empty()) {
    const WmiProvider* p = Provider(ns, m->className);
    // Exists is asked, not just Serves, so a provider can serve a class yet refuse a connection
    // bound to it.
    if (p == nullptr || !p->Exists(m->className)) return kWbemInvalidClass;
  }
  *out = std::make_unique<SimWmiConnection>(*this, ns, m->className);
  return kS_OK;
}

}  // namespace bt::sim

namespace bt::sim {

std::vector<std::pair<std::string, const std::vector<WmiObject>*>> SimWmi::Tables() const {
  std::vector<std::pair<std::string, const std::vector<WmiObject>*>> out;
  for (const auto& [folded, rows] : data_.tables) {
    auto name = data_.tableNames.find(folded);
    // Each table is listed under the name it was first given, or under its folded key when none
    // was recorded.
    out.emplace_back(name == data_.tableNames.end() ? folded : name->second, &rows);
  }
  return out;
}

}  // namespace bt::sim
