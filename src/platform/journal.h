#pragma once
// The user's journal of change sets: every record the gate kept, one JSON object a line,
// each line carrying the format's version and its change set. Written through the raw
// seams, so keeping the journal is never itself a change.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/change_gate.h"

namespace bt {

inline constexpr int kJournalVersion = 1;

struct JournalSet {
  ChangeSet set;
  std::vector<ChangeRecord> records;
  friend bool operator==(const JournalSet&, const JournalSet&) = default;
};

// Where reading stopped: the first line that could not be read, why, and how many lines
// from there on were not taken (that one included).
struct JournalDamage {
  int line = 0;
  int linesLeft = 0;
  std::string reason;
};

struct JournalContents {
  std::vector<JournalSet> sets;  // in the order they were written
  std::optional<JournalDamage> damage;
};

// One record as its line (no line end).
std::string JournalLine(const ChangeSet& set, const ChangeRecord& record);
// Reads a journal's text up to its first damaged line (cut, not JSON, or of a version
// this program does not know).
JournalContents ReadJournalText(std::string_view text);

// A since-date as the user writes it: "2026-12-13" or "2026-12-13 11:56[:05]".
std::optional<LocalTime> ParseChangeTime(std::string_view text);
bool NotBefore(const LocalTime& a, const LocalTime& b);

class Journal {
 public:
  Journal(Files& rawFiles, std::string path) : files_(rawFiles), path_(std::move(path)) {}

  // The user's own journal: Brisktune\journal.jsonl under the local application data
  // folder, as the raw shell names it (nullopt when it names none).
  static std::optional<std::string> UserPath(Shell& rawShell);

  const std::string& Path() const { return path_; }
  JournalContents Read() const;
  // Appends a change set's records on lines of their own, making the folder when needed.
  [[nodiscard]] Status Append(const ChangeSet& set, std::span<const ChangeRecord> records);

  // Numbers the gate's sets after the journal's last one and appends each finished set.
  // A failed append is kept for the program to tell (LastError), never thrown.
  void Attach(ChangeGate& gate);
  Status LastError() const { return lastError_; }

 private:
  Files& files_;
  std::string path_;
  Status lastError_ = kOk;
};

}  // namespace bt
