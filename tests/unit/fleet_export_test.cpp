/*
 * Feeds one fixed plan of recorded changes to three exporters: a .reg file, Registry.pol data for
 * each side, and a playbook. Each test finds its expected fragments one after another in the
 * output, so the output must keep the plan's order. The tests also check that a change which
 * failed, or which deleted a value that was already absent, is not exported. Whatever a format
 * cannot express has to appear in the export's `notCovered` list instead.
 */
#include "platform/fleet_export.h"

#include <gtest/gtest.h>

#include "platform/text.h"

namespace bt {
namespace {

// The two trailing fields are the same for every key in this plan.
RegKeyPlace Key(Hive h, std::string path) { return RegKeyPlace{h, std::move(path), 0, true}; }
// Only the low 16 bits are encoded, low byte first: Dword(4) gives {4,0,0,0}. This is enough for
// the numbers used here.
RegValue Dword(std::uint32_t n) {
  return RegValue{kRegDword, {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), 0, 0}};
}
// The state before the change: a prior value, or no value at all, read with status kOk.
Prior<RegValue> Was(RegValue v) { return Prior<RegValue>{std::move(v), kOk}; }
Prior<RegValue> WasAbsent() { return Prior<RegValue>{std::nullopt, kOk}; }

const char* kPolicy = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";

// One plan that touches every kind an export meets, in an order the exports must keep.
std::vector<ChangeRecord> Plan() {
  // The order matters to the exporters. The two HKLM SYSTEM\X writes are separated by others, and
  // the refused write comes after the services.
  std::vector<ChangeRecord> p;
  p.push_back(RegSetValueChange{Key(Hive::CurrentUser, kPolicy), "NoRun", Dword(1), WasAbsent(), kOk});
  p.push_back(RegSetValueChange{Key(Hive::LocalMachine, "SYSTEM\\X"), "Text", RegValue{kRegSz, ToRegSz("a\"b")}, Was(RegValue{kRegSz, ToRegSz("old")}), kOk});
  p.push_back(RegDeleteValueChange{Key(Hive::CurrentUser, kPolicy), "NoFind", Was(Dword(1)), kOk});
  p.push_back(RegDeleteValueChange{Key(Hive::CurrentUser, "Software\\Y"), "Gone", WasAbsent(), kFileNotFound});  // nothing to do
  p.push_back(RegDeleteKeyChange{Key(Hive::LocalMachine, "SOFTWARE\\Z"), Prior<KeySnapshot>{KeySnapshot{}, kOk}, kOk});
  // Start type 4 is exported as the service key's Start DWORD in the .reg file and as start_mode
  // disabled in the playbook.
  p.push_back(ServiceChange{ServiceOp::SetStartType, "wuauserv", 4, {}, kOk});
  p.push_back(ServiceChange{ServiceOp::Stop, "wuauserv", 0, {}, kOk});
  p.push_back(RegSetValueChange{Key(Hive::LocalMachine, "SYSTEM\\X"), "Refused", Dword(1), WasAbsent(), kAccessDenied});
  // A registry write made through WMI's StdRegProv. Its hDefKey 0x80000001 is the well-known
  // HKEY_CURRENT_USER handle, so the exports place it under HKCU. Its bytes 0x90, 0x12 appear as
  // hex:90,12 and [144,18].
  WmiMethodChange w;
  w.objectPath = "StdRegProv";
  w.method = "SetBinaryValue";
  w.args = {{"hDefKey", std::int64_t{0x80000001}}, {"sSubKeyName", std::string("Control Panel\\Desktop")},
            {"sValueName", std::string("Mask")}, {"uValue", WmiBytes{0x90, 0x12}}};
  p.push_back(w);
  return p;
}

TEST(FleetExport, RegFileKeepsOrderAndNamesWhatItCannotCarry) {
  auto plan = Plan();
  FleetExport e = RegFileExport(plan, "test");
  const std::string& t = e.text;
  // The .reg output must begin with the version header and use CRLF line ends.
  ASSERT_EQ(t.rfind("Windows Registry Editor Version 5.00\r\n", 0), 0u);
  const std::vector<std::string> inOrder = {
      "[HKEY_CURRENT_USER\\" + std::string(kPolicy) + "]\r\n\"NoRun\"=dword:00000001\r\n",
      "[HKEY_LOCAL_MACHINE\\SYSTEM\\X]\r\n\"Text\"=\"a\\\"b\"\r\n",
      "\"NoFind\"=-\r\n",
      "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Z]\r\n",
      "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\wuauserv]\r\n\"Start\"=dword:00000004\r\n",
      "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n\"Mask\"=hex:90,12\r\n"};
  // Each search starts where the previous fragment ended, so a fragment found earlier in the text
  // fails the check.
  size_t at = 0;
  for (const auto& part : inOrder) {
    size_t found = t.find(part, at);
    ASSERT_NE(found, std::string::npos) << part << "\nin\n" << t;
    at = found + part.size();
  }
  // The original change is echoed as a comment, with the quote doubled (a""b) rather than
  // backslash-escaped as in the value line.
  EXPECT_NE(t.find("; reg set HKLM\\SYSTEM\\X Text sz \"a\"\"b\" was sz \"old\""), std::string::npos) << t;
  EXPECT_EQ(t.find("Gone"), std::string::npos) << "a value that was not there is not deleted";
  EXPECT_EQ(t.find("Refused"), std::string::npos) << "a change that failed is not repeated";
  // A service stop has no .reg form, and the refused write is named rather than silently dropped.
  ASSERT_EQ(e.notCovered.size(), 2u);
  EXPECT_EQ(e.notCovered[0].rfind("service wuauserv stop", 0), 0u) << e.notCovered[0];
  EXPECT_NE(e.notCovered[1].find("Refused"), std::string::npos);
  // The file bytes start with the FF FE byte-order mark, followed by UTF-16LE text: "A" becomes
  // 'A', 0.
  EXPECT_EQ(RegFileBytes("A").substr(0, 4), std::string("\xFF\xFE" "A\0", 4));
}

TEST(FleetExport, RegistryPolHoldsThePolicyValuesOfEachSide) {
  auto plan = Plan();
  PolExport e = RegistryPolExport(plan);
  // No HKLM change in the plan lies under a policy key, so the machine side stays empty.
  EXPECT_TRUE(e.machine.empty());
  // Builds UTF-16LE bytes, low byte first, for the expected file.
  auto u16 = [](std::string_view s) {
    std::string out;
    for (char16_t c : Utf8ToUtf16(s)) out += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    return out;
  };
  auto u32 = [](std::uint32_t n) { return std::string{static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16), static_cast<char>(n >> 24)}; };
  // The signature followed by version 1 as a 4-byte little-endian number.
  std::string want = "PReg" + u32(1);
  // Each entry is [key NUL ; name NUL ; type ; size ; data], every separator in UTF-16LE. NoRun
  // carries DWORD 1 in 4 bytes.
  want += u16("[") + u16(kPolicy) + std::string(2, '\0') + u16(";") + u16("NoRun") + std::string(2, '\0') + u16(";") +
          u32(kRegDword) + u16(";") + u32(4) + u16(";") + std::string("\x01\0\0\0", 4) + u16("]");
  // A value deletion is written as a REG_SZ named "**del." plus the value name. Its data is one
  // space and a NUL, which makes 4 bytes.
  want += u16("[") + u16(kPolicy) + std::string(2, '\0') + u16(";") + u16("**del.NoFind") + std::string(2, '\0') + u16(";") +
          u32(kRegSz) + u16(";") + u32(4) + u16(";") + u16(" ") + std::string(2, '\0') + u16("]");
  EXPECT_EQ(e.user, want);
  // Outside the policy keys: the value under SYSTEM, the key deletion, the services, the
  // binary value under Control Panel, and the failed write.
  EXPECT_EQ(e.notCovered.size(), 6u);
}

