/*
 * Checks the disk cleaner's number and time texts against fixed formats, and checks
 * MoveToRecycleBin against a stub shell that only logs each DeleteFiles call. The log shows which
 * paths reach the shell, with which flags, and whether the shell's return value becomes the
 * result.
 */
#include <gtest/gtest.h>

#include "cleaner/frm_diskcleaner.h"
#include "platform/number_text.h"

namespace bt::cleaner {
namespace {

TEST(CleanerFormats, CountsAndSearchTime) {
  const NumberFormat english;
  // The expected texts show the field order: decimal separator, then group separator, then group
  // size. The ungrouped format's group size of 0 leaves the digits unbroken.
  const NumberFormat german{",", ".", 3};
  const NumberFormat ungrouped{".", ",", 0};
  struct Case {
    std::uint64_t n;
    const NumberFormat& f;
    const char* grouped;
  };
  for (const Case& c : {Case{0, english, "0"}, Case{999, english, "999"}, Case{1000, english, "1,000"},
                        Case{1234567, english, "1,234,567"}, Case{4294967295u, german, "4.294.967.295"},
                        Case{1234567, ungrouped, "1234567"}})
    EXPECT_EQ(GroupedNumber(c.n, c.f), c.grouped) << c.n;

  // The argument is in milliseconds: 1234 becomes 1.234 s and is shown with two decimals. Two
  // spaces come before the unit.
  EXPECT_EQ(SearchTimeText(1234, english), "1.23  seconds");
  EXPECT_EQ(SearchTimeText(1235, english), "1.24  seconds");  // the half goes up
  EXPECT_EQ(SearchTimeText(0, english), "0.00  seconds");
  EXPECT_EQ(SearchTimeText(5, english), "0.01  seconds");
  EXPECT_EQ(SearchTimeText(1234, german), "1,23  seconds");
  // 1234567 ms is 1234.567 s, which rounds to 1234.57, and the whole part is then grouped to
  // 1,234.
  EXPECT_EQ(SearchTimeText(1234567, english), "1,234.57  seconds");
}

// A shell that only records its deletes.
class DeleteLog final : public Shell {
 public:
  bool Open(std::string_view, std::string_view, std::string_view, WindowStyle) override { return false; }
  Status Run(std::string_view, bool, WindowStyle, std::uint32_t*) override { return kNotSupported; }
  // Logs the path and flags of every call and answers with result, so a test can force a failure
  // on any later call.
  int DeleteFiles(std::string_view path, std::uint32_t flags) override {
    calls.emplace_back(std::string(path), flags);
    return result;
  }
  bool MatchSpec(std::string_view, std::string_view) override { return false; }
  std::optional<std::string> SpecialFolder(int) override { return std::nullopt; }
  std::uintptr_t FindWindowByTitle(std::string_view) override { return 0; }
  bool CentreWindow(std::uintptr_t) override { return false; }
  int RestartDialog(std::uintptr_t, std::string_view, std::uint32_t) override { return 0; }
  bool DisableFsRedirection(void**) override { return false; }
  bool RevertFsRedirection(void*) override { return false; }

  std::vector<std::pair<std::string, std::uint32_t>> calls;
  int result = 0;
};

TEST(MoveToRecycleBin, OnePathWithUndoAndNeverAPattern) {
  DeleteLog shell;
  EXPECT_TRUE(MoveToRecycleBin(shell, "c:\\Temp\\a.tmp", true));
  EXPECT_TRUE(MoveToRecycleBin(shell, "c:\\Temp\\b.tmp", false));
  shell.result = 32;
  EXPECT_FALSE(MoveToRecycleBin(shell, "c:\\Temp\\c.tmp", true));
  ASSERT_EQ(shell.calls.size(), 3u);
  // The true third argument gives 0x450 and the false one gives 0x40, so that argument alone
  // changes the flags passed.
  EXPECT_EQ(shell.calls[0], (std::pair<std::string, std::uint32_t>{"c:\\Temp\\a.tmp", 0x450}));
  EXPECT_EQ(shell.calls[1].second, 0x40u);
  // What the shell would take for more than one file is refused before it is asked.
  for (const char* path : {"c:\\Temp\\*.tmp", "c:\\Temp\\a?.tmp", "", "c:", "c:\\", "Temp\\a.tmp"})
    EXPECT_FALSE(MoveToRecycleBin(shell, path, true)) << path;
  // The count is still 3 after the loop, so each wildcard, empty, drive-only or relative path was
  // turned away before DeleteFiles ran.
  EXPECT_EQ(shell.calls.size(), 3u);
}

}  // namespace
}  // namespace bt::cleaner
