// The play list view on a form under the test display, driven by real
// messages: header clicks, keys (with Alt and Ctrl through the keyboard
// state), clicks on the check boxes, a row dragged as the control starts a
// drag, and find. Keeps a screenshot of a list of a few hundred entries with
// its playing row and played marks.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/play_list_view.h"
#include "base/settings/app_init.h"
#include "base/text/string_table.h"
#include "base/files/zr_path.h"
#include "base/text/zr_string.h"
#include "settings/config/cfg_lists.h"
#include "settings/explorer/folder_view.h"
#include "tests/gix/host/host_test_support.h"
#include "tests/ui/ui_test_support.h"
#include "ui/screenshot.h"

namespace {

class PlayListViewTest : public UiTest {
protected:
    PlayListViewTest() {
        ZrAppInit();
        ZrStringTableCreate();
    }
    ~PlayListViewTest() override {
        ZrStringTableDestroy();
        ZrAppDone();
    }
    void SetUp() override {
        UiTest::SetUp();
        font.SetName(ZrJapaneseUiFace().c_str());
        TFormArgs args;
        args.className = L"TFrmPlayListTest";
        args.caption = L"Play list";
        args.clientWidth = 640;
        args.clientHeight = 420;
        args.font = &font;
        ASSERT_TRUE(form.Create(args));
        list.SetPlayMode(0, true);  // played marks shown as check boxes
        TWindowArgs viewArgs;
        viewArgs.parent = &form;
        viewArgs.align = alClient;
        ASSERT_TRUE(view.Create(viewArgs));
        list.OnArranged = [this]() { view.Refresh(); };
        list.OnListChanged = [this]() {
            ++changes;
            view.Refresh();
        };
        form.Show();
        Settle();
    }
    void TearDown() override {
        DeleteFileW(source.c_str());
        UiTest::TearDown();
    }

    // count entries "C:\music\NNN.<ext>": titles, artists and lengths that
    // repeat in different rhythms so that each column orders differently.
    void Fill(int count) {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        source =
            std::wstring(temp) + L"orvan_view_" + std::to_wstring(GetCurrentProcessId()) + L".m3u";
        std::string text;
        const char* extensions[] = {"mpc", "mid", "ogg"};
        for (int n = 0; n < count; ++n) {
            char line[64];
            snprintf(line, sizeof(line), "C:\\music\\%03d.%s\r\n", (n * 7) % count,
                     extensions[n % 3]);
            text += line;
        }
        WriteBytes(source, text);
        ASSERT_TRUE(list.LoadList(ZrFileName(source.c_str()), false));
        ASSERT_EQ(list.Count(), count);
        const wchar_t* titles[] = {L"Morning", L"夜の歌", L"Blue", L"alpha", L"Zephyr"};
        const wchar_t* artists[] = {L"Quartet", L"", L"Band"};
        for (int n = 0; n < count; ++n) {
            ZrPlayListItem* entry = list.Get(n);
            entry->SetText((std::wstring(titles[n % 5]) + L" " + std::to_wstring(n)).c_str(),
                           artists[n % 3]);
            entry->length = n % 4 == 3 ? -1 : 1000 * ((n * 37) % 500);
            entry->module = n % 3 == 1 ? 65 : 255;
        }
        view.Refresh();
        Settle();
    }
    std::vector<std::wstring> Paths() const {
        std::vector<std::wstring> paths;
        for (int n = 0; n < list.Count(); ++n)
            paths.push_back(list.Get(n)->path.full);
        return paths;
    }
    void Key(WORD key, bool alt = false, bool ctrl = false, bool shift = false) {
        BYTE keys[256] = {};
        keys[VK_MENU] = alt ? 0x80 : 0;
        keys[VK_CONTROL] = ctrl ? 0x80 : 0;
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(keys);
        SendMessageW(view.Handle(), alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, alt ? (1 << 29) : 0);
        keys[VK_MENU] = keys[VK_CONTROL] = keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
        Settle(20);
    }
    // The middle of a row at x (client coordinates).
    POINT At(int row, int x) const {
        const RECT rect = view.RowRect(row);
        return {x, (rect.top + rect.bottom) / 2};
    }
    // x within the path column of the rows.
    int PathX() const {
        int x = 0;
        for (int column : view.ColumnOrder()) {
            if (column == 4)
                return x + 10;
            x += view.ColumnWidth(column);
        }
        return x;
    }
    // x on the start of a row's title text.
    int TitleX(int row) const {
        RECT label = {};
        label.left = LVIR_LABEL;
        SendMessageW(view.Handle(), LVM_GETITEMRECT, WPARAM(row), LPARAM(&label));
        return label.left + 3;
    }
    // The left button pressed at a point, moved over the others with it held,
    // and let go at the last; keys: MK_SHIFT, MK_CONTROL held throughout.
    void Drag(const std::vector<POINT>& points, WPARAM keys = 0) {
        BYTE state[256] = {};
        state[VK_SHIFT] = (keys & MK_SHIFT) ? 0x80 : 0;
        state[VK_CONTROL] = (keys & MK_CONTROL) ? 0x80 : 0;
        SetKeyboardState(state);
        const HWND list = view.Handle();
        SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(points[0].x, points[0].y));
        for (size_t n = 1; n < points.size(); ++n)
            SendMessageW(list, WM_MOUSEMOVE, MK_LBUTTON | keys,
                         MAKELPARAM(points[n].x, points[n].y));
        SendMessageW(list, WM_LBUTTONUP, keys, MAKELPARAM(points.back().x, points.back().y));
        state[VK_SHIFT] = state[VK_CONTROL] = 0;
        SetKeyboardState(state);
        Settle(20);
    }
    void Click(int row, int x, WPARAM keys = 0) { Drag({At(row, x)}, keys); }
    void ClickHeader(int column) {
        HWND header = ListView_GetHeader(view.Handle());
        RECT rect;
        Header_GetItemRect(header, column, &rect);
        const LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(header, WM_LBUTTONUP, 0, at);
        Settle(20);
    }
    std::wstring Caption(int column) {
        wchar_t text[64] = {};
        LVCOLUMNW info = {};
        info.mask = LVCF_TEXT;
        info.pszText = text;
        info.cchTextMax = 64;
        ListView_GetColumn(view.Handle(), column, &info);
        return text;
    }
    std::wstring Cell(int row, int column) {
        wchar_t text[300] = {};
        ListView_GetItemText(view.Handle(), row, column, text, 300);
        return text;
    }

