#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "platform/system_facts.h"

namespace bt {

// The read and write access masks of every registry call of a run.
struct RegistryView {
  std::uint32_t read = kKeyQueryValue;
  std::uint32_t write = kKeySetValue;

  static RegistryView For(bool host64) {
    return host64 ? RegistryView{kKeyQueryValue | kKeyWow64_64Key, kKeySetValue | kKeyWow64_64Key}
                  : RegistryView{kKeyQueryValue, kKeySetValue};
  }
  std::uint32_t ViewFlags() const { return write & kKeyViewMask; }
};

// True on 64-bit Windows: version 5.1 or later and a native AMD64 or IA-64 processor.
bool IsHost64Bit(SystemFacts& facts);

// A missing text reads as this many NUL characters (the untouched 255-byte buffer
// less its last byte).
inline constexpr std::size_t kRegStringBuffer = 255;

struct RegStringRead {
  std::string text;   // what ReadRegString returns
  Status status = 0;  // kOk, kFileNotFound, kMoreData (too long to read whole), ...
  bool Whole() const { return status == kOk; }
};

struct RegEnumValue {
  std::string name;
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;  // as RegEnumValueA gives it: texts in the ANSI code page
};

// A key opened once for the several reads or writes of one routine, closed when it goes.
// Reads and writes follow the same buffer and encoding rules as RegistryAccess's.
class OpenedKey {
 public:
  OpenedKey() = default;
  OpenedKey(Registry& reg, RegKey key, Status status) : reg_(&reg), key_(std::move(key)), status_(status) {}

  Status OpenStatus() const { return status_; }
  bool IsOpen() const { return static_cast<bool>(key_); }

  std::uint32_t ReadDword(std::string_view name) const;
  RegStringRead ReadString(std::string_view name) const;
  // True when the value exists (of any type).
  bool Has(std::string_view name) const;
  [[nodiscard]] Status WriteDword(std::string_view name, std::uint32_t value) const;
  [[nodiscard]] Status WriteString(std::string_view name, std::string_view text) const;
  [[nodiscard]] Status WriteBinary(std::string_view name, const std::vector<std::uint8_t>& bytes) const;
  [[nodiscard]] Status DeleteValue(std::string_view name) const;

 private:
  Registry* reg_ = nullptr;
  RegKey key_;
  Status status_ = kFileNotFound;
};

// The program's registry operations, with the exact buffer rules of its 255-byte text
// reads and 4-byte number reads. Keys are opened and closed within each call.
class RegistryAccess {
 public:
  RegistryAccess(Registry& reg, const RegistryView& view) : reg_(reg), view_(view) {}

  std::uint32_t ReadRegDword(Hive hive, std::string_view path, std::string_view name) const;
  std::string ReadRegString(Hive hive, std::string_view path, std::string_view name) const;
  RegStringRead ReadRegStringEx(Hive hive, std::string_view path, std::string_view name) const;
  void WriteRegDword(Hive hive, std::string_view path, std::string_view name, std::uint32_t value) const;
  void WriteRegString(Hive hive, std::string_view path, std::string_view name, std::string_view text) const;
  void DeleteRegValue(Hive hive, std::string_view path, std::string_view name) const;
  // Both act in the view RegistryView reads and writes, so a key created here is the
  // one the writes after it reach.
  void CreateRegKey(Hive hive, std::string_view path) const;
  void DeleteRegKey(Hive hive, std::string_view path) const;
  std::vector<RegEnumValue> EnumRegValues(Hive hive, std::string_view path,
                                          std::size_t maxName = 16383, std::size_t maxData = 65536) const;
  std::vector<std::string> EnumRegSubKeys(Hive hive, std::string_view path) const;

  // Status-returning forms for callers that must know (the command line, the tests).
  [[nodiscard]] Status TryWriteRegDword(Hive hive, std::string_view path, std::string_view name,
                                        std::uint32_t value) const;
  [[nodiscard]] Status TryWriteRegString(Hive hive, std::string_view path, std::string_view name,
                                         std::string_view text) const;

  // A key opened with the read or the write mask of the view (never created).
  OpenedKey OpenForRead(Hive hive, std::string_view path) const;
  OpenedKey OpenForWrite(Hive hive, std::string_view path) const;
  // Status forms of the key operations, for callers that must know.
  [[nodiscard]] Status TryCreateRegKey(Hive hive, std::string_view path) const;
  [[nodiscard]] Status TryDeleteRegKey(Hive hive, std::string_view path) const;

  const RegistryView& View() const { return view_; }

 private:
  // Opens the key with the write mask (never creating it) and stores the value.
  Status WriteValue(Hive hive, std::string_view path, std::string_view name, const RegValue& value) const;

  Registry& reg_;
  const RegistryView& view_;
};

// The script shell object's RegDelete: a full path that begins with the hive's name
// ("HKEY_CURRENT_USER\...", or HKCU, HKLM, HKCR). A path ending in a backslash names a
// key, which goes only when it has no subkeys (as RegDeleteKey); otherwise the last part
// names a value. kInvalidParameter for an unknown hive or a path naming the hive itself.
[[nodiscard]] Status RegDelete(const RegistryAccess& reg, std::string_view fullPath);

// How RegQueryValueExA hands over stored data: texts converted to the ANSI code page
// with their terminator, everything else byte for byte.
std::vector<std::uint8_t> AnsiQueryData(const RegValue& value);
// What ReadRegString and ReadRegDword make of stored data (pure, for the data readers' tests).
RegStringRead ReadStringFromData(Status queryStatus, const RegValue* value);
std::uint32_t ReadDwordFromData(Status queryStatus, const RegValue* value);

}  // namespace bt
