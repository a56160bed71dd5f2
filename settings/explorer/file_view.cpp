#include "settings/explorer/file_view.h"

#include "settings/explorer/explorer_text.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <cstdio>
#include <cwchar>

#include "base/files/zr_path.h"
#include "gix/abi/gix_file.h"
#include "gix/files/arc_node.h"
#include "gix/files/archive_paths.h"
#include "media/cue_sheet.h"
#include "media/file_types.h"
#include "media/media_info.h"
#include "media/play_list_entry.h"
#include "media/play_list_reader.h"
#include "ui/screen.h"

ZrFileViewClockApi ZrFileViewClock = {GetTickCount};

const wchar_t ZrFVTitleNotRead[] = L"????????";
const wchar_t ZrFVTitleUnreadable[] = L"********";

namespace {

constexpr uint32_t TagFlags = 0x103;
// Rows are counted into the control one by one up to this, then in steps of it.
constexpr size_t CountStep = 32;

std::wstring DateText(const FILETIME& time) {
    FILETIME local;
    SYSTEMTIME t;
    if (!FileTimeToLocalFileTime(&time, &local) || !FileTimeToSystemTime(&local, &t))
        return std::wstring();
    wchar_t text[32];
    swprintf(text, 32, L"%4d/%02d/%02d %02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
    return text;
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

// A file's name part after the last '>', '/' or '\'.
std::wstring ShortName(const std::wstring& path) {
    const size_t cut = path.find_last_of(L">/\\");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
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
}

TZrFileView::~TZrFileView() {
    timer.Stop();
    ZrReleaseRequest(timerRequest);
    ZrReleaseRequest(waiting);
    if (desktop)
        desktop->Release();
}

bool TZrFileView::Create(const TWindowArgs& base) {
    TListViewArgs args;
    static_cast<TWindowArgs&>(args) = base;
    const struct {
        const wchar_t* caption;
        int format;
    } columns[] = {
        {L"\u540D\u524D", LVCFMT_LEFT},                          // name
        {L"\u30BF\u30A4\u30C8\u30EB", LVCFMT_LEFT},              // title
        {L"\u30A2\u30FC\u30C6\u30A3\u30B9\u30C8", LVCFMT_LEFT},  // artist
        {L"\u30B5\u30A4\u30BA", LVCFMT_RIGHT},                   // size
        {L"\u7A2E\u985E", LVCFMT_LEFT},                          // type
        {L"\u66F4\u65B0\u65E5\u6642", LVCFMT_LEFT},              // date
        {L"\u5727\u7E2E\u5F62\u5F0F", LVCFMT_CENTER},            // compression
    };
    for (const auto& column : columns)
        args.columns.push_back({column.caption, 100, column.format});
    args.ownerData = true;
    args.multiSelect = true;
    return TListView::Create(args);
}

void TZrFileView::SetArchiveSearch(uint32_t mode) {
    archiveSearch = mode >= 3 ? 0 : mode;
}

void TZrFileView::SetReadTitleMode(uint32_t mode) {
    titleMode = mode > 2 ? 0 : mode;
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

bool TZrFileView::ListItemIds(PCIDLIST_ABSOLUTE itemIds, bool container) {
    if (!itemIds || !desktop)
        return false;
    ZrFVRequest* request = new ZrFVRequest;
    request->itemIds = ILCloneFull(itemIds);
    int delay = 100;
    if (!container) {
        STRRET name = {};
        wchar_t* path = nullptr;
        UINT type = DRIVE_UNKNOWN;
        if (SUCCEEDED(desktop->GetDisplayNameOf(itemIds, SHGDN_FORPARSING, &name)) &&
            SUCCEEDED(StrRetToStrW(&name, itemIds, &path))) {
            type = GetDriveTypeW(path);
            CoTaskMemFree(path);
        }
        switch (type) {
        case DRIVE_NO_ROOT_DIR: delay = 50; break;
        case DRIVE_REMOVABLE:
        case DRIVE_REMOTE: delay = 800; break;
        default: delay = 200; break;
        }
        if (ILIsEmpty(itemIds) ||
            FAILED(desktop->BindToObject(itemIds, nullptr, IID_IShellFolder,
                                         reinterpret_cast<void**>(&request->folder)))) {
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
        SHELLFLAGSTATE settings = {};
        SHGetSettings(&settings, SSF_SHOWSYSFILES);
        SHCONTF flags = SHCONTF_FOLDERS | SHCONTF_NONFOLDERS;
        if (!settings.fShowSysFiles)
            flags |= SHCONTF_INCLUDEHIDDEN;
        if (request->folder->EnumObjects(nullptr, flags, &request->enumerator) != S_OK ||
            !request->enumerator) {
            request->enumerator = nullptr;
            request->folder->Release();
            request->folder = nullptr;
            CoTaskMemFree(request->itemIds);
            request->itemIds = nullptr;
        }
        SetErrorMode(oldMode);
    }
    if (!Handle() || !PostMessageW(Handle(), ZrMsgListRequest, 0, LPARAM(request)))
        ZrReleaseRequest(request);
}

LRESULT TZrFileView::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == ZrMsgListRequest) {
        if (lParam)
            OnRefreshRequest(reinterpret_cast<ZrFVRequest*>(lParam));
        return 0;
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
    quitSeen = false;
    ZrSetCursor(crAppStart);
    ClearRows();
    bool finished = true;
    if (request->folder && request->enumerator) {
        finished = Fill(request->folder, request->enumerator, request->itemIds);
    } else if (!request->folder && request->itemIds && desktop) {
        STRRET name = {};
        wchar_t* text = nullptr;
        if (SUCCEEDED(desktop->GetDisplayNameOf(request->itemIds, SHGDN_FORPARSING, &name)) &&
            SUCCEEDED(StrRetToStrW(&name, request->itemIds, &text))) {
            const std::wstring path = text;
            CoTaskMemFree(text);
            const wchar_t* ext = ZrGetExt(path.c_str());
            if (ZrIsArchivePath(ext))
                finished = ListContainer(path, std::wstring());
            else if (ZrIsPlayListExt(ext))
                finished = ListPlayList(path);
            else if (ZrIsCueFile(ext))
                finished = ListCueSheet(path, nullptr, std::wstring());
        }
    }
    SetRowCount(int(items.size()));
    if (finished && !waiting)
        ++listingsFinished;
    ZrReleaseRequest(request);
    --busy;
    ZrSetCursor(crDefault);
    if (waiting) {
        ZrFVRequest* next = waiting;
        waiting = nullptr;
        if (quitSeen || !PostMessageW(Handle(), ZrMsgListRequest, 0, LPARAM(next)))
            ZrReleaseRequest(next);
    }
}

// Serves the queue; a request for this list is kept as the waiting one and
// WM_QUIT is passed on at the end. False: stop listing.
bool TZrFileView::PumpMessages() {
    if (waiting || quitSeen)
        return false;
    MSG msg;
    bool quit = false;
    int exitCode = 0;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quit = true;
            exitCode = int(msg.wParam);
            continue;
        }
        if (msg.message == ZrMsgListRequest && msg.hwnd == Handle()) {
            ZrReleaseRequest(waiting);
            waiting = reinterpret_cast<ZrFVRequest*>(msg.lParam);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (quit) {
        ZrReleaseRequest(waiting);
        waiting = nullptr;
        quitSeen = true;
        PostQuitMessage(exitCode);
        return false;
    }
    return waiting == nullptr;
}

void TZrFileView::BeginBudget(DWORD milliseconds) {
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

void TZrFileView::EndBudget() {
    if (!deadlinePassed && titleBudget > 0)
        --titleBudget;
    if (--fillDepth <= 0) {
        // A listing nested in one whose deadline had passed raised the count
        // without a deadline of its own to lower it: nothing is left over.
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
    items.push_back(std::move(item));
    const size_t count = items.size();
    if (count < CountStep || count % CountStep == 0)
        SetRowCount(int(count));
}

bool TZrFileView::Fill(IShellFolder* folder, IEnumIDList* enumerator, PCIDLIST_ABSOLUTE itemIds) {
    if (!folder || !enumerator || !itemIds)
        return false;
    BeginBudget(100);
    struct Queued {
        std::wstring path;
        std::wstring prefix;
    };
    std::vector<Queued> queue;
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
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
        ZrFVItem item;
        item.path = name;
        bool row = false;
        if ((archive && stream) || (fileSystem && (!isFolder || stream))) {
            if (!archive) {
                row = ZrIsSupportedExt(ext) || ZrIsPlayListExt(ext);
            } else if (ZrIsMultiSongFile(ext) || archiveSearch == 1 ||
                       (archiveSearch == 2 && !ZrIsArchiveMultiSongPath(ext))) {
                queue.push_back({name, ShortName(name)});
            } else {
                row = true;
            }
            if (row) {
                item.name = ShortName(name);
                item.enterable = ZrIsPlayListExt(ext) || ZrIsCueFile(ext);
                WIN32_FILE_ATTRIBUTE_DATA data = {};
                if (GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) {
                    item.size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
                    item.sizeText = ZrFVSizeText(int64_t(item.size));
                    item.date = DateText(data.ftLastWriteTime);
                }
                item.type = TypeOfExtension(ext);
            }
        } else if (!fileSystem) {
            SFGAOF ancestor = SFGAO_FILESYSANCESTOR;
            if (SUCCEEDED(folder->GetAttributesOf(1, children, &ancestor)) &&
                (ancestor & SFGAO_FILESYSANCESTOR)) {
                row = true;
                item.shellItem = true;
                item.enterable = isFolder && !stream;
                item.name = ZrShellChildName(folder, child, SHGDN_INFOLDER);
                item.type = item.name;
            }
        } else {
            row = true;
            item.enterable = true;
            item.name = ZrShellChildName(folder, child, SHGDN_INFOLDER);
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
        if (titleBudget > 0) {
            ReadTitle(item, nullptr, titleMode);
            item.titleRead = true;
        }
        AddItem(std::move(item));
    }
    SetErrorMode(oldMode);
    for (const Queued& queued : queue) {
        if (stopped)
            break;
        CheckBudget();
        if (!PumpMessages() || !ListContainer(queued.path, queued.prefix))
            stopped = true;
    }
    EndBudget();
    return !stopped && !waiting;
}

bool TZrFileView::ListContainer(const std::wstring& path, const std::wstring& prefix) {
    BeginBudget(100);
    bool stopped = !PumpMessages();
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
            if (ZrIsCueFile(ext)) {
                if (!ListCueSheet(path, node, prefix)) {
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
                wchar_t text[32];
                swprintf(text, 32, L"%4d/%02d/%02d %02d:%02d", time.wYear, time.wMonth, time.wDay,
                         time.wHour, time.wMinute);
                item.date = text;
            }
            item.type = TypeOfExtension(ext);
            item.compression = ZrExplorerNormalised(node->GetEntryName());
            item.enterable = ZrIsPlayListExt(ext);
            ReadTitle(item, node, titleMode);
            item.titleRead = true;
            AddItem(std::move(item));
        } while (node->SelectNext());
    }
    node->Release();
    EndBudget();
    return !stopped && !waiting;
}

bool TZrFileView::ListCueSheet(const std::wstring& path, ZrArcNode* node,
                               const std::wstring& prefix) {
    ZrArcNode* own = nullptr;
    if (!node) {
        own = new ZrArcNode;
        if (!own->Open(path.c_str())) {
            own->Release();
            return false;
        }
        node = own;
    }
    BeginBudget(500);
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
    EndBudget();
    return !stopped && !waiting;
}

bool TZrFileView::ListPlayList(const std::wstring& path) {
    ZrPlayListReader reader;
    if (!reader.Open(ZrFileName(path.c_str())))
        return true;
    BeginBudget(500);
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
        item.type = TypeOfExtension(ZrGetExt(item.path.c_str()));
        AddItem(std::move(item));
    }
    EndBudget();
    return !stopped && !waiting;
}

bool TZrFileView::ReadTitle(ZrFVItem& item, ZrArcNode* node, uint32_t mode) {
    if (mode == 2 || item.shellItem || item.enterable) {
        item.title = item.artist = mode == 2 ? ZrFVTitleNotRead : ZrFVTitleUnreadable;
        return mode == 2;
    }
    ZrFileName name;
    name.FromFullName(item.path.c_str());
    const bool hasMember = name.member && *name.member;
    if (mode == 1 && hasMember) {
        item.title = item.artist = ZrFVTitleNotRead;
        return true;
    }
    ZrArcNode* own = nullptr;
    bool selected;
    if (node) {
        selected = !hasMember || node->SelectMember(name.member);
    } else {
        own = new ZrArcNode;
        node = own;
        selected = own->OpenMember(name.container, hasMember ? name.member : L"");
    }
    bool read = false;
    if (selected && ZrIsSupportedExt(ZrGetExt(item.path.c_str()))) {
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

void TZrFileView::ClearRows() {
    items.clear();
    SetRowCount(0);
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
        ReadTitle(item, nullptr, titleMode);
        item.titleRead = true;
    }
    const std::wstring* texts[] = {&item.name, &item.title, &item.artist,     &item.sizeText,
                                   &item.type, &item.date,  &item.compression};
    const wchar_t* text = column >= 0 && column < 7 ? texts[column]->c_str() : L"";
    wcsncpy(buffer, text, size_t(size) - 1);
    buffer[size - 1] = 0;
}
