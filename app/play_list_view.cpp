/*
 * Shows the play list in an owner-data list view: the control stores no rows and asks the
 * callbacks set in Create for text and images. shownSelected holds the row last agreed with the
 * list, so Refresh changes the selection only when the list's choice differs. Titles are fetched
 * through info: RequestInfo or a row being drawn asks, ApplyInfo takes the answers and asks for
 * more. WndProc turns a press into a selecting sweep (tracking) or a move of the selected rows
 * (dragging). The list must outlive the view, whose destructor still writes to it.
 */
#include "app/play_list_view.h"

#include "app/play_list_form.h"

#include <windowsx.h>

#include <mmsystem.h>
#include <uxtheme.h>

#include <algorithm>
#include <string>

#include "base/files/zr_path.h"
#include "base/shell/path_compact.h"
#include "base/text/string_table.h"
#include "base/text/zr_string.h"
#include "base/threads/posted_blocks.h"
#include "media/file_types.h"
#include "resources/string_ids.h"
#include "settings/explorer/fav_view.h"

namespace {

constexpr int ColumnTitle = 0;
constexpr int ColumnLength = 2;
constexpr int ColumnPath = 4;
constexpr int BlinkMs = 1500;
constexpr int DragScrollMs = 100;
// Images of the small list: 0..5 the companion kinds, 6 and 7 the playing row.
constexpr int ImageSize = 16;
constexpr int ImageCount = 8;

// Indexed by column number, the same numbers the list sorts by (0 title to 4 path), so the order
// here must not change alone.
const int ColumnCaptions[ZrPlayList::ColumnCount] = {
    IDS_COLUMN_TITLE, IDS_COLUMN_ARTIST, IDS_COLUMN_LENGTH, IDS_COLUMN_KIND, IDS_COLUMN_FILE_PATH};

std::wstring Caption(int column) {
    return ZrPlayListText(ColumnCaptions[column]);
}

}  // namespace

TZrPlayListView::TZrPlayListView(ZrPlayList& list)
    : list(list), blink(BlinkTick, this), dragScroll(ScrollTick, this) {}

// The list's callbacks capture this view, so they are taken back first. The info reader goes next,
// while the members its answers touch in ApplyInfo still exist; the timers and GDI objects follow.
TZrPlayListView::~TZrPlayListView() {
    list.SelectedRows = nullptr;
    list.OnSelectionMoved = nullptr;
    list.OnEntryAdded = nullptr;
    info.reset();
    blink.Stop();
    dragScroll.Stop();
    if (boldFont)
        DeleteObject(boldFont);
    if (measureDC)
        DeleteDC(measureDC);
}

// Made at the first call and kept until the destructor, because the path column asks for it each
// time a compacted path is drawn.
HDC TZrPlayListView::MeasureDC() {
    if (!measureDC)
        measureDC = CreateCompatibleDC(nullptr);
    return measureDC;
}

