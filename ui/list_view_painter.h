#pragma once
#include <windows.h>
#include <commctrl.h>

#include "ui/graphics.h"

// Paints the selected (and hot) rows of list and tree views in the program's
// colours and font, as the handler of their NM_CUSTOMDRAW.
class ZrListViewPainter {
public:
    ZrListViewPainter();
    ~ZrListViewPainter();
    ZrListViewPainter(const ZrListViewPainter&) = delete;
    ZrListViewPainter& operator=(const ZrListViewPainter&) = delete;

    // With a face name: sets the target font's name, size and colour and this
    // painter's font's name and size; without one: copies the target font's
    // name and size.
    void SetStyle(TFont* target, const wchar_t* face, int size, TColor color, TColor selectedText,
                  TColor selectedBack);
    // Answers NM_CUSTOMDRAW in *result. listView may be null.
    void CustomDraw(NMLVCUSTOMDRAW* record, LRESULT* result, HWND listView);

    TFont* font;
    TColor selectedTextColor;
    TColor selectedBackColor;
};
