#pragma once
#include <vector>

#include "kit/app.h"
#include "kit/tweak_page.h"

namespace bt::security {

// Registers the browser and security pages with the session's windows.
void RegisterWindows(AppContext& app);

// Every security page built on the tweak page engine, for the tests that walk them all.
std::vector<const tweaks::TweakPageTable*> AllSecurityTables();

// The IEMajorVersion under which its page is built from this table (0 when the table
// serves every version), so that a test can open the page the table describes.
int IEMajorVersionFor(const tweaks::TweakPageTable& table);

}  // namespace bt::security
