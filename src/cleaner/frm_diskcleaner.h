#pragma once
#include <string>

#include "cleaner/cleaner_search.h"
#include "kit/page.h"
#include "ui/long_work.h"

namespace bt::cleaner {

// The disk cleaner (frmDiskCleaner): searches one drive for junk files by name, lists
// them with tick boxes, and sends the ticked ones to the Recycle Bin.
class FrmDiskCleaner : public Page {
 public:
  static constexpr const char* kName = "frmDiskCleaner";

  explicit FrmDiskCleaner(AppContext& app);
  void Form_Load() override;
  // Closing the window mid-search stops the search; the window goes when it has ended.
  bool Form_QueryUnload() override { return work_.QueryClose(); }

  void Command22_Click();  // Begin Search
  void Command23_Click();  // Select All
  void Command24_Click();  // Unselect All
  void Command25_Click();  // Delete Selected Files
  void cmdStop_Click() { work_.Stop(); }

  // Of the last search (for the benchmarks).
  const SearchCounts& Counts() const { return counts_; }
  const LongWork& Work() const { return work_; }

 private:
  void TickAll(bool on);

  LongWork work_;  // the search and the delete, one at a time
  const NamePattern patterns_{kCleanerPatterns};
  SearchCounts counts_;
};

// Sends one file or folder to the Recycle Bin through the shell, never deleting it for
// good; with noConfirm set the shell asks nothing and shows no error. True when the
// shell reports success.
bool MoveToRecycleBin(Shell& shell, std::string_view path, bool noConfirm);

// The search time as the page shows it: seconds with two decimals in the locale's way
// and two blanks before the word ("1.23  seconds").
std::string SearchTimeText(std::uint32_t milliseconds, const NumberFormat& format);

}  // namespace bt::cleaner