// Creates the control, then sets the callbacks that answer for its rows. The row count is given
// only by the Refresh at the end, when these callbacks and the info reader are in place; asked for
// rows earlier, the control would have nothing to show.
bool TZrPlayListView::Create(const TWindowArgs& args) {
    TListViewArgs viewArgs;
    static_cast<TWindowArgs&>(viewArgs) = args;
    viewArgs.ownerData = true;
    viewArgs.multiSelect = true;
    viewArgs.rowSelect = true;
    viewArgs.headerDragDrop = true;  // columns are reordered by dragging their headers
    checkBoxes = list.PlayedMarks();
    viewArgs.checkBoxes = checkBoxes;
    for (int column = 0; column < ZrPlayList::ColumnCount; ++column) {
        TListColumn each;
        each.caption = Caption(column);
        each.width = column == ColumnTitle  ? 180
                     : column == ColumnPath ? 240
                     : column == 1          ? 110
                                            : 64;
        each.format = column == ColumnLength || column == 3 ? LVCFMT_CENTER : LVCFMT_LEFT;
        viewArgs.columns.push_back(each);
    }
    if (!TListView::Create(viewArgs))
        return false;
    ListView_SetExtendedListViewStyleEx(Handle(), LVS_EX_INFOTIP, LVS_EX_INFOTIP);
    SetWindowTheme(Handle(), L"Explorer", nullptr);
    // Each column starts as wide as its caption (the main window then gives
    // the widths the user left).
    for (int column = 0; column < ZrPlayList::ColumnCount; ++column)
        SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
    MakeImages();
    // The selected rows in the list's own font.
    if (Font())
        painter.SetStyle(Font(), nullptr, 0, clWindowText, clHighlightText, clHighlight);

    // Gives the text of one cell. A row without an entry, or a song of unknown length, leaves the
    // buffer as it came.
    OnData = [this](int row, int column, wchar_t* buffer, int size) {
        const ZrPlayListItem* entry = list.Get(row);
        if (!entry)
            return;
        // The string helpers take the buffer's size in bytes while the control gives it in
        // characters: 260 characters become 520 bytes.
        const int bytes = size * int(sizeof(wchar_t));
        switch (column) {
        case 0: {
            // Taken before infoLoaded is set below, so that a row asked for just now still counts
            // as unread and gets the provisional title instead of having it stored.
            const bool unread = !entry->infoLoaded;
            if (unread && info) {
                // A row being shown goes first.
                auto* wanted = const_cast<ZrPlayListItem*>(entry);
                // Set when the request is made, not when the answer comes, so that neither the
                // next paint nor RequestInfo asks for the same entry again. Until the answer is
                // in, the entry counts as awaited.
                wanted->infoLoaded = true;
                list.AwaitInfo(wanted);
                info->Request(row, wanted, entry->path.full, true);
            }
            if (entry->title[0]) {
                ZrStrCpy(buffer, entry->title, bytes);
            } else if (!unread && !entry->awaited) {
                // Read, and no title (the player found none): the file's
                // name, kept as the title.
                ZrPlayListItem* untitled = list.Get(row);
                ZrTitleFromFileName(untitled);
                ZrStrCpy(buffer, untitled->title, bytes);
            } else {
                // Until its tags are read: the title it keeps when they give none.
                ZrStrCpy(buffer, ZrFileNameTitle(entry->path).c_str(), bytes);
            }
            break;
        }
        case 1: ZrStrCpy(buffer, entry->artist, bytes); break;
        case 2:
            if (entry->length >= 0) {
                // Lengths are in milliseconds, and minutes do not roll over into hours: 3725000
                // gives 3725 seconds and the text 62:05.
                const int seconds = entry->length / 1000;
                ZrSPrintf(buffer, bytes, L"%02d:%02d", seconds / 60, seconds % 60);
            }
            break;
        case 3: ZrGetKindText(buffer, bytes, entry); break;
        case 4:
            ZrStrCpy(buffer, entry->path.full ? entry->path.full : L"", bytes);
            if (compactPaths)
                ZrCompactForListView(buffer, Handle(), ColumnWidth(ColumnPath), MeasureDC());
            break;
        default: break;
        }
    };
    // An owner-data list keeps no check states, so each row's state image is given here: 1 is the
    // empty box, 2 the checked one, 0 no box at all.
    OnDataStateImage = [this](int row) {
        const ZrPlayListItem* entry = list.Get(row);
        return entry && checkBoxes ? (entry->played ? 2 : 1) : 0;
    };
    // The playing row shows the blinking image in place of its companion image; -1 draws none.
    OnDataImage = [this](int row) {
        const ZrPlayListItem* entry = list.Get(row);
        if (!entry)
            return -1;
        return row == list.Playing() ? playingImage : entry->icon;
    };
    OnColumnClick = [this](int column) { ColumnClick(column); };
    list.SelectedRows = [this]() { return Selection(); };
    // The row count is brought up to date first, since the control cannot select a row beyond the
    // count it knows.
    list.OnSelectionMoved = [this](const std::vector<int>& rows) {
        if (RowCount() != list.Count())
            SetRowCount(list.Count());
        SetSelection(rows);
    };
    // The rows of an addition show as they are added (the messages the
    // addition lets through paint them), not only once it ended.
    list.OnEntryAdded = [this]() { GrowRowCount(list.Count()); };
    // A selection made in the control is passed on to the list. The first selected row stands for
    // the whole selection and is noted in shownSelected, so the next Refresh does not take it for
    // a change made by the list.
    OnSelectItem = [this]() {
        shownSelected = NextSelected(-1);
        list.Select(shownSelected);
        list.Focus(ItemFocused());
    };
    // Runs at each stage of drawing. The drop mark is added to the item's state before the painter
    // sees it, and the bold font is selected after the painter, which could otherwise replace it.
    // CDRF_NEWFONT tells the control that the font in the device context was changed.
    OnCustomDraw = [this](NMLVCUSTOMDRAW* draw, LRESULT* result) {
        // Icons made again since the last look: taken before anything is drawn.
        if (draw->nmcd.dwDrawStage == CDDS_PREPAINT && ImageSource)
            SetImageList(ImageSource());
        if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && int(draw->nmcd.dwItemSpec) == dropRow)
            draw->nmcd.uItemState |= CDIS_DROPHILITED;
        painter.CustomDraw(draw, result, Handle());
        if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT &&
            int(draw->nmcd.dwItemSpec) == list.Playing()) {
            // The playing row in bold.
            if (!boldFont) {
                // The bold font is derived from the control's present font, at the first paint
                // that needs it. SetListStyle throws it away when that font changes.
                LOGFONTW face = {};
                GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0)),
                           sizeof(face), &face);
                face.lfWeight = FW_BOLD;
                boldFont = CreateFontIndirectW(&face);
            }
            SelectObject(draw->nmcd.hdc, boldFont);
            *result |= CDRF_NEWFONT;
        }
        return true;
    };
    info = std::make_unique<ZrPlayListInfoReader>(
        [this](std::vector<ZrPlayListInfoReader::Result>& results) { ApplyInfo(results); });
    Refresh();
    return true;
}

// Asks for the information of unread entries from infoCursor downward, with at most 256 requests
// open: with 200 pending, 56 more go out. ApplyInfo calls this again after each batch of answers,
// so the scan works through a long list without filling the queue at once. The cursor returns to
// the top after a sort or when Refresh sees another row count.
void TZrPlayListView::RequestInfo() {
    constexpr int MaxOutstanding = 256;
    if (!info)
        return;
    // Rows put in another order: entries not read yet may now stand above
    // the scan's place.
    if (list.Sorts() != infoSorts) {
        infoSorts = list.Sorts();
        infoCursor = 0;
    }
    int room = MaxOutstanding - info->Pending();
    while (room > 0 && infoCursor < list.Count()) {
        ZrPlayListItem* entry = list.Get(infoCursor);
        if (!entry->infoLoaded) {
            entry->infoLoaded = true;
            list.AwaitInfo(entry);
            info->Request(infoCursor, entry, entry->path.full, false);
            --room;
        }
        ++infoCursor;
    }
}

