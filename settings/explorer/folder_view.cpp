#include "settings/explorer/folder_view.h"

#include <dbt.h>
#include <windowsx.h>
#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/files/zr_path.h"
#include "base/settings/app_init.h"
#include "base/shell/shell_items.h"
#include "base/shell/system_info.h"
#include "base/text/zr_string.h"
#include "gix/files/archive_paths.h"
#include "media/file_types.h"
#include "settings/explorer/dir_watcher.h"
#include "settings/explorer/explorer_text.h"
#include "settings/explorer/fav_view.h"
#include "settings/explorer/file_view.h"
#include "base/shell/parsable_path.h"
#include "settings/explorer/folder_probe.h"
#include "ui/application.h"
#include "ui/screen.h"

// A node's data: its item-ID list relative to its parent (the root holds the
// desktop's own), whether it is a container leaf, and whether it was filled.
struct TZrFolderView::Node {
    PIDLIST_RELATIVE itemIds = nullptr;  // null for the audio CD's node
    bool container = false;
    bool filled = false;
    bool cd = false;
    // The question to the folder probe about what the folder holds, while
    // one waits for its answer; 0 otherwise.
    uint64_t probe = 0;
    // A plain folder or a file whose icon is its type's (its attributes and
    // its name, whose extension tells the type); 0: the shell asks the item.
    DWORD typeAttributes = 0;
    std::wstring typeName;
};

// A node of a branch being filled again, kept by its item-ID list (relative
// to its parent's) while the nodes are deleted.
struct TZrFolderView::Branch {
    std::string itemIds;
    bool open = false;
    bool selected = false;
    bool leadsToSelection = false;  // the selected node is this one or below it
    size_t held = 0;                // the children it had
    std::vector<Branch> children;

    PCUITEMID_CHILD Ids() const { return reinterpret_cast<PCUITEMID_CHILD>(itemIds.data()); }
};

// A walk down an item-ID list: the next level to find, the deepest node found,
// its folder and the folder that holds it (references of the walk's own).
struct TZrFolderView::Walk {
    PIDLIST_ABSOLUTE ids = nullptr;
    PCUIDLIST_RELATIVE item = nullptr;
    HTREEITEM node = nullptr;
    IShellFolder* folder = nullptr;
    IShellFolder* parent = nullptr;

    Walk() = default;
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;
    ~Walk() { Reset(); }
    void Reset() {
        if (folder)
            folder->Release();
        if (parent)
            parent->Release();
        folder = parent = nullptr;
        CoTaskMemFree(ids);
        ids = nullptr;
        item = nullptr;
        node = nullptr;
    }
};

// An open in pieces: parsed by a thread, then walked a few levels a message.
struct TZrFolderView::Opening {
    uint64_t ticket = 0;
    std::wstring path;
    bool expand = false;
    bool parsed = false;
    bool lost = false;         // the walk's node was deleted: it starts again from the root
    bool holdsUpdate = false;  // the tree is drawn again at its end
    Walk walk;
};

// What a child of a filled node will be, read by the fill (on the window's
// thread or on a thread of its own): its item-ID list (owned until its node is
// made), its texts and kind.
struct TZrFolderView::FillChild {
    struct FreeIds {
        void operator()(ITEMID_CHILD* ids) const { CoTaskMemFree(ids); }
    };
    std::unique_ptr<ITEMID_CHILD, FreeIds> ids;
    std::wstring caption;
    std::wstring path;  // a folder's, whose contents are looked at
    // A file is shown when its extension says it is a container (judged on
    // the window's thread, which knows the plug-ins).
    std::wstring ext;
    bool file = false;
    bool container = false;
    bool hasChildren = false;
    bool fileSystem = false;
    // The icon asked by type (Node::typeAttributes, Node::typeName).
    DWORD typeAttributes = 0;
    std::wstring typeName;
};

// A fill read by a thread of its own: the folder bound again there from the
// node's absolute item-ID list, enumerated, each child read, the files judged
// by the window's thread (Judging), the rest ordered by the folder's
// comparison, handed over whole (Done). Shared by the fill and the thread;
// the thread stops at the next child or comparison once stop is set.
struct TZrFolderView::FillWork {
    enum class Stage {
        Reading,
        Judging,
        Sorting,
        Done,
        Failed
    };
    // Given at the start.
    PIDLIST_ABSOLUTE ids = nullptr;
    bool root = false;  // the desktop itself
    SHCONTF flags = 0;
    std::atomic<bool> stop{false};
    std::mutex lock;  // guards what follows; taken by no other lock's holder
    std::condition_variable changed;
    Stage stage = Stage::Reading;
    std::vector<std::wstring> extensions;         // of the files, each once (Judging)
    std::unordered_set<std::wstring> containers;  // those shown (Sorting)
    std::vector<FillChild> children;              // in order (Done)

    FillWork() = default;
    FillWork(const FillWork&) = delete;
    FillWork& operator=(const FillWork&) = delete;
    ~FillWork() { CoTaskMemFree(ids); }
    void Stop() {
        std::lock_guard<std::mutex> hold(lock);
        stop = true;
        changed.notify_all();
    }
};

// A fill: the children read, then ordered by a merge sort that can stop
// between any two comparisons, then added in that order. Read and ordered on
// the window's thread, or handed over ordered by a thread (work).
struct TZrFolderView::Filling {
    HTREEITEM node = nullptr;
    IShellFolder* folder = nullptr;
    IEnumIDList* children = nullptr;  // null once every child is read
    std::shared_ptr<FillWork> work;   // the thread's, until it handed the children over
    // The node's folder on a drive with its final '\', as its first child
    // showed; empty for others (the desktop, namespace folders), whose
    // children may lie elsewhere.
    std::wstring path;
    bool pathTried = false;
    std::vector<FillChild> found;
    // The order: runs of width merged in pairs from `from` into `to`; the
    // pair at low, its cursors left and right, the next place out.
    std::vector<uint32_t> from, to;
    size_t width = 1, low = 0, left = 0, right = 0, out = 0;
    bool sorting = false, sorted = false;
    bool cdChecked = false;
    size_t added = 0;     // of `from`, in order
    bool any = false;     // a node was added
    bool lost = false;    // the node was deleted meanwhile
    bool open = false;    // opened at its end (the user asked)
    bool failed = false;  // the thread could not read the folder
    // A refresh's branch below the node, opened again at the end of the fill
    // (the selection in it selected, the list's folder listed again when it
    // changed or with relistAlways).
    std::unique_ptr<Branch> reopen;
    bool selects = false;
    std::wstring selectedBefore;
    bool relistAlways = false;

    Filling() = default;
    Filling(const Filling&) = delete;
    Filling& operator=(const Filling&) = delete;
    ~Filling() {
        if (work)
            work->Stop();
        if (children)
            children->Release();
        if (folder)
            folder->Release();
    }
};

namespace {

// A folder of a refreshed branch that held this many children is read again
// by a thread, in pieces when it takes longer than one.
constexpr size_t ReadAgainInThreadFrom = 1000;

// The tree's timers for the next piece of a fill and of the folders' answers.
constexpr UINT_PTR FillingTimer = 0x5A53;
constexpr UINT_PTR LookedTimer = 0x5A54;

// Each open in pieces is told by a number of its own (main thread).
uint64_t lastOpeningTicket = 0;

// A piece of an open takes about this long before the window answers again.
constexpr DWORD OpeningPieceMs = 50;
// The tree's timer for the next piece.
constexpr UINT_PTR OpeningTimer = 0x5A52;

// The levels of a path (its separators after the first character).
int PathLevels(const wchar_t* path) {
    int levels = 0;
    for (const wchar_t* at = path; *at; ++at)
        if (*at == L'\\' && at[1])
            ++levels;
    return levels;
}

// The item-ID list of a path, of its folder when the path is not there;
// null when neither parses. Only names of the shell's own forms are parsed:
// a folder given from outside is refused here. Any thread, with that
// thread's desktop folder.
PIDLIST_ABSOLUTE ParsePath(IShellFolder* desktop, const std::wstring& path) {
    std::wstring text = path;
    PIDLIST_ABSOLUTE ids = nullptr;
    if (ZrIsShellParsablePath(text.c_str()) &&
        SUCCEEDED(desktop->ParseDisplayName(nullptr, nullptr, &text[0], nullptr, &ids, nullptr)) &&
        ids)
        return ids;
    const size_t cut = text.find_last_of(L'\\');
    if (cut == std::wstring::npos)
        return nullptr;
    text.resize(cut + 1);
    ids = nullptr;
    if (!ZrIsShellParsablePath(text.c_str()) ||
        FAILED(desktop->ParseDisplayName(nullptr, nullptr, &text[0], nullptr, &ids, nullptr)))
        return nullptr;
    return ids;
}

SHCONTF EnumFlags(SHCONTF kinds) {
    SHELLFLAGSTATE settings = {};
    SHGetSettings(&settings, SSF_SHOWSYSFILES);
    if (!settings.fShowSysFiles)
        kinds |= SHCONTF_INCLUDEHIDDEN;
    // Only what the shell can enumerate quickly (Windows Vista on).
    if (ZrIsVistaOrLater)
        kinds |= SHCONTF_FASTITEMS;
    return kinds;
}

// The extended window style the tree is made with besides its class's.
constexpr DWORD TreeExStyle = 0x1000;

// The hourglass while the shell is asked, the cursor before it back after.
class WaitCursor {
public:
    WaitCursor() : before(Screen.Cursor()) { Screen.SetCursor(crHourGlass); }
    ~WaitCursor() { Screen.SetCursor(before); }

private:
    TCursor before;
};

}  // namespace

