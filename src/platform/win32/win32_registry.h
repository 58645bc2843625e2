#pragma once
#include "platform/registry.h"

namespace bt::win32 {

// The registry through the wide Win32 calls. Masks go through untouched, so the WOW64
// view follows them exactly as it would for any program of this bitness.
class Win32Registry final : public Registry {
 public:
  Status OpenKey(RawKey parent, std::string_view subKey, std::uint32_t sam, RawKey* out) override;
  Status CreateKey(RawKey parent, std::string_view subKey, std::uint32_t sam, RawKey* out) override;
  Status QueryValue(RawKey key, std::string_view name, RegValue* out) override;
  Status SetValue(RawKey key, std::string_view name, const RegValue& value) override;
  Status DeleteValue(RawKey key, std::string_view name) override;
  Status DeleteKey(RawKey parent, std::string_view subKey, std::uint32_t viewSam) override;
  Status EnumValue(RawKey key, std::uint32_t index, RegValueEntry* out) override;
  Status EnumKey(RawKey key, std::uint32_t index, std::string* name) override;
  Status CloseKey(RawKey key) override;
};

}  // namespace bt::win32
