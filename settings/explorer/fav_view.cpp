#include "settings/explorer/fav_view.h"

#include <shellapi.h>
#include <shlobj.h>
#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "base/shell/system_info.h"
#include "base/text/text_buffer.h"
#include "base/threads/posted_blocks.h"
#include "base/text/zr_string.h"
#include "settings/explorer/explorer_text.h"
#include "settings/explorer/file_view.h"
#include "settings/explorer/folder_view.h"
#include "base/shell/parsable_path.h"

namespace {

constexpr DWORD MaxFileBytes = 0x400000;
constexpr size_t MaxPath = 259;
constexpr size_t MaxName = 63;
constexpr size_t MaxLine = 324;  // a written line, its line end included

}  // namespace

void TZrFavView::SetFont(const wchar_t* face, int size, TColor text, TColor back,
                         TColor selectedText, TColor selectedBack) {
    ZrApplyListStyle(*this, lookFont, painter, face, size, text, back, selectedText, selectedBack);
    styled = true;
    // The names measured again in the font they are now drawn in (the look
    // comes after the file was read: its names were cut to "...").
    FitColumns();
}

void TZrFavView::FitColumns() {
    // The names' column as wide as its widest, the paths' filling the rest.
    if (!Handle())
        return;
    SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
    // The header draws its caption inside margins wider than the ones the
    // list measures with: in a list without names the caption alone set the
    // width, and showed as "...".
    const int least = HeaderCaptionWidth(0);
    if (ListView_GetColumnWidth(Handle(), 0) < least)
        SetColumnWidth(0, least);
    SetColumnWidth(1, LVSCW_AUTOSIZE_USEHEADER);
}

int TZrFavView::HeaderCaptionWidth(int column) {
    HWND header = ListView_GetHeader(Handle());
    wchar_t caption[64] = {};
    HDITEMW item = {};
    item.mask = HDI_TEXT;
    item.pszText = caption;
    item.cchTextMax = 64;
    if (!header || !Header_GetItem(header, column, &item))
        return 0;
    HDC dc = GetDC(header);
    if (!dc)
        return 0;
    HGDIOBJ kept = SelectObject(dc, HFONT(SendMessageW(header, WM_GETFONT, 0, 0)));
    SIZE text = {};
    GetTextExtentPoint32W(dc, caption, int(wcslen(caption)), &text);
    SelectObject(dc, kept);
    ReleaseDC(header, dc);
    // The header's margin on each side is three edges wide.
    return text.cx + 6 * GetSystemMetrics(SM_CXEDGE) + 2;
}

bool TZrFavView::Create(const TWindowArgs& base) {
    TListViewArgs args;
    static_cast<TWindowArgs&>(args) = base;
    args.columns = {{L"\u540D\u524D", 100, LVCFMT_LEFT},
                    {L"\u30D5\u30A1\u30A4\u30EB\u30D1\u30B9", 200, LVCFMT_LEFT}};
    args.ownerData = true;
    args.multiSelect = false;
    OnData = [this](int row, int column, wchar_t* buffer, int size) {
        if (size <= 0)
            return;
        buffer[0] = 0;
        if (row < 0 || row >= Count())
            return;
        const std::wstring text = column == 1 ? entries[row].path : ShownName(row);
        wcsncpy(buffer, text.c_str(), size_t(size) - 1);
        buffer[size - 1] = 0;
    };
    OnDblClick = [this](int row) { OpenInTree(row); };
    OnCustomDraw = [this](NMLVCUSTOMDRAW* draw, LRESULT* result) {
        if (!styled)
            return false;
        painter.CustomDraw(draw, result, Handle());
        return true;
    };
    OnColumnClick = [this](int column) { Sort(column); };
    OnStartDrag = [this](int row) {
        if (row < 0 || row >= Count())
            return;
        SetSelected(row, true);
        dragging = true;
        SetCapture(Handle());
    };
    OnDataImage = [this](int row) { return row >= 0 && row < Count() ? entries[row].icon : -1; };
    if (!TListView::Create(args))
        return false;
    SetWindowLongPtrW(Handle(), GWL_STYLE, GetWindowLongPtrW(Handle(), GWL_STYLE) | LVS_EDITLABELS);
    ListView_SetExtendedListViewStyleEx(Handle(), LVS_EX_INFOTIP, LVS_EX_INFOTIP);
    // The shell's icons (shared: the control never destroys them).
    ListView_SetImageList(Handle(), ZrSystemSmallImages(), LVSIL_SMALL);
    // The shell's look, when the theme library is there.
    if (ZrSetWindowThemeFunction setTheme = ZrGetSetWindowTheme())
        setTheme(Handle(), L"Explorer", nullptr);
    return true;
}