TZrFolderView::TZrFolderView() {
    SHGetDesktopFolder(&desktop);
    OnExpanding = [this](HTREEITEM node) {
        Node* data = DataOf(node);
        if (data && !data->filled && !data->container && !data->cd)
            return OpenByUser(node);
        return true;
    };
    OnChange = [this](HTREEITEM node) { ListNode(node); };
    OnCustomDraw = [this](NMTVCUSTOMDRAW* draw, LRESULT* result) {
        if (!styled)
            return false;
        painter.CustomDraw(draw, result);
        return true;
    };
}

void TZrFolderView::SetFont(const wchar_t* face, int size, TColor text, TColor back,
                            TColor selectedText, TColor selectedBack) {
    ZrApplyListStyle(*this, lookFont, painter, face, size, text, back, selectedText, selectedBack);
    styled = true;
}

TZrFolderView::~TZrFolderView() {
    probe.reset();
    opening.reset();
    fillings.clear();
    waitingRefreshes.clear();
    watcher.reset();
    SetFileView(nullptr);
    building = true;
    TTreeView::Clear();
    ForgetFoundParent();
    if (desktop)
        desktop->Release();
}

bool TZrFolderView::Create(const TTreeViewArgs& base) {
    TTreeViewArgs args = base;
    args.readOnly = true;
    args.showLines = false;
    args.showRoot = false;
    args.rowSelect = true;
    // The row under the mouse is lit, as in the shell's own folder tree.
    args.style |= TVS_TRACKSELECT;
    args.exStyle |= TreeExStyle;
    if (!TTreeView::Create(args))
        return false;
    // The shell's icons; a tree never destroys its image list.
    TreeView_SetImageList(Handle(), ZrSystemSmallImages(), TVSIL_NORMAL);
    // The shell's look, when the theme library is there.
    if (ZrSetWindowThemeFunction setTheme = ZrGetSetWindowTheme())
        setTheme(Handle(), L"Explorer", nullptr);
    return true;
}

// A node's icons when it is first shown: the system image list's of its
// item-ID list, closed and open; the audio CD's node takes its drive's.
void TZrFolderView::ShowNodeImages(TVITEMW& item) {
    if (!(item.mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE)))
        return;
    int image = -1, openImage = -1;
    Node* data = DataOf(item.hItem);
    if (data && data->cd) {
        TVITEMW parent = {};
        parent.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        parent.hItem = ParentOf(item.hItem);
        if (parent.hItem && TreeView_GetItem(Handle(), &parent)) {
            image = parent.iImage;
            openImage = parent.iSelectedImage;
        }
    } else if (data && data->typeAttributes) {
        // Asked by type: the shell's lookup of the item walks its whole
        // item-ID list, a second for each row 300 levels deep.
        SHFILEINFOW info = {};
        const UINT flags = SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES;
        if (SHGetFileInfoW(data->typeName.c_str(), data->typeAttributes, &info, sizeof(info),
                           flags))
            image = info.iIcon;
        info.iIcon = -1;
        if (SHGetFileInfoW(data->typeName.c_str(), data->typeAttributes, &info, sizeof(info),
                           flags | SHGFI_OPENICON))
            openImage = info.iIcon;
    } else if (PIDLIST_ABSOLUTE ids = AbsoluteIds(item.hItem)) {
        image = ZrExplorerDrives.iconIndex(ids, SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
        openImage =
            ZrExplorerDrives.iconIndex(ids, SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_OPENICON);
        CoTaskMemFree(ids);
    }
    // Kept by the control; a node without an icon is not asked again.
    item.iImage = image >= 0 ? image : I_IMAGENONE;
    item.iSelectedImage = openImage >= 0 ? openImage : item.iImage;
    item.mask |= TVIF_DI_SETITEM;
}

void TZrFolderView::SetNodeImages(HTREEITEM node, int image, int openImage) {
    if (!node)
        return;
    TVITEMW item = {};
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    item.hItem = node;
    item.iImage = image;
    item.iSelectedImage = openImage >= 0 ? openImage : image;
    TreeView_SetItem(Handle(), &item);
}

TZrFolderView::Node* TZrFolderView::DataOf(HTREEITEM node) const {
    return node ? reinterpret_cast<Node*>(Data(node)) : nullptr;
}

bool TZrFolderView::OnNotify(NMHDR* header, LRESULT* result) {
    if (header->code == TVN_DELETEITEMW) {
        Node* data =
            reinterpret_cast<Node*>(reinterpret_cast<NMTREEVIEWW*>(header)->itemOld.lParam);
        if (data) {
            if (data->probe)
                probed.erase(data->probe);
            CoTaskMemFree(data->itemIds);
            delete data;
        }
        const HTREEITEM gone = reinterpret_cast<NMTREEVIEWW*>(header)->itemOld.hItem;
        if (gone == keptTop)
            keptTop = nullptr;
        if (gone == current)
            current = nullptr;
        if (gone == lastListed)
            lastListed = nullptr;
        if (gone == revealNode)
            revealNode = nullptr;
        if (gone == foundNode)
            ForgetFoundParent();
        if (opening && gone == opening->walk.node)
            opening->lost = true;
        for (const std::unique_ptr<Filling>& fill : fillings)
            if (gone == fill->node)
                fill->lost = true;
        *result = 0;
        return true;
    }
    if (header->code == TVN_ITEMEXPANDINGW) {
        // The default fills a node opened for the first time.
        const auto* change = reinterpret_cast<NMTREEVIEWW*>(header);
        const HTREEITEM node = change->itemNew.hItem;
        const bool wasOpen = Expanded(node);
        const bool handled = TTreeView::OnNotify(header, result);
        const bool opens = change->action == TVE_EXPAND && FirstChild(node);
        const bool closes = change->action == TVE_COLLAPSE && wasOpen;
        if (handled && *result == 0 && (opens || closes)) {
            // Drawn once, when the control has opened or closed it; a change
            // that ends without its notification is ended once the message is done.
            BeginUpdate();
            ++expandUpdates;
            HWND handle = Handle();
            Application.Post([this, handle] {
                if (FromHandle(handle) != this)
                    return;
                for (; expandUpdates > 0; --expandUpdates)
                    EndUpdate();
            });
        }
        return handled;
    }
    if (header->code == TVN_ITEMEXPANDEDW) {
        if (expandUpdates > 0) {
            --expandUpdates;
            EndUpdate();
        }
        *result = 0;
        return true;
    }
    if (header->code == TVN_GETDISPINFOW) {
        ShowNodeImages(reinterpret_cast<NMTVDISPINFOW*>(header)->item);
        *result = 0;
        return true;
    }
    if (header->code == TVN_BEGINDRAGW) {
        // A node dragged onto the favourites: selected, then carried.
        HTREEITEM node = reinterpret_cast<NMTREEVIEWW*>(header)->itemNew.hItem;
        if (node) {
            Select(node);
            dragging = true;
            SetCapture(Handle());
        }
        *result = 0;
        return true;
    }
    if (header->code == TVN_SELCHANGEDW) {
        const auto* change = reinterpret_cast<NMTREEVIEWW*>(header);
        current = change->itemNew.hItem;
        // The user's choice is later than an open still going on.
        if (change->action == TVC_BYMOUSE || change->action == TVC_BYKEYBOARD)
            CancelOpening();
        if (building) {
            *result = 0;
            return true;
        }
    }
    return TTreeView::OnNotify(header, result);
}

