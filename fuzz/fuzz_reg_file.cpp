// Registry export files: a machine image's registry.reg and the files the program
// hands to "regedit /s". Parsing is all or nothing, and what parses must write back
// in the same format and read again to the same values. The current user of a
// whole-registry export is found and moved to HKEY_CURRENT_USER as the loader does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz_check.h"
#include "platform/reg_file.h"
#include "platform/sim/sim_registry.h"
#include "platform/text.h"

namespace {

int CountLines(std::string_view bytes) {
  int lines = 1;
  for (char c : bytes) lines += c == '\n';
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto parsed = bt::ParseRegFile(bytes);
  if (auto* err = std::get_if<bt::RegFileError>(&parsed)) {
    FUZZ_CHECK(err->line >= 1);
    FUZZ_CHECK(!err->reason.empty());
    return 0;
  }
  const auto& ops = std::get<std::vector<bt::RegFileOp>>(parsed);
  // UTF-16 input holds a line per two bytes at most; UTF-8 one per byte.
  int maxLine = CountLines(bytes);
  for (const auto& op : ops) {
    FUZZ_CHECK(op.line >= 1 && op.line <= maxLine);
    FUZZ_CHECK(!op.keyPath.empty());
    if (op.kind != bt::RegFileOp::Kind::SetValue) continue;

    std::string again = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Fuzz]\r\n" +
                        bt::FormatRegValue(op.valueName, op.value) + "\r\n";
    auto reparsed = bt::ParseRegFile(again);
    if (auto* err = std::get_if<bt::RegFileError>(&reparsed)) {
      std::fprintf(stderr, "written form refused at line %d: %s\n%s\n", err->line, err->reason.c_str(),
                   again.c_str());
      FUZZ_CHECK(false);
    }
    const auto& back = std::get<std::vector<bt::RegFileOp>>(reparsed);
    FUZZ_CHECK(back.size() == 2);
    FUZZ_CHECK(back[1].kind == bt::RegFileOp::Kind::SetValue);
    FUZZ_CHECK(back[1].valueName == op.valueName);
    FUZZ_CHECK(back[1].value == op.value);
  }

  // The user of a whole-registry export: each HKEY_USERS entry once, at a line of the
  // file; moving one to HKEY_CURRENT_USER leaves no key of it under HKEY_USERS.
  auto entries = bt::HkeyUsersEntries(ops);
  std::vector<bt::RegFileOp> moved = ops;
  for (const auto& e : entries) {
    FUZZ_CHECK(!e.name.empty() && e.line >= 1 && e.line <= maxLine);
    FUZZ_CHECK(e.isUser == bt::IsUserHiveName(e.name));
  }
  if (!entries.empty()) {
    if (auto err = bt::MoveUserToCurrentUser(&moved, entries.back().name)) {
      FUZZ_CHECK(err->line >= 1 && err->line <= maxLine && !err->reason.empty());
      moved = ops;
    } else {
      FUZZ_CHECK(moved.size() == ops.size());
      for (const auto& e : bt::HkeyUsersEntries(moved)) FUZZ_CHECK(!bt::IEquals(e.name, entries.back().name));
    }
  }

  // Loading the operations into a machine's registry is all or nothing too, on
  // either kind of machine.
  for (bool host64 : {false, true}) {
    bt::sim::SimRegistry reg(host64);
    bt::Status s = reg.Apply(host64 ? moved : ops);
    if (s != bt::kOk) {
      bt::sim::SimRegistry fresh(host64);
      for (const char* hive : {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS"})
        FUZZ_CHECK(reg.SubKeyNames(hive) == fresh.SubKeyNames(hive));
      continue;
    }
    for (const auto& op : ops) {
      if (op.kind == bt::RegFileOp::Kind::SetValue) (void)reg.GetValuePath(op.keyPath, op.valueName);
      (void)reg.Values(op.keyPath);
      (void)reg.SubKeyNames(op.keyPath);
    }
    FUZZ_CHECK(reg.OpenHandles() == 0);
  }
  return 0;
}
