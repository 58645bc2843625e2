#include "platform/win32/win32_firewall.h"

#include "platform/win32/win32_util.h"

#include <netfw.h>

namespace bt::win32 {
namespace {

// HNetCfg.FwMgr and HNetCfg.FwAuthorizedApplication (no import library carries them).
constexpr CLSID kClsidNetFwMgr = {0x304ce942, 0x6e39, 0x40d8, {0x94, 0x3a, 0xb9, 0x13, 0xc4, 0x0c, 0x9c, 0xd4}};
constexpr CLSID kClsidNetFwAuthorizedApplication = {
    0xec9846b3, 0x2762, 0x4a6b, {0xa2, 0x14, 0x6a, 0xcb, 0x60, 0x34, 0x62, 0xd2}};

HRESULT AuthorizedApps(ComPtr<INetFwAuthorizedApplications>* out) {
  EnsureCom();
  ComPtr<INetFwMgr> mgr;
  HRESULT hr = CoCreateInstance(kClsidNetFwMgr, nullptr, CLSCTX_INPROC_SERVER, __uuidof(INetFwMgr), mgr.put_void());
  if (FAILED(hr)) return hr;
  ComPtr<INetFwPolicy> policy;
  if (FAILED(hr = mgr->get_LocalPolicy(policy.put()))) return hr;
  if (!policy) return E_POINTER;
  ComPtr<INetFwProfile> profile;
  if (FAILED(hr = policy->get_CurrentProfile(profile.put()))) return hr;
  if (!profile) return E_POINTER;
  if (FAILED(hr = profile->get_AuthorizedApplications(out->put()))) return hr;
  return *out ? S_OK : E_POINTER;
}

}  // namespace

HResult Win32Firewall::List(std::vector<FirewallApp>* out) {
  ComPtr<INetFwAuthorizedApplications> apps;
  HRESULT hr = AuthorizedApps(&apps);
  if (FAILED(hr)) return hr;
  ComPtr<IUnknown> unk;
  if (FAILED(hr = apps->get__NewEnum(unk.put()))) return hr;
  if (!unk) return E_POINTER;
  ComPtr<IEnumVARIANT> en;
  if (FAILED(hr = unk->QueryInterface(IID_IEnumVARIANT, en.put_void()))) return hr;
  std::vector<FirewallApp> result;
  for (;;) {
    Variant v;
    ULONG got = 0;
    hr = en->Next(1, v.put(), &got);
    if (FAILED(hr)) return hr;
    if (hr != S_OK || got == 0) break;
    if (V_VT(v.get()) != VT_DISPATCH || !V_DISPATCH(v.get())) continue;
    ComPtr<INetFwAuthorizedApplication> app;
    if (FAILED(V_DISPATCH(v.get())->QueryInterface(__uuidof(INetFwAuthorizedApplication), app.put_void())))
      continue;
    FirewallApp item;
    Bstr name, path;
    VARIANT_BOOL enabled = VARIANT_FALSE;
    if (SUCCEEDED(app->get_Name(name.put()))) item.name = name.Utf8();
    if (SUCCEEDED(app->get_ProcessImageFileName(path.put()))) item.path = path.Utf8();
    if (SUCCEEDED(app->get_Enabled(&enabled))) item.enabled = enabled != VARIANT_FALSE;
    NET_FW_IP_VERSION ipVersion = NET_FW_IP_VERSION_ANY;
    if (SUCCEEDED(app->get_IpVersion(&ipVersion))) item.ipVersion = static_cast<int>(ipVersion);
    Bstr remote;
    if (SUCCEEDED(app->get_RemoteAddresses(remote.put()))) item.remoteAddresses = remote.Utf8();
    NET_FW_SCOPE scope = NET_FW_SCOPE_ALL;
    if (SUCCEEDED(app->get_Scope(&scope))) item.scope = static_cast<int>(scope);
    result.push_back(std::move(item));
  }
  *out = std::move(result);
  return S_OK;
}

HResult Win32Firewall::Add(const FirewallApp& item) {
  ComPtr<INetFwAuthorizedApplications> apps;
  HRESULT hr = AuthorizedApps(&apps);
  if (FAILED(hr)) return hr;
  ComPtr<INetFwAuthorizedApplication> app;
  hr = CoCreateInstance(kClsidNetFwAuthorizedApplication, nullptr, CLSCTX_INPROC_SERVER,
                        __uuidof(INetFwAuthorizedApplication), app.put_void());
  if (FAILED(hr)) return hr;
  Bstr name(item.name), path(item.path), remote(item.remoteAddresses);
  if (FAILED(hr = app->put_Name(name.get()))) return hr;
  if (FAILED(hr = app->put_IpVersion(static_cast<NET_FW_IP_VERSION>(item.ipVersion)))) return hr;
  if (FAILED(hr = app->put_ProcessImageFileName(path.get()))) return hr;
  // The remote addresses before the scope: setting addresses makes the scope custom.
  if (FAILED(hr = app->put_RemoteAddresses(remote.get()))) return hr;
  if (FAILED(hr = app->put_Scope(static_cast<NET_FW_SCOPE>(item.scope)))) return hr;
  if (FAILED(hr = app->put_Enabled(item.enabled ? VARIANT_TRUE : VARIANT_FALSE))) return hr;
  return apps->Add(app.get());
}

HResult Win32Firewall::Remove(std::string_view path) {
  ComPtr<INetFwAuthorizedApplications> apps;
  HRESULT hr = AuthorizedApps(&apps);
  if (FAILED(hr)) return hr;
  Bstr wpath(path);
  return apps->Remove(wpath.get());
}

}  // namespace bt::win32
