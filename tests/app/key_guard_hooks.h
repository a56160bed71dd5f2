#pragma once
// Test-only access to the clock of the main window's repeat guard of hot
// keys and player keys (by default GetTickCount).
#include <windows.h>

extern DWORD (*zrKeyGuardTicks)();
