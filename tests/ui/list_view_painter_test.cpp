/*
 * Checks how a list view painter answers custom draw notifications and how it applies a style. No
 * list view is created: a hand-filled NMLVCUSTOMDRAW over a small memory bitmap goes straight to
 * CustomDraw. The tests then read back the result code, the colours and state left in the record
 * and, with comctl32 6, a painted pixel.
 */
#include <gtest/gtest.h>

#include "base/shell/system_info.h"
#include "ui/list_view_painter.h"

namespace {

struct Draw {
    NMLVCUSTOMDRAW record = {};
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(GetDC(nullptr), 50, 20);
    Draw(DWORD stage, UINT state) {
        SelectObject(dc, bitmap);
        record.nmcd.dwDrawStage = stage;
        record.nmcd.uItemState = state;
        record.nmcd.hdc = dc;
        record.nmcd.rc = {0, 0, 50, 20};
        // Differ from the 0x0000FF and 0x00FF00 expected after SetStyle, so a painter that wrote
        // no colours would fail there.
        record.clrText = 1;
        record.clrTextBk = 2;
    }
    ~Draw() {
        // The DC goes first: a bitmap still selected into a DC cannot be deleted.
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

TEST(ListViewPainter, Stages) {
    ZrListViewPainter painter;
    const struct {
        DWORD stage;
        UINT state;
        LRESULT result;
    } cases[] = {
        {CDDS_PREPAINT, 0, CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT},
        {CDDS_ITEMPREPAINT, 0, CDRF_DODEFAULT},
        {CDDS_ITEMPREPAINT, CDIS_FOCUS, CDRF_DODEFAULT},
        {CDDS_ITEMPREPAINT, CDIS_SELECTED, CDRF_NEWFONT},
        {CDDS_ITEMPREPAINT, CDIS_HOT, CDRF_NEWFONT},
        {CDDS_ITEMPREPAINT, CDIS_DROPHILITED, CDRF_NEWFONT},
        {CDDS_POSTPAINT, CDIS_SELECTED, 12345},
    };
    for (const auto& c : cases) {
        Draw draw(c.stage, c.state);
        // A marker no stage returns: the CDDS_POSTPAINT case expects it back, so the painter must
        // leave the result alone there.
        LRESULT result = 12345;
        painter.CustomDraw(&draw.record, &result, nullptr);
        EXPECT_EQ(result, c.result) << c.stage << " " << c.state;
    }
    EXPECT_EQ(CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT, 0x30);
}

TEST(ListViewPainter, SelectedRowsTakeTheProgramsColours) {
    ZrListViewPainter painter;
    Draw draw(CDDS_ITEMPREPAINT, CDIS_SELECTED);
    LRESULT result = 0;
    painter.CustomDraw(&draw.record, &result, nullptr);
    EXPECT_EQ(draw.record.clrText, GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(draw.record.clrTextBk, GetSysColor(COLOR_HIGHLIGHT));
    // Without a style of its own the painter keeps the selected bit.
    EXPECT_EQ(draw.record.nmcd.uItemState, UINT(CDIS_SELECTED));

    // Own background: filled by the painter (comctl32 6) or the control told
    // not to paint its selection (older comctl32).
    TFont target;
    painter.SetStyle(&target, L"", 0, clBlack, 0x0000FF, 0x00FF00);
    Draw own(CDDS_ITEMPREPAINT, CDIS_SELECTED | CDIS_DROPHILITED | CDIS_FOCUS);
    painter.CustomDraw(&own.record, &result, nullptr);
    EXPECT_EQ(result, CDRF_NEWFONT);
    EXPECT_EQ(own.record.clrText, COLORREF(0x0000FF));
    EXPECT_EQ(own.record.clrTextBk, COLORREF(0x00FF00));
    if (ZrGetComctlVersion(nullptr) >= 6) {
        // The point lies inside the 50 by 20 item rectangle, so it shows the fill.
        EXPECT_EQ(GetPixel(own.dc, 10, 10), COLORREF(0x00FF00));
    } else {
        // Of the three bits set, the selected and drop-highlighted ones are gone and focus stays.
        EXPECT_EQ(own.record.nmcd.uItemState, UINT(CDIS_FOCUS));
    }
}

TEST(ListViewPainter, SetStyleWithAndWithoutAFaceName) {
    ZrListViewPainter painter;
    TFont target;
    painter.SetStyle(&target, L"Tahoma", 11, 0x123456, clHighlightText, clHighlight);
    EXPECT_EQ(target.Name(), L"Tahoma");
    EXPECT_EQ(target.Size(), 11);
    EXPECT_EQ(target.Color(), 0x123456);
    EXPECT_EQ(painter.font->Name(), L"Tahoma");
    EXPECT_EQ(painter.font->Size(), 11);
    EXPECT_EQ(painter.selectedTextColor, clHighlightText);

    TFont other;
    other.SetName(L"Arial");
    other.SetSize(14);
    // With no face name and size 0 the painter's font follows the target's Arial 14, and the
    // clBlack passed does not become the target's colour.
    painter.SetStyle(&other, L"", 0, clBlack, clWindowText, clHighlight);
    EXPECT_EQ(painter.font->Name(), L"Arial");
    EXPECT_EQ(painter.font->Size(), 14);
    EXPECT_EQ(other.Color(), clWindowText);
    EXPECT_NE(painter.font->Handle(), nullptr);
}

}  // namespace
