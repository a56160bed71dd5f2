/*
 * Wraps the system tab control, which holds the tabs and the selection. A user's choice arrives as
 * two notifications: the first may be refused through OnChanging, the second runs TabChanged and
 * then OnChange. A choice made in code takes a shorter way and runs only TabChanged.
 */
#include "ui/tab_control.h"

#include <commctrl.h>

bool TTabControl::Create(const TWindowArgs& args) {
    return CreateControl(WC_TABCONTROLW, args, WS_TABSTOP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                         WS_EX_CONTROLPARENT);
}

int TTabControl::AddTab(const std::wstring& caption) {
    if (!Handle())
        return -1;
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(caption.c_str());
    // The current count as index appends the tab; -1 comes back when the control refuses it.
    return TabCtrl_InsertItem(Handle(), TabCount(), &item);
}

void TTabControl::SetTabCaption(int index, const std::wstring& caption) {
    if (!Handle())
        return;
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(caption.c_str());
    TabCtrl_SetItem(Handle(), index, &item);
}

void TTabControl::ClearTabs() {
    if (Handle())
        TabCtrl_DeleteAllItems(Handle());
}

int TTabControl::TabCount() const {
    return Handle() ? TabCtrl_GetItemCount(Handle()) : 0;
}

int TTabControl::TabIndex() const {
    return Handle() ? TabCtrl_GetCurSel(Handle()) : -1;
}

void TTabControl::SetTabIndex(int index) {
    if (!Handle())
        return;
    TabCtrl_SetCurSel(Handle(), index);
    // TabCtrl_SetCurSel sends no selection notifications, so the hook is called by hand, even when
    // the index stays the same.
    TabChanged();
}

RECT TTabControl::DisplayRect() const {
    RECT rect = ClientRect();
    if (Handle())
        TabCtrl_AdjustRect(Handle(), FALSE, &rect);
    return rect;
}

bool TTabControl::OnNotify(NMHDR* header, LRESULT* result) {
    switch (header->code) {
    // A result of TRUE keeps the old tab; without a handler it is FALSE and the change goes ahead.
    case TCN_SELCHANGING: *result = OnChanging && !OnChanging(); return true;
    case TCN_SELCHANGE:
        TabChanged();
        if (OnChange)
            OnChange();
        *result = 0;
        return true;
    default: return false;
    }
}
