#pragma once
// Test-only access to the clock of the guard that ignores a play request
// from the list or the explorer right after an open (by default
// GetTickCount).
#include <windows.h>

extern DWORD (*zrOpenGuardTicks)();
