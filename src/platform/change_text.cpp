/*
 * Turns each kind of change record into one line of blank-separated words. ChangeText hands the
 * record to the Text overload for its kind through std::visit. Each overload builds its line with
 * Line, which skips empty words, so optional parts such as a failure or a verb simply yield "".
 * WasText renders the prior state as a "was ..." phrase. The public helpers for registry data,
 * start types, run states, window styles and WMI values put any word that needs quoting through
 * PlainWord or QuotedWord.
 */
#include "platform/change_text.h"

#include <cstdio>

#include "platform/change_gate.h"
#include "platform/text.h"

namespace bt {
namespace {

// Two lowercase hex digits per byte, with a blank between bytes only when spaced: {0x0a, 0xff}
// gives "0a ff" spaced and "0aff" not. The buffer fits two digits plus the terminator.
std::string Hex(const std::vector<std::uint8_t>& bytes, bool spaced) {
  std::string out;
  char buf[4];
  for (std::uint8_t b : bytes) {
    if (spaced && !out.empty()) out += ' ';
    std::snprintf(buf, sizeof buf, "%02x", b);
    out += buf;
  }
  return out;
}

// Always eight upper-case digits after 0x, with the value taken as unsigned so every bit shows: 5
// gives "0x00000005".
std::string HexResult(HResult hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
  return buf;
}

// "head rest", or "head" alone when rest is empty. Appending (not operator+ on a
// literal) also keeps GCC 12's false -Wrestrict quiet.
std::string Join(std::string head, const std::string& rest) {
  if (!rest.empty()) {
    head += ' ';
    head += rest;
  }
  return head;
}

// The unnamed (default) value shows as "@". Other names are quoted only when PlainWord needs it.
std::string ValueNameText(std::string_view name) { return name.empty() ? "@" : PlainWord(name); }

// A line of words joined by blanks; an empty word adds nothing. Appending (not
// operator+ on a literal) also keeps GCC 12's false -Wrestrict quiet.
class Line {
 public:
  // Empty words are skipped, so callers pass "" for a part that should not appear and need no
  // branching.
  Line& operator<<(std::string_view word) {
    if (!word.empty()) {
      if (!text_.empty()) text_ += ' ';
      text_ += word;
    }
    return *this;
  }
  std::string Text() const { return text_; }

 private:
  std::string text_;
};

// Yields one of three phrases: "was unreadable <status>" in decimal, "was absent", or "was"
// followed by what present makes of the stored value.
template <class T, class Fn>
std::string WasText(const Prior<T>& p, Fn present) {
  if (!p.Readable()) return Join("was unreadable", std::to_string(p.readStatus));
  if (!p.Present()) return "was absent";
  return Join("was", present(*p.state));
}

struct AttributeName {
  std::uint32_t bit;
  const char* name;
};
// The table's order fixes the order of the words, so readonly plus hidden always reads "readonly
// hidden", whatever order the bits were set in.
constexpr AttributeName kAttributeNames[] = {{kAttrReadOnly, "readonly"}, {kAttrHidden, "hidden"},
                                             {kAttrSystem, "system"},     {kAttrDirectory, "folder"},
                                             {kAttrArchive, "archive"},   {kAttrNormal, "normal"},
                                             {kAttrReparsePoint, "junction"}};

// The attributes by name, in a fixed order; bits without a name in hex.
std::string AttributeWords(std::uint32_t a) {
  Line out;
  // Each named bit is cleared from rest, so only the bits without a name remain. These are printed
  // after the names as one hex number, e.g. "readonly 0x…".
  std::uint32_t rest = a;
  for (const auto& n : kAttributeNames) {
    if (a & n.bit) {
      out << n.name;
      rest &= ~n.bit;
    }
  }
  if (rest != 0) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", rest);
    out << buf;
  }
  return out.Text();
}

// What a reader needs beside a file's size; the record keeps every attribute.
std::string NotableAttributes(std::uint32_t a) {
  // Keeps only readonly, hidden, system and junction; the result is empty when none of them is
  // set, so Line drops it.
  return AttributeWords(a & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrReparsePoint));
}

std::string AllAttributes(std::uint32_t a) {
  std::string words = AttributeWords(a);
  // Gives "none" rather than an empty word, so an attributes line still shows a value for both the
  // new and the old state.
  return words.empty() ? "none" : words;
}

std::string FileWas(const Prior<FileEntry>& p) {
  return WasText(p, [](const FileEntry& e) {
    // A folder shows "folder", a file shows "size N", and either is followed by its notable
    // attributes: a hidden 12-byte file reads "was size 12 hidden".
    return Join(e.IsDirectory() ? "folder" : Join("size", std::to_string(e.size)), NotableAttributes(e.attributes));
  });
}

// Empty on kOk so the line ends without it; otherwise "failed <status>". HrFailure tests
// Succeeded, so any success HRESULT prints nothing.
std::string Failure(Status result) { return result == kOk ? "" : Join("failed", std::to_string(result)); }
std::string HrFailure(HResult result) { return Succeeded(result) ? "" : Join("failed", HexResult(result)); }
std::string KeyWas(const Prior<KeySnapshot>& p) {
  // The snapshot's values and subkeys are not printed; a readable key that existed reads just "was
  // present".
  return WasText(p, [](const KeySnapshot&) { return "present"; });
}

