#pragma once
#include <string>

namespace bt {

struct AppContext;
class Form;

inline constexpr unsigned kHhDisplayToc = 1;

// The help object of the main window: names the compiled help file and opens the viewer
// at its contents.
class HtmlHelp {
 public:
  explicit HtmlHelp(AppContext& app) : app_(app) {}

  std::string CHMFile;
  std::string HHWindow;
  bool HHShowOnTop = false;

  // Opens the help file at its contents; a file that is not there gives the class's
  // warning and opens nothing.
  void HHDisplayContents(Form* callingForm = nullptr);

  bool ViewerOpen() const { return viewerOpen_; }

 private:
  void Warning(const std::string& text);

  AppContext& app_;
  bool viewerOpen_ = false;
};

}  // namespace bt
