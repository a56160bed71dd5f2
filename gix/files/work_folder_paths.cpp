#include "gix/files/work_folder_paths.h"

#include <windows.h>

#include "base/files/temp_folder.h"
#include "base/text/zr_string.h"

namespace {

// Names Windows opens as devices whatever the folder and extension.
const wchar_t* const deviceNames[] = {L"CON",    L"PRN",     L"AUX",   L"NUL",
                                      L"CONIN$", L"CONOUT$", L"CLOCK$"};

bool IsDeviceName(const wchar_t* name) {
    // The device part ends at the first '.', blanks before it do not count.
    int length = 0;
    while (name[length] && name[length] != L'.')
        ++length;
    while (length > 0 && name[length - 1] == L' ')
        --length;
    for (const wchar_t* device : deviceNames) {
        if (ZrStrLen(device) == length && ZrStrNCmpI(name, device, length) == 0)
            return true;
    }
    // COM0 to COM9 and LPT0 to LPT9, also with the superscript digits.
    if (length == 4 && (ZrStrNCmpI(name, L"COM", 3) == 0 || ZrStrNCmpI(name, L"LPT", 3) == 0)) {
        const wchar_t digit = name[3];
        return (digit >= L'0' && digit <= L'9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
    }
    return false;
}

// The work folder made absolute and canonical, with its final '\'; its
// length in characters, 0 when there is none.
int CanonicalWorkFolder(wchar_t* buffer) {
    const wchar_t* folder = ZrGetTempFolder();
    if (!folder || !*folder)
        return 0;
    const DWORD length = GetFullPathNameW(folder, MAX_PATH, buffer, nullptr);
    if (length == 0 || length >= MAX_PATH || buffer[length - 1] != L'\\')
        return 0;
    return static_cast<int>(length);
}

}  // namespace

bool ZrIsSafeNamePart(const wchar_t* name) {
    if (!name || !*name)
        return false;
    for (const wchar_t* c = name; *c; ++c) {
        if (*c < 32 || ZrStrChr(L"<>:\"/\\|?*", *c))
            return false;
    }
    const int length = ZrStrLen(name);
    if (name[length - 1] == L'.' || name[length - 1] == L' ')
        return false;  // also refuses "." and ".."
    return !IsDeviceName(name);
}

bool ZrIsWorkFolderPath(const wchar_t* path) {
    if (!path || !*path || !ZrIsInsideTempFolder(path))
        return false;
    wchar_t full[MAX_PATH];
    const DWORD length = GetFullPathNameW(path, MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH && ZrStrCmpI(full, path) == 0;
}

bool ZrCreateWorkFolderLevels(const wchar_t* folder) {
    if (!ZrIsWorkFolderPath(folder))
        return false;
    const int length = ZrStrLen(folder);
    if (folder[length - 1] != L'\\')
        return false;
    DWORD attributes = GetFileAttributesW(folder);
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    wchar_t work[MAX_PATH];
    const int start = CanonicalWorkFolder(work);
    if (start == 0 || start >= length)
        return false;
    wchar_t level[MAX_PATH];
    ZrStrCpy(level, folder, sizeof(level));
    // The work folder itself (made with the first temporary name), then each
    // level below it in turn.
    for (int i = start - 1; i < length; ++i) {
        if (level[i] != L'\\')
            continue;
        level[i + 1] = 0;
        if (GetFileAttributesW(level) == INVALID_FILE_ATTRIBUTES)
            CreateDirectoryW(level, nullptr);
        level[i + 1] = folder[i + 1];
    }
    attributes = GetFileAttributesW(folder);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void ZrRemoveWorkFolderLevels(const wchar_t* folder) {
    if (!ZrIsWorkFolderPath(folder))
        return;
    wchar_t work[MAX_PATH];
    const int start = CanonicalWorkFolder(work);
    if (start == 0)
        return;
    wchar_t level[MAX_PATH];
    ZrStrCpy(level, folder, sizeof(level));
    int length = ZrStrLen(level);
    while (length > start) {
        if (level[length - 1] == L'\\')
            level[--length] = 0;
        const DWORD attributes = GetFileAttributesW(level);
        if (attributes != INVALID_FILE_ATTRIBUTES && !RemoveDirectoryW(level))
            return;
        while (length > 0 && level[length - 1] != L'\\')
            level[--length] = 0;
    }
}
