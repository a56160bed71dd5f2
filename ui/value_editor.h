#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/custom_control.h"

// One row of the value editor: a key, its value and how the value is edited.
struct TValueRow {
    std::wstring key;
    std::wstring value;
    // What the key column shows; empty shows the key.
    std::wstring keyText;
    // The choices of the drop-down list; none edits the text in a plain field.
    std::vector<std::wstring> pickList;
    // A "..." button beside the value: OnEllipsis (also Ctrl+Enter).
    bool ellipsis = false;
    bool readOnly = false;
    // The owner's.
    intptr_t tag = 0;
    // The row's own height in pixels, set when the user sizes it; 0 takes
    // the editor's row height.
    int height = 0;
};

struct TValueEditorArgs : TWindowArgs {
    std::wstring keyTitle = L"Key";
    std::wstring valueTitle = L"Value";
    int keyColumnWidth = 120;
    int rowHeight = 20;
    // Rows the opened drop-down list shows.
    int dropDownRows = 12;
};

// A two-column grid of keys and values under a title row. The current value
// cell is edited in place: a drop-down list with free text for a row with
// choices, a text field otherwise, read-only rows as text, and a "..." button
// beside rows that have an action. The user sizes the key column by dragging
// the line between the columns, and a row by dragging its bottom line in the
// key column; a value too long for its row wraps when the row has room for
// more than one line. Row indexes count data rows from 0; -1 is the title row.
class TValueEditor : public TCustomControl {
public:
    TValueEditor();
    ~TValueEditor() override;

    bool Create(const TValueEditorArgs& args);

    // Leaves the grid without rows (no events).
    void Clear();
    int AddRow(const TValueRow& row);
    int RowCount() const { return int(rows.size()); }
    const TValueRow& Row(int index) const { return rows[size_t(index)]; }
    // The first row of the key, or -1.
    int FindRow(const std::wstring& key) const;
    const std::wstring& Value(int index) const { return rows[size_t(index)].value; }
    // Sets the text (and the in-place editor's, which Escape then goes back
    // to) without OnValueChange.
    void SetValue(int index, const std::wstring& value);

    int KeyColumnWidth() const { return keyWidth; }
    void SetKeyColumnWidth(int width);
    // The height of the title row and of every row the user did not size.
    int RowHeight() const { return rowHeight; }
    void SetRowHeight(int height);
    // The height of a data row.
    int HeightOf(int row) const;
    // The width of a text in the grid's font.
    int TextWidth(const std::wstring& text) const;

    // The current row (-1 for none or the title row) and column (0 key, 1 value).
    int CurrentRow() const { return currentRow; }
    int CurrentColumn() const { return currentColumn; }
    // Moves the current cell (asking OnSelectCell); false when refused.
    bool SelectCell(int row, int column);
    // The in-place editor's window (the text field of a drop-down list), or null.
    HWND InplaceEditor() const;
    // Makes the current cell's in-place editor now, the first row's value
    // cell when no cell is current (as the grid's own cursor, without
    // OnSelectCell), leaving the focus where it is: the row shows how it is
    // edited before the user comes to the grid.
    void PrimeEditor();
    // The rectangle of a cell in client coordinates (row -1: the title).
    RECT CellRect(int row, int column) const;
    // The row at a client point, -1 for the title, -2 below the last row.
    int RowAt(int y) const;
    // Stops or restarts painting; a restart repaints.
    void SetRedraw(bool on);

    // The current cell is about to become (row, column): false keeps it.
    std::function<bool(int row, int column)> OnSelectCell;
    // The user changed the current row's value (typing or picking).
    std::function<void(int row)> OnValueChange;
    // The user leaves an edited cell: the text may be replaced.
    std::function<void(int row, std::wstring& text)> OnValidate;
    // The "..." of the row was clicked, or Ctrl+Enter was pressed in it.
    std::function<void(int row)> OnEllipsis;
    // A double click on a key cell.
    std::function<void(int row)> OnKeyDoubleClick;
    // The left button went down in a key cell, x from the cell's left edge.
    std::function<void(int row, int x, const RECT& cell)> OnKeyMouseDown;
    // What a value cell shows for its value; unset shows the value.
    std::function<std::wstring(int row)> OnDisplayValue;
    // Draws over a key cell after its text.
    std::function<void(int row, HDC dc, const RECT& cell, bool focused)> OnDrawKeyCell;
    // Enter (without Ctrl) in the grid or its editor.
    std::function<void()> OnReturn;

protected:
    void Paint(HDC dc, const RECT& dirty) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnResized() override;

private:
    static LRESULT CALLBACK EditorKeys(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR data);
    HFONT GridFont() const;
    // The height of a line of text in the grid's font.
    int LineHeight() const;
    void ShowEditor();
    void HideEditor();
    void PlaceEditor();
    // Ends editing the current cell: the validated text goes back into it.
    void CommitEditor();
    void EditorTextChanged();
    bool EditorKey(WPARAM key);
    void ScrollTo(int top);
    void MakeVisible(int row);
    int VisibleRows() const;
    // The first row that the last rows fill the grid from.
    int LastTopRow() const;
    void UpdateScrollBar();
    // What a press at a client point would size: the key column, a row, or nothing.
    enum class Sizing {
        none,
        column,
        row
    };
    Sizing SizingAt(int x, int y, int* row) const;

    std::vector<TValueRow> rows;
    std::wstring keyTitle, valueTitle;
    int keyWidth = 120;
    int rowHeight = 20;
    int dropDownRows = 12;
    int topRow = 0;
    int currentRow = -1;
    int currentColumn = 1;
    bool redraw = true;
    // Set while the editor's text is set by the grid, not the user.
    bool settingEditor = false;
    HWND editor = nullptr;  // a COMBOBOX or an EDIT
    HWND editorText = nullptr;
    HWND ellipsisButton = nullptr;
    int editorRow = -1;
    std::wstring startValue;
    // A drag of the column line or of a row's bottom line in progress.
    Sizing sizing = Sizing::none;
    int sizedRow = -1;
    int sizingStart = 0;
    int sizingStartSize = 0;
};
