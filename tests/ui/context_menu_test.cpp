// Pop-up menus of the window layer, opened as a user opens them: a right click
// on the control (WM_RBUTTONDOWN/UP), Shift+F10 and the menu key with the focus
// on it. The controls sit in a panel inside the form, as the player's views
// sit on a tab sheet: under Wine DefWindowProc passes WM_CONTEXTMENU to the
// parent naming the window that passed it, so only a control that opens its
// own menu is reached wherever it sits.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/ui_test_support.h"
#include "ui/list_view.h"
#include "ui/menu.h"
#include "ui/panel.h"
#include "ui/tree_view.h"

namespace {

using Captions = std::vector<std::wstring>;

class ContextMenuTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        TPanelArgs sheet = On<TPanelArgs>(0);
        sheet.left = 0;
        sheet.width = 400;
        sheet.height = 300;
        ASSERT_TRUE(panel.Create(sheet));

        TListViewArgs rows;
        rows.parent = &panel;
        rows.left = 5;
        rows.top = 5;
        rows.width = 190;
        rows.height = 200;
        rows.ownerData = false;
        rows.columns = {{L"\u66f2\u540d", 150}};
        ASSERT_TRUE(list.Create(rows));
        for (const wchar_t* title : {L"\u66f2 1", L"\u66f2 2", L"\u66f2 3"})
            list.AddRow({title});
        listMenu.Add(L"\u518d\u751f(&P)", [](TMenuItem*) {});
        listMenu.Add(L"\u524a\u9664(&D)", [](TMenuItem*) {});
        list.popupMenu = &listMenu;

        TTreeViewArgs nodes;
        nodes.parent = &panel;
        nodes.left = 200;
        nodes.top = 5;
        nodes.width = 190;
        nodes.height = 200;
        ASSERT_TRUE(tree.Create(nodes));
        root = tree.Add(nullptr, L"C:");
        music = tree.Add(root, L"\u97f3\u697d");
        games = tree.Add(root, L"\u30b2\u30fc\u30e0");
        tree.Expand(root, true);
        tree.Select(root);
        treeMenu.Add(L"\u66f4\u65b0(&R)", [](TMenuItem*) {});
        tree.popupMenu = &treeMenu;

        form.Show();
        Settle();
    }

    // The centre of a list row or a tree node's caption (client points).
    POINT RowCentre(int row) const {
        RECT rect = list.RowRect(row);
        return {rect.left + 20, (rect.top + rect.bottom) / 2};
    }
    POINT NodeCentre(HTREEITEM node) const {
        RECT rect = {};
        TreeView_GetItemRect(tree.Handle(), node, &rect, TRUE);
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }

    TPanel panel;
    TListView list;
    TTreeView tree;
    TPopupMenu listMenu, treeMenu;
    HTREEITEM root = nullptr, music = nullptr, games = nullptr;
};

// Every way in opens the control's own menu, with the control as the menu's
// pop-up component.
TEST_F(ContextMenuTest, RightClickShiftF10AndMenuKeyOpenTheControlsMenu) {
    const Captions listCaptions = {L"\u518d\u751f(&P)", L"\u524a\u9664(&D)"};
    const Captions treeCaptions = {L"\u66f4\u65b0(&R)"};
    const struct {
        const char* what;
        std::function<Captions()> input;
        TWindow* control;
        TPopupMenu* menu;
        const Captions& captions;
    } cases[] = {
        {"right click on a list row",
         [&] {
             const POINT at = RowCentre(1);
             return MenuOpenedByRightClick(list.Handle(), at.x, at.y);
         },
         &list, &listMenu, listCaptions},
        {"right click below the list's rows",
         [&] { return MenuOpenedByRightClick(list.Handle(), 60, 180); }, &list, &listMenu,
         listCaptions},
        {"Shift+F10 on the list", [&] { return MenuOpenedByKey(list.Handle(), MenuKey::ShiftF10); },
         &list, &listMenu, listCaptions},
        {"menu key on the list", [&] { return MenuOpenedByKey(list.Handle(), MenuKey::Apps); },
         &list, &listMenu, listCaptions},
        {"right click on a tree node",
         [&] {
             const POINT at = NodeCentre(games);
             return MenuOpenedByRightClick(tree.Handle(), at.x, at.y);
         },
         &tree, &treeMenu, treeCaptions},
        {"Shift+F10 on the tree", [&] { return MenuOpenedByKey(tree.Handle(), MenuKey::ShiftF10); },
         &tree, &treeMenu, treeCaptions},
        {"menu key on the tree", [&] { return MenuOpenedByKey(tree.Handle(), MenuKey::Apps); },
         &tree, &treeMenu, treeCaptions},
    };
    for (const auto& c : cases) {
        int popups = 0;
        c.menu->OnPopup = [&](TMenuItem*) { ++popups; };
        EXPECT_EQ(c.input(), c.captions) << c.what;
        EXPECT_EQ(popups, 1) << c.what;
        EXPECT_EQ(c.menu->PopupComponent(), c.control) << c.what;
        c.menu->OnPopup = nullptr;
    }
}

