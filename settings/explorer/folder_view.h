// The media explorer's folder tree: the shell namespace from the desktop, in
// which archives, play lists and CUE sheets are leaves (containers) beside
// the folders. Nodes are filled when first opened; selecting one asks the
// linked file list to list it. A folder watcher's report of a drive rebuilds
// that drive's branch, keeping what was open and selected. Main thread only.
#pragma once
#include <windows.h>

#include <shlobj.h>

#include <memory>
#include <string>

#include "ui/tree_view.h"

class TZrFileView;
class ZrDirWatcher;

// The report of a changed drive (lParam: its letter), posted by the watcher.
constexpr UINT ZrMsgFolderChanged = WM_APP + 22;

class TZrFolderView : public TTreeView {
public:
    TZrFolderView();
    ~TZrFolderView() override;

    bool Create(const TTreeViewArgs& args);

    // Clears the tree and adds the desktop with its children.
    void BuildRoot();
    // The node of a path, made on the way (the deepest one found when the
    // path is not all there); selected with select. Null when nothing fits.
    HTREEITEM SelectPath(const wchar_t* path, bool select);
    // The parsing name of a node (a path for a file-system node).
    std::wstring GetNodePath(HTREEITEM node) const;
    std::wstring GetSelectedPath() const { return GetNodePath(Selected()); }
    // Deletes and fills again the branch of path (the whole tree without
    // one), opening again what was open and keeping the selection or its
    // nearest ancestor that is still there.
    void Refresh(const wchar_t* path);

    // Archives as leaves (default) or left to the file list's search.
    void SetShowArchiveAsFolder(bool on);
    // Links a file list: selections are listed there.
    void SetFileView(TZrFileView* view) { fileView = view; }
    // Starts or ends a folder watcher that reports to this tree.
    void SetDirWatch(bool on);
    bool IsWatching() const { return watcher != nullptr; }
    // The node shows an expand button.
    bool HasChildrenFlag(HTREEITEM node) const;

protected:
    bool OnNotify(NMHDR* header, LRESULT* result) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Node;
    Node* DataOf(HTREEITEM node) const;
    PIDLIST_ABSOLUTE AbsoluteIds(HTREEITEM node) const;
    bool FillChildren(HTREEITEM node);
    bool HasContainerChild(PCIDLIST_ABSOLUTE itemIds);
    bool IsContainerFile(const wchar_t* ext) const;
    HTREEITEM FindChild(HTREEITEM parent, PCUITEMID_CHILD item);
    void OnSelected(HTREEITEM node);
    void SetChildrenFlag(HTREEITEM node, bool on);

    IShellFolder* desktop = nullptr;
    TZrFileView* fileView = nullptr;
    std::unique_ptr<ZrDirWatcher> watcher;
    bool building = false;
    bool showArchiveAsFolder = true;
};
