#include "platform/wmi_providers.h"

#include <optional>

#include "platform/registry_access.h"
#include "platform/text.h"

namespace bt {
namespace {

constexpr std::int64_t kWbemTypeMismatch = 0x80041005;  // StdRegProv's ReturnValue for a value of another type

RegValue DwordValue(std::uint32_t n) {
  return RegValue{kRegDword, {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                              static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)}};
}

}  // namespace

const WmiValue* WmiArg(const WmiArgs& in, std::string_view name) {
  for (const auto& [k, v] : in)
    if (IEquals(k, name) && !std::holds_alternative<WmiNull>(v)) return &v;
  return nullptr;
}

const char* Win32ServiceStateText(RunState s) {
  switch (s) {
    case RunState::Running: return "Running";
    case RunState::StartPending: return "Start Pending";
    case RunState::StopPending: return "Stop Pending";
    case RunState::Paused: return "Paused";
    case RunState::Stopped: break;
  }
  return "Stopped";
}

const char* Win32ServiceStartModeText(std::uint32_t t) {
  switch (t) {
    case kStartBoot: return "Boot";
    case kStartSystem: return "System";
    case kStartAuto: return "Auto";
    case kStartManual: return "Manual";
    case kStartDisabled: return "Disabled";
    default: return "Unknown";
  }
}

std::int64_t Win32ServiceSetStartMode(Services& services, const std::string& name, const WmiValue& mode) {
  const auto* text = std::get_if<std::string>(&mode);
  std::uint32_t start = 0;
  if (text && IEquals(*text, "Automatic")) start = kStartAuto;
  else if (text && IEquals(*text, "Manual")) start = kStartManual;
  else if (text && IEquals(*text, "Disabled")) start = kStartDisabled;
  else return 21;  // Boot and System are for drivers only
  Status s = services.SetStartType(name, start);
  return s == kOk ? 0 : s == kAccessDenied ? 2 : s == kInvalidParameter ? 21 : 8;
}

HResult StdRegProvMethod(Registry& reg, bool host64, std::string_view method, const WmiArgs& in, WmiObject* out) {
  const auto* hive = WmiArgAs<std::int64_t>(in, "hDefKey");
  RawKey root = static_cast<RawKey>(static_cast<std::uint32_t>(hive ? *hive : ToRaw(Hive::LocalMachine)));
  const auto* sub = WmiArgAs<std::string>(in, "sSubKeyName");
  const std::string subKey = sub ? *sub : std::string();
  const auto* valueName = WmiArgAs<std::string>(in, "sValueName");
  const std::string name = valueName ? *valueName : std::string();
  const std::uint32_t view = host64 ? kKeyWow64_64Key : 0;
  auto done = [&](std::int64_t rv) {
    out->Put("ReturnValue", rv);
    return kS_OK;
  };

  struct Getter {
    std::string_view method, out;
    std::uint32_t type;
  };
  static constexpr Getter kGetters[] = {
      {"GetStringValue", "sValue", kRegSz},       {"GetExpandedStringValue", "sValue", kRegExpandSz},
      {"GetDWORDValue", "uValue", kRegDword},     {"GetBinaryValue", "uValue", kRegBinary},
      {"GetMultiStringValue", "sValue", kRegMultiSz},
  };
  for (const Getter& g : kGetters) {
    if (!IEquals(method, g.method)) continue;
    out->Put(g.out, WmiNull{});
    RegKey key;
    if (Status s = OpenKey(reg, root, subKey, kKeyQueryValue | view, &key); s != kOk) return done(s);
    RegValue v;
    if (Status s = reg.QueryValue(key.get(), name, &v); s != kOk) return done(s);
    if (v.type != g.type) return done(kWbemTypeMismatch);
    switch (g.type) {
      case kRegSz:
      case kRegExpandSz: out->Put(g.out, FromRegSz(v.data)); break;
      case kRegMultiSz: out->Put(g.out, FromRegMultiSz(v.data)); break;
      case kRegBinary: out->Put(g.out, v.data); break;
      default:
        if (auto n = RegDwordOf(v)) out->Put(g.out, static_cast<std::int64_t>(*n));
    }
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
  if (IEquals(method, "CreateKey")) {
    RegKey key;
    return done(CreateKey(reg, root, subKey, kKeyAllAccess | view, &key));
  }
  if (IEquals(method, "DeleteKey")) {
    if (subKey.empty()) return done(kInvalidParameter);  // never a whole hive
    return done(reg.DeleteKey(root, subKey, view));
  }
  if (IEquals(method, "DeleteValue")) {
    RegKey key;
    if (Status s = OpenKey(reg, root, subKey, kKeySetValue | view, &key); s != kOk) return done(s);
    return done(reg.DeleteValue(key.get(), name));
  }
  std::optional<RegValue> value;
  if (IEquals(method, "SetStringValue") || IEquals(method, "SetExpandedStringValue")) {
    const auto* text = WmiArgAs<std::string>(in, "sValue");
    if (!text) return kWbemInvalidParameter;
    value = RegValue{IEquals(method, "SetStringValue") ? kRegSz : kRegExpandSz, ToRegSz(*text)};
  } else if (IEquals(method, "SetMultiStringValue")) {
    const auto* texts = WmiArgAs<WmiTexts>(in, "sValue");
    if (!texts) return kWbemInvalidParameter;
    value = RegValue{kRegMultiSz, ToRegMultiSz(*texts)};
  } else if (IEquals(method, "SetDWORDValue")) {
    const auto* n = WmiArgAs<std::int64_t>(in, "uValue");
    if (!n) return kWbemInvalidParameter;
    value = DwordValue(static_cast<std::uint32_t>(*n));
  } else if (IEquals(method, "SetBinaryValue")) {
    const auto* bytes = WmiArgAs<WmiBytes>(in, "uValue");
    if (!bytes) return kWbemInvalidParameter;
    value = RegValue{kRegBinary, *bytes};
  }
  if (value) {
    RegKey key;
    if (Status s = OpenKey(reg, root, subKey, kKeySetValue | view, &key); s != kOk) return done(s);
    return done(reg.SetValue(key.get(), name, *value));
  }
  return kWbemInvalidMethod;
}

}  // namespace bt
