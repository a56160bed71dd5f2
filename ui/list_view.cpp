#include "ui/list_view.h"

#include <windowsx.h>

#include <algorithm>

#include "ui/application.h"
#include "ui/image_list.h"
#include "ui/menu.h"

namespace {
// Up to this many chosen rows are cleared one by one; more as a whole.
constexpr int FewRows = 1000;
}  // namespace

bool TListView::Create(const TListViewArgs& args) {
    ownerData = args.ownerData;
    // Image lists belong to their TImageList (or the system): a control that
    // owned them too would destroy them a second time, or under another view.
    DWORD style = WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS |
                  (args.ownerData ? LVS_OWNERDATA : 0) | (args.multiSelect ? 0 : LVS_SINGLESEL) |
                  (args.showColumnHeaders ? 0 : LVS_NOCOLUMNHEADER);
    if (!CreateControl(WC_LISTVIEWW, args, style, WS_EX_CLIENTEDGE))
        return false;
    DWORD extended = LVS_EX_DOUBLEBUFFER | (args.rowSelect ? LVS_EX_FULLROWSELECT : 0) |
                     (args.gridLines ? LVS_EX_GRIDLINES : 0) |
                     (args.headerDragDrop ? LVS_EX_HEADERDRAGDROP : 0) |
                     (args.checkBoxes ? LVS_EX_CHECKBOXES : 0);
    ListView_SetExtendedListViewStyle(Handle(), extended);
    // Owner data: the view asks for the state images too.
    if (args.ownerData)
        ListView_SetCallbackMask(Handle(), LVIS_STATEIMAGEMASK);
    for (size_t i = 0; i < args.columns.size(); ++i) {
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        column.fmt = args.columns[i].format;
        column.cx = args.columns[i].width;
        column.pszText = const_cast<wchar_t*>(args.columns[i].caption.c_str());
        column.iSubItem = int(i);
        ListView_InsertColumn(Handle(), int(i), &column);
    }
    return true;
}