LRESULT TZrFolderView::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == ZrMsgFolderChanged) {
        if (watcher) {
            const wchar_t root[4] = {wchar_t(lParam), L':', L'\\', 0};
            Refresh(root, false);
        }
        return 0;
    }
    if (message == WM_TIMER && wParam == OpeningTimer) {
        KillTimer(Handle(), OpeningTimer);
        ContinueOpening();
        return 0;
    }
    if (message == WM_DESTROY) {
        // Their nodes go with the window.
        DropFillings();
        if (probe)
            probe->Forget();
        looked.clear();
    }
    if (message == WM_TIMER && wParam == LookedTimer) {
        KillTimer(Handle(), LookedTimer);
        ShowLooked(GetTickCount() + PieceMs);
        return 0;
    }
    if (message == WM_TIMER && wParam == FillingTimer) {
        KillTimer(Handle(), FillingTimer);
        ContinueFilling();
        return 0;
    }
    if (message == WM_CHAR && (wParam == VK_RETURN || wParam == L'\n'))
        return 0;
    // The pop-up's commands act on the node it was opened on.
    if (message == WM_CONTEXTMENU && Selected())
        current = Selected();
    if (ZrTrackFavoritesDrag(this, &dragging, message, lParam))
        return 0;
    if (message == WM_MOUSEWHEEL) {
        // The rows move under a pointer that stays put, and the tree keeps
        // lighting the row the scroll carried away: it is told where the
        // pointer is now, so that the row under it is the one lit.
        const LRESULT result = TTreeView::WndProc(message, wParam, lParam);
        POINT at = {};
        RECT client = {};
        if (GetCursorPos(&at) && ScreenToClient(Handle(), &at) &&
            GetClientRect(Handle(), &client) && PtInRect(&client, at))
            SendMessageW(Handle(), WM_MOUSEMOVE, GET_KEYSTATE_WPARAM(wParam),
                         MAKELPARAM(at.x, at.y));
        return result;
    }
    return TTreeView::WndProc(message, wParam, lParam);
}

PIDLIST_ABSOLUTE TZrFolderView::AbsoluteIds(HTREEITEM node) const {
    std::vector<Node*> chain;
    for (HTREEITEM at = node; at; at = ParentOf(at))
        if (Node* data = DataOf(at))
            if (data->itemIds)
                chain.push_back(data);
    if (chain.empty())
        return nullptr;
    PIDLIST_ABSOLUTE ids = ILCloneFull(reinterpret_cast<PCIDLIST_ABSOLUTE>(chain.back()->itemIds));
    for (size_t i = chain.size() - 1; ids && i-- > 0;) {
        PIDLIST_ABSOLUTE joined = ILCombine(ids, chain[i]->itemIds);
        CoTaskMemFree(ids);
        ids = joined;
    }
    return ids;
}

std::wstring TZrFolderView::GetNodePath(HTREEITEM node) const {
    PIDLIST_ABSOLUTE ids = AbsoluteIds(node);
    if (!ids || !desktop)
        return std::wstring();
    std::wstring path;
    STRRET name = {};
    wchar_t* text = nullptr;
    if (SUCCEEDED(desktop->GetDisplayNameOf(ids, SHGDN_FORPARSING, &name)) &&
        SUCCEEDED(StrRetToStrW(&name, ids, &text))) {
        path = text;
        CoTaskMemFree(text);
    }
    CoTaskMemFree(ids);
    return path;
}

void TZrFolderView::BuildRoot() {
    if (building || !Handle() || !desktop)
        return;
    PIDLIST_ABSOLUTE root = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &root)) || !root)
        return;
    BeginUpdate();
    ClearNodes();
    building = true;
    Node* data = new Node;
    data->itemIds = root;
    STRRET name = {};
    wchar_t* text = nullptr;
    std::wstring caption = L"Desktop";
    if (SUCCEEDED(desktop->GetDisplayNameOf(root, SHGDN_INFOLDER, &name)) &&
        SUCCEEDED(StrRetToStrW(&name, root, &text))) {
        caption = text;
        CoTaskMemFree(text);
    }
    HTREEITEM node = Add(nullptr, caption, LPARAM(data), -1, true);
    SetNodeImages(node, ZrShellGetIconIndex(root, SHGFI_SYSICONINDEX | SHGFI_SMALLICON),
                  ZrShellGetIconIndex(root, SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_OPENICON));
    building = false;
    ListNode(node);
    FillChildren(node);
    Expand(node, true);
    EndUpdate();
}

void TZrFolderView::Clear() {
    CancelOpening();
    ClearNodes();
}

void TZrFolderView::ClearNodes() {
    DropFillings();
    BeginUpdate();
    const bool wasBuilding = building;
    building = true;
    TTreeView::Clear();
    building = wasBuilding;
    current = lastListed = nullptr;
    if (probe)
        probe->Forget();
    EndUpdate();
}

void TZrFolderView::BeginUpdate() {
    if (updates++ == 0 && Handle())
        SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
}

void TZrFolderView::EndUpdate() {
    if (updates == 0 || --updates > 0 || !Handle())
        return;
    SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
    InvalidateRect(Handle(), nullptr, TRUE);
    if (HTREEITEM node = std::exchange(revealNode, nullptr))
        Reveal(node, revealAtTop);
}

void TZrFolderView::Reveal(HTREEITEM node, bool atTop) {
    if (!node || !Handle())
        return;
    // While the drawing is held the control does not place the rows it
    // opened, and would scroll by their old places: the folder opened at
    // start stayed out of sight below the tree's first rows.
    if (updates > 0) {
        revealNode = node;
        revealAtTop = atTop;
        return;
    }
    // The control places a node on the first row only once it is in view.
    TreeView_EnsureVisible(Handle(), node);
    if (atTop)
        TreeView_SelectSetFirstVisible(Handle(), node);
    // The control brings the node's text into view, not its button and icon:
    // after a folder deep to the right, a shallow one showed its text alone.
    RECT text = {};
    SCROLLINFO scroll = {};
    scroll.cbSize = sizeof(scroll);
    scroll.fMask = SIF_POS;
    if (!TreeView_GetItemRect(Handle(), node, &text, TRUE) ||
        !GetScrollInfo(Handle(), SB_HORZ, &scroll) || scroll.nPos <= 0)
        return;
    int iconWidth = 0, iconHeight = 0;
    if (HIMAGELIST images = TreeView_GetImageList(Handle(), TVSIL_NORMAL))
        ImageList_GetIconSize(images, &iconWidth, &iconHeight);
    const int rowStart =
        scroll.nPos + text.left - int(TreeView_GetIndent(Handle())) - iconWidth - 4;
    if (rowStart < scroll.nPos) {
        const int to = rowStart > 0 ? rowStart : 0;
        SendMessageW(Handle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, to), 0);
    }
}

void TZrFolderView::EndAllUpdates() {
    expandUpdates = 0;
    if (updates > 0) {
        updates = 1;
        EndUpdate();
    }
}

void TZrFolderView::SelectLastListed() {
    if (lastListed && Selected() != lastListed)
        Select(lastListed);
}

// An extension that is more than one kind is judged as the first of archive,
// CUE sheet or play list, multi-song file (an archive whose plug-in also
// plays it is shown by the archive options).
bool TZrFolderView::IsContainerFile(const wchar_t* ext) const {
    if (ZrIsArchivePath(ext))
        return showArchiveAsFolder || archiveSearch == 0 ||
               (archiveSearch == 2 && ZrIsArchiveMultiSongPath(ext));
    if (ZrIsCueFile(ext) || ZrIsPlayListExt(ext))
        return true;
    if (ZrIsMultiSongFile(ext))
        return multiSongAsFolder || !multiSongList;
    return false;
}

bool TZrFolderView::FillChildren(HTREEITEM node, IShellFolder* given) {
    if (Filling* going = FillingOf(node)) {
        // The caller needs the children now: the rest of the fill is done at once.
        std::unique_ptr<Filling> fill;
        for (auto at = fillings.begin(); at != fillings.end(); ++at)
            if (at->get() == going) {
                fill = std::move(*at);
                fillings.erase(at);
                break;
            }
        RunFill(*fill, 0);
        if (fillings.empty())
            FillingsDone();
        return FinishFill(*fill);
    }
    std::unique_ptr<Filling> fill = StartFill(node, given);
    if (!fill)
        return false;
    WaitCursor wait;
    RunFill(*fill, 0);
    return EndFill(*fill);
}

