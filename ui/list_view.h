#pragma once
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/window.h"

class TImageList;
class TPopupMenu;

struct TListColumn {
    std::wstring caption;
    int width = 100;
    int format = LVCFMT_LEFT;
};

struct TListViewArgs : TWindowArgs {
    std::vector<TListColumn> columns;
    // Rows are not stored in the control: their count is set and their texts
    // are asked for through OnData when they are shown.
    bool ownerData = true;
    bool multiSelect = true;
    bool rowSelect = true;
    bool gridLines = false;
    bool showColumnHeaders = true;
    // Columns may be dragged into another order.
    bool headerDragDrop = false;
    bool checkBoxes = false;
};

// A list view in report mode. With owner data the rows live with the owner:
// OnData writes the text of a cell into the control's own buffer (nothing is
// allocated per row shown) and OnDataStateImage gives a row's state image.
class TListView : public TWindow {
public:
    bool Create(const TListViewArgs& args);

    // Owner data: the number of rows (the view keeps its scroll position
    // when it can).
    void SetRowCount(int count);
    // Owner data: the number of rows after rows were added at the end. Only
    // the new rows that come into view are drawn (and the scroll bar), not
    // the rows already shown.
    void GrowRowCount(int count);
    int RowCount() const;
    // Rows stored in the control (without owner data): the index of the new row.
    int AddRow(const std::vector<std::wstring>& cells);
    void Clear();
    // Redraws the rows from first to last (they changed in the owner's data).
    void UpdateRows(int first, int last);

    int ColumnCount() const;
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    // The display order of the columns (indexes of the columns, left to right).
    std::vector<int> ColumnOrder() const;
    void SetColumnOrder(const std::vector<int>& order);
    void SetColumnCaption(int column, const std::wstring& caption);

    // -1 when no row is focused.
    int ItemFocused() const;
    void SetItemFocused(int row);
    bool Selected(int row) const;
    void SetSelected(int row, bool value);
    void SelectAll(bool value);
    int SelCount() const;
    // The selected rows in order; NextSelected(-1) is the first, -1 after the last.
    int NextSelected(int after) const;
    int TopItem() const;
    // Scrolls so that the row is the top one (as far as the list allows).
    void SetTopItem(int row);
    void MakeVisible(int row);
    // The number of rows that fit in the view.
    int VisibleRowCount() const;
    // The row under a client point; -1 when none.
    int RowAt(int x, int y) const;
    RECT RowRect(int row) const;

    void SetSmallImages(TImageList* images);
    void SetStateImages(TImageList* images);
    // Owner data: the text of a cell into buffer (size units, terminated).
    std::function<void(int row, int column, wchar_t* buffer, int size)> OnData;
    // Owner data: the 1-based state image of a row, 0 for none.
    std::function<int(int row)> OnDataStateImage;
    // Owner data: the image of a row in the small image list, -1 for none.
    std::function<int(int row)> OnDataImage;
    // Owner data: the first row from start whose text begins with text; -1 when none.
    std::function<int(const wchar_t* text, int start)> OnDataFind;
    // The selection or focus changed.
    std::function<void()> OnSelectItem;
    std::function<void(int row)> OnDblClick;
    std::function<void(int column)> OnColumnClick;
    // A row dragged with the left button (the row under the mouse).
    std::function<void(int row)> OnStartDrag;
    // A key went down in the view: true when handled.
    std::function<bool(WORD key)> OnKeyDown;
    // NM_CUSTOMDRAW: answers *result; false leaves the default.
    std::function<bool(NMLVCUSTOMDRAW* draw, LRESULT* result)> OnCustomDraw;
    // The column widths or order changed through the header.
    std::function<void()> OnColumnsChanged;

protected:
    POINT ContextMenuPoint() const override;
    bool OnNotify(NMHDR* header, LRESULT* result) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // What a user sees chosen: how many rows, the first one, the focused one.
    struct SelectionSummary {
        int count;
        int first;
        int focused;
        bool operator!=(const SelectionSummary& other) const {
            return count != other.count || first != other.first || focused != other.focused;
        }
    };
    SelectionSummary Summary() const;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // Clears a big selection as a whole before a press or a key after which
    // the control leaves one row chosen.
    void ClearBigSelectionBefore(UINT message, WPARAM wParam, LPARAM lParam);
    // Follows a plain press on a chosen row of a big selection until the
    // button goes up; when the control finds it a click on that row, the
    // selection is cleared as a whole before the control leaves the row
    // alone chosen.
    void FollowBigSelectionPress(UINT message, WPARAM wParam, LPARAM lParam);
    void ClearBigSelectionOnClick(int row);
    // Gives the control the count with the window not drawable (shown only).
    void CountWithoutDrawing(int count);

    bool ownerData = true;
    bool hidingForCount = false;  // GrowRowCount takes the window's visible style away
    // The chosen row of a big selection under a plain press, while the
    // pointer stays on it; -1 otherwise.
    int pressedChosenRow = -1;
};
