/*
 * Wraps the Windows COMBOBOX control. The control itself holds the entries and the selection, and
 * the methods read and change them by messages, so there is no second copy to keep in step. Create
 * has to succeed first: without a window the queries answer as for an empty list and the changes
 * do nothing. Notices from the control come back through OnCommand and OnDrawItem, which pass them
 * to the callbacks.
 */
#include "ui/combo_box.h"

#include <algorithm>

bool TComboBox::Create(const TComboBoxArgs& args) {
    TWindowArgs withList = args;
    // The height of a combo box's window includes its opened list.
    withList.height = args.height + args.dropDownHeight;
    DWORD style = WS_TABSTOP | WS_VSCROLL | (args.dropDownList ? CBS_DROPDOWNLIST : CBS_DROPDOWN) |
                  (args.ownerDraw ? CBS_OWNERDRAWFIXED | CBS_HASSTRINGS : 0);
    if (!CreateControl(L"COMBOBOX", withList, style))
        return false;
    if (args.ownerDraw) {
        // The entries as high as the font's lines, with a pixel of room
        // around; the closed box keeps the height it was given.
        HDC dc = GetDC(Handle());
        HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageW(Handle(), WM_GETFONT, 0, 0)));
        TEXTMETRICW metrics = {};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(Handle(), dc);
        // Index 0 sets the height of all entries at once, since a CBS_OWNERDRAWFIXED list has one
        // height for them.
        SendMessageW(Handle(), CB_SETITEMHEIGHT, 0, metrics.tmHeight + 2);
        // Index -1 means the closed field: a box 21 pixels high gets a field of 15, and a very low
        // one still gets 8.
        SendMessageW(Handle(), CB_SETITEMHEIGHT, WPARAM(-1), std::max<int>(args.height - 6, 8));
    }
    return true;
}

int TComboBox::Add(const std::wstring& item) {
    return Handle() ? int(SendMessageW(Handle(), CB_ADDSTRING, 0, LPARAM(item.c_str()))) : -1;
}

void TComboBox::Clear() {
    if (Handle())
        SendMessageW(Handle(), CB_RESETCONTENT, 0, 0);
}

int TComboBox::Count() const {
    return Handle() ? int(SendMessageW(Handle(), CB_GETCOUNT, 0, 0)) : 0;
}

std::wstring TComboBox::Item(int index) const {
    if (index < 0 || index >= Count())
        return {};
    LRESULT length = SendMessageW(Handle(), CB_GETLBTEXTLEN, WPARAM(index), 0);
    if (length < 0)
        return {};
    // CB_GETLBTEXT also writes a terminating null, which the length before did not count. The
    // resize below drops it, and gives an empty text when the call failed.
    std::wstring item(size_t(length) + 1, L'\0');
    LRESULT got = SendMessageW(Handle(), CB_GETLBTEXT, WPARAM(index), LPARAM(item.data()));
    item.resize(got > 0 ? size_t(got) : 0);
    return item;
}

int TComboBox::ItemIndex() const {
    return Handle() ? int(SendMessageW(Handle(), CB_GETCURSEL, 0, 0)) : -1;
}

void TComboBox::SetItemIndex(int index) {
    if (Handle())
        SendMessageW(Handle(), CB_SETCURSEL, WPARAM(index), 0);
}

bool TComboBox::OnCommand(WORD code, LRESULT* result) {
    if (code != CBN_SELCHANGE && code != CBN_EDITCHANGE)
        return false;
    if (OnChange)
        OnChange();
    *result = 0;
    return true;
}

bool TComboBox::OnDrawItem(DRAWITEMSTRUCT* item) {
    if (!OnDrawEntry)
        return false;
    // The context is lent by the control, so its own font has to be selected again after the
    // callback.
    HGDIOBJ old = SelectObject(item->hDC, HGDIOBJ(SendMessageW(Handle(), WM_GETFONT, 0, 0)));
    OnDrawEntry(*item);
    SelectObject(item->hDC, old);
    return true;
}