// Takes a batch of answers and redraws only what is in view. The entry pointer in a result serves
// purely as a key: the entry may have been freed since, so it is used only after TakeAwaited has
// found it.
void TZrPlayListView::ApplyInfo(std::vector<ZrPlayListInfoReader::Result>& results) {
    // Starts as an empty range (low above high), so a batch in which no row is recognized redraws
    // nothing through it.
    int low = list.Count();
    int high = -1;
    bool moved = false;
    for (const ZrPlayListInfoReader::Result& result : results) {
        ZrPlayListItem* entry = list.TakeAwaited(result.entry);
        // Gone from the list meanwhile, or given another path.
        if (!entry || !entry->path.full || ZrStrCmpI(entry->path.full, result.path.c_str()) != 0)
            continue;
        // A title that is already there wins over the one read from the tags; the companions and
        // their icon are taken in either case.
        if (!entry->title[0])
            entry->SetText(result.title.c_str(), result.artist.c_str());
        entry->companions = result.companions;
        entry->icon = ZrCompanionFlagsToIndex(entry->companions);
        // The hint is the row the entry had when it was asked for. If the entry still stands
        // there, the row joins the range to redraw; otherwise looking for its row would cost a
        // walk over the list.
        if (list.Get(result.hint) == entry) {
            low = std::min(low, result.hint);
            high = std::max(high, result.hint);
        } else {
            moved = true;  // its row is not known: the rows shown are drawn again
        }
    }
    const int top = TopItem();
    const int bottom = std::min(top + VisibleRowCount(), list.Count() - 1);
    // Only the overlap with the rows shown is drawn: with rows 100 to 130 in view and answers for
    // 90 to 110, rows 100 to 110 are updated.
    if (moved && bottom >= top)
        UpdateRows(top, bottom);
    else if (high >= top && low <= bottom)
        UpdateRows(std::max(low, top), std::min(high, bottom));
    RequestInfo();
}

// Draws eight 16-pixel cells side by side into a strip 128 pixels wide and hands it to the image
// list with magenta as the transparent colour. The cell order is the image number, so the letters
// must stay in step with the indexes ZrCompanionFlagsToIndex returns.
void TZrPlayListView::MakeImages() {
    if (!images.Create(ImageSize, ImageSize))
        return;
    // Drawn here: letters for the companions (T .txt, L .lrc, K .kra, M
    // MIMPI, S Sherry, N Neo WRD) and a filled and a hollow triangle.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made compatible with the screen and not with dc: a fresh memory DC holds a monochrome
    // bitmap, and a strip made from it would have no colours.
    HBITMAP strip = CreateCompatibleBitmap(screen, ImageSize * ImageCount, ImageSize);
    ReleaseDC(nullptr, screen);
    HGDIOBJ oldBitmap = SelectObject(dc, strip);
    const COLORREF mask = RGB(255, 0, 255);
    HBRUSH back = CreateSolidBrush(mask);
    RECT all = {0, 0, ImageSize * ImageCount, ImageSize};
    FillRect(dc, &all, back);
    DeleteObject(back);
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    const wchar_t letters[] = L"TLKMSN";
    for (int index = 0; index < 6; ++index) {
        RECT cell = {index * ImageSize, 0, (index + 1) * ImageSize, ImageSize};
        SetTextColor(dc, RGB(0, 0, 160));
        DrawTextW(dc, letters + index, 1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    for (int index = 6; index < 8; ++index) {
        const int x = index * ImageSize;
        POINT points[3] = {{x + 4, 2}, {x + 13, 8}, {x + 4, 14}};
        // Image 7 is filled with the mask colour, which becomes transparent, so only its outline
        // remains; alternating it with image 6 makes the row blink.
        HBRUSH fill = CreateSolidBrush(index == 6 ? RGB(0, 160, 0) : mask);
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 120, 0));
        HGDIOBJ oldBrush = SelectObject(dc, fill);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        Polygon(dc, points, 3);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(fill);
        DeleteObject(pen);
    }
    // GDI objects must be out of the device context before they are deleted, and the strip must be
    // free for the image list, since a bitmap can be selected into one context at a time.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    images.AddStrip(strip, mask);
    DeleteObject(strip);
    SetSmallImages(&images);
}

void TZrPlayListView::SetListStyle(const wchar_t* face, int size, TColor text, TColor back,
                                   TColor selectedText, TColor selectedBack) {
    ZrApplyListStyle(*this, lookFont, painter, face, size, text, back, selectedText, selectedBack);
    if (boldFont) {
        DeleteObject(boldFont);  // made again from the new font
        boldFont = nullptr;
    }
}

// Null puts the view's own images back. The parameter hides the member list. The early return for
// unchanged images is essential: this is called at the start of each paint, and an Invalidate
// there every time would make the control paint without end.
void TZrPlayListView::SetImageList(HIMAGELIST list) {
    if (!Handle() || list == shownImages)
        return;
    shownImages = list;
    ListView_SetImageList(Handle(), list ? list : images.Handle(), LVSIL_SMALL);
    Invalidate();
}

// Brings the control in line with the list after any change: images, check boxes, row count,
// selection, sort arrows and blinking. Each part is compared with what is shown first, so it can
// be called often; without a window it does nothing.
void TZrPlayListView::Refresh() {
    if (!Handle())
        return;
    if (ImageSource)
        SetImageList(ImageSource());
    if (list.PlayedMarks() != checkBoxes) {
        checkBoxes = list.PlayedMarks();
        ListView_SetExtendedListViewStyleEx(Handle(), LVS_EX_CHECKBOXES,
                                            checkBoxes ? LVS_EX_CHECKBOXES : 0);
    }
    // The count is set before the selection is looked at, because the list's selected row may be
    // one the control does not know yet. The scan for unread entries starts over, since rows may
    // have come or gone above the cursor.
    if (RowCount() != list.Count()) {
        SetRowCount(list.Count());
        infoCursor = 0;
    }
    RequestInfo();
    // Differs only when the list's choice was changed without this view noting it. A row already
    // selected is left as it is, so a selection of several rows survives; a list without a choice
    // clears the selection.
    if (list.Selected() != shownSelected) {
        shownSelected = list.Selected();
        if (shownSelected >= 0 && !Selected(shownSelected))
            SelectOnly(shownSelected);
        else if (shownSelected < 0)
            SelectAll(false);
    }
    list.Focus(ItemFocused());
    // The arrow follows the sort however it came (a header click, the menu,
    // the order restored at start).
    for (int column = 0; column < ZrPlayList::ColumnCount; ++column) {
        if (shownSort[column] != list.SortState(column)) {
            UpdateColumnCaptions();
            break;
        }
    }
    if (list.Playing() >= 0 && list.Playing() < list.Count())
        StartBlinking();
    else
        StopBlinking();
    Invalidate();
}

