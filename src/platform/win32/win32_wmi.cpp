#include "platform/win32/win32_wmi.h"

#include "platform/win32/win32_util.h"

#include <wbemcli.h>

#include <charconv>
#include <cstdio>
#include <vector>

namespace bt::win32 {
namespace {

constexpr HResult kMonikerSyntax = static_cast<HResult>(0x800401E4);  // MK_E_SYNTAX
constexpr HResult kWbemInvalidObjectPath = static_cast<HResult>(0x8004103A);

void EnableBackupPrivilege() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &raw)) return;
  Handle token(raw);
  TOKEN_PRIVILEGES tp{};
  tp.PrivilegeCount = 1;
  tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!LookupPrivilegeValueW(nullptr, L"SeBackupPrivilege", &tp.Privileges[0].Luid)) return;
  // A token without the privilege gets on without it, as the scripting moniker does.
  AdjustTokenPrivileges(token.get(), FALSE, &tp, 0, nullptr, nullptr);
}

std::string NumberText(long long v) { return std::to_string(v); }

// Reads one element of a one-dimensional array as text.
bool ElementText(SAFEARRAY* sa, VARTYPE vt, LONG i, std::string* out) {
  switch (vt) {
    case VT_BSTR: {
      BSTR b = nullptr;
      if (FAILED(SafeArrayGetElement(sa, &i, &b))) return false;
      *out = b ? Narrow(b, SysStringLen(b)) : std::string();
      SysFreeString(b);
      return true;
    }
#define BT_ELEMENT(VT, TYPE)                                       \
  case VT: {                                                       \
    TYPE x{};                                                      \
    if (FAILED(SafeArrayGetElement(sa, &i, &x))) return false;     \
    *out = NumberText(static_cast<long long>(x));                  \
    return true;                                                   \
  }
    BT_ELEMENT(VT_I1, signed char)
    BT_ELEMENT(VT_I2, SHORT)
    BT_ELEMENT(VT_UI2, USHORT)
    BT_ELEMENT(VT_I4, LONG)
    BT_ELEMENT(VT_UI4, ULONG)
    BT_ELEMENT(VT_INT, INT)
    BT_ELEMENT(VT_UINT, UINT)
    BT_ELEMENT(VT_I8, LONGLONG)
#undef BT_ELEMENT
    case VT_UI8: {
      ULONGLONG x = 0;
      if (FAILED(SafeArrayGetElement(sa, &i, &x))) return false;
      *out = std::to_string(x);
      return true;
    }
    case VT_BOOL: {
      VARIANT_BOOL x = 0;
      if (FAILED(SafeArrayGetElement(sa, &i, &x))) return false;
      *out = x ? "True" : "False";
      return true;
    }
    case VT_R4:
    case VT_R8: {
      double d = 0;
      if (vt == VT_R4) {
        float f = 0;
        if (FAILED(SafeArrayGetElement(sa, &i, &f))) return false;
        d = f;
      } else if (FAILED(SafeArrayGetElement(sa, &i, &d))) {
        return false;
      }
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.17g", d);
      *out = buf;
      return true;
    }
    default:
      return false;
  }
}

