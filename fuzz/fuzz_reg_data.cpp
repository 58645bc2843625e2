// The program's registry data readers over stored data of any type and size: the
// 255-byte text buffer and the 4-byte number buffer must hold whatever a machine has.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "platform/registry_access.h"
#include "platform/sim/sim_registry.h"
#include "platform/text.h"

namespace {

bool IsText(std::uint32_t type) {
  return type == bt::kRegSz || type == bt::kRegExpandSz || type == bt::kRegMultiSz;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // First byte: the type (the common ones often, any 32-bit type sometimes); second:
  // the query's status. The rest is the stored data.
  static constexpr std::uint32_t kTypes[] = {bt::kRegNone, bt::kRegSz, bt::kRegExpandSz, bt::kRegBinary,
                                             bt::kRegDword, bt::kRegMultiSz, 5, 11};
  std::uint32_t type = kTypes[data[0] % 8];
  if (data[0] >= 0xF0) type = 0xFFFFFF00u | data[0];
  static constexpr bt::Status kStatuses[] = {bt::kOk, bt::kFileNotFound, bt::kAccessDenied, bt::kMoreData};
  bt::Status status = kStatuses[data[1] % 4];
  bt::RegValue value{type, std::vector<std::uint8_t>(data + 2, data + size)};

  std::vector<std::uint8_t> ansi = bt::AnsiQueryData(value);
  if (IsText(type)) {
    // One ANSI byte per UTF-16 unit at most, and every NUL unit stays a NUL.
    FUZZ_CHECK(ansi.size() <= value.data.size() / 2);
    size_t nulUnits = 0, nulBytes = 0;
    for (size_t i = 0; i + 1 < value.data.size(); i += 2) nulUnits += value.data[i] == 0 && value.data[i + 1] == 0;
    for (auto b : ansi) nulBytes += b == 0;
    FUZZ_CHECK(nulUnits == nulBytes);
  } else {
    FUZZ_CHECK(ansi == value.data);
  }

  const bt::RegValue* given = status == bt::kOk ? &value : nullptr;
  bt::RegStringRead s = bt::ReadStringFromData(status, given);
  std::string sAnsi = bt::Utf8ToAnsi(s.text);
  FUZZ_CHECK(bt::AnsiToUtf8(sAnsi) == s.text);
  FUZZ_CHECK(sAnsi.size() <= bt::kRegStringBuffer);
  if (given == nullptr) {
    FUZZ_CHECK(s.status == status);
    FUZZ_CHECK(s.text == std::string(bt::kRegStringBuffer - 1, '\0'));
  } else if (ansi.size() > bt::kRegStringBuffer) {
    FUZZ_CHECK(!s.Whole());
    // Nothing of the stored text leaks through a buffer it did not fit.
    FUZZ_CHECK(sAnsi.find_first_not_of('\0') == std::string::npos);
  } else {
    FUZZ_CHECK(s.Whole());
    std::string expected(ansi.begin(), ansi.end());
    if (!expected.empty()) expected.pop_back();  // the last byte read is taken as the NUL
    FUZZ_CHECK(sAnsi == expected);
  }

  std::uint32_t n = bt::ReadDwordFromData(status, given);
  if (given == nullptr || ansi.size() > 4) {
    FUZZ_CHECK(n == 0);
  } else {
    std::uint32_t expected = 0;
    for (size_t i = 0; i < ansi.size(); ++i) expected |= static_cast<std::uint32_t>(ansi[i]) << (8 * i);
    FUZZ_CHECK(n == expected);
  }

  // The same data stored in a simulated registry and read through the program's
  // operations gives what the pure readers give.
  if (status == bt::kOk) {
    static bt::sim::SimRegistry reg(true);
    static const bool made = reg.CreateKeyPath("HKEY_CURRENT_USER\\Fuzz") == bt::kOk;
    FUZZ_CHECK(made);
    FUZZ_CHECK(reg.SetValuePath("HKEY_CURRENT_USER\\Fuzz", "v", value) == bt::kOk);
    bt::RegistryView view = bt::RegistryView::For(true);
    bt::RegistryAccess access(reg, view);
    bt::RegStringRead r = access.ReadRegStringEx(bt::Hive::CurrentUser, "Fuzz", "v");
    FUZZ_CHECK(r.text == s.text && r.status == s.status);
    FUZZ_CHECK(access.ReadRegDword(bt::Hive::CurrentUser, "Fuzz", "v") == n);
    auto listed = access.EnumRegValues(bt::Hive::CurrentUser, "Fuzz");
    FUZZ_CHECK(listed.size() == 1 && listed[0].type == type && listed[0].data == ansi);
    FUZZ_CHECK(reg.OpenHandles() == 0);
  }
  return 0;
}
