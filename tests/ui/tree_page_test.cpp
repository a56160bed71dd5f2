/*
 * Exercises a tree view, a page control, a splitter and a scroll box on the fixture's form.
 * Callbacks are lambdas that record into, or take their answer from, local variables, so a test
 * can switch between refusing and allowing in mid-run. User input is imitated by window messages
 * sent to the control's handle; SendMessageW returns only after the message is handled, so results
 * are checked on the next line. Steps within a test build on the state left by earlier ones, so
 * their order matters.
 */
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/ui/ui_test_support.h"
#include "ui/button.h"
#include "ui/page_control.h"
#include "ui/panel.h"
#include "ui/scroll_box.h"
#include "ui/splitter.h"
#include "ui/tree_view.h"

namespace {

TEST_F(ControlTest, TreeViewSelectsExpandsAndAsksBeforeChanging) {
    TTreeViewArgs args = On<TTreeViewArgs>();
    args.height = 200;
    TTreeView tree;
    ASSERT_TRUE(tree.Create(args));
    HTREEITEM drive = tree.Add(nullptr, L"C:", 1);
    HTREEITEM music = tree.Add(drive, L"\u97f3\u697d", 2);
    // The last argument lets the node be opened although it has no children yet; the expanding
    // handler below supplies them.
    HTREEITEM lazy = tree.Add(drive, L"Lazy", 3, -1, true);
    EXPECT_EQ(tree.Count(), 3);
    EXPECT_EQ(tree.Caption(music), L"\u97f3\u697d");
    EXPECT_EQ(tree.Data(lazy), 3);
    EXPECT_EQ(tree.ParentOf(music), drive);
    EXPECT_EQ(tree.FirstChild(nullptr), drive);
    EXPECT_EQ(tree.NextSibling(music), lazy);

    std::vector<HTREEITEM> changed;
    tree.OnChange = [&](HTREEITEM node) { changed.push_back(node); };
    bool allow = false;
    // Reads allow by reference: the same Select call is refused first and accepted once the flag
    // is set.
    tree.OnChanging = [&](HTREEITEM, HTREEITEM) { return allow; };
    tree.Select(drive);
    EXPECT_EQ(tree.Selected(), nullptr);
    allow = true;
    tree.Select(drive);
    EXPECT_EQ(tree.Selected(), drive);
    // One entry only: the refused selection must not have reported a change.
    EXPECT_EQ(changed, std::vector<HTREEITEM>{drive});

    // Children made when the node opens; a refusal keeps it shut.
    int asked = 0;
    tree.OnExpanding = [&](HTREEITEM node) {
        ++asked;
        if (node != lazy)
            return true;
        // The count runs across nodes: call 1 is for drive, call 2 is the refused Expand of lazy,
        // and call 3 comes from the right arrow and fills the node. An extra expand before these
        // would shift the sequence.
        if (asked < 3)
            return false;
        // Added before the handler returns, so the child exists by the time the node opens.
        tree.Add(lazy, L"filled");
        return true;
    };
    tree.Expand(drive, true);
    EXPECT_TRUE(tree.Expanded(drive));
    tree.Expand(lazy, true);
    EXPECT_FALSE(tree.Expanded(lazy));
    EXPECT_EQ(tree.FirstChild(lazy), nullptr);
    // By keyboard: the right arrow opens the selected node.
    tree.Select(lazy);
    SendMessageW(tree.Handle(), WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_TRUE(tree.Expanded(lazy));
    EXPECT_EQ(tree.Caption(tree.FirstChild(lazy)), L"filled");
    tree.SetCaption(music, L"Music");
    EXPECT_EQ(tree.Caption(music), L"Music");
    // Takes the child "filled" along with it: four nodes become two, drive and music.
    tree.Delete(lazy);
    EXPECT_EQ(tree.Count(), 2);
    tree.Clear();
    EXPECT_EQ(tree.Count(), 0);
}

TEST_F(ControlTest, PageControlShowsTheChosenPageOnly) {
    TWindowArgs args = On<TWindowArgs>();
    args.width = 300;
    args.height = 200;
    TPageControl pages;
    ASSERT_TRUE(pages.Create(args));
    TTabSheet* general = pages.AddPage(L"\u5168\u822c", L"tsGeneral");
    TTabSheet* output = pages.AddPage(L"Output", L"tsOutput");
    ASSERT_TRUE(general && output);
    EXPECT_EQ(pages.PageCount(), 2);
    // The first page added becomes active without being chosen.
    EXPECT_EQ(pages.ActivePage(), general);
    EXPECT_EQ(form.FindControl(L"tsOutput"), output);
    // A control on a page gets its notifications through the page.
    TButtonArgs buttonArgs;
    buttonArgs.parent = output;
    TButton button;
    ASSERT_TRUE(button.Create(buttonArgs));
    int clicks = 0;
    button.OnClick = [&] { ++clicks; };
    // The page holding this button is not the active one, but the message goes straight to the
    // button's handle, so no real mouse hit is needed.
    SendMessageW(button.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 1);

    bool allow = false;
    int changes = 0;
    pages.OnChanging = [&] { return allow; };
    pages.OnChange = [&] { ++changes; };
    struct Case {
        bool allow;
        TTabSheet* active;
        int changes;
    } cases[] = {{false, general, 0}, {true, output, 1}};
    // Both rows make the same click. The refused one has to come first, while general is still
    // active; the second then moves to output and counts one change.
    for (const Case& c : cases) {
        allow = c.allow;
        // A click on the second tab.
        RECT tab = {};
        TabCtrl_GetItemRect(pages.Handle(), 1, &tab);
        // The middle of the tab, in the page control's client coordinates, as mouse button
        // messages expect.
        LPARAM at = MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
        SendMessageW(pages.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(pages.Handle(), WM_LBUTTONUP, 0, at);
        EXPECT_EQ(pages.ActivePage(), c.active);
        EXPECT_EQ(changes, c.changes);
        // The style bit tells the page's own state; IsWindowVisible would also depend on its
        // parents being shown.
        EXPECT_TRUE(GetWindowLongPtrW(c.active->Handle(), GWL_STYLE) & WS_VISIBLE);
    }
    EXPECT_FALSE(GetWindowLongPtrW(general->Handle(), GWL_STYLE) & WS_VISIBLE);
    RECT area = pages.DisplayRect(), placed = output->BoundsRect();
    EXPECT_TRUE(EqualRect(&area, &placed));
    pages.SetActivePage(general);
    EXPECT_EQ(pages.TabIndex(), 0);
    // Still 1: choosing a page from code does not call OnChange, unlike a click.
    EXPECT_EQ(changes, 1);
    // The active page must be fitted again to the display area after the control is resized.
    pages.SetBounds(0, 0, 250, 150);
    area = pages.DisplayRect();
    placed = general->BoundsRect();
    EXPECT_TRUE(EqualRect(&area, &placed));
}

// Each case starts from a panel 100 wide and high. Dragging a left splitter by 30 gives 130; by
// -90 would give 10, which the minimum raises to 40. On the right side the sign turns round, so
// -25 widens the panel to 125.
TEST_F(ControlTest, SplitterDragResizesTheControlBeforeIt) {
    form.SetClientSize(400, 300);
    struct Case {
        TAlign align;
        int dx, dy;
        int expected;
    } cases[] = {
        {alLeft, 30, 0, 130}, {alLeft, -90, 0, 40}, {alTop, 0, 20, 120}, {alRight, -25, 0, 125}};
    for (const Case& c : cases) {
        TPanelArgs side;
        side.parent = &form;
        side.align = c.align;
        side.width = 100;
        side.height = 100;
        // Declared before the splitter that points to it, so it is destroyed after it; both go at
        // the end of each case, leaving the form free for the next alignment.
        TPanel panel;
        ASSERT_TRUE(panel.Create(side));
        TSplitterArgs args;
        args.parent = &form;
        args.align = c.align;
        args.width = 4;
        args.height = 4;
        args.control = &panel;
        args.minSize = 40;
        TSplitter splitter;
        ASSERT_TRUE(splitter.Create(args));
        int moved = -1;
        splitter.OnMoved = [&](int size) { moved = size; };
        SendMessageW(splitter.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        // Coordinates can be negative: a dx of -90 gives x = -88, packed into 16 bits, so the
        // splitter has to read the word as signed.
        SendMessageW(splitter.Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(2 + c.dx, 2 + c.dy));
        SendMessageW(splitter.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2 + c.dx, 2 + c.dy));
        int size = c.align == alTop ? panel.Height() : panel.Width();
        EXPECT_EQ(size, c.expected) << c.align << " " << c.dx;
        EXPECT_EQ(moved, c.expected);
        // The splitter stays beside its control.
        RECT bar = splitter.BoundsRect(), beside = panel.BoundsRect();
        if (c.align == alLeft) {
            EXPECT_EQ(bar.left, beside.right);
        } else if (c.align == alRight) {
            EXPECT_EQ(bar.right, beside.left);
        } else {
            EXPECT_EQ(bar.top, beside.bottom);
        }
    }
}

TEST_F(ControlTest, ScrollBoxMovesItsChildren) {
    TWindowArgs args = On<TWindowArgs>();
    args.width = 200;
    args.height = 100;
    TScrollBox box;
    ASSERT_TRUE(box.Create(args));
    TPanelArgs inner;
    inner.parent = &box;
    inner.left = 0;
    inner.top = 300;
    inner.width = 50;
    inner.height = 20;
    TPanel panel;
    ASSERT_TRUE(panel.Create(inner));
    // Content 600 high in a box 100 high leaves room to scroll; the client area is read
    // afterwards, as the page and bottom positions depend on its height.
    box.SetContentSize(150, 600);
    RECT client = box.ClientRect();
    struct Case {
        UINT message;
        WPARAM wParam;
        int expectedY;
    } cases[] = {
        {WM_VSCROLL, SB_LINEDOWN, 16},
        {WM_VSCROLL, SB_PAGEDOWN, 16 + int(client.bottom)},
        {WM_VSCROLL, SB_BOTTOM, 600 - int(client.bottom)},
        {WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 600 - int(client.bottom) - 48},
        {WM_VSCROLL, SB_TOP, 0},
    };
    // Positions add up from row to row: a line down gives 16, a page adds the client height, and
    // the bottom stops at 600 less that height. A positive wheel delta then scrolls back up by 48.
    for (const Case& c : cases) {
        SendMessageW(box.Handle(), c.message, c.wParam, 0);
        EXPECT_EQ(box.ScrollPosition().y, c.expectedY) << c.message << " " << c.wParam;
        // Children move against the scroll position: at 16 the panel's top goes from 300 to 284,
        // and it turns negative once the position passes 300.
        EXPECT_EQ(panel.BoundsRect().top, 300 - c.expectedY);
    }
}

}  // namespace
