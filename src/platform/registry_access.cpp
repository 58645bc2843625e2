#include "platform/registry_access.h"

#include <algorithm>
#include <cstring>

#include "platform/text.h"

namespace bt {

bool IsHost64Bit(SystemFacts& facts) {
  auto v = facts.Version();
  if (!v || v->major < 5 || (v->major == 5 && v->minor < 1)) return false;
  auto arch = facts.NativeArchitecture();
  return arch && (*arch == 9 || *arch == 6);
}

std::vector<std::uint8_t> AnsiQueryData(const RegValue& value) {
  if (value.type != kRegSz && value.type != kRegExpandSz && value.type != kRegMultiSz)
    return value.data;
  // The A functions convert the stored UTF-16 text unit by unit, terminators included;
  // an odd trailing byte has no character to convert and is dropped.
  std::u16string w;
  for (size_t i = 0; i + 1 < value.data.size(); i += 2)
    w += static_cast<char16_t>(value.data[i] | (value.data[i + 1] << 8));
  std::string ansi;
  size_t start = 0;
  while (start <= w.size()) {
    size_t nul = w.find(u'\0', start);
    std::u16string_view part = std::u16string_view(w).substr(start, nul == std::u16string::npos ? std::u16string::npos : nul - start);
    ansi += Utf8ToAnsi(Utf16ToUtf8(part));
    if (nul == std::u16string::npos) break;
    ansi += '\0';
    start = nul + 1;
  }
  return {ansi.begin(), ansi.end()};
}

RegStringRead ReadStringFromData(Status queryStatus, const RegValue* value) {
  // A 255-byte buffer of NULs; the result is its first n-1 bytes, n being the byte
  // count after the query. An untouched buffer therefore gives 254 NULs.
  std::string buffer(kRegStringBuffer, '\0');
  size_t count = kRegStringBuffer;
  Status status = queryStatus;
  if (status == kOk && value != nullptr) {
    auto data = AnsiQueryData(*value);
    if (data.size() > kRegStringBuffer) {
      // Too long for the buffer: nothing is copied and the text cannot be read.
      status = kMoreData;
      count = kRegStringBuffer + 1;
    } else {
      std::copy(data.begin(), data.end(), buffer.begin());
      count = data.size();
    }
  }
  RegStringRead r;
  r.status = status;
  r.text = count == 0 ? std::string() : buffer.substr(0, std::min(count - 1, buffer.size()));
  r.text = AnsiToUtf8(r.text);
  return r;
}

std::uint32_t ReadDwordFromData(Status queryStatus, const RegValue* value) {
  if (queryStatus != kOk || value == nullptr) return 0;
  auto data = AnsiQueryData(*value);
  if (data.size() > 4) return 0;  // too big for the buffer: it stays 0
  std::uint32_t n = 0;
  for (size_t i = 0; i < data.size(); ++i) n |= static_cast<std::uint32_t>(data[i]) << (8 * i);
  return n;
}

namespace {

// The ANSI text as the registry stores it after RegSetValueExA: UTF-16 with its NUL.
RegValue AnsiText(std::string_view utf8) {
  return RegValue{kRegSz, ToRegSz(AnsiToUtf8(Utf8ToAnsi(utf8)))};
}

RegValue Dword(std::uint32_t v) {
  return RegValue{kRegDword, {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                              static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)}};
}

// Splits "A\B\C" into parent "A\B" and last "C".
std::pair<std::string_view, std::string_view> SplitLast(std::string_view path) {
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  size_t p = path.rfind('\\');
  if (p == std::string_view::npos) return {std::string_view(), path};
  return {path.substr(0, p), path.substr(p + 1)};
}

}  // namespace

std::uint32_t RegistryAccess::ReadRegDword(Hive hive, std::string_view path, std::string_view name) const {
  RegKey key;
  if (OpenKey(reg_, ToRaw(hive), path, view_.read, &key) != kOk) return 0;
  RegValue v;
  Status s = reg_.QueryValue(key.get(), name, &v);
  return ReadDwordFromData(s, s == kOk ? &v : nullptr);
}

