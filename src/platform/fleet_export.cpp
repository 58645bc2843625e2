/*
 * Turns a recorded change plan into three fleet formats: a .reg text, Registry.pol files for
 * machine and user, and an Ansible playbook. Each export starts from Items, which drops changes
 * that altered nothing and rewrites successful StdRegProv method calls as the registry changes
 * they made, keeping the original record's text for comments. Only Repeatable records are written,
 * and every item an export cannot express is returned in notCovered by its text, in plan order.
 * RegFileBytes encodes the .reg text for saving, and the Registry.pol writer adds its header to a
 * file only once an entry went into it.
 */
#include "platform/fleet_export.h"

#include <cstdio>
#include <optional>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/change_text.h"
#include "platform/reg_file.h"
#include "platform/text.h"

namespace bt {

// A change that changed nothing: a key the call only opened, a value or key to delete
// that was not there.
bool ChangedNothing(const ChangeRecord& r) {
  // Each case needs a readable before state; when the before state could not be read the change is
  // kept. A created key counts as no change when it was already present.
  if (const auto* c = std::get_if<RegCreateKeyChange>(&r)) return c->before.Readable() && c->before.Present();
  if (const auto* c = std::get_if<RegDeleteValueChange>(&r)) return c->before.Readable() && !c->before.Present();
  if (const auto* c = std::get_if<RegDeleteKeyChange>(&r)) return c->before.Readable() && !c->before.Present();
  return false;
}

namespace {

// The registry type number of a 64-bit value, REG_QWORD.
constexpr std::uint32_t kRegQword = 11;
constexpr std::string_view kServicesKey = "SYSTEM\\CurrentControlSet\\Services\\";

// Hive names as .reg key headers spell them; an unknown hive gives an empty result, which
// AsRegistryChange uses to reject a hive number it cannot name.
std::string LongHive(Hive h) {
  switch (h) {
    case Hive::ClassesRoot: return "HKEY_CLASSES_ROOT";
    case Hive::CurrentUser: return "HKEY_CURRENT_USER";
    case Hive::LocalMachine: return "HKEY_LOCAL_MACHINE";
    case Hive::Users: return "HKEY_USERS";
  }
  return "";
}

// PowerShell drive names, the form the win_regedit path takes.
std::string PsHive(Hive h) {
  switch (h) {
    case Hive::ClassesRoot: return "HKCR:";
    case Hive::CurrentUser: return "HKCU:";
    case Hive::LocalMachine: return "HKLM:";
    case Hive::Users: return "HKU:";
  }
  return "";
}

// An empty path names the hive itself, which is returned as given.
std::string WithPath(std::string hive, const std::string& path) {
  if (!path.empty()) hive += "\\" + path;
  return hive;
}

// A change that happened on the planned machine, on a key the gate knows: the only kind
// an export can repeat elsewhere.
bool Repeatable(const ChangeRecord& r) {
  // A failed change is never repeated; a record with no key.known member counts as known, so its
  // success alone decides.
  if (ChangeFailed(r)) return false;
  bool known = true;
  std::visit(
      [&](const auto& c) {
        if constexpr (requires { c.key.known; }) known = c.key.known;
      },
      r);
  return known;
}


std::uint64_t Number(const RegValue& v) {
  std::uint64_t n = 0;
  // Bytes are read little-endian, last byte first: data 01 02 gives 0x0201, 513.
  for (size_t i = v.data.size(); i-- > 0;) n = (n << 8) | v.data[i];
  return n;
}

// nlohmann::json dumps a string as a double-quoted JSON literal with its escapes, a form YAML also
// reads as a double-quoted scalar.
std::string Quoted(std::string_view s) { return nlohmann::json(std::string(s)).dump(); }

// ---- .reg ------------------------------------------------------------------------------

// What a start type writes as a service's Start value, or nothing for a service change
// the registry cannot carry.
bool ServiceStart(const ServiceChange& s, RegValue* start) {
  // Only a start-type change has a registry form; a start or stop returns false and the caller
  // leaves it uncovered.
  if (s.op != ServiceOp::SetStartType) return false;
  start->type = kRegDword;
  // The start type as four little-endian bytes, the REG_DWORD layout: 4 gives 04 00 00 00.
  start->data = {static_cast<std::uint8_t>(s.startType), static_cast<std::uint8_t>(s.startType >> 8),
                 static_cast<std::uint8_t>(s.startType >> 16), static_cast<std::uint8_t>(s.startType >> 24)};
  return true;
}

// A write through WMI's registry provider, as the registry change it made; nullopt for
// any other method call or one that failed (its ReturnValue is the registry's status).
std::optional<ChangeRecord> AsRegistryChange(const WmiMethodChange& w) {
  // Needs a successful call on an object path equal to StdRegProv, ignoring case; an integer
  // ReturnValue other than 0 is treated as a failed write.
  if (!IEquals(w.objectPath, "StdRegProv") || !Succeeded(w.result)) return std::nullopt;
  if (w.out) {
    std::optional<WmiValue> rv = w.out->Get("ReturnValue");
    if (rv && std::holds_alternative<std::int64_t>(*rv) && std::get<std::int64_t>(*rv) != 0) return std::nullopt;
  }
  // Arguments are looked up by name ignoring case; the first match wins.
  auto arg = [&](std::string_view name) -> const WmiValue* {
    for (const auto& [n, v] : w.args)
      if (IEquals(n, name)) return &v;
    return nullptr;
  };
  const WmiValue* hive = arg("hDefKey");
  const WmiValue* sub = arg("sSubKeyName");
  if (!hive || !std::holds_alternative<std::int64_t>(*hive) || !sub || !std::holds_alternative<std::string>(*sub))
    return std::nullopt;
  RegKeyPlace key;
  // hDefKey holds the raw hive number, converted through RawKey to Hive.
  key.hive = static_cast<Hive>(static_cast<RawKey>(std::get<std::int64_t>(*hive)));
  key.path = std::get<std::string>(*sub);
  while (!key.path.empty() && key.path.back() == '\\') key.path.pop_back();
  // A hive number LongHive cannot name is not turned into a registry change.
  if (LongHive(key.hive).empty()) return std::nullopt;
  std::string name;
  // A missing or non-text sValueName leaves the name empty.
  if (const WmiValue* n = arg("sValueName"); n && std::holds_alternative<std::string>(*n)) name = std::get<std::string>(*n);
  const std::string& m = w.method;
  if (IEquals(m, "CreateKey")) return RegCreateKeyChange{key, 0, {}, {}, kOk};
  if (IEquals(m, "DeleteKey")) return RegDeleteKeyChange{key, {}, kOk};
  if (IEquals(m, "DeleteValue")) return RegDeleteValueChange{key, name, {}, kOk};
  RegValue v;
  // The string methods carry their data in sValue, the number and binary methods in uValue.
  const WmiValue* data = arg(IEquals(m, "SetStringValue") || IEquals(m, "SetExpandedStringValue") || IEquals(m, "SetMultiStringValue")
                                 ? "sValue" : "uValue");
  if (data == nullptr) return std::nullopt;
  // Appends the low bytes of the integer little-endian: SetDWORDValue with 258 gives 02 01 00 00.
  // A negative int64 is taken as its unsigned bit pattern.
  auto number = [&](int bytes) {
    if (!std::holds_alternative<std::int64_t>(*data)) return false;
    auto n = static_cast<std::uint64_t>(std::get<std::int64_t>(*data));
    for (int i = 0; i < bytes; ++i) v.data.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    return true;
  };
  bool ok = false;
  if (IEquals(m, "SetDWORDValue")) { v.type = kRegDword; ok = number(4); }
  else if (IEquals(m, "SetQWORDValue")) { v.type = kRegQword; ok = number(8); }
  else if ((IEquals(m, "SetStringValue") || IEquals(m, "SetExpandedStringValue")) && std::holds_alternative<std::string>(*data)) {
    v.type = IEquals(m, "SetStringValue") ? kRegSz : kRegExpandSz;
    v.data = ToRegSz(std::get<std::string>(*data));
    ok = true;
  } else if (IEquals(m, "SetMultiStringValue") && std::holds_alternative<WmiTexts>(*data)) {
    v.type = kRegMultiSz;
    v.data = ToRegMultiSz(std::get<WmiTexts>(*data));
    ok = true;
  } else if (IEquals(m, "SetBinaryValue") && std::holds_alternative<WmiBytes>(*data)) {
    v.type = kRegBinary;
    const auto& b = std::get<WmiBytes>(*data);
    v.data.assign(b.begin(), b.end());
    ok = true;
  }
  // Data of the wrong kind, or a method not listed, gives nullopt, and Items then keeps the WMI
  // record itself.
  if (!ok) return std::nullopt;
  return RegSetValueChange{key, name, v, {}, kOk};
}

// The plan as the exports see it: registry writes through WMI turned into the registry
// changes they are, each with the plan's own line for its comment.
struct Item {
  ChangeRecord record;
  std::string text;
};

// Records skipped here are gone from every export, notCovered included.
std::vector<Item> Items(std::span<const ChangeRecord> plan) {
  std::vector<Item> out;
  for (const ChangeRecord& r : plan) {
    if (ChangedNothing(r)) continue;
    std::optional<ChangeRecord> reg;
    if (const auto* w = std::get_if<WmiMethodChange>(&r)) reg = AsRegistryChange(*w);
    // The comment text always comes from the plan's own record, even where the record is replaced.
    out.push_back({reg ? *reg : r, ChangeText(r)});
  }
  return out;
}

}  // namespace

FleetExport RegFileExport(std::span<const ChangeRecord> plan, std::string_view title) {
  FleetExport out;
  std::string& t = out.text;
  // The version 5.00 header; every line of the file ends in CRLF.
  t = "Windows Registry Editor Version 5.00\r\n\r\n";
  t += "; Brisktune Pro: " + std::string(title) + "\r\n";
  t += "; The plan's changes in order; each comment says what the planned machine held before.\r\n";
  for (const Item& item : Items(plan)) {
    const ChangeRecord& r = item.record;
    std::string block;
    // A record that is not repeatable, or not of a handled kind, leaves block empty and goes to
    // notCovered.
    if (Repeatable(r)) {
      if (const auto* c = std::get_if<RegSetValueChange>(&r)) {
        block = "[" + WithPath(LongHive(c->key.hive), c->key.path) + "]\r\n" + FormatRegValue(c->name, c->value) + "\r\n";
      } else if (const auto* c = std::get_if<RegDeleteValueChange>(&r)) {
        // FormatRegValue's text up to the first '=' is the value name as it writes it; "=-" in
        // place of data deletes that value on import.
        std::string name = FormatRegValue(c->name, RegValue{});
        block = "[" + WithPath(LongHive(c->key.hive), c->key.path) + "]\r\n" + name.substr(0, name.find('=')) + "=-\r\n";
      } else if (const auto* c = std::get_if<RegCreateKeyChange>(&r)) {
        // A bare key header creates the key on import.
        block = "[" + WithPath(LongHive(c->key.hive), c->key.path) + "]\r\n";
      } else if (const auto* c = std::get_if<RegDeleteKeyChange>(&r)) {
        // A minus inside the brackets deletes the key and everything under it on import.
        block = "[-" + WithPath(LongHive(c->key.hive), c->key.path) + "]\r\n";
      } else if (const auto* c = std::get_if<ServiceChange>(&r)) {
        RegValue start;
        // The start type is written as the Start value under the service's key.
        if (ServiceStart(*c, &start))
          block = "; (in force from the next start of Windows)\r\n[HKEY_LOCAL_MACHINE\\" + std::string(kServicesKey) +
                  c->name + "]\r\n" + FormatRegValue("Start", start) + "\r\n";
      }
    }
    if (block.empty()) {
      out.notCovered.push_back(item.text);
      continue;
    }
    // Each block follows a blank line and the plan's text as a comment.
    t += "\r\n; " + item.text + "\r\n" + block;
  }
  return out;
}

std::string RegFileBytes(std::string_view text) {
  std::u16string w = Utf8ToUtf16(text);
  // UTF-16 little-endian after the FF FE byte-order mark: "A" gives FF FE 41 00. Characters
  // outside the basic plane go as their two code units.
  std::string out = "\xFF\xFE";
  for (char16_t c : w) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

// ---- Registry.pol ------------------------------------------------------------------------

namespace {

bool UnderPolicies(std::string_view path) {
  for (std::string_view root : {"SOFTWARE\\Policies", "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies"}) {
    // A path counts when it equals a root or continues it after a backslash, ignoring case:
    // SOFTWARE\Policies\X matches, SOFTWARE\PoliciesX does not.
    if (IEquals(path, root) || (IStartsWith(path, root) && path.size() > root.size() && path[root.size()] == '\\'))
      return true;
  }
  return false;
}

void PutU16(std::string& out, std::u16string_view s) {
  // Each UTF-16 unit as two bytes, low byte first.
  for (char16_t c : s) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
}

void PutU32(std::string& out, std::uint32_t n) {
  // Little-endian: 1 gives 01 00 00 00.
  for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
}

// [key;value;type;size;data] with the brackets and separators as UTF-16 characters, the
// key and value name NUL-terminated.
void PolEntry(std::string& out, std::string_view key, std::string_view value, std::uint32_t type,
              const std::vector<std::uint8_t>& data) {
  PutU16(out, u"[");
  PutU16(out, Utf8ToUtf16(key));
  // The explicit length 2 keeps the NUL, which a view built from the literal alone would stop at.
  PutU16(out, std::u16string_view(u"\0;", 2));
  PutU16(out, Utf8ToUtf16(value));
  PutU16(out, std::u16string_view(u"\0;", 2));
  PutU32(out, type);
  PutU16(out, u";");
  PutU32(out, static_cast<std::uint32_t>(data.size()));
  PutU16(out, u";");
  // The data bytes go in raw, after their count.
  out.append(data.begin(), data.end());
  PutU16(out, u"]");
}

}  // namespace

PolExport RegistryPolExport(std::span<const ChangeRecord> plan) {
  PolExport out;
  // A key made on the way to a value is made by the value's entry.
  std::set<std::string> valued;
  const std::vector<Item> items = Items(plan);
  for (const Item& item : items)
    if (const auto* c = std::get_if<RegSetValueChange>(&item.record); c && Repeatable(item.record))
      valued.insert(std::to_string(static_cast<unsigned>(c->key.hive)) + FoldCase(c->key.path));
  // Only HKLM and HKCU have a Registry.pol file; changes in any other hive are not covered.
  auto fileFor = [&](Hive h) -> std::string* {
    if (h == Hive::LocalMachine) return &out.machine;
    if (h == Hive::CurrentUser) return &out.user;
    return nullptr;
  };
  for (const Item& item : items) {
    const ChangeRecord& r = item.record;
    bool written = false;
    if (Repeatable(r)) {
      if (const auto* c = std::get_if<RegSetValueChange>(&r)) {
        std::string* file = fileFor(c->key.hive);
        // Value names beginning with "**" are left out, since that prefix is the one the deletion
        // entries below use.
        if (file && UnderPolicies(c->key.path) && c->name.rfind("**", 0) != 0) {
          PolEntry(*file, c->key.path, c->name, c->value.type, c->value.data);
          written = true;
        }
      } else if (const auto* c = std::get_if<RegDeleteValueChange>(&r)) {
        std::string* file = fileFor(c->key.hive);
        if (file && UnderPolicies(c->key.path) && !c->name.empty()) {
          // A deletion becomes a "**del." entry naming the value, with a one-space string as its
          // data; an empty value name is not covered.
          PolEntry(*file, c->key.path, "**del." + c->name, kRegSz, ToRegSz(" "));
          written = true;
        }
      } else if (const auto* c = std::get_if<RegCreateKeyChange>(&r)) {
        // A created key counts as written only when a repeatable value change on the same hive and
        // key exists; otherwise it goes to notCovered.
        written = fileFor(c->key.hive) && UnderPolicies(c->key.path) &&
                  valued.count(std::to_string(static_cast<unsigned>(c->key.hive)) + FoldCase(c->key.path)) > 0;
      }
    }
    if (!written) out.notCovered.push_back(item.text);
  }
  for (std::string* file : {&out.machine, &out.user}) {
    // A file nothing went into stays empty, without header; otherwise "PReg" and version 1 as a
    // 32-bit number go in front.
    if (file->empty()) continue;
    std::string head = "PReg";
    PutU32(head, 1);
    file->insert(0, head);
  }
  return out;
}

// ---- Ansible ---------------------------------------------------------------------------

namespace {

// win_regedit's type and data for a value, or false for a type it does not take.
bool AnsibleData(const RegValue& v, std::string* type, std::string* data) {
  switch (v.type) {
    // Text values become JSON-quoted strings, multi-strings and bytes JSON arrays, numbers bare
    // digits: binary 01 FF becomes [1,255]. Any other type, and dword or qword data of another
    // length, return false and leave the value uncovered.
    case kRegSz:
    case kRegExpandSz:
      *type = v.type == kRegSz ? "string" : "expandstring";
      *data = Quoted(FromRegSz(v.data));
      return true;
    case kRegMultiSz: {
      *type = "multistring";
      nlohmann::json list = nlohmann::json::array();
      for (const auto& s : FromRegMultiSz(v.data)) list.push_back(s);
      *data = list.dump();
      return true;
    }
    case kRegDword:
      if (v.data.size() != 4) return false;
      *type = "dword";
      *data = std::to_string(Number(v));
      return true;
    case kRegQword:
      if (v.data.size() != 8) return false;
      *type = "qword";
      *data = std::to_string(Number(v));
      return true;
    case kRegBinary:
    case kRegNone: {
      *type = v.type == kRegBinary ? "binary" : "none";
      nlohmann::json list = nlohmann::json::array();
      for (auto b : v.data) list.push_back(b);
      *data = list.dump();
      return true;
    }
    default: return false;
  }
}

// A task is a comment line and a named list item four spaces in, with the module's arguments eight
// spaces in, matching the tasks: key AnsibleExport writes.
std::string Task(const std::string& text, std::string_view module, const std::vector<std::string>& args) {
  std::string t = "    # " + text + "\n";
  t += "    - name: " + Quoted(text) + "\n      " + std::string(module) + ":\n";
  for (const auto& a : args) t += "        " + a + "\n";
  return t;
}

}  // namespace

FleetExport AnsibleExport(std::span<const ChangeRecord> plan, std::string_view title) {
  FleetExport out;
  std::string tasks;
  for (const Item& item : Items(plan)) {
    const ChangeRecord& r = item.record;
    std::string task;
    if (Repeatable(r)) {
      if (const auto* c = std::get_if<RegSetValueChange>(&r)) {
        std::string type, data;
        if (AnsibleData(c->value, &type, &data))
          task = Task(item.text, "ansible.windows.win_regedit",
                      {"path: " + Quoted(WithPath(PsHive(c->key.hive), c->key.path)), "name: " + Quoted(c->name),
                       "data: " + data, "type: " + type, "state: present"});
      } else if (const auto* c = std::get_if<RegDeleteValueChange>(&r)) {
        task = Task(item.text, "ansible.windows.win_regedit",
                    {"path: " + Quoted(WithPath(PsHive(c->key.hive), c->key.path)), "name: " + Quoted(c->name),
                     "state: absent"});
      } else if (const auto* c = std::get_if<RegCreateKeyChange>(&r)) {
        task = Task(item.text, "ansible.windows.win_regedit",
                    {"path: " + Quoted(WithPath(PsHive(c->key.hive), c->key.path)), "state: present"});
      } else if (const auto* c = std::get_if<RegDeleteKeyChange>(&r)) {
        task = Task(item.text, "ansible.windows.win_regedit",
                    {"path: " + Quoted(WithPath(PsHive(c->key.hive), c->key.path)), "state: absent", "delete_key: true"});
      } else if (const auto* c = std::get_if<ServiceChange>(&r)) {
        std::string arg;
        // Only start, stop, and start types 2, 3 and 4 (auto, manual, disabled) have a win_service
        // form; any other service change is not covered.
        if (c->op == ServiceOp::Start) arg = "state: started";
        if (c->op == ServiceOp::Stop) arg = "state: stopped";
        if (c->op == ServiceOp::SetStartType && c->startType >= 2 && c->startType <= 4)
          arg = std::string("start_mode: ") + (c->startType == 2 ? "auto" : c->startType == 3 ? "manual" : "disabled");
        if (!arg.empty()) task = Task(item.text, "ansible.windows.win_service", {"name: " + Quoted(c->name), arg});
      }
    }
    if (task.empty()) {
      out.notCovered.push_back(item.text);
      continue;
    }
    tasks += task;
  }
  out.text = "# Brisktune Pro: " + std::string(title) + "\n";
  out.text += "# The plan's changes in order; each comment says what the planned machine held before.\n";
  out.text += "- name: " + Quoted("Brisktune Pro: " + std::string(title)) + "\n";
  out.text += "  hosts: windows\n  gather_facts: false\n  tasks:";
  // With no tasks the list is written inline as [], so the playbook still parses.
  out.text += tasks.empty() ? " []\n" : "\n" + tasks;
  return out;
}

}  // namespace bt
