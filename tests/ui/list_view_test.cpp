#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cstdlib>
#include <cwchar>
#include <new>
#include <set>
#include <vector>

#include "tests/ui/ui_test_support.h"
#include "ui/image_list.h"
#include "ui/list_view.h"
#include "ui/menu.h"

// Counts the allocations of this program while counting is on. The
// replacements pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<bool> countAllocations{false};
std::atomic<long> allocations{0};
}  // namespace

void* operator new(size_t size) {
    if (countAllocations)
        ++allocations;
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, size_t) noexcept {
    std::free(block);
}

namespace {

constexpr int kRows = 1000000;

// Counts the messages a list view's header gets while it lives or until Stop.
class HeaderMessages {
public:
    explicit HeaderMessages(HWND list) : header(ListView_GetHeader(list)) {
        subclassed = SetWindowSubclass(header, &Count, 1, reinterpret_cast<DWORD_PTR>(&count));
    }
    ~HeaderMessages() { Stop(); }
    bool Counting() const { return subclassed; }
    void Stop() {
        if (subclassed)
            RemoveWindowSubclass(header, &Count, 1);
        subclassed = false;
    }

    long count = 0;

private:
    static LRESULT CALLBACK Count(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR count) {
        ++*reinterpret_cast<long*>(count);
        return DefSubclassProc(window, message, wParam, lParam);
    }

    HWND header;
    bool subclassed = false;
};

class ListViewTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        form.SetClientSize(420, 320);
        TListViewArgs args;
        args.parent = &form;
        args.align = alClient;
        args.headerDragDrop = true;
        args.columns = {
            {L"#", 80}, {L"\u30bf\u30a4\u30c8\u30eb", 200}, {L"Time", 60, LVCFMT_RIGHT}};
        ASSERT_TRUE(list.Create(args));
        list.OnData = [this](int row, int column, wchar_t* buffer, int size) {
            asked.push_back(row);
            swprintf(buffer, size_t(size), L"%d:%d", row, column);
        };
        list.SetRowCount(kRows);
    }
    TListView list;
    std::vector<int> asked;
};

