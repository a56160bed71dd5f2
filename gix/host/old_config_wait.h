// Calling an older plug-in's own settings window. Some return only after
// their window closed; others return at once and leave it open, and the
// player must not go on (and perhaps unload the plug-in) meanwhile.
#pragma once

#include "gix/abi/hux_api.h"

// Calls config with three zeros on this thread. When it left new top-level
// windows of this thread open, waits for them to close while dispatching this
// thread's messages, with a box on a pooled thread whose Cancel stops the wait
// and destroys those windows. 0 after Cancel, else 3 (the plug-in's module
// information is to be read again).
int32_t ZrCallOldConfigWindow(HuxConfigProc config);
