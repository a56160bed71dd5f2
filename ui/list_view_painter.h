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
    // The same for a tree view's nodes.
    void CustomDraw(NMTVCUSTOMDRAW* record, LRESULT* result);

    TFont* font;
    TColor selectedTextColor;
    TColor selectedBackColor;

private:
    void PaintItem(NMCUSTOMDRAW& draw, COLORREF* text, COLORREF* back, bool selected,
                   LRESULT* result);
};

class TWindow;

// Gives a list or tree view the list look: its own font own in face and size
// (an empty face keeps the view's present font), its text and back colours,
// and the painter the selected rows' font and colours.
void ZrApplyListStyle(TWindow& view, TFont& own, ZrListViewPainter& painter, const wchar_t* face,
                      int size, TColor text, TColor back, TColor selectedText, TColor selectedBack);
