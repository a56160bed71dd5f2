#include "gix/files/work_folder_paths.h"

#include <windows.h>

#include <cwchar>

#include "base/files/folders.h"
#include "base/files/temp_folder.h"
#include "base/text/zr_string.h"

namespace {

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

// The work folder's parent as the file system resolves it, and the length
// of its path text up to and including the '\\' before the work folder's
// name: a level below is where its path says when the file system resolves
// it to the resolved parent, '\\' and the rest of its path text, as the
// removal walk checks every entry.
struct LevelCheck {
    wchar_t resolvedParent[MAX_PATH + 2];
    int parentLength = 0;
};

bool StartLevelCheck(const wchar_t* work, int workLength, LevelCheck* check) {
    int at = workLength - 2;
    while (at >= 0 && work[at] != L'\\')
        --at;
    if (at < 2)
        return false;
    wchar_t parent[MAX_PATH];
    // A drive's root keeps its '\\'.
    const int kept = at == 2 ? at + 1 : at;
    wmemcpy(parent, work, kept);
    parent[kept] = 0;
    if (!ZrResolvePath(parent, check->resolvedParent, MAX_PATH + 2))
        return false;
    const int length = ZrStrLen(check->resolvedParent);
    if (length > 0 && check->resolvedParent[length - 1] == L'\\')
        check->resolvedParent[length - 1] = 0;
    check->parentLength = at + 1;
    return true;
}

// level: a path ending with '\\' at or below the work folder. True when it
// exists as a plain folder: no link, marked or not, at it.
bool IsPlainLevel(const LevelCheck& check, const wchar_t* level) {
    wchar_t path[MAX_PATH];
    ZrStrCpy(path, level, sizeof(path));
    const int length = ZrStrLen(path);
    if (length <= check.parentLength)
        return false;
    path[length - 1] = 0;
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    wchar_t expected[MAX_PATH + 2];
    wchar_t resolved[MAX_PATH + 2];
    return ZrSPrintf(expected, sizeof(expected), L"%s\\%s", check.resolvedParent,
                     path + check.parentLength) >= 0 &&
           ZrResolvePath(path, resolved, MAX_PATH + 2) && ZrStrCmpI(resolved, expected) == 0;
}

}  // namespace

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
    wchar_t work[MAX_PATH];
    const int start = CanonicalWorkFolder(work);
    LevelCheck check;
    if (start == 0 || start >= length || !StartLevelCheck(work, start, &check))
        return false;
    wchar_t level[MAX_PATH];
    ZrStrCpy(level, folder, sizeof(level));
    // The work folder itself (made with the first temporary name), then each
    // level below it in turn; every level is made or checked before anything
    // is made in it, so a link at a level never leads the creation outside.
    for (int i = start - 1; i < length; ++i) {
        if (level[i] != L'\\')
            continue;
        level[i + 1] = 0;
        if (GetFileAttributesW(level) == INVALID_FILE_ATTRIBUTES)
            CreateDirectoryW(level, nullptr);
        if (!IsPlainLevel(check, level))
            return false;
        level[i + 1] = folder[i + 1];
    }
    return true;
}

void ZrRemoveWorkFolderLevels(const wchar_t* folder) {
    if (!ZrIsWorkFolderPath(folder))
        return;
    wchar_t work[MAX_PATH];
    const int start = CanonicalWorkFolder(work);
    LevelCheck check;
    if (start == 0 || !StartLevelCheck(work, start, &check))
        return;
    wchar_t level[MAX_PATH];
    ZrStrCpy(level, folder, sizeof(level));
    int length = ZrStrLen(level);
    // Every level, from the work folder down, is checked first: a link at any
    // of them would make a removal below it act outside.
    for (int i = start - 1; i < length; ++i) {
        if (level[i] != L'\\')
            continue;
        const wchar_t kept = level[i + 1];
        level[i + 1] = 0;
        const bool missing = GetFileAttributesW(level) == INVALID_FILE_ATTRIBUTES;
        const bool plain = missing || IsPlainLevel(check, level);
        level[i + 1] = kept;
        if (missing)
            break;
        if (!plain)
            return;
    }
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
