#pragma once
#include <string>

#include "platform/files.h"
#include "ui/form.h"

namespace bt {

// An entry of a drive list: the letter in lower case and a colon, then the volume label
// in brackets when the drive has one ("c: [SYSTEM]").
std::string DriveListEntry(const DriveInfo& drive);

// Fills a drive list with the machine's drives and chooses the current drive.
void FillDriveList(Control& list, Files& files);

}  // namespace bt
