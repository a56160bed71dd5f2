// The main window's menus: the menu bar and the pop-up menus of the play
// list, the media explorer and the tray icon. Items are named as the form's
// commands are (miPlay, piDelSel, ...) and found with Find.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/bitmap.h"
#include "ui/button.h"
#include "ui/edit.h"
#include "ui/menu.h"
#include "ui/speed_button.h"
#include "ui/track_bar.h"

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
    // Set while a button shows one of the pop-up menus.
    bool fromButton = false;

    // The tool bar's buttons in their order, each with the picture it shows.
    struct ToolButton {
        std::wstring name;
        int units = 0;   // width in pixels at 96 dpi; 0: the tool-bar size
        int glyph = 0;   // glyph index; -1 a separator, -2 a drop-down mark
        int glyphs = 1;  // pictures side by side (pause has two states)
        TSpeedButton button;
        TBitmap picture;  // a picture of its own: an icon over an empty column
    };
    std::vector<std::unique_ptr<ToolButton>> buttons;
    // The tool-bar bitmap's columns, the separator and the drop-down mark,
    // each shared by the buttons that show it.
    TBitmap glyphStrip;
    TBitmap separatorGlyph;
    TBitmap triangleGlyph;
    ToolButton* Button(const wchar_t* name);
    TEdit edFind;
    TTrackBar tbVol;
    // The volume in figures; a click sets 100. Its figures are grey while
    // the song's volume cannot be changed.
    TSpeedButton sbVol;
    TFont sbVolFont;
    int tempoGlyph = 3;
    bool pausedGlyph = false;
};

// A text of the program's string table; empty when there is none.
std::wstring ZrTableText(UINT id);
// The text with its ampersands doubled, so that a menu shows it as it is.
std::wstring ZrMenuEscaped(const wchar_t* text);

// The tempo menu's speeds in percent, in menu order.
constexpr int ZrTempoSpeeds[16] = {200, 150, 140, 130, 125, 120, 110, 105,
                                   100, 95,  90,  80,  75,  70,  60,  50};
