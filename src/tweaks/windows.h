#pragma once
#include <vector>

#include "kit/app.h"
#include "kit/tweak_page.h"

namespace bt::tweaks {

// Registers the tweak pages with the session's windows.
void RegisterWindows(AppContext& app);

// Every tweak page's table, for the tests that walk them all.
std::vector<const TweakPageTable*> AllTweakTables();

}  // namespace bt::tweaks
