#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/status.h"

namespace bt {

// A key handle as the registry functions take it: a predefined hive or an opened key.
using RawKey = std::uintptr_t;

enum class Hive : RawKey {
  ClassesRoot = 0x80000000u,
  CurrentUser = 0x80000001u,
  LocalMachine = 0x80000002u,
  Users = 0x80000003u,
};
constexpr RawKey ToRaw(Hive h) { return static_cast<RawKey>(h); }

enum RegType : std::uint32_t {
  kRegNone = 0,
  kRegSz = 1,
  kRegExpandSz = 2,
  kRegBinary = 3,
  kRegDword = 4,
  kRegMultiSz = 7,
};

// Access rights, with the meaning the registry gives them.
inline constexpr std::uint32_t kKeyQueryValue = 0x0001;
inline constexpr std::uint32_t kKeySetValue = 0x0002;
inline constexpr std::uint32_t kKeyCreateSubKey = 0x0004;
inline constexpr std::uint32_t kKeyEnumerateSubKeys = 0x0008;
inline constexpr std::uint32_t kKeyWow64_64Key = 0x0100;
inline constexpr std::uint32_t kKeyWow64_32Key = 0x0200;
inline constexpr std::uint32_t kKeyViewMask = kKeyWow64_64Key | kKeyWow64_32Key;
inline constexpr std::uint32_t kDelete = 0x00010000;
inline constexpr std::uint32_t kKeyRead = 0x20019;
inline constexpr std::uint32_t kKeyWrite = 0x20006;
inline constexpr std::uint32_t kKeyAllAccess = 0xF003F;
inline constexpr std::uint32_t kMaximumAllowed = 0x02000000;
inline constexpr std::uint32_t kGenericRead = 0x80000000u;
inline constexpr std::uint32_t kGenericWrite = 0x40000000u;
inline constexpr std::uint32_t kGenericAll = 0x10000000u;

// The rights a key opened with `sam` grants: generic rights mapped to the key's own, the
// view flags dropped.
inline std::uint32_t GrantedKeyRights(std::uint32_t sam) {
  std::uint32_t g = sam & ~(kKeyViewMask | kGenericRead | kGenericWrite | kGenericAll | kMaximumAllowed);
  if (sam & kGenericRead) g |= kKeyRead;
  if (sam & kGenericWrite) g |= kKeyWrite;
  if (sam & (kGenericAll | kMaximumAllowed)) g |= kKeyAllAccess;
  return g;
}

// Value data exactly as the registry stores it: texts (REG_SZ, REG_EXPAND_SZ,
// REG_MULTI_SZ) are UTF-16LE bytes, with whatever terminator the writer stored.
struct RegValue {
  std::uint32_t type = kRegNone;
  std::vector<std::uint8_t> data;
  friend bool operator==(const RegValue&, const RegValue&) = default;
};

struct RegValueEntry {
  std::string name;  // UTF-8
  RegValue value;
  friend bool operator==(const RegValueEntry&, const RegValueEntry&) = default;
};

// The raw registry calls. Names and paths are UTF-8; the view of HKLM\SOFTWARE
// on a 64-bit machine follows the access mask as on Windows. A failed call
// leaves its outputs untouched.
class Registry {
 public:
  virtual ~Registry() = default;
  [[nodiscard]] virtual Status OpenKey(RawKey parent, std::string_view subKey, std::uint32_t sam,
                                       RawKey* out) = 0;
  // Creates the key and its missing parents, or opens it. A mask without a view
  // flag acts in the view the platform gives this process (as RegCreateKeyA does).
  [[nodiscard]] virtual Status CreateKey(RawKey parent, std::string_view subKey, std::uint32_t sam,
                                         RawKey* out) = 0;
  [[nodiscard]] virtual Status QueryValue(RawKey key, std::string_view name, RegValue* out) = 0;
  [[nodiscard]] virtual Status SetValue(RawKey key, std::string_view name, const RegValue& value) = 0;
  [[nodiscard]] virtual Status DeleteValue(RawKey key, std::string_view name) = 0;
  // Deletes a key that has no subkeys; viewSam carries the view flags only.
  [[nodiscard]] virtual Status DeleteKey(RawKey parent, std::string_view subKey,
                                         std::uint32_t viewSam) = 0;
  [[nodiscard]] virtual Status EnumValue(RawKey key, std::uint32_t index, RegValueEntry* out) = 0;
  [[nodiscard]] virtual Status EnumKey(RawKey key, std::uint32_t index, std::string* name) = 0;
  virtual Status CloseKey(RawKey key) = 0;
};

// An open key that closes itself.
class RegKey {
 public:
  RegKey() = default;
  RegKey(Registry& reg, RawKey key) : reg_(&reg), key_(key) {}
  RegKey(RegKey&& o) noexcept : reg_(o.reg_), key_(std::exchange(o.key_, 0)) {}
  RegKey& operator=(RegKey&& o) noexcept {
    if (this != &o) {
      Reset();
      reg_ = o.reg_;
      key_ = std::exchange(o.key_, 0);
    }
    return *this;
  }
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  ~RegKey() { Reset(); }

  explicit operator bool() const { return key_ != 0; }
  RawKey get() const { return key_; }
  void Reset() {
    if (key_ != 0 && reg_ != nullptr) (void)reg_->CloseKey(key_);
    key_ = 0;
  }

 private:
  Registry* reg_ = nullptr;
  RawKey key_ = 0;
};

[[nodiscard]] inline Status OpenKey(Registry& reg, RawKey parent, std::string_view path,
                                    std::uint32_t sam, RegKey* out) {
  RawKey raw = 0;
  Status s = reg.OpenKey(parent, path, sam, &raw);
  if (s == kOk) *out = RegKey(reg, raw);
  return s;
}
[[nodiscard]] inline Status CreateKey(Registry& reg, RawKey parent, std::string_view path,
                                      std::uint32_t sam, RegKey* out) {
  RawKey raw = 0;
  Status s = reg.CreateKey(parent, path, sam, &raw);
  if (s == kOk) *out = RegKey(reg, raw);
  return s;
}

}  // namespace bt