// Calls may nest: only the outermost BeginUpdate turns drawing off and only its matching EndUpdate
// turns it on again. Each call needs its partner, or the list stays frozen.
void TZrPlayListView::BeginUpdate() {
    if (updateDepth++ == 0 && Handle())
        SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
}

// A call without a BeginUpdate is ignored, so the depth cannot fall below zero. Whatever changed
// while drawing was off was not painted, hence the Invalidate.
void TZrPlayListView::EndUpdate() {
    if (updateDepth > 0 && --updateDepth == 0 && Handle()) {
        SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
        Invalidate();
    }
}

// A timer already running is left alone, so that the many Refresh calls during play do not disturb
// its rhythm. The image goes back to the filled triangle unless the hollow one is showing.
void TZrPlayListView::StartBlinking() {
    if (blink.interval == 0) {
        if (playingImage != 7)
            playingImage = 6;
        blink.Start(BlinkMs);
    }
}

void TZrPlayListView::StopBlinking() {
    blink.Stop();
}

// Steps the playing row's image through filled triangle, hollow triangle and companion image. With
// icon 2 the images run 6, 7, 2, 6, 7, 2; an entry without an icon alternates 6 and 7. When no
// entry is playing any more the timer stops itself.
void TZrPlayListView::BlinkTick(void* owner, UINT, ZrWindowTimer*, DWORD) {
    auto* self = static_cast<TZrPlayListView*>(owner);
    const int row = self->list.Playing();
    const ZrPlayListItem* entry = self->list.Get(row);
    if (!entry) {
        self->blink.Stop();
        return;
    }
    if (self->playingImage == 6)
        self->playingImage = 7;
    else if (self->playingImage == 7)
        self->playingImage = entry->icon >= 0 ? entry->icon : 6;
    else
        self->playingImage = 6;
    self->UpdateRows(row, row);
    // While an addition runs, the rows it added so far show at each blink
    // and the main window follows the list (its buttons, its title).
    if (self->list.Busy() && self->list.OnArranged)
        self->list.OnArranged();
}

// The selected rows in ascending order. Callers rely on this: front() is taken as the topmost row
// and back() as the lowest.
std::vector<int> TZrPlayListView::Selection() const {
    std::vector<int> rows;
    for (int row = NextSelected(-1); row >= 0; row = NextSelected(row))
        rows.push_back(row);
    return rows;
}

// Replaces the control's selection and reports the first of the rows to the list, or -1 when there
// are none. shownSelected is set as well, so Refresh finds both sides agreed.
void TZrPlayListView::SetSelection(const std::vector<int>& rows) {
    SelectAll(false);
    for (int row : rows)
        SetSelected(row, true);
    shownSelected = rows.empty() ? -1 : rows.front();
    list.Select(shownSelected);
}

// Puts the sort arrow before each caption: state 1 gives the upward triangle, 255 (-1 held in a
// byte) the downward one, anything else none. The states are kept in shownSort, against which
// Refresh checks whether the arrows are out of date.
void TZrPlayListView::UpdateColumnCaptions() {
    for (int column = 0; column < ZrPlayList::ColumnCount; ++column) {
        const uint8_t state = list.SortState(column);
        shownSort[column] = state;
        SetColumnCaption(column, (state == 1     ? L"\x25B2"
                                  : state == 255 ? L"\x25BC"
                                                 : L"") +
                                     Caption(column));
    }
}

void TZrPlayListView::ColumnClick(int column) {
    HCURSOR old = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    // The selected rows go into the list's sort by pointer, and what the list leaves in the vector
    // is selected afterwards. Row numbers read before the sort would otherwise point at other
    // songs.
    std::vector<int> rows = Selection();
    list.ColumnClick(column, &rows);
    SetSelection(rows);
    UpdateColumnCaptions();
    Refresh();
    SetCursor(old);
}

// Puts the columns back in numeric order and sizes each to its caption, which also brings back
// columns hidden at width 0.
void TZrPlayListView::RestoreColumnDefaults() {
    std::vector<int> order;
    for (int column = 0; column < ColumnCount(); ++column)
        order.push_back(column);
    SetColumnOrder(order);
    for (int column = 0; column < ColumnCount(); ++column)
        SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
    compactPaths = true;
    Invalidate();
}

// Cleared and built anew at each opening, so the check marks follow the present widths. A column
// is hidden by giving it width 0, and choosing it again sizes it to its header; the handlers
// capture the column number by value because they run after the loop has ended.
void TZrPlayListView::BuildColumnMenu(TMenuItem* menu) {
    menu->Clear();
    for (int column = 0; column < ZrPlayList::ColumnCount; ++column) {
        menu->Add(L"&" + std::to_wstring(column) + L" " + Caption(column),
                  [this, column](TMenuItem*) {
                      SetColumnWidth(column,
                                     ColumnWidth(column) > 0 ? 0 : LVSCW_AUTOSIZE_USEHEADER);
                  })
            ->SetChecked(ColumnWidth(column) > 0);
    }
    menu->Add(L"-");
    menu->Add(ZrPlayListText(IDS_COMPACT_PATHS),
              [this](TMenuItem*) {
                  compactPaths = !compactPaths;
                  Invalidate();
              })
        ->SetChecked(compactPaths);
    menu->Add(L"-");
    menu->Add(ZrPlayListText(IDS_RESTORE_DEFAULTS),
              [this](TMenuItem*) { RestoreColumnDefaults(); });
}