std::unique_ptr<TZrFolderView::Filling>
TZrFolderView::StartFill(HTREEITEM node, IShellFolder* given, bool inThread) {
    Node* data = DataOf(node);
    if (!data || building || !desktop)
        return nullptr;
    IShellFolder* folder = given;
    if (folder) {
        folder->AddRef();
    } else if (!ParentOf(node)) {
        folder = desktop;
        folder->AddRef();
    } else {
        PIDLIST_ABSOLUTE ids = AbsoluteIds(node);
        if (!ids || FAILED(ZrExplorerDrives.bindFolder(desktop, ids, &folder)) || !folder)
            folder = nullptr;
        CoTaskMemFree(ids);
    }
    // A folder that cannot be had is left unfilled (asked again when next
    // opened) and the list's folder is selected again.
    if (!folder) {
        SelectLastListed();
        return nullptr;
    }
    auto fill = std::make_unique<Filling>();
    fill->node = node;
    fill->folder = folder;
    if (inThread && Application.MainThreadId()) {
        // The shell's enumeration of 50,000 folders alone held the window for
        // half a second; a thread reads and orders them (the thread binds the
        // folder again: shell objects belong to their thread).
        auto work = std::make_shared<FillWork>();
        work->root = ParentOf(node) == nullptr;
        work->ids = work->root ? nullptr : AbsoluteIds(node);
        work->flags = EnumFlags(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
        if (work->root || work->ids) {
            try {
                std::thread([work] { ReadInThread(work); }).detach();
                fill->work = std::move(work);
                return fill;
            } catch (const std::system_error&) {
                // No thread: read here.
            }
        }
    }
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    IEnumIDList* children = nullptr;
    const HRESULT listed =
        folder->EnumObjects(nullptr, EnumFlags(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS), &children);
    SetErrorMode(oldMode);
    if (listed != S_OK || !children) {
        if (children)
            children->Release();
        SelectLastListed();
        return nullptr;
    }
    fill->children = children;
    return fill;
}

bool TZrFolderView::RunFill(Filling& fill, DWORD deadline, bool waitForThread) {
    if (fill.lost)
        return true;
    if (fill.work && !TakeWork(fill, deadline, waitForThread || deadline == 0))
        return false;
    if (fill.failed)
        return true;
    const auto due = [deadline] { return deadline != 0 && int(GetTickCount() - deadline) >= 0; };
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    bool done = false;
    while (fill.children && !due()) {
        PITEMID_CHILD child = nullptr;
        if (fill.children->Next(1, &child, nullptr) != S_OK || !child) {
            fill.children->Release();
            fill.children = nullptr;
            break;
        }
        ReadChild(fill, child);
    }
    if (!fill.children && !fill.cdChecked) {
        fill.cdChecked = true;
        // A CD drive's root gets the node of its audio disc, first. Drives
        // are children of the computer, a child of the desktop: only there
        // is a path asked for (each ask walks from the desktop down to the node).
        const HTREEITEM parent = ParentOf(fill.node);
        const HTREEITEM grandParent = parent ? ParentOf(parent) : nullptr;
        const std::wstring path =
            grandParent && !ParentOf(grandParent) ? GetNodePath(fill.node) : std::wstring();
        if (path.size() == 3 && path[1] == L':' && path[2] == L'\\' &&
            ZrExplorerDrives.driveType(path.c_str()) == DRIVE_CDROM) {
            Node* cdData = new Node;
            cdData->cd = true;
            cdData->filled = true;
            building = true;
            HTREEITEM made = Add(fill.node, ZrAudioCdName, LPARAM(cdData), -1, false);
            building = false;
            if (made) {
                SetChildrenFlag(made, false);
                SetNodeImages(made, I_IMAGECALLBACK, I_IMAGECALLBACK);
                fill.any = true;
            } else {
                delete cdData;
            }
        }
    }
    if (!fill.children && SortStep(fill, deadline)) {
        // Each node's data goes to it. Added at once, while the tree draws
        // nothing; in pieces under the closed node, drawn as they come: the
        // control measured every node again at each end of a held drawing.
        if (deadline == 0)
            BeginUpdate();
        building = true;
        while (fill.added < fill.from.size() && !due())
            AddChild(fill, fill.from[fill.added++]);
        building = false;
        if (deadline == 0)
            EndUpdate();
        done = fill.added == fill.from.size();
    }
    SetErrorMode(oldMode);
    return done;
}

void TZrFolderView::ReadChild(Filling& fill, PITEMID_CHILD child) {
    FillChild found;
    if (!ReadChildOf(fill.folder, child, ParentOf(fill.node) != nullptr, &fill.path,
                     &fill.pathTried, &found))
        return;
    if (found.file) {
        if (!IsContainerFile(found.ext.c_str()))
            return;
        found.container = true;
    }
    fill.found.push_back(std::move(found));
}

bool TZrFolderView::ReadChildOf(IShellFolder* folder, PITEMID_CHILD child, bool notRoot,
                                std::wstring* prefix, bool* prefixTried, FillChild* out) {
    out->ids.reset(child);
    PCUITEMID_CHILD list[1] = {child};
    SFGAOF attributes =
        SFGAO_STREAM | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER | SFGAO_FOLDER;
    if (FAILED(folder->GetAttributesOf(1, list, &attributes)))
        attributes = 0;
    bool add = false;
    const bool fileSystem = attributes & SFGAO_FILESYSTEM;
    const bool isFolder = attributes & SFGAO_FOLDER;
    if ((attributes & SFGAO_STREAM) || (fileSystem && !isFolder)) {
        const std::wstring name = ZrShellChildName(folder, child, SHGDN_FORPARSING);
        out->ext = ZrGetExt(name.c_str());
        add = out->file = !out->ext.empty();
    } else if (attributes & SFGAO_FILESYSANCESTOR) {
        if (fileSystem) {
            // The shell's word for now; what the folder holds is looked at
            // off this thread (AskWhatFolderHolds).
            add = true;
            out->hasChildren = attributes & SFGAO_HASSUBFOLDER;
        } else if (attributes & SFGAO_HASSUBFOLDER) {
            add = out->hasChildren = true;
        }
    }
    if (!add)
        return false;
    std::wstring fileName;
    if (fileSystem)
        fileName = NoteTypeIcon(folder, child, out);
    // What a folder holds is looked at by its path: the folder's path and
    // the child's name on disk once the first child showed the folder to be
    // a plain one on a drive (the shell's name of each child took a fifth of
    // a millisecond, most of a big folder's fill).
    if (fileSystem && !out->file) {
        if (!prefix->empty() && !fileName.empty()) {
            out->path = *prefix + fileName;
        } else {
            out->path = ZrShellChildName(folder, child, SHGDN_FORPARSING);
            const size_t cut = out->path.size() - fileName.size();
            if (!*prefixTried && !fileName.empty() && notRoot &&
                out->path.size() > fileName.size() + 3 && out->path[1] == L':' &&
                out->path[2] == L'\\' && out->path[cut - 1] == L'\\' &&
                out->path.compare(cut, std::wstring::npos, fileName) == 0)
                *prefix = out->path.substr(0, cut);
            *prefixTried = true;
        }
    }
    out->caption = ZrShellChildName(folder, child, SHGDN_INFOLDER);
    out->fileSystem = fileSystem;
    return true;
}

void TZrFolderView::ReadInThread(const std::shared_ptr<FillWork>& work) {
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, nullptr);
    // Shell objects belong to their thread: this one has its own.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IShellFolder* desktop = nullptr;
    IShellFolder* folder = nullptr;
    IEnumIDList* list = nullptr;
    std::vector<FillChild> found;
    bool read = false;
    if (SUCCEEDED(SHGetDesktopFolder(&desktop)) && desktop) {
        if (work->root) {
            folder = desktop;
            folder->AddRef();
        } else if (FAILED(desktop->BindToObject(work->ids, nullptr, IID_IShellFolder,
                                                reinterpret_cast<void**>(&folder)))) {
            folder = nullptr;
        }
    }
    if (folder && folder->EnumObjects(nullptr, work->flags, &list) == S_OK && list) {
        read = true;
        std::wstring prefix;
        bool prefixTried = false;
        PITEMID_CHILD child = nullptr;
        while (!work->stop && list->Next(1, &child, nullptr) == S_OK && child) {
            FillChild made;
            if (ReadChildOf(folder, std::exchange(child, nullptr), !work->root, &prefix,
                            &prefixTried, &made))
                found.push_back(std::move(made));
        }
    }
    // The files are judged by the window's thread, which knows the plug-ins.
    std::unordered_set<std::wstring> extensions;
    for (const FillChild& child : found)
        if (child.file)
            extensions.insert(child.ext);
    if (read && !work->stop && !extensions.empty()) {
        std::unique_lock<std::mutex> hold(work->lock);
        work->extensions.assign(extensions.begin(), extensions.end());
        work->stage = FillWork::Stage::Judging;
        work->changed.notify_all();
        work->changed.wait(hold,
                           [&] { return work->stop || work->stage == FillWork::Stage::Sorting; });
        const std::unordered_set<std::wstring>& shown = work->containers;
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [&](const FillChild& child) {
                                       return child.file && !shown.count(child.ext);
                                   }),
                    found.end());
        for (FillChild& child : found)
            child.container = child.file;
    }
    // Ordered by the folder's comparison, stable; a stop ends the sort at
    // the next comparison.
    struct Stopped {};
    try {
        if (read && !work->stop)
            std::stable_sort(
                found.begin(), found.end(), [&](const FillChild& a, const FillChild& b) {
                    if (work->stop)
                        throw Stopped{};
                    return short(HRESULT_CODE(folder->CompareIDs(0, a.ids.get(), b.ids.get()))) < 0;
                });
    } catch (const Stopped&) {
    }
    {
        std::lock_guard<std::mutex> hold(work->lock);
        if (!work->stop) {
            work->stage = read ? FillWork::Stage::Done : FillWork::Stage::Failed;
            work->children = std::move(found);
        }
        work->changed.notify_all();
    }
    found.clear();  // freed while the shell is still there for this thread
    if (list)
        list->Release();
    if (folder)
        folder->Release();
    if (desktop)
        desktop->Release();
    if (SUCCEEDED(com))
        CoUninitialize();
}

