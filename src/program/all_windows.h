#pragma once
#include "kit/app.h"

namespace bt {

// Registers every window of the program with the session's windows: the page kit's, the
// application's, each feature folder's through its one registering function, and last the
// placeholders of the pages this build lacks. Both programs call it; it is the one place
// that knows every feature.
void RegisterAllWindows(AppContext& app);

}  // namespace bt
