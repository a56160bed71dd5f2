// TZrPlayListView: the main window's play list, an owner-data list view over
// a ZrPlayList. Five columns (title, artist, length, kind, path), played
// marks as check boxes, the playing row's blinking image, the header's sort
// with its arrows, the keyboard (select all, delete, moving the selection
// with Alt, toggling marks, jumping by a title's first letter), dragging
// rows to move them with auto-scroll, and finding an entry. The list keeps
// the entries and their order; the view keeps the selection. Main thread only.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/play_list.h"
#include "app/play_list_view_info.h"
#include "base/threads/window_timer.h"
#include "ui/image_list.h"
#include "ui/list_view.h"
#include "ui/list_view_painter.h"
#include "ui/menu.h"

class TZrPlayListView : public TListView {
public:
    explicit TZrPlayListView(ZrPlayList& list);
    ~TZrPlayListView() override;
    TZrPlayListView(const TZrPlayListView&) = delete;
    TZrPlayListView& operator=(const TZrPlayListView&) = delete;

    bool Create(const TWindowArgs& args);

    // After the list changed: the row count, the check boxes of the played
    // marks mode, the list's selected row, and a repaint.
    void Refresh();
    // The header: a column's sort cycles unsorted, ascending, descending; a
    // negative column restores the list's own order.
    void ColumnClick(int column);
    void UpdateColumnCaptions();
    // Selects the next entry (after the selected one, wrapping) whose path,
    // title, artist or kind holds the text; false when none.
    bool Find(const wchar_t* text);
    // Selects and focuses one row, keeping an eighth of a page around it
    // (when scroll: otherwise the list stays where it is).
    void SelectOnly(int index, bool scroll = true);
    void DeleteSelected();
    // The played marks of the selected rows set or cleared; fires OnArranged,
    // then OnListChanged.
    void SetPlayedOfSelected(bool played);
    // Moves the selected rows to the target row; false when nothing changed.
    bool MoveSelection(int target);
    std::vector<int> Selection() const;
    void SetSelection(const std::vector<int>& rows);
    // The paths of the selected rows; their number.
    int GetSelectedFiles(ZrFileNameList* files) const;
    // The playing row's image blinks while a song plays.
    void StartBlinking();
    void StopBlinking();
    // Nested: redraw is off while the depth is above 0.
    void BeginUpdate();
    void EndUpdate();
    // Entries whose titles, artists and companions are still to be read
    // (queued or being read on the worker thread).
    int InfoPending() const { return info ? info->Pending() : 0; }

    // The row a drag of rows would drop on; -1 when none.
    int DropRow() const { return dropRow; }

    // The row icons (companion kinds, then the two frames of the playing
    // row); null keeps the view's own.
    void SetImageList(HIMAGELIST list);
    // The list look: font face and size (an empty face keeps the font), text
    // and back colours, the selected rows' text and back colours.
    void SetListStyle(const wchar_t* face, int size, TColor text, TColor back, TColor selectedText,
                      TColor selectedBack);
    // Where Refresh takes the row icons from (they are made again when the
    // look changes).
    std::function<HIMAGELIST()> ImageSource;

    // Column 4 shortens paths to its width.
    bool compactPaths = true;
    // Lengths computed in the background: 0 none, 1 the rows shown, 2 all
    // (kept for the menu; the lengths are computed by the length job).
    int backgroundMode = 0;
    // Columns in their natural order, each fitted to its header; compact paths.
    void RestoreColumnDefaults();
    // The column menu (the header's right click, the list menu's column
    // item): each column checked while shown (a click hides it or shows it
    // fitted to its header), compact paths, restore defaults.
    void BuildColumnMenu(TMenuItem* menu);
    // A double click on the header divider after a column: fitted to its
    // header and texts; the title column to the widest title shown.
    void FitColumn(int column);

    // The time (timeGetTime) of the latest key, mouse press or scroll in
    // the list.
    DWORD lastInput = 0;
    // Shift+Ctrl and a press in the list: the lengths of the selected rows
    // are read again.
    std::function<void()> OnCalcSelected;

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The reader is told while a message scrolls or paints the list (a
    // page is painted inside its scroll: nested).
    class ListBusyScope {
    public:
        ListBusyScope(TZrPlayListView& view, UINT message);
        ~ListBusyScope();
        ListBusyScope(const ListBusyScope&) = delete;
        ListBusyScope& operator=(const ListBusyScope&) = delete;

    private:
        TZrPlayListView& view;
        bool counted = false;
    };
    bool KeyDown(WORD key);
    // A column sized to its header made wide enough for its whole caption.
    void KeepCaptionWhole(int column);
    bool ToggleMarkAt(int x, int y);
    // A left press (the control has done its own click): starts moving the
    // rows, or tracks the pointer to select rows by dragging.
    void MouseDown(int x, int y, bool shift, bool ctrl, int row, bool rowWasSelected,
                   bool severalSelected);
    // With the button held: selects the rows from the pressed one to the
    // pointer's, or deselects those passed on the way back.
    void MouseMove(int x, int y);
    void MouseUp();
    // The press lies on the title's text of its row.
    bool OnTitleText(int row, int x) const;
    void StartDrag();
    void DragTo(int y);
    void EndDrag(bool drop, int y);
    void SetDropRow(int row);
    void MakeImages();
    // Queues entries without information while few are outstanding.
    void RequestInfo();
    void ApplyInfo(std::vector<ZrPlayListInfoReader::Result>& results);
    static void BlinkTick(void* owner, UINT, ZrWindowTimer*, DWORD);
    static void ScrollTick(void* owner, UINT, ZrWindowTimer*, DWORD);
    bool HeaderNotify(NMHDR* header, LRESULT* result);
    // A folder-tree node dropped here: a list file is appended, anything
    // else added.
    void DropPath(const wchar_t* path);
    HDC MeasureDC();

    ZrPlayList& list;
    TImageList images;
    ZrListViewPainter painter;
    TFont lookFont;
    ZrWindowTimer blink;
    ZrWindowTimer dragScroll;
    HFONT boldFont = nullptr;
    HDC measureDC = nullptr;           // where the path column's texts are measured, made once
    HIMAGELIST shownImages = nullptr;  // the row icons given, else null
    std::unique_ptr<ZrPlayListInfoReader> info;
    TPopupMenu columnMenu;   // the header's
    int infoCursor = 0;      // where the next scan for entries without information starts
    uint32_t infoSorts = 0;  // the list's sorts when the scan last went on
    int playingImage = 6;    // 6 or 7 while blinking
    int shownSelected = -1;
    int dropRow = -1;
    int updateDepth = 0;
    int busyDepth = 0;                                // ListBusyScope
    uint8_t shownSort[ZrPlayList::ColumnCount] = {};  // the sort states the captions show
    bool checkBoxes = false;
    bool dragging = false;
    bool dragMoved = false;  // the rows being moved went over the list
    // Selecting by dragging: the press's height and row, the pointer's last
    // height (-1 before the first move).
    bool tracking = false;
    int pressY = -1;
    int pressRow = -1;
    int lastY = -1;
};