std::string Text(const RegSetValueChange& c) {
  return (Line() << "reg set" << RegKeyText(c.key) << ValueNameText(c.name) << RegDataText(c.value)
                 << WasText(c.before, RegDataText) << Failure(c.result))
      .Text();
}

std::string Text(const RegDeleteValueChange& c) {
  return (Line() << "reg delete-value" << RegKeyText(c.key) << ValueNameText(c.name)
                 << WasText(c.before, RegDataText) << Failure(c.result))
      .Text();
}

std::string Text(const RegCreateKeyChange& c) {
  return (Line() << "reg create-key" << RegKeyText(c.key) << KeyWas(c.before) << Failure(c.result)).Text();
}

std::string Text(const RegDeleteKeyChange& c) {
  return (Line() << "reg delete-key" << RegKeyText(c.key) << KeyWas(c.before) << Failure(c.result)).Text();
}

std::string Text(const ServiceChange& c) {
  Line out;
  out << "service" << PlainWord(c.name);
  // SetStartType compares start types. Start and Stop share one branch that writes "run" or "stop"
  // and the service's prior run state.
  switch (c.op) {
    case ServiceOp::SetStartType:
      out << "start" << StartTypeText(c.startType)
          << WasText(c.before, [](const ServiceStatus& s) { return StartTypeText(s.startType); });
      break;
    case ServiceOp::Start:
    case ServiceOp::Stop:
      out << (c.op == ServiceOp::Start ? "run" : "stop")
          << WasText(c.before, [](const ServiceStatus& s) { return RunStateText(s.state); });
      break;
  }
  return (out << Failure(c.result)).Text();
}

std::string Text(const FileChange& c) {
  Line out;
  const std::string path = PlainWord(c.path);
  switch (c.op) {
    case FileOp::Delete: out << "file delete" << path << FileWas(c.before); break;
    case FileOp::Recycle: out << "file recycle" << path << FileWas(c.before); break;
    case FileOp::RemoveFolder: out << "folder remove" << path << FileWas(c.before); break;
    case FileOp::CreateFolder: out << "folder create" << path << FileWas(c.before); break;
    case FileOp::SetAttributes:
      out << "file attributes" << path << AllAttributes(c.attributes)
          << WasText(c.before, [](const FileEntry& e) { return AllAttributes(e.attributes); });
      break;
    // The size is the number of bytes written, followed by what the file was before the write.
    case FileOp::Write: out << "file write" << path << "size" << std::to_string(c.size) << FileWas(c.before); break;
    case FileOp::Restore:
      // A missing recycledTo and an empty one both print as from "".
      out << "file restore" << path << "from" << QuotedWord(c.recycledTo.value_or("")) << FileWas(c.before);
      break;
  }
  return (out << Failure(c.result)).Text();
}

std::string Text(const CommandChange& c) {
  return (Line() << "command" << QuotedWord(c.commandLine) << (c.wait ? "wait" : "nowait")
                 << WindowStyleText(c.style) << Failure(c.result))
      .Text();
}

std::string Text(const WmiMethodChange& c) {
  Line out;
  out << "wmi" << PlainWord(c.objectPath) << PlainWord(c.method);
  // Each argument's name is followed by its value. The method's ReturnValue appears only when
  // nonzero, and the HRESULT only on failure.
  for (const auto& [name, value] : c.args) out << PlainWord(name) << WmiDataText(value);
  if (std::int64_t rv = WmiReturnValue(c); rv != 0) out << "returned" << std::to_string(rv);
  return (out << HrFailure(c.result)).Text();
}

std::string Text(const ShellOpenChange& c) {
  // Parameters and verb are left out when empty, and "failed" appears only when the open did not
  // happen.
  return (Line() << "open" << QuotedWord(c.target) << (c.parameters.empty() ? "" : QuotedWord(c.parameters))
                 << (c.verb.empty() ? "" : Join("verb", QuotedWord(c.verb))) << (c.opened ? "" : "failed"))
      .Text();
}

std::string Text(const RestartDialogChange& c) {
  return (Line() << "restart dialog" << QuotedWord(c.prompt) << "answered" << std::to_string(c.result)).Text();
}

std::string Text(const FirewallChange& c) {
  auto entry = [](const FirewallApp& a) {
    return (Line() << "name" << QuotedWord(a.name) << (a.enabled ? "" : "disabled")).Text();
  };
  Line out;
  // Add prints the entry's name and a "disabled" flag; Remove prints only the path. An unreadable
  // prior state is written in hex through HexResult, unlike WasText's decimal form.
  out << "firewall" << (c.op == FirewallOp::Add ? "add" : "remove") << QuotedWord(c.app.path);
  if (c.op == FirewallOp::Add) out << entry(c.app);
  if (c.before.Readable())
    out << WasText(c.before, entry);
  else
    out << "was unreadable" << HexResult(c.before.readStatus);
  return (out << HrFailure(c.result)).Text();
}

}  // namespace

