/*
 * Sets the process priority and reads facts about the loaded system libraries and the screen. The
 * two library lookups keep their first answer in function statics, a failed one included, so a
 * library loaded after the first call goes unnoticed.
 */
#include "base/shell/system_info.h"

#include <cstdlib>

DWORD ZrSetPriorityClass(DWORD priorityClass) {
    switch (priorityClass) {
    case NORMAL_PRIORITY_CLASS:
    case IDLE_PRIORITY_CLASS:
    case HIGH_PRIORITY_CLASS:
    case REALTIME_PRIORITY_CLASS:
    case BELOW_NORMAL_PRIORITY_CLASS:
    case ABOVE_NORMAL_PRIORITY_CLASS: break;
    default: priorityClass = NORMAL_PRIORITY_CLASS;
    }
    SetPriorityClass(GetCurrentProcess(), priorityClass);
    return priorityClass;
}

ZrSetWindowThemeFunction ZrGetSetWindowTheme() {
    static bool lookedUp;
    static ZrSetWindowThemeFunction function;
    if (!lookedUp) {
        // Set before the lookup, so that a missing library or export is remembered as null and not
        // searched for again.
        lookedUp = true;
        if (HMODULE uxTheme = GetModuleHandleW(L"UxTheme.dll"))
            function = reinterpret_cast<ZrSetWindowThemeFunction>(
                reinterpret_cast<void*>(GetProcAddress(uxTheme, "SetWindowTheme")));
    }
    return function;
}

DWORD ZrGetComctlVersion(DWORD* major) {
    static bool lookedUp;
    static DWORD version;
    if (!lookedUp) {
        lookedUp = true;
        wchar_t path[MAX_PATH];
        HMODULE comctl = GetModuleHandleW(L"comctl32.dll");
        DWORD length = comctl ? GetModuleFileNameW(comctl, path, MAX_PATH) : 0;
        // A result equal to the buffer size means the path was cut, and a cut path would name the
        // wrong file.
        if (length > 0 && length < MAX_PATH) {
            DWORD ignored = 0;
            DWORD size = GetFileVersionInfoSizeW(path, &ignored);
            void* block = size ? malloc(size) : nullptr;
            VS_FIXEDFILEINFO* info = nullptr;
            UINT infoSize = 0;
            // info points into block, so the version is taken out before the block is freed. The
            // major number is the high word: 0x0006000A gives 6.
            if (block && GetFileVersionInfoW(path, 0, size, block) &&
                VerQueryValueW(block, L"\\", reinterpret_cast<void**>(&info), &infoSize) && info &&
                infoSize >= sizeof(VS_FIXEDFILEINFO))
                version = HIWORD(info->dwFileVersionMS);
            free(block);
        }
    }
    if (major)
        *major = version;
    return version;
}

int ZrGetScreenBitsPerPixel() {
    HDC screen = GetDC(nullptr);
    if (!screen)
        return 0;
    int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    return bits;
}