// A right click on a tree node selects it before the menu shows, so that the
// menu's items act on the node clicked, also when the mouse moved a few pixels
// while the button was down (the control takes that for the start of a drag
// and sends no NM_RCLICK); from the keyboard the selection stays.
TEST_F(ContextMenuTest, RightClickOnATreeNodeSelectsItBeforeItsMenuShows) {
    HTREEITEM selectedAtPopup = nullptr;
    treeMenu.OnPopup = [&](TMenuItem*) { selectedAtPopup = tree.Selected(); };
    const int dragDistance = GetSystemMetrics(SM_CXDRAG);
    for (int moved : {0, dragDistance + 2}) {
        for (HTREEITEM node : {music, games, root}) {
            const POINT at = NodeCentre(node);
            EXPECT_FALSE(MenuOpenedByRightClick(tree.Handle(), at.x, at.y, moved).empty());
            EXPECT_EQ(selectedAtPopup, node) << tree.Caption(node) << ", moved " << moved;
            EXPECT_EQ(tree.Selected(), node) << tree.Caption(node) << ", moved " << moved;
        }
    }
    tree.Select(music);
    EXPECT_FALSE(MenuOpenedByKey(tree.Handle(), MenuKey::ShiftF10).empty());
    EXPECT_EQ(selectedAtPopup, music);
    // A refused change keeps the selection where it was.
    tree.OnChanging = [](HTREEITEM, HTREEITEM) { return false; };
    const POINT at = NodeCentre(games);
    EXPECT_FALSE(MenuOpenedByRightClick(tree.Handle(), at.x, at.y).empty());
    EXPECT_EQ(selectedAtPopup, music);
}

// A window without a menu of its own passes the request to its parent, whose
// menu opens; a control with one answers for itself, and its handler may
// show another menu instead.
TEST_F(ContextMenuTest, APanelsMenuOpensForItsChildrenAndAHandlerMayShowItsOwn) {
    TPopupMenu panelMenu;
    panelMenu.Add(L"\u30b3\u30d4\u30fc(&C)", [](TMenuItem*) {});
    panel.popupMenu = &panelMenu;
    list.popupMenu = nullptr;
    const POINT at = RowCentre(0);
    EXPECT_EQ(MenuOpenedByRightClick(list.Handle(), at.x, at.y),
              Captions{L"\u30b3\u30d4\u30fc(&C)"});
    EXPECT_EQ(panelMenu.PopupComponent(), &panel);

    list.popupMenu = &listMenu;
    TPopupMenu otherMenu;
    otherMenu.Add(L"\u30ab\u30e9\u30e0(&C)", [](TMenuItem*) {});
    bool keyboard = true;
    list.OnContextPopup = [&](POINT place, bool fromKeyboard) {
        keyboard = fromKeyboard;
        otherMenu.Popup(place.x, place.y, &list);
        return false;
    };
    EXPECT_EQ(MenuOpenedByRightClick(list.Handle(), at.x, at.y),
              Captions{L"\u30ab\u30e9\u30e0(&C)"});
    EXPECT_FALSE(keyboard);
}

}  // namespace
