/*
 * Draws a grid of keys and values under a title row and edits the current value in place with a
 * child EDIT or COMBOBOX. SelectCell is the centre: it asks OnSelectCell, commits and destroys the
 * old editor, moves the current cell, scrolls to it and creates the new editor. Typed text goes
 * into rows at once through EditorTextChanged, while CommitEditor runs OnValidate when the cell or
 * the grid is left. An editorRow of -1 switches both off, so it is set before the windows are
 * destroyed. Whatever changes topRow, keyWidth or a height must call PlaceEditor, or the editor
 * stays behind its cell.
 */
#include "ui/value_editor.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Posted to itself after a pick in the drop-down list: the list's text field
// takes the picked text only after CBN_SELCHANGE has returned.
constexpr UINT kPicked = WM_APP + 17;
constexpr int kEllipsisWidth = 20;
// How near a line the mouse must be to drag it, and the smallest sizes.
constexpr int kSizingGrip = 3;
constexpr int kSmallestSize = 8;

// The buffer has room for the terminator; the second call returns the characters really copied and
// resize drops the rest. For "abc" the length is 3, the buffer 4 and the result 3 long.
std::wstring WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(size_t(length) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

// IsChild covers descendants at every depth, such as the text field inside a combo box, but not
// the ancestor itself, which is compared apart. A null window, as when no window has the focus,
// gives false.
bool IsWithin(HWND window, HWND ancestor) {
    return window && (window == ancestor || IsChild(ancestor, window));
}

}  // namespace

TValueEditor::TValueEditor() = default;

TValueEditor::~TValueEditor() {
    editorRow = -1;  // no validation while the windows go
}

bool TValueEditor::Create(const TValueEditorArgs& args) {
    // The fields are filled before the window exists, since messages sent during its creation can
    // already read them. rowHeight must stay above zero because VisibleRows divides by it.
    keyTitle = args.keyTitle;
    valueTitle = args.valueTitle;
    keyWidth = args.keyColumnWidth;
    rowHeight = std::max(8, args.rowHeight);
    dropDownRows = std::max(1, args.dropDownRows);
    if (!CreateOwnClass(L"TValueEditor", args, WS_TABSTOP | WS_VSCROLL | WS_CLIPCHILDREN,
                        WS_EX_CLIENTEDGE))
        return false;
    UpdateScrollBar();
    return true;
}

HFONT TValueEditor::GridFont() const {
    HFONT own = font ? font->Handle() : nullptr;
    return own ? own : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Measures with the font the grid draws with, so it follows a change of font. The old font goes
// back into the device context before that is released.
int TValueEditor::LineHeight() const {
    HDC dc = GetDC(Handle());
    HGDIOBJ old = SelectObject(dc, GridFont());
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(Handle(), dc);
    return metrics.tmHeight;
}

int TValueEditor::TextWidth(const std::wstring& text) const {
    HDC dc = GetDC(Handle());
    HGDIOBJ old = SelectObject(dc, GridFont());
    SIZE size = {};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(Handle(), dc);
    return size.cx;
}

void TValueEditor::Clear() {
    // The editor goes first: its notifications use editorRow as an index into rows, which would
    // point past the end once the rows are gone. Nothing is validated.
    HideEditor();
    rows.clear();
    currentRow = -1;
    topRow = 0;
    UpdateScrollBar();
    Invalidate();
}

int TValueEditor::AddRow(const TValueRow& row) {
    rows.push_back(row);
    UpdateScrollBar();
    Invalidate();
    return int(rows.size()) - 1;
}

// Goes through the rows in order, so with duplicate keys the first one is found; -1 means none.
int TValueEditor::FindRow(const std::wstring& key) const {
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].key == key)
            return int(i);
    return -1;
}

