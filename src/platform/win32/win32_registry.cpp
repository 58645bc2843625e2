#include "platform/win32/win32_registry.h"

#include <vector>

#include "platform/win32/win32_util.h"

namespace bt::win32 {
namespace {

// The predefined keys are sign-extended 32-bit values (0xFFFFFFFF80000002 on x64);
// Hive gives them zero-extended, which the registry would take for an ordinary handle.
HKEY ToHkey(RawKey raw) {
  if (raw >= 0x80000000u && raw <= 0x800000FFu)
    return reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(static_cast<DWORD>(raw))));
  return reinterpret_cast<HKEY>(raw);
}

RawKey FromHkey(HKEY h) { return reinterpret_cast<RawKey>(h); }

}  // namespace

Status Win32Registry::OpenKey(RawKey parent, std::string_view subKey, std::uint32_t sam, RawKey* out) {
  if (HasNul(subKey)) return kInvalidParameter;
  HKEY h = nullptr;
  LSTATUS s = RegOpenKeyExW(ToHkey(parent), Wide(subKey).c_str(), 0, sam, &h);
  if (s == ERROR_SUCCESS) *out = FromHkey(h);
  return s;
}

Status Win32Registry::CreateKey(RawKey parent, std::string_view subKey, std::uint32_t sam, RawKey* out) {
  if (HasNul(subKey)) return kInvalidParameter;
  HKEY h = nullptr;
  LSTATUS s = RegCreateKeyExW(ToHkey(parent), Wide(subKey).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              sam, nullptr, &h, nullptr);
  if (s == ERROR_SUCCESS) *out = FromHkey(h);
  return s;
}

Status Win32Registry::QueryValue(RawKey key, std::string_view name, RegValue* out) {
  if (HasNul(name)) return kInvalidParameter;
  std::wstring wname = Wide(name);
  DWORD type = 0, size = 0;
  LSTATUS s = RegQueryValueExW(ToHkey(key), wname.c_str(), nullptr, &type, nullptr, &size);
  if (s != ERROR_SUCCESS) return s;
  // The value may grow between the calls; ask again with what the registry says it needs.
  std::vector<std::uint8_t> data;
  for (int attempt = 0; attempt < 8; ++attempt) {
    data.resize(size);
    DWORD got = size;
    s = RegQueryValueExW(ToHkey(key), wname.c_str(), nullptr, &type, data.empty() ? nullptr : data.data(),
                         &got);
    if (s == ERROR_MORE_DATA) {
      size = got > size ? got : size * 2 + 16;
      continue;
    }
    if (s != ERROR_SUCCESS) return s;
    data.resize(got);
    out->type = type;
    out->data = std::move(data);
    return kOk;
  }
  return s;
}

Status Win32Registry::SetValue(RawKey key, std::string_view name, const RegValue& value) {
  if (HasNul(name)) return kInvalidParameter;
  const bool text = value.type == REG_SZ || value.type == REG_EXPAND_SZ || value.type == REG_MULTI_SZ;
  if (!text || value.data.empty())
    return RegSetValueExW(ToHkey(key), Wide(name).c_str(), 0, value.type,
                          value.data.empty() ? nullptr : value.data.data(),
                          static_cast<DWORD>(value.data.size()));
  // For a text without its NUL the registry looks at the character after the data and,
  // when that one is NUL, stores it too. Give it a non-NUL one to find, so that exactly
  // the given bytes are stored and nothing is read beyond them.
  std::vector<std::uint8_t> padded(value.data);
  padded.insert(padded.end(), 3, 0xFF);
  return RegSetValueExW(ToHkey(key), Wide(name).c_str(), 0, value.type, padded.data(),
                        static_cast<DWORD>(value.data.size()));
}

Status Win32Registry::DeleteValue(RawKey key, std::string_view name) {
  if (HasNul(name)) return kInvalidParameter;
  return RegDeleteValueW(ToHkey(key), Wide(name).c_str());
}

Status Win32Registry::DeleteKey(RawKey parent, std::string_view subKey, std::uint32_t viewSam) {
  if (HasNul(subKey)) return kInvalidParameter;
  // RegDeleteKeyExW exists from XP x64 / Vista on; older systems have one view only.
  using DeleteKeyExW = LSTATUS(WINAPI*)(HKEY, LPCWSTR, REGSAM, DWORD);
  static const auto deleteKeyEx = LoadProc<DeleteKeyExW>(L"advapi32.dll", "RegDeleteKeyExW");
  std::wstring wsub = Wide(subKey);
  if (deleteKeyEx) return deleteKeyEx(ToHkey(parent), wsub.c_str(), viewSam & kKeyViewMask, 0);
  if ((viewSam & kKeyViewMask) != 0) return ERROR_CALL_NOT_IMPLEMENTED;
  return RegDeleteKeyW(ToHkey(parent), wsub.c_str());
}

Status Win32Registry::EnumValue(RawKey key, std::uint32_t index, RegValueEntry* out) {
  HKEY h = ToHkey(key);
  DWORD maxName = 0, maxData = 0;
  LSTATUS s = RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName,
                               &maxData, nullptr, nullptr);
  if (s != ERROR_SUCCESS) return s;
  std::vector<wchar_t> nameBuf(maxName + 1);
  std::vector<std::uint8_t> data(maxData);
  for (int attempt = 0; attempt < 8; ++attempt) {
    DWORD nameLen = static_cast<DWORD>(nameBuf.size());
    DWORD dataLen = static_cast<DWORD>(data.size());
    DWORD type = 0;
    s = RegEnumValueW(h, index, nameBuf.data(), &nameLen, nullptr, &type,
                      data.empty() ? nullptr : data.data(), &dataLen);
    if (s == ERROR_MORE_DATA) {
      // Either buffer may be the short one; the key changed since RegQueryInfoKey.
      nameBuf.resize(nameBuf.size() * 2 + 64);
      data.resize(dataLen > data.size() ? dataLen : data.size() * 2 + 64);
      continue;
    }
    if (s != ERROR_SUCCESS) return s;
    data.resize(dataLen);
    out->name = Narrow(nameBuf.data(), nameLen);
    out->value.type = type;
    out->value.data = std::move(data);
    return kOk;
  }
  return s;
}

Status Win32Registry::EnumKey(RawKey key, std::uint32_t index, std::string* name) {
  std::vector<wchar_t> buf(256);  // a key name has at most 255 characters
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD len = static_cast<DWORD>(buf.size());
    LSTATUS s = RegEnumKeyExW(ToHkey(key), index, buf.data(), &len, nullptr, nullptr, nullptr, nullptr);
    if (s == ERROR_MORE_DATA) {
      buf.resize(buf.size() * 4);
      continue;
    }
    if (s != ERROR_SUCCESS) return s;
    *name = Narrow(buf.data(), len);
    return kOk;
  }
  return ERROR_MORE_DATA;
}

Status Win32Registry::CloseKey(RawKey key) { return RegCloseKey(ToHkey(key)); }

}  // namespace bt::win32