TEST(FleetExport, PlaybookTasksFollowThePlan) {
  auto plan = Plan();
  // Here the service stop becomes a win_service task, so only the refused write is left uncovered.
  FleetExport e = AnsibleExport(plan, "test");
  const std::string& t = e.text;
  const std::vector<std::string> inOrder = {
      "path: \"HKCU:\\\\" + std::string("SOFTWARE\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Policies\\\\Explorer") +
          "\"\n        name: \"NoRun\"\n        data: 1\n        type: dword\n        state: present\n",
      "name: \"Text\"\n        data: \"a\\\"b\"\n        type: string\n",
      "name: \"NoFind\"\n        state: absent\n",
      "path: \"HKLM:\\\\SOFTWARE\\\\Z\"\n        state: absent\n        delete_key: true\n",
      "ansible.windows.win_service:\n        name: \"wuauserv\"\n        start_mode: disabled\n",
      "ansible.windows.win_service:\n        name: \"wuauserv\"\n        state: stopped\n",
      "name: \"Mask\"\n        data: [144,18]\n        type: binary\n"};
  size_t at = 0;
  for (const auto& part : inOrder) {
    size_t found = t.find(part, at);
    ASSERT_NE(found, std::string::npos) << part << "\nin\n" << t;
    at = found + part.size();
  }
  // The echoed change appears as a comment indented four spaces, inside the task list.
  EXPECT_NE(t.find("    # reg set HKLM\\SYSTEM\\X Text sz \"a\"\"b\" was sz \"old\"\n"), std::string::npos) << t;
  ASSERT_EQ(e.notCovered.size(), 1u);
  EXPECT_NE(e.notCovered[0].find("Refused"), std::string::npos);
}

}  // namespace
}  // namespace bt