void TValueEditor::SetValue(int index, const std::wstring& value) {
    if (index < 0 || index >= RowCount())
        return;
    rows[size_t(index)].value = value;
    // The new value becomes the one Escape returns to. settingEditor holds off EditorTextChanged
    // while the field is filled; otherwise the display text from OnDisplayValue would be stored as
    // the value. OnValueChange is not called for a value set here.
    if (index == editorRow && editorText) {
        startValue = value;
        settingEditor = true;
        SetWindowTextW(editorText, (OnDisplayValue ? OnDisplayValue(index) : value).c_str());
        settingEditor = false;
    }
    Invalidate();
}

void TValueEditor::SetKeyColumnWidth(int width) {
    keyWidth = std::max(8, width);
    PlaceEditor();
    Invalidate();
}

void TValueEditor::SetRowHeight(int height) {
    rowHeight = std::max(kSmallestSize, height);
    UpdateScrollBar();
    PlaceEditor();
    Invalidate();
}

int TValueEditor::HeightOf(int row) const {
    if (row < 0 || row >= RowCount())
        return rowHeight;
    // A height of zero or less means the row has none of its own and follows rowHeight.
    const int own = rows[size_t(row)].height;
    return own > 0 ? own : rowHeight;
}

void TValueEditor::SetRedraw(bool on) {
    redraw = on;
    SendMessageW(Handle(), WM_SETREDRAW, on, 0);
    // Changes made while drawing was off left nothing to repaint, so the whole window is marked
    // when it comes back on.
    if (on)
        InvalidateRect(Handle(), nullptr, TRUE);
}

// Row -1 is the title. With rowHeight 20, topRow 2 and row 2 being 35 high, row 3 starts at 20 +
// 35 = 55, and a default row 1 at 20 - 20 = 0. The value column is kept at least one pixel wide
// even when the key column fills the window.
RECT TValueEditor::CellRect(int row, int column) const {
    RECT client = ClientRect();
    RECT cell;
    if (row < 0) {
        cell.top = 0;
    } else {
        // Rows above the first shown one lie above the title row.
        cell.top = rowHeight;
        for (int i = topRow; i < row; ++i)
            cell.top += HeightOf(i);
        for (int i = row; i < topRow; ++i)
            cell.top -= HeightOf(i);
    }
    cell.bottom = cell.top + (row < 0 ? rowHeight : HeightOf(row));
    cell.left = column == 0 ? 0 : keyWidth;
    cell.right = column == 0 ? keyWidth : std::max<int>(client.right, keyWidth + 1);
    return cell;
}

// Gives -1 for the title and -2 for the space under the last row. With a title of 20 and shown
// rows of 20 and 35, their lower ends are 40 and 75, so y = 40 already belongs to the second.
int TValueEditor::RowAt(int y) const {
    if (y < rowHeight)
        return -1;
    int bottom = rowHeight;
    for (int row = topRow; row < RowCount(); ++row) {
        bottom += HeightOf(row);
        if (y < bottom)
            return row;
    }
    return -2;
}

// Counts only rows that fit whole. With a client height of 110 and a title of 20, 90 is left; two
// last rows of 20 leave 50, which adds 50 / 20 = 2 for a page of 4. The result is at least 1, so
// that paging moves even in a tiny window.
int TValueEditor::VisibleRows() const {
    RECT client = ClientRect();
    int room = client.bottom - client.top - rowHeight;
    int count = 0;
    for (int row = topRow; row < RowCount() && HeightOf(row) <= room; ++row) {
        room -= HeightOf(row);
        ++count;
    }
    // Rows past the last one count as default rows (the scroll bar's page).
    if (topRow + count >= RowCount() && room > 0)
        count += room / rowHeight;
    return std::max(1, count);
}

// Walks up from the last row while the rows still fit, to find the furthest the grid may scroll.
// With 60 pixels of room and heights 20, 20, 35, the last two take 55 and the answer is 1. A last
// row too tall for the window is still allowed at the top, and an empty grid gives 0.
int TValueEditor::LastTopRow() const {
    RECT client = ClientRect();
    int room = client.bottom - client.top - rowHeight;
    int top = RowCount();
    while (top > 0 && HeightOf(top - 1) <= room) {
        room -= HeightOf(top - 1);
        --top;
    }
    return std::min(top, std::max(0, RowCount() - 1));
}

