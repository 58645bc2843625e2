// The user's journal: a file anything may have cut or overwritten. It is read up to the
// first damaged line, the damage counted to the end, and what was read writes back as
// lines that read again to the same sets.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/journal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  bt::JournalContents got = bt::ReadJournalText(text);
  int lines = 0;
  for (std::size_t at = 0; at < text.size(); ++lines) {
    std::size_t end = text.find('\n', at);
    at = end == std::string_view::npos ? text.size() : end + 1;
  }
  if (got.damage) {
    FUZZ_CHECK(got.damage->line >= 1 && got.damage->line <= lines);
    FUZZ_CHECK(got.damage->linesLeft == lines - got.damage->line + 1);
    FUZZ_CHECK(!got.damage->reason.empty());
  }
  std::string again;
  for (const auto& s : got.sets) {
    FUZZ_CHECK(!s.records.empty());
    for (const auto& r : s.records) again += bt::JournalLine(s.set, r) + "\n";
  }
  bt::JournalContents back = bt::ReadJournalText(again);
  FUZZ_CHECK(!back.damage);
  FUZZ_CHECK(back.sets == got.sets);
  return 0;
}
