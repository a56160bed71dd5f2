/*
 * Builds the full paths of settings files into buffers of the caller, whose sizes are given in
 * bytes, not characters. Most start from the settings or program folder, and names are appended
 * without a separator, so those folder texts must end in '\'. Two functions also consult the
 * registry: one for an older favourites location, one for another program's folder.
 */
#include "base/settings/settings_paths.h"

#include <windows.h>

#include "base/settings/app_init.h"
#include "base/files/file_queries.h"
#include "base/settings/reg_key.h"
#include "base/files/zr_path.h"
#include "base/text/zr_string.h"

// The one size bounds both buffers, so marksPath needs as much room as listPath.
void ZrGetDefaultPlaylistFiles(wchar_t* listPath, int bytes, wchar_t* marksPath) {
    ZrStrCpy(listPath, ZrSettingsFolder, bytes);
    ZrStrCat(listPath, L"cache\\default.zrmu", bytes);
    ZrStrCpy(marksPath, ZrSettingsFolder, bytes);
    ZrStrCat(marksPath, L"cache\\playdone_{D2767777-CBEA-4F0F-B5AE-545CDF483881}.bin", bytes);
}

void ZrGetDefaultSkinImage(wchar_t* buffer, int bytes) {
    ZrStrCpy(buffer, ZrProgramFolder, bytes);
    // Cut after the '\' before the program folder's own final '\'.
    int length = ZrStrLen(buffer);
    // For "C:\Apps\Player\" the search starts at 14, skipping the final '\', and stops at 8,
    // leaving "C:\Apps\". For "C:\" it reaches 0 and nothing is cut.
    int cut = length - 1;
    while (cut > 0 && buffer[cut - 1] != L'\\') {
        --cut;
    }
    if (cut > 0 && cut < length) {
        buffer[cut] = L'\0';
    }
    ZrStrCat(buffer, L"default.jpg", bytes);
}

void ZrGetFavoritesFile(wchar_t* buffer, int bytes, bool fallBack) {
    ZrStrCpy(buffer, ZrSettingsFolder, bytes);
    ZrStrCat(buffer, L"cache\\favorite_{654459DA-6703-4844-88FE-DC735EB7E766}.txt", bytes);
    if (!fallBack || ZrFileExists(buffer)) {
        return;
    }
    ZrRegKey key;
    // Without that key the buffer keeps the cache path, although no file exists there.
    if (!key.Open(L"SearchPath", false)) {
        return;
    }
    key.GetStr(L"Favorite_u", buffer, bytes);
    if (buffer[0] == L'\0' || !ZrFileExists(buffer)) {
        key.GetStr(L"Favorite", buffer, bytes);
    }
}

void ZrGetDecoplayWrdPath(wchar_t* buffer, int bytes) {
    if (!buffer || bytes < 2) {
        return;
    }
    buffer[0] = L'\0';
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Deco\\Decoplay for Windows", 0,
                      KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) {
        return;
    }
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(bytes - sizeof(wchar_t));  // room kept for the terminator
    LONG result =
        RegQueryValueExW(key, L"ExeDir", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    // A text too long for the reduced size fails the query, so it is dropped rather than cut.
    if (result != ERROR_SUCCESS || type != REG_SZ) {
        buffer[0] = L'\0';
        return;
    }
    buffer[size / sizeof(wchar_t)] = L'\0';  // registry texts need not be terminated
    wchar_t* lastSlash = ZrStrRChr(buffer, L'\\');
    if (!lastSlash) {
        // No folder: a bare file name would be looked up on the search path.
        buffer[0] = L'\0';
        return;
    }
    // Keeps the '\' itself, so "C:\Deco\play.exe" becomes "C:\Deco\" before the name is added.
    lastSlash[1] = L'\0';
    ZrStrCat(buffer, L"DPWWRD.DPX", bytes);
}
