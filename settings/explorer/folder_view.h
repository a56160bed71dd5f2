// The media explorer's folder tree: the shell namespace from the desktop, in
// which archives, play lists and CUE sheets are leaves (containers) beside
// the folders. Nodes are filled when first opened; selecting one asks the
// linked file list to list it. A folder's expand button follows what it
// holds (a subfolder or a leaf), looked at by a thread of the folder probe's.
// A folder watcher's report of a drive rebuilds that drive's branch, keeping
// what was open and selected. A folder the user opens whose children take
// longer than a piece of time to read, order and add is filled in pieces
// between which the window answers, and opened once it is whole. Main thread only (a deep path is parsed by a
// thread of its own, which hands its item-ID list back through the message
// loop).
#pragma once
#include <windows.h>

#include <shlobj.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/list_view_painter.h"
#include "ui/tree_view.h"

class TZrFileView;
class ZrDirWatcher;
class ZrFolderProbe;
struct ZrFolderContents;

// The report of a changed drive (lParam: its letter), posted by the watcher.
constexpr UINT ZrMsgFolderChanged = WM_APP + 22;

class TZrFolderView : public TTreeView {
public:
    TZrFolderView();
    ~TZrFolderView() override;

    bool Create(const TTreeViewArgs& args);

    // Clears the tree and adds the desktop with its children; the linked
    // list lists the desktop.
    void BuildRoot();
    // Deletes every node (nothing is listed on the way).
    void Clear();
    // The node of a path, made on the way (the deepest one found when the
    // path is not all there); selected with select. Null when nothing fits.
    HTREEITEM SelectPath(const wchar_t* path, bool select);
    // SelectPath with select; with expand the node is opened and made the top
    // one. A path more than OpenAtOnceLevels deep is opened in pieces between
    // which the window answers: the shell parses it on a thread of its own
    // (half a second 300 levels deep) and its levels are filled a few at a
    // time. A later open, a selection by the user or Clear ends such an open;
    // a refresh waits for its end.
    void OpenPath(const wchar_t* path, bool expand);
    static constexpr int OpenAtOnceLevels = 32;
    // An open in pieces is going on.
    bool IsOpening() const { return opening != nullptr; }
    // The path being opened in pieces, else the selected node's: the folder
    // to remember when the explorer closes.
    std::wstring GetTargetPath() const;
    // The parsing name of a node (a path for a file-system node).
    std::wstring GetNodePath(HTREEITEM node) const;
    std::wstring GetSelectedPath() const { return GetNodePath(Selected()); }
    // The path of the node the tree itself selected last (a right click's
    // node too); the selected one's when there is none.
    std::wstring GetCurrentPath() const;
    // Selects the current node again when the selection moved away from it.
    void RestoreSelection();
    // Deletes and fills again the branch of path (the whole tree without
    // one), opening again what was open and keeping the selection or its
    // nearest ancestor that is still there. The linked list lists the
    // selected node again with relistAlways, else only when it changed.
    void Refresh(const wchar_t* path, bool relistAlways);
    // The whole tree built anew, the selected node listed again.
    void Rebuild() { Refresh(nullptr, true); }

