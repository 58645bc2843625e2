#pragma once
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/registry.h"

namespace bt::sim {

// One line's effect of a regedit export ("Windows Registry Editor Version 5.00").
struct RegFileOp {
  enum class Kind { CreateKey, DeleteKey, SetValue, DeleteValue };
  Kind kind = Kind::CreateKey;
  std::string keyPath;    // with its hive as written ("HKEY_LOCAL_MACHINE\SOFTWARE\X")
  std::string valueName;  // "" for the default value (written @)
  RegValue value;
  int line = 0;
};

struct RegFileError {
  int line = 0;
  std::string reason;
};

// Parses the text of a .reg file: UTF-16LE with a BOM, or UTF-8 (with or without BOM).
// Understands [KEY], [-KEY], "name"=-, @=, "text", dword:, hex:, hex(N): with line
// continuations. The whole file is refused at its first fault.
std::variant<std::vector<RegFileOp>, RegFileError> ParseRegFile(std::string_view bytes);

// Writes values in the same format (UTF-8), for exports and round-trip tests.
std::string FormatRegValue(std::string_view name, const RegValue& value);

}  // namespace bt::sim