RegStringRead RegistryAccess::ReadRegStringEx(Hive hive, std::string_view path, std::string_view name) const {
  RegKey key;
  Status s = OpenKey(reg_, ToRaw(hive), path, view_.read, &key);
  if (s != kOk) return ReadStringFromData(s, nullptr);
  RegValue v;
  s = reg_.QueryValue(key.get(), name, &v);
  return ReadStringFromData(s, s == kOk ? &v : nullptr);
}

std::string RegistryAccess::ReadRegString(Hive hive, std::string_view path, std::string_view name) const {
  return ReadRegStringEx(hive, path, name).text;
}

Status RegistryAccess::WriteValue(Hive hive, std::string_view path, std::string_view name,
                                  const RegValue& value) const {
  RegKey key;
  Status s = OpenKey(reg_, ToRaw(hive), path, view_.write, &key);
  if (s != kOk) return s;
  return reg_.SetValue(key.get(), name, value);
}

Status RegistryAccess::TryWriteRegDword(Hive hive, std::string_view path, std::string_view name,
                                        std::uint32_t value) const {
  return WriteValue(hive, path, name, Dword(value));
}

Status RegistryAccess::TryWriteRegString(Hive hive, std::string_view path, std::string_view name,
                                         std::string_view text) const {
  return WriteValue(hive, path, name, AnsiText(text));
}

void RegistryAccess::WriteRegDword(Hive hive, std::string_view path, std::string_view name,
                                   std::uint32_t value) const {
  (void)TryWriteRegDword(hive, path, name, value);
}

void RegistryAccess::WriteRegString(Hive hive, std::string_view path, std::string_view name,
                                    std::string_view text) const {
  (void)TryWriteRegString(hive, path, name, text);
}

void RegistryAccess::DeleteRegValue(Hive hive, std::string_view path, std::string_view name) const {
  RegKey key;
  if (OpenKey(reg_, ToRaw(hive), path, view_.write, &key) != kOk) return;
  (void)reg_.DeleteValue(key.get(), name);
}

void RegistryAccess::CreateRegKey(Hive hive, std::string_view path) const { (void)TryCreateRegKey(hive, path); }

Status RegistryAccess::TryCreateRegKey(Hive hive, std::string_view path) const {
  RegKey key;
  return CreateKey(reg_, ToRaw(hive), path, kMaximumAllowed | view_.ViewFlags(), &key);
}

void RegistryAccess::DeleteRegKey(Hive hive, std::string_view path) const { (void)TryDeleteRegKey(hive, path); }

Status RegistryAccess::TryDeleteRegKey(Hive hive, std::string_view path) const {
  auto [parent, last] = SplitLast(path);
  if (last.empty()) return kInvalidParameter;  // never the hive itself
  RegKey key;
  if (Status s = OpenKey(reg_, ToRaw(hive), parent, kKeyEnumerateSubKeys | view_.ViewFlags(), &key); s != kOk) return s;
  return reg_.DeleteKey(key.get(), last, view_.ViewFlags());
}

OpenedKey RegistryAccess::OpenForRead(Hive hive, std::string_view path) const {
  RegKey key;
  Status s = OpenKey(reg_, ToRaw(hive), path, view_.read, &key);
  return OpenedKey(reg_, std::move(key), s);
}

OpenedKey RegistryAccess::OpenForWrite(Hive hive, std::string_view path) const {
  RegKey key;
  Status s = OpenKey(reg_, ToRaw(hive), path, view_.write, &key);
  return OpenedKey(reg_, std::move(key), s);
}

std::uint32_t OpenedKey::ReadDword(std::string_view name) const {
  if (!key_) return 0;
  RegValue v;
  Status s = reg_->QueryValue(key_.get(), name, &v);
  return ReadDwordFromData(s, s == kOk ? &v : nullptr);
}

RegStringRead OpenedKey::ReadString(std::string_view name) const {
  if (!key_) return ReadStringFromData(status_, nullptr);
  RegValue v;
  Status s = reg_->QueryValue(key_.get(), name, &v);
  return ReadStringFromData(s, s == kOk ? &v : nullptr);
}

