/*
 * Drives a value editor inside a real, shown form by sending it mouse and keyboard messages, then
 * checks the grid's state, the field it opens over a value and the callbacks it makes. The fixture
 * builds the same rows for each test, so the tests name them by index: 0 is the pick list, 1 the
 * free text, 2 the action and 3 the read-only row. Input goes out with SendMessage, so the grid
 * has handled it when the call returns, and Settle then dispatches whatever that handling posted.
 * Reports of OnValueChange gather in one list that the tests compare with the edits they made.
 */
#include <gtest/gtest.h>
#include <windowsx.h>

#include <string>
#include <vector>

#include "tests/ui/ui_test_support.h"
#include "ui/screenshot.h"
#include "ui/value_editor.h"

namespace {

// A shown form with a value editor of four rows: a pick list, free text, an
// action behind "..." and a read-only row.
class ValueEditorTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        TFormArgs formArgs;
        formArgs.className = L"TFrmValueEditor";
        formArgs.caption = L"Value editor";
        formArgs.clientWidth = 420;
        formArgs.clientHeight = 200;
        ASSERT_TRUE(form.Create(formArgs));
        TValueEditorArgs args;
        args.parent = &form;
        args.align = alClient;
        ASSERT_TRUE(grid.Create(args));
        TValueRow pick;
        pick.key = L"Rate";
        pick.keyText = L"Sample rate";
        pick.value = L"44100";
        pick.pickList = {L"44100", L"48000", L"96000"};
        grid.AddRow(pick);
        TValueRow text;
        text.key = L"Name";
        text.value = L"abc";
        grid.AddRow(text);
        TValueRow action;
        action.key = L"Action";
        action.value = L"Click '...'";
        action.ellipsis = true;
        grid.AddRow(action);
        TValueRow fixed;
        fixed.key = L"Path";
        fixed.value = L"C:\\fixed";
        fixed.readOnly = true;
        grid.AddRow(fixed);
        // Hooked up after the rows are in, so that nothing the filling might report counts as a
        // change.
        grid.OnValueChange = [this](int row) { changes.push_back(row); };
        form.Show();
        Settle();
    }

    // A real left click in the middle of a cell.
    void Click(int row, int column, UINT message = WM_LBUTTONDOWN) {
        // Asked anew for each click, so a cell that was resized or scrolled is hit where it lies
        // now.
        RECT cell = grid.CellRect(row, column);
        const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
        SendMessageW(grid.Handle(), message, MK_LBUTTON, at);
        // A double-click message goes out alone, without a button-up; a test that wants the whole
        // gesture makes a plain Click first.
        if (message == WM_LBUTTONDOWN)
            SendMessageW(grid.Handle(), WM_LBUTTONUP, 0, at);
        Settle();
    }

    // The key goes straight to the window procedure, past the message loop's translation, so no
    // WM_CHAR follows it. The key-up's lParam has bits 30 and 31 set, as for a key that was down
    // and is now let go.
    void Key(HWND window, WORD key) {
        SendMessageW(window, WM_KEYDOWN, key, 1);
        SendMessageW(window, WM_KEYUP, key, 0xC0000001);
        Settle();
    }

    void Type(HWND window, const std::wstring& text) {
        for (wchar_t c : text)
            SendMessageW(window, WM_CHAR, c, 1);
        Settle();
    }

    // Declared before the grid, which has it as parent: members are destroyed in reverse order, so
    // the form outlives the grid.
    TForm form;
    TValueEditor grid;
    // The row of each OnValueChange report, in order and with repeats: three letters typed into
    // row 1 give {1, 1, 1}.
    std::vector<int> changes;
};

TEST_F(ValueEditorTest, TypingInAValueCellChangesTheRowAndLeavingValidatesIt) {
    // Upper case makes the moment of validation visible: the row must still hold "xyz" while
    // typing goes on, and "XYZ" only once the row is left.
    grid.OnValidate = [](int, std::wstring& text) {
        for (wchar_t& c : text)
            c = towupper(c);
    };
    Click(1, 1);
    ASSERT_EQ(grid.CurrentRow(), 1);
    HWND edit = grid.InplaceEditor();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetFocus(), edit);
    Type(edit, L"xyz");
    EXPECT_EQ(grid.Value(1), L"xyz");
    EXPECT_EQ(changes, std::vector<int>({1, 1, 1}));
    // Down in the field leaves the row: the validated text goes back in.
    Key(edit, VK_DOWN);
    EXPECT_EQ(grid.CurrentRow(), 2);
    EXPECT_EQ(grid.Value(1), L"XYZ");
    // Still the three reports of typing: putting the validated text back is not reported as a
    // change.
    EXPECT_EQ(changes.size(), 3u);
}