std::string HiveText(Hive h) {
  switch (h) {
    case Hive::ClassesRoot: return "HKCR";
    case Hive::CurrentUser: return "HKCU";
    case Hive::LocalMachine: return "HKLM";
    case Hive::Users: return "HKU";
  }
  // Reached only by a value outside the four enumerators.
  return "?";
}

// Wraps the text in quotes and doubles any inner quote, so a"b becomes "a""b". Line breaks become
// markers.
std::string QuotedWord(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      out += "\"\"";
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += "{CRLF}";
      ++i;
    } else if (c == '\r') {
      out += "{CR}";
    } else if (c == '\n') {
      out += "{LF}";
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string PlainWord(std::string_view text) {
  // Quotes the text when it is empty or holds a blank, tab, #, quote, CR or LF, so an empty name
  // shows as "".
  if (text.empty() || text.find_first_of(" \t#\"\r\n") != std::string_view::npos) return QuotedWord(text);
  return std::string(text);
}

std::string RegDataText(const RegValue& v) {
  switch (v.type) {
    case kRegDword:
      // Only exactly four bytes read as a dword; any other length falls through to the raw form.
      if (v.data.size() == 4) {
        // Little-endian assembly: bytes 01 00 00 00 give 1. The top byte is cast first because a
        // uint8_t promotes to int, and shifting it by 24 could reach the sign bit.
        std::uint32_t n = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<std::uint32_t>(v.data[3]) << 24);
        return Join("dword", std::to_string(n));
      }
      break;
    case kRegSz:
    case kRegExpandSz: {
      std::string text = FromRegSz(v.data);
      // The string is shown only if re-encoding gives back the same bytes. Data that does not
      // round-trip falls to the raw form, which keeps the exact bytes.
      if (ToRegSz(text) == v.data) return Join(v.type == kRegSz ? "sz" : "expand_sz", QuotedWord(text));
      break;
    }
    case kRegMultiSz: {
      auto items = FromRegMultiSz(v.data);
      // Same round-trip rule as for strings: the list is shown only if encoding it back matches
      // the data byte for byte.
      if (ToRegMultiSz(items) == v.data) {
        std::string out = "multi_sz";
        for (const auto& s : items) out = Join(std::move(out), QuotedWord(s));
        return out;
      }
      break;
    }
    case kRegBinary:
      return Join("binary", Hex(v.data, true));
    case kRegNone:
      // A none value that carries data is not plain "none"; it falls to the raw form.
      if (v.data.empty()) return "none";
      break;
    default:
      break;
  }
  // The fallback is "raw", the type number, then the unspaced hex bytes. For example, a three-byte
  // dword shows raw, its type number, and six hex digits.
  return Join(Join("raw", std::to_string(v.type)), Hex(v.data, false));
}

std::string StartTypeText(std::uint32_t t) {
  switch (t) {
    case kStartBoot: return "boot";
    case kStartSystem: return "system";
    case kStartAuto: return "auto";
    case kStartManual: return "manual";
    case kStartDisabled: return "disabled";
    // An unknown start type shows its number as "start type N".
    default: return Join("start type", std::to_string(t));
  }
}

std::string RunStateText(RunState s) {
  switch (s) {
    case RunState::Stopped: return "stopped";
    case RunState::StartPending: return "start-pending";
    case RunState::StopPending: return "stop-pending";
    case RunState::Running: return "running";
    case RunState::Paused: return "paused";
  }
  return "unknown";
}

std::string WindowStyleText(WindowStyle s) {
  switch (s) {
    case WindowStyle::Hidden: return "hidden";
    case WindowStyle::Normal: return "normal";
    case WindowStyle::Minimized: return "minimized";
    case WindowStyle::Maximized: return "maximized";
  }
  // Any value outside the enumerators reads "normal".
  return "normal";
}

std::string WmiDataText(const WmiValue& v) {
  if (std::holds_alternative<WmiNull>(v)) return "null";
  if (const bool* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (const auto* s = std::get_if<std::string>(&v)) return QuotedWord(*s);
  if (const auto* l = std::get_if<WmiTexts>(&v)) {
    std::string out = "list";
    for (const auto& s : *l) out = Join(std::move(out), QuotedWord(s));
    return out;
  }
  // Any other kind of value is left to WmiValueToText.
  return WmiValueToText(v);
}

std::string RegKeyText(const RegKeyPlace& key) {
  // A handle the gate never saw opened shows "?". Otherwise the path follows the hive after a
  // backslash, and the whole key is quoted when PlainWord needs it.
  if (!key.known) return "?";
  std::string text = HiveText(key.hive);
  if (!key.path.empty()) {
    text += '\\';
    text += key.path;
  }
  return PlainWord(text);
}

std::string ChangeText(const ChangeRecord& record) {
  // Each of the eleven ChangeRecord alternatives has its own Text overload above, and std::visit
  // selects it by the record's kind.
  return std::visit([](const auto& c) { return Text(c); }, record);
}

}  // namespace bt
