#pragma once
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>

#include "ui/window.h"

class TImageList;
class TPopupMenu;

struct TTreeViewArgs : TWindowArgs {
    bool showLines = true;
    bool showButtons = true;
    bool showRoot = true;
    bool readOnly = true;
    bool rowSelect = false;
};

// A tree of captioned nodes; each node carries a value of the owner's.
class TTreeView : public TWindow {
public:
    bool Create(const TTreeViewArgs& args);

    // Adds a node at the end of parent's children (null: a root node); null on failure.
    // image -1 leaves the node without one; hasChildren shows a button before
    // the children are added (they may be added in OnExpanding).
    HTREEITEM Add(HTREEITEM parent, const std::wstring& caption, LPARAM data = 0, int image = -1,
                  bool hasChildren = false);
    void Delete(HTREEITEM node);
    void Clear();
    int Count() const;
    std::wstring Caption(HTREEITEM node) const;
    void SetCaption(HTREEITEM node, const std::wstring& caption);
    LPARAM Data(HTREEITEM node) const;
    HTREEITEM Selected() const;
    void Select(HTREEITEM node);
    HTREEITEM ParentOf(HTREEITEM node) const;
    HTREEITEM FirstChild(HTREEITEM node) const;
    HTREEITEM NextSibling(HTREEITEM node) const;
    void Expand(HTREEITEM node, bool open);
    bool Expanded(HTREEITEM node) const;
    HTREEITEM NodeAt(int x, int y) const;
    void SetImages(TImageList* images);

    // The selection moved to node (null: none).
    std::function<void(HTREEITEM node)> OnChange;
    // The selection is about to move from the selected node: false keeps it.
    std::function<bool(HTREEITEM from, HTREEITEM to)> OnChanging;
    // A node is about to open (fill its children now): false keeps it closed.
    std::function<bool(HTREEITEM node)> OnExpanding;
    std::function<void(HTREEITEM node)> OnDblClick;
    // NM_CUSTOMDRAW: answers *result; false leaves the default.
    std::function<bool(NMTVCUSTOMDRAW* draw, LRESULT* result)> OnCustomDraw;

protected:
    bool OnNotify(NMHDR* header, LRESULT* result) override;
    POINT ContextMenuPoint() const override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    POINT rightPress = {};  // where the right button went down (client)
};