TEST_F(ValueEditorTest, EscapeInTheFieldGoesBackToTheValueItsEditingBeganWith) {
    Click(1, 1);
    HWND edit = grid.InplaceEditor();
    ASSERT_NE(edit, nullptr);
    Type(edit, L"q");  // the whole text was selected
    ASSERT_EQ(grid.Value(1), L"q");
    grid.SetValue(1, L"abc");  // the owner takes the change back
    Type(edit, L"r");
    Key(edit, VK_ESCAPE);
    // Field and row are checked apart, as one could go back while the other kept the typed letter.
    wchar_t shown[32] = {};
    GetWindowTextW(edit, shown, 32);
    EXPECT_STREQ(shown, L"abc");
    EXPECT_EQ(grid.Value(1), L"abc");
}

TEST_F(ValueEditorTest, APickFromTheListBecomesTheValue) {
    Click(0, 1);
    HWND edit = grid.InplaceEditor();
    ASSERT_NE(edit, nullptr);
    // In a pick-list row the in-place editor is the edit inside a combo box, so its parent is the
    // combo and not the grid itself.
    HWND combo = GetParent(edit);
    ASSERT_NE(combo, grid.Handle());
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    Settle();
    // In the opened list Down picks the next entry, Enter closes the list.
    Key(edit, VK_DOWN);
    // The value starts as the first entry, 44100, so one Down reaches 48000. The row has to take
    // it while the list is still open, before Enter.
    EXPECT_TRUE(PumpUntil([&] { return grid.Value(0) == L"48000"; }));
    Key(edit, VK_RETURN);
    EXPECT_EQ(grid.Value(0), L"48000");
    EXPECT_FALSE(changes.empty());
    // How many reports a pick makes is left open; only the last one's row is fixed.
    EXPECT_EQ(changes.back(), 0);
}

