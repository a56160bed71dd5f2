#include "ui/list_view_painter.h"

#include "base/shell/system_info.h"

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
    if (draw.dwDrawStage == CDDS_PREPAINT) {
        *result = CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
        return;
    }
    if (draw.dwDrawStage != CDDS_ITEMPREPAINT)
        return;
    bool selected =
        listView ? (SendMessageW(listView, LVM_GETITEMSTATE, draw.dwItemSpec, LVIS_SELECTED) &
                    LVIS_SELECTED) != 0
                 : (draw.uItemState & CDIS_SELECTED) != 0;
    bool hot = (draw.uItemState & (CDIS_HOT | CDIS_DROPHILITED)) != 0;
    if (!selected && !hot) {
        *result = CDRF_DODEFAULT;
        return;
    }
    record->clrText = ColorToRGB(selectedTextColor);
    record->clrTextBk = ColorToRGB(selectedBackColor);
    SelectObject(draw.hdc, font->Handle());
    if (selectedBackColor != clHighlight) {
        if (ZrGetComctlVersion(nullptr) >= 6) {
            HBRUSH brush = CreateSolidBrush(record->clrTextBk);
            FillRect(draw.hdc, &draw.rc, brush);
            DeleteObject(brush);
        } else {
            draw.uItemState &= ~(CDIS_SELECTED | CDIS_DROPHILITED);
        }
    }
    *result = CDRF_NEWFONT;
}
