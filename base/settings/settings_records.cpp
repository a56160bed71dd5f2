/*
 * Loads and saves groups of settings, each under its own registry subkey. Every LoadSave builds
 * row tables that point at the object's own fields and hands them to LoadOrSave, so one table
 * serves both directions and value names cannot drift apart between them. Corrections and derived
 * defaults are applied after a load only; they reach the registry with the next save.
 */
#include "base/settings/settings_records.h"

#include <windows.h>

#include "base/settings/option_rows.h"
#include "base/settings/reg_key.h"
#include "base/settings/settings_paths.h"
#include "base/text/zr_string.h"

namespace {

// Either table may be null when a group has no values of that kind. The result of Open is not
// needed: with a closed key, loading still gives every field its default or an empty text, and
// saving does nothing. Loading also creates a missing subkey.
void LoadOrSave(const wchar_t* subkey, bool load, const ZrOptionNumberRow* numbers,
                const ZrOptionTextRow* texts) {
    ZrRegKey key;
    key.Open(subkey, true);
    if (load) {
        if (numbers)
            ZrLoadNumberRows(key, numbers);
        if (texts)
            ZrLoadTextRows(key, texts);
    } else {
        if (numbers)
            ZrSaveNumberRows(key, numbers);
        if (texts)
            ZrSaveTextRows(key, texts);
    }
}

}  // namespace

void ZrSearchPathOptions::LoadSave(bool load) {
    // The rows take sizes in bytes, which sizeof gives only while these fields are arrays; a
    // pointer would yield its own size. The empty last row has the null name that ends the table.
    const ZrOptionTextRow texts[] = {
        {L"Lyric", Lyric, sizeof(Lyric)},
        {L"cdplayer_ini", cdplayer_ini, sizeof(cdplayer_ini)},
        {L"DpwWRD", DpwWRD, sizeof(DpwWRD)},
        {},
    };
    LoadOrSave(L"SearchPath", load, nullptr, texts);
    if (!load) {
        return;
    }
    if (cdplayer_ini[0] == L'\0') {
        wchar_t windows[MAX_PATH];
        UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
        // GetWindowsDirectoryW returns 0 on failure and the needed size when the buffer is too
        // small, so only lengths between those limits mean a filled buffer.
        if (length > 0 && length < MAX_PATH) {
            ZrStrCpy(cdplayer_ini, windows, sizeof(cdplayer_ini));
        }
        ZrStrCat(cdplayer_ini, L"\\cdplayer.ini", sizeof(cdplayer_ini));
    }
    // Stays empty when no Decoplay is found, so the search is repeated at each load until a path
    // has been saved.
    if (DpwWRD[0] == L'\0') {
        ZrGetDecoplayWrdPath(DpwWRD, sizeof(DpwWRD));
    }
}

void ZrExplorerOptions::LoadSave(bool load) {
    const ZrOptionNumberRow numbers[] = {
        ZrIntRow(L"Width", Width, 213),
        ZrIntRow(L"Sort", Sort, 0),
        ZrIntRow(L"ReadTitle", ReadTitle, 0),
        ZrIntRow(L"SearchInArchive", SearchInArchive, 0),
        ZrFlagRow(L"AutoColumnWidth", AutoColumnWidth, 1),
        ZrFlagRow(L"RowSelect", RowSelect, 1),
        ZrFlagRow(L"ShowArchiveAsFolder", ShowArchiveAsFolder, 1),
        ZrFlagRow(L"SearchMultiSong", SearchMultiSong, 1),
        ZrFlagRow(L"MultiSongAsFolder", MultiSongAsFolder, 0),
        ZrFlagRow(L"SearchInSubFolder", SearchInSubFolder, 0),
        ZrFlagRow(L"DirWatch", DirWatch, 1),
        ZrIntRow(L"Width2", Width2, 213),
        ZrIntRow(L"WinTop", WinTop, 0),
        ZrIntRow(L"WinLeft", WinLeft, 0),
        ZrIntRow(L"WinWidth", WinWidth, 600),
        ZrIntRow(L"WinHeight", WinHeight, 400),
        {},
    };
    const ZrOptionTextRow texts[] = {
        {L"Path", Path, sizeof(Path)},
        {L"ColWidth", ColWidth, sizeof(ColWidth)},
        {L"MxColOrder", MxColOrder, sizeof(MxColOrder)},
        {L"Path2", Path2, sizeof(Path2)},
        {},
    };
    LoadOrSave(L"MediaExplorer", load, numbers, texts);
    if (load) {
        // Widths below 30, negative ones included, are raised after loading: a stored 10 becomes
        // 30. Saving writes the fields as they are.
        if (Width < 30)
            Width = 30;
        if (Width2 < 30)
            Width2 = 30;
    }
}

void ZrWrdWindowOptions::LoadSave(bool load) {
    const ZrOptionNumberRow numbers[] = {
        ZrIntRow(L"Left", Left, 0),        ZrIntRow(L"Top", Top, 0),
        ZrIntRow(L"Width", Width, 640),    ZrIntRow(L"Height", Height, 480),
        ZrFlagRow(L"TopMost", TopMost, 0), {},
    };
    LoadOrSave(L"WRD", load, numbers, nullptr);
}