namespace {

// Whether what source carries would be taken at a screen point: by the
// favourites list there (from a tree or from itself), or, from a tree, by a
// window of this thread that takes a folder item.
// Hands a folder item's path to a window of this thread in a posted block
// (a window that does not take drops leaves it); the window's answer.
LRESULT SendFolderItem(HWND target, const std::wstring& path, WPARAM how) {
    const size_t bytes = (path.size() + 1) * sizeof(wchar_t);
    void* block = ZrNewPostedBlock(bytes);
    if (!block)
        return 0;
    memcpy(block, path.c_str(), bytes);
    const LRESULT taken = SendMessageW(target, ZrFolderItemDropMessage(), how, LPARAM(block));
    ZrDropPostedBlock(block);
    return taken;
}

bool DropAccepted(TWindow* source, POINT screen) {
    HWND target = WindowFromPoint(screen);
    if (auto* favourites = dynamic_cast<TZrFavView*>(TWindow::FromHandle(target)))
        return dynamic_cast<TZrFolderView*>(source) || source == favourites;
    auto* tree = dynamic_cast<TZrFolderView*>(source);
    if (!tree || !target || target == source->Handle() ||
        GetWindowThreadProcessId(target, nullptr) != GetCurrentThreadId())
        return false;
    const std::wstring path = tree->GetSelectedPath();
    return !path.empty() && SendFolderItem(target, path, ZrFolderItemDropAsk) != 0;
}

// The cursor of a drag: the arrow where it would be dropped, else "no".
void ShowDropCursor(TWindow* source, POINT screen) {
    SetCursor(LoadCursorW(nullptr, DropAccepted(source, screen) ? IDC_ARROW : IDC_NO));
}

}  // namespace

bool ZrTrackFavoritesDrag(TWindow* source, bool* dragging, UINT message, LPARAM lParam) {
    if (message == WM_CAPTURECHANGED)
        *dragging = false;
    if (*dragging && message == WM_MOUSEMOVE) {
        POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(source->Handle(), &at);
        ShowDropCursor(source, at);
        return false;
    }
    if (*dragging && message == WM_SETCURSOR) {
        POINT at;
        GetCursorPos(&at);
        ShowDropCursor(source, at);
        return true;
    }
    if (!*dragging || message != WM_LBUTTONUP)
        return false;
    *dragging = false;
    ReleaseCapture();
    POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(source->Handle(), &at);
    if (!ZrDropOnFavorites(source, at)) {
        // A tree node elsewhere: the window there may take its path.
        auto* tree = dynamic_cast<TZrFolderView*>(source);
        const std::wstring path = tree ? tree->GetSelectedPath() : std::wstring();
        HWND target = path.empty() ? nullptr : WindowFromPoint(at);
        // Only this thread's windows: the path is a pointer into this process.
        if (target && GetWindowThreadProcessId(target, nullptr) == GetCurrentThreadId())
            SendFolderItem(target, path, 0);
    }
    return true;
}

UINT ZrFolderItemDropMessage() {
    static const UINT message = RegisterWindowMessageW(L"ZrFolderItemDrop");
    return message;
}

bool ZrDropOnFavorites(TWindow* source, POINT screen) {
    auto* target = dynamic_cast<TZrFavView*>(TWindow::FromHandle(WindowFromPoint(screen)));
    if (!target)
        return false;
    ScreenToClient(target->Handle(), &screen);
    return target->AcceptDrop(source, screen);
}

bool TZrFavView::AcceptDrop(TWindow* source, POINT client) {
    auto* fromTree = dynamic_cast<TZrFolderView*>(source);
    if (!fromTree && source != this)
        return false;
    if (fromTree && !tree)
        tree = fromTree;
    const int row = RowAt(client.x, client.y);
    DropAt(row < 0 ? Count() : row, fromTree);
    return true;
}

void TZrFavView::EditSelectedName() {
    const int row = SelectedIndex();
    if (row >= 0 && Handle()) {
        SetFocus();
        ListView_EditLabel(Handle(), row);
    }
}

bool TZrFavView::OnNotify(NMHDR* header, LRESULT* result) {
    if (header->code == LVN_ENDLABELEDITW) {
        const LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(header)->item;
        if (item.pszText)
            SetName(item.iItem, item.pszText);
        *result = FALSE;  // the text lives in the entry, not in the control
        return true;
    }
    return TListView::OnNotify(header, result);
}

void TZrFavView::OpenInTree(int index) {
    if (!tree || index < 0 || index >= Count() || entries[index].path.empty())
        return;
    tree->OpenPath(entries[index].path.c_str(), true);
}

