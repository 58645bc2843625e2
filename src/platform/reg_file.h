#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/registry.h"

namespace bt {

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

// Parses the text of a .reg file: UTF-16LE with a BOM, or UTF-8 (with or without BOM);
// a file without a BOM that starts "REGEDIT4" is ANSI (Windows-1252), as regedit writes
// it, and the data of its hex(1), hex(2) and hex(7) values is ANSI text made UTF-16.
// Understands [KEY], [-KEY], "name"=-, @=, "text" (escapes \\ \" \r \n), dword:, hex:,
// hex(N): with line continuations; a second header (two exports joined) is skipped, as
// regedit skips it. The whole file is refused at its first fault.
std::variant<std::vector<RegFileOp>, RegFileError> ParseRegFile(std::string_view bytes);

// A key directly under HKEY_USERS that a file writes, where it first appears.
struct UsersEntry {
  std::string name;  // as first written
  int line = 0;
  bool isUser = false;  // IsUserHiveName
};
std::vector<UsersEntry> HkeyUsersEntries(const std::vector<RegFileOp>& ops);

// Whether a key under HKEY_USERS is a user's own hive, the one HKEY_CURRENT_USER shows
// when that user is logged on: a local or domain account (S-1-5-21-...) or an Azure AD
// one (S-1-12-1-...). Not .DEFAULT, the service accounts (S-1-5-18, -19, -20) or a
// user's classes (S-1-5-21-..._Classes).
bool IsUserHiveName(std::string_view name);

// Rewrites every operation on HKEY_USERS\<name> and below as one on HKEY_CURRENT_USER:
// a whole-registry export holds the logged-on user there. Refuses the deletion of that
// whole hive, at its line.
std::optional<RegFileError> MoveUserToCurrentUser(std::vector<RegFileOp>* ops, std::string_view name);

// "regedit.exe /s FILE...": the files a silent import reads; nothing when the command
// line is not one (without /s regedit asks the user first).
std::optional<std::vector<std::string>> RegeditImportFiles(std::string_view commandLine);

// Writes values in the same format (UTF-8), for exports and round-trip tests.
std::string FormatRegValue(std::string_view name, const RegValue& value);

}  // namespace bt