void TValueEditor::UpdateScrollBar() {
    if (!Handle())
        return;
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    // SIF_DISABLENOSCROLL greys the bar instead of hiding it, so the client width does not jump
    // when the rows begin or cease to fit.
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = 0;
    info.nMax = std::max(0, RowCount() - 1);
    info.nPage = UINT(VisibleRows());
    info.nPos = topRow;
    SetScrollInfo(Handle(), SB_VERT, &info, TRUE);
}

void TValueEditor::ScrollTo(int top) {
    top = std::clamp(top, 0, LastTopRow());
    // Returns without placing the editor or repainting, so a caller that changed sizes has to do
    // both itself.
    if (top == topRow)
        return;
    topRow = top;
    UpdateScrollBar();
    PlaceEditor();
    Invalidate();
}

void TValueEditor::MakeVisible(int row) {
    if (row < topRow) {
        ScrollTo(row);
        return;
    }
    // The row's bottom edge were first the first row shown.
    const int bottom = ClientRect().bottom;
    // Both rectangles are measured from the same topRow, so their difference does not depend on
    // it. With rows and title of 20 and a client bottom of 90, row 5 ends at 100 if row 2 is first
    // and at 80 if row 3 is, so top becomes 3. A row taller than the window stops the loop at the
    // row itself.
    auto bottomFrom = [&](int first) {
        return CellRect(row, 1).bottom - CellRect(first, 1).top + rowHeight;
    };
    int top = topRow;
    while (top < row && bottomFrom(top) > bottom)
        ++top;
    ScrollTo(top);
}

HWND TValueEditor::InplaceEditor() const {
    return editorText;
}

void TValueEditor::PrimeEditor() {
    if (!Handle() || rows.empty() || editor)
        return;
    // With no row chosen yet the first value cell becomes current without asking OnSelectCell. The
    // focus is not moved; if the key column is current, ShowEditor does nothing.
    if (currentRow < 0) {
        currentRow = 0;
        currentColumn = 1;
        MakeVisible(0);
    }
    ShowEditor();
    Invalidate();
}

bool TValueEditor::SelectCell(int row, int column) {
    if (row < -1 || row >= RowCount())
        return false;
    if (row == currentRow && column == currentColumn)
        return true;
    // The owner is asked before anything changes, so a refusal leaves the old cell and its editor
    // as they were.
    if (OnSelectCell && !OnSelectCell(row, column))
        return false;
    // Committing needs editorRow, which HideEditor resets, so the two calls cannot change places.
    CommitEditor();
    HideEditor();
    currentRow = row;
    currentColumn = column;
    if (row >= 0)
        MakeVisible(row);
    if (row >= 0 && column == 1)
        ShowEditor();
    Invalidate();
    return true;
}