// Takes the place of the control's own fitting on a double click at a header divider. Only the
// title column is measured by its rows; the others, and a title column with no row in view, are
// sized to their headers.
void TZrPlayListView::FitColumn(int column) {
    if (column < 0 || column >= ColumnCount())
        return;
    if (column != ColumnTitle) {
        SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
        return;
    }
    // Owner data cannot measure its rows: the titles shown are measured here.
    const int top = TopItem();
    const int last = std::min(list.Count(), top + VisibleRowCount() + 1);
    if (top < 0 || top >= last) {
        SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
        return;
    }
    RECT label = {};
    // LVM_GETITEMRECT reads the wanted part of the item from the left field of the rectangle, so
    // it must be set before the message is sent.
    label.left = LVIR_LABEL;
    SendMessageW(Handle(), LVM_GETITEMRECT, WPARAM(top), LPARAM(&label));
    RECT row = RowRect(top);
    HDC dc = GetDC(Handle());
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0)));
    int widest = 0;
    for (int index = top; index < last; ++index) {
        const ZrPlayListItem* entry = list.Get(index);
        SIZE size = {};
        GetTextExtentPoint32W(dc, entry->title, ZrStrLen(entry->title), &size);
        widest = std::max(widest, int(size.cx));
    }
    SelectObject(dc, old);
    ReleaseDC(Handle(), dc);
    // The space before the label (check box and icon) is added to the widest title: a label
    // starting at 38 in a row starting at 0, with a title 150 wide, gives 38 + 150 + 4 = 192.
    SetColumnWidth(column, label.left - row.left + widest + 4);
}

// True means the notification is dealt with and result is to be returned; on false WndProc lets
// the control handle it.
bool TZrPlayListView::HeaderNotify(NMHDR* header, LRESULT* result) {
    if (header->code == NM_RCLICK) {
        // At the mouse where the header was clicked.
        BuildColumnMenu(&columnMenu);
        const DWORD at = GetMessagePos();
        columnMenu.Popup(GET_X_LPARAM(at), GET_Y_LPARAM(at), this);
        *result = 1;  // handled: no context menu follows
        return true;
    }
    if (header->code == HDN_DIVIDERDBLCLICKW || header->code == HDN_DIVIDERDBLCLICKA) {
        FitColumn(reinterpret_cast<NMHEADERW*>(header)->iItem);
        *result = 0;
        return true;
    }
    return false;
}

// Makes one row the whole selection, in the control and in the list, and with scroll set also
// brings it into view with some rows around it. An index outside the list changes nothing.
void TZrPlayListView::SelectOnly(int index, bool scroll) {
    if (index < 0 || index >= list.Count())
        return;
    SelectAll(false);
    SetSelected(index, true);
    SetItemFocused(index);
    shownSelected = index;
    list.Select(index);
    if (!scroll)
        return;
    const int page = VisibleRowCount();
    // An eighth of the page is kept clear at both edges. With 24 rows shown from row 40 the margin
    // is 3: row 42 is too near the top, so row 39 is made visible first; row 61 is too near the
    // bottom, so row 64 is. The row itself is asked for last, so it is the one sure to be in view.
    const int margin = page / 8;
    const int top = TopItem();
    int shown = index;
    if (index <= top + margin)
        shown = index - margin;
    else if (index >= top + page - margin)
        shown = index + margin;
    shown = std::max(0, std::min(shown, list.Count() - 1));
    MakeVisible(shown);
    MakeVisible(index);
}

// The search is given the first selected row as its place, or -1 without a selection. When nothing
// matches, the selection stays as it was.
bool TZrPlayListView::Find(const wchar_t* text) {
    const int found = list.Find(text, NextSelected(-1));
    if (found < 0)
        return false;
    SelectOnly(found);
    return true;
}

void TZrPlayListView::DeleteSelected() {
    // The list deletes nothing while an addition runs: the selection stays.
    if (list.Busy())
        return;
    const std::vector<int> rows = Selection();
    if (rows.empty())
        return;
    // Before the lock: clearing many rows holds drawing back by itself.
    SelectAll(false);
    BeginUpdate();
    list.DeleteRows(rows);
    SetRowCount(list.Count());
    // The selection moves to the row that took the place of the first one deleted. Deleting rows
    // 3, 5 and 9 of 10 selects row 3; deleting 8 and 9 leaves 8 rows and selects row 7. An emptied
    // list gives -1.
    const int lowest = std::min(rows.front(), list.Count() - 1);
    if (lowest >= 0) {
        SetSelected(lowest, true);
        SetItemFocused(lowest);
    }
    shownSelected = lowest;
    list.Select(lowest);
    EndUpdate();
    if (list.OnArranged)
        list.OnArranged();
}

// Only the rows in view are redrawn, as the others get their check state when they are scrolled
// in. In an empty list bottom is -1, which the test below catches.
void TZrPlayListView::SetPlayedOfSelected(bool played) {
    list.SetPlayedOfRows(Selection(), played);
    const int top = TopItem();
    const int bottom = std::min(top + VisibleRowCount(), list.Count() - 1);
    if (bottom >= top)
        UpdateRows(top, bottom);
}