    TFont font;
    TForm form;
    ZrPlayList list;
    TZrPlayListView view{list};
    std::wstring source;
    int changes = 0;
};

TEST_F(PlayListViewTest, ShowsItsColumnsPlayingRowAndPlayedMarks) {
    Fill(300);
    for (int n = 0; n < 300; n += 4)
        list.MarkPlayed(n, true);
    ASSERT_TRUE(list.SetPlaying(list.Get(2)->path));
    view.SelectOnly(1);
    view.Refresh();
    Settle(100);
    EXPECT_EQ(view.RowCount(), 300);
    EXPECT_EQ(Cell(0, 0), L"Morning 0");
    EXPECT_EQ(Cell(1, 1), L"");
    EXPECT_EQ(Cell(1, 2), L"00:37");
    EXPECT_EQ(Cell(3, 2), L"");  // unknown
    EXPECT_EQ(Cell(1, 3), L"GS");
    EXPECT_EQ(Cell(2, 3), L"OGG");
    EXPECT_EQ(Cell(0, 4), L"C:\\music\\000.mpc");
    // The check box shows the played mark; the playing row has its image.
    EXPECT_EQ(ListView_GetItemState(view.Handle(), 0, LVIS_STATEIMAGEMASK),
              INDEXTOSTATEIMAGEMASK(2));
    EXPECT_EQ(ListView_GetItemState(view.Handle(), 1, LVIS_STATEIMAGEMASK),
              INDEXTOSTATEIMAGEMASK(1));
    LVITEMW item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = 2;
    ListView_GetItem(view.Handle(), &item);
    EXPECT_TRUE(item.iImage == 6 || item.iImage == 7);
    const std::wstring path = ArtifactsFolder() + L"\\playlist_view.png";
    ASSERT_TRUE(ZrSaveWindowPng(form.Handle(), path.c_str()));
}

// A new view sizes each column to its caption: as wide as the caption's
// text with the header's margins, no wider.
TEST_F(PlayListViewTest, ColumnsStartAsWideAsTheirCaptions) {
    HWND header = ListView_GetHeader(view.Handle());
    HDC dc = GetDC(header);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(header, WM_GETFONT, 0, 0)));
    for (int column = 0; column < ZrPlayList::ColumnCount - 1; ++column) {
        SCOPED_TRACE(column);
        wchar_t caption[64] = {};
        HDITEMW item = {};
        item.mask = HDI_TEXT;
        item.pszText = caption;
        item.cchTextMax = 64;
        ASSERT_TRUE(Header_GetItem(header, column, &item));
        SIZE size = {};
        GetTextExtentPoint32W(dc, caption, lstrlenW(caption), &size);
        EXPECT_GE(view.ColumnWidth(column), int(size.cx));
        EXPECT_LE(view.ColumnWidth(column), int(size.cx) + 40);
    }
    SelectObject(dc, old);
    ReleaseDC(header, dc);
}