// Overwrites the editor handles, so no editor may exist at this point: SelectCell hides the old
// one first and PrimeEditor returns if there is one.
void TValueEditor::ShowEditor() {
    if (!Handle() || currentRow < 0 || currentColumn != 1)
        return;
    const TValueRow& row = rows[size_t(currentRow)];
    // An ellipsis or a read-only row takes precedence over a pick list and gets a plain field the
    // user cannot type in.
    const bool list = !row.pickList.empty() && !row.readOnly && !row.ellipsis;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (list) {
        editor = CreateWindowExW(0, L"COMBOBOX", L"",
                                 WS_CHILD | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0, 0, 10,
                                 10, Handle(), nullptr, instance, nullptr);
        if (!editor)
            return;
        for (const std::wstring& item : row.pickList)
            SendMessageW(editor, CB_ADDSTRING, 0, LPARAM(item.c_str()));
        COMBOBOXINFO info = {};
        info.cbSize = sizeof(info);
        GetComboBoxInfo(editor, &info);
        // The combo box holds its text in an inner window. That one gets the keys and the text,
        // while editor stays the outer window, which is placed, destroyed and named in WM_COMMAND.
        editorText = info.hwndItem ? info.hwndItem : editor;
    } else {
        DWORD style = WS_CHILD | ES_AUTOHSCROLL | (row.readOnly || row.ellipsis ? ES_READONLY : 0);
        editor = CreateWindowExW(0, L"EDIT", L"", style, 0, 0, 10, 10, Handle(), nullptr, instance,
                                 nullptr);
        if (!editor)
            return;
        editorText = editor;
    }
    SendMessageW(editor, WM_SETFONT, WPARAM(GridFont()), FALSE);
    SetWindowSubclass(editorText, EditorKeys, 1, DWORD_PTR(this));
    if (row.ellipsis) {
        ellipsisButton = CreateWindowExW(0, L"BUTTON", L"...", WS_CHILD | BS_PUSHBUTTON, 0, 0, 10,
                                         10, Handle(), nullptr, instance, nullptr);
        SendMessageW(ellipsisButton, WM_SETFONT, WPARAM(GridFont()), FALSE);
    }
    // Set before PlaceEditor, which does nothing while editorRow is -1.
    editorRow = currentRow;
    // In place before its text goes in: a field still narrow scrolls the
    // text to its end and shows its last letters.
    PlaceEditor();
    // Keeps the stored value, not the display text, for Escape to bring back.
    startValue = row.value;
    settingEditor = true;
    SetWindowTextW(editorText, (OnDisplayValue ? OnDisplayValue(currentRow) : row.value).c_str());
    settingEditor = false;
    // Selects the whole text, so that typing replaces it.
    SendMessageW(editorText, EM_SETSEL, 0, -1);
    ShowWindow(editor, SW_SHOWNA);
    if (ellipsisButton)
        ShowWindow(ellipsisButton, SW_SHOWNA);
}

