#pragma once
#include <functional>

#include "kit/app.h"
#include "ui/long_work.h"

namespace bt::toolbox {

// What the removal found and did. An item counts as found when it matched, whether or
// not it could then be removed.
struct HotfixRemoval {
  int found = 0;
  int failed = 0;        // found but still there (a key with subkeys, a file in use, ...)
  bool stopped = false;  // the work was stopped: the rest was left as it was
};

// Removes the uninstall information hotfixes leave behind, in three phases: the entries
// of Add/Remove Programs, the $NtUninstall folders of the Windows folder, the hotfix
// log files there. Ticks `work` per item; phaseDone runs after each phase.
HotfixRemoval RemoveHotfixInformation(AppContext& app, LongWork& work, const std::function<void()>& phaseDone);

}  // namespace bt::toolbox