// The CIM value in our variant form; nullopt for what the program has no use for
// (embedded objects, references held as objects, dates as VT_DATE).
std::optional<WmiValue> FromVariant(const VARIANT& v, CIMTYPE cim) {
  const VARTYPE vt = V_VT(&v);
  if (vt & VT_ARRAY) {
    SAFEARRAY* sa = V_ARRAY(&v);
    if (!sa || SafeArrayGetDim(sa) != 1) return std::nullopt;
    LONG lo = 0, hi = -1;
    if (FAILED(SafeArrayGetLBound(sa, 1, &lo)) || FAILED(SafeArrayGetUBound(sa, 1, &hi))) return std::nullopt;
    const VARTYPE elem = vt & VT_TYPEMASK;
    if (elem == VT_UI1) {
      WmiBytes bytes;
      for (LONG i = lo; i <= hi; ++i) {
        BYTE b = 0;
        if (FAILED(SafeArrayGetElement(sa, &i, &b))) return std::nullopt;
        bytes.push_back(b);
      }
      return bytes;
    }
    // Other arrays (uint16[] capabilities, string[] names) read as texts.
    WmiTexts texts;
    for (LONG i = lo; i <= hi; ++i) {
      std::string t;
      if (!ElementText(sa, elem, i, &t)) return std::nullopt;
      texts.push_back(std::move(t));
    }
    return texts;
  }
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL: return WmiNull{};
    case VT_BOOL: return V_BOOL(&v) != VARIANT_FALSE;
    case VT_I1: return static_cast<std::int64_t>(V_I1(&v));
    case VT_UI1: return static_cast<std::int64_t>(V_UI1(&v));
    case VT_I2: return static_cast<std::int64_t>(V_I2(&v));
    case VT_UI2: return static_cast<std::int64_t>(V_UI2(&v));
    case VT_I4: {
      // WMI hands uint32 over as VT_I4; the class's type says how to read the bits.
      if ((cim & ~CIM_FLAG_ARRAY) == CIM_UINT32)
        return static_cast<std::int64_t>(static_cast<std::uint32_t>(V_I4(&v)));
      return static_cast<std::int64_t>(V_I4(&v));
    }
    case VT_UI4: return static_cast<std::int64_t>(V_UI4(&v));
    case VT_INT: return static_cast<std::int64_t>(V_INT(&v));
    case VT_UINT: return static_cast<std::int64_t>(V_UINT(&v));
    case VT_I8: return static_cast<std::int64_t>(V_I8(&v));
    case VT_UI8: return static_cast<std::int64_t>(V_UI8(&v));
    case VT_R4: return static_cast<double>(V_R4(&v));
    case VT_R8: return V_R8(&v);
    case VT_BSTR: {
      std::string text = V_BSTR(&v) ? Narrow(V_BSTR(&v), SysStringLen(V_BSTR(&v))) : std::string();
      // 64-bit integers travel as decimal text; they are integers to the program.
      if (cim == CIM_SINT64 || cim == CIM_UINT64) {
        std::int64_t n = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (ec == std::errc() && end == text.data() + text.size()) return n;
      }
      return text;
    }
    default: return std::nullopt;
  }
}

