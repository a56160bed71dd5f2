/*
 * Wraps the common-controls header window and reaches its sections through messages, keeping no
 * copy of them here. Adding a section and resizing the control both end in StretchLastSection,
 * which refits the last width. Clicks and attempts to drag a divider arrive in OnNotify. Without a
 * window the section methods do nothing or return -1, 0 or an empty value.
 */
#include "ui/header_control.h"

#include <commctrl.h>

#include <algorithm>

bool THeaderControl::Create(const TWindowArgs& args) {
    return CreateControl(WC_HEADERW, args, HDS_BUTTONS | HDS_HORZ);
}

int THeaderControl::AddSection(const std::wstring& text, int width) {
    if (!Handle())
        return -1;
    HDITEMW item = {};
    item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    item.pszText = const_cast<wchar_t*>(text.c_str());
    item.cxy = width;
    item.fmt = HDF_LEFT | HDF_STRING;
    // The current count as insert position puts the section after the last one.
    const int index = int(SendMessageW(Handle(), HDM_INSERTITEMW, WPARAM(SectionCount()),
                                       reinterpret_cast<LPARAM>(&item)));
    StretchLastSection();
    return index;
}

int THeaderControl::SectionCount() const {
    return Handle() ? int(SendMessageW(Handle(), HDM_GETITEMCOUNT, 0, 0)) : 0;
}

std::wstring THeaderControl::SectionText(int index) const {
    // Room for 255 characters and the terminator; a longer caption comes back cut.
    wchar_t text[256] = {};
    HDITEMW item = {};
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = 256;
    if (!Handle() ||
        !SendMessageW(Handle(), HDM_GETITEMW, WPARAM(index), reinterpret_cast<LPARAM>(&item)))
        return {};
    return text;
}

void THeaderControl::SetSectionText(int index, const std::wstring& text) {
    HDITEMW item = {};
    item.mask = HDI_TEXT;
    item.pszText = const_cast<wchar_t*>(text.c_str());
    if (Handle())
        SendMessageW(Handle(), HDM_SETITEMW, WPARAM(index), reinterpret_cast<LPARAM>(&item));
}

RECT THeaderControl::SectionRect(int index) const {
    RECT rect = {};
    if (Handle())
        SendMessageW(Handle(), HDM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&rect));
    return rect;
}

void THeaderControl::StretchLastSection() {
    const int last = SectionCount() - 1;
    if (last < 0)
        return;
    const RECT before = last > 0 ? SectionRect(last - 1) : RECT{};
    HDITEMW item = {};
    item.mask = HDI_WIDTH;
    // With a client width of 300 and the section before ending at 180, the last gets 120; were
    // that end at 320, it gets 0, not a negative width. A lone section takes the whole width.
    item.cxy = std::max<int>(0, ClientRect().right - before.right);
    SendMessageW(Handle(), HDM_SETITEMW, WPARAM(last), reinterpret_cast<LPARAM>(&item));
}

void THeaderControl::OnResized() {
    StretchLastSection();
}

bool THeaderControl::OnNotify(NMHDR* header, LRESULT* result) {
    switch (header->code) {
    case HDN_ITEMCLICKW:
    case HDN_ITEMCLICKA:
        if (OnSectionClick)
            OnSectionClick(reinterpret_cast<NMHEADERW*>(header)->iItem);
        *result = 0;
        return true;
    // The sections keep their widths: the last one always fills the row.
    case HDN_BEGINTRACKW:
    // TRUE refuses the drag before it begins.
    case HDN_BEGINTRACKA: *result = TRUE; return true;
    default: return false;
    }
}