void TListView::SetRowCount(int count) {
    const HWND handle = Handle();
    if (!handle)
        return;
    if (!(GetWindowLongW(handle, GWL_STYLE) & WS_VISIBLE)) {
        ListView_SetItemCountEx(handle, count, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
        Invalidate();
        return;
    }
    // Drawn whole with the next paint, scroll bars too, not at the count
    // (a shown list of 50,000 rows emptied drew its bars for a tenth of a
    // second on a busy machine).
    CountWithoutDrawing(count);
    RedrawWindow(handle, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE);
}

void TListView::CountWithoutDrawing(int count) {
    const HWND handle = Handle();
    hidingForCount = true;
    SetWindowLongW(handle, GWL_STYLE, GetWindowLongW(handle, GWL_STYLE) & ~WS_VISIBLE);
    ListView_SetItemCountEx(handle, count, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    SetWindowLongW(handle, GWL_STYLE, GetWindowLongW(handle, GWL_STYLE) | WS_VISIBLE);
    hidingForCount = false;
}

void TListView::GrowRowCount(int count) {
    const HWND handle = Handle();
    if (!handle)
        return;
    const LONG style = GetWindowLongW(handle, GWL_STYLE);
    if (!(style & WS_VISIBLE)) {
        ListView_SetItemCountEx(handle, count, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
        return;
    }
    // The control draws both scroll bars again at each count, at once (each
    // a theme drawing, tens of milliseconds under Wine on a busy machine).
    // It counts here with the window not drawable; what the count changed
    // is drawn after it: the vertical bar alone, or the new rows that come
    // into view, or everything when a bar came or went, with the next paint.
    const int before = ListView_GetItemCount(handle);
    const bool newRowsShown =
        before <= ListView_GetTopIndex(handle) + ListView_GetCountPerPage(handle);
    CountWithoutDrawing(count);
    const LONG after = GetWindowLongW(handle, GWL_STYLE);
    if ((after ^ style) & (WS_HSCROLL | WS_VSCROLL)) {
        RedrawWindow(handle, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE);
        return;
    }
    if (newRowsShown) {
        RECT rows;
        GetClientRect(handle, &rows);
        RECT last;
        if (before > 0 && ListView_GetItemRect(handle, before - 1, &last, LVIR_BOUNDS))
            rows.top = std::max(rows.top, last.bottom);
        InvalidateRect(handle, &rows, FALSE);
    }
    if (!(after & WS_VSCROLL))
        return;
    SCROLLINFO bar = {};
    bar.cbSize = sizeof(bar);
    bar.fMask = SIF_ALL;
    if (GetScrollInfo(handle, SB_VERT, &bar)) {
        bar.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        SetScrollInfo(handle, SB_VERT, &bar, TRUE);
    }
}

int TListView::RowCount() const {
    return Handle() ? ListView_GetItemCount(Handle()) : 0;
}

int TListView::AddRow(const std::vector<std::wstring>& cells) {
    if (!Handle() || ownerData)
        return -1;
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = RowCount();
    item.pszText = const_cast<wchar_t*>(cells.empty() ? L"" : cells[0].c_str());
    int row = ListView_InsertItem(Handle(), &item);
    for (size_t i = 1; row >= 0 && i < cells.size(); ++i)
        ListView_SetItemText(Handle(), row, int(i), const_cast<wchar_t*>(cells[i].c_str()));
    return row;
}

void TListView::Clear() {
    if (!Handle())
        return;
    if (ownerData)
        ListView_SetItemCount(Handle(), 0);
    else
        ListView_DeleteAllItems(Handle());
}

void TListView::UpdateRows(int first, int last) {
    if (Handle())
        ListView_RedrawItems(Handle(), first, last);
}

int TListView::ColumnCount() const {
    HWND header = Handle() ? ListView_GetHeader(Handle()) : nullptr;
    return header ? Header_GetItemCount(header) : 0;
}

int TListView::ColumnWidth(int column) const {
    return Handle() ? ListView_GetColumnWidth(Handle(), column) : 0;
}

void TListView::SetColumnWidth(int column, int width) {
    if (Handle())
        ListView_SetColumnWidth(Handle(), column, width);
}

std::vector<int> TListView::ColumnOrder() const {
    std::vector<int> order(static_cast<size_t>(ColumnCount()));
    if (!order.empty())
        ListView_GetColumnOrderArray(Handle(), int(order.size()), order.data());
    return order;
}

void TListView::SetColumnOrder(const std::vector<int>& order) {
    if (!Handle() || int(order.size()) != ColumnCount())
        return;
    ListView_SetColumnOrderArray(Handle(), int(order.size()), const_cast<int*>(order.data()));
    Invalidate();
}

void TListView::SetColumnCaption(int column, const std::wstring& caption) {
    if (!Handle())
        return;
    LVCOLUMNW info = {};
    info.mask = LVCF_TEXT;
    info.pszText = const_cast<wchar_t*>(caption.c_str());
    ListView_SetColumn(Handle(), column, &info);
}

int TListView::ItemFocused() const {
    return Handle() ? ListView_GetNextItem(Handle(), -1, LVNI_FOCUSED) : -1;
}

void TListView::SetItemFocused(int row) {
    if (Handle())
        ListView_SetItemState(Handle(), row, LVIS_FOCUSED, LVIS_FOCUSED);
}

bool TListView::Selected(int row) const {
    return Handle() && (ListView_GetItemState(Handle(), row, LVIS_SELECTED) & LVIS_SELECTED);
}

void TListView::SetSelected(int row, bool value) {
    if (Handle())
        ListView_SetItemState(Handle(), row, value ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

void TListView::SelectAll(bool value) {
    // The control may clear "every row" by visiting each row of the list
    // (Wine's does: half a minute for a million rows); a few selected rows
    // are cleared one by one instead.
    if (!value && Handle() && SelCount() <= FewRows) {
        for (int row = NextSelected(-1); row >= 0; row = NextSelected(row))
            SetSelected(row, false);
        return;
    }
    // Every row at once: the control visits each row and asks for each one
    // to be repainted, a call to the window system a row (Wine's: over a
    // minute for a million rows). With drawing held back it only changes
    // the state; the view is then painted once, drawing on again (a caller
    // that holds drawing back itself selects before it does). The control
    // also asks the owner for each row's callback states on the way (a
    // notification a row); the selection needs none of them. And it measures
    // each row's box, which with whole rows selected asks the header for its
    // column order (a message a row, a third of the time): the rows are
    // measured as labels while only their states change.
    const bool drawing = Handle() && IsWindowVisible(Handle());
    if (drawing)
        SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
    const UINT callbackMask = Handle() ? ListView_GetCallbackMask(Handle()) : 0;
    if (callbackMask)
        ListView_SetCallbackMask(Handle(), 0);
    const DWORD fullRows =
        Handle() ? ListView_GetExtendedListViewStyle(Handle()) & LVS_EX_FULLROWSELECT : 0;
    if (fullRows)
        ListView_SetExtendedListViewStyleEx(Handle(), LVS_EX_FULLROWSELECT, 0);
    SetSelected(-1, value);
    if (fullRows)
        ListView_SetExtendedListViewStyleEx(Handle(), LVS_EX_FULLROWSELECT, fullRows);
    if (callbackMask)
        ListView_SetCallbackMask(Handle(), callbackMask);
    if (drawing) {
        SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
        InvalidateRect(Handle(), nullptr, TRUE);
    }
}

void TListView::ClearBigSelectionBefore(UINT message, WPARAM wParam, LPARAM lParam) {
    // The control leaves one row chosen after a plain press beside the
    // chosen rows, a press on no row and a move key, and clears the others
    // one by one, each measured through the header (minutes for a million
    // rows under Wine). Many chosen rows are cleared as a whole first.
    bool one = false;
    if (message == WM_KEYDOWN) {
        if (GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0)
            return;
        const int focused = ItemFocused();
        switch (wParam) {
        case VK_UP:
        case VK_HOME:
        case VK_PRIOR: one = focused > 0; break;
        case VK_DOWN:
        case VK_END:
        case VK_NEXT: one = focused < RowCount() - 1; break;
        default: break;
        }
    } else if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) {
        const bool plain = !(wParam & (MK_SHIFT | MK_CONTROL));
        const int row = RowAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        one = (row < 0 && (plain || message == WM_RBUTTONDOWN)) ||
              (row >= 0 && plain && !Selected(row));
    }
    if (one && SelCount() > FewRows)
        SelectAll(false);
}

void TListView::FollowBigSelectionPress(UINT message, WPARAM wParam, LPARAM lParam) {
    // A plain click on one of many chosen rows leaves that row alone chosen
    // once the button goes up (the press may start a drag of them all), and
    // the control clears the others there one by one, each measured through
    // the header (about a minute for a million rows under Wine). The control
    // finishes a click only on the pressed row, and only when the pointer
    // never left it; its click notification comes before its clearing.
    const int row = RowAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    if (message == WM_LBUTTONDOWN) {
        const bool plain = !(wParam & (MK_SHIFT | MK_CONTROL));
        pressedChosenRow = plain && row >= 0 && Selected(row) && SelCount() > FewRows ? row : -1;
    } else if (message == WM_MOUSEMOVE && row != pressedChosenRow) {
        pressedChosenRow = -1;
    }
}

void TListView::ClearBigSelectionOnClick(int row) {
    if (row < 0 || row != pressedChosenRow)
        return;
    pressedChosenRow = -1;
    // The control chooses the clicked row itself right after; with no other
    // row chosen it has nothing to clear. Were that row left chosen, the
    // control would visit every row of the list to clear the rest.
    if (SelCount() > FewRows)
        SelectAll(false);
}

int TListView::SelCount() const {
    return Handle() ? int(ListView_GetSelectedCount(Handle())) : 0;
}

int TListView::NextSelected(int after) const {
    return Handle() ? ListView_GetNextItem(Handle(), after, LVNI_SELECTED) : -1;
}

int TListView::TopItem() const {
    return Handle() ? ListView_GetTopIndex(Handle()) : 0;
}

void TListView::SetTopItem(int row) {
    if (!Handle() || RowCount() == 0)
        return;
    RECT rect = RowRect(0);
    int height = rect.bottom - rect.top;
    if (height <= 0)
        return;
    int by = (row - TopItem()) * height;
    ListView_Scroll(Handle(), 0, by);
}

void TListView::MakeVisible(int row) {
    if (Handle())
        ListView_EnsureVisible(Handle(), row, FALSE);
}

int TListView::VisibleRowCount() const {
    return Handle() ? ListView_GetCountPerPage(Handle()) : 0;
}

int TListView::RowAt(int x, int y) const {
    if (!Handle())
        return -1;
    LVHITTESTINFO hit = {};
    hit.pt = {x, y};
    return ListView_HitTest(Handle(), &hit);
}

RECT TListView::RowRect(int row) const {
    RECT rect = {};
    if (Handle())
        ListView_GetItemRect(Handle(), row, &rect, LVIR_BOUNDS);
    return rect;
}

void TListView::SetSmallImages(TImageList* images) {
    if (Handle())
        ListView_SetImageList(Handle(), images ? images->Handle() : nullptr, LVSIL_SMALL);
}

void TListView::SetStateImages(TImageList* images) {
    if (Handle())
        ListView_SetImageList(Handle(), images ? images->Handle() : nullptr, LVSIL_STATE);
}

bool TListView::OnNotify(NMHDR* header, LRESULT* result) {
    switch (header->code) {
    case LVN_GETDISPINFOW: {
        LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(header)->item;
        if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
            item.pszText[0] = 0;
            if (OnData)
                OnData(item.iItem, item.iSubItem, item.pszText, item.cchTextMax);
        }
        if ((item.mask & LVIF_STATE) && OnDataStateImage && item.iSubItem == 0) {
            item.state = (item.state & ~LVIS_STATEIMAGEMASK) |
                         INDEXTOSTATEIMAGEMASK(UINT(OnDataStateImage(item.iItem)));
            item.stateMask |= LVIS_STATEIMAGEMASK;
        }
        if ((item.mask & LVIF_IMAGE) && OnDataImage)
            item.iImage = OnDataImage(item.iItem);
        *result = 0;
        return true;
    }
    case LVN_ODFINDITEMW: {
        auto* find = reinterpret_cast<NMLVFINDITEMW*>(header);
        *result = -1;
        if (OnDataFind && (find->lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) && find->lvfi.psz)
            *result = OnDataFind(find->lvfi.psz, find->iStart);
        return true;
    }
    case LVN_ITEMCHANGED: {
        auto* change = reinterpret_cast<NMLISTVIEW*>(header);
        if ((change->uChanged & LVIF_STATE) &&
            ((change->uNewState ^ change->uOldState) & (LVIS_SELECTED | LVIS_FOCUSED)) &&
            OnSelectItem)
            OnSelectItem();
        *result = 0;
        return true;
    }
    case LVN_ODSTATECHANGED:
        if (OnSelectItem)
            OnSelectItem();
        *result = 0;
        return true;
    case NM_CLICK:
        ClearBigSelectionOnClick(reinterpret_cast<NMITEMACTIVATE*>(header)->iItem);
        return false;
    case NM_DBLCLK:
        if (OnDblClick)
            OnDblClick(reinterpret_cast<NMITEMACTIVATE*>(header)->iItem);
        *result = 0;
        return true;
    case LVN_COLUMNCLICK:
        if (OnColumnClick)
            OnColumnClick(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
        *result = 0;
        return true;
    case LVN_BEGINDRAG:
        if (OnStartDrag)
            OnStartDrag(reinterpret_cast<NMLISTVIEW*>(header)->iItem);
        *result = 0;
        return true;
    case NM_CUSTOMDRAW:
        if (OnCustomDraw)
            return OnCustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(header), result);
        return false;
    default: return false;
    }
}

TListView::SelectionSummary TListView::Summary() const {
    return {SelCount(), NextSelected(-1), ItemFocused()};
}

POINT TListView::ContextMenuPoint() const {
    // Below the focused row, or at the corner.
    RECT rect = ItemFocused() >= 0 ? RowRect(ItemFocused()) : RECT{0, 0, 0, 0};
    POINT at = {rect.left + 8, rect.bottom};
    ClientToScreen(Handle(), &at);
    return at;
}

LRESULT TListView::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The control is not told of the style it has for a moment while it
    // counts rows (it would draw itself whole again).
    if (hidingForCount && (message == WM_STYLECHANGING || message == WM_STYLECHANGED))
        return 0;
    // With owner data the control may choose a range of rows by mouse or
    // keys without telling of it (the one notification of the whole range is
    // left out): what a click or a key changed is told here.
    const bool choosing = message == WM_LBUTTONDOWN || message == WM_LBUTTONUP ||
                          message == WM_RBUTTONDOWN || message == WM_KEYDOWN;
    if ((message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) && Handle())
        ClearBigSelectionBefore(message, wParam, lParam);
    if ((message == WM_LBUTTONDOWN || (message == WM_MOUSEMOVE && pressedChosenRow >= 0)) &&
        Handle())
        FollowBigSelectionPress(message, wParam, lParam);
    if (!ownerData || !OnSelectItem || !choosing || !Handle())
        return HandleMessage(message, wParam, lParam);
    const SelectionSummary before = Summary();
    const HWND handle = Handle();
    const LRESULT result = HandleMessage(message, wParam, lParam);
    if (FromHandle(handle) == this && OnSelectItem && Summary() != before)
        OnSelectItem();
    return result;
}

LRESULT TListView::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KEYDOWN:
        if (OnKeyDown && OnKeyDown(WORD(wParam)))
            return 0;
        ClearBigSelectionBefore(message, wParam, lParam);
        break;
    case WM_NOTIFY: {
        // The header's notifications come to the list view itself.
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (OnColumnsChanged && (header->code == HDN_ENDTRACKW || header->code == HDN_ENDDRAG ||
                                 header->code == HDN_DIVIDERDBLCLICKW)) {
            LRESULT result = TWindow::WndProc(message, wParam, lParam);
            // The header applies the change after its notification returns.
            Application.Post([handle = Handle(), this] {
                if (FromHandle(handle) == this && OnColumnsChanged)
                    OnColumnsChanged();
            });
            return result;
        }
        break;
    }
    default: break;
    }
    return TWindow::WndProc(message, wParam, lParam);
}