// Moves the selected rows to the target row. The list rewrites rows in place, and only after a
// successful move are they selected and the first of them focused and shown. Used by both Alt with
// the arrow keys and the end of a drag.
bool TZrPlayListView::MoveSelection(int target) {
    std::vector<int> rows = Selection();
    BeginUpdate();
    const bool moved = list.MoveSelection(target, &rows);
    if (moved) {
        SetSelection(rows);
        const int first = rows.empty() ? -1 : rows.front();
        SetItemFocused(first);
        MakeVisible(first);
        UpdateColumnCaptions();
    }
    EndUpdate();
    return moved;
}

int TZrPlayListView::GetSelectedFiles(ZrFileNameList* files) const {
    files->Clear();
    int added = 0;
    for (int row = NextSelected(-1); row >= 0; row = NextSelected(row)) {
        files->Add(list.Get(row)->path);
        ++added;
    }
    return added;
}

// True when the key is used up and must not reach the control.
bool TZrPlayListView::KeyDown(WORD key) {
    lastInput = timeGetTime();
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0;
    const int count = list.Count();
    if (ctrl && key == 'A') {
        SelectAll(true);
        if (count > 0)
            SetItemFocused(0);
        return true;
    }
    if (key == VK_DELETE) {
        DeleteSelected();
        return true;
    }
    if (alt) {
        const std::vector<int> rows = Selection();
        const int page = VisibleRowCount();
        // Stays -1 when there is nothing to move, and the range test below then drops the key.
        // With rows 12 to 14 selected, a page of 20 and 30 entries, Alt+Page Up aims at row 0 and
        // Alt+Page Down at row 29. Other Alt keys return false, so that system keys such as Alt+F4
        // still work.
        int target = -1;
        switch (key) {
        case VK_PRIOR:
            if (!rows.empty())
                target = std::max(0, rows.front() - page);
            break;
        case VK_NEXT:
            if (!rows.empty())
                target = std::min(count - 1, rows.back() + page);
            break;
        case VK_HOME: target = 0; break;
        case VK_END: target = count - 1; break;
        case VK_UP:
            if (!rows.empty())
                target = rows.front() - 1;
            break;
        case VK_DOWN:
            if (!rows.empty())
                target = rows.back() + 1;
            break;
        default: return false;
        }
        if (target >= 0 && target < count && MoveSelection(target))
            MakeVisible(target);
        return true;
    }
    if (key == VK_SPACE) {
        const std::vector<int> rows = Selection();
        // Each row's mark is flipped by itself, so a mixed selection stays mixed. The redraw
        // covers everything from the first to the last selected row, which includes unselected
        // rows between them.
        for (int row : rows)
            list.MarkPlayed(row, !list.Get(row)->played);
        if (!rows.empty()) {
            list.modified = true;
            UpdateRows(rows.front(), rows.back());
            if (list.OnListChanged)
                list.OnListChanged();
        }
        return true;
    }
    // With Ctrl too: Ctrl+A, taken above, is the only key that does not jump
    // (the window's shortcuts are taken before a key reaches the list).
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) {
        int start = NextSelected(-1);
        if (start < 0)
            start = ItemFocused();
        const int found = list.FindInitial(wchar_t(key), start);
        if (found >= 0)
            SelectOnly(found);
        return found >= 0;
    }
    return false;
}

// Flips the played mark when the point lies on a row's check box; false leaves the click to the
// caller. WndProc asks here before the control sees the click, so toggling a mark does not change
// the selection.
bool TZrPlayListView::ToggleMarkAt(int x, int y) {
    if (!checkBoxes)
        return false;
    LVHITTESTINFO hit = {};
    hit.pt = {x, y};
    const int row = ListView_HitTest(Handle(), &hit);
    // The control reports a point of a full row outside its icons and label
    // as on all of them.
    if (row < 0 || (hit.flags & LVHT_ONITEM) != LVHT_ONITEMSTATEICON)
        return false;
    list.MarkPlayed(row, !list.Get(row)->played);
    list.modified = true;
    UpdateRows(row, row);
    if (list.OnArranged)
        list.OnArranged();
    if (list.OnListChanged)
        list.OnListChanged();
    return true;
}

// Whether x lies on the title's text and not merely in its column: for a label from 20 to 200 with
// text 60 wide, x counts from 20 to 80. MouseDown uses this to tell a press that drags the row
// from one that starts selecting.
bool TZrPlayListView::OnTitleText(int row, int x) const {
    const ZrPlayListItem* entry = list.Get(row);
    if (!entry)
        return false;
    RECT label = {};
    label.left = LVIR_LABEL;
    if (!SendMessageW(Handle(), LVM_GETITEMRECT, WPARAM(row), LPARAM(&label)))
        return false;
    // The text as the row shows it.
    wchar_t text[1024] = {};
    ListView_GetItemText(Handle(), row, 0, text, 1024);
    HDC dc = GetDC(Handle());
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0)));
    SIZE size = {};
    GetTextExtentPoint32W(dc, text, ZrStrLen(text), &size);
    SelectObject(dc, old);
    ReleaseDC(Handle(), dc);
    return x >= label.left && x < label.right && x <= label.left + size.cx;
}

// Called after the control has handled the press, with rowWasSelected read before it. It starts as
// a selecting sweep and changes to a drag when the press was on a title or on chosen rows. Shift
// or Ctrl alone leaves the selection to the control; both together only call OnCalcSelected.
void TZrPlayListView::MouseDown(int x, int y, bool shift, bool ctrl, int row, bool rowWasSelected,
                                bool severalSelected) {
    tracking = true;
    pressY = y;
    pressRow = row;
    lastY = -1;
    if (shift && ctrl) {
        if (OnCalcSelected)
            OnCalcSelected();
        return;
    }
    if (shift || ctrl || row < 0)
        return;
    // A press on a title, or on rows already chosen, takes them along;
    // anywhere else on a row a drag selects.
    if ((!severalSelected && OnTitleText(row, x)) || rowWasSelected || severalSelected) {
        tracking = false;
        StartDrag();
    }
}

