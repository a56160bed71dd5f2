// The media explorer page of the main window: the folder tree below the
// favourites bar on the left, the file list beside it, and what goes with
// them (the favourites and drive menus, the detached explorer window). Made
// on first use by TFrmMIDI::ShowExplorerViews. Main thread only.
#pragma once

#include <windows.h>

#include <memory>

#include "settings/explorer/fav_form.h"
#include "settings/explorer/file_view.h"
#include "settings/explorer/folder_view.h"
#include "settings/explorer/frm_midi_explore.h"
#include "ui/bitmap.h"
#include "ui/menu.h"
#include "ui/panel.h"
#include "ui/speed_button.h"
#include "ui/splitter.h"

struct ZrExplorerViews {
    // The tree's side: the favourites bar above the tree.
    TPanel panel1;
    TPanel favPanel;
    TSpeedButton sbFav;
    TSpeedButton sbDrv;
    TSpeedButton sbFavClose;
    // The three buttons' pictures from the tool-bar bitmap.
    TBitmap favGlyph;
    TBitmap driveGlyph;
    TBitmap closeGlyph;
    TZrFolderView tree;
    TSplitter splitterH;
    TZrFileView list;
    TPopupMenu favMenu;
    TPopupMenu driveMenu;
    // The favourites window, made when the favourites are first needed.
    std::unique_ptr<TFrmFav> frmFav;
    // The favourites file was there but could not be read: while the list
    // stays empty, the close leaves the file as it is.
    bool favoritesKept = false;
    // The detached explorer: it frees itself when closed.
    TFrmMIDIExplore* detached = nullptr;
    // The explorer view that had the focus last (for the add commands).
    TWindow* focused = nullptr;
    // The explorer pop-up menu (the main menu's), given to every view.
    TPopupMenu* popupMenu = nullptr;
    DWORD favMenuShown = 0;
    DWORD driveMenuShown = 0;
};