    // Archives as leaves (default) or left to the file list's search.
    void SetShowArchiveAsFolder(bool on);
    bool ShowArchiveAsFolder() const { return showArchiveAsFolder; }
    // Multi-song files as leaves; without it they are leaves only when the
    // file list does not list their songs in place (a copy of its option).
    void SetMultiSongAsFolder(bool on);
    bool MultiSongAsFolder() const { return multiSongAsFolder; }
    void SetMultiSongList(bool on);
    // Archives not shown as folders are leaves by the file list's search mode
    // (a copy of it): 0 every archive, 1 none, 2 those whose plug-in lists
    // them as holding several songs. A change rebuilds the tree.
    void SetArchiveSearch(uint32_t mode);
    uint32_t ArchiveSearch() const { return archiveSearch; }
    // Links a file list both ways (the previous one is unlinked): selections
    // are listed there.
    void SetFileView(TZrFileView* view);
    TZrFileView* FileView() const { return fileView; }
    // Lists the selected node again in the linked list.
    void RelistSelected() { ListNode(Selected()); }
    // Selects the parent of the selected node (listing it).
    void SelectParent();
    // The tree is being built or refreshed: nothing should be asked of it now.
    bool IsBusy() const { return building || refreshing; }
    // A node opened by the user is being filled in pieces.
    bool IsFilling() const { return !fillings.empty(); }
    // How long a piece of a fill (or of an open) goes on before the window
    // answers again.
    static constexpr DWORD PieceMs = 30;
    // Starts or ends a folder watcher that reports to this tree.
    void SetDirWatch(bool on);
    bool IsWatching() const { return watcher != nullptr; }
    // Selects the next node (by absolute index after the selected one,
    // wrapping to it) whose caption holds text; false when none does.
    bool FindNext(const wchar_t* text);
    // WM_DEVICECHANGE of the owning window: a volume that came or went
    // rebuilds the tree.
    void OnDeviceChange(WPARAM event, LPARAM data);
    // The list look of the nodes: font face and size (an empty face keeps the font), text
    // and back colours, the selected rows' text and back colours.
    using TWindow::SetFont;
    void SetFont(const wchar_t* face, int size, TColor text, TColor back, TColor selectedText,
                 TColor selectedBack);
    // The node shows an expand button.
    bool HasChildrenFlag(HTREEITEM node) const;

protected:
    bool OnNotify(NMHDR* header, LRESULT* result) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Node;
    Node* DataOf(HTREEITEM node) const;
    PIDLIST_ABSOLUTE AbsoluteIds(HTREEITEM node) const;
    // Fills node with its folder's children; folder: node's folder when the
    // caller has it (bound from its parent's), else it is bound from the desktop.
    // A fill in pieces of node going on is carried to its end at once.
    bool FillChildren(HTREEITEM node, IShellFolder* folder = nullptr);
    // A fill: the node's children read, ordered by the folder's comparison and
    // added, as far as a deadline allows (StartFill binds and enumerates; null
    // when the folder cannot be had, the list's folder selected again).
    struct Filling;
    struct FillChild;
    struct FillWork;
    // With inThread the folder is read and ordered by a thread of its own.
    std::unique_ptr<Filling> StartFill(HTREEITEM node, IShellFolder* given, bool inThread = false);
    // True when the fill is done; stops at the deadline (0: none) otherwise.
    // A fill read by a thread is waited for until the deadline with
    // waitForThread, else only looked at.
    bool RunFill(Filling& fill, DWORD deadline, bool waitForThread = false);
    void ReadChild(Filling& fill, PITEMID_CHILD child);
    // What the thread of a fill handed over, its files judged on the way;
    // false while it reads (waited for until the deadline with wait).
    bool TakeWork(Filling& fill, DWORD deadline, bool wait);
    bool SortStep(Filling& fill, DWORD deadline);
    void AddChild(Filling& fill, size_t index);
    // The node's button as the fill found; true when it holds a child.
    bool EndFill(Filling& fill);
    // EndFill, then the node opened when asked and a refresh's branch in it
    // opened again.
    bool FinishFill(Filling& fill);
    // The user opened node: filled at once when a piece suffices, else in
    // pieces and opened at the end. True: the control may open it now.
    bool OpenByUser(HTREEITEM node);
    // The node a path leads to is filled, in pieces when a piece does not suffice.
    void FillFoundNode(HTREEITEM node, IShellFolder* folder);
    void KeepFilling(std::unique_ptr<Filling> fill);
    void ContinueFilling();
    // Every fill going on done at once (the user looks through the nodes).
    void FinishFillingsNow();
    Filling* FillingOf(HTREEITEM node) const;
    void DropFillings();
    // No fill is left: the cursor back, the folder probe let go.
    void FillingsDone();
    // Asks the folder probe what the folder of a new node holds (child of
    // parent); the answer sets its expand button (FolderLooked).
    void AskWhatFolderHolds(HTREEITEM node, const std::wstring& path);
    ZrFolderProbe& Probe();
    void FolderLooked(uint64_t question, const ZrFolderContents& contents);
    // The answers waiting, shown until the deadline (0: all).
    void ShowLooked(DWORD deadline);
    void ShowButton(uint64_t question, bool shows);
    struct Looked {
        uint64_t question;
        bool shows;
    };
    std::deque<Looked> looked;
    bool IsContainerFile(const wchar_t* ext) const;
    // The child of parent (whose folder is folder) that stands for item.
    HTREEITEM FindChild(HTREEITEM parent, IShellFolder* folder, PCUITEMID_CHILD item);
    // The folder of a child node bound from its parent's folder (a new
    // reference; null when it cannot be had).
    IShellFolder* BindChild(IShellFolder* parent, HTREEITEM child);
    // What of a branch is open or leads to the selection, kept by item-ID
    // lists while the branch is filled again.
    struct Branch;
    void NoteBranch(HTREEITEM node, HTREEITEM selected, Branch* into);
    // Opens again what was open below node and selects the selected node,
    // or the nearest ancestor of it that is still there.
    void ReopenBranch(HTREEITEM node, IShellFolder* folder, const Branch& noted);
    // A node of a branch filled again: filled at once when a piece suffices
    // (false), else in pieces (true) and opened again as kept at the end.
    bool FillOrDefer(HTREEITEM node, IShellFolder* folder, const Branch& kept);
    // The refresh going on: the selected path and relistAlways, for fills
    // that end after it; a fill holds the selection.
    std::wstring refreshSelected;
    bool refreshRelist = false;
    bool selectionDeferred = false;
    // A rebuild reads the selected folder by a thread (it held many children).
    bool readSelectedInThread = false;
    // The refresh's top node, in a folder still being read: found and put on
    // top when the last fill ends.
    std::wstring pendingTop;
    void PutPendingTop();
    // Asks the linked list to list node; the node becomes the last listed
    // one when the list took it.
    bool ListNode(HTREEITEM node);
    // A walk down an item-ID list from the root, each level's folder bound
    // from its parent's (from the desktop a level n deep takes n binds).
    struct Walk;
    void StartWalk(Walk* walk, PIDLIST_ABSOLUTE ids);
    // One level: fills the walk's node when needed and goes down to its child
    // of the next item; false when the walk is over (all levels found, or
    // the first missing one reached).
    bool WalkLevel(Walk* walk);
    // SelectPath's search, without selecting: the walk's node.
    HTREEITEM FindPath(const wchar_t* path, Walk* walk);
    // Selects the node a walk found (listed with the folder that holds it)
    // and scrolls it into view.
    void SelectFound(const Walk& walk);
    // An open in pieces (OpenPath).
    struct Opening;
    void StartOpening(const wchar_t* path, bool expand);
    // The thread's item-ID list of the path (null: not there); copied when
    // the open of ticket is still going on.
    void PathParsed(uint64_t ticket, PCIDLIST_ABSOLUTE parsed);
    // One piece of the walk, about a twentieth of a second.
    void ContinueOpening();
    // Selects what the walk found.
    void EndOpening();
    // Ends an open in pieces; a refresh that waited for it runs.
    void CancelOpening();
    void RunWaitingRefreshes();
    void ClearNodes();
    void SetChildrenFlag(HTREEITEM node, bool on);
    // Nested: the control stops drawing at the first and draws again after
    // the last (EndAllUpdates ends every pending one).
    void BeginUpdate();
    void EndUpdate();
    void EndAllUpdates();
    // Scrolls node into view (atTop: to the first row), at the end of the
    // update when one is running.
    void Reveal(HTREEITEM node, bool atTop);
    // A folder that cannot be had: the selection goes back to the node
    // whose listing the list took last.
    void SelectLastListed();
    // The shell's icon of a node, closed and open (I_IMAGECALLBACK: looked
    // up by ShowNodeImages when the node is first shown).
    void SetNodeImages(HTREEITEM node, int image, int openImage);
    void ShowNodeImages(TVITEMW& item);
    void ForgetFoundParent();
    // Notes when a child's icon is its type's, asked without the shell's walk.
    // The child's name on disk; empty when it has none.
    static std::wstring NoteTypeIcon(IShellFolder* folder, PCUITEMID_CHILD child, FillChild* data);
    // Reads a child of folder (the node's folder is not the desktop with
    // notRoot); false when the tree shows nothing of it. A file is kept with
    // its extension, to be judged. Any thread, with that thread's folder.
    static bool ReadChildOf(IShellFolder* folder, PITEMID_CHILD child, bool notRoot,
                            std::wstring* prefix, bool* prefixTried, FillChild* out);
    static void ReadInThread(const std::shared_ptr<FillWork>& work);

