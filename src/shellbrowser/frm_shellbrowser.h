#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "kit/page.h"

namespace bt::shellbrowser {

// A special folder the page offers: its caption and the shell's number for it (CSIDL).
struct SpecialFolderEntry {
  const char* caption;
  int csidl;
};

// The folders in the order the list shows them.
inline constexpr SpecialFolderEntry kSpecialFolders[] = {
    {"Administrative Tools", 47},
    {"Desktop", 0},
    {"Internet", 1},
    {"Program Groups", 2},
    {"Printers", 4},
    {"Personal", 5},
    {"Favorites", 6},
    {"Startup Menu", 7},
    {"Recent Documents", 8},
    {"Send To", 9},
    {"Recycle Bin", 10},
    {"Start Menu", 11},
    {"Desktop Directory", 16},
    {"My Computer", 17},
    {"Network Neighborhood", 18},
    {"Network Neighborhood Directory", 19},
    {"Fonts", 20},
    {"Document Templates", 21},
    {"Start Menu (All Users)", 22},
    {"Program Groups (All Users)", 23},
    {"Startup Menu (All Users)", 24},
    {"Desktop Directory (All Users)", 25},
    {"Application Data", 26},
    {"Printer Directory", 27},
    {"Non-Localized Startup Menu", 29},
    {"Non-Localized Startup Menu (All Users)", 30},
    {"Favorites (All Users)", 31},
    {"Internet Cache", 32},
    {"Cookies", 33},
    {"History", 34},
};

// The Shell Browser page: shows a special folder chosen from the list inside the page
// (the shell's own view where the platform has one, a list of the folder's items
// elsewhere), its path or why it has none in Label20, and moves back and forward
// through the folders shown. It changes nothing.
class FrmShellBrowser : public Page {
 public:
  static constexpr const char* kName = "frmShellBrowser";
  static constexpr const char* kNoPath = "Folder has no path (is a vitual folder).";
  static constexpr const char* kNoPathUnknownNumber =
      "Is either a vitual folder, or Shell32.dll is < v4.71 and it doesn't know about the CSIDL value)";
  static constexpr const char* kAbsent = "The folder does not exist on this system.";

  explicit FrmShellBrowser(AppContext& app);

  void Form_Load() override;

  void cboShellFolders_Click();
  void Command33_Click();  // Back
  void Command34_Click();  // Forward

  // What Label20 says of a folder the shell has, by its number and path.
  static std::string PathText(int csidl, std::string_view path);

 private:
  // Shows the folder in the view and says where it is; false when the shell does not have it.
  bool Show(int csidl);
  void FillView(const std::string& path);

  Control* combo_ = nullptr;
  Control* view_ = nullptr;
  Control* label_ = nullptr;
  // The folders shown, in order, and the one shown now (or last, when the view is hidden).
  std::vector<int> history_;
  int at_ = -1;
};

}  // namespace bt::shellbrowser
