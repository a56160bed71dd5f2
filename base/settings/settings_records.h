#pragma once

// Three small settings records that live beside ZrOptions, each loaded or
// saved under its own subkey of the program's registry key through the same
// row tables.

#include <cstdint>

// "SearchPath": paths of files that outside programs provide.
class ZrSearchPathOptions {
public:
    // Loads (the key created when missing) or saves the three paths. Loading
    // fills an empty cdplayer_ini with the Windows folder's cdplayer.ini and an
    // empty DpwWRD with ZrGetDecoplayWrdPath; saving writes them as they stand.
    void LoadSave(bool load);

    wchar_t Lyric[260]{};         // the lyric folder
    wchar_t cdplayer_ini[260]{};  // CD titles
    wchar_t DpwWRD[260]{};        // the external 32-bit WRD viewer DPWWRD.DPX
};

// "MediaExplorer": the media explorer's views.
class ZrExplorerOptions {
public:
    // Loads (Width and Width2 at least 30 afterwards) or saves every row.
    void LoadSave(bool load);

    wchar_t Path[260]{};
    wchar_t ColWidth[128]{};
    wchar_t MxColOrder[128]{};
    int32_t Width = 213;
    int32_t Sort = 0;
    int32_t ReadTitle = 0;
    int32_t SearchInArchive = 0;
    uint8_t AutoColumnWidth = 1;
    uint8_t RowSelect = 1;
    uint8_t ShowArchiveAsFolder = 1;
    uint8_t MultiSongAsFolder = 0;
    uint8_t SearchInSubFolder = 0;
    uint8_t SearchMultiSong = 1;
    uint8_t DirWatch = 1;
    wchar_t Path2[260]{};
    int32_t Width2 = 213;
    int32_t WinTop = 0;
    int32_t WinLeft = 0;
    int32_t WinWidth = 600;
    int32_t WinHeight = 400;
};

// "WRD": the place of the WRD windows and of the external viewer.
class ZrWrdWindowOptions {
public:
    void LoadSave(bool load);

    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 640;
    int32_t Height = 480;
    uint8_t TopMost = 0;
};
