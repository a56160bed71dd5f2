#include "settings/explorer/file_view.h"

#include "settings/explorer/explorer_text.h"

#include <shellapi.h>
#include <windowsx.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <cwchar>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "base/files/zr_path.h"
#include "base/shell/shell_items.h"
#include "base/shell/system_info.h"
#include "gix/abi/gix_file.h"
#include "gix/files/arc_node.h"
#include "gix/files/archive_paths.h"
#include "media/companion_files.h"
#include "media/cue_sheet.h"
#include "media/file_types.h"
#include "media/media_info.h"
#include "media/play_list_entry.h"
#include "media/play_list_reader.h"
#include "media/sub_song_table.h"
#include "media/track_info_loader.h"
#include "playback/cd_toc_cache.h"
#include "base/text/zr_string.h"
#include "base/threads/message_pump.h"
#include "base/threads/posted_blocks.h"
#include "settings/explorer/folder_view.h"
#include "ui/menu.h"
#include "ui/screen.h"

ZrFileViewClockApi ZrFileViewClock = {GetTickCount};
namespace {

HRESULT BindShellFolder(IShellFolder* parent, PCUIDLIST_RELATIVE itemIds, IShellFolder** folder) {
    *folder = nullptr;
    return parent->BindToObject(itemIds, nullptr, IID_IShellFolder,
                                reinterpret_cast<void**>(folder));
}

}  // namespace

ZrExplorerDriveApi ZrExplorerDrives = {GetDriveTypeW, ZrCDGetToc, BindShellFolder,
                                       ZrShellGetIconIndex};
const wchar_t ZrAudioCdName[] = L"::AudioCD::";

const wchar_t ZrFVTitleNotRead[] = L"????????";
const wchar_t ZrFVTitleUnreadable[] = L"********";