// Each column: ascending, descending, then the list's own order; the
// playing row and the selection stay on their entries.
TEST_F(PlayListViewTest, HeaderClicksSortEachColumnAndBack) {
    Fill(12);
    const std::vector<std::wstring> own = Paths();
    const std::wstring playing = list.Get(4)->path.full;
    const std::wstring chosen = list.Get(7)->path.full;
    ASSERT_TRUE(list.SetPlaying(list.Get(4)->path));
    view.SelectOnly(7);
    for (int column = 0; column < 5; ++column) {
        SCOPED_TRACE(column);
        for (int click = 0; click < 3; ++click) {
            ClickHeader(column);
            const int direction = click == 0 ? 1 : click == 1 ? -1 : 0;
            EXPECT_EQ(list.SortState(column), click == 0 ? 1 : click == 1 ? 255 : 0);
            const wchar_t mark = Caption(column)[0];
            EXPECT_EQ(mark == L'\x25B2', direction > 0);
            EXPECT_EQ(mark == L'\x25BC', direction < 0);
            if (direction == 0) {
                EXPECT_EQ(Paths(), own);
            }
            for (int n = 0; direction != 0 && n + 1 < list.Count(); ++n) {
                const ZrPlayListItem* a = list.Get(n);
                const ZrPlayListItem* b = list.Get(n + 1);
                wchar_t kindA[64], kindB[64];
                int order = 0;
                switch (column) {
                case 0: order = ZrStrCmpI(a->title, b->title); break;
                case 1: order = ZrStrCmpI(a->artist, b->artist); break;
                case 2: order = a->length - b->length; break;
                case 3:
                    order = ZrStrCmpI(ZrGetKindText(kindA, sizeof(kindA), a),
                                      ZrGetKindText(kindB, sizeof(kindB), b));
                    break;
                case 4: order = ZrStrCmpI(a->path.full, b->path.full); break;
                }
                EXPECT_LE(order * direction, 0) << n;
                // Stable: equal keys keep the list's own order.
                if (order == 0) {
                    EXPECT_LT(a->number, b->number) << n;
                }
            }
            ASSERT_GE(list.Playing(), 0);
            EXPECT_EQ(list.Get(list.Playing())->path.full, playing);
            ASSERT_EQ(view.Selection().size(), 1u);
            EXPECT_EQ(list.Get(view.Selection()[0])->path.full, chosen);
        }
    }
}

