#include "gix/files/folder_removal.h"

#include <cwchar>

#include "base/files/temp_folder.h"
#include "base/text/zr_string.h"

namespace {

constexpr DWORD OpenItselfFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

// The path that the file system resolves path to, without the "\\?\"
// prefix; false when it cannot be had.
bool ResolvedPath(const wchar_t* path, wchar_t* resolved, DWORD count) {
    HANDLE handle = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, OpenItselfFlags, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    wchar_t full[MAX_PATH + 8];
    const DWORD length = GetFinalPathNameByHandleW(handle, full, MAX_PATH + 8, 0);
    CloseHandle(handle);
    if (length == 0 || length >= MAX_PATH + 8)
        return false;
    const wchar_t* start = full;
    if (ZrStrNCmp(full, L"\\\\?\\UNC\\", 8) == 0) {
        full[6] = L'\\';
        start = full + 6;
    } else if (ZrStrNCmp(full, L"\\\\?\\", 4) == 0) {
        start = full + 4;
    }
    if (ZrStrLen(start) >= static_cast<int>(count))
        return false;
    ZrStrCpy(resolved, start, static_cast<int>(count * sizeof(wchar_t)));
    return true;
}

// True when the entry at path is where its folder's listing says it is:
// neither a marked link nor one that resolves elsewhere. Some file systems
// (Wine's view of Unix links, for one) do not mark links to files; their
// resolved path gives them away.
bool IsPlainEntry(const wchar_t* path, DWORD attributes, const wchar_t* resolvedFolder,
                  const wchar_t* name) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return false;
    wchar_t expected[MAX_PATH + 2];
    if (ZrSPrintf(expected, sizeof(expected), L"%s\\%s", resolvedFolder, name) < 0)
        return false;
    wchar_t resolved[MAX_PATH + 2];
    return ResolvedPath(path, resolved, MAX_PATH + 2) && ZrStrCmpI(resolved, expected) == 0;
}

// A link is removed as itself only when the file system marks it: then
// RemoveDirectoryW (a folder link) or DeleteFileW (a file link) act on the
// link alone. An unmarked one cannot be removed without reaching its
// target, so it stays.
void RemoveLink(const wchar_t* path, DWORD attributes) {
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveDirectoryW(path);
    else
        DeleteFileW(path);
}

// path ends with '\'; resolved is where it lies, without the '\'.
void RemoveTree(const wchar_t* path, const wchar_t* resolved) {
    wchar_t pattern[MAX_PATH + 4];
    if (ZrSPrintf(pattern, sizeof(pattern), L"%s*.*", path) < 0)
        return;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const wchar_t* name = found.cFileName;
        if (ZrStrCmp(name, L".") == 0 || ZrStrCmp(name, L"..") == 0)
            continue;
        const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // Never cut: a cut path names another file. Too long: left alone.
        const int limit = isFolder ? MAX_PATH - 2 : MAX_PATH - 1;
        if (ZrStrLen(path) + ZrStrLen(name) > limit)
            continue;
        wchar_t entry[MAX_PATH + 2];
        ZrSPrintf(entry, sizeof(entry), L"%s%s", path, name);
        if (!IsPlainEntry(entry, found.dwFileAttributes, resolved, name)) {
            RemoveLink(entry, found.dwFileAttributes);
            continue;
        }
        if (isFolder) {
            wchar_t inner[MAX_PATH + 2];
            wchar_t innerResolved[MAX_PATH + 2];
            if (ZrSPrintf(innerResolved, sizeof(innerResolved), L"%s\\%s", resolved, name) < 0)
                continue;
            ZrSPrintf(inner, sizeof(inner), L"%s\\", entry);
            RemoveTree(inner, innerResolved);
        } else {
            DeleteFileW(entry);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    RemoveDirectoryW(path);
}

}  // namespace

void ZrRemoveFolderRecursive(const wchar_t* path) {
    if (!path || !path[0])
        return;
    const int length = ZrStrLen(path);
    if (length >= MAX_PATH || path[length - 1] != L'\\')
        return;
    // Canonical, so "..\" cannot lead out of the temporary work folder.
    if (!ZrIsInsideTempFolder(path))
        return;
    // The folder itself may be a link put in place of the folder made for
    // the plug-in: it is checked against its parent like every entry.
    wchar_t folder[MAX_PATH];
    ZrStrCpy(folder, path, sizeof(folder));
    folder[length - 1] = 0;
    wchar_t* slash = wcsrchr(folder, L'\\');
    if (!slash)
        return;
    const DWORD attributes = GetFileAttributesW(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return;
    *slash = 0;
    wchar_t parent[MAX_PATH + 2];
    const bool known = ResolvedPath(folder, parent, MAX_PATH + 2);
    *slash = L'\\';
    const wchar_t* leaf = slash + 1;
    if (!known || !IsPlainEntry(folder, attributes, parent, leaf)) {
        RemoveLink(folder, attributes);
        return;
    }
    wchar_t resolved[MAX_PATH + 2];
    if (ZrSPrintf(resolved, sizeof(resolved), L"%s\\%s", parent, leaf) < 0)
        return;
    RemoveTree(path, resolved);
}