    IShellFolder* desktop = nullptr;
    TZrFileView* fileView = nullptr;
    std::unique_ptr<ZrDirWatcher> watcher;
    // What the folders of new nodes hold, looked at off this thread; the
    // nodes waiting for an answer by their questions.
    std::unique_ptr<ZrFolderProbe> probe;
    uint64_t lastProbe = 0;
    std::unordered_map<uint64_t, HTREEITEM> probed;
    bool building = false;
    bool refreshing = false;
    bool dragging = false;  // a node is carried to the favourites
    bool showArchiveAsFolder = true;
    bool multiSongAsFolder = false;
    bool multiSongList = true;
    uint32_t archiveSearch = 1;
    // The top node while a branch is filled again; null once it is deleted.
    HTREEITEM keptTop = nullptr;
    // The node whose listing the linked list took last (to fall back to),
    // and the node the tree selected last.
    HTREEITEM lastListed = nullptr;
    HTREEITEM current = nullptr;
    int updates = 0;
    int expandUpdates = 0;  // updates begun by an expansion, ended when it is done
    // A node to scroll into view (to the top) when the held drawing ends.
    HTREEITEM revealNode = nullptr;
    // The node SelectPath found and the folder that holds it, while it is
    // selected: its listing asks them of that folder, not of the desktop.
    HTREEITEM foundNode = nullptr;
    IShellFolder* foundParent = nullptr;
    bool revealAtTop = false;
    std::unique_ptr<Opening> opening;
    // Fills in pieces, the first one going on.
    std::vector<std::unique_ptr<Filling>> fillings;
    // Refreshes asked for while an open in pieces went on: (has a path, path,
    // relist always).
    struct WaitingRefresh {
        bool hasPath;
        std::wstring path;
        bool relistAlways;
    };
    std::vector<WaitingRefresh> waitingRefreshes;
    ZrListViewPainter painter;
    TFont lookFont;
    bool styled = false;  // a look was given: the painter draws the selected nodes
};