// The field of a value being edited shows its text whole, in rows of the
// default height and in rows only as tall as the text (a list font's rows),
// for a pick list and for free text.
TEST_F(ValueEditorTest, TheEditedValueIsSeenWholeInRowsAsTallAsTheirText) {
    // The height of a line in the grid's font (its fields take it).
    Click(1, 1);
    ASSERT_NE(grid.InplaceEditor(), nullptr);
    HDC dc = GetDC(grid.Handle());
    // The metrics are those of the font selected into the DC, so the field's own font goes in
    // first, and the old one returns before the DC is released.
    HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageW(grid.InplaceEditor(), WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(grid.Handle(), dc);
    const int line = metrics.tmHeight;
    // Back to the key cell, which has no field, so that the heights change with no editor open.
    Click(1, 0);
    const int heights[] = {grid.RowHeight(), line + 2};
    for (int height : heights) {
        grid.SetRowHeight(height);
        for (int row : {0, 1}) {
            Click(row, 1);
            HWND field = grid.InplaceEditor();
            ASSERT_NE(field, nullptr);
            RECT client = {};
            GetClientRect(field, &client);
            EXPECT_GE(client.bottom, line) << "row " << row << ", rows " << height << " px high";
            // From its first letter.
            const LRESULT first =
                SendMessageW(field, EM_CHARFROMPOS, 0, MAKELPARAM(2, client.bottom / 2));
            // The low word is the index of the character at the point. Two pixels from the left
            // edge it must be 0; a field scrolled sideways would give a later one.
            EXPECT_EQ(LOWORD(first), 0) << "row " << row << ", rows " << height << " px high";
            Click(row, 0);
        }
    }
}

TEST_F(ValueEditorTest, ReadOnlyAndActionRowsKeepTheirValue) {
    int actions = 0;
    grid.OnEllipsis = [&](int row) {
        EXPECT_EQ(row, 2);
        ++actions;
    };
    // Both rows do open a field; it is the letters typed there that must not reach the value.
    for (int row : {2, 3}) {
        Click(row, 1);
        HWND edit = grid.InplaceEditor();
        ASSERT_NE(edit, nullptr) << row;
        Type(edit, L"zz");
        EXPECT_EQ(grid.Value(row), grid.Row(row).value) << row;
    }
    EXPECT_EQ(grid.Value(2), L"Click '...'");
    EXPECT_EQ(grid.Value(3), L"C:\\fixed");
    EXPECT_TRUE(changes.empty());

    // The "..." button and Ctrl+Enter both run the action.
    Click(2, 1);
    HWND button = FindWindowExW(grid.Handle(), nullptr, L"Button", L"...");
    ASSERT_NE(button, nullptr);
    SendMessageW(button, BM_CLICK, 0, 0);
    Settle();
    EXPECT_EQ(actions, 1);
    BYTE keys[256];
    GetKeyboardState(keys);
    // A sent WM_KEYDOWN says nothing of Ctrl, so the key is marked as down (0x80) in the thread's
    // key state, and cleared afterwards so that later keys come without it.
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    Key(grid.InplaceEditor(), VK_RETURN);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(actions, 2);
}

TEST_F(ValueEditorTest, KeyCellMouseAndKeysReachTheOwner) {
    std::vector<std::string> seen;
    grid.OnKeyMouseDown = [&](int row, int x, const RECT& cell) {
        EXPECT_GT(x, cell.left);
        EXPECT_LT(x, cell.right);
        seen.push_back("down " + std::to_string(row));
    };
    grid.OnKeyDoubleClick = [&](int row) { seen.push_back("double " + std::to_string(row)); };
    grid.OnReturn = [&] { seen.push_back("return"); };
    Click(1, 0);
    EXPECT_EQ(grid.CurrentRow(), 1);
    EXPECT_EQ(grid.CurrentColumn(), 0);
    // A key cell can be current, but no field opens on it.
    EXPECT_EQ(grid.InplaceEditor(), nullptr);
    Click(1, 0, WM_LBUTTONDBLCLK);
    Key(grid.Handle(), VK_RETURN);
    EXPECT_EQ(seen, std::vector<std::string>({"down 1", "double 1", "return"}));

    // Moving is asked first: a refusal keeps the current cell.
    struct Case {
        // The key, OnSelectCell's answer, and the cell expected afterwards. Each case starts where
        // the one before ended: from (1, 0) Down gives row 2, the refused Up stays there, End goes
        // to row 3, Home to row 0, Right to column 1, and the refused Left stays. Reordering the
        // cases changes the expected cells.
        WORD key;
        bool allowed;
        int row;
        int column;
    } cases[] = {
        {VK_DOWN, true, 2, 0}, {VK_UP, false, 2, 0},   {VK_END, true, 3, 0},
        {VK_HOME, true, 0, 0}, {VK_RIGHT, true, 0, 1}, {VK_LEFT, false, 0, 1},
    };
    for (const Case& c : cases) {
        grid.OnSelectCell = [&](int, int) { return c.allowed; };
        // A value cell's field can take the focus, so the grid gets it back before each key.
        SetFocus(grid.Handle());
        Key(grid.Handle(), c.key);
        EXPECT_EQ(grid.CurrentRow(), c.row) << c.key;
        EXPECT_EQ(grid.CurrentColumn(), c.column) << c.key;
    }
}

TEST_F(ValueEditorTest, TheGridShowsTheOwnersTextsAndScrollsToTheCurrentRow) {
    grid.OnDisplayValue = [this](int row) { return L"<" + grid.Value(row) + L">"; };
    int drawn = 0;
    grid.OnDrawKeyCell = [&](int, HDC, const RECT&, bool) { ++drawn; };
    for (int i = 0; i < 30; ++i) {
        TValueRow row;
        row.key = L"Extra" + std::to_wstring(i);
        row.value = std::to_wstring(i);
        grid.AddRow(row);
    }
    grid.SetKeyColumnWidth(grid.TextWidth(L"Sample rate") + 8);
    grid.Repaint();
    // Only that the callback ran is checked; the number of calls depends on how many rows are in
    // view and how often they are painted.
    EXPECT_GT(drawn, 0);
    // Four rows of the fixture come first, so Extra29 has index 4 + 29 = 33.
    EXPECT_EQ(grid.FindRow(L"Extra29"), 33);
    ASSERT_TRUE(grid.SelectCell(33, 1));
    RECT last = grid.CellRect(33, 1);
    RECT client = grid.ClientRect();
    // The selected row must have scrolled wholly into view: at least one row height below the top
    // and not past the client area's bottom.
    EXPECT_GE(last.top, grid.RowHeight());
    EXPECT_LE(last.bottom, client.bottom);
    EXPECT_EQ(grid.RowAt((last.top + last.bottom) / 2), 33);
    ASSERT_TRUE(grid.SelectCell(0, 1));
    grid.Repaint();
    const std::wstring path = ArtifactsFolder() + L"\\value_editor.png";
    EXPECT_TRUE(ZrSaveWindowPng(form.Handle(), path.c_str()));
}

TEST_F(ValueEditorTest, DraggingTheColumnLineOrARowsBottomLineSizesThem) {
    // A drag as the mouse makes it: press on the line, move, release.
    auto drag = [this](int x, int y, int dx, int dy) {
        SendMessageW(grid.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageW(grid.Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + dx, y + dy));
        SendMessageW(grid.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(x + dx, y + dy));
        Settle();
    };
    const int width = grid.KeyColumnWidth();
    const int height = grid.RowHeight();
    // The cursor tells where a line can be taken.
    auto cursorAt = [this](int x, int y) {
        POINT at = {x, y};
        ClientToScreen(grid.Handle(), &at);
        // WM_SETCURSOR carries no coordinates, so the real pointer has to stand at the point asked
        // about.
        SetCursorPos(at.x, at.y);
        // Starts from the arrow, so a sizing cursor left by an earlier probe can't pass for this
        // one's answer.
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        SendMessageW(grid.Handle(), WM_SETCURSOR, WPARAM(grid.Handle()),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return GetCursor();
    };
    const RECT name = grid.CellRect(1, 0);
    EXPECT_EQ(cursorAt(width - 1, name.top + 5), LoadCursorW(nullptr, IDC_SIZEWE));
    EXPECT_EQ(cursorAt(10, name.bottom - 1), LoadCursorW(nullptr, IDC_SIZENS));
    // The same height in the value column: a row's bottom line can be taken only in the key
    // column.
    EXPECT_NE(cursorAt(width + 30, name.bottom - 1), LoadCursorW(nullptr, IDC_SIZENS));

    drag(width - 1, name.top + 5, 60, 0);
    EXPECT_EQ(grid.KeyColumnWidth(), width + 60);
    EXPECT_EQ(grid.CellRect(0, 1).left, width + 60);

    // The row under the dragged line grows alone; the rows below move down.
    const RECT below = grid.CellRect(2, 1);
    drag(10, name.bottom - 1, 0, 25);
    EXPECT_EQ(grid.HeightOf(1), height + 25);
    EXPECT_EQ(grid.HeightOf(0), height);
    EXPECT_EQ(grid.CellRect(2, 1).top, below.top + 25);
    // Ten pixels below the old bottom line lay outside row 1 before; grown by 25, the row now
    // covers that point.
    EXPECT_EQ(grid.RowAt(name.bottom + 10), 1);
    EXPECT_EQ(grid.RowAt(below.top + 25 + 2), 2);
    EXPECT_EQ(grid.CurrentRow(), -1) << "sizing selects nothing";
    // A click in the grown row's value cell edits it there.
    Click(1, 1);
    ASSERT_NE(grid.InplaceEditor(), nullptr);
    RECT field = {};
    GetWindowRect(grid.InplaceEditor(), &field);
    // Passing two points converts the whole rectangle, from screen to grid coordinates, so it can
    // be compared with CellRect.
    MapWindowPoints(nullptr, grid.Handle(), reinterpret_cast<POINT*>(&field), 2);
    EXPECT_EQ(field.top, grid.CellRect(1, 1).top);
}

}  // namespace