bool TZrFolderView::TakeWork(Filling& fill, DWORD deadline, bool wait) {
    FillWork& work = *fill.work;
    std::unique_lock<std::mutex> hold(work.lock);
    for (;;) {
        if (work.stage == FillWork::Stage::Judging) {
            for (const std::wstring& ext : work.extensions)
                if (IsContainerFile(ext.c_str()))
                    work.containers.insert(ext);
            work.stage = FillWork::Stage::Sorting;
            work.changed.notify_all();
            continue;
        }
        if (work.stage == FillWork::Stage::Done || work.stage == FillWork::Stage::Failed)
            break;
        if (!wait)
            return false;
        if (deadline == 0) {
            work.changed.wait(hold);
            continue;
        }
        const int left = int(deadline - GetTickCount());
        if (left <= 0)
            return false;
        work.changed.wait_for(hold, std::chrono::milliseconds(left));
    }
    fill.failed = work.stage == FillWork::Stage::Failed;
    fill.found = std::move(work.children);
    hold.unlock();
    fill.work.reset();
    // Handed over in order.
    fill.from.resize(fill.found.size());
    for (size_t i = 0; i < fill.found.size(); ++i)
        fill.from[i] = uint32_t(i);
    fill.sorting = fill.sorted = true;
    return true;
}

// A bottom-up merge sort by the folder's comparison, stable, that stops at
// the deadline between two comparisons and goes on from there: 50,000
// folders take some 800,000 comparisons.
bool TZrFolderView::SortStep(Filling& fill, DWORD deadline) {
    if (fill.sorted)
        return true;
    const size_t count = fill.found.size();
    if (!fill.sorting) {
        fill.sorting = true;
        fill.from.resize(count);
        for (size_t i = 0; i < count; ++i)
            fill.from[i] = uint32_t(i);
        fill.to.resize(count);
        fill.width = 1;
        fill.low = fill.left = fill.out = 0;
        fill.right = count < 1 ? count : 1;
    }
    IShellFolder* folder = fill.folder;
    const auto before = [&](uint32_t a, uint32_t b) {
        const HRESULT result =
            folder->CompareIDs(0, fill.found[a].ids.get(), fill.found[b].ids.get());
        return short(HRESULT_CODE(result)) <= 0;
    };
    unsigned steps = 0;
    while (fill.width < count) {
        if (fill.low >= count) {
            fill.from.swap(fill.to);
            fill.width *= 2;
            fill.low = fill.left = fill.out = 0;
            fill.right = fill.width < count ? fill.width : count;
            continue;
        }
        const size_t middle = fill.low + fill.width < count ? fill.low + fill.width : count;
        const size_t high = fill.low + 2 * fill.width < count ? fill.low + 2 * fill.width : count;
        while (fill.out < high) {
            if ((++steps & 63) == 0 && deadline != 0 && int(GetTickCount() - deadline) >= 0)
                return false;
            if (fill.right >= high ||
                (fill.left < middle && before(fill.from[fill.left], fill.from[fill.right])))
                fill.to[fill.out++] = fill.from[fill.left++];
            else
                fill.to[fill.out++] = fill.from[fill.right++];
        }
        fill.low = high;
        fill.left = fill.out = high;
        fill.right = high + fill.width < count ? high + fill.width : count;
    }
    fill.to.clear();
    fill.to.shrink_to_fit();
    fill.sorted = true;
    return true;
}

void TZrFolderView::AddChild(Filling& fill, size_t index) {
    FillChild& child = fill.found[index];
    Node* data = new Node;
    data->itemIds = child.ids.release();
    data->container = child.container;
    data->typeAttributes = child.typeAttributes;
    data->typeName = std::move(child.typeName);
    // Its button as read, its icons looked up when it is first shown: one
    // message to the control (three took a third longer for 50,000).
    TVINSERTSTRUCTW insert = {};
    insert.hParent = fill.node;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<wchar_t*>(child.caption.c_str());
    insert.item.lParam = LPARAM(data);
    insert.item.cChildren = child.hasChildren ? 1 : 0;
    insert.item.iImage = insert.item.iSelectedImage = I_IMAGECALLBACK;
    HTREEITEM made = TreeView_InsertItem(Handle(), &insert);
    if (!made) {
        CoTaskMemFree(data->itemIds);
        delete data;
        return;
    }
    fill.any = true;
    if (child.fileSystem && !child.container)
        AskWhatFolderHolds(made, child.path);
    child.path = std::wstring();
    child.caption = std::wstring();
}

bool TZrFolderView::EndFill(Filling& fill) {
    if (fill.lost)
        return false;
    if (fill.failed) {
        // Left unfilled, as a folder that cannot be had.
        SelectLastListed();
        return false;
    }
    if (Node* data = DataOf(fill.node))
        data->filled = true;
    SetChildrenFlag(fill.node, fill.any);
    return fill.any;
}

bool TZrFolderView::FinishFill(Filling& done) {
    const bool added = EndFill(done);
    if (added && done.open)
        Expand(done.node, true);
    if (!done.reopen || done.lost) {
        PutPendingTop();
        return added;
    }
    // What was open below it opens again, the selection in it is selected;
    // nothing is listed on the way.
    TZrFileView* linked = fileView;
    fileView = nullptr;
    BeginUpdate();
    selectionDeferred = false;
    if (added)
        ReopenBranch(done.node, done.folder, *done.reopen);
    EndUpdate();
    fileView = linked;
    // A fill below it may hold the selection still.
    if (!std::exchange(selectionDeferred, false) && done.selects && Selected() &&
        (done.relistAlways || GetSelectedPath() != done.selectedBefore))
        ListNode(Selected());
    PutPendingTop();
    return added;
}

void TZrFolderView::PutPendingTop() {
    if (!fillings.empty() || pendingTop.empty())
        return;
    const std::wstring topPath = std::exchange(pendingTop, std::wstring());
    if (HTREEITEM top = SelectPath(topPath.c_str(), false))
        TreeView_SelectSetFirstVisible(Handle(), top);
}

bool TZrFolderView::FillOrDefer(HTREEITEM node, IShellFolder* folder, const Branch& kept) {
    // Most folders are read here at once (a thread for each level of a deep
    // branch cost more than it saved); one that held many is read by a thread.
    if (kept.held < ReadAgainInThreadFrom) {
        FillChildren(node, folder);
        return false;
    }
    std::unique_ptr<Filling> fill = StartFill(node, folder, true);
    if (!fill)
        return false;
    if (RunFill(*fill, GetTickCount() + PieceMs, true)) {
        EndFill(*fill);
        return false;
    }
    fill->open = kept.open;
    fill->reopen = std::make_unique<Branch>(kept);
    fill->selects = kept.leadsToSelection;
    fill->selectedBefore = refreshSelected;
    fill->relistAlways = refreshRelist;
    if (kept.leadsToSelection && !kept.selected)
        selectionDeferred = true;
    KeepFilling(std::move(fill));
    return true;
}

bool TZrFolderView::OpenByUser(HTREEITEM node) {
    if (Filling* going = FillingOf(node)) {
        going->open = true;  // opened when its fill ends
        return false;
    }
    std::unique_ptr<Filling> fill = StartFill(node, nullptr, true);
    if (!fill)
        return true;
    // Most folders are done within the first piece and open at once.
    if (RunFill(*fill, GetTickCount() + PieceMs, true))
        return EndFill(*fill);
    fill->open = true;
    KeepFilling(std::move(fill));
    return false;
}

void TZrFolderView::FillFoundNode(HTREEITEM node, IShellFolder* folder) {
    // A refresh fills the branch it rebuilds at once, unless the selected
    // folder held many children.
    if (refreshing && !readSelectedInThread) {
        FillChildren(node, folder);
        return;
    }
    if (FillingOf(node))
        return;
    std::unique_ptr<Filling> fill = StartFill(node, folder, true);
    if (!fill)
        return;
    if (RunFill(*fill, GetTickCount() + PieceMs, true))
        EndFill(*fill);
    else
        KeepFilling(std::move(fill));
}

void TZrFolderView::KeepFilling(std::unique_ptr<Filling> fill) {
    fillings.push_back(std::move(fill));
    ZrSetCursor(crAppStart);
    // The folders of the new nodes are looked at once the fills are done:
    // read beside a fill, they made it some thirty times slower.
    Probe().Hold(true);
    if (!SetTimer(Handle(), FillingTimer, USER_TIMER_MINIMUM, nullptr))
        ContinueFilling();
}

// The next piece comes after what waits meanwhile (a timer's message comes
// after input, posted messages and painting): the user's clicks and keys too.
void TZrFolderView::ContinueFilling() {
    while (!fillings.empty()) {
        Filling& fill = *fillings.front();
        if (!fill.lost && !RunFill(fill, GetTickCount() + PieceMs))
            break;
        std::unique_ptr<Filling> done = std::move(fillings.front());
        fillings.erase(fillings.begin());
        FinishFill(*done);
        if (!done->lost)
            break;  // the next fill in the next piece
    }
    if (!fillings.empty() && SetTimer(Handle(), FillingTimer, USER_TIMER_MINIMUM, nullptr))
        return;
    // Without a timer the rest is done at once.
    FinishFillingsNow();
}