HRESULT MakeArray(VARTYPE vt, std::size_t n, SAFEARRAY** out) {
  *out = SafeArrayCreateVector(vt, 0, static_cast<ULONG>(n));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// An argument for a method's in-parameters, typed as the method's signature wants it.
HRESULT ToVariant(const WmiValue& value, CIMTYPE cim, VARIANT* out) {
  VariantInit(out);
  const CIMTYPE base = cim & ~CIM_FLAG_ARRAY;
  if (std::holds_alternative<WmiNull>(value)) {
    V_VT(out) = VT_NULL;
  } else if (const bool* b = std::get_if<bool>(&value)) {
    V_VT(out) = VT_BOOL;
    V_BOOL(out) = *b ? VARIANT_TRUE : VARIANT_FALSE;
  } else if (const std::int64_t* n = std::get_if<std::int64_t>(&value)) {
    switch (base) {
      case CIM_SINT64:
      case CIM_UINT64:
      case CIM_STRING: {
        std::string t = base == CIM_UINT64 ? std::to_string(static_cast<std::uint64_t>(*n)) : std::to_string(*n);
        V_VT(out) = VT_BSTR;
        V_BSTR(out) = SysAllocString(Wide(t).c_str());
        break;
      }
      case CIM_UINT8:
        V_VT(out) = VT_UI1;
        V_UI1(out) = static_cast<BYTE>(*n);
        break;
      case CIM_SINT8:
      case CIM_SINT16:
        V_VT(out) = VT_I2;
        V_I2(out) = static_cast<SHORT>(*n);
        break;
      case CIM_BOOLEAN:
        V_VT(out) = VT_BOOL;
        V_BOOL(out) = *n ? VARIANT_TRUE : VARIANT_FALSE;
        break;
      case CIM_REAL32:
      case CIM_REAL64:
        V_VT(out) = VT_R8;
        V_R8(out) = static_cast<double>(*n);
        break;
      default:  // uint16, sint32, uint32 all travel as VT_I4
        V_VT(out) = VT_I4;
        V_I4(out) = static_cast<LONG>(static_cast<std::uint32_t>(*n));
        break;
    }
  } else if (const double* d = std::get_if<double>(&value)) {
    V_VT(out) = VT_R8;
    V_R8(out) = *d;
  } else if (const std::string* s = std::get_if<std::string>(&value)) {
    std::wstring w = Wide(*s);
    V_VT(out) = VT_BSTR;
    V_BSTR(out) = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
  } else if (const WmiTexts* texts = std::get_if<WmiTexts>(&value)) {
    SAFEARRAY* sa = nullptr;
    if (HRESULT hr = MakeArray(VT_BSTR, texts->size(), &sa); FAILED(hr)) return hr;
    for (LONG i = 0; i < static_cast<LONG>(texts->size()); ++i) {
      Bstr b((*texts)[static_cast<std::size_t>(i)]);
      SafeArrayPutElement(sa, &i, b.get());  // copies the string
    }
    V_VT(out) = VT_ARRAY | VT_BSTR;
    V_ARRAY(out) = sa;
  } else if (const WmiBytes* bytes = std::get_if<WmiBytes>(&value)) {
    SAFEARRAY* sa = nullptr;
    if (HRESULT hr = MakeArray(VT_UI1, bytes->size(), &sa); FAILED(hr)) return hr;
    for (LONG i = 0; i < static_cast<LONG>(bytes->size()); ++i) {
      BYTE b = (*bytes)[static_cast<std::size_t>(i)];
      SafeArrayPutElement(sa, &i, &b);
    }
    V_VT(out) = VT_ARRAY | VT_UI1;
    V_ARRAY(out) = sa;
  }
  return S_OK;
}

std::string TextProperty(IWbemClassObject* obj, const wchar_t* name) {
  Variant v;
  if (FAILED(obj->Get(name, 0, v.put(), nullptr, nullptr)) || V_VT(v.get()) != VT_BSTR || !V_BSTR(v.get()))
    return {};
  return Narrow(V_BSTR(v.get()), SysStringLen(V_BSTR(v.get())));
}

HRESULT ReadObject(IWbemClassObject* obj, WmiObject* out) {
  WmiObject row(TextProperty(obj, L"__CLASS"));
  row.SetPath(TextProperty(obj, L"__RELPATH"));
  HRESULT hr = obj->BeginEnumeration(WBEM_FLAG_NONSYSTEM_ONLY);
  if (FAILED(hr)) return hr;
  for (;;) {
    Bstr name;
    Variant value;
    CIMTYPE cim = 0;
    hr = obj->Next(0, name.put(), value.put(), &cim, nullptr);
    if (hr == WBEM_S_NO_MORE_DATA) break;
    if (FAILED(hr)) {
      obj->EndEnumeration();
      return hr;
    }
    std::string n = name.Utf8();
    if (n.rfind("__", 0) == 0) continue;  // system properties, should the flag be ignored
    if (auto v = FromVariant(*value.get(), cim)) row.Put(n, std::move(*v));
  }
  obj->EndEnumeration();
  *out = std::move(row);
  return S_OK;
}

HRESULT ReadRows(IEnumWbemClassObject* en, std::vector<WmiObject>* out) {
  std::vector<WmiObject> rows;
  for (;;) {
    ComPtr<IWbemClassObject> obj;
    ULONG got = 0;
    HRESULT hr = en->Next(static_cast<LONG>(WBEM_INFINITE), 1, obj.put(), &got);
    if (FAILED(hr)) return hr;
    if (got == 0) break;  // WBEM_S_FALSE: the end
    WmiObject row;
    if (HRESULT r = ReadObject(obj.get(), &row); FAILED(r)) return r;
    rows.push_back(std::move(row));
  }
  *out = std::move(rows);
  return S_OK;
}

// The class a method call goes to: "\\.\root\cimv2:Win32_Service.Name="x"" -> Win32_Service.
std::string ClassOfPath(std::string_view path) {
  if (path.rfind("\\\\", 0) == 0 || path.rfind("//", 0) == 0) {
    std::size_t colon = path.find(':');
    path = colon == std::string_view::npos ? std::string_view() : path.substr(colon + 1);
  }
  std::size_t end = path.find_first_of(".=");
  std::string_view head = path.substr(0, end);
  if (std::size_t colon = head.rfind(':'); colon != std::string_view::npos) head = head.substr(colon + 1);
  return std::string(head);
}

class Win32WmiConnection final : public WmiConnection {
 public:
  Win32WmiConnection(ComPtr<IWbemServices> svc, std::string defaultClass)
      : svc_(std::move(svc)), defaultClass_(std::move(defaultClass)) {}

  HResult ExecQuery(std::string_view wql, std::vector<WmiObject>* out) override {
    ComPtr<IEnumWbemClassObject> en;
    Bstr lang("WQL"), query(wql);
    HRESULT hr = svc_->ExecQuery(lang.get(), query.get(), WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                 nullptr, en.put());
    if (FAILED(hr)) return hr;
    return ReadRows(en.get(), out);
  }

  HResult InstancesOf(std::string_view className, std::vector<WmiObject>* out) override {
    ComPtr<IEnumWbemClassObject> en;
    Bstr cls(className);
    HRESULT hr = svc_->CreateInstanceEnum(cls.get(), WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                          nullptr, en.put());
    if (FAILED(hr)) return hr;
    return ReadRows(en.get(), out);
  }

  HResult ExecMethod(std::string_view objectPath, std::string_view method, const WmiArgs& in,
                     WmiObject* out) override {
    std::string path = objectPath.empty() ? defaultClass_ : std::string(objectPath);
    std::string className = ClassOfPath(path);
    if (className.empty()) return kWbemInvalidClass;
    // Some providers (Wine's) take the caller down on a method call to an absent class
    // or method: look both up first.
    ComPtr<IWbemClassObject> cls;
    Bstr clsName(className);
    HRESULT hr = svc_->GetObject(clsName.get(), 0, nullptr, cls.put(), nullptr);
    if (hr == kWbemNotFound || hr == kWbemInvalidClass || hr == kWbemInvalidObjectPath)
      return kWbemInvalidClass;
    if (FAILED(hr)) return hr;
    if (!cls) return kWbemInvalidClass;

    ComPtr<IWbemClassObject> inSig, outSig;
    std::wstring wmethod = Wide(method);
    hr = cls->GetMethod(wmethod.c_str(), 0, inSig.put(), outSig.put());
    if (hr == kWbemNotFound) return kWbemInvalidMethod;
    if (FAILED(hr)) return hr;

    ComPtr<IWbemClassObject> inParams;
    if (inSig) {
      hr = inSig->SpawnInstance(0, inParams.put());
      if (FAILED(hr)) return hr;
    } else if (!in.empty()) {
      return kWbemInvalidParameter;
    }
    for (const auto& [name, value] : in) {
      std::wstring wname = Wide(name);
      CIMTYPE cim = 0;
      if (FAILED(inSig->Get(wname.c_str(), 0, nullptr, &cim, nullptr))) return kWbemInvalidParameter;
      Variant v;
      if (HRESULT r = ToVariant(value, cim, v.put()); FAILED(r)) return r;
      if (HRESULT r = inParams->Put(wname.c_str(), 0, v.get(), 0); FAILED(r)) return r;
    }

    ComPtr<IWbemClassObject> outParams;
    Bstr wpath(path), wmeth(method);
    hr = svc_->ExecMethod(wpath.get(), wmeth.get(), 0, nullptr, inParams.get(), outParams.put(), nullptr);
    if (FAILED(hr)) return hr;
    WmiObject result;
    if (outParams) {
      if (HRESULT r = ReadObject(outParams.get(), &result); FAILED(r)) return r;
      result.SetPath({});
    }
    *out = std::move(result);
    return hr;
  }

 private:
  ComPtr<IWbemServices> svc_;
  std::string defaultClass_;
};

}  // namespace

