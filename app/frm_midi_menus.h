// The main window's menus: the menu bar and the pop-up menus of the play
// list, the media explorer and the tray icon. Items are named as the form's
// commands are (miPlay, piDelSel, ...) and found with Find.
#pragma once

#include <windows.h>

#include "ui/menu.h"

struct ZrFrmMenus {
    TMainMenu mainMenu;
    TPopupMenu pmPls;
    TPopupMenu pmFolView;
    TPopupMenu pmTray;
    // The item with the name in any of the menus; null when none.
    TMenuItem* Find(const wchar_t* name);
    // When each dynamic menu was last shown by a drop-down button (GetTickCount).
    DWORD dropDownShown = 0;
    bool tempoBuilt = false;
    bool mapModesBuilt = false;
    bool videoSizesBuilt = false;
    bool lcdColorsBuilt = false;
    bool sortBuilt = false;
};

// The tempo menu's speeds in percent, in menu order.
constexpr int ZrTempoSpeeds[16] = {200, 150, 140, 130, 125, 120, 110, 105,
                                   100, 95,  90,  80,  75,  70,  60,  50};
