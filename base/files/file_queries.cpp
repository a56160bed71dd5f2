/*
 * Answers questions about paths on disk and about files dropped on a window. Both existence checks
 * go through the replaceable ZrFileQueries table with the system's error boxes held back. Sizes
 * passed as bytes are halved into UTF-16 units, and text results are terminated even on failure. A
 * drop handle should pass ZrIsDropHandle before the two drag queries, which hand it straight to
 * the system.
 */
#include "base/files/file_queries.h"

#include <shellapi.h>
#include <shlobj.h>

#include "base/threads/scope_guards.h"
#include "base/text/zr_string.h"

ZrFileQueryApi ZrFileQueries = {GetFileAttributesW};

namespace {
DWORD QuietAttributes(const wchar_t* path) {
    ZrErrorModeGuard quiet;
    return ZrFileQueries.getAttributes(path);
}
}  // namespace

bool ZrFileExists(const wchar_t* path) {
    if (!path || !*path)
        return false;
    wchar_t copy[MAX_PATH];
    ZrStrCpy(copy, path, sizeof(copy));
    // The suffix is cut in a copy, since the caller's path is const: a.sid::3 is looked up as
    // a.sid.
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
    // When the buffer is too small the system returns the size it needs, so a length of units or
    // more means nothing usable was written.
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
    // A failed query must also leave the zero time that callers get when the file cannot be
    // opened.
    if (!ok) {
        time->dwLowDateTime = 0;
        time->dwHighDateTime = 0;
    }
    return ok;
}

namespace {

// C:\a and \\server pass; a.mp3 and C:a do not.
template <typename Char>
bool IsAbsoluteName(const Char* name, size_t length) {
    return (length >= 3 && name[1] == Char(':') && name[2] == Char('\\')) ||
           (length >= 2 && name[0] == Char('\\') && name[1] == Char('\\'));
}

// A list of names in count units: at least one, each absolute, then an
// empty one, all inside the units.
template <typename Char>
bool IsWholeNameList(const Char* names, size_t count) {
    // C:\a followed by two terminators is 6 units: the name moves at to 5, where the empty name
    // ends the list with found at 1. With 5 units the loop runs out and the answer is false.
    size_t at = 0;
    int found = 0;
    while (at < count) {
        size_t length = 0;
        while (at + length < count && names[at + length])
            ++length;
        if (at + length == count)
            return false;  // no terminator inside the block
        if (length == 0)
            return found > 0;
        if (!IsAbsoluteName(names + at, length))
            return false;
        ++found;
        at += length + 1;
    }
    return false;
}

}  // namespace

bool ZrIsDropHandle(HDROP drop) {
    HGLOBAL memory = reinterpret_cast<HGLOBAL>(drop);
    if (!memory)
        return false;
    // GlobalSize checks the number against the process's own blocks before
    // anything is read through it.
    const SIZE_T size = GlobalSize(memory);
    if (size < sizeof(DROPFILES))
        return false;
    const auto* head = static_cast<const DROPFILES*>(GlobalLock(memory));
    if (!head)
        return false;
    bool whole = false;
    const SIZE_T at = head->pFiles;
    // Also keeps size - at below from wrapping around, as both are unsigned.
    if (at >= sizeof(DROPFILES) && at < size) {
        const char* names = reinterpret_cast<const char*>(head) + at;
        whole = head->fWide
                    ? IsWholeNameList(reinterpret_cast<const wchar_t*>(names), (size - at) / 2)
                    : IsWholeNameList(names, size - at);
    }
    GlobalUnlock(memory);
    return whole;
}

int ZrDragQueryCount(HDROP drop) {
    return int(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0));
}

wchar_t* ZrDragQueryFile(HDROP drop, int index, wchar_t* buffer, int bytes) {
    int units = bytes / 2;
    if (!buffer || units < 1)
        return buffer;
    buffer[0] = 0;
    // Index -1 would become 0xFFFFFFFF as a UINT, which asks for the count instead of a name.
    if (index < 0 || index >= ZrDragQueryCount(drop))
        return buffer;
    if (!DragQueryFileW(drop, UINT(index), buffer, UINT(units)))
        buffer[0] = 0;
    buffer[units - 1] = 0;
    return buffer;
}