TEST_F(PlayListViewTest, KeysMoveMarkJumpAndDeleteRows) {
    Fill(10);
    const std::vector<std::wstring> own = Paths();
    auto order = [&](std::initializer_list<int> rows) {
        std::vector<std::wstring> paths;
        for (int row : rows)
            paths.push_back(own[size_t(row)]);
        return paths;
    };
    // Alt+Down moves the selection one row down; at the last row nothing.
    view.SelectOnly(2);
    Key(VK_DOWN, true);
    EXPECT_EQ(Paths(), order({0, 1, 3, 2, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(view.Selection(), std::vector<int>{3});
    EXPECT_TRUE(list.Arranged());
    view.SelectOnly(9);
    const std::vector<std::wstring> before = Paths();
    Key(VK_DOWN, true);
    EXPECT_EQ(Paths(), before);
    // Alt+Up gathers rows that are not together into one block above the first.
    view.SetSelection({1, 4, 6});
    Key(VK_UP, true);
    EXPECT_EQ(view.Selection(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(list.Get(0)->path.full, before[1]);
    EXPECT_EQ(list.Get(1)->path.full, before[4]);
    EXPECT_EQ(list.Get(2)->path.full, before[6]);
    EXPECT_EQ(list.Get(3)->path.full, before[0]);
    // Alt+End moves the block to the end.
    Key(VK_END, true);
    EXPECT_EQ(view.Selection(), (std::vector<int>{7, 8, 9}));
    EXPECT_EQ(list.Get(9)->path.full, before[6]);

    // Space toggles the marks of the selected rows.
    const int changed = changes;
    Key(VK_SPACE);
    EXPECT_TRUE(list.Get(7)->played && list.Get(8)->played && list.Get(9)->played);
    EXPECT_FALSE(list.Get(6)->played);
    EXPECT_GT(changes, changed);
    Key(VK_SPACE);
    EXPECT_FALSE(list.Get(7)->played);

    // A letter selects the next title that begins with it; none leaves the
    // selection as it was.
    view.SelectOnly(0);
    Key('Z');
    ASSERT_EQ(view.Selection().size(), 1u);
    EXPECT_EQ(list.Get(view.Selection()[0])->title[0], L'Z');
    const std::vector<int> kept = view.Selection();
    Key('Q');
    EXPECT_EQ(view.Selection(), kept);

    // Delete: the row after the deleted ones is selected; all deleted, none.
    view.SetSelection({2, 3});
    const std::wstring next = list.Get(4)->path.full;
    Key(VK_DELETE);
    EXPECT_EQ(list.Count(), 8);
    EXPECT_EQ(view.RowCount(), 8);
    EXPECT_EQ(view.Selection(), std::vector<int>{2});
    EXPECT_EQ(list.Get(2)->path.full, next);
    Key('A', false, true);
    EXPECT_EQ(view.SelCount(), 8);
    // Every row chosen at once leaves the check boxes showing the marks.
    list.MarkPlayed(1, true);
    EXPECT_EQ(ListView_GetItemState(view.Handle(), 1, LVIS_STATEIMAGEMASK),
              INDEXTOSTATEIMAGEMASK(2));
    Key(VK_DELETE);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(view.RowCount(), 0);
    EXPECT_EQ(view.SelCount(), 0);
}

TEST_F(PlayListViewTest, CheckBoxClickTogglesOnlyTheMark) {
    Fill(5);
    RECT icon = {};
    icon.left = LVIR_BOUNDS;
    ListView_GetItemRect(view.Handle(), 1, &icon, LVIR_BOUNDS);
    // The state image sits at the row's left edge (elsewhere a full row
    // reports all of its parts).
    LVHITTESTINFO hit = {};
    auto onBox = [&]() { return (hit.flags & LVHT_ONITEM) == LVHT_ONITEMSTATEICON; };
    for (int x = icon.left; x < icon.left + 40 && !onBox(); ++x) {
        hit.pt = {x, (icon.top + icon.bottom) / 2};
        ListView_HitTest(view.Handle(), &hit);
    }
    ASSERT_TRUE(onBox());
    const LPARAM at = MAKELPARAM(hit.pt.x, hit.pt.y);
    for (UINT message : {UINT(WM_LBUTTONDOWN), UINT(WM_LBUTTONDBLCLK)}) {
        const bool before = list.Get(1)->played;
        SendMessageW(view.Handle(), message, MK_LBUTTON, at);
        SendMessageW(view.Handle(), WM_LBUTTONUP, 0, at);
        Settle(20);
        EXPECT_NE(list.Get(1)->played, before);
        EXPECT_EQ(view.SelCount(), 0) << "the click selects nothing";
    }
}

// A press on a row's title takes the row along: let go over another row it
// moves there; let go where it was pressed it is a click, and nothing moves
// (a sorted list stays sorted).
TEST_F(PlayListViewTest, ARowPressedOnItsTitleMovesWhereItIsDropped) {
    Fill(20);
    const std::wstring dragged = list.Get(2)->path.full;
    Drag({At(2, TitleX(2)), At(4, TitleX(2)), At(6, TitleX(2))});
    // Moving down puts the row after the target.
    EXPECT_EQ(list.Get(6)->path.full, dragged);
    EXPECT_EQ(view.Selection(), std::vector<int>{6});
    EXPECT_EQ(view.DropRow(), -1);
    EXPECT_EQ(GetCapture(), nullptr);

    ClickHeader(0);
    const std::vector<std::wstring> sorted = Paths();
    Click(3, TitleX(3));
    EXPECT_EQ(Paths(), sorted);
    EXPECT_EQ(list.SortState(0), 1);
    EXPECT_EQ(view.Selection(), std::vector<int>{3});
    EXPECT_EQ(GetCapture(), nullptr);
}

// A row dragged by its title and held near the list's bottom edge scrolls
// the list (the row under the pointer is no longer lit while it scrolls),
// held above the rows it scrolls back; let go on a row, the dragged row
// moves there. Over a row on the way that row is lit as the drop place.
TEST_F(PlayListViewTest, ARowHeldAtAnEdgeWhileDraggedScrollsTheList) {
    Fill(80);
    const std::wstring dragged = list.Get(1)->path.full;
    const HWND handle = view.Handle();
    BYTE keys[256] = {};
    auto hold = [&](bool down) {
        keys[VK_LBUTTON] = down ? 0x80 : 0;
        SetKeyboardState(keys);
    };
    auto moveTo = [&](POINT at) {
        POINT screen = at;
        ClientToScreen(handle, &screen);
        SetCursorPos(screen.x, screen.y);
        SendMessageW(handle, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    };
    const int x = TitleX(1);
    hold(true);
    const POINT press = At(1, x);
    SendMessageW(handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
    moveTo(At(4, x));
    EXPECT_EQ(view.DropRow(), 4);
    ASSERT_EQ(view.TopItem(), 0);

    const RECT client = view.ClientRect();
    moveTo({x, int(client.bottom) - 2});
    EXPECT_TRUE(PumpUntil([&] { return view.TopItem() >= 3; }, 5000)) << "scrolled down";
    EXPECT_EQ(view.DropRow(), -1);
    const int lowest = view.TopItem();
    moveTo({x, int(view.RowRect(view.TopItem()).top) - 2});
    EXPECT_TRUE(PumpUntil([&] { return view.TopItem() < lowest; }, 5000)) << "scrolled up";

    // Let go on a row: the row moves after it (it was above).
    const int top = view.TopItem();
    const int target = top + 2;
    moveTo(At(target, x));
    EXPECT_EQ(view.DropRow(), target);
    const POINT release = At(target, x);
    hold(false);
    SendMessageW(handle, WM_LBUTTONUP, 0, MAKELPARAM(release.x, release.y));
    Settle(150);
    EXPECT_EQ(view.TopItem(), top) << "no scrolling once let go";
    EXPECT_EQ(view.DropRow(), -1);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(list.Get(target)->path.full, dragged);
}

// A press on a row away from its title (here the path column) and a drag
// select the rows from the pressed one to the pointer's, at most five a
// move; moving back deselects those passed; nothing moves. What the list
// knows of the selection (the first selected row, the focused one) follows.
TEST_F(PlayListViewTest, ADragAcrossRowsSelectsThemAndMovesNothing) {
    Fill(30);
    const std::vector<std::wstring> own = Paths();
    const int x = PathX();
    struct Case {
        const char* what;
        std::vector<int> rows;  // pressed on the first, moved over the others
        std::vector<int> selected;
    } cases[] = {
        {"down", {2, 3, 4, 5}, {2, 3, 4, 5}},
        {"up", {9, 8, 6}, {6, 7, 8, 9}},
        {"a jump: five rows a move", {10, 20}, {10, 16, 17, 18, 19, 20}},
        {"back toward the press", {3, 5, 8, 6}, {3, 4, 5, 6}},
        {"a click", {12}, {12}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        std::vector<POINT> points;
        for (int row : test.rows)
            points.push_back(At(row, x));
        Drag(points);
        EXPECT_EQ(view.Selection(), test.selected);
        EXPECT_EQ(Paths(), own) << "nothing moved";
        EXPECT_EQ(list.Selected(), test.selected.front());
        EXPECT_EQ(list.Focused(), test.rows.back());
        EXPECT_EQ(GetCapture(), nullptr);
    }
    // Shift+Ctrl and a press: the lengths of the selection are asked for.
    int asked = 0;
    view.OnCalcSelected = [&]() { ++asked; };
    Click(14, x, MK_SHIFT | MK_CONTROL);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Paths(), own);
}

// A range chosen with Shift (a click, the arrow keys) reaches the list as
// the rows a user sees chosen: the first selected row and the focused one,
// even when the control reports no row of the range (a range that ends on
// the focused row itself).
TEST_F(PlayListViewTest, ARangeChosenWithShiftReachesTheList) {
    Fill(12);
    const int x = PathX();
    Click(6, x);
    ASSERT_EQ(list.Selected(), 6);
    Click(3, x, MK_SHIFT);
    EXPECT_EQ(view.Selection(), (std::vector<int>{3, 4, 5, 6}));
    EXPECT_EQ(list.Selected(), 3);
    EXPECT_EQ(list.Focused(), 3);
    Key(VK_UP, false, false, true);
    EXPECT_EQ(view.Selection(), (std::vector<int>{2, 3, 4, 5, 6}));
    EXPECT_EQ(list.Selected(), 2);
    Key(VK_DOWN, false, false, true);
    Key(VK_DOWN, false, false, true);
    EXPECT_EQ(view.Selection(), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(list.Selected(), 4);
    EXPECT_EQ(list.Focused(), 4);
    // Nothing selected, the focus on row 8: Shift and a click on that row.
    Click(8, x);
    Click(8, x, MK_CONTROL);
    ASSERT_EQ(view.SelCount(), 0);
    ASSERT_EQ(list.Selected(), -1);
    Click(8, x, MK_SHIFT);
    EXPECT_EQ(view.Selection(), std::vector<int>{8});
    EXPECT_EQ(list.Selected(), 8);
}

// Rows chosen with the mouse stay chosen on their songs when an appended
// list merges with the list (its copy of a chosen song moves that song to
// the end, and the rows below a merged one close up): a Delete then removes
// exactly the songs chosen.
TEST_F(PlayListViewTest, AMergeKeepsTheChosenSongsChosenForDelete) {
    Fill(10);
    const std::vector<std::wstring> own = Paths();
    const int x = PathX();
    Click(1, x);
    Click(4, x, MK_CONTROL);
    Click(7, x, MK_CONTROL);
    ASSERT_EQ(view.Selection(), (std::vector<int>{1, 4, 7}));
    std::vector<std::wstring> chosen = {own[1], own[4], own[7]};

    const std::wstring more = source + L".more.m3u";
    WriteBytes(more, std::string(own[4].begin(), own[4].end()) + "\r\n" +
                         std::string(own[2].begin(), own[2].end()) + "\r\nC:\\music\\new.mpc\r\n");
    ASSERT_TRUE(list.LoadList(ZrFileName(more.c_str()), true));
    DeleteFileW(more.c_str());
    Settle(20);
    ASSERT_EQ(list.Count(), 11);
    ASSERT_NE(Paths(), own);
    std::vector<std::wstring> shown;
    for (int row : view.Selection())
        shown.push_back(list.Get(row)->path.full);
    std::sort(shown.begin(), shown.end());
    std::sort(chosen.begin(), chosen.end());
    EXPECT_EQ(shown, chosen);

    Key(VK_DELETE);
    std::vector<std::wstring> left = Paths();
    std::sort(left.begin(), left.end());
    std::vector<std::wstring> expected = {L"C:\\music\\new.mpc"};
    for (const std::wstring& path : own)
        if (std::find(chosen.begin(), chosen.end(), path) == chosen.end())
            expected.push_back(path);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

TEST_F(PlayListViewTest, FindWrapsFromTheSelectedRow) {
    Fill(12);
    struct Case {
        const wchar_t* text;
        int from;
        int found;  // -1: none, the selection stays
    } cases[] = {
        {L"zephyr", -1, 4},     // title, A-Z folded
        {L"zephyr", 4, 9},      // the next one after the selected row
        {L"zephyr 4", 9, 4},    // wraps to the start
        {L"zephyr 4", 4, -1},   // up to the row before the selected one
        {L"QUARTET", 0, 3},     // artist
        {L"OGG", 2, 5},         // kind
        {L"\\music\\", 11, 0},  // path
        {L"nowhere", 3, -1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.from);
        if (test.from >= 0)
            view.SelectOnly(test.from);
        else
            view.SetSelection({});
        EXPECT_EQ(view.Find(test.text), test.found >= 0);
        const int expected = test.found >= 0 ? test.found : test.from;
        EXPECT_EQ(view.Selection(), std::vector<int>{expected});
    }
}

// Titles and companions are read on the worker thread and land on their
// entries even when the rows moved meanwhile; answers for entries deleted
// meanwhile are dropped.
TEST_F(PlayListViewTest, InformationFillsInOffTheMainThread) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder =
        std::wstring(temp) + L"orvan_view_info_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    std::string text;
    std::vector<std::wstring> made;
    for (int n = 0; n < 40; ++n) {
        const std::wstring song = folder + L"song" + std::to_wstring(n) + L".mpc";
        WriteBytes(song, "MPCK");
        made.push_back(song);
        text += std::string(song.begin(), song.end()) + "\r\n";
    }
    // Lyrics beside every fifth song.
    for (int n = 0; n < 40; n += 5) {
        made.push_back(folder + L"song" + std::to_wstring(n) + L".lrc");
        WriteBytes(made.back(), "[00:00]x");
    }
    source = folder + L"list.m3u";
    WriteBytes(source, text);
    ASSERT_TRUE(list.LoadList(ZrFileName(source.c_str()), false));
    view.Refresh();
    ClickHeader(4);
    ClickHeader(4);  // descending by path while the reader works
    list.DeleteRows({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_TRUE(PumpUntil([&] { return view.InfoPending() == 0; }));
    ASSERT_EQ(list.Count(), 30);
    Settle(100);
    for (int index = 0; index < list.Count(); ++index) {
        const ZrPlayListItem* entry = list.Get(index);
        const std::wstring name = ZrGetFileName(entry->path.full);
        EXPECT_EQ(std::wstring(entry->title), L"[" + name + L"]");
        const int number = _wtoi(name.c_str() + 4);
        EXPECT_EQ(entry->companions, number % 5 == 0 ? uint32_t(ZrCompanionLrc) : 0u) << number;
        EXPECT_EQ(entry->icon, number % 5 == 0 ? 1 : -1);
    }
    for (const std::wstring& file : made)
        DeleteFileW(file.c_str());
    DeleteFileW(source.c_str());
    RemoveDirectoryW(folder.c_str());
}

// Rows put in another order while the reader scans the list still get their
// titles and companions read: a list longer than the reader is given at once,
// sorted the other way round by its header, or its last rows moved to the top
// with Alt+Home, before the scan reached them.
TEST_F(PlayListViewTest, RowsMovedDuringTheScanAreReadToo) {
    struct Case {
        const char* name;
        std::function<void()> move;
    } cases[] = {
        {"descending by path",
         [&] {
             ClickHeader(4);
             ClickHeader(4);
         }},
        {"last rows to the top",
         [&] {
             std::vector<int> rows;
             for (int row = 300; row < list.Count(); ++row)
                 rows.push_back(row);
             view.SetSelection(rows);
             Key(VK_HOME, true);
         }},
    };
    constexpr int Count = 600;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    source =
        std::wstring(temp) + L"orvan_view_scan_" + std::to_wstring(GetCurrentProcessId()) + L".m3u";
    std::string text;
    for (int n = 0; n < Count; ++n) {
        char line[64];
        snprintf(line, sizeof(line), "C:\\music\\%04d.mpc\r\n", n);
        text += line;
    }
    WriteBytes(source, text);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(list.LoadList(ZrFileName(source.c_str()), false));
        ASSERT_EQ(list.Count(), Count);
        test.move();
        ASSERT_NE(list.Get(0)->path.full, std::wstring(L"C:\\music\\0000.mpc"));
        EXPECT_TRUE(PumpUntil([&] { return view.InfoPending() == 0; }, 60000));
        int untitled = 0;
        for (int row = 0; row < list.Count(); ++row)
            untitled += list.Get(row)->title[0] == 0;
        EXPECT_EQ(untitled, 0);
    }
}

// A row shows the title it keeps when its tags give none from the start, not
// another text until they are read: a member shows its archive's name, a
// song of a multi-song file its file's name with the song number.
TEST_F(PlayListViewTest, AnUnreadRowShowsTheTitleItKeeps) {
    struct Case {
        const wchar_t* path;
        const wchar_t* title;
    } cases[] = {
        {L"C:\\music\\song.mid", L"[song.mid]"},
        {L"C:\\music\\set.zip>disc/song.mid", L"[set.zip]"},
        {L"C:\\music\\game.nsf::0003", L"[game.nsf::0003]"},
    };
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    source = std::wstring(temp) + L"orvan_view_titles_" + std::to_wstring(GetCurrentProcessId()) +
             L".m3u";
    std::string text;
    for (const Case& test : cases) {
        const std::wstring path = test.path;
        text += std::string(path.begin(), path.end()) + "\r\n";
    }
    WriteBytes(source, text);
    ASSERT_TRUE(list.LoadList(ZrFileName(source.c_str()), false));
    ASSERT_EQ(list.Count(), 3);
    view.Refresh();
    // Asked for before the reader's answers are taken in (they come through
    // the message loop), then after.
    std::vector<std::wstring> unread;
    for (int row = 0; row < 3; ++row)
        unread.push_back(Cell(row, 0));
    EXPECT_TRUE(PumpUntil([&] { return view.InfoPending() == 0; }));
    Settle(50);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(unread[row], cases[row].title);
        EXPECT_EQ(Cell(row, 0), cases[row].title);
    }
}

// A right click on the header opens the column menu there: its column
// items hide and show their column.
TEST_F(PlayListViewTest, TheHeadersRightClickOpensTheColumnMenu) {
    Fill(5);
    HWND header = ListView_GetHeader(view.Handle());
    RECT rect;
    Header_GetItemRect(header, 1, &rect);
    const LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    struct Case {
        wchar_t key;  // the item's access key, typed while the menu is open
        int column;
        bool shown;
    } cases[] = {{L'1', 1, false}, {L'1', 1, true}, {L'3', 3, false}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.column);
        // Waiting in the queue for the menu's own loop.
        PostMessageW(view.Handle(), WM_CHAR, test.key, 0);
        SendMessageW(header, WM_RBUTTONDOWN, MK_RBUTTON, at);
        SendMessageW(header, WM_RBUTTONUP, 0, at);
        Settle(50);
        EXPECT_EQ(view.ColumnWidth(test.column) > 0, test.shown);
    }
}

// The column menu's other rows, chosen by keys after a right click on the
// header: the compact path display turns off and on (a path wider than its
// column shows whole, or shortened with "..."), and the defaults put the
// columns back in their order, each shown, with compact paths.
TEST_F(PlayListViewTest, TheColumnMenuTogglesCompactPathsAndRestoresTheDefaults) {
    Fill(5);
    HWND header = ListView_GetHeader(view.Handle());
    auto choose = [&](const std::vector<WORD>& keys) {
        RECT rect;
        Header_GetItemRect(header, 0, &rect);
        const LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        for (WORD key : keys)
            PostMessageW(view.Handle(), WM_KEYDOWN, key, 0);
        SendMessageW(header, WM_RBUTTONDOWN, MK_RBUTTON, at);
        SendMessageW(header, WM_RBUTTONUP, 0, at);
        Settle(50);
    };
    const std::wstring path = list.Get(0)->path.full;
    view.SetColumnWidth(4, 40);
    ASSERT_NE(Cell(0, 4), path);
    EXPECT_NE(Cell(0, 4).find(L"..."), std::wstring::npos) << Cell(0, 4);
    // From the end: 既定値に戻す, ファイルパスの省略表示.
    choose({VK_UP, VK_UP, VK_RETURN});
    EXPECT_EQ(Cell(0, 4), path) << "compact paths off";
    choose({VK_UP, VK_UP, VK_RETURN});
    EXPECT_NE(Cell(0, 4), path) << "compact paths on";

    choose({VK_UP, VK_UP, VK_RETURN});
    view.SetColumnOrder({4, 2, 0, 1, 3});
    view.SetColumnWidth(1, 0);
    choose({'D'});
    EXPECT_EQ(view.ColumnOrder(), (std::vector<int>{0, 1, 2, 3, 4}));
    for (int column = 0; column < 5; ++column)
        EXPECT_GT(view.ColumnWidth(column), 0) << column;
    view.SetColumnWidth(4, 40);
    EXPECT_NE(Cell(0, 4), path) << "compact paths on again";
}

// A double click on a header divider fits the column before it: the title
// column to the widest title shown (owner data measures no rows itself),
// the others to their header and texts.
TEST_F(PlayListViewTest, ADoubleClickOnADividerFitsTheColumn) {
    Fill(40);
    list.Get(3)->SetText(L"A title much longer than the others in this list", L"");
    view.Invalidate();
    Settle(50);
    HWND header = ListView_GetHeader(view.Handle());
    for (int column : {0, 1, 3}) {
        SCOPED_TRACE(column);
        view.SetColumnWidth(column, 6);
        Settle(20);
        RECT rect;
        Header_GetItemRect(header, column, &rect);
        const LPARAM at = MAKELPARAM(rect.right, (rect.top + rect.bottom) / 2);
        SendMessageW(header, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        SendMessageW(header, WM_LBUTTONUP, 0, at);
        Settle(20);
        if (column != 0) {
            EXPECT_GT(view.ColumnWidth(column), 6);
            continue;
        }
        HDC dc = GetDC(view.Handle());
        HGDIOBJ old = SelectObject(
            dc, reinterpret_cast<HFONT>(SendMessageW(view.Handle(), WM_GETFONT, 0, 0)));
        int widest = 0;
        for (int row = view.TopItem(); row < view.TopItem() + view.VisibleRowCount(); ++row) {
            SIZE size = {};
            GetTextExtentPoint32W(dc, list.Get(row)->title, lstrlenW(list.Get(row)->title), &size);
            widest = std::max(widest, int(size.cx));
        }
        SelectObject(dc, old);
        ReleaseDC(view.Handle(), dc);
        RECT label = {};
        label.left = LVIR_LABEL;
        SendMessageW(view.Handle(), LVM_GETITEMRECT, 0, LPARAM(&label));
        EXPECT_EQ(view.ColumnWidth(0), label.left - view.RowRect(0).left + widest + 4);
    }
}

// A folder-tree node dragged onto the list: a list file's entries are
// appended; released elsewhere nothing is added.
TEST_F(PlayListViewTest, AFolderTreeNodeDroppedOnTheListIsAdded) {
    Fill(3);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder =
        std::wstring(temp) + L"orvan_view_tree_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring more = folder + L"\\more.m3u";
    WriteBytes(more, "C:\\music\\x1.mpc\r\nC:\\music\\x2.mpc\r\n");
    TZrFolderView tree;
    TTreeViewArgs args;
    args.parent = &form;
    args.align = alLeft;
    args.width = 200;
    ASSERT_TRUE(tree.Create(args));
    form.Realign();
    Settle(50);
    HTREEITEM node = tree.SelectPath(more.c_str(), true);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(tree.GetSelectedPath(), more);
    auto dragTo = [&](HWND window, POINT at) {
        NMTREEVIEWW begin = {};
        begin.hdr.hwndFrom = tree.Handle();
        begin.hdr.idFrom = UINT_PTR(GetDlgCtrlID(tree.Handle()));
        begin.hdr.code = TVN_BEGINDRAGW;
        begin.itemNew.hItem = node;
        SendMessageW(form.Handle(), WM_NOTIFY, begin.hdr.idFrom, LPARAM(&begin));
        ASSERT_EQ(GetCapture(), tree.Handle());
        MapWindowPoints(window, tree.Handle(), &at, 1);
        SendMessageW(tree.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        Settle(50);
    };
    // Let go over the tree itself: nothing.
    dragTo(tree.Handle(), {5, 5});
    EXPECT_EQ(list.Count(), 3);
    const RECT row = view.RowRect(1);
    // Held over the list the drag shows the arrow, the path not added yet;
    // over the tree "no".
    const struct {
        HWND window;
        POINT at;
        const wchar_t* cursor;
    } holds[] = {
        {view.Handle(), {(row.left + row.right) / 2, (row.top + row.bottom) / 2}, IDC_ARROW},
        {tree.Handle(), {5, 5}, IDC_NO}};
    for (const auto& hold : holds) {
        NMTREEVIEWW begin = {};
        begin.hdr.hwndFrom = tree.Handle();
        begin.hdr.idFrom = UINT_PTR(GetDlgCtrlID(tree.Handle()));
        begin.hdr.code = TVN_BEGINDRAGW;
        begin.itemNew.hItem = node;
        SendMessageW(form.Handle(), WM_NOTIFY, begin.hdr.idFrom, LPARAM(&begin));
        POINT at = hold.at;
        MapWindowPoints(hold.window, tree.Handle(), &at, 1);
        SetCursor(nullptr);
        SendMessageW(tree.Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, hold.cursor));
        ReleaseCapture();
        Settle(20);
    }
    EXPECT_EQ(list.Count(), 3);
    dragTo(view.Handle(), {(row.left + row.right) / 2, (row.top + row.bottom) / 2});
    ASSERT_EQ(list.Count(), 5);
    EXPECT_STREQ(list.Get(3)->path.full, L"C:\\music\\x1.mpc");
    EXPECT_STREQ(list.Get(4)->path.full, L"C:\\music\\x2.mpc");
    EXPECT_EQ(view.RowCount(), 5);
    EXPECT_TRUE(
        ZrSaveWindowPng(form.Handle(), (ArtifactsFolder() + L"\\playlist_tree_drop.png").c_str()));
    DeleteFileW(more.c_str());
    RemoveDirectoryW(folder.c_str());
}

}  // namespace
