#pragma once
#include "kit/tweak_page.h"

namespace bt::security {

inline constexpr const char* kLockDownName = "frmLockDown";

// The ZevevArarod page, only its table: blocks or allows USB, floppy, CD-ROM and
// high-capacity floppy drives through the start type of their drivers. Its Save button
// closes the page.
const tweaks::TweakPageTable& LockDownTable();

}  // namespace bt::security