// Extends or shrinks the selection while the button is held. Moving away from the press selects
// the pointer's row and those toward the pressed one: press on 10, pointer on 13 selects 13, 12,
// 11 and 10. Coming back from 20 to 17 deselects 20, 19 and 18. No move touches more than five
// rows, so very quick sweeps can leave gaps.
void TZrPlayListView::MouseMove(int x, int y) {
    constexpr int MostRowsPerMove = 5;
    const int row = RowAt(x, y);
    if (row >= 0 && pressRow >= 0 && pressRow < list.Count()) {
        const bool away = lastY < 0 || std::abs(y - pressY) > std::abs(lastY - pressY) ||
                          (SelCount() <= 1 && Selected(row));
        const int towardPress = row > pressRow ? -1 : 1;
        if (away) {
            // The pointer's row and up to four toward the pressed one.
            for (int n = 0, each = row; n < MostRowsPerMove; ++n, each += towardPress) {
                SetSelected(each, true);
                if (each == pressRow)
                    break;
            }
            SetItemFocused(row);
        } else {
            // Back toward the press: the rows passed since the last move go.
            const int previous = RowAt(x, lastY);
            const int step = row > previous ? 1 : -1;
            for (int n = 0, each = previous; previous >= 0 && n < MostRowsPerMove && each != row;
                 ++n, each += step)
                SetSelected(each, false);
            SetItemFocused(row);
        }
    }
    lastY = y;
}

// Tracking ends before the capture is released, because the release sends WM_CAPTURECHANGED, whose
// handler would call this again.
void TZrPlayListView::MouseUp() {
    tracking = false;
    pressY = lastY = -1;
    pressRow = -1;
    if (GetCapture() == Handle() && !dragging)
        ReleaseCapture();
}

// A drag begins with the press itself; dragMoved stays false until the mouse moves, which is how
// the button's release tells a drop from a plain click.
void TZrPlayListView::StartDrag() {
    dragging = true;
    dragMoved = false;
    SetCapture(Handle());
}

// dropRow is changed before the old row is redrawn, since OnCustomDraw compares against it and
// would paint the old row highlighted again.
void TZrPlayListView::SetDropRow(int row) {
    if (row == dropRow)
        return;
    // Owner data keeps no drop highlight: the row is painted as one.
    const int old = dropRow;
    dropRow = row;
    if (old >= 0)
        UpdateRows(old, old);
    if (dropRow >= 0)
        UpdateRows(dropRow, dropRow);
}

// The row is looked up at a fixed x of 8, so only the pointer's height counts and a drag may stray
// sideways. Above the first row, or within one row height of the bottom edge, the scroll timer
// runs.
void TZrPlayListView::DragTo(int y) {
    dragMoved = true;
    RECT client = ClientRect();
    const RECT first = RowRect(TopItem());
    const int height = first.bottom - first.top;
    SetDropRow(RowAt(8, y));
    if (y < first.top || y > client.bottom - height)
        dragScroll.Start(DragScrollMs);
    else
        dragScroll.Stop();
}

// Scrolls while a drag is held at or beyond an edge, even when the mouse rests and sends no moves.
// It stops itself once the drag is over or the button is up; a pointer beside the list only pauses
// it.
void TZrPlayListView::ScrollTick(void* owner, UINT, ZrWindowTimer*, DWORD) {
    auto* self = static_cast<TZrPlayListView*>(owner);
    if (!self->dragging || GetKeyState(VK_LBUTTON) >= 0) {
        self->dragScroll.Stop();
        return;
    }
    POINT at;
    GetCursorPos(&at);
    ScreenToClient(self->Handle(), &at);
    RECT client = self->ClientRect();
    if (at.x < client.left || at.x > client.right)
        return;
    const RECT first = self->RowRect(self->TopItem());
    const int height = first.bottom - first.top;
    if (height <= 0)
        return;
    int by = 0;
    if (at.y < first.top)
        by = at.y - height - first.top;
    else if (at.y > client.bottom - height)
        by = -(client.bottom - height - at.y);
    if (by == 0)
        return;
    // The distance speeds the scroll up. In a client 400 high with rows of 20, a pointer at 450 is
    // 70 past the limit of 380, which is three whole rows, so the step becomes 210; at 390 it
    // stays 10.
    const int rows = std::abs(by / height);
    if (rows >= 3)
        by *= rows;
    self->SetDropRow(-1);
    ListView_Scroll(self->Handle(), 0, by);
}

// Ends a drag, moving the selection only when drop is set and the pointer is over a row. dragging
// is cleared before the capture is released: the release sends WM_CAPTURECHANGED, which would
// otherwise end the drag a second time as cancelled. The move comes last, when no drag state is
// left.
void TZrPlayListView::EndDrag(bool drop, int y) {
    if (!dragging)
        return;
    dragging = false;
    dragScroll.Stop();
    const int target = drop ? RowAt(8, y) : -1;
    SetDropRow(-1);
    if (GetCapture() == Handle())
        ReleaseCapture();
    if (target >= 0)
        MoveSelection(target);
}

// A play list is loaded as one; if that fails, or for any other path, the path is added as files.
void TZrPlayListView::DropPath(const wchar_t* path) {
    const ZrFileName item(path);
    if (ZrIsPlayListExt(item.GetExt()) && list.LoadList(item, true))
        return;
    ZrFileNameList files;
    files.AddPath(path);
    list.AddFiles(files, false);
}

