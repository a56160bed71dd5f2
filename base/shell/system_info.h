#pragma once
#include <windows.h>

// Sets the priority class of this process: one of the six known classes, any
// other value as NORMAL_PRIORITY_CLASS. Returns the class set.
DWORD ZrSetPriorityClass(DWORD priorityClass);

typedef HRESULT(WINAPI* ZrSetWindowThemeFunction)(HWND window, LPCWSTR subAppName, LPCWSTR idList);
// SetWindowTheme of an UxTheme.dll that is already loaded (never loaded for
// this), looked up on the first call; null when absent.
ZrSetWindowThemeFunction ZrGetSetWindowTheme();
// The major file version of the loaded comctl32.dll, read once from its
// version resource; 0 when it is not loaded or has none. Also stored in
// *major when given.
DWORD ZrGetComctlVersion(DWORD* major);
// Bits per pixel of the screen (BITSPIXEL times PLANES).
int ZrGetScreenBitsPerPixel();
