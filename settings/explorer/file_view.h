// The media explorer's file list: an owner-data report view of what a node of
// the folder tree holds (a shell folder's playable songs, play lists, CUE
// sheets, archives and folders; an archive's members, nested archives
// included; a CUE sheet's tracks; a play list's entries).
//
// Listing: a request waits a moment on a timer (quick moves through the tree
// list only the last node), is posted to the list as ZrMsgListRequest and is
// listed on the main thread, which keeps serving the message queue between
// rows; a newer request stops the running listing, which posts it again when
// it ends. Titles are read while a short budget lasts and later when a title
// cell is first shown. Main thread only.
#pragma once
#include <windows.h>

#include <shlobj.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/files/folder_names.h"
#include "base/files/zr_file_name.h"
#include "base/threads/window_timer.h"
#include "ui/list_view.h"
#include "ui/list_view_painter.h"

class ZrArcNode;
class TZrFileViewTestAccess;
class TZrFolderView;
class TMenuItem;
class TPopupMenu;
class ZrFileNameList;

// The list's own message: lParam hands a ZrFVRequest over to the list
// (ZrHandOverRequest). Any program may post the number: an lParam that was
// not handed over here is ignored.
constexpr UINT ZrMsgListRequest = WM_APP + 1000;

// A "not read by choice" and an "unreadable" title or artist.
extern const wchar_t ZrFVTitleNotRead[];
extern const wchar_t ZrFVTitleUnreadable[];

// One row.
struct ZrFVItem {
    std::wstring name;
    std::wstring path;  // a file, "container>member", or with "::NNNN" of a track
    std::wstring title, artist, sizeText, type, date, compression;
    uint64_t size = 0;
    uint64_t time = 0;  // last write time (FILETIME ticks), for sorting by date
    int32_t songNumber = 0;
    int32_t songCount = 0;
    int32_t order = 0;  // 1-based position in which the row was listed
    bool titleRead = false;
    bool marked = false;     // selected, while a sort runs
    bool shellItem = false;  // a namespace item that is no file-system object
    // A shell item's item-ID list in the listed folder, which orders shell
    // items by its own comparison.
    std::string shellIds;
    bool enterable = false;  // a folder, play list or CUE sheet
    int icon = -1;           // in the system's small image list, looked up when first shown
    int companion = -1;      // the companions' image (ZrCompanionFlagsToIndex)
    bool companionsLooked = false;
};

// A waiting listing: the node's absolute item-ID list (owned), and for a
// shell folder the folder and its enumerator (taken when the timer fires).
struct ZrFVRequest {
    IShellFolder* folder = nullptr;
    IEnumIDList* enumerator = nullptr;
    PIDLIST_ABSOLUTE itemIds = nullptr;
    int32_t cd = 0;
};
void ZrReleaseRequest(ZrFVRequest* request);
// The lParam of a ZrMsgListRequest that hands request over (a posted block
// that holds it); 0, with the request released, when out of memory.
LPARAM ZrHandOverRequest(ZrFVRequest* request);
// The request an lParam hands over, now the caller's; null when the lParam
// was not made by ZrHandOverRequest or its request was taken already.
ZrFVRequest* ZrTakeHandedRequest(LPARAM handed);

// The clock of the title budget; tests replace it, the default is the real one.
struct ZrFileViewClockApi {
    DWORD(WINAPI* tickCount)();
};
extern ZrFileViewClockApi ZrFileViewClock;

// Size texts: "%d B" up to 999 bytes, then KB, MB, GB and TB with two decimals.
std::wstring ZrFVSizeText(int64_t size);

// The drive kind, a disc's table of contents and the folder of an item-ID
// list relative to a parent folder (an absolute list from the desktop, a
// tree node's own from its parent's folder; fails for a drive or folder that
// cannot be read); tests replace them, the defaults are the real calls.
struct ZrExplorerDriveApi {
    UINT(WINAPI* driveType)(const wchar_t* root);
    bool (*getToc)(const wchar_t* path, int32_t* trackCount, uint32_t* discId, uint32_t* lengths,
                   int n);
    HRESULT (*bindFolder)(IShellFolder* parent, PCUIDLIST_RELATIVE itemIds, IShellFolder** folder);
    // The system image list's index of an item's icon (SHGetFileInfo's flags).
    int (*iconIndex)(LPCITEMIDLIST itemIds, UINT flags);
};
extern ZrExplorerDriveApi ZrExplorerDrives;

// The system's small image list of shell icons (shared: never destroyed);
// null when the shell gives none.
HIMAGELIST ZrSystemSmallImages();

// The text of an audio CD's node in the tree and of its tracks' paths.
extern const wchar_t ZrAudioCdName[];

class TZrFileView : public TListView {
public:
    TZrFileView();
    ~TZrFileView() override;

    bool Create(const TWindowArgs& args);

