/*
 * Wraps the Windows tree-view control: calls on the object become TreeView_ messages to the
 * control, and notifications reaching OnNotify become calls of the owner's std::function members.
 * The nodes live in the control alone; the one thing remembered here is where the right button
 * last went down. WndProc records that point, the NM_RCLICK branch turns it into a WM_CONTEXTMENU
 * sent to the tree itself, and WndProc then selects the node under it before the base class gets
 * the message.
 */
#include "ui/tree_view.h"

#include <windowsx.h>

#include "ui/image_list.h"
#include "ui/menu.h"

bool TTreeView::Create(const TTreeViewArgs& args) {
    // Windows ignores TVS_FULLROWSELECT when TVS_HASLINES is set, so rowSelect shows only with
    // showLines false.
    DWORD style = WS_TABSTOP | TVS_SHOWSELALWAYS | (args.showLines ? TVS_HASLINES : 0) |
                  (args.showButtons ? TVS_HASBUTTONS : 0) | (args.showRoot ? TVS_LINESATROOT : 0) |
                  (args.readOnly ? 0 : TVS_EDITLABELS) | (args.rowSelect ? TVS_FULLROWSELECT : 0);
    return CreateControl(WC_TREEVIEWW, args, style, WS_EX_CLIENTEDGE);
}

HTREEITEM TTreeView::Add(HTREEITEM parent, const std::wstring& caption, LPARAM data, int image,
                         bool hasChildren) {
    if (!Handle())
        return nullptr;
    TVINSERTSTRUCTW insert = {};
    insert.hParent = parent ? parent : TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
    insert.item.pszText = const_cast<wchar_t*>(caption.c_str());
    insert.item.lParam = data;
    // 1 draws the button though no child exists yet, which lets the user open the node and so
    // reach OnExpanding; I_CHILDRENAUTO ties the button to the children really there.
    insert.item.cChildren = hasChildren ? 1 : I_CHILDRENAUTO;
    if (image >= 0) {
        insert.item.mask |= TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        insert.item.iImage = image;
        insert.item.iSelectedImage = image;
    }
    return TreeView_InsertItem(Handle(), &insert);
}

// The node's children go with it. A null node must be stopped here, because the control takes a
// null item as a request to delete the whole tree.
void TTreeView::Delete(HTREEITEM node) {
    if (Handle() && node)
        TreeView_DeleteItem(Handle(), node);
}

void TTreeView::Clear() {
    if (Handle())
        TreeView_DeleteAllItems(Handle());
}

int TTreeView::Count() const {
    return Handle() ? int(TreeView_GetCount(Handle())) : 0;
}

std::wstring TTreeView::Caption(HTREEITEM node) const {
    wchar_t text[1024] = {};
    TVITEMW item = {};
    item.mask = TVIF_TEXT;
    item.hItem = node;
    item.pszText = text;
    // Counts the terminator, so a caption longer than 1023 characters comes back cut.
    item.cchTextMax = 1024;
    if (!Handle() || !node || !TreeView_GetItem(Handle(), &item))
        return {};
    return text;
}

void TTreeView::SetCaption(HTREEITEM node, const std::wstring& caption) {
    TVITEMW item = {};
    item.mask = TVIF_TEXT;
    item.hItem = node;
    item.pszText = const_cast<wchar_t*>(caption.c_str());
    if (Handle() && node)
        TreeView_SetItem(Handle(), &item);
}

// Gives 0 on failure too, so a caller that stores 0 cannot tell the two apart.
LPARAM TTreeView::Data(HTREEITEM node) const {
    TVITEMW item = {};
    item.mask = TVIF_PARAM;
    item.hItem = node;
    if (!Handle() || !node || !TreeView_GetItem(Handle(), &item))
        return 0;
    return item.lParam;
}

HTREEITEM TTreeView::Selected() const {
    return Handle() ? TreeView_GetSelection(Handle()) : nullptr;
}

// Null clears the selection. The control notifies of a selection made here as of the user's, so
// OnChanging can refuse it and OnChange hears of it.
void TTreeView::Select(HTREEITEM node) {
    if (Handle())
        TreeView_SelectItem(Handle(), node);
}

HTREEITEM TTreeView::ParentOf(HTREEITEM node) const {
    return Handle() && node ? TreeView_GetParent(Handle(), node) : nullptr;
}

// A null node stands for the invisible root: a walk over the whole tree starts with
// FirstChild(nullptr) and goes on with NextSibling.
HTREEITEM TTreeView::FirstChild(HTREEITEM node) const {
    if (!Handle())
        return nullptr;
    return node ? TreeView_GetChild(Handle(), node) : TreeView_GetRoot(Handle());
}

