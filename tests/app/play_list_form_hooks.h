#pragma once
// Test-only access to the clock of the play list's progress window (by
// default GetTickCount).
#include <windows.h>

extern DWORD (*zrPlayListFormTicks)();