HResult Win32Wmi::Connect(std::string_view moniker, std::unique_ptr<WmiConnection>* out) {
  std::optional<WmiMoniker> parsed = ParseWmiMoniker(moniker);
  if (!parsed) return kMonikerSyntax;
  EnsureCom();
  EnsureComSecurity();
  if (parsed->backupPrivilege) EnableBackupPrivilege();

  ComPtr<IWbemLocator> locator;
  HRESULT hr = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                locator.put_void());
  if (FAILED(hr)) return hr;
  ComPtr<IWbemServices> svc;
  Bstr ns(parsed->nameSpace);
  hr = locator->ConnectServer(ns.get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, svc.put());
  if (FAILED(hr)) return hr;
  // Impersonation as the moniker asks; an in-process provider without a proxy (Wine's)
  // refuses the blanket and needs none.
  CoSetProxyBlanket(svc.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                    RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
  if (!parsed->className.empty()) {
    // A moniker naming a class stands for that class: it must exist.
    ComPtr<IWbemClassObject> cls;
    Bstr clsName(parsed->className);
    hr = svc->GetObject(clsName.get(), 0, nullptr, cls.put(), nullptr);
    if (FAILED(hr)) return hr;
  }
  *out = std::make_unique<Win32WmiConnection>(std::move(svc), parsed->className);
  return S_OK;
}

}  // namespace bt::win32
