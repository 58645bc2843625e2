#pragma once
#include "kit/tweak_page.h"

namespace bt::security {

// The User Account Control page: the machine-wide UAC policy switches and the elevation
// prompt behaviour for administrators and for standard users.
const tweaks::TweakPageTable& UacTable();

}  // namespace bt::security