HTREEITEM TTreeView::NextSibling(HTREEITEM node) const {
    return Handle() && node ? TreeView_GetNextSibling(Handle(), node) : nullptr;
}

// The control sends TVN_ITEMEXPANDING for an opening from code only the first time a node opens,
// so OnExpanding is not called on later ones.
void TTreeView::Expand(HTREEITEM node, bool open) {
    if (Handle() && node)
        TreeView_Expand(Handle(), node, open ? TVE_EXPAND : TVE_COLLAPSE);
}

bool TTreeView::Expanded(HTREEITEM node) const {
    return Handle() && node &&
           (TreeView_GetItemState(Handle(), node, TVIS_EXPANDED) & TVIS_EXPANDED);
}

HTREEITEM TTreeView::NodeAt(int x, int y) const {
    if (!Handle())
        return nullptr;
    TVHITTESTINFO hit = {};
    hit.pt = {x, y};
    return TreeView_HitTest(Handle(), &hit);
}

void TTreeView::SetImages(TImageList* images) {
    if (Handle())
        TreeView_SetImageList(Handle(), images ? images->Handle() : nullptr, TVSIL_NORMAL);
}

bool TTreeView::OnNotify(NMHDR* header, LRESULT* result) {
    switch (header->code) {
    case TVN_SELCHANGEDW:
        if (OnChange)
            OnChange(reinterpret_cast<NMTREEVIEWW*>(header)->itemNew.hItem);
        *result = 0;
        return true;
    case TVN_SELCHANGINGW: {
        // A nonzero result forbids the change, hence the negated answer: OnChanging returning
        // false gives 1, and no handler gives 0.
        auto* change = reinterpret_cast<NMTREEVIEWW*>(header);
        *result = OnChanging && !OnChanging(change->itemOld.hItem, change->itemNew.hItem);
        return true;
    }
    case TVN_ITEMEXPANDINGW: {
        // Only opening is put to the owner; closing gives 0 and goes ahead.
        auto* change = reinterpret_cast<NMTREEVIEWW*>(header);
        *result =
            change->action == TVE_EXPAND && OnExpanding && !OnExpanding(change->itemNew.hItem);
        return true;
    }
    case NM_DBLCLK:
        if (OnDblClick)
            OnDblClick(Selected());
        *result = 0;
        return true;
    case NM_RCLICK: {
        // The pop-up opens where the button went down through the tree's own
        // context-menu message (the control sends none of its own here).
        POINT point = rightPress;
        ClientToScreen(Handle(), &point);
        // The message carries screen coordinates in 16 bits each, and GET_X_LPARAM restores the
        // sign: x = -200 on a monitor to the left travels as 0xFF38 and is read back as -200.
        SendMessageW(Handle(), WM_CONTEXTMENU, WPARAM(Handle()), MAKELPARAM(point.x, point.y));
        *result = 1;
        return true;
    }
    case NM_CUSTOMDRAW:
        if (OnCustomDraw)
            return OnCustomDraw(reinterpret_cast<NMTVCUSTOMDRAW*>(header), result);
        return false;
    default: return false;
    }
}

POINT TTreeView::ContextMenuPoint() const {
    // Below the selected node's caption, or at the corner.
    RECT rect = {};
    // TRUE asks for the caption's rectangle alone; FALSE would give the whole row, starting at the
    // tree's left edge.
    if (HTREEITEM node = Selected())
        TreeView_GetItemRect(Handle(), node, &rect, TRUE);
    POINT at = {rect.left, rect.bottom};
    ClientToScreen(Handle(), &at);
    return at;
}

LRESULT TTreeView::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_RBUTTONDOWN)
        rightPress = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // A menu the mouse asks for acts on the node under it, selected first.
    // The request comes from NM_RCLICK, or from the button's release when the
    // mouse moved a few pixels while the button was down: the control took
    // that for the start of a drag and sent no NM_RCLICK.
    if (message == WM_CONTEXTMENU && reinterpret_cast<HWND>(wParam) == Handle() &&
        !(GET_X_LPARAM(lParam) == -1 && GET_Y_LPARAM(lParam) == -1)) {
        // The position -1, -1, left out above, marks a menu asked for from the keyboard, which
        // keeps the selection as it is.
        POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(Handle(), &at);
        if (HTREEITEM node = NodeAt(at.x, at.y))
            if (node != Selected())
                Select(node);
    }
    return TWindow::WndProc(message, wParam, lParam);
}
