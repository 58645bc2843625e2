#include "app/html_help.h"

#include <vector>

#include "kit/app.h"
#include "platform/text.h"

namespace bt {

void HtmlHelp::Warning(const std::string& text) {
  app_.Message(text, MsgIcon::Exclamation, MsgButtons::Ok, "HTML Help Class");
}

void HtmlHelp::HHDisplayContents(Form* /*callingForm*/) {
  const std::string& path = CHMFile;
  if (path.size() < 3 || !IEquals(std::string_view(path).substr(path.size() - 3), "chm"))
    Warning(path + " is not a valid HTML Help file.");
  std::vector<FileEntry> found;
  if (path.empty() || app_.machine.files.Find(path, &found) != kOk || found.empty()) {
    Warning("The file " + path + " does not exist.\nPlease make sure the correct path and file name have been specified.");
    return;
  }
  viewerOpen_ = app_.machine.help.Show(0, path, kHhDisplayToc, 0);
}

}  // namespace bt
