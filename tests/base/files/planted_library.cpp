// A library of ours that the delayed imports test plants beside its probe
// under a system library's name; it has none of that library's functions.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
