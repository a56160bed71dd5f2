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
#include <string>
#include <vector>

#include "base/files/zr_file_name.h"
#include "base/threads/window_timer.h"
#include "ui/list_view.h"

class ZrArcNode;
class TZrFileViewTestAccess;

// The list's own message: lParam is a ZrFVRequest the list takes over.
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
    int32_t songNumber = 0;
    int32_t songCount = 0;
    bool titleRead = false;
    bool shellItem = false;  // a namespace item that is no file-system object
    bool enterable = false;  // a folder, play list or CUE sheet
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

// The clock of the title budget; tests replace it, the default is the real one.
struct ZrFileViewClockApi {
    DWORD(WINAPI* tickCount)();
};
extern ZrFileViewClockApi ZrFileViewClock;

// Size texts: "%d B" up to 999 bytes, then KB, MB, GB and TB with two decimals.
std::wstring ZrFVSizeText(int64_t size);

class TZrFileView : public TListView {
public:
    TZrFileView();
    ~TZrFileView() override;

    bool Create(const TWindowArgs& args);

    // Asks for the node with this absolute item-ID list to be listed (a copy
    // is kept): as a shell folder, or with container set as an archive, play
    // list or CUE sheet. The delay before listing depends on the drive.
    bool ListItemIds(PCIDLIST_ABSOLUTE itemIds, bool container);
    // The same for a path (parsed by the desktop folder); a file is listed as
    // a container.
    bool ListPath(const wchar_t* path);

    int ItemCount() const { return int(items.size()); }
    const ZrFVItem& Item(int index) const { return items[index]; }
    // The row's path as a play item; a song of several gets "::NNNN".
    ZrFileName GetPath(int index) const;
    // A listing runs (further down the stack, pumping messages).
    bool IsListing() const { return busy > 0; }

    // 0: an archive is one row; 1: its playable members are rows; 2: members
    // only of archives that hold several songs. 3 and above become 0.
    void SetArchiveSearch(uint32_t mode);
    // 0: read titles; 1: not archive members; 2: none ("????????").
    void SetReadTitleMode(uint32_t mode);

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    friend class TZrFileViewTestAccess;

    static void OnTimer(void* owner, UINT message, ZrWindowTimer* timer, DWORD time);
    void StartEnumeration();
    void OnRefreshRequest(ZrFVRequest* request);
    bool PumpMessages();
    void BeginBudget(DWORD milliseconds);
    void CheckBudget();
    void EndBudget();
    bool Fill(IShellFolder* folder, IEnumIDList* enumerator, PCIDLIST_ABSOLUTE itemIds);
    bool ListContainer(const std::wstring& path, const std::wstring& prefix);
    bool ListCueSheet(const std::wstring& path, ZrArcNode* node, const std::wstring& prefix);
    bool ListPlayList(const std::wstring& path);
    void AddItem(ZrFVItem&& item);
    bool ReadTitle(ZrFVItem& item, ZrArcNode* node, uint32_t mode);
    void ClearRows();
    void CellText(int row, int column, wchar_t* buffer, int size);

    std::vector<ZrFVItem> items;
    IShellFolder* desktop = nullptr;
    ZrWindowTimer timer;
    ZrFVRequest* timerRequest = nullptr;
    ZrFVRequest* waiting = nullptr;
    int titleBudget = 0;
    int fillDepth = 0;
    int busy = 0;
    DWORD deadline = 0;
    bool deadlinePassed = false;
    bool quitSeen = false;
    uint32_t titleMode = 0;
    uint32_t archiveSearch = 1;
    int listingsStarted = 0;
    int listingsFinished = 0;
};