void TZrFolderView::FinishFillingsNow() {
    if (Handle())
        KillTimer(Handle(), FillingTimer);
    while (!fillings.empty()) {
        std::unique_ptr<Filling> done = std::move(fillings.front());
        fillings.erase(fillings.begin());
        RunFill(*done, 0);
        FinishFill(*done);
    }
    FillingsDone();
    RunWaitingRefreshes();
}

void TZrFolderView::FillingsDone() {
    ZrSetCursor(crDefault);
    if (probe)
        probe->Hold(false);
}

TZrFolderView::Filling* TZrFolderView::FillingOf(HTREEITEM node) const {
    for (const std::unique_ptr<Filling>& fill : fillings)
        if (fill->node == node && !fill->lost)
            return fill.get();
    return nullptr;
}

void TZrFolderView::DropFillings() {
    if (fillings.empty())
        return;
    // Their nodes go (the tree is cleared).
    pendingTop.clear();
    std::vector<std::unique_ptr<Filling>> dropped = std::move(fillings);
    fillings.clear();
    if (Handle())
        KillTimer(Handle(), FillingTimer);
    FillingsDone();
    RunWaitingRefreshes();
}

ZrFolderProbe& TZrFolderView::Probe() {
    if (!probe)
        probe = std::make_unique<ZrFolderProbe>(
            [this](uint64_t question, const ZrFolderContents& contents) {
                FolderLooked(question, contents);
            });
    return *probe;
}

void TZrFolderView::AskWhatFolderHolds(HTREEITEM node, const std::wstring& path) {
    // A drive keeps the shell's word: a CD drive's root shows its audio
    // disc's node, and a drive with no disc or a floppy is not read for it.
    if (path.size() <= 3)
        return;
    Probe();
    const uint64_t question = ++lastProbe;
    if (!probe->Ask(question, path, (EnumFlags(0) & SHCONTF_INCLUDEHIDDEN) != 0))
        return;
    DataOf(node)->probe = question;
    probed[question] = node;
}

// A folder not opened yet gets its button as what it holds says: a subfolder,
// or a file the tree shows as a leaf. One that could not be read keeps the
// shell's word (opened, it shows what it can).
void TZrFolderView::FolderLooked(uint64_t question, const ZrFolderContents& contents) {
    if (!contents.read)
        return;
    bool shows = contents.subfolder;
    for (const std::wstring& ext : contents.extensions)
        shows = shows || IsContainerFile(ext.c_str());
    // Shown a few milliseconds at a time: the answers about 50,000 folders
    // came in batches that held the window for over a second.
    looked.push_back({question, shows});
    if (looked.size() == 1 && Handle() &&
        !SetTimer(Handle(), LookedTimer, USER_TIMER_MINIMUM, nullptr))
        ShowLooked(0);
}

void TZrFolderView::ShowLooked(DWORD deadline) {
    while (!looked.empty() && (deadline == 0 || int(GetTickCount() - deadline) < 0)) {
        const Looked answer = looked.front();
        looked.pop_front();
        ShowButton(answer.question, answer.shows);
    }
    if (!looked.empty() && !SetTimer(Handle(), LookedTimer, USER_TIMER_MINIMUM, nullptr))
        ShowLooked(0);
}

void TZrFolderView::ShowButton(uint64_t question, bool shows) {
    const auto asked = probed.find(question);
    if (asked == probed.end())
        return;  // the node went meanwhile
    const HTREEITEM node = asked->second;
    probed.erase(asked);
    Node* data = DataOf(node);
    if (!data || data->probe != question)
        return;
    data->probe = 0;
    if (data->filled)
        return;
    if (shows != HasChildrenFlag(node))
        SetChildrenFlag(node, shows);
}

// A file-system folder shows the shell's folder icon unless it is marked
// read-only or system, as a folder with an icon of its own is; a container
// file shows its type's icon.
std::wstring TZrFolderView::NoteTypeIcon(IShellFolder* folder, PCUITEMID_CHILD child,
                                         FillChild* data) {
    WIN32_FIND_DATAW found = {};
    // A drive (a name with a colon) shows its own icon.
    if (FAILED(SHGetDataFromIDListW(folder, child, SHGDFIL_FINDDATA, &found, sizeof(found))) ||
        !found.cFileName[0] || wcschr(found.cFileName, L':'))
        return std::wstring();
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (!data->file &&
            !(found.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM))) {
            data->typeAttributes = FILE_ATTRIBUTE_DIRECTORY;
            data->typeName = L"folder";
        }
    } else if (data->file) {
        // Used when the file is shown (a container).
        data->typeAttributes = FILE_ATTRIBUTE_NORMAL;
        data->typeName = found.cFileName;
    }
    return found.cFileName;
}

void TZrFolderView::SetChildrenFlag(HTREEITEM node, bool on) {
    TVITEMW item = {};
    item.mask = TVIF_CHILDREN;
    item.hItem = node;
    item.cChildren = on ? 1 : 0;
    TreeView_SetItem(Handle(), &item);
}

bool TZrFolderView::HasChildrenFlag(HTREEITEM node) const {
    TVITEMW item = {};
    item.mask = TVIF_CHILDREN;
    item.hItem = node;
    return TreeView_GetItem(Handle(), &item) && item.cChildren != 0;
}

HTREEITEM TZrFolderView::FindChild(HTREEITEM parent, IShellFolder* folder, PCUITEMID_CHILD item) {
    if (!folder)
        return nullptr;
    for (HTREEITEM child = FirstChild(parent); child; child = NextSibling(child)) {
        Node* data = DataOf(child);
        // The audio CD's node has no item-ID list: it is no child of the folder.
        if (data && data->itemIds && HRESULT_CODE(folder->CompareIDs(0, data->itemIds, item)) == 0)
            return child;
    }
    return nullptr;
}

IShellFolder* TZrFolderView::BindChild(IShellFolder* parent, HTREEITEM child) {
    Node* data = DataOf(child);
    IShellFolder* folder = nullptr;
    if (!parent || !data || !data->itemIds || data->container || data->cd ||
        FAILED(ZrExplorerDrives.bindFolder(parent, data->itemIds, &folder)))
        return nullptr;
    return folder;
}

HTREEITEM TZrFolderView::SelectPath(const wchar_t* path, bool select) {
    if (!path || !desktop || !Handle())
        return nullptr;
    if (select)
        CancelOpening();  // the later selection wins
    BeginUpdate();
    Walk walk;
    HTREEITEM node = FindPath(path, &walk);
    if (node && select)
        SelectFound(walk);
    EndUpdate();
    return node;
}

void TZrFolderView::SelectFound(const Walk& walk) {
    // Its listing asks its name and folder of the folder that holds it.
    ForgetFoundParent();
    if (walk.parent) {
        walk.parent->AddRef();
        foundNode = walk.node;
        foundParent = walk.parent;
    }
    Select(walk.node);
    Reveal(walk.node, false);
    ForgetFoundParent();
}

void TZrFolderView::StartWalk(Walk* walk, PIDLIST_ABSOLUTE ids) {
    walk->Reset();
    walk->ids = ids;
    walk->item = ids;
    walk->node = FirstChild(nullptr);
    walk->folder = desktop;
    desktop->AddRef();
}

bool TZrFolderView::WalkLevel(Walk* walk) {
    HTREEITEM node = walk->node;
    if (!node || !walk->item)
        return false;
    Node* data = DataOf(node);
    if (ILIsEmpty(walk->item)) {
        // Every level found: the last one is filled too (in pieces when it
        // holds many: nothing of it is needed at once).
        if (data && !data->filled && !data->container)
            FillFoundNode(node, walk->folder);
        return false;
    }
    if (data && !data->filled)
        FillChildren(node, walk->folder);
    PITEMID_CHILD first = ILCloneFirst(walk->item);
    HTREEITEM child = first ? FindChild(node, walk->folder, first) : nullptr;
    CoTaskMemFree(first);
    if (!child)
        return false;
    walk->item = ILNext(walk->item);
    Node* childData = DataOf(child);
    IShellFolder* next = nullptr;
    if (!ILIsEmpty(walk->item) || (childData && !childData->filled && !childData->container))
        next = BindChild(walk->folder, child);
    if (walk->parent)
        walk->parent->Release();
    walk->parent = walk->folder;
    walk->folder = next;
    walk->node = child;
    return true;
}

HTREEITEM TZrFolderView::FindPath(const wchar_t* path, Walk* walk) {
    if (Count() == 0)
        BuildRoot();
    if (!FirstChild(nullptr))
        return nullptr;
    PIDLIST_ABSOLUTE ids = ParsePath(desktop, path);
    if (!ids)
        return nullptr;
    StartWalk(walk, ids);
    while (WalkLevel(walk)) {
    }
    return walk->node;
}

