#pragma once
#include <string>

#include "platform/files.h"
#include "ui/form.h"

namespace bt {

// Fills a drive list with the machine's drives as such lists show them: the letter in
// lower case, a colon, and the volume label in brackets where there is one ("c: [SYSTEM]");
// chooses the drive of the Windows folder (else the first).
void FillDriveList(Control& list, Files& files);
// The root a drive list's text names: its first two characters and a backslash ("c:\").
std::string DriveRootOf(const Control& list);

}  // namespace bt
