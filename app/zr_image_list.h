// The 16 x 16 icons of the play list's rows: ".txt", ".lrc" and ".kra"
// lyrics, MIMPI, Sherry and Neo WRD, and the two frames of the playing row,
// cut from a skin bitmap or from the program's "IDB_ICONS".
#pragma once

#include <windows.h>

#include <commctrl.h>

class ZrImageList {
public:
    static constexpr int ImageCount = 8;
    static constexpr int ImageSize = 16;

    ZrImageList() = default;
    ~ZrImageList();
    ZrImageList(const ZrImageList&) = delete;
    ZrImageList& operator=(const ZrImageList&) = delete;

    // Makes the list again from file (a bitmap 128 pixels wide or 16 or 32
    // pixels high; a second row of 16 pixels gives the masks, white
    // transparent), else from the program's resource. False when no list
    // could be made.
    bool Load(const wchar_t* file);
    HIMAGELIST Handle() const { return list; }

private:
    HIMAGELIST list = nullptr;
};