void TZrFolderView::OpenPath(const wchar_t* path, bool expand) {
    if (!path || !desktop || !Handle())
        return;
    CancelOpening();  // the later open wins
    if (PathLevels(path) > OpenAtOnceLevels) {
        StartOpening(path, expand);
        if (opening)
            return;
    }
    BeginUpdate();
    HTREEITEM node = SelectPath(path, true);
    if (node && expand) {
        Expand(node, true);
        Reveal(node, true);
    }
    EndUpdate();
}

void TZrFolderView::StartOpening(const wchar_t* path, bool expand) {
    // The parse's end is handed over through the application's message loop.
    if (!Application.MainThreadId())
        return;
    auto made = std::make_unique<Opening>();
    made->ticket = ++lastOpeningTicket;
    made->path = path;
    made->expand = expand;
    // The desktop is shown meanwhile.
    if (Count() == 0)
        BuildRoot();
    // The thread parses with a desktop folder of its own (shell objects
    // belong to their thread); the item-ID list it hands over is plain memory.
    const HWND handle = Handle();
    const uint64_t ticket = made->ticket;
    opening = std::move(made);
    try {
        std::thread([handle, ticket, text = std::wstring(path)] {
            const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            IShellFolder* own = nullptr;
            PIDLIST_ABSOLUTE ids = nullptr;
            if (SUCCEEDED(SHGetDesktopFolder(&own)) && own) {
                ids = ParsePath(own, text);
                own->Release();
            }
            if (SUCCEEDED(com))
                CoUninitialize();
            // Freed with the closure; taken by the tree when the open is still its own.
            auto handed = std::shared_ptr<ITEMIDLIST_ABSOLUTE>(ids, CoTaskMemFree);
            Application.Post([handle, ticket, handed] {
                if (auto* tree = dynamic_cast<TZrFolderView*>(FromHandle(handle)))
                    tree->PathParsed(ticket, handed.get());
            });
        }).detach();
    } catch (const std::system_error&) {
        opening.reset();  // no thread: opened at once
    }
}

void TZrFolderView::PathParsed(uint64_t ticket, PCIDLIST_ABSOLUTE parsed) {
    if (!opening || opening->ticket != ticket || opening->parsed)
        return;  // a later open took its place
    opening->parsed = true;
    PIDLIST_ABSOLUTE ids = parsed ? ILCloneFull(parsed) : nullptr;
    if (!ids) {
        // Neither the path nor its folder is there: nothing is selected.
        EndOpening();
        return;
    }
    opening->walk.ids = ids;
    opening->lost = true;  // started from the root by the first piece
    // Drawn once the open is done: the levels filled meanwhile lie under
    // closed nodes.
    BeginUpdate();
    opening->holdsUpdate = true;
    ContinueOpening();
}

void TZrFolderView::ContinueOpening() {
    if (!opening || !opening->parsed)
        return;
    Walk& walk = opening->walk;
    const DWORD start = GetTickCount();
    if (opening->lost) {
        // At the start, or the tree was built anew under the walk.
        opening->lost = false;
        if (Count() == 0)
            BuildRoot();
        PIDLIST_ABSOLUTE ids = std::exchange(walk.ids, nullptr);
        StartWalk(&walk, ids);
    }
    bool more = true;
    while (more && GetTickCount() - start < OpeningPieceMs)
        more = WalkLevel(&walk);
    // The next piece comes after what waits meanwhile, the user's input too.
    if (!more)
        EndOpening();
    else if (!SetTimer(Handle(), OpeningTimer, USER_TIMER_MINIMUM, nullptr))
        CancelOpening();
}

void TZrFolderView::EndOpening() {
    // No longer an open in pieces: its selection is listed and remembered.
    std::unique_ptr<Opening> done = std::move(opening);
    KillTimer(Handle(), OpeningTimer);
    if (HTREEITEM node = done->walk.node) {
        BeginUpdate();
        // The way down is opened from the deepest up: a node opened under a
        // closed one changes nothing shown, where the selection would open
        // each from the top down and place the rows again at each.
        std::vector<HTREEITEM> way;
        for (HTREEITEM at = ParentOf(node); at; at = ParentOf(at))
            way.push_back(at);
        for (HTREEITEM at : way)
            if (!Expanded(at))
                Expand(at, true);
        SelectFound(done->walk);
        if (done->expand) {
            Expand(node, true);
            Reveal(node, true);
        }
        EndUpdate();
    }
    if (done->holdsUpdate)
        EndUpdate();
    RunWaitingRefreshes();
}

void TZrFolderView::CancelOpening() {
    if (!opening)
        return;
    std::unique_ptr<Opening> done = std::move(opening);
    KillTimer(Handle(), OpeningTimer);
    if (done->holdsUpdate)
        EndUpdate();
    RunWaitingRefreshes();
}

void TZrFolderView::RunWaitingRefreshes() {
    if (waitingRefreshes.empty() || !Handle())
        return;
    // After the message that ended the open.
    const HWND handle = Handle();
    Application.Post([handle] {
        auto* tree = dynamic_cast<TZrFolderView*>(FromHandle(handle));
        if (!tree || tree->opening || !tree->fillings.empty())
            return;
        std::vector<WaitingRefresh> waiting = std::move(tree->waitingRefreshes);
        tree->waitingRefreshes.clear();
        for (const WaitingRefresh& refresh : waiting)
            if (FromHandle(handle) == tree)
                tree->Refresh(refresh.hasPath ? refresh.path.c_str() : nullptr,
                              refresh.relistAlways);
    });
}

std::wstring TZrFolderView::GetTargetPath() const {
    return opening ? opening->path : GetSelectedPath();
}

std::wstring TZrFolderView::GetCurrentPath() const {
    return GetNodePath(current ? current : Selected());
}

void TZrFolderView::RestoreSelection() {
    if (current && Selected() != current)
        Select(current);
}

void TZrFolderView::SetFileView(TZrFileView* view) {
    if (fileView == view)
        return;
    TZrFileView* old = fileView;
    fileView = nullptr;
    if (old)
        old->SetFolderView(nullptr);
    fileView = view;
    if (view) {
        view->SetFolderView(this);
        multiSongList = view->MultiSongList();
        archiveSearch = view->ArchiveSearch();
    }
}

void TZrFolderView::SetMultiSongAsFolder(bool on) {
    if (multiSongAsFolder == on)
        return;
    multiSongAsFolder = on;
    if (Count() > 0)
        Rebuild();
}

void TZrFolderView::SetMultiSongList(bool on) {
    if (multiSongList == on)
        return;
    multiSongList = on;
    if (Count() > 0 && !multiSongAsFolder)
        Rebuild();
}

void TZrFolderView::SetArchiveSearch(uint32_t mode) {
    if (archiveSearch == mode)
        return;
    archiveSearch = mode;
    if (Count() > 0 && !showArchiveAsFolder)
        Rebuild();
}

void TZrFolderView::SelectParent() {
    HTREEITEM selected = Selected();
    HTREEITEM parent = selected ? ParentOf(selected) : nullptr;
    if (parent) {
        CancelOpening();
        Select(parent);
        Reveal(parent, false);
    }
}

bool TZrFolderView::ListNode(HTREEITEM node) {
    if (building || !node || !fileView)
        return false;
    Node* data = DataOf(node);
    PIDLIST_ABSOLUTE ids = AbsoluteIds(node);
    const bool taken =
        data && ids &&
        fileView->ListItemIds(ids, data->container, data->cd,
                              node == foundNode && !data->cd ? foundParent : nullptr);
    CoTaskMemFree(ids);
    if (taken)
        lastListed = node;
    return taken;
}

void TZrFolderView::ForgetFoundParent() {
    if (foundParent)
        foundParent->Release();
    foundParent = nullptr;
    foundNode = nullptr;
}

