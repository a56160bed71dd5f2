#include "base/files/folders.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "base/files/zr_path.h"
#include "base/settings/app_init.h"
#include "base/settings/product_names.h"
#include "base/text/zr_string.h"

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
    // The source list of SHFileOperationW ends with two terminators.
    wchar_t contents[MAX_PATH + 8] = {};
    ZrStrCpy(contents, folder, sizeof(contents) - 2 * sizeof(wchar_t));
    ZrStrCat(contents, L"*.*", sizeof(contents) - 2 * sizeof(wchar_t));
    SHFILEOPSTRUCTW operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = contents;
    operation.fFlags = FOF_NOCONFIRMATION;
    if (SHFileOperationW(&operation) != 0)
        return false;
    return RemoveDirectoryW(folder) != FALSE;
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
