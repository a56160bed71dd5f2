#include "base/files/file_queries.h"

#include <shellapi.h>

#include "base/threads/scope_guards.h"
#include "base/text/zr_string.h"

namespace {
DWORD QuietAttributes(const wchar_t* path) {
    ZrErrorModeGuard quiet;
    return GetFileAttributesW(path);
}
}  // namespace

bool ZrFileExists(const wchar_t* path) {
    if (!path || !*path)
        return false;
    wchar_t copy[MAX_PATH];
    ZrStrCpy(copy, path, sizeof(copy));
    if (wchar_t* subSong = ZrStrStr(copy, L"::"))
        *subSong = 0;
    DWORD attributes = QuietAttributes(copy);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool ZrFolderExists(const wchar_t* path) {
    if (!path || !*path)
        return false;
    DWORD attributes = QuietAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

wchar_t* ZrGetLongPathName(wchar_t* buffer, const wchar_t* path, int bytes) {
    int units = bytes / 2;
    if (!buffer || units < 1)
        return buffer;
    // Nothing of a failed or cut answer is kept.
    DWORD length = path ? GetLongPathNameW(path, buffer, DWORD(units)) : 0;
    if (length == 0 || length >= DWORD(units))
        buffer[0] = 0;
    buffer[units - 1] = 0;
    return buffer;
}

bool ZrGetFileTime(const wchar_t* path, FILETIME* time) {
    time->dwLowDateTime = 0;
    time->dwHighDateTime = 0;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = GetFileTime(file, nullptr, nullptr, time) != FALSE;
    CloseHandle(file);
    if (!ok) {
        time->dwLowDateTime = 0;
        time->dwHighDateTime = 0;
    }
    return ok;
}

int ZrDragQueryCount(HDROP drop) {
    return int(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0));
}

wchar_t* ZrDragQueryFile(HDROP drop, int index, wchar_t* buffer, int bytes) {
    int units = bytes / 2;
    if (!buffer || units < 1)
        return buffer;
    buffer[0] = 0;
    if (index < 0 || index >= ZrDragQueryCount(drop))
        return buffer;
    if (!DragQueryFileW(drop, UINT(index), buffer, UINT(units)))
        buffer[0] = 0;
    buffer[units - 1] = 0;
    return buffer;
}