    // Asks for the node with this absolute item-ID list to be listed (a copy
    // is kept): as a shell folder, or with container set as an archive, play
    // list or CUE sheet. The delay before listing depends on the drive.
    // With cd, the item-ID list is a drive's whose audio CD is listed.
    // parent: when given, the folder that holds the list's last item, of
    // which the item's name and folder are asked (the desktop's walk of a
    // list hundreds of levels deep takes a quarter of a second each).
    bool ListItemIds(PCIDLIST_ABSOLUTE itemIds, bool container, bool cd = false,
                     IShellFolder* parent = nullptr);
    // The same for a path (parsed by the desktop folder); a file is listed as
    // a container.
    bool ListPath(const wchar_t* path);

    int ItemCount() const { return int(items.size()); }
    const ZrFVItem& Item(int index) const { return items[index]; }
    // The row's path as a play item; a song of several gets "::NNNN".
    ZrFileName GetPath(int index) const;
    // A listing or a new reading of the titles runs (further down the
    // stack, pumping messages): the list must not be destroyed meanwhile.
    bool IsListing() const { return busy > 0 || rereading > 0; }
    // A close waits for the listing: it stops at its next row (as for a newer
    // request, whose place nothing takes), and so does a re-reading of titles.
    void StopListing();
    // The selected row's path (the first selected); empty when none.
    ZrFileName GetSelectedPath() const;
    // Clears paths and adds the path of every selected row in order; the count.
    int GetSelectedPaths(ZrFileNameList& paths) const;
    // The selected row is a namespace item (true when nothing is selected).
    bool IsSelectedVirtual() const;
    // Enter and double-click: moves the tree into a folder, play list, CUE
    // sheet or archive row and gives true; false for a playable row (the
    // owner plays or adds it).
    bool EnterSelected();
    // Selects the next row (wrapping once) whose texts hold text; false when none.
    bool FindNext(const wchar_t* text);

    // Column clicks step a column through ascending, descending and the
    // listed order; the sorted column's header shows a triangle.
    void Sort(int column);
    // Column in the low 16 bits, direction in the high ones (0 none, 1 up,
    // negative down); the list is sorted when the value changed.
    void SetSortColumn(int32_t packed);
    int32_t SortValue() const { return sortValue; }
    int SortDirection(int column) const { return directions[column]; }
    // After a column click sorted the list (SortValue holds the new order).
    std::function<void()> OnUserSort;

    // The column menu: the seven columns (checked while shown) and a reset
    // entry. In a menu the owner gives, the second list follows each change;
    // the list's own header menu changes this list alone.
    void BuildColumnMenu(TMenuItem* item);
    void SetSecondList(TZrFileView* other) { secondList = other; }
    // Every column shown again in its first order, in both lists.
    void ResetColumns();

    void SetFolderView(TZrFolderView* view) { tree = view; }
    TZrFolderView* FolderView() const { return tree; }

    // 0: an archive is one row; 1: its playable members are rows; 2: members
    // only of archives that hold several songs. 3 and above become 0.
    void SetArchiveSearch(uint32_t mode);
    // 0: read titles; 1: not archive members; 2: none ("????????"). Titles
    // left unread are read again for modes 0 and 1, the queue served between
    // rows.
    void SetReadTitleMode(uint32_t mode);
    // The songs of a multi-song file as rows (default) or the file as one row.
    void SetMultiSongList(bool on);
    // Also lists the files of the subfolders one level down, instead of them.
    void SetSearchSubFolder(bool on);
    // The columns fitted to their texts after each listing (not narrower
    // than their minimum; hidden columns stay hidden).
    void SetAutoColumnWidth(bool on);
    void SetRowSelect(bool on);
    // The companion images (the main window's row icons, shared): a row with
    // lyrics or WRD screens beside it shows the first kind's as its state image.
    void SetIconImageList(HIMAGELIST list);
    // The list look: font face and size (an empty face keeps the font), text
    // and back colours, the selected rows' text and back colours.
    using TWindow::SetFont;
    void SetFont(const wchar_t* face, int size, TColor text, TColor back, TColor selectedText,
                 TColor selectedBack);
    bool MultiSongList() const { return multiSongList; }
    uint32_t ArchiveSearch() const { return archiveSearch; }

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool OnNotify(NMHDR* header, LRESULT* result) override;

private:
    friend class TZrFileViewTestAccess;

