// The favourites window "お気に入りの整理": the favourites list filling the
// window above a panel that says how to use it. The main window makes it on
// first use, loads the favourites file into it and builds its favourites menu
// from it. Main thread only.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "settings/explorer/fav_view.h"
#include "ui/form.h"
#include "ui/panel.h"

class TFrmFav : public TForm {
public:
    // owner: the main window (null in tests).
    bool Create(TForm* owner);

    TZrFavView& List() { return list; }
    using TForm::SetFont;
    // The list look: the list's font and colours, and the window's font
    // (face and size; an empty face keeps the face it has), which its hint
    // panel shows one line high.
    void SetFont(const wchar_t* face, int size, TColor text, TColor back, TColor selectedText,
                 TColor selectedBack);
    // The window's font, which its hint panel shows, one line high (the list
    // has its own).
    void SetFormFont(TFont* font);
    // Clears both lists and adds every favourite's path and name; the count.
    int GetFavorites(ZrFileNameList& paths, std::vector<std::wstring>& names) const;
    ZrFileName GetFavoritePath(int index) const { return list.GetPath(index); }

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void FitToPanelText();

    TZrFavView list;
    TPanel panel1;
    TFont lookFont;  // the window's font of the list look
};