// Widens a column whose caption would be cut; hidden columns stay hidden. With SM_CXEDGE at 2 the
// margins are 24 pixels, so a caption 50 wide needs a column of at least 74. The width set here is
// a plain number and not the size-to-header request, so WndProc does not lead back here.
void TZrPlayListView::KeepCaptionWhole(int column) {
    HWND header = ListView_GetHeader(Handle());
    if (!header || ColumnWidth(column) <= 0)
        return;
    wchar_t caption[64] = {};
    HDITEMW item = {};
    item.mask = HDI_TEXT;
    item.pszText = caption;
    item.cchTextMax = 64;
    if (!Header_GetItem(header, column, &item))
        return;
    HDC dc = GetDC(header);
    HGDIOBJ oldFont =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(header, WM_GETFONT, 0, 0)));
    SIZE size = {};
    GetTextExtentPoint32W(dc, caption, lstrlenW(caption), &size);
    SelectObject(dc, oldFont);
    ReleaseDC(header, dc);
    const int margins = 4 * 3 * GetSystemMetrics(SM_CXEDGE);
    if (ColumnWidth(column) < size.cx + margins)
        SetColumnWidth(column, size.cx + margins);
}

// Tells the info reader that the list is at work for as long as one of these messages is handled.
// A key press can cause a paint inside it, so the depth is counted and only the outermost message
// reports.
TZrPlayListView::ListBusyScope::ListBusyScope(TZrPlayListView& view, UINT message) : view(view) {
    switch (message) {
    case WM_PAINT:
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN: counted = view.info != nullptr; break;
    default: break;
    }
    if (counted && view.busyDepth++ == 0)
        view.info->SetListBusy(true);
}

// info is tested again because the reader may be gone by the time the message has been handled.
TZrPlayListView::ListBusyScope::~ListBusyScope() {
    if (counted && --view.busyDepth == 0 && view.info)
        view.info->SetListBusy(false);
}

LRESULT TZrPlayListView::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const ListBusyScope busy(*this, message);
    if (message == ZrFolderItemDropMessage()) {
        // A path the tree handed over; a number from another program is
        // neither read nor freed. Asked only, the list takes the path
        // without adding it.
        auto* path = reinterpret_cast<wchar_t*>(lParam);
        if (!ZrTakePostedBlock(path))
            return 0;
        if (wParam != ZrFolderItemDropAsk)
            DropPath(path);
        ZrFreePostedBlock(path);
        return 1;
    }
    // A column sized to its header, however asked (the first start's widths,
    // the column menu, restore defaults): under Wine the control measures
    // the caption without the margins its header draws it with, and the
    // caption came out cut. The column is at least the caption's text and
    // those margins.
    if (message == LVM_SETCOLUMNWIDTH &&
        static_cast<short>(LOWORD(lParam)) == LVSCW_AUTOSIZE_USEHEADER) {
        const LRESULT result = TListView::WndProc(message, wParam, lParam);
        KeepCaptionWhole(static_cast<int>(wParam));
        return result;
    }
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (KeyDown(WORD(wParam)))
            return 0;
        break;
    case WM_CHAR:
        // Letters, digits and the space bar were handled as keys.
        if (iswalnum(wchar_t(wParam)) || wParam == L' ')
            return 0;
        break;
    case WM_VSCROLL:
    case WM_MOUSEWHEEL: lastInput = timeGetTime(); break;
    case WM_LBUTTONDBLCLK:
        lastInput = timeGetTime();
        // A double click on a check box only toggles the mark.
        if (ToggleMarkAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)))
            return 0;
        break;
    case WM_LBUTTONDOWN: {
        lastInput = timeGetTime();
        const int x = GET_X_LPARAM(lParam);
        const int y = GET_Y_LPARAM(lParam);
        // A click on a check box only toggles the mark.
        if (ToggleMarkAt(x, y))
            return 0;
        // Whether the row was chosen before the control's own click; how
        // many are chosen after it (a press on one of several selected rows
        // keeps them until the button goes up).
        const int row = RowAt(x, y);
        // Must be read before the control handles the press, which changes both selection and
        // focus. The focused row counts as chosen too, so pressing it again drags it.
        const bool rowWasSelected = row >= 0 && (Selected(row) || ItemFocused() == row);
        const LRESULT result = TListView::WndProc(message, wParam, lParam);
        MouseDown(x, y, (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0, row, rowWasSelected,
                  SelCount() > 1);
        // Taken after the control's own handling, which may have changed the capture; with it,
        // moves and the button's release arrive even from outside the window.
        if (tracking && GetCapture() != Handle())
            SetCapture(Handle());
        return result;
    }
    case WM_MOUSEMOVE:
        if (dragging) {
            DragTo(GET_Y_LPARAM(lParam));
            return 0;
        }
        if (tracking) {
            // A move without the button held means its release was missed, so the sweep ends here.
            if (wParam & MK_LBUTTON)
                MouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            else
                MouseUp();
            return 0;  // the control starts no drag of its own
        }
        break;
    case WM_LBUTTONUP:
        if (dragging) {
            // Let go where it was pressed: a click, which the control finishes.
            const bool moved = dragMoved;
            EndDrag(moved, GET_Y_LPARAM(lParam));
            if (moved)
                return 0;
        }
        if (tracking)
            MouseUp();
        break;
    // Another window took the mouse: a drag is dropped without moving anything and a sweep ends,
    // as the button's release may not arrive here.
    case WM_CAPTURECHANGED:
        if (dragging && reinterpret_cast<HWND>(lParam) != Handle())
            EndDrag(false, 0);
        if (tracking && reinterpret_cast<HWND>(lParam) != Handle())
            MouseUp();
        break;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        LRESULT result = 0;
        // The header is a child of the list view, so its notifications arrive here; those
        // HeaderNotify does not use go on to the control.
        if (header && header->hwndFrom == ListView_GetHeader(Handle()) &&
            HeaderNotify(header, &result))
            return result;
        break;
    }
    default: break;
    }
    return TListView::WndProc(message, wParam, lParam);
}