void TValueEditor::PlaceEditor() {
    if (!editor || editorRow < 0)
        return;
    RECT cell = CellRect(editorRow, 1);
    // An editor whose row is scrolled away or cut off at the bottom is hidden but not destroyed,
    // and comes back with its row.
    const bool shown = editorRow >= topRow && cell.bottom <= ClientRect().bottom;
    const int right = ellipsisButton ? cell.right - kEllipsisWidth : cell.right;
    wchar_t className[16] = {};
    GetClassNameW(editor, className, 16);
    const bool combo = !_wcsicmp(className, L"COMBOBOX");
    int top = cell.top;
    int height = cell.bottom - cell.top - 1;
    if (combo) {
        // The list's field shows a whole line of text: in rows only as tall
        // as their text it stands over the lines around its row, centred.
        const int field = std::max(rowHeight - 6, LineHeight() + 1);
        // -1 addresses the closed field rather than the list's entries. With rowHeight 17 and a
        // line height of 13, field is max(11, 14) = 14 and closed is 20, so in a row of 17 the box
        // starts (17 - 20) / 2 = -1, one pixel above the cell.
        SendMessageW(editor, CB_SETITEMHEIGHT, WPARAM(-1), field);
        const int closed = field + 6;
        top = std::min<int>(cell.top, cell.top + (HeightOf(editorRow) - closed) / 2);
        // For a combo box with a drop-down the window height includes the opened list, so the room
        // for dropDownRows entries is added here.
        height = closed + dropDownRows * (rowHeight - 2);
    }
    SetWindowPos(editor, nullptr, cell.left + 1, top, right - cell.left - 1, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (ellipsisButton)
        SetWindowPos(ellipsisButton, nullptr, right, cell.top, kEllipsisWidth,
                     std::min(rowHeight, int(cell.bottom - cell.top)) - 1,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(editor, shown ? SW_SHOWNA : SW_HIDE);
    if (ellipsisButton)
        ShowWindow(ellipsisButton, shown ? SW_SHOWNA : SW_HIDE);
}

void TValueEditor::HideEditor() {
    // Asked while the windows still exist. If the editor or its button has the focus, the grid
    // takes it over afterwards, so that the keys go on working.
    const bool focused = IsWithin(GetFocus(), Handle()) && GetFocus() != Handle();
    editorRow = -1;  // destroying the editor moves the focus: no validation
    if (ellipsisButton)
        DestroyWindow(ellipsisButton);
    // Destroying a combo box takes its inner text field along, so editorText needs no call of its
    // own.
    if (editor)
        DestroyWindow(editor);
    ellipsisButton = editor = editorText = nullptr;
    if (focused)
        ::SetFocus(Handle());
}

void TValueEditor::CommitEditor() {
    if (editorRow < 0 || editorRow >= RowCount())
        return;
    const int row = editorRow;
    std::wstring text = rows[size_t(row)].value;
    // The handler works on a copy, and the row is checked again after it because it may have
    // removed rows. Only a text it altered is written back; SetValue then also refreshes the
    // field.
    if (OnValidate)
        OnValidate(row, text);
    if (row < RowCount() && text != rows[size_t(row)].value)
        SetValue(row, text);
}

void TValueEditor::EditorTextChanged() {
    if (settingEditor || editorRow < 0)
        return;
    TValueRow& row = rows[size_t(editorRow)];
    // In these rows the field may show a display text that is not the value, so it must never be
    // read back.
    if (row.readOnly || row.ellipsis)
        return;
    const std::wstring text = WindowText(editorText);
    if (text == row.value)
        return;
    // Stored before the call, so that OnValueChange already finds the new value in the row.
    row.value = text;
    if (OnValueChange)
        OnValueChange(editorRow);
}

// True means the key was used up; false leaves it to the field's own handling.
bool TValueEditor::EditorKey(WPARAM key) {
    const bool control = GetKeyState(VK_CONTROL) < 0;
    switch (key) {
    case VK_RETURN:
        // The two handles differ only for a combo box, so an EDIT, or no editor at all, is never
        // asked about a list.
        if (editor != editorText && SendMessageW(editor, CB_GETDROPPEDSTATE, 0, 0))
            return false;  // closes the list
        if (control) {
            if (currentRow >= 0 && rows[size_t(currentRow)].ellipsis && OnEllipsis)
                OnEllipsis(currentRow);
            return true;
        }
        CommitEditor();
        if (OnReturn)
            OnReturn();
        return true;
    case VK_ESCAPE:
        // The text the cell had when its editing began.
        if (editorRow >= 0 && rows[size_t(editorRow)].value != startValue) {
            // SetValue does not report the change, so OnValueChange is called here for the value
            // coming back.
            SetValue(editorRow, startValue);
            if (OnValueChange)
                OnValueChange(editorRow);
        }
        return true;
    case VK_UP:
    case VK_DOWN:
        if (editor == editorText || !SendMessageW(editor, CB_GETDROPPEDSTATE, 0, 0)) {
            const int to = currentRow + (key == VK_UP ? -1 : 1);
            if (to >= 0 && to < RowCount()) {
                // SelectCell destroys the field being typed in, so where the focus was is noted
                // first and then handed to the new row's field. With the list closed, the arrows
                // move between rows instead of through its entries.
                HWND before = GetFocus();
                const bool inEditor = before == editorText;
                SelectCell(to, currentColumn);
                if (inEditor && editorText)
                    ::SetFocus(editorText);
            }
            return true;
        }
        return false;
    default: return false;
    }
}

LRESULT CALLBACK TValueEditor::EditorKeys(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<TValueEditor*>(data);
    switch (message) {
    // Keeps a dialog from taking Enter and Escape before the field sees them.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DefSubclassProc(window, message, wParam, lParam);
    case WM_KEYDOWN:
        // EditorKey may have destroyed this very window by moving to another row, so nothing
        // touches it after a true answer.
        if (self->EditorKey(wParam))
            return 0;
        break;
    case WM_CHAR:
        if (wParam == L'\r' || wParam == L'\n' || wParam == 27)
            return 0;  // no beep
        break;
    // A subclass has to be removed before its window is gone; the message then still goes on to
    // the default handling.
    case WM_NCDESTROY: RemoveWindowSubclass(window, EditorKeys, 1); break;
    default: break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

TValueEditor::Sizing TValueEditor::SizingAt(int x, int y, int* row) const {
    *row = -1;
    // The line is the key column's last pixel. With keyWidth 100 it lies at 99, and x from 96 to
    // 102 takes hold of it. It is tested before the row lines, so it wins where they cross, and it
    // can be dragged at any height.
    if (abs(x - (keyWidth - 1)) <= kSizingGrip)
        return Sizing::column;
    if (x >= keyWidth || y < rowHeight - kSizingGrip)
        return Sizing::none;
    // The bottom line of a row, in the key column.
    for (int i = topRow; i < RowCount(); ++i) {
        const int bottom = CellRect(i, 0).bottom - 1;
        // The lines only get lower from row to row, so once one lies beyond reach below the mouse
        // the rest do too.
        if (bottom - kSizingGrip > y)
            break;
        if (abs(y - bottom) <= kSizingGrip) {
            *row = i;
            return Sizing::row;
        }
    }
    return Sizing::none;
}

void TValueEditor::OnResized() {
    UpdateScrollBar();
    // Scrolling to the present row looks idle, but it brings topRow back into range when a taller
    // window now fits more rows.
    ScrollTo(topRow);
    PlaceEditor();
    Invalidate();
}

void TValueEditor::Paint(HDC target, const RECT&) {
    RECT client = ClientRect();
    // Everything is drawn into a bitmap and copied over in one go, so the user does not see the
    // background flash between the steps. The bitmap is at least one pixel each way, even when the
    // client area is empty.
    HDC dc = CreateCompatibleDC(target);
    HBITMAP bitmap = CreateCompatibleBitmap(target, std::max<int>(1, client.right),
                                            std::max<int>(1, client.bottom));
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, GridFont());
    SetBkMode(dc, TRANSPARENT);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    const bool focused = GetFocus() == Handle();
    HPEN grid = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    HGDIOBJ oldPen = SelectObject(dc, grid);

    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    // A row with room for two lines wraps its text; a lower one cuts it.
    auto text = [&](const std::wstring& s, RECT cell, COLORREF color) {
        cell.left += 3;
        cell.right -= 2;
        SetTextColor(dc, color);
        // With a text height of 13 the limit is 28 pixels: a cell that tall wraps its text, one of
        // 27 shows a single line ending in dots.
        const bool wrap = cell.bottom - cell.top >= 2 * metrics.tmHeight + 2;
        if (wrap)
            cell.top += 1;
        DrawTextW(
            dc, s.c_str(), int(s.size()), &cell,
            (wrap ? DT_WORDBREAK | DT_EDITCONTROL : DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS) |
                DT_NOPREFIX);
    };

    RECT title = {0, 0, client.right, rowHeight};
    FillRect(dc, &title, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &title, BDR_RAISEDINNER, BF_BOTTOM);
    text(keyTitle, CellRect(-1, 0), GetSysColor(COLOR_BTNTEXT));
    text(valueTitle, CellRect(-1, 1), GetSysColor(COLOR_BTNTEXT));
    if (currentRow == -1 && focused) {
        RECT whole = {0, 0, client.right, rowHeight};
        DrawFocusRect(dc, &whole);
    }
    for (int i = topRow; i < RowCount() && CellRect(i, 0).top < client.bottom; ++i) {
        const TValueRow& row = rows[size_t(i)];
        RECT key = CellRect(i, 0);
        RECT value = CellRect(i, 1);
        const bool current = i == currentRow;
        if (current && currentColumn == 0) {
            FillRect(dc, &key, GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
            text(row.keyText.empty() ? row.key : row.keyText, key,
                 GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        } else {
            text(row.keyText.empty() ? row.key : row.keyText, key, GetSysColor(COLOR_WINDOWTEXT));
        }
        // Called after the key's text, so the owner draws on top of it.
        if (OnDrawKeyCell)
            OnDrawKeyCell(i, dc, key, current && focused);
        // The value under the editor is left out, since it would show around the edges of the
        // field.
        if (!(current && currentColumn == 1 && editor))
            text(OnDisplayValue ? OnDisplayValue(i) : row.value, value,
                 GetSysColor(row.readOnly ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
        // The line is drawn on the row's last pixel, the same one SizingAt looks for.
        MoveToEx(dc, 0, key.bottom - 1, nullptr);
        LineTo(dc, client.right, key.bottom - 1);
        MoveToEx(dc, keyWidth - 1, key.top, nullptr);
        LineTo(dc, keyWidth - 1, key.bottom);
    }
    BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    // GDI objects must not be deleted while selected, so the old ones go back in first.
    SelectObject(dc, oldPen);
    DeleteObject(grid);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

LRESULT TValueEditor::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // wParam is the window getting the focus. Moving into the grid's own editor or button is
        // not leaving, so nothing is validated then.
        if (message == WM_KILLFOCUS && !IsWithin(HWND(wParam), Handle()))
            CommitEditor();
        Invalidate();
        break;
    case WM_COMMAND: {
        HWND from = HWND(lParam);
        const WORD code = HIWORD(wParam);
        if (from && from == ellipsisButton && code == BN_CLICKED) {
            if (OnEllipsis && editorRow >= 0)
                OnEllipsis(editorRow);
            return 0;
        }
        if (from && from == editor) {
            // EDIT and COMBOBOX use different code numbers, so one chain serves both.
            if (code == EN_CHANGE || code == CBN_EDITCHANGE)
                EditorTextChanged();
            else if (code == CBN_SELCHANGE)
                PostMessageW(Handle(), kPicked, 0, LPARAM(editor));
            else if ((code == EN_KILLFOCUS || code == CBN_KILLFOCUS) &&
                     !IsWithin(GetFocus(), Handle()))
                CommitEditor();
            return 0;
        }
        break;
    }
    case kPicked:
        // The message was posted, so another cell may have its own editor by now; a pick from an
        // earlier one is dropped.
        if (HWND(lParam) == editor && editor) {
            const int index = int(SendMessageW(editor, CB_GETCURSEL, 0, 0));
            if (index >= 0 && editorRow >= 0 &&
                size_t(index) < rows[size_t(editorRow)].pickList.size()) {
                // The field is filled silently and EditorTextChanged called once after it, so a
                // pick is stored and reported like typed text.
                settingEditor = true;
                SetWindowTextW(editorText, rows[size_t(editorRow)].pickList[size_t(index)].c_str());
                settingEditor = false;
            }
            EditorTextChanged();
        }
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT) {
            POINT at = {};
            GetCursorPos(&at);
            ScreenToClient(Handle(), &at);
            int row = -1;
            // During a drag the sizing pointer stays, even when the mouse has run ahead of the
            // line.
            const Sizing over = sizing != Sizing::none ? sizing : SizingAt(at.x, at.y, &row);
            if (over != Sizing::none) {
                SetCursor(LoadCursorW(nullptr, over == Sizing::column ? IDC_SIZEWE : IDC_SIZENS));
                return TRUE;
            }
        }
        break;
    case WM_MOUSEMOVE:
        if (sizing == Sizing::none)
            break;
        if (sizing == Sizing::column) {
            // std::clamp needs an upper limit not below the lower one, so a very narrow window
            // still gives kSmallestSize. A drag from x = 99 to 130 with a starting width of 100
            // gives 100 + 130 - 99 = 131.
            const int most = std::max<int>(kSmallestSize, ClientRect().right - kSmallestSize);
            SetKeyColumnWidth(std::clamp(sizingStartSize + GET_X_LPARAM(lParam) - sizingStart,
                                         kSmallestSize, most));
        } else if (sizedRow >= 0 && sizedRow < RowCount()) {
            rows[size_t(sizedRow)].height =
                std::max(kSmallestSize, sizingStartSize + GET_Y_LPARAM(lParam) - sizingStart);
            UpdateScrollBar();
            PlaceEditor();
            Invalidate();
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (sizing != Sizing::none) {
            // Reset before ReleaseCapture, which sends WM_CAPTURECHANGED back here; that message
            // then finds no drag to end.
            sizing = Sizing::none;
            if (message == WM_LBUTTONUP)
                ReleaseCapture();
            return 0;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const int x = GET_X_LPARAM(lParam);
        if (message == WM_LBUTTONDOWN) {
            int row = -1;
            const Sizing over = SizingAt(x, GET_Y_LPARAM(lParam), &row);
            if (over != Sizing::none) {
                sizing = over;
                sizedRow = row;
                sizingStart = over == Sizing::column ? x : GET_Y_LPARAM(lParam);
                sizingStartSize = over == Sizing::column ? keyWidth : HeightOf(row);
                ::SetFocus(Handle());
                // With the mouse captured, the drag goes on outside the window and the button's
                // release still arrives here.
                SetCapture(Handle());
                return 0;
            }
        }
        const int row = RowAt(GET_Y_LPARAM(lParam));
        const int column = x < keyWidth ? 0 : 1;
        if (row == -2) {
            ::SetFocus(Handle());
            return 0;
        }
        if (message == WM_LBUTTONDBLCLK && column == 0 && row >= 0) {
            if (OnKeyDoubleClick)
                OnKeyDoubleClick(row);
            return 0;
        }
        if (column == 0 || row < 0)
            ::SetFocus(Handle());
        if (!SelectCell(row, column))
            return 0;
        if (column == 1 && editorText)
            ::SetFocus(editorText);
        // Comes after SelectCell, so the handler finds the row already current, and is not called
        // if the selection was refused.
        if (message == WM_LBUTTONDOWN && column == 0 && row >= 0 && OnKeyMouseDown)
            OnKeyMouseDown(row, x, CellRect(row, 0));
        return 0;
    }
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END: {
            const int page = VisibleRows();
            int to = currentRow;
            if (wParam == VK_UP)
                to -= 1;
            else if (wParam == VK_DOWN)
                to += 1;
            else if (wParam == VK_PRIOR)
                to -= page;
            else if (wParam == VK_NEXT)
                to += page;
            else
                to = wParam == VK_HOME ? 0 : RowCount() - 1;
            // The check keeps an empty grid from clamping between 0 and -1. From the title row,
            // -1, both Up and Down lead to row 0.
            if (RowCount())
                SelectCell(std::clamp(to, 0, RowCount() - 1), currentColumn);
            return 0;
        }
        case VK_LEFT:
        case VK_RIGHT:
            if (currentRow >= 0)
                SelectCell(currentRow, wParam == VK_LEFT ? 0 : 1);
            return 0;
        case VK_F2:
            // SelectCell says true at once if the value cell is already current, so F2 then just
            // moves the focus into its field.
            if (currentRow >= 0 && SelectCell(currentRow, 1) && editorText)
                ::SetFocus(editorText);
            return 0;
        case VK_RETURN: EditorKey(VK_RETURN); return 0;
        default: break;
        }
        break;
    case WM_VSCROLL: {
        SCROLLINFO info = {};
        info.cbSize = sizeof(info);
        info.fMask = SIF_ALL;
        GetScrollInfo(Handle(), SB_VERT, &info);
        int to = topRow;
        switch (LOWORD(wParam)) {
        case SB_LINEUP: to -= 1; break;
        case SB_LINEDOWN: to += 1; break;
        case SB_PAGEUP: to -= VisibleRows(); break;
        case SB_PAGEDOWN: to += VisibleRows(); break;
        case SB_THUMBTRACK:
        // Taken from the scroll info because the message itself carries only 16 bits of the
        // position.
        case SB_THUMBPOSITION: to = info.nTrackPos; break;
        case SB_TOP: to = 0; break;
        // One past the last row; ScrollTo limits it to LastTopRow.
        case SB_BOTTOM: to = RowCount(); break;
        default: break;
        }
        ScrollTo(to);
        return 0;
    }
    case WM_MOUSEWHEEL:
        // Turning away from the user gives a positive delta and scrolls up: 240 means 240 / 120 *
        // 3 = 6 rows.
        ScrollTo(topRow - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3);
        return 0;
    default: break;
    }
    return TCustomControl::WndProc(message, wParam, lParam);
}
