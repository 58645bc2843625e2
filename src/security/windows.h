#pragma once
#include <vector>

#include "app/app.h"
#include "tweaks/tweak_page.h"

namespace bt::security {

// Registers the browser and security pages with the session's windows.
void RegisterWindows(AppContext& app);

// Every security page built on the tweak page engine, for the tests that walk them all.
std::vector<const tweaks::TweakPageTable*> AllSecurityTables();

}  // namespace bt::security