namespace {

constexpr uint32_t TagFlags = 0x103;
constexpr int ColumnTotal = 7;
const wchar_t* const ColumnNames[ColumnTotal] = {
    L"\u540D\u524D",                          // name
    L"\u30BF\u30A4\u30C8\u30EB",              // title
    L"\u30A2\u30FC\u30C6\u30A3\u30B9\u30C8",  // artist
    L"\u30B5\u30A4\u30BA",                    // size
    L"\u7A2E\u985E",                          // type
    L"\u66F4\u65B0\u65E5\u6642",              // date
    L"\u5727\u7E2E\u5F62\u5F0F",              // compression
};
const int ColumnFormats[ColumnTotal] = {LVCFMT_LEFT, LVCFMT_LEFT, LVCFMT_LEFT,  LVCFMT_RIGHT,
                                        LVCFMT_LEFT, LVCFMT_LEFT, LVCFMT_CENTER};

// Sort groups of rows that cannot be entered: no extension, archives, play
// lists, then other files.
int ExtensionGroup(const std::wstring& path) {
    const wchar_t* ext = ZrGetExt(path.c_str());
    if (!ext || !*ext)
        return 0;
    if (ZrIsArchivePath(ext))
        return 1;
    if (ZrIsPlayListExt(ext))
        return 2;
    return 3;
}

int Sign(int value) {
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

// Names first by shell items (in the listed folder's own order), then
// enterable rows, then by kind and path.
int CompareByName(const ZrFVItem& a, const ZrFVItem& b, int direction, IShellFolder* listed) {
    if (direction == 0)
        return Sign(a.order - b.order);
    if (a.shellItem != b.shellItem)
        return (a.shellItem ? -1 : 1) * direction;  // first going up, last going down
    if (a.shellItem && listed && !a.shellIds.empty() && !b.shellIds.empty())
        return Sign(ZrShellCompareIds(listed, reinterpret_cast<LPCITEMIDLIST>(a.shellIds.data()),
                                      reinterpret_cast<LPCITEMIDLIST>(b.shellIds.data()))) *
               direction;
    if (a.shellItem)
        return Sign(ZrStrCmpI(a.name.c_str(), b.name.c_str())) * direction;
    if (a.enterable != b.enterable)
        return (a.enterable ? -1 : 1) * direction;
    if (a.enterable)
        return Sign(ZrStrCmpI(a.path.c_str(), b.path.c_str())) * direction;
    const int groupA = ExtensionGroup(a.path), groupB = ExtensionGroup(b.path);
    if (groupA != groupB)
        return Sign(groupA - groupB) * direction;
    int result = Sign(ZrStrCmpI(a.path.c_str(), b.path.c_str()));
    if (result == 0 && groupA == 3)
        result = Sign(a.songNumber - b.songNumber);
    return result * direction;
}

// By a text column (index k = column - 1), the size or the date.
int CompareByColumn(const ZrFVItem& a, const ZrFVItem& b, int k, int direction) {
    if (a.enterable != b.enterable)
        return (a.enterable ? -1 : 1) * direction;
    int result = 0;
    switch (k) {
    case 0: result = ZrStrCmpI(a.title.c_str(), b.title.c_str()); break;
    case 1: result = ZrStrCmpI(a.artist.c_str(), b.artist.c_str()); break;
    case 2: result = a.size < b.size ? -1 : a.size > b.size ? 1 : 0; break;
    case 3: result = ZrStrCmpI(a.type.c_str(), b.type.c_str()); break;
    case 4: result = a.time < b.time ? -1 : a.time > b.time ? 1 : 0; break;
    case 5: result = ZrStrCmpI(a.compression.c_str(), b.compression.c_str()); break;
    default: break;
    }
    return Sign(result) * direction;
}
// Rows are counted into the control one by one up to this, then in steps of
// it, and at most once in this many milliseconds after the first row: each
// count given to a shown list draws its scroll bars again (40-100 ms under
// Wine's theme), which made a folder of 50,000 songs list for minutes. The
// rows already shown are not drawn again for a count (a whole list drawn
// each time took as long again).
constexpr size_t CountStep = 32;
constexpr DWORD CountEveryMs = 250;

std::wstring DateText(const FILETIME& time) {
    FILETIME local;
    SYSTEMTIME t;
    if (!FileTimeToLocalFileTime(&time, &local) || !FileTimeToSystemTime(&local, &t))
        return std::wstring();
    wchar_t text[32];
    swprintf(text, 32, L"%4d/%02d/%02d %02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
    return text;
}

// Size, last write time and its date text of a file or folder on disk (a
// folder: no size); nothing for what cannot be read.
void ReadFileData(ZrFVItem& item, bool folder) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(item.path.c_str(), GetFileExInfoStandard, &data))
        return;
    if (!folder) {
        item.size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        item.sizeText = ZrFVSizeText(int64_t(item.size));
    }
    item.time =
        (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    item.date = DateText(data.ftLastWriteTime);
}

// The shell's type name of an extension, else the extension and " ファイル".
std::wstring TypeOfExtension(const wchar_t* ext) {
    SHFILEINFOW info = {};
    if (ext && *ext &&
        SHGetFileInfoW(ext, FILE_ATTRIBUTE_NORMAL, &info, sizeof(info),
                       SHGFI_USEFILEATTRIBUTES | SHGFI_TYPENAME) &&
        info.szTypeName[0])
        return info.szTypeName;
    std::wstring text = ext && *ext ? ext + 1 : L"";
    return text + L" \u30D5\u30A1\u30A4\u30EB";
}

// The shell's enumeration flags: hidden items too unless the shell shows
// system files.
SHCONTF EnumFlags(SHCONTF kinds) {
    SHELLFLAGSTATE settings = {};
    SHGetSettings(&settings, SSF_SHOWSYSFILES);
    if (!settings.fShowSysFiles)
        kinds |= SHCONTF_INCLUDEHIDDEN;
    return kinds;
}

// A folder the user may delete: a real one, searched one level down.
bool CanDelete(IShellFolder* folder, PCUITEMID_CHILD child) {
    SFGAOF attributes = SFGAO_CANDELETE;
    PCUITEMID_CHILD list[1] = {child};
    return SUCCEEDED(folder->GetAttributesOf(1, list, &attributes)) &&
           (attributes & SFGAO_CANDELETE);
}

// A node of the archive chain opened on a path; null when it cannot be.
ZrArcNode* OpenNode(const std::wstring& path) {
    ZrArcNode* node = new ZrArcNode;
    if (node->Open(path.c_str()))
        return node;
    node->Release();
    return nullptr;
}

// A file's name part after the last '>', '/' or '\'.
std::wstring ShortName(const std::wstring& path) {
    const size_t cut = path.find_last_of(L">/\\");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

// Where a folder lies on its volume, the same for every name and link that
// leads to it; empty when that cannot be told.
std::wstring FolderIdentity(const std::wstring& path) {
    HANDLE folder = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return std::wstring();
    BY_HANDLE_FILE_INFORMATION info = {};
    const bool known = GetFileInformationByHandle(folder, &info) != 0;
    CloseHandle(folder);
    if (!known)
        return std::wstring();
    return std::to_wstring(info.dwVolumeSerialNumber) + L":" +
           std::to_wstring((uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
}

}  // namespace

void ZrReleaseRequest(ZrFVRequest* request) {
    if (!request)
        return;
    if (request->enumerator)
        request->enumerator->Release();
    if (request->folder)
        request->folder->Release();
    CoTaskMemFree(request->itemIds);
    delete request;
}

LPARAM ZrHandOverRequest(ZrFVRequest* request) {
    if (!request)
        return 0;
    auto* block = static_cast<ZrFVRequest**>(ZrNewPostedBlock(sizeof(ZrFVRequest*)));
    if (!block) {
        ZrReleaseRequest(request);
        return 0;
    }
    *block = request;
    return LPARAM(block);
}

ZrFVRequest* ZrTakeHandedRequest(LPARAM handed) {
    auto* block = reinterpret_cast<ZrFVRequest**>(handed);
    if (!ZrTakePostedBlock(block))
        return nullptr;
    ZrFVRequest* request = *block;
    ZrFreePostedBlock(block);
    return request;
}

bool TZrFileView::PostRequest(ZrFVRequest* request) {
    const LPARAM handed = ZrHandOverRequest(request);
    if (!handed)
        return false;
    if (Handle() && PostMessageW(Handle(), ZrMsgListRequest, 0, handed))
        return true;
    ZrReleaseRequest(ZrTakeHandedRequest(handed));
    return false;
}

HIMAGELIST ZrSystemSmallImages() {
    SHFILEINFOW info = {};
    return reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoW(L"C:\\", 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
}

std::wstring ZrFVSizeText(int64_t size) {
    wchar_t text[32];
    if (size < 0)
        return std::wstring();
    if (size <= 999)
        swprintf(text, 32, L"%d B", int(size));
    else if (size <= 1023999)
        swprintf(text, 32, L"%.02fKB", double(float(double(size) / 1024)));
    else if (size <= 1048575999)
        swprintf(text, 32, L"%.02fMB", double(float(double(size >> 10) / 1024)));
    else if (size < 1073741824000LL)
        swprintf(text, 32, L"%.02fGB", double(float(double(size >> 20) / 1024)));
    else
        swprintf(text, 32, L"%.02fTB", double(float(double(size >> 30) / 1024)));
    return text;
}

TZrFileView::TZrFileView() : timer(OnTimer, this) {
    SHGetDesktopFolder(&desktop);
    OnData = [this](int row, int column, wchar_t* buffer, int size) {
        CellText(row, column, buffer, size);
    };
    // A drag from a row selects the rows it passes over.
    OnStartDrag = [this](int row) {
        if (row < 0 || row >= ItemCount())
            return;
        pressRow = dragRow = row;
        SetCapture(Handle());
    };
    OnCustomDraw = [this](NMLVCUSTOMDRAW* draw, LRESULT* result) {
        if (!styled)
            return false;
        painter.CustomDraw(draw, result, Handle());
        return true;
    };
}

TZrFileView::~TZrFileView() {
    // The tree forgets this list before it is gone.
    if (tree && tree->FileView() == this)
        tree->SetFileView(nullptr);
    tree = nullptr;
    timer.Stop();
    ZrReleaseRequest(timerRequest);
    ZrReleaseRequest(waiting);
    CloseCompanionNode();
    if (listedFolder)
        listedFolder->Release();
    if (desktop)
        desktop->Release();
    if (freeing.joinable())
        freeing.join();
}

bool TZrFileView::Create(const TWindowArgs& base) {
    TListViewArgs args;
    static_cast<TWindowArgs&>(args) = base;
    for (int column = 0; column < ColumnTotal; ++column)
        args.columns.push_back({ColumnNames[column], 100, ColumnFormats[column]});
    args.ownerData = true;
    args.multiSelect = true;
    args.headerDragDrop = true;  // columns are reordered by dragging their headers
    if (!TListView::Create(args))
        return false;
    ListView_SetExtendedListViewStyleEx(Handle(), LVS_EX_INFOTIP, LVS_EX_INFOTIP);
    // The shell's icons and the main window's companion images stay theirs.
    SetWindowLongPtrW(Handle(), GWL_STYLE,
                      GetWindowLongPtrW(Handle(), GWL_STYLE) | LVS_SHAREIMAGELISTS);
    ListView_SetImageList(Handle(), ZrSystemSmallImages(), LVSIL_SMALL);
    // The shell's look, when the theme library is there.
    if (ZrSetWindowThemeFunction setTheme = ZrGetSetWindowTheme())
        setTheme(Handle(), L"Explorer", nullptr);
    ListView_SetCallbackMask(Handle(), LVIS_STATEIMAGEMASK);
    OnDataImage = [this](int row) { return RowIcon(row); };
    OnDataStateImage = [this](int row) { return RowStateImage(row); };
    return true;
}

void TZrFileView::SetIconImageList(HIMAGELIST list) {
    companionImages = list;
    if (!Handle())
        return;
    if (companionsShown)
        ListView_SetImageList(Handle(), list, LVSIL_STATE);
    Invalidate();
}

// The shell's icon of the row's file name (cut at its first "::"), by its
// name alone; once per row.
int TZrFileView::RowIcon(int row) {
    if (row < 0 || row >= ItemCount())
        return -1;
    ZrFVItem& item = items[row];
    // A drive (a hard disk and a CD look different) and a namespace item
    // show the shell's own icon of what they are, not a folder's.
    const bool driveRoot = item.path.size() == 3 && item.path[1] == L':' && item.path[2] == L'\\';
    if (item.icon < 0 && (driveRoot || item.shellItem)) {
        if (PIDLIST_ABSOLUTE ids = ILCreateFromPathW(item.path.c_str())) {
            SHFILEINFOW info = {};
            if (SHGetFileInfoW(reinterpret_cast<const wchar_t*>(ids), 0, &info, sizeof(info),
                               SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON))
                item.icon = info.iIcon;
            ILFree(ids);
        }
    }
    if (item.icon < 0) {
        std::wstring name = ShortName(item.path.substr(0, item.path.find(L"::")));
        if (name.empty())
            name = item.name;
        const bool folder = item.enterable && !ZrIsPlayListExt(ZrGetExt(name.c_str())) &&
                            !ZrIsCueFile(ZrGetExt(name.c_str()));
        SHFILEINFOW info = {};
        if (SHGetFileInfoW(name.c_str(), folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL,
                           &info, sizeof(info),
                           SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON))
            item.icon = info.iIcon;
    }
    return item.icon;
}

// The state image (1-based) of a song's first companion kind, looked for
// when the row is first painted; rows that are no songs have none.
int TZrFileView::RowStateImage(int row) {
    if (row < 0 || row >= ItemCount())
        return 0;
    ZrFVItem& item = items[row];
    if (!item.companionsLooked) {
        item.companion = -1;
        const bool song =
            !item.enterable && !item.shellItem && ZrIsSupportedExt(ZrGetExt(item.path.c_str()));
        if (song && item.path.find(L'>') == std::wstring::npos) {
            // Looked for in the listing of the song's folder, once it is
            // whole: a companion asked of the disk, missing as most are, had
            // a folder of 50,000 songs searched whole for each.
            bool pending = false;
            const std::shared_ptr<ZrFolderNames> listed = ListedNamesOf(item.path, &pending);
            if (pending)
                return 0;  // asked again when the folder's enumeration ended
            item.companion = ZrCompanionFlagsToIndex(
                ZrFindCompanionFiles(item.path.c_str(), nullptr, false, listed.get()));
        } else if (song) {
            // A member's companions are members beside it, looked for through
            // the archive, which stays open while the rows of one paint ask.
            ZrFileName name;
            name.FromFullName(item.path.c_str());
            if (!companionNode)
                companionNode = new ZrArcNode;
            if (name.member && companionNode->Open(name.container) &&
                companionNode->SelectMember(name.member))
                item.companion = ZrCompanionFlagsToIndex(
                    ZrFindCompanionFiles(name.member, companionNode, false));
        }
        item.companionsLooked = true;
    }
    if (item.companion < 0 || !companionImages)
        return 0;
    if (!companionsShown && Handle()) {
        ListView_SetImageList(Handle(), companionImages, LVSIL_STATE);
        companionsShown = true;
    }
    return item.companion + 1;
}

void TZrFileView::SetArchiveSearch(uint32_t mode) {
    mode = mode >= 3 ? 0 : mode;
    if (archiveSearch == mode)
        return;
    archiveSearch = mode;
    if (tree) {
        // A tree without archive leaves is rebuilt around its selection.
        tree->SetArchiveSearch(mode);
        if (tree->Count() > 0)
            tree->RelistSelected();
    }
}

void TZrFileView::SetMultiSongList(bool on) {
    if (multiSongList == on)
        return;
    multiSongList = on;
    if (tree) {
        tree->SetMultiSongList(on);
        tree->RelistSelected();
    }
}

void TZrFileView::SetAutoColumnWidth(bool on) {
    autoColumnWidth = on;
    FitColumns();
}

void TZrFileView::SetFont(const wchar_t* face, int size, TColor text, TColor back,
                          TColor selectedText, TColor selectedBack) {
    ZrApplyListStyle(*this, lookFont, painter, face, size, text, back, selectedText, selectedBack);
    styled = true;
}

void TZrFileView::SetRowSelect(bool on) {
    if (Handle())
        ListView_SetExtendedListViewStyleEx(Handle(), LVS_EX_FULLROWSELECT,
                                            on ? LVS_EX_FULLROWSELECT : 0);
}

// The widest of the texts of a column as listed, in pixels of the list's
// font. Measuring every text took seconds in a folder of 50,000 songs (and
// the control's own fitting asked for every row's title, opening each song),
// so the texts are ranked by their length, a wide character counted twice,
// and only the longest few are measured.
int TZrFileView::WidestText(int column) const {
    constexpr size_t Measured = 32;
    const std::wstring ZrFVItem::*const texts[ColumnTotal - 1] = {
        &ZrFVItem::name,     &ZrFVItem::title, &ZrFVItem::artist,
        &ZrFVItem::sizeText, &ZrFVItem::type,  &ZrFVItem::date};
    const std::wstring ZrFVItem::*text = texts[column];
    std::vector<std::pair<int, int>> ranked;  // (length, row)
    ranked.reserve(items.size());
    for (size_t row = 0; row < items.size(); ++row) {
        const std::wstring& value = items[row].*text;
        int length = 0;
        for (wchar_t c : value)
            length += c >= 0x1100 ? 2 : 1;
        if (length > 0)
            ranked.emplace_back(length, int(row));
    }
    if (ranked.size() > Measured) {
        std::nth_element(ranked.begin(), ranked.begin() + Measured, ranked.end(),
                         [](const std::pair<int, int>& a, const std::pair<int, int>& b) {
                             return a.first > b.first;
                         });
        ranked.resize(Measured);
    }
    // Measured as the control measures a text (LVM_GETSTRINGWIDTHW, which
    // takes a device context of the list for each text): in the list's font.
    HDC dc = GetDC(Handle());
    if (!dc)
        return 0;
    HGDIOBJ old = SelectObject(dc, HFONT(SendMessageW(Handle(), WM_GETFONT, 0, 0)));
    int widest = 0;
    for (const auto& candidate : ranked) {
        const std::wstring& value = items[size_t(candidate.second)].*text;
        SIZE size = {};
        if (GetTextExtentPoint32W(dc, value.c_str(), int(value.size()), &size))
            widest = std::max(widest, int(size.cx));
    }
    SelectObject(dc, old);
    ReleaseDC(Handle(), dc);
    return widest;
}

// Columns 0 to 5 take their widest listed text (rows whose titles are not
// read yet count with the text they have: no song is opened for a width),
// not narrower than their minimum; column 0 ten pixels more; column 6 its
// minimum. Hidden columns stay hidden.
void TZrFileView::FitColumns() {
    if (!autoColumnWidth || ItemCount() == 0 || !Handle())
        return;
    if (ItemCount() > 16)
        ZrSetCursor(crHourGlass);
    // Drawn once all widths are set: each width drew the list's horizontal
    // scroll bar again, twice, through the theme (about half a listing's time).
    const bool drawing = IsWindowVisible(Handle());
    if (drawing)
        SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
    const int minimum[ColumnTotal] = {100, 100, 100, 60, 60, 60, 60};
    for (int column = 0; column < ColumnTotal && column < TListView::ColumnCount(); ++column) {
        if (ColumnWidth(column) == 0)
            continue;  // hidden by the user
        if (column == ColumnTotal - 1) {
            SetColumnWidth(column, minimum[column]);
            continue;
        }
        // As the control's own fitting: the text, its padding, and in the
        // first column the icons before it.
        int width = WidestText(column) + TextPadding;
        if (column == 0)
            width += IconsWidth();
        if (column == 0)
            width = width < minimum[0] ? minimum[0] : width + 10;
        else if (width < minimum[column])
            width = minimum[column];
        SetColumnWidth(column, width);
    }
    if (drawing) {
        SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
        InvalidateRect(Handle(), nullptr, TRUE);
    }
    if (ItemCount() > 16)
        ZrSetCursor(crDefault);
}

// The widths of the small icon and, when shown, the companion image before a
// row's name.
int TZrFileView::IconsWidth() const {
    int width = 0;
    for (int list : {LVSIL_SMALL, LVSIL_STATE}) {
        int cx = 0, cy = 0;
        if (HIMAGELIST images = ListView_GetImageList(Handle(), list);
            images && ImageList_GetIconSize(images, &cx, &cy))
            width += cx;
    }
    return width;
}

void TZrFileView::SetSearchSubFolder(bool on) {
    if (searchSubFolder == on)
        return;
    searchSubFolder = on;
    if (tree && tree->Count() > 0)
        tree->RelistSelected();
}

void TZrFileView::SetReadTitleMode(uint32_t mode) {
    titleMode = mode > 2 ? 0 : mode;
    rereadAfterListing = busy > 0 && titleMode != 2;
    if (titleMode == 2 || busy > 0 || rereading > 0)
        return;  // titles not read by choice stay as they are (or, while a
                 // listing runs, until it ended)
    // The titles left unread are read now, the queue served between rows.
    ++rereading;
    ZrSetCursor(crAppStart);
    for (int row = 0; row < ItemCount(); ++row) {
        if (items[row].title != ZrFVTitleNotRead)
            continue;
        const bool member = items[row].path.find(L'>') != std::wstring::npos;
        if (member && titleMode != 0)
            continue;
        if (!PumpMessages())
            break;
        ReadTitle(items[row], nullptr, titleMode);
        UpdateRows(row, row);
    }
    ZrSetCursor(crDefault);
    --rereading;
    const bool stopped = stopAsked;
    if (busy == 0 && rereading == 0)
        stopAsked = false;
    if (waiting) {
        ZrFVRequest* next = waiting;
        waiting = nullptr;
        if (quitSeen || stopped)
            ZrReleaseRequest(next);
        else
            PostRequest(next);
    } else if (!stopped) {
        FitColumns();
    }
}

bool TZrFileView::ListPath(const wchar_t* path) {
    if (!desktop || !path)
        return false;
    PIDLIST_ABSOLUTE itemIds = nullptr;
    std::wstring text = path;
    if (FAILED(desktop->ParseDisplayName(nullptr, nullptr, &text[0], nullptr, &itemIds, nullptr)) ||
        !itemIds)
        return false;
    const DWORD attributes = GetFileAttributesW(path);
    const bool container =
        attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    const bool asked = ListItemIds(itemIds, container);
    CoTaskMemFree(itemIds);
    return asked;
}

bool TZrFileView::ListItemIds(PCIDLIST_ABSOLUTE itemIds, bool container, bool cd,
                              IShellFolder* parent) {
    if (!itemIds || !desktop)
        return false;
    PCUITEMID_CHILD last = ILFindLastID(itemIds);
    IShellFolder* asked = parent && !ILIsEmpty(itemIds) ? parent : desktop;
    PCUIDLIST_RELATIVE askedIds = asked == desktop ? itemIds : last;
    ZrFVRequest* request = new ZrFVRequest;
    request->itemIds = ILCloneFull(itemIds);
    request->cd = cd ? 1 : 0;
    int delay = 100;
    if (!container && !cd) {
        STRRET name = {};
        wchar_t* path = nullptr;
        UINT type = DRIVE_UNKNOWN;
        if (SUCCEEDED(asked->GetDisplayNameOf(askedIds, SHGDN_FORPARSING, &name)) &&
            SUCCEEDED(StrRetToStrW(&name, askedIds, &path))) {
            type = ZrExplorerDrives.driveType(path);
            CoTaskMemFree(path);
        }
        switch (type) {
        case DRIVE_NO_ROOT_DIR: delay = 50; break;
        case DRIVE_REMOVABLE:
        case DRIVE_REMOTE: delay = 800; break;
        default: delay = 200; break;
        }
        if (ILIsEmpty(itemIds) ||
            FAILED(ZrExplorerDrives.bindFolder(asked, askedIds, &request->folder))) {
            request->folder = nullptr;
            SHGetDesktopFolder(&request->folder);
        }
    }
    timer.Stop();
    ZrReleaseRequest(timerRequest);
    timerRequest = request;
    timer.Start(delay);
    return true;
}

void TZrFileView::OnTimer(void* owner, UINT, ZrWindowTimer*, DWORD) {
    static_cast<TZrFileView*>(owner)->StartEnumeration();
}

void TZrFileView::StartEnumeration() {
    timer.Stop();
    ZrFVRequest* request = timerRequest;
    timerRequest = nullptr;
    if (!request)
        return;
    if (request->folder) {
        const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
        if (request->folder->EnumObjects(nullptr, EnumFlags(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS),
                                         &request->enumerator) != S_OK ||
            !request->enumerator) {
            request->enumerator = nullptr;
            request->folder->Release();
            request->folder = nullptr;
            CoTaskMemFree(request->itemIds);
            request->itemIds = nullptr;
        }
        SetErrorMode(oldMode);
    }
    PostRequest(request);
}

LRESULT TZrFileView::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == ZrMsgListRequest) {
        if (ZrFVRequest* request = ZrTakeHandedRequest(lParam))
            OnRefreshRequest(request);
        return 0;
    }
    if (message == WM_KEYDOWN && OnKey(WORD(wParam)))
        return 0;
    if (message == WM_PAINT) {
        // The archive the painted rows' companions were looked for in is
        // not held open past the paint.
        const LRESULT result = TListView::WndProc(message, wParam, lParam);
        CloseCompanionNode();
        return result;
    }
    if (pressRow >= 0) {
        switch (message) {
        case WM_MOUSEMOVE:
            if (wParam & MK_LBUTTON)
                DragSelectTo(GET_Y_LPARAM(lParam));
            else
                EndDragSelect();
            return 0;
        case WM_LBUTTONUP:
        case WM_CANCELMODE: EndDragSelect(); break;
        case WM_CAPTURECHANGED:
            if (HWND(lParam) != Handle())
                pressRow = dragRow = -1;
            break;
        default: break;
        }
    }
    if (message == WM_NOTIFY) {
        // The header's right click shows the column menu instead of the list's.
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == NM_RCLICK && header->hwndFrom == ListView_GetHeader(Handle())) {
            ShowColumnMenu();
            return 1;  // handled: the header sends no context-menu message
        }
    }
    return TListView::WndProc(message, wParam, lParam);
}

void TZrFileView::OnRefreshRequest(ZrFVRequest* request) {
    if (busy > 0) {
        ZrReleaseRequest(waiting);
        waiting = request;
        return;
    }
    ++busy;
    ++listingsStarted;
    pumpedAt = 0;
    quitSeen = false;
    ZrSetCursor(crAppStart);
    ClearRows();
    if (listedFolder)
        listedFolder->Release();
    listedFolder = nullptr;
    bool finished = true;
    if (request->folder && request->enumerator) {
        finished = Fill(request->folder, request->enumerator, request->itemIds, std::wstring());
    } else if (!request->folder && request->itemIds && desktop) {
        STRRET name = {};
        wchar_t* text = nullptr;
        if (SUCCEEDED(desktop->GetDisplayNameOf(request->itemIds, SHGDN_FORPARSING, &name)) &&
            SUCCEEDED(StrRetToStrW(&name, request->itemIds, &text))) {
            const std::wstring path = text;
            CoTaskMemFree(text);
            const wchar_t* ext = ZrGetExt(path.c_str());
            if (request->cd)
                finished = ListAudioCD(path);
            else if (ZrIsArchivePath(ext) || ZrIsMultiSongFile(ext))
                finished = ListContainer(path, std::wstring());
            else if (ZrIsPlayListExt(ext))
                finished = ListPlayList(path);
            else if (ZrIsCueFile(ext))
                finished = ListCueSheet(path, nullptr, std::wstring());
        }
    }
    SetRowCount(int(items.size()));
    if (finished && !waiting && !stopAsked) {
        ++listingsFinished;
        ++titleBudget;  // the visible titles are read for sorting and fitting
        if (sortColumn >= 0 && sortColumn < ColumnTotal && directions[sortColumn] != 0)
            SortRows(sortColumn);
        FitColumns();
        titleBudget = 0;
    }
    ZrReleaseRequest(request);
    --busy;
    ZrSetCursor(crDefault);
    const bool stopped = stopAsked;
    if (busy == 0 && rereading == 0)
        stopAsked = false;
    // The rows listed before the title mode changed are read again once the
    // listing ran to its end (a newer listing reads all in the new mode).
    const bool reread = rereadAfterListing && finished && !waiting && !stopped && !quitSeen;
    if (busy == 0)
        rereadAfterListing = false;
    if (waiting) {
        ZrFVRequest* next = waiting;
        waiting = nullptr;
        if (quitSeen || stopped)
            ZrReleaseRequest(next);
        else
            PostRequest(next);
    } else if (reread) {
        SetReadTitleMode(titleMode);
    }
}

void TZrFileView::StopListing() {
    if (busy > 0 || rereading > 0)
        stopAsked = true;
}

// Serves the queue; a request for this list is kept as the waiting one and
// WM_QUIT is passed on at the end. False: stop listing. The queue is looked
// at when a listing starts and then every few milliseconds, not before every
// row: each look asks the window system, and in a folder of 50,000 songs the
// looks took longer than the rows.
bool TZrFileView::PumpMessages() {
    if (waiting || quitSeen || stopAsked)
        return false;
    const DWORD now = GetTickCount();
    if (pumpedAt != 0 && now - pumpedAt < PumpEveryMs)
        return true;
    pumpedAt = now ? now : 1;
    bool quit = false;
    int exitCode = 0;
    ZrPumpWaitingMessages([&](MSG& msg) {
        if (msg.message == WM_QUIT) {
            quit = true;
            exitCode = int(msg.wParam);
        } else if (msg.message == ZrMsgListRequest && msg.hwnd == Handle()) {
            if (ZrFVRequest* request = ZrTakeHandedRequest(msg.lParam)) {
                ZrReleaseRequest(waiting);
                waiting = request;
            }
        } else {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        return true;
    });
    if (quit) {
        ZrReleaseRequest(waiting);
        waiting = nullptr;
        quitSeen = true;
        PostQuitMessage(exitCode);
        return false;
    }
    return waiting == nullptr && !stopAsked;
}

// Titles are read while the first listing's deadline lasts: a top-level
// listing raises the count; the deadline, when it passes, takes back the
// outermost one's, and a nested listing takes back its own at its end. A
// listing one level down (a subfolder, a container in a folder) raises none,
// so a search through subfolders reads no more titles than one folder.
void TZrFileView::BeginBudget(DWORD milliseconds, bool raise) {
    if (raise)
        ++titleBudget;
    if (fillDepth == 0) {
        deadline = ZrFileViewClock.tickCount() + milliseconds;
        deadlinePassed = false;
    }
    ++fillDepth;
}

void TZrFileView::CheckBudget() {
    if (!deadlinePassed && int(ZrFileViewClock.tickCount() - deadline) >= 0) {
        deadlinePassed = true;
        if (titleBudget > 0)
            --titleBudget;
    }
}

void TZrFileView::EndBudget(bool raised) {
    const bool outermost = fillDepth == 1;
    if (raised && titleBudget > 0 && !(outermost && deadlinePassed))
        --titleBudget;
    if (--fillDepth <= 0) {
        fillDepth = 0;
        titleBudget = 0;
        deadline = 0;
        deadlinePassed = false;
        SetRowCount(int(items.size()));
    }
}

void TZrFileView::AddItem(ZrFVItem&& item) {
    item.title = ZrExplorerNormalised(item.title.c_str());
    item.artist = ZrExplorerNormalised(item.artist.c_str());
    item.name = ZrExplorerNormalised(item.name.c_str());
    item.order = int32_t(items.size()) + 1;
    items.push_back(std::move(item));
    const size_t count = items.size();
    if (count >= CountStep && count % CountStep != 0)
        return;
    const DWORD now = ZrFileViewClock.tickCount();
    if (count > 1 && now - lastCounted < CountEveryMs)
        return;
    lastCounted = now;
    GrowRowCount(int(count));
}

bool TZrFileView::Fill(IShellFolder* folder, IEnumIDList* enumerator, PCIDLIST_ABSOLUTE itemIds,
                       const std::wstring& subPath) {
    const bool top = subPath.empty();
    if (!itemIds || (top && (!folder || !enumerator)))
        return false;
    // No system box for a disc missing or a drive gone, from the subfolders
    // and archives listed after the folder's own items too.
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    IShellFolder* own = nullptr;
    IEnumIDList* ownList = nullptr;
    if (!top) {
        // A subfolder one level down: bound and enumerated here.
        if (FAILED(ZrExplorerDrives.bindFolder(desktop, itemIds, &own)) || !own) {
            SetErrorMode(oldMode);
            return true;
        }
        if (own->EnumObjects(nullptr, EnumFlags(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS), &ownList) !=
                S_OK ||
            !ownList) {
            own->Release();
            SetErrorMode(oldMode);
            return true;
        }
        folder = own;
        enumerator = ownList;
    } else {
        // The rows' shell items are ordered by this folder.
        if (listedFolder)
            listedFolder->Release();
        listedFolder = folder;
        listedFolder->AddRef();
    }
    BeginBudget(100, top);
    struct Queued {
        std::wstring path;
        std::wstring prefix;
        PIDLIST_ABSOLUTE folderIds;  // a subfolder to search (owned), else a container
    };
    std::vector<Queued> queue;
    // The folders on disk this enumeration lists (one, or the several a
    // namespace folder such as the desktop merges): their names are kept.
    std::vector<std::shared_ptr<ZrFolderNames>> named;
    ZrFolderNames* lastNamed = nullptr;
    // The rows whose titles were read while their folder was enumerated, and
    // the names of that folder their side files were looked up in.
    std::vector<std::pair<size_t, const ZrFolderNames*>> readEarly;
    bool stopped = false;
    for (;;) {
        PITEMID_CHILD child = nullptr;
        if (enumerator->Next(1, &child, nullptr) != S_OK || !child)
            break;
        CheckBudget();
        if (!PumpMessages()) {
            CoTaskMemFree(child);
            stopped = true;
            break;
        }
        const std::wstring name = ZrShellChildName(folder, child, SHGDN_FORPARSING);
        const wchar_t* ext = ZrGetExt(name.c_str());
        SFGAOF attributes = SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_STREAM;
        PCUITEMID_CHILD children[1] = {child};
        if (FAILED(folder->GetAttributesOf(1, children, &attributes)))
            attributes = 0;
        const bool fileSystem = attributes & SFGAO_FILESYSTEM;
        const bool isFolder = attributes & SFGAO_FOLDER;
        const bool stream = attributes & SFGAO_STREAM;
        const bool archive = ZrIsArchivePath(ext);
        const ZrFolderNames* rowNames = nullptr;
        if (fileSystem && (!isFolder || stream)) {
            if (!lastNamed || !lastNamed->Holds(name.c_str())) {
                std::shared_ptr<ZrFolderNames>& names =
                    listedFolders[ZrFolderNames::FolderKey(name.c_str())];
                if (!names) {
                    names = std::make_shared<ZrFolderNames>(
                        ZrFolderNames::FolderKey(name.c_str()).c_str());
                    named.push_back(names);
                }
                lastNamed = names.get();
            }
            lastNamed->Add(ShortName(name).c_str());
            rowNames = lastNamed;
        }
        ZrFVItem item;
        item.path = name;
        bool row = false;
        if ((archive && stream) || (fileSystem && (!isFolder || stream))) {
            if (!archive) {
                if (ZrIsMultiSongFile(ext) && multiSongList)
                    queue.push_back({name, subPath, nullptr});
                else
                    row = ZrIsSupportedExt(ext) || ZrIsPlayListExt(ext);
            } else if (ZrIsMultiSongFile(ext) || archiveSearch == 1 ||
                       (archiveSearch == 2 && !ZrIsArchiveMultiSongPath(ext))) {
                // A multi-song archive at the top names its songs by itself.
                const std::wstring prefix = !top ? subPath + L"\\" + ShortName(name)
                                            : ZrIsMultiSongFile(ext) ? std::wstring()
                                                                     : ShortName(name);
                queue.push_back({name, prefix, nullptr});
            } else {
                row = true;
            }
            if (row) {
                item.name = top ? ShortName(name) : subPath + L"\\" + ShortName(name);
                item.enterable = ZrIsPlayListExt(ext) || ZrIsCueFile(ext) || ZrIsMultiSongFile(ext);
                ReadFileData(item, false);
                item.type = TypeName(ext);
            }
        } else if (!fileSystem) {
            SFGAOF ancestor = SFGAO_FILESYSANCESTOR;
            if (SUCCEEDED(folder->GetAttributesOf(1, children, &ancestor)) &&
                (ancestor & SFGAO_FILESYSANCESTOR)) {
                row = true;
                item.shellItem = true;
                if (top)
                    item.shellIds.assign(reinterpret_cast<const char*>(child), ILGetSize(child));
                item.enterable = isFolder && !stream;
                item.name = ZrShellChildName(folder, child, SHGDN_INFOLDER);
                item.type = item.name;
            }
        } else if (top && searchSubFolder && CanDelete(folder, child)) {
            // Searched one level down instead of shown as a row, a link to a
            // folder too (once: see below).
            queue.push_back(
                {name, ZrShellChildName(folder, child, SHGDN_INFOLDER), ILCombine(itemIds, child)});
        } else {
            row = true;
            item.enterable = true;
            ReadFileData(item, true);
            item.name = ZrShellChildName(folder, child, SHGDN_INFOLDER);
            if (!top)
                item.name = subPath + L"\\" + item.name;
            item.type = TypeOfExtension(nullptr);
            SHFILEINFOW info = {};
            if (SHGetFileInfoW(name.c_str(), FILE_ATTRIBUTE_DIRECTORY, &info, sizeof(info),
                               SHGFI_USEFILEATTRIBUTES | SHGFI_TYPENAME) &&
                info.szTypeName[0])
                item.type = info.szTypeName;
        }
        CoTaskMemFree(child);
        if (!row)
            continue;
        const bool early = titleBudget > 0;
        if (early) {
            ReadTitle(item, nullptr, titleMode);
            item.titleRead = true;
            // Served again before the row is counted and painted: the count
            // and paint after a title read take as long as it again.
            if (!PumpMessages()) {
                stopped = true;
                break;
            }
        }
        AddItem(std::move(item));
        if (early && rowNames)
            readEarly.emplace_back(items.size() - 1, rowNames);
    }
    if (!stopped && !named.empty()) {
        // Whole now: the rows' companions and titles left to it are asked again.
        for (const std::shared_ptr<ZrFolderNames>& names : named)
            names->SetComplete();
        Invalidate();
    }
    // A title read with its side files looked up in the names listed so far
    // is read again (as the rows still unread are, when shown) when one it
    // missed came after, or when the names never became whole.
    for (const auto& [row, names] : readEarly) {
        if (row < items.size() && (stopped || names->FoundAfterAsked())) {
            items[row].titleRead = false;
            items[row].title.clear();
            items[row].artist.clear();
        }
    }
    // A folder reached again (the listed one or a searched one, through a
    // link or under a second link) is not searched again.
    std::unordered_set<std::wstring> walked;
    if (top && !queue.empty() && desktop) {
        STRRET listedName = {};
        wchar_t* listedPath = nullptr;
        if (SUCCEEDED(desktop->GetDisplayNameOf(itemIds, SHGDN_FORPARSING, &listedName)) &&
            SUCCEEDED(StrRetToStrW(&listedName, itemIds, &listedPath))) {
            const std::wstring identity = FolderIdentity(listedPath);
            CoTaskMemFree(listedPath);
            if (!identity.empty())
                walked.insert(identity);
        }
    }
    for (const Queued& queued : queue) {
        if (!stopped && queued.folderIds) {
            const std::wstring identity = FolderIdentity(queued.path);
            if (!identity.empty() && !walked.insert(identity).second) {
                CoTaskMemFree(queued.folderIds);
                continue;
            }
        }
        if (!stopped) {
            CheckBudget();
            if (!PumpMessages())
                stopped = true;
            else if (queued.folderIds)
                stopped = !Fill(nullptr, nullptr, queued.folderIds, queued.prefix);
            else
                stopped = !ListContainer(queued.path, queued.prefix);
        }
        CoTaskMemFree(queued.folderIds);
    }
    if (ownList)
        ownList->Release();
    if (own)
        own->Release();
    SetErrorMode(oldMode);
    EndBudget(top);
    return !stopped && !waiting;
}

bool TZrFileView::ListContainer(const std::wstring& path, const std::wstring& prefix) {
    const bool top = prefix.empty();
    BeginBudget(100, top);
    bool stopped = !PumpMessages();
    if (!stopped && ZrIsMultiSongFile(ZrGetExt(path.c_str()))) {
        stopped = !ListMultiSong(path, nullptr, prefix);
        EndBudget(top);
        return !stopped && !waiting;
    }
    ZrArcNode* node = new ZrArcNode;
    if (!stopped && node->Open(path.c_str())) {
        do {
            CheckBudget();
            if (!PumpMessages()) {
                stopped = true;
                break;
            }
            wchar_t member[1024];
            node->GetMemberPath(member, sizeof(member));
            const size_t length = wcslen(member);
            if (length == 0 || member[length - 1] == L'/')
                continue;
            const wchar_t* ext = ZrGetExt(member);
            if (ZrIsCueFile(ext) || ZrIsMultiSongFile(ext)) {
                const bool listed = ZrIsCueFile(ext) ? ListCueSheet(path, node, prefix)
                                                     : ListMultiSong(path, node, prefix);
                if (!listed) {
                    stopped = true;
                    break;
                }
                if (!node->SelectMember(member))
                    break;
                continue;
            }
            if (!ZrIsPlayListExt(ext) && !ZrIsSupportedExt(ext))
                continue;
            ZrFVItem item;
            item.path = path + L">" + member;
            item.name = prefix.empty() ? std::wstring(member) : prefix + L">" + member;
            item.size = node->GetMemberSize();
            item.sizeText = ZrFVSizeText(int64_t(item.size));
            SYSTEMTIME time;
            FILETIME file;
            if (node->GetMemberTime(&time) && SystemTimeToFileTime(&time, &file)) {
                item.time = (uint64_t(file.dwHighDateTime) << 32) | file.dwLowDateTime;
                wchar_t text[32];
                swprintf(text, 32, L"%4d/%02d/%02d %02d:%02d", time.wYear, time.wMonth, time.wDay,
                         time.wHour, time.wMinute);
                item.date = text;
            }
            item.type = TypeName(ext);
            item.compression = ZrExplorerNormalised(node->GetEntryName());
            // A play list inside an archive is a plain row: the owner adds it.
            item.enterable = false;
            ReadTitle(item, node, titleMode);
            item.titleRead = true;
            AddItem(std::move(item));
        } while (node->SelectNext());
    }
    node->Release();
    EndBudget(top);
    return !stopped && !waiting;
}

bool TZrFileView::ListCueSheet(const std::wstring& path, ZrArcNode* node,
                               const std::wstring& prefix) {
    ZrArcNode* own = node ? nullptr : OpenNode(path);
    if (!node && !own)
        return false;
    if (own)
        node = own;
    BeginBudget(500, true);
    bool stopped = false;
    wchar_t member[1024];
    node->GetMemberPath(member, sizeof(member));
    IGixFile* file = nullptr;
    ZrCueSheet* sheet = new ZrCueSheet;
    if (node->OpenFile(&file, node->GetMemberSize()) && sheet->Open(file)) {
        for (int i = 0; i < sheet->GetTrackCount(); ++i) {
            CheckBudget();
            if (!PumpMessages()) {
                stopped = true;
                break;
            }
            const ZrCueTrack* track = sheet->GetTrack(i);
            wchar_t number[16];
            swprintf(number, 16, L"::%04d", track->trackNumber);
            ZrFVItem item;
            item.path = own ? path + number : path + L">" + member + number;
            item.name =
                prefix.empty() ? member + std::wstring(number) : prefix + L">" + member + number;
            item.title = track->info->Lookup(L"Title");
            item.artist = track->info->GetDisplayArtist();
            item.titleRead = !item.title.empty();
            item.type = TypeOfExtension(L".cue");
            AddItem(std::move(item));
        }
    }
    if (file)
        file->Release();
    delete sheet;
    if (own)
        own->Release();
    EndBudget(true);
    return !stopped && !waiting;
}

bool TZrFileView::ListPlayList(const std::wstring& path) {
    ZrPlayListReader reader;
    if (!reader.Open(ZrFileName(path.c_str())))
        return true;
    BeginBudget(500, true);
    bool stopped = false;
    ZrPlayListEntry entry;
    while (reader.ReadNext(entry)) {
        CheckBudget();
        if (!PumpMessages()) {
            stopped = true;
            break;
        }
        ZrFVItem item;
        item.path = entry.path.container;
        if (entry.path.member && *entry.path.member)
            item.path += std::wstring(L">") + entry.path.member;
        item.name = ShortName(item.path);
        item.title = entry.title;
        item.artist = entry.artist;
        item.titleRead = !item.title.empty();
        // The companions the list recorded for the entry: a painted row asks
        // neither the disk nor an archive.
        item.companion = ZrCompanionFlagsToIndex(entry.companions);
        item.companionsLooked = true;
        item.type = TypeName(ZrGetExt(item.path.c_str()));
        AddItem(std::move(item));
    }
    EndBudget(true);
    return !stopped && !waiting;
}

bool TZrFileView::ReadTitle(ZrFVItem& item, ZrArcNode* node, uint32_t mode) {
    if (mode == 2) {
        item.title = item.artist = ZrFVTitleNotRead;
        return true;
    }
    ZrFileName name;
    name.FromFullName(item.path.c_str());
    const bool hasMember = name.member && *name.member;
    if (mode == 1 && hasMember) {
        item.title = item.artist = ZrFVTitleNotRead;
        return true;
    }
    // Folders, namespace items and files no plug-in plays have no tags to
    // read (nothing is opened for them); a CUE sheet or a multi-song file
    // shown as one row has its own. A track of an audio CD ("E:\::AudioCD::0003")
    // plays as a ".cda" file, as the player opens it.
    const wchar_t* ext = ZrIsCdTrackPath(item.path.c_str()) ? L".cda" : ZrGetExt(item.path.c_str());
    if (item.shellItem || !ZrIsSupportedExt(ext)) {
        item.title = item.artist = ZrFVTitleUnreadable;
        return false;
    }
    ZrArcNode* own = nullptr;
    bool selected;
    if (node) {
        selected = !hasMember || node->SelectMember(name.member);
    } else {
        own = new ZrArcNode;
        node = own;
        if (!hasMember) {
            // The song's side files (tag tables, song lists) are looked for
            // in the listing of its folder, not on disk, also while it is
            // still being enumerated (Fill reads the title again when a side
            // file missed then comes after): each one missing asked of the
            // disk searched a folder of 50,000 songs whole, a tenth of a
            // second for the first title of such a folder.
            bool pending = false;
            own->SetListedNames(ListedNamesOf(item.path, &pending));
        }
        selected = own->OpenMember(name.container, hasMember ? name.member : L"");
    }
    bool read = false;
    if (selected) {
        unsigned char pool[4096];
        ZrMediaInfo* info = new ZrMediaInfo(pool, sizeof(pool));
        if (node->GetMediaInfo(info, TagFlags)) {
            item.title = ZrExplorerNormalised(info->Lookup(L"Title"));
            item.artist = ZrExplorerNormalised(info->GetDisplayArtist());
            read = true;
        }
        info->Release();
    }
    if (own)
        own->Release();
    if (!read)
        item.title = item.artist = ZrFVTitleUnreadable;
    return read;
}

// The shell is asked once a listing for each extension's type name: the
// answer is the same for every file of the kind.
const std::wstring& TZrFileView::TypeName(const wchar_t* ext) {
    std::wstring key = ext ? ext : L"";
    std::transform(key.begin(), key.end(), key.begin(), towlower);
    auto found = typeNames.find(key);
    if (found == typeNames.end())
        found = typeNames.emplace(key, TypeOfExtension(ext)).first;
    return found->second;
}

std::shared_ptr<ZrFolderNames> TZrFileView::ListedNamesOf(const std::wstring& path, bool* pending) {
    *pending = false;
    if (listedFolders.empty() || path.find(L'>') != std::wstring::npos)
        return nullptr;  // an archive's members are no files of a folder
    const auto found = listedFolders.find(ZrFolderNames::FolderKey(path.c_str()));
    if (found == listedFolders.end())
        return nullptr;
    if (found->second->IsComplete())
        return found->second;
    // Still being enumerated, it answers as far as it got; a listing stopped
    // before its end left it part-filled, and the disk answers.
    *pending = busy > 0;
    return *pending ? found->second : nullptr;
}

void TZrFileView::CloseCompanionNode() {
    if (companionNode)
        companionNode->Release();
    companionNode = nullptr;
}

void TZrFileView::ClearRows() {
    CloseCompanionNode();
    typeNames.clear();
    // Freeing the rows and names of a big listing took the window a tenth of
    // a second (50,000 songs) at the start of the next listing: they are
    // freed by a thread of their own (one at a time).
    if (items.size() >= FreeAsideRows) {
        if (freeing.joinable())
            freeing.join();
        try {
            freeing = std::thread(
                [](std::deque<ZrFVItem> rows,
                   std::unordered_map<std::wstring, std::shared_ptr<ZrFolderNames>> names) {
                    rows.clear();
                    names.clear();
                },
                std::move(items), std::move(listedFolders));
        } catch (const std::system_error&) {
            // No thread: freed here.
        }
    }
    listedFolders.clear();
    items.clear();
    // An empty list is not counted again (its scroll bars drawn again).
    if (!Handle() || ListView_GetItemCount(Handle()) != 0)
        SetRowCount(0);
    if (companionsShown && Handle()) {
        ListView_SetImageList(Handle(), nullptr, LVSIL_STATE);
        companionsShown = false;
    }
}

ZrFileName TZrFileView::GetPath(int index) const {
    ZrFileName name;
    if (index < 0 || index >= ItemCount())
        return name;
    const ZrFVItem& item = items[index];
    std::wstring text = item.path;
    if (item.songCount > 1 && item.songNumber > 0) {
        wchar_t number[16];
        swprintf(number, 16, L"::%04d", item.songNumber);
        text += number;
    }
    name.FromFullName(text.c_str());
    return name;
}

void TZrFileView::CellText(int row, int column, wchar_t* buffer, int size) {
    if (row < 0 || row >= ItemCount() || size <= 0) {
        if (size > 0)
            buffer[0] = 0;
        return;
    }
    ZrFVItem& item = items[row];
    if (column == 1 && !item.titleRead) {
        // A song in a folder still being enumerated waits for its end: its
        // side files are then looked up in the folder's listing (empty until).
        bool pending = false;
        ListedNamesOf(item.path, &pending);
        if (!pending) {
            ReadTitle(item, nullptr, titleMode);
            item.titleRead = true;
        }
    }
    const std::wstring* texts[] = {&item.name, &item.title, &item.artist,     &item.sizeText,
                                   &item.type, &item.date,  &item.compression};
    const wchar_t* text = column >= 0 && column < 7 ? texts[column]->c_str() : L"";
    wcsncpy(buffer, text, size_t(size) - 1);
    buffer[size - 1] = 0;
}

bool TZrFileView::ListMultiSong(const std::wstring& path, ZrArcNode* node,
                                const std::wstring& prefix) {
    ZrArcNode* own = node ? nullptr : OpenNode(path);
    if (!node && !own)
        return true;  // nothing to list, nothing stopped
    if (own)
        node = own;
    wchar_t member[1024] = {};
    if (!own)
        node->GetMemberPath(member, sizeof(member));
    const bool inArchive = member[0] != 0;
    const std::wstring file = inArchive ? path + L">" + member : path;
    const std::wstring shortName = ShortName(inArchive ? std::wstring(member) : path);
    const std::wstring type = TypeOfExtension(ZrGetExt(file.c_str()));
    // A file inside an archive shows how the archive holds it, as the
    // archive's other members do.
    const std::wstring compression =
        inArchive ? ZrExplorerNormalised(node->GetEntryName()) : std::wstring();
    bool stopped = false;
    ZrTrackInfoLoader loader;
    const int count = loader.Open(node);
    for (int song = 1; song <= count; ++song) {
        CheckBudget();
        if (!PumpMessages()) {
            stopped = true;
            break;
        }
        unsigned char pool[4096];
        ZrMediaInfo* info = new ZrMediaInfo(pool, sizeof(pool));
        if (loader.GetSongTags(song, info, TagFlags)) {
            ZrFVItem item;
            item.path = file;
            item.songNumber = song;
            item.songCount = count;
            item.title = info->Lookup(L"Title");
            item.artist = info->GetDisplayArtist();
            item.titleRead = true;
            item.type = type;
            item.compression = compression;
            wchar_t number[16] = {};
            if (count > 1)
                swprintf(number, 16, L"::%04d", song);
            if (prefix.empty())
                item.name = shortName + number;
            else
                item.name = prefix + (inArchive ? L">" : L"\\") + shortName + number;
            AddItem(std::move(item));
        }
        info->Release();
    }
    if (own)
        own->Release();
    SetRowCount(int(items.size()));
    return !stopped && !waiting;
}

bool TZrFileView::ListAudioCD(const std::wstring& root) {
    if (root.size() != 3)
        return false;
    int32_t tracks = 0;
    uint32_t discId = 0;
    uint32_t lengths[100] = {};
    if (!ZrExplorerDrives.getToc(root.c_str(), &tracks, &discId, lengths, 100))
        return false;
    wchar_t disc[16];
    swprintf(disc, 16, L"%08X", discId);
    ZrTagReader titles;
    const bool haveTitles = titles.OpenCdPlayerIni(discId);
    const std::wstring type = TypeOfExtension(L".cda");
    // Every track shows the shell's icon of a ".cda" file.
    SHFILEINFOW cdInfo = {};
    const int cdIcon =
        SHGetFileInfoW(L".cda", FILE_ATTRIBUTE_NORMAL, &cdInfo, sizeof(cdInfo),
                       SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON)
            ? cdInfo.iIcon
            : -1;
    bool stopped = false;
    BeginBudget(500, true);
    for (int i = 0; i <= tracks && i < 100; ++i) {
        if (lengths[i] == 0)
            continue;
        CheckBudget();
        if (!PumpMessages()) {
            stopped = true;
            break;
        }
        wchar_t number[16];
        if (i == 0)
            wcscpy(number, L"####");
        else
            swprintf(number, 16, L"%04d", i);
        ZrFVItem item;
        item.path = root + ZrAudioCdName + number;
        item.name = std::wstring(L"::") + disc + L"::" + number;
        item.type = type;
        item.icon = cdIcon;
        ReadTitle(item, nullptr, titleMode);
        item.titleRead = true;
        if (haveTitles) {
            if (ZrSongInfo* song = titles.GetSongInfo(i)) {
                item.title = song->info->Lookup(L"Title");
                item.artist = song->info->GetDisplayArtist();
            }
        }
        if (item.title.empty())
            item.title = L"[" + ShortName(item.path) + L"]";
        AddItem(std::move(item));
    }
    EndBudget(true);
    return !stopped && !waiting;
}

ZrFileName TZrFileView::GetSelectedPath() const {
    return GetPath(NextSelected(-1));
}

int TZrFileView::GetSelectedPaths(ZrFileNameList& paths) const {
    paths.Clear();
    for (int row = NextSelected(-1); row >= 0; row = NextSelected(row))
        paths.Add(GetPath(row));
    return paths.items.count;
}

bool TZrFileView::IsSelectedVirtual() const {
    const int row = NextSelected(-1);
    return row < 0 || row >= ItemCount() || items[row].shellItem;
}

bool TZrFileView::EnterSelected() {
    const int row = NextSelected(-1);
    if (row < 0 || row >= ItemCount())
        return true;
    const ZrFVItem& item = items[row];
    if (item.enterable) {
        if (tree) {
            const std::wstring current = tree->GetCurrentPath();
            if (ZrStrCmpI(current.c_str(), item.path.c_str()) != 0)
                tree->OpenPath(item.path.c_str(), false);
        }
        return true;
    }
    // A namespace item that holds nothing to list (a shell object such as
    // the Control Panel's items) is no song either: there is nothing to play.
    if (item.shellItem)
        return true;
    if (ZrIsArchivePath(ZrGetExt(item.path.c_str())) &&
        item.path.find(L'>') == std::wstring::npos) {
        if (tree)
            tree->OpenPath(item.path.c_str(), false);
        return true;
    }
    return false;
}

void TZrFileView::SelectOnly(int row) {
    SelectAll(false);
    SetSelected(row, true);
    SetItemFocused(row);
    MakeVisible(row);
}

int TZrFileView::RowAtHeight(int y) const {
    const int count = ItemCount();
    if (count == 0)
        return -1;
    const int top = TopItem();
    const RECT first = RowRect(top);
    const int height = first.bottom - first.top;
    if (height <= 0)
        return -1;
    const int offset = y - int(first.top);
    const int row = top + (offset >= 0 ? offset / height : (offset - height + 1) / height);
    return row < 0 ? 0 : row >= count ? count - 1 : row;
}

// Extends the selection from the pressed row toward the row under the
// pointer, at most five rows a move; rows passed on the way back toward the
// pressed row are deselected.
void TZrFileView::DragSelectTo(int y) {
    constexpr int MostRowsPerMove = 5;
    const int target = RowAtHeight(y);
    if (target < 0 || pressRow >= ItemCount())
        return;
    const int step = target > dragRow ? 1 : -1;
    for (int moved = 0; moved < MostRowsPerMove && dragRow != target; ++moved) {
        const int next = dragRow + step;
        if ((next - pressRow) * step > 0)
            SetSelected(next, true);  // away from the pressed row
        else
            SetSelected(dragRow, false);  // back toward it
        dragRow = next;
    }
    SetItemFocused(dragRow);
    MakeVisible(dragRow);
}

void TZrFileView::EndDragSelect() {
    pressRow = dragRow = -1;
    if (GetCapture() == Handle())
        ReleaseCapture();
}

bool TZrFileView::FindNext(const wchar_t* text) {
    const int count = ItemCount();
    if (!text || !*text || count == 0)
        return false;
    const int selected = NextSelected(-1);
    auto matches = [&](const ZrFVItem& item, bool all) {
        const std::wstring* texts[] = {&item.name,        &item.title,    &item.artist, &item.type,
                                       &item.compression, &item.sizeText, &item.date};
        for (int t = 0; t < (all ? 7 : 5); ++t)
            if (ZrStrStrI(texts[t]->c_str(), text))
                return true;
        return false;
    };
    for (int row = selected + 1; row < count; ++row)
        if (matches(items[row], false)) {
            SelectOnly(row);
            return true;
        }
    for (int row = 0; row < selected && row < count; ++row)
        if (matches(items[row], true)) {
            SelectOnly(row);
            return true;
        }
    return false;
}

void TZrFileView::JumpToInitial(wchar_t initial) {
    const int count = ItemCount();
    if (count == 0)
        return;
    int start = NextSelected(-1);
    if (start < 0)
        start = ItemFocused();
    for (int step = 1; step <= count; ++step) {
        const int row = (start + step + count) % count;
        const std::wstring& name = items[row].name;
        if (!name.empty() && towupper(name[0]) == initial) {
            SelectOnly(row);
            return;
        }
    }
}

bool TZrFileView::OnKey(WORD key) {
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    if (GetKeyState(VK_MENU) < 0)
        return false;
    if (ctrl && key == 'A') {
        SelectAll(true);
        if (ItemCount() > 0)
            SetItemFocused(0);
        return true;
    }
    if (key == VK_RETURN)
        return !shift && !ctrl && EnterSelected();
    if (key == VK_BACK) {
        if (tree) {
            tree->SelectParent();
            tree->SetFocus();
        }
        return tree != nullptr;
    }
    // With Ctrl too: Ctrl+A, taken above, is the only key that does not jump.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) {
        JumpToInitial(wchar_t(key));
        return true;
    }
    return false;
}

void TZrFileView::Sort(int column) {
    if (busy > 0 || rereading > 0 || column < 0 || column >= ColumnTotal)
        return;
    SortRows(column);
}

void TZrFileView::SortRows(int column) {
    sortColumn = column;
    sortDirection = directions[column];
    sortValue = int32_t((uint32_t(uint16_t(sortDirection)) << 16) | uint32_t(column));
    for (int row = 0; row < ItemCount(); ++row)
        items[row].marked = Selected(row);
    SelectAll(false);
    const int direction = sortDirection;
    if (column == 0 || direction == 0) {
        if (direction == 0)
            sortColumn = 0;
        IShellFolder* listed = listedFolder;
        std::stable_sort(items.begin(), items.end(),
                         [direction, listed](const ZrFVItem& a, const ZrFVItem& b) {
                             return CompareByName(a, b, direction, listed) < 0;
                         });
    } else {
        const int k = column - 1;
        std::stable_sort(items.begin(), items.end(),
                         [k, direction](const ZrFVItem& a, const ZrFVItem& b) {
                             return CompareByColumn(a, b, k, direction) < 0;
                         });
    }
    ShowSortMarks();
    int first = -1;
    for (int row = 0; row < ItemCount(); ++row)
        if (items[row].marked) {
            items[row].marked = false;
            SetSelected(row, true);
            if (first < 0)
                first = row;
        }
    if (first >= 0)
        SetItemFocused(first);
    UpdateRows(0, ItemCount() - 1);
    Invalidate();
}

void TZrFileView::ShowSortMarks() {
    for (int column = 0; column < ColumnTotal && column < TListView::ColumnCount(); ++column) {
        std::wstring caption = ColumnNames[column];
        if (column == sortColumn && sortDirection != 0)
            caption = (sortDirection > 0 ? L"\u25B2" : L"\u25BC") + caption;
        SetColumnCaption(column, caption);
    }
}

void TZrFileView::SetSortColumn(int32_t packed) {
    const int column = int(packed & 0xFFFF);
    if (column >= ColumnTotal)
        return;
    const int direction = packed < 0 ? -1 : packed >= 0x10000 ? 1 : 0;
    if (packed == sortValue)
        return;
    for (int& d : directions)
        d = 0;
    directions[column] = direction;
    Sort(column);
}

void TZrFileView::OnColumnClicked(int column) {
    if (column < 0 || column >= ColumnTotal)
        return;
    for (int other = 0; other < ColumnTotal; ++other)
        if (other != column)
            directions[other] = 0;
    int& direction = directions[column];
    direction = direction == 0 ? 1 : direction > 0 ? -1 : 0;
    Sort(column);
    if (OnUserSort)
        OnUserSort();
}

bool TZrFileView::OnNotify(NMHDR* header, LRESULT* result) {
    if (header->code == LVN_COLUMNCLICK) {
        OnColumnClicked(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
        *result = 0;
        return true;
    }
    return TListView::OnNotify(header, result);
}

void TZrFileView::BuildColumnMenu(TMenuItem* item) {
    if (!item)
        return;
    if (item->Count() == 0) {
        for (int column = 0; column < ColumnTotal; ++column) {
            wchar_t caption[64];
            swprintf(caption, 64, L"&%d %ls", column, ColumnNames[column]);
            item->Add(caption, [this, column](TMenuItem* entry) {
                ToggleColumn(column, SecondListOf(entry));
            });
        }
        item->Add(L"-");
        // "既定値に戻す(&D)"
        item->Add(L"\u65E2\u5B9A\u5024\u306B\u623B\u3059(&D)",
                  [this](TMenuItem* entry) { ResetColumns(this, SecondListOf(entry)); });
        item->OnPopup = [this](TMenuItem* menu) {
            for (int column = 0; column < ColumnTotal && size_t(column) < menu->Count(); ++column)
                menu->Items(size_t(column))->SetChecked(ColumnWidth(column) > 0);
        };
    }
    for (int column = 0; column < ColumnTotal && size_t(column) < item->Count(); ++column)
        item->Items(size_t(column))->SetChecked(ColumnWidth(column) > 0);
}

TZrFileView* TZrFileView::SecondListOf(TMenuItem* entry) const {
    // The list's own header menu is this list's alone; the menu the owner
    // gave carries the second list with it.
    const TMenuItem* parent = entry ? entry->ParentItem() : nullptr;
    return parent && parent == columnMenu.get() ? nullptr : secondList;
}

void TZrFileView::ToggleColumn(int column, TZrFileView* second) {
    const int width = ColumnWidth(column) > 0 ? 0 : LVSCW_AUTOSIZE_USEHEADER;
    for (TZrFileView* list : {this, second})
        if (list && list->Handle())
            list->SetColumnWidth(column, width);
}

void TZrFileView::ResetColumns() {
    ResetColumns(this, secondList);
}

void TZrFileView::ResetColumns(TZrFileView* first, TZrFileView* second) {
    std::vector<int> order;
    for (int column = 0; column < ColumnTotal; ++column)
        order.push_back(column);
    for (TZrFileView* list : {first, second}) {
        if (!list || !list->Handle())
            continue;
        list->SetColumnOrder(order);
        for (int column = 0; column < ColumnTotal; ++column)
            list->SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
        list->Invalidate();
    }
}

void TZrFileView::ShowColumnMenu() {
    if (!columnMenu)
        columnMenu = std::make_unique<TPopupMenu>();
    BuildColumnMenu(columnMenu.get());
    POINT at;
    GetCursorPos(&at);
    columnMenu->Popup(at.x, at.y, this);
}
