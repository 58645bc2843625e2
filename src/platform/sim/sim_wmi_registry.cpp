// StdRegProv (root\default): the machine's own registry, read and changed through WMI
// methods as a native provider sees it (the 64-bit view on a 64-bit machine).
#include "platform/registry_access.h"
#include "platform/sim/sim_wmi_provider.h"
#include "platform/text.h"

namespace bt::sim {
namespace {

constexpr std::int64_t kWbemTypeMismatch = 0x80041005;  // StdRegProv's ReturnValue for a value of another type
constexpr std::int64_t kHklm = 0x80000002;

class StdRegProv final : public WmiProvider {
 public:
  StdRegProv(Registry& reg, bool host64) : reg_(reg), host64_(host64) {}
  WmiNamespace Namespace() const override { return WmiNamespace::Default; }
  bool Serves(std::string_view cls) const override { return IEquals(cls, "StdRegProv"); }
  HResult ExecMethod(const ObjectPath&, std::string_view method, const WmiArgs& in, WmiObject* out) override {
    return RegistryMethod(method, in, out);
  }

 private:
  HResult RegistryMethod(std::string_view method, const WmiArgs& in, WmiObject* out) {
    const auto* hive = ArgAs<std::int64_t>(in, "hDefKey");
    RawKey root = static_cast<RawKey>(static_cast<std::uint32_t>(hive ? *hive : kHklm));
    const auto* sub = ArgAs<std::string>(in, "sSubKeyName");
    std::string subKey = sub ? *sub : std::string();
    // The provider runs as a native process: on 64-bit Windows it sees the 64-bit view.
    std::uint32_t view = host64_ ? kKeyWow64_64Key : 0;
    Registry& reg = reg_;
    auto done = [&](Status s) {
      out->Put("ReturnValue", static_cast<std::int64_t>(s));
      return kS_OK;
    };

    if (IEquals(method, "GetStringValue")) {
      const auto* name = ArgAs<std::string>(in, "sValueName");
      out->Put("sValue", WmiNull{});
      RegKey key;
      if (Status s = OpenKey(reg, root, subKey, kKeyQueryValue | view, &key); s != kOk) return done(s);
      RegValue v;
      if (Status s = reg.QueryValue(key.get(), name ? *name : std::string(), &v); s != kOk) return done(s);
      if (v.type != kRegSz) {
        out->Put("ReturnValue", kWbemTypeMismatch);
        return kS_OK;
      }
      out->Put("sValue", FromRegSz(v.data));
      return done(kOk);
    }
    if (IEquals(method, "EnumKey")) {
      out->Put("sNames", WmiNull{});
      RegKey key;
      if (Status s = OpenKey(reg, root, subKey, kKeyEnumerateSubKeys | view, &key); s != kOk) return done(s);
      WmiTexts names;
      for (std::uint32_t i = 0;; ++i) {
        std::string n;
        Status s = reg.EnumKey(key.get(), i, &n);
        if (s == kNoMoreItems) break;
        if (s != kOk) return done(s);
        names.push_back(std::move(n));
      }
      // WMI hands back no array at all for a key without subkeys.
      if (!names.empty()) out->Put("sNames", std::move(names));
      return done(kOk);
    }
    if (IEquals(method, "DeleteKey")) {
      if (subKey.empty()) return done(kInvalidParameter);  // never a whole hive
      return done(reg.DeleteKey(root, subKey, view));
    }
    if (IEquals(method, "SetBinaryValue")) {
      const auto* name = ArgAs<std::string>(in, "sValueName");
      const auto* bytes = ArgAs<WmiBytes>(in, "uValue");
      if (!bytes) return kWbemInvalidParameter;
      RegKey key;
      if (Status s = OpenKey(reg, root, subKey, kKeySetValue | view, &key); s != kOk) return done(s);
      return done(reg.SetValue(key.get(), name ? *name : std::string(), RegValue{kRegBinary, *bytes}));
    }
    return kWbemInvalidMethod;
  }

  Registry& reg_;
  bool host64_;
};

}  // namespace

std::unique_ptr<WmiProvider> StdRegProvider(Registry& reg, bool host64) { return std::make_unique<StdRegProv>(reg, host64); }

}  // namespace bt::sim