LRESULT TZrFavView::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (ZrTrackFavoritesDrag(this, &dragging, message, lParam))
        return 0;
    if (message == WM_KEYDOWN && wParam == VK_F2) {
        EditSelectedName();
        return 0;
    }
    if (message == WM_KEYDOWN && GetKeyState(VK_MENU) >= 0) {
        if (wParam == VK_RETURN) {
            OpenInTree(SelectedIndex());
            return 0;
        }
        if (wParam == VK_DELETE && SelectedIndex() >= 0) {
            Delete(SelectedIndex());
            return 0;
        }
    }
    return TListView::WndProc(message, wParam, lParam);
}

// An entry without a name shows the shell's name of its path, which becomes
// its name; the path's file name part when the shell gives none.
std::wstring TZrFavView::ShownName(int index) {
    Entry& entry = entries[index];
    if (entry.name.empty()) {
        SHFILEINFOW info = {};
        PIDLIST_ABSOLUTE ids = ZrIsShellParsablePath(entry.path.c_str())
                                   ? ILCreateFromPathW(entry.path.c_str())
                                   : nullptr;
        if (ids &&
            SHGetFileInfoW(reinterpret_cast<const wchar_t*>(ids), 0, &info, sizeof(info),
                           SHGFI_PIDL | SHGFI_DISPLAYNAME) &&
            info.szDisplayName[0])
            entry.name = info.szDisplayName;
        ILFree(ids);
        if (entry.name.empty()) {
            // Without the separator a folder's path may end with; a drive's
            // root keeps its own.
            std::wstring path = entry.path;
            if (path.size() > 3 && path.back() == L'\\')
                path.pop_back();
            const size_t cut = path.find_last_of(L'\\', path.size() - 2);
            entry.name = cut == std::wstring::npos ? path : path.substr(cut + 1);
        }
        entry.name.resize(std::min(entry.name.size(), MaxName));
    }
    return entry.name;
}

void TZrFavView::Refill() {
    SetRowCount(Count());
    Invalidate();
}

void TZrFavView::SelectEntry(int index) {
    if (index < 0 || index >= Count() || !Handle())
        return;
    SetSelected(index, true);
    SetItemFocused(index);
    MakeVisible(index);
}

int TZrFavView::AddFavorite(const wchar_t* path, const wchar_t* name, bool select) {
    for (int i = 0; i < Count(); ++i) {
        if (ZrStrCmpI(entries[i].path.c_str(), path) == 0) {
            if (select)
                SelectEntry(i);
            return i;
        }
    }
    Entry entry;
    entry.path = std::wstring(path).substr(0, MaxPath);
    entry.name = std::wstring(name ? name : L"").substr(0, MaxName);
    PIDLIST_ABSOLUTE ids =
        ZrIsShellParsablePath(entry.path.c_str()) ? ILCreateFromPathW(entry.path.c_str()) : nullptr;
    if (ids) {
        SHFILEINFOW info = {};
        const UINT asked = SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON |
                           (entry.name.empty() ? SHGFI_DISPLAYNAME : 0);
        if (SHGetFileInfoW(reinterpret_cast<const wchar_t*>(ids), 0, &info, sizeof(info), asked)) {
            entry.icon = info.iIcon;
            if (entry.name.empty())
                entry.name = std::wstring(info.szDisplayName).substr(0, MaxName);
        }
        ILFree(ids);
    }
    entries.push_back(entry);
    modified = true;
    const int index = Count() - 1;
    if (!loading) {
        Refill();
        // The names' column was fitted to what the list held before (to its
        // header alone in a list that started empty, where a name showed as
        // "...").
        FitColumns();
    }
    if (select)
        SelectEntry(index);
    return index;
}

bool TZrFavView::LoadFile(const wchar_t* path) {
    entries.clear();
    HANDLE file =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    const DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    bool read =
        error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    if (file != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER size = {};
        std::string bytes;
        DWORD got = 0;
        read = GetFileSizeEx(file, &size) && size.QuadPart <= MaxFileBytes;
        if (read) {
            bytes.resize(size_t(size.QuadPart));
            if (!bytes.empty() && (!ReadFile(file, &bytes[0], DWORD(bytes.size()), &got, nullptr) ||
                                   got != bytes.size())) {
                bytes.clear();
                read = false;
            }
        }
        CloseHandle(file);
        loading = true;
        ZrTextBuffer text(bytes.data(), int(bytes.size()), ZrTextBuffer::kDetect);
        wchar_t line[1024];
        while (text.ReadLine(line, sizeof(line))) {
            const std::wstring entry = ZrExplorerNormalised(line);
            if (entry.empty())
                continue;  // a blank line inside the list ends nothing
            const size_t bar = entry.find(L'|');
            const std::wstring name = bar == std::wstring::npos ? L"" : entry.substr(0, bar);
            const std::wstring target = bar == std::wstring::npos ? entry : entry.substr(bar + 1);
            if (!target.empty())
                AddFavorite(target.c_str(), name.c_str(), false);
        }
        loading = false;
    }
    directions[0] = directions[1] = 0;
    Refill();
    if (Count() > 0 && Handle())
        SetSelected(0, true);
    FitColumns();
    return read;
}