TEST_F(ListViewTest, MillionOwnerDataRowsPaintAndScrollWithoutPerRowAllocation) {
    EXPECT_EQ(list.RowCount(), kRows);
    form.Show();
    asked.clear();
    allocations = 0;
    countAllocations = true;
    list.Repaint();
    countAllocations = false;
    int page = list.VisibleRowCount();
    ASSERT_GT(page, 5);
    std::set<int> firstPage(asked.begin(), asked.end());
    EXPECT_TRUE(firstPage.count(0));
    EXPECT_TRUE(firstPage.count(page - 1));
    EXPECT_FALSE(firstPage.count(page + 5));
    long paintAllocations = allocations;

    asked.clear();
    allocations = 0;
    countAllocations = true;
    SendMessageW(list.Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
    list.Update();
    countAllocations = false;
    EXPECT_EQ(list.TopItem(), page);
    std::set<int> secondPage(asked.begin(), asked.end());
    EXPECT_TRUE(secondPage.count(page));
    EXPECT_TRUE(secondPage.count(2 * page - 1));
    std::cout << "rows asked: " << firstPage.size() << " and " << secondPage.size()
              << ", allocations: " << paintAllocations << " and " << allocations.load() << "\n";
    EXPECT_LT(paintAllocations, long(firstPage.size()));
    EXPECT_LT(allocations.load(), long(secondPage.size()));

    // The cell text comes from OnData.
    wchar_t text[32] = {};
    ListView_GetItemText(list.Handle(), 999999, 2, text, 32);
    EXPECT_STREQ(text, L"999999:2");

    list.SetTopItem(500000);
    EXPECT_EQ(list.TopItem(), 500000);
    list.SetRowCount(10);
    EXPECT_EQ(list.RowCount(), 10);
    EXPECT_LE(list.TopItem(), 10);
}

// Rows counted in at the end of a shown list, as a listing adds them: the
// list stays shown, its scroll bar spans every row, and the rows that come
// into view are drawn, whether they fill the page, bring the scroll bar or
// lie below the view; the rows shown stay at the top.
TEST_F(ListViewTest, GrownRowsAreShownAndReachable) {
    form.Show();
    struct Case {
        int before;
        int top;
        int after;
        bool drawn;  // rows of the new count come into view
    } cases[] = {
        {3, 0, 8, true},        // within the page
        {3, 0, 5000, true},     // the page fills and the scroll bar comes
        {200, 0, 5000, false},  // below the view
        {5000, 2000, 9000, false},
    };
    for (const Case& c : cases) {
        list.SetRowCount(c.before);
        list.SetTopItem(c.top);
        list.Update();
        const int top = list.TopItem();
        asked.clear();
        list.GrowRowCount(c.after);
        list.Update();
        EXPECT_TRUE(IsWindowVisible(list.Handle())) << c.after;
        EXPECT_EQ(list.RowCount(), c.after);
        EXPECT_EQ(list.TopItem(), top) << c.after;
        const int page = list.VisibleRowCount();
        for (int row = c.before; c.drawn && row < std::min(c.after, top + page); ++row)
            EXPECT_NE(std::find(asked.begin(), asked.end(), row), asked.end())
                << c.before << " to " << c.after << ": row " << row << " not drawn";
        SCROLLINFO bar = {};
        bar.cbSize = sizeof(bar);
        bar.fMask = SIF_RANGE | SIF_PAGE;
        const bool scrolls = c.after > page;
        EXPECT_EQ(GetScrollInfo(list.Handle(), SB_VERT, &bar) && bar.nPage > 0 &&
                      bar.nMax - int(bar.nPage) + 1 > 0,
                  scrolls)
            << c.after;
        if (scrolls) {
            EXPECT_EQ(bar.nMax, c.after - 1);
            // The last row is reached and drawn.
            asked.clear();
            list.SetTopItem(c.after - 1);
            list.Update();
            EXPECT_NE(std::find(asked.begin(), asked.end(), c.after - 1), asked.end()) << c.after;
        }
    }
}

// A shown list given a new count (emptied, or rows put in its place) draws
// the rows of the new count and keeps its scroll bar to them.
TEST_F(ListViewTest, ShownListGivenANewCountDrawsIt) {
    form.Show();
    list.SetTopItem(400000);
    list.Update();
    struct Case {
        int count;
        bool scrolls;
    } cases[] = {{0, false}, {5, false}, {3000, true}, {2, false}};
    for (const Case& c : cases) {
        asked.clear();
        list.SetRowCount(c.count);
        list.Update();
        EXPECT_TRUE(IsWindowVisible(list.Handle())) << c.count;
        EXPECT_EQ(list.RowCount(), c.count);
        for (int row = 0; row < std::min(c.count, list.VisibleRowCount()); ++row)
            EXPECT_NE(std::find(asked.begin(), asked.end(), row), asked.end())
                << c.count << ": row " << row << " not drawn";
        EXPECT_EQ((GetWindowLongW(list.Handle(), GWL_STYLE) & WS_VSCROLL) != 0, c.scrolls)
            << c.count;
    }
}

TEST_F(ListViewTest, ClicksSelectRowsAndReportIt) {
    // Selecting all of a million rows takes Wine's list view half a minute.
    list.SetRowCount(100);
    form.Show();
    int changes = 0;
    list.OnSelectItem = [&] { ++changes; };
    std::vector<int> doubleClicked;
    list.OnDblClick = [&](int row) { doubleClicked.push_back(row); };
    auto click = [&](int row, bool shift, bool control, bool twice = false) {
        RECT rect = list.RowRect(row);
        LPARAM at = MAKELPARAM(rect.left + 100, (rect.top + rect.bottom) / 2);
        BYTE keys[256] = {};
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        keys[VK_CONTROL] = control ? 0x80 : 0;
        SetKeyboardState(keys);
        WPARAM flags = MK_LBUTTON | (shift ? MK_SHIFT : 0) | (control ? MK_CONTROL : 0);
        // The button comes up at once: the view's drag detection finds it waiting.
        PostMessageW(list.Handle(), WM_LBUTTONUP, flags & ~MK_LBUTTON, at);
        SendMessageW(list.Handle(), twice ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, flags, at);
        Application.ProcessMessages();
        keys[VK_SHIFT] = keys[VK_CONTROL] = 0;
        SetKeyboardState(keys);
    };
    struct Case {
        int row;
        bool shift, control;
        std::vector<int> selected;
    } cases[] = {
        {2, false, false, {2}},
        {5, true, false, {2, 3, 4, 5}},
        {7, false, true, {2, 3, 4, 5, 7}},
        {3, false, true, {2, 4, 5, 7}},
        {1, false, false, {1}},
    };
    for (const Case& c : cases) {
        int before = changes;
        click(c.row, c.shift, c.control);
        std::vector<int> selected;
        for (int row = list.NextSelected(-1); row >= 0; row = list.NextSelected(row))
            selected.push_back(row);
        EXPECT_EQ(selected, c.selected) << c.row;
        EXPECT_EQ(list.SelCount(), int(c.selected.size())) << c.row;
        EXPECT_EQ(list.ItemFocused(), c.row);
        EXPECT_GT(changes, before) << c.row;
    }
    click(4, false, false, true);
    EXPECT_EQ(doubleClicked, std::vector<int>{4});
    list.SelectAll(true);
    EXPECT_EQ(list.SelCount(), 100);
    list.SelectAll(false);
    EXPECT_EQ(list.SelCount(), 0);
}

// Clearing a few selected rows of a million visits only them: the control's
// own clear of "every row" visits each row of the list and asks the header
// about each (half a minute under Wine when the header is subclassed, as the
// play list's is). The messages the header gets are counted.
TEST_F(ListViewTest, ClearingAFewSelectedRowsOfAMillionVisitsOnlyThem) {
    form.Show();
    HeaderMessages headerMessages(list.Handle());
    ASSERT_TRUE(headerMessages.Counting());
    list.SetSelected(10, true);
    list.SetSelected(kRows / 2, true);
    list.SetSelected(kRows - 1, true);
    ASSERT_EQ(list.SelCount(), 3);
    headerMessages.count = 0;
    asked.clear();
    list.SelectAll(false);
    const long counted = headerMessages.count;
    headerMessages.Stop();
    EXPECT_EQ(list.SelCount(), 0);
    EXPECT_EQ(list.NextSelected(-1), -1);
    EXPECT_LT(counted, 1000);
    EXPECT_LT(asked.size(), 1000u);
    // Many selected rows are cleared as a whole.
    list.SetRowCount(3000);
    for (int row = 0; row < 2000; ++row)
        list.SetSelected(row, true);
    ASSERT_EQ(list.SelCount(), 2000);
    list.SelectAll(false);
    EXPECT_EQ(list.SelCount(), 0);
}

// Selecting every row of a million and clearing them again asks the header
// nothing per row (the control measured each row of a whole-row selection
// through its header: a third of the time of Ctrl+A under Wine); the rows
// are still whole-row selections afterwards: a click in the last column
// selects its row.
TEST_F(ListViewTest, SelectingEveryRowOfAMillionAsksTheHeaderNothingPerRow) {
    form.Show();
    HeaderMessages headerMessages(list.Handle());
    ASSERT_TRUE(headerMessages.Counting());
    for (bool value : {true, false}) {
        headerMessages.count = 0;
        list.SelectAll(value);
        EXPECT_LT(headerMessages.count, 1000) << value;
        EXPECT_EQ(list.SelCount(), value ? kRows : 0);
    }
    headerMessages.Stop();
    EXPECT_TRUE(ListView_GetExtendedListViewStyle(list.Handle()) & LVS_EX_FULLROWSELECT);
    const RECT row = list.RowRect(2);
    const LPARAM at =
        MAKELPARAM(list.ColumnWidth(0) + list.ColumnWidth(1) + 10, (row.top + row.bottom) / 2);
    SendMessageW(list.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(list.Handle(), WM_LBUTTONUP, 0, at);
    Application.ProcessMessages();
    EXPECT_EQ(list.SelCount(), 1);
    EXPECT_EQ(list.NextSelected(-1), 2);
}

// With nearly every row of a million chosen, a move key, a plain click on a
// row that is not chosen, or on one that is, leave one row chosen, and the
// others are cleared as a whole (the control cleared them one by one, each
// asking the header: minutes under Wine, the program not answering); a
// right click on a chosen row, a Ctrl+click and a drag from a chosen row
// keep the others (the drag takes them all along).
TEST_F(ListViewTest, OneRowChosenOutOfAMillionClearsTheOthersAsAWhole) {
    form.Show();
    HeaderMessages headerMessages(list.Handle());
    ASSERT_TRUE(headerMessages.Counting());
    int dragged = -1;
    list.OnStartDrag = [&](int row) { dragged = row; };
    const auto hold = [](bool control) {
        BYTE keys[256] = {};
        keys[VK_CONTROL] = control ? 0x80 : 0;
        SetKeyboardState(keys);
    };
    const auto at = [&](int row) {
        const RECT rect = list.RowRect(row);
        return MAKELPARAM(20, (rect.top + rect.bottom) / 2);
    };
    // The button comes up at once: the control's drag detection finds it
    // waiting.
    const auto click = [&](UINT down, UINT up, int row, WPARAM keys) {
        hold(keys & MK_CONTROL);
        PostMessageW(list.Handle(), up, keys, at(row));
        SendMessageW(list.Handle(), down, keys | (down == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON),
                     at(row));
        Application.ProcessMessages();
        hold(false);
    };
    // Pressed on the first row, moved over the others with the button held,
    // let go on the last.
    const auto drag = [&](const std::vector<int>& rows) {
        PostMessageW(list.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at(rows.front()));
        for (int row : rows)
            PostMessageW(list.Handle(), WM_MOUSEMOVE, MK_LBUTTON, at(row));
        PostMessageW(list.Handle(), WM_LBUTTONUP, 0, at(rows.back()));
        Application.ProcessMessages();
    };
    constexpr int None = -1;
    const struct {
        const char* name;
        std::function<void()> input;
        int chosen;
        int first;
        int focused;
        int draggedFrom;
    } cases[] = {
        {"Down from row 2",
         [&] {
             list.SetItemFocused(2);
             SendMessageW(list.Handle(), WM_KEYDOWN, VK_DOWN, 0);
         },
         1, 3, 3, None},
        {"Home", [&] { SendMessageW(list.Handle(), WM_KEYDOWN, VK_HOME, 0); }, 1, 0, 0, None},
        {"a click on row 5, not chosen", [&] { click(WM_LBUTTONDOWN, WM_LBUTTONUP, 5, 0); }, 1, 5,
         5, None},
        {"a click on row 7, chosen", [&] { click(WM_LBUTTONDOWN, WM_LBUTTONUP, 7, 0); }, 1, 7, 7,
         None},
        {"a click on row 7, chosen, let go later", [&] { drag({7}); }, 1, 7, 7, None},
        {"a right click on row 4", [&] { click(WM_RBUTTONDOWN, WM_RBUTTONUP, 4, 0); }, kRows - 1, 0,
         4, None},
        {"a Ctrl+click on row 0", [&] { click(WM_LBUTTONDOWN, WM_LBUTTONUP, 0, MK_CONTROL); },
         kRows - 2, 1, 0, None},
        {"a drag from row 7, chosen, over row 9 and back",
         [&] {
             drag({7, 9, 7});
         },
         kRows - 1, 0, 7, 7},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        list.SelectAll(true);
        list.SetSelected(5, false);
        ASSERT_EQ(list.SelCount(), kRows - 1);
        headerMessages.count = 0;
        dragged = -1;
        // Not a timing: the control's own clearing takes minutes.
        const DWORD start = GetTickCount();
        test.input();
        EXPECT_LT(GetTickCount() - start, 10000u) << "the program did not answer";
        EXPECT_LT(headerMessages.count, 1000);
        EXPECT_EQ(list.SelCount(), test.chosen);
        EXPECT_EQ(list.NextSelected(-1), test.first);
        EXPECT_EQ(list.ItemFocused(), test.focused);
        EXPECT_EQ(dragged, test.draggedFrom);
    }
    headerMessages.Stop();
}

TEST_F(ListViewTest, ColumnsKeepOrderAndWidthsAndReportHeaderChanges) {
    EXPECT_EQ(list.ColumnCount(), 3);
    EXPECT_EQ(list.ColumnWidth(1), 200);
    list.SetColumnWidth(1, 150);
    EXPECT_EQ(list.ColumnWidth(1), 150);
    EXPECT_EQ(list.ColumnOrder(), (std::vector<int>{0, 1, 2}));
    list.SetColumnOrder({2, 0, 1});
    EXPECT_EQ(list.ColumnOrder(), (std::vector<int>{2, 0, 1}));
    list.SetColumnOrder({0, 1});  // wrong length: ignored
    EXPECT_EQ(list.ColumnOrder(), (std::vector<int>{2, 0, 1}));

    int changed = 0;
    list.OnColumnsChanged = [&] { ++changed; };
    std::vector<int> clickedColumns;
    list.OnColumnClick = [&](int column) { clickedColumns.push_back(column); };
    HWND header = ListView_GetHeader(list.Handle());
    NMHEADERW track = {};
    track.hdr = {header, UINT_PTR(GetDlgCtrlID(header)), UINT(HDN_ENDTRACKW)};
    SendMessageW(list.Handle(), WM_NOTIFY, track.hdr.idFrom, LPARAM(&track));
    EXPECT_TRUE(PumpUntil([&] { return changed == 1; }, 2000));
    // A click on a header item comes back as a column click.
    NMLISTVIEW columnClick = {};
    columnClick.hdr = {list.Handle(), UINT_PTR(GetDlgCtrlID(list.Handle())), UINT(LVN_COLUMNCLICK)};
    columnClick.iSubItem = 2;
    SendMessageW(form.Handle(), WM_NOTIFY, columnClick.hdr.idFrom, LPARAM(&columnClick));
    EXPECT_EQ(clickedColumns, std::vector<int>{2});
}

TEST_F(ListViewTest, StateImagesCustomDrawDragAndKeys) {
    TImageList states;
    ASSERT_TRUE(states.Create(16, 16));
    list.SetStateImages(&states);
    list.OnDataStateImage = [](int row) { return row % 3; };
    for (int row : {0, 1, 2, 4}) {
        UINT state = ListView_GetItemState(list.Handle(), row, LVIS_STATEIMAGEMASK);
        EXPECT_EQ(state >> 12, UINT(row % 3)) << row;
    }

    std::vector<DWORD> stages;
    list.OnCustomDraw = [&](NMLVCUSTOMDRAW* draw, LRESULT* result) {
        stages.push_back(draw->nmcd.dwDrawStage);
        *result = draw->nmcd.dwDrawStage == CDDS_PREPAINT ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
        return true;
    };
    form.Show();
    list.Repaint();
    ASSERT_FALSE(stages.empty());
    EXPECT_EQ(stages[0], DWORD(CDDS_PREPAINT));
    EXPECT_GT(std::count(stages.begin(), stages.end(), DWORD(CDDS_ITEMPREPAINT)), 5);

    std::vector<int> dragged;
    list.OnStartDrag = [&](int row) { dragged.push_back(row); };
    NMLISTVIEW drag = {};
    drag.hdr = {list.Handle(), UINT_PTR(GetDlgCtrlID(list.Handle())), UINT(LVN_BEGINDRAG)};
    drag.iItem = 6;
    SendMessageW(form.Handle(), WM_NOTIFY, drag.hdr.idFrom, LPARAM(&drag));
    EXPECT_EQ(dragged, std::vector<int>{6});

    std::vector<WORD> keys;
    list.OnKeyDown = [&](WORD key) {
        keys.push_back(key);
        return key == VK_DELETE;
    };
    list.SetItemFocused(0);
    list.SetSelected(0, true);
    SendMessageW(list.Handle(), WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(list.ItemFocused(), 0);
    SendMessageW(list.Handle(), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(list.ItemFocused(), 1);
    EXPECT_EQ(keys, (std::vector<WORD>{VK_DELETE, VK_DOWN}));
}

TEST_F(ListViewTest, PopupMenuOpensOnContextMenuAndItsCommandsComeBack) {
    TPopupMenu menu;
    int played = 0;
    TMenuItem* play = menu.Add(L"\u518d\u751f(&P)", [&](TMenuItem*) { ++played; });
    int popups = 0;
    menu.OnPopup = [&](TMenuItem*) {
        ++popups;
        // Close the menu from inside its own loop.
        Application.Post([] { EndMenu(); });
    };
    list.popupMenu = &menu;
    form.Show();
    list.SetItemFocused(3);
    SendMessageW(list.Handle(), WM_CONTEXTMENU, WPARAM(list.Handle()), MAKELPARAM(-1, -1));
    EXPECT_EQ(popups, 1);
    SendMessageW(list.Handle(), WM_COMMAND, MAKEWPARAM(play->Command(), 0), 0);
    EXPECT_EQ(played, 1);
}

TEST_F(ListViewTest, StoredRowsWithoutOwnerData) {
    TListViewArgs args;
    args.parent = &form;
    args.ownerData = false;
    args.multiSelect = false;
    args.columns = {{L"Name", 100}, {L"Value", 100}};
    TListView stored;
    ASSERT_TRUE(stored.Create(args));
    EXPECT_EQ(stored.AddRow({L"Title", L"\u66f2"}), 0);
    EXPECT_EQ(stored.AddRow({L"Artist"}), 1);
    wchar_t text[16] = {};
    ListView_GetItemText(stored.Handle(), 0, 1, text, 16);
    EXPECT_STREQ(text, L"\u66f2");
    stored.SetSelected(0, true);
    stored.SetSelected(1, true);
    EXPECT_EQ(stored.SelCount(), 1);
    stored.Clear();
    EXPECT_EQ(stored.RowCount(), 0);
    EXPECT_EQ(list.AddRow({L"x"}), -1);
}

// Image lists stay their owner's: a view that goes keeps neither the lists it
// showed nor another view from showing them.
TEST_F(ListViewTest, ImageListsOutliveTheViewsThatShowedThem) {
    TImageList images;
    ASSERT_TRUE(images.Create(16, 16));
    ASSERT_EQ(images.AddIcon(LoadIconW(nullptr, IDI_APPLICATION)), 0);
    list.SetSmallImages(&images);
    list.SetStateImages(&images);
    {
        TListViewArgs args;
        args.parent = &form;
        args.columns = {{L"Name", 100}};
        TListView other;
        ASSERT_TRUE(other.Create(args));
        other.SetSmallImages(&images);
        other.SetStateImages(&images);
    }
    EXPECT_EQ(ImageList_GetImageCount(images.Handle()), 1);
    EXPECT_EQ(ListView_GetImageList(list.Handle(), LVSIL_SMALL), images.Handle());
    list.SetSmallImages(nullptr);
    list.SetStateImages(nullptr);
}

}  // namespace
