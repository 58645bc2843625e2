#pragma once
#include "kit/tweak_page.h"

namespace bt::security {

// The Login and Authentication page: logon, password and workstation-lock settings.
const tweaks::TweakPageTable& LoginAuthTable();

}  // namespace bt::security
