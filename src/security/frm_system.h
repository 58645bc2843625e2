#pragma once
#include "kit/tweak_page.h"

namespace bt::security {

// The System page: machine-wide security and reliability settings.
const tweaks::TweakPageTable& SystemTable();

}  // namespace bt::security
