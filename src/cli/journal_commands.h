#pragma once
// brisktune-cli journal and undo, against a machine image.
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "platform/journal.h"
#include "platform/undo.h"

namespace bt::cli {

int JournalCommand(const std::vector<std::string>& args, std::string_view argv0, std::ostream& out, std::ostream& err);
int UndoCommand(const std::vector<std::string>& args, std::string_view argv0, std::ostream& out, std::ostream& err);

}  // namespace bt::cli
