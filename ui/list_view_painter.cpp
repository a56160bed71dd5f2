/*
 * Answers the custom-draw notifications of list and tree views so that selected and hot rows get
 * their own colours and font. Both CustomDraw overloads work out whether the row is selected and
 * pass the record's colour fields to PaintItem, which acts by draw stage. ZrApplyListStyle
 * prepares the font and colours that later paints read.
 */
#include "ui/list_view_painter.h"

#include "base/shell/system_info.h"
#include "ui/window.h"

ZrListViewPainter::ZrListViewPainter()
    : font(new TFont()), selectedTextColor(clWindowText), selectedBackColor(clHighlight) {}

ZrListViewPainter::~ZrListViewPainter() {
    delete font;
}

void ZrListViewPainter::SetStyle(TFont* target, const wchar_t* face, int size, TColor color,
                                 TColor selectedText, TColor selectedBack) {
    selectedTextColor = selectedText;
    selectedBackColor = selectedBack;
    if (face && *face) {
        target->SetName(face);
        target->SetSize(size);
        target->SetColor(color);
        font->SetName(face);
        font->SetSize(size);
    } else {
        font->SetName(target->Name());
        font->SetSize(target->Size());
    }
}

void ZrListViewPainter::CustomDraw(NMLVCUSTOMDRAW* record, LRESULT* result, HWND listView) {
    NMCUSTOMDRAW& draw = record->nmcd;
    // With a window given, the control itself is asked, because a list view's CDIS_SELECTED flag
    // can be set for rows that are not selected. At the CDDS_PREPAINT stage the answer doesn't
    // matter: PaintItem returns before it looks at it.
    const bool selected =
        listView ? (SendMessageW(listView, LVM_GETITEMSTATE, draw.dwItemSpec, LVIS_SELECTED) &
                    LVIS_SELECTED) != 0
                 : (draw.uItemState & CDIS_SELECTED) != 0;
    PaintItem(draw, &record->clrText, &record->clrTextBk, selected, result);
}

void ZrListViewPainter::CustomDraw(NMTVCUSTOMDRAW* record, LRESULT* result) {
    PaintItem(record->nmcd, &record->clrText, &record->clrTextBk,
              (record->nmcd.uItemState & CDIS_SELECTED) != 0, result);
}

void ZrListViewPainter::PaintItem(NMCUSTOMDRAW& draw, COLORREF* text, COLORREF* back, bool selected,
                                  LRESULT* result) {
    if (draw.dwDrawStage == CDDS_PREPAINT) {
        *result = CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
        return;
    }
    if (draw.dwDrawStage != CDDS_ITEMPREPAINT)
        return;
    bool hot = (draw.uItemState & (CDIS_HOT | CDIS_DROPHILITED)) != 0;
    if (!selected && !hot) {
        *result = CDRF_DODEFAULT;
        return;
    }
    *text = ColorToRGB(selectedTextColor);
    *back = ColorToRGB(selectedBackColor);
    SelectObject(draw.hdc, font->Handle());
    // The system highlight needs no extra work. For another colour, version 6 gets the row filled
    // here, while older controls lose the state bits, since they would otherwise draw their own
    // highlight instead of the colours set above.
    if (selectedBackColor != clHighlight) {
        if (ZrGetComctlVersion(nullptr) >= 6) {
            HBRUSH brush = CreateSolidBrush(*back);
            FillRect(draw.hdc, &draw.rc, brush);
            DeleteObject(brush);
        } else {
            draw.uItemState &= ~(CDIS_SELECTED | CDIS_DROPHILITED);
        }
    }
    *result = CDRF_NEWFONT;
}

void ZrApplyListStyle(TWindow& view, TFont& own, ZrListViewPainter& painter, const wchar_t* face,
                      int size, TColor text, TColor back, TColor selectedText,
                      TColor selectedBack) {
    // Without a face and a font of its own the view keeps the font it has.
    const bool font = (face && *face) || view.Font();
    // This has to come before SetStyle, which reads the name and size back from own when face is
    // empty. A view that already uses own has nothing to copy.
    if (view.Font() && view.Font() != &own)
        own.Assign(*view.Font());
    painter.SetStyle(&own, face, size, text, selectedText, selectedBack);
    if (font)
        view.SetFont(&own);
    HWND handle = view.Handle();
    if (!handle)
        return;
    wchar_t kind[32] = {};
    GetClassNameW(handle, kind, 32);
    // The two controls take different messages for their colours; a class other than the tree
    // view's is treated as a list view.
    if (lstrcmpiW(kind, WC_TREEVIEWW) == 0) {
        TreeView_SetTextColor(handle, ColorToRGB(text));
        TreeView_SetBkColor(handle, ColorToRGB(back));
    } else {
        ListView_SetTextColor(handle, ColorToRGB(text));
        ListView_SetBkColor(handle, ColorToRGB(back));
        ListView_SetTextBkColor(handle, ColorToRGB(back));
    }
    InvalidateRect(handle, nullptr, TRUE);
}