bool OpenedKey::Has(std::string_view name) const {
  if (!key_) return false;
  RegValue v;
  return reg_->QueryValue(key_.get(), name, &v) == kOk;
}

Status OpenedKey::WriteDword(std::string_view name, std::uint32_t value) const {
  return key_ ? reg_->SetValue(key_.get(), name, Dword(value)) : status_;
}

Status OpenedKey::WriteString(std::string_view name, std::string_view text) const {
  return key_ ? reg_->SetValue(key_.get(), name, AnsiText(text)) : status_;
}

Status OpenedKey::WriteBinary(std::string_view name, const std::vector<std::uint8_t>& bytes) const {
  return key_ ? reg_->SetValue(key_.get(), name, RegValue{kRegBinary, bytes}) : status_;
}

Status OpenedKey::DeleteValue(std::string_view name) const {
  return key_ ? reg_->DeleteValue(key_.get(), name) : status_;
}

std::vector<RegEnumValue> RegistryAccess::EnumRegValues(Hive hive, std::string_view path, std::size_t maxName,
                                                        std::size_t maxData) const {
  std::vector<RegEnumValue> out;
  RegKey key;
  if (OpenKey(reg_, ToRaw(hive), path, view_.read, &key) != kOk) return out;
  for (std::uint32_t i = 0;; ++i) {
    RegValueEntry e;
    Status s = reg_.EnumValue(key.get(), i, &e);
    if (s == kNoMoreItems || (s != kOk && s != kMoreData)) break;
    auto data = AnsiQueryData(e.value);
    // A value whose name or data does not fit the caller's buffers ends the walk, as
    // RegEnumValueA reports it; the caller's buffer sizes are part of its contract.
    if (Utf8ToAnsi(e.name).size() >= maxName || data.size() > maxData) break;
    out.push_back({e.name, e.value.type, std::move(data)});
  }
  return out;
}

std::vector<std::string> RegistryAccess::EnumRegSubKeys(Hive hive, std::string_view path) const {
  std::vector<std::string> out;
  RegKey key;
  // Listing subkeys needs the enumerate right as well as the view's read mask.
  if (OpenKey(reg_, ToRaw(hive), path, view_.read | kKeyEnumerateSubKeys, &key) != kOk) return out;
  for (std::uint32_t i = 0;; ++i) {
    std::string name;
    if (reg_.EnumKey(key.get(), i, &name) != kOk) break;
    out.push_back(std::move(name));
  }
  return out;
}

Status RegDelete(const RegistryAccess& reg, std::string_view fullPath) {
  static constexpr std::pair<std::string_view, Hive> kHives[] = {
      {"HKEY_CURRENT_USER", Hive::CurrentUser}, {"HKCU", Hive::CurrentUser},
      {"HKEY_LOCAL_MACHINE", Hive::LocalMachine}, {"HKLM", Hive::LocalMachine},
      {"HKEY_CLASSES_ROOT", Hive::ClassesRoot}, {"HKCR", Hive::ClassesRoot},
      {"HKEY_USERS", Hive::Users}};
  const std::size_t slash = fullPath.find('\\');
  if (slash == std::string_view::npos) return kInvalidParameter;
  const std::string_view root = fullPath.substr(0, slash);
  std::string_view rest = fullPath.substr(slash + 1);
  const auto* hive = std::find_if(std::begin(kHives), std::end(kHives),
                                  [&](const auto& h) { return IEquals(h.first, root); });
  if (hive == std::end(kHives)) return kInvalidParameter;
  if (!rest.empty() && rest.back() == '\\') {
    rest.remove_suffix(1);
    if (rest.empty()) return kInvalidParameter;
    return reg.TryDeleteRegKey(hive->second, rest);
  }
  auto [key, name] = SplitLast(rest);
  if (key.empty()) return kInvalidParameter;  // a value directly under the hive: none there
  return reg.OpenForWrite(hive->second, key).DeleteValue(name);
}

}  // namespace bt