bool TZrFavView::SaveFile(const wchar_t* path) {
    std::wstring text = L"\xFEFF";
    for (int i = 0; i < Count(); ++i) {
        const Entry& entry = entries[i];
        std::wstring line = entry.name.empty() ? entry.path : entry.name + L"|" + entry.path;
        line += L"\r\n";
        // A written line holds at most MaxLine units: the longest name and
        // path end with CR alone, which the reader takes as a line end too.
        text += line.substr(0, MaxLine);
    }
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const DWORD bytes = DWORD(text.size() * sizeof(wchar_t));
    const bool ok = WriteFile(file, text.data(), bytes, &written, nullptr) && written == bytes;
    CloseHandle(file);
    return ok;
}

void TZrFavView::SetName(int index, const wchar_t* text) {
    if (index < 0 || index >= Count() || loading)
        return;
    std::wstring name = std::wstring(text).substr(0, MaxName);
    std::replace(name.begin(), name.end(), L'|', L'\uFF5C');
    entries[index].name = ZrStrCmpI(name.c_str(), entries[index].path.c_str()) == 0 ? L"" : name;
    modified = true;
    Refill();
}

void TZrFavView::Delete(int index) {
    if (index < 0 || index >= Count())
        return;
    entries.erase(entries.begin() + index);
    modified = true;
    Refill();
    if (Count() > 0 && Handle()) {
        const int next = std::min(index, Count() - 1);
        SetSelected(next, true);
        SetItemFocused(next);
    }
}

void TZrFavView::DropAt(int target, TZrFolderView* fromTree) {
    const int count = Count();
    if (target < 0 || target > count)
        target = count;
    const int selected = SelectedIndex();
    for (int i = 0; i < count; ++i)
        entries[i].sortKey = i < target ? i - 2 : i == target ? target : i + 2;
    loading = true;
    int moved = selected;
    if (fromTree) {
        // The folder dragged: the linked tree's may be another one (a drag
        // from the detached explorer).
        const std::wstring path = fromTree->GetSelectedPath();
        if (path.empty()) {
            loading = false;
            return;
        }
        moved = AddFavorite(path.c_str(), L"", false);
        entries[moved].sortKey = target - 1;
    } else {
        if (selected < 0 || selected == target) {
            loading = false;
            return;
        }
        entries[selected].sortKey = selected < target ? target + 1 : target - 1;
    }
    // By the keys, the headers' sort marks cleared; the entry moved or
    // dropped is the one chosen afterwards.
    directions[0] = directions[1] = 0;
    SortKeeping(-1, moved);
    loading = false;
    modified = true;
}

void TZrFavView::Sort(int column) {
    // The entry chosen stays chosen where it lands.
    SortKeeping(column, SelectedIndex());
}

void TZrFavView::SortKeeping(int column, int kept) {
    if (column > 1)
        return;
    int direction = 1;
    if (column >= 0) {
        // Each column keeps its own direction: a click on the other one
        // leaves it as it was for the next click here.
        direction = directions[column] == 1 ? -1 : 1;
        directions[column] = direction;
    }
    // Sorted by their places, so that the one kept is found where it lands.
    std::vector<int> places(entries.size());
    std::iota(places.begin(), places.end(), 0);
    std::stable_sort(places.begin(), places.end(), [&](int first, int second) {
        const Entry& a = entries[first];
        const Entry& b = entries[second];
        int order = column < 0    ? (a.sortKey < b.sortKey ? -1 : a.sortKey > b.sortKey)
                    : column == 0 ? ZrStrCmpI(a.name.c_str(), b.name.c_str())
                                  : ZrStrCmpI(a.path.c_str(), b.path.c_str());
        return order * direction < 0;
    });
    std::vector<Entry> sorted;
    sorted.reserve(entries.size());
    int landed = -1;
    for (int place : places) {
        if (place == kept)
            landed = int(sorted.size());
        sorted.push_back(std::move(entries[place]));
    }
    entries = std::move(sorted);
    const wchar_t* names[2] = {L"\u540D\u524D", L"\u30D5\u30A1\u30A4\u30EB\u30D1\u30B9"};
    for (int c = 0; c < 2 && Handle(); ++c) {
        std::wstring caption = names[c];
        if (c == column && directions[c] == 1)
            caption = L"\u25B3" + caption;
        else if (c == column && directions[c] == -1)
            caption = L"\u25BD" + caption;
        SetColumnCaption(c, caption);
    }
    modified = true;
    Refill();
    SelectEntry(landed);
}

ZrFileName TZrFavView::GetPath(int index) const {
    ZrFileName name;
    if (index >= 0 && index < Count())
        name.SetPath(entries[index].path.c_str());
    return name;
}
