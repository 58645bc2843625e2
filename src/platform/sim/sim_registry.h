#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "platform/reg_file.h"

namespace bt::sim {

// The registry of a simulated machine. On a 64-bit machine HKLM\SOFTWARE has a 32-bit
// view kept, as on Windows, under HKLM\SOFTWARE\Wow6432Node; the view an open reaches
// follows the access mask as it does for a 32-bit program (no flag: 32-bit view,
// 0x100: 64-bit, 0x200: 32-bit). HKCR is HKLM\SOFTWARE\Classes. Access rights are
// honoured (a key opened with 1 can be read, not written).
class SimRegistry final : public Registry {
 public:
  explicit SimRegistry(bool host64Bit);
  ~SimRegistry() override;

  Status OpenKey(RawKey parent, std::string_view subKey, std::uint32_t sam, RawKey* out) override;
  Status CreateKey(RawKey parent, std::string_view subKey, std::uint32_t sam, RawKey* out) override;
  Status QueryValue(RawKey key, std::string_view name, RegValue* out) override;
  Status SetValue(RawKey key, std::string_view name, const RegValue& value) override;
  Status DeleteValue(RawKey key, std::string_view name) override;
  Status DeleteKey(RawKey parent, std::string_view subKey, std::uint32_t viewSam) override;
  Status EnumValue(RawKey key, std::uint32_t index, RegValueEntry* out) override;
  Status EnumKey(RawKey key, std::uint32_t index, std::string* name) override;
  Status CloseKey(RawKey key) override;

  // Direct access by full path as the 64-bit view (or the only view) shows it:
  // "HKLM\SOFTWARE\Wow6432Node\X", "HKEY_CURRENT_USER\Control Panel\Desktop".
  // Used by the image loader, the scenario runner and the tests; no redirection.
  Status CreateKeyPath(std::string_view path);
  Status DeleteTree(std::string_view path);
  Status SetValuePath(std::string_view path, std::string_view name, const RegValue& value);
  Status DeleteValuePath(std::string_view path, std::string_view name);
  std::optional<RegValue> GetValuePath(std::string_view path, std::string_view name) const;
  bool KeyExists(std::string_view path) const;
  std::vector<std::string> SubKeyNames(std::string_view path) const;
  std::vector<RegValueEntry> Values(std::string_view path) const;

  // Applies parsed .reg operations; all or nothing.
  Status Apply(const std::vector<RegFileOp>& ops);
  // Makes every open of the key (and below) fail with access denied.
  void DenyAccess(std::string_view path);

  bool Host64Bit() const { return host64_; }
  std::size_t OpenHandles() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool host64_;
};

}  // namespace bt::sim