    static void OnTimer(void* owner, UINT message, ZrWindowTimer* timer, DWORD time);
    void StartEnumeration();
    void OnRefreshRequest(ZrFVRequest* request);
    // Posts request to the list (released when it cannot be posted).
    bool PostRequest(ZrFVRequest* request);
    bool PumpMessages();
    // raise: a top-level listing (not one level down in another).
    void BeginBudget(DWORD milliseconds, bool raise);
    void CheckBudget();
    void EndBudget(bool raised);
    // A top-level listing (subPath empty) or a subfolder's one level down,
    // whose rows are named subPath + "\\" + name.
    bool Fill(IShellFolder* folder, IEnumIDList* enumerator, PCIDLIST_ABSOLUTE itemIds,
              const std::wstring& subPath);
    bool ListContainer(const std::wstring& path, const std::wstring& prefix);
    bool ListCueSheet(const std::wstring& path, ZrArcNode* node, const std::wstring& prefix);
    bool ListPlayList(const std::wstring& path);
    bool ListMultiSong(const std::wstring& path, ZrArcNode* node, const std::wstring& prefix);
    bool ListAudioCD(const std::wstring& root);
    bool OnKey(WORD key);
    void JumpToInitial(wchar_t initial);
    void SortRows(int column);
    void ShowSortMarks();
    void OnColumnClicked(int column);
    void FitColumns();
    int WidestText(int column) const;
    int IconsWidth() const;
    // The room the control leaves after a text it fits a column to.
    static constexpr int TextPadding = 12;
    void SelectOnly(int row);
    // Selecting by dragging: the row under a client height (rows above and
    // below the view count on), and a step of the drag toward it.
    int RowAtHeight(int y) const;
    void DragSelectTo(int y);
    void EndDragSelect();
    void ShowColumnMenu();
    // The list that follows a column entry's change besides this one; null
    // for an entry of the list's own header menu.
    TZrFileView* SecondListOf(TMenuItem* entry) const;
    void ToggleColumn(int column, TZrFileView* second);
    static void ResetColumns(TZrFileView* first, TZrFileView* second);
    void AddItem(ZrFVItem&& item);
    bool ReadTitle(ZrFVItem& item, ZrArcNode* node, uint32_t mode);
    // The listing of the folder on disk a row's file lies in, when this
    // listing enumerated it; null for rows elsewhere. pending: it is still
    // being enumerated (and given as far as it got), so a file missing from
    // it may yet come.
    std::shared_ptr<ZrFolderNames> ListedNamesOf(const std::wstring& path, bool* pending);
    void ClearRows();
    const std::wstring& TypeName(const wchar_t* ext);
    void CellText(int row, int column, wchar_t* buffer, int size);
    int RowIcon(int row);
    int RowStateImage(int row);
    void CloseCompanionNode();

    // A deque, not a vector: a vector's growth moved all rows at once, a
    // stall of tens of milliseconds at 16,384 and 32,768 rows.
    std::deque<ZrFVItem> items;
    // The rows of a listing left are freed by this thread when there are
    // at least so many.
    static constexpr size_t FreeAsideRows = 1000;
    std::thread freeing;
    std::unordered_map<std::wstring, std::wstring> typeNames;  // by lower-case extension
    // The names of the folders on disk listed (ZrFolderNames::FolderKey):
    // a row's companions and side files are looked up there, not on disk.
    std::unordered_map<std::wstring, std::shared_ptr<ZrFolderNames>> listedFolders;
    IShellFolder* desktop = nullptr;
    // The folder whose items are the rows (held from its listing to the next).
    IShellFolder* listedFolder = nullptr;
    ZrWindowTimer timer;
    ZrFVRequest* timerRequest = nullptr;
    ZrFVRequest* waiting = nullptr;
    int titleBudget = 0;
    int fillDepth = 0;
    int busy = 0;
    DWORD deadline = 0;
    DWORD lastCounted = 0;  // when rows were last counted into the control
    // When the queue was last served while listing (0: not in this listing),
    // and how long a listing goes on without serving it.
    DWORD pumpedAt = 0;
    static constexpr DWORD PumpEveryMs = 2;
    bool deadlinePassed = false;
    bool quitSeen = false;
    bool stopAsked = false;  // by StopListing, until the listing ended
    // The title mode changed while a listing ran: its rows left unread by
    // choice are read once it ended.
    bool rereadAfterListing = false;
    uint32_t titleMode = 0;
    uint32_t archiveSearch = 1;
    bool multiSongList = true;
    bool searchSubFolder = false;
    bool autoColumnWidth = false;
    int rereading = 0;  // titles are read again: no sorting meanwhile
    TZrFolderView* tree = nullptr;
    TZrFileView* secondList = nullptr;
    std::unique_ptr<TPopupMenu> columnMenu;
    int directions[7] = {};
    int sortColumn = 0;
    int sortDirection = 0;
    int32_t sortValue = 0;
    ZrListViewPainter painter;
    TFont lookFont;
    bool styled = false;                 // a look was given: the painter draws the selected rows
    ZrArcNode* companionNode = nullptr;  // the archive of the rows being painted
    HIMAGELIST companionImages = nullptr;
    bool companionsShown = false;  // the companion images are the state image list
    int pressRow = -1;             // the row a drag selecting rows began on; -1 without one
    int dragRow = -1;              // the row the drag selected up to
    int listingsStarted = 0;
    int listingsFinished = 0;
};
