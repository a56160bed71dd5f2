#include "base/files/folders.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cwchar>

#include "base/files/zr_path.h"
#include "base/settings/app_init.h"
#include "base/settings/product_names.h"
#include "base/text/zr_string.h"

namespace {

constexpr DWORD OpenItselfFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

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
    return ZrResolvePath(path, resolved, MAX_PATH + 2) && ZrStrCmpI(resolved, expected) == 0;
}

// A link is removed as itself only when the file system marks it: then
// RemoveDirectoryW (a folder link) or DeleteFileW (a file link) act on the
// link alone. An unmarked one cannot be removed without reaching its target
// (Wine deletes the target of a Unix link to a file), so it stays, and so
// does its folder.
void RemoveLink(const wchar_t* path, DWORD attributes) {
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveDirectoryW(path);
    else
        DeleteFileW(path);
}

// path ends with '\'; resolved is where it lies, without the '\'. True when
// the folder is gone afterwards.
bool RemoveTree(const wchar_t* path, const wchar_t* resolved) {
    wchar_t pattern[MAX_PATH + 4];
    if (ZrSPrintf(pattern, sizeof(pattern), L"%s*.*", path) < 0)
        return false;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search != INVALID_HANDLE_VALUE) {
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
    }
    return RemoveDirectoryW(path) != FALSE;
}

}  // namespace

bool ZrResolvePath(const wchar_t* path, wchar_t* resolved, DWORD count) {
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

bool ZrRemoveTreeAt(const wchar_t* folder) {
    if (!folder || !*folder)
        return false;
    wchar_t path[MAX_PATH + 2];
    const DWORD length = GetFullPathNameW(folder, MAX_PATH, path, nullptr);
    if (length == 0 || length >= MAX_PATH)
        return false;
    if (path[length - 1] == L'\\')
        path[length - 1] = 0;
    wchar_t* slash = wcsrchr(path, L'\\');
    if (!slash || !slash[1])
        return false;
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // The folder itself may be a link put in place of the folder: it is
    // checked against its parent like every entry.
    // A drive's root keeps its '\\'.
    wchar_t* end = slash == path + 2 && path[1] == L':' ? slash + 1 : slash;
    const wchar_t kept = *end;
    *end = 0;
    wchar_t parent[MAX_PATH + 2];
    const bool known = ZrResolvePath(path, parent, MAX_PATH + 2);
    *end = kept;
    if (known) {
        const int parentLength = ZrStrLen(parent);
        if (parentLength > 0 && parent[parentLength - 1] == L'\\')
            parent[parentLength - 1] = 0;
    }
    const wchar_t* leaf = slash + 1;
    if (!known || !IsPlainEntry(path, attributes, parent, leaf)) {
        RemoveLink(path, attributes);
        return false;
    }
    wchar_t resolved[MAX_PATH + 2];
    wchar_t inner[MAX_PATH + 2];
    if (ZrSPrintf(resolved, sizeof(resolved), L"%s\\%s", parent, leaf) < 0 ||
        ZrSPrintf(inner, sizeof(inner), L"%s\\", path) < 0)
        return false;
    return RemoveTree(inner, resolved);
}

bool ZrDeleteFolderTree(const wchar_t* path, bool recursive) {
    if (!path || !*path)
        return false;
    if (!recursive)
        return RemoveDirectoryW(path) != FALSE;
    wchar_t folder[MAX_PATH + 8] = {};
    if (ZrStrLen(path) >= MAX_PATH || !PathCanonicalizeW(folder, path) || !*folder)
        return false;
    if (!PathAddBackslashW(folder) || PathIsRootW(folder))
        return false;
    return ZrRemoveTreeAt(folder);
}

bool ZrCreateFolders(const wchar_t* path, bool withParents) {
    if (!path || !*path)
        return false;
    if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES)
        return true;
    if (!withParents)
        return CreateDirectoryW(path, nullptr) != FALSE;
    wchar_t folder[MAX_PATH + 8] = {};
    if (ZrStrLen(path) >= MAX_PATH || !PathCanonicalizeW(folder, path) || !*folder)
        return false;
    if (!PathAddBackslashW(folder))
        return false;
    for (wchar_t* separator = folder; (separator = ZrStrChr(separator, L'\\')); ++separator) {
        wchar_t kept = separator[1];
        separator[1] = 0;
        bool ok = GetFileAttributesW(folder) != INVALID_FILE_ATTRIBUTES ||
                  CreateDirectoryW(folder, nullptr);
        separator[1] = kept;
        if (!ok)
            return false;
    }
    return true;
}

bool ZrDeleteSettingsFolder() {
    if (!*ZrSettingsFolder || !ZrDeleteFolderTree(ZrSettingsFolder, true))
        return false;
    wchar_t appData[MAX_PATH];
    if (SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE)) {
        wchar_t maker[MAX_PATH];
        ZrCombinePath(maker, appData, ZR_MAKER_NAME L"\\", sizeof(maker));
        RemoveDirectoryW(maker);
    }
    return true;
}