void TZrFolderView::Refresh(const wchar_t* path, bool relistAlways) {
    if (building || refreshing || !Handle())
        return;
    if (opening || !fillings.empty()) {
        // After the open or the fill: they hold nodes a refresh would delete.
        for (WaitingRefresh& waiting : waitingRefreshes)
            if (waiting.hasPath == (path != nullptr) &&
                (!path || ZrStrCmpI(waiting.path.c_str(), path) == 0)) {
                waiting.relistAlways = waiting.relistAlways || relistAlways;
                return;
            }
        waitingRefreshes.push_back({path != nullptr, path ? path : L"", relistAlways});
        return;
    }
    refreshing = true;
    WaitCursor wait;
    BeginUpdate();
    TZrFileView* linked = fileView;
    fileView = nullptr;  // nothing passed on the way is listed
    const std::wstring selected = GetSelectedPath();
    refreshSelected = selected;
    pendingTop.clear();
    refreshRelist = relistAlways;
    selectionDeferred = false;
    // The node the tree selected last, and whether it was open.
    const HTREEITEM noted = current ? current : Selected();
    const bool notedOpen = noted && Expanded(noted);
    current = lastListed = nullptr;
    // A branch's refresh keeps the top node on top, found again by its path
    // when the branch held it.
    keptTop = path ? TreeView_GetFirstVisible(Handle()) : nullptr;
    const std::wstring topPath = keptTop ? GetNodePath(keptTop) : std::wstring();
    if (!path) {
        size_t held = 0;
        for (HTREEITEM child = noted ? FirstChild(noted) : nullptr;
             child && held < ReadAgainInThreadFrom; child = NextSibling(child))
            ++held;
        readSelectedInThread = held >= ReadAgainInThreadFrom;
        // The nearest of the node and its ancestors that is still there (or
        // a namespace node), selected in the new tree.
        std::wstring target;
        int steps = 0;
        for (HTREEITEM at = noted; at && steps < 8191 && target.empty();
             at = ParentOf(at), ++steps) {
            const std::wstring candidate = GetNodePath(at);
            if (!candidate.empty() &&
                (candidate[0] == L':' ||
                 GetFileAttributesW(candidate.c_str()) != INVALID_FILE_ATTRIBUTES))
                target = candidate;
        }
        BuildRoot();
        if (!target.empty()) {
            // Opened when the noted node was, also when it is gone and this
            // is an ancestor of it.
            HTREEITEM again = SelectPath(target.c_str(), true);
            if (again && notedOpen)
                Expand(again, true);
        }
        readSelectedInThread = false;
    } else if (HTREEITEM node = SelectPath(path, false)) {
        // What was open in the branch, and the way to the selection, found
        // again level by level from the branch's folder: a deep folder costs
        // one bind per level, not a walk from the desktop per open node.
        Branch noted;
        NoteBranch(node, Selected(), &noted);
        const bool wasOpen = Expanded(node);
        building = true;
        while (HTREEITEM child = FirstChild(node))
            Delete(child);
        building = false;
        DataOf(node)->filled = false;
        IShellFolder* folder = nullptr;
        if (!ParentOf(node)) {
            folder = desktop;
            folder->AddRef();
        } else if (PIDLIST_ABSOLUTE ids = AbsoluteIds(node)) {
            if (FAILED(ZrExplorerDrives.bindFolder(desktop, ids, &folder)))
                folder = nullptr;
            CoTaskMemFree(ids);
        }
        FillChildren(node, folder);
        ReopenBranch(node, folder, noted);
        if (folder)
            folder->Release();
        if (wasOpen)
            Expand(node, true);
    }
    // A top node in a folder still being read is found at the end of its fill.
    HTREEITEM top = keptTop;
    if (!top && !topPath.empty()) {
        if (fillings.empty())
            top = SelectPath(topPath.c_str(), false);
        else
            pendingTop = topPath;
    }
    keptTop = nullptr;
    if (top)
        TreeView_SelectSetFirstVisible(Handle(), top);
    fileView = linked;
    refreshing = false;
    // New files in the shown folder, or a disc put in, are listed by a rebuild
    // (by the end of a fill that holds the selection, when one does).
    if (!std::exchange(selectionDeferred, false) && Selected() &&
        (relistAlways || GetSelectedPath() != selected))
        ListNode(Selected());
    EndAllUpdates();
}

void TZrFolderView::NoteBranch(HTREEITEM node, HTREEITEM selected, Branch* into) {
    // The selected node and its ancestors (a closed node may hold it).
    std::unordered_set<HTREEITEM> towardSelection;
    for (HTREEITEM at = selected; at; at = ParentOf(at))
        towardSelection.insert(at);
    if (!towardSelection.count(node))
        towardSelection.clear();
    // Depth first without recursion: a branch may be thousands of levels deep.
    std::vector<std::pair<HTREEITEM, Branch*>> pending = {{node, into}};
    while (!pending.empty()) {
        const auto [at, branch] = pending.back();
        pending.pop_back();
        branch->open = Expanded(at);
        branch->selected = at == selected;
        branch->leadsToSelection = towardSelection.count(at) != 0;
        size_t kept = 0;
        for (HTREEITEM child = FirstChild(at); child; child = NextSibling(child)) {
            Node* data = DataOf(child);
            if (data && data->itemIds && (Expanded(child) || towardSelection.count(child)))
                ++kept;
            ++branch->held;
        }
        branch->children.reserve(kept);
        for (HTREEITEM child = FirstChild(at); child; child = NextSibling(child)) {
            Node* data = DataOf(child);
            if (!data || !data->itemIds || !(Expanded(child) || towardSelection.count(child)))
                continue;
            branch->children.emplace_back();
            Branch& made = branch->children.back();
            made.itemIds.assign(reinterpret_cast<const char*>(data->itemIds),
                                ILGetSize(data->itemIds));
            pending.emplace_back(child, &made);
        }
    }
}

void TZrFolderView::ReopenBranch(HTREEITEM node, IShellFolder* folder, const Branch& noted) {
    struct Step {
        HTREEITEM node;
        IShellFolder* folder;  // a reference of the walk's own
        const Branch* noted;
    };
    if (folder)
        folder->AddRef();
    std::vector<HTREEITEM> opened;  // parents before their children
    HTREEITEM selection = nullptr;
    std::vector<Step> pending = {{node, folder, &noted}};
    while (!pending.empty()) {
        const Step step = pending.back();
        pending.pop_back();
        for (const Branch& kept : step.noted->children) {
            HTREEITEM child = FindChild(step.node, step.folder, kept.Ids());
            if (!child) {
                // A vanished folder: its nearest ancestor that is there.
                if (kept.leadsToSelection)
                    selection = step.node;
                continue;
            }
            Node* data = DataOf(child);
            IShellFolder* childFolder =
                kept.open || !kept.children.empty() ? BindChild(step.folder, child) : nullptr;
            if (data && !data->filled && !data->container &&
                (kept.open || !kept.children.empty()) && FillOrDefer(child, childFolder, kept)) {
                // A big folder: opened again by its fill's end, with what
                // was open in it; the selection waits there when it is below.
                if (kept.leadsToSelection)
                    selection = child;
                if (childFolder)
                    childFolder->Release();
                continue;
            }
            if (kept.open)
                opened.push_back(child);
            if (kept.selected)
                selection = child;
            pending.push_back({child, childFolder, &kept});
        }
        if (step.folder)
            step.folder->Release();
    }
    // Opened from the deepest up: a node opened under a closed one changes
    // nothing shown, and the last opening shows the whole branch at once.
    // Opened from the top down, a shown tree placed its rows and scroll bars
    // again at every level (three seconds for 80 levels).
    for (auto at = opened.rbegin(); at != opened.rend(); ++at)
        Expand(*at, true);
    if (selection)
        Select(selection);
}

void TZrFolderView::SetShowArchiveAsFolder(bool on) {
    if (showArchiveAsFolder == on)
        return;
    showArchiveAsFolder = on;
    if (Count() > 0)
        Rebuild();
}

void TZrFolderView::SetDirWatch(bool on) {
    if (!on) {
        watcher.reset();
        return;
    }
    if (watcher || !Handle())
        return;
    watcher = std::make_unique<ZrDirWatcher>(Handle(), ZrMsgFolderChanged);
    watcher->Start();
}

bool TZrFolderView::FindNext(const wchar_t* text) {
    if (!text || !*text || !Handle())
        return false;
    // The folder just opened is looked through whole, though its children
    // were still coming in pieces.
    if (!fillings.empty())
        FinishFillingsNow();
    // Every node in display order, expanded or not.
    std::vector<HTREEITEM> nodes;
    std::vector<HTREEITEM> pending;
    for (HTREEITEM root = FirstChild(nullptr); root; root = NextSibling(root))
        pending.insert(pending.begin(), root);
    while (!pending.empty()) {
        HTREEITEM node = pending.back();
        pending.pop_back();
        nodes.push_back(node);
        std::vector<HTREEITEM> children;
        for (HTREEITEM child = FirstChild(node); child; child = NextSibling(child))
            children.push_back(child);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    const HTREEITEM selected = Selected();
    size_t start = 0;
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i] == selected)
            start = i + 1;
    for (size_t step = 0; step < nodes.size(); ++step) {
        HTREEITEM node = nodes[(start + step) % nodes.size()];
        if (node != selected && ZrStrStrI(Caption(node).c_str(), text)) {
            CancelOpening();
            Select(node);
            Reveal(node, false);
            return true;
        }
    }
    return false;
}

void TZrFolderView::OnDeviceChange(WPARAM event, LPARAM data) {
    if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE)
        return;
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
    if (!header || header->dbch_devicetype != DBT_DEVTYP_VOLUME)
        return;
    const auto* volume = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(header);
    if ((volume->dbcv_unitmask & 0x3FFFFFF) && Count() > 0)
        Rebuild();
}
