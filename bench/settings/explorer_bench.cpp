// The media explorer's costs on the test display:
// - the file list over a folder of 10,000 play lists and over a tar of
//   10,000 play-list members (the test tar plug-in): the time from the request
//   to the first row and to the last, and the longest time the main thread
//   served no message meanwhile (a 1 ms timer measures the gaps between its
//   ticks, which the listing's pump serves);
// - the file list over a folder of 100 subfolders of 100 songs each (the test
//   decoder's), searched one level down: titles are read only while the
//   listing's first 100 ms last, so the last row comes as soon as for one
//   folder of as many songs; beside it its floor, the same folder walked bare
//   through the calls the listing makes of the shell and the disk for each
//   item (each subfolder bound and enumerated, each child's parsing name,
//   attributes and file data), without rows, titles or icons: what the
//   system costs of the figure, timed from the folder's enumerator as it is;
// - the folder tree over a folder of 1,000 folders: filling the node, then
//   walking down all 1,000 nodes with the arrow key as fast as the keys come
//   (the time per node, and how many listings the walk started: only the
//   last node should be listed);
// - the file list over a folder of three files in a shown form laid out as
//   the player's explorer page, the tree beside the list: the mean time of a
//   listing, from the request to its end, with the list about as wide as
//   the player's at its first size (420 pixels: its fitted columns are wider,
//   a horizontal scroll bar is shown) and at 800 pixels (none). The forms
//   above are never shown, so their figures leave painting out; a shown list
//   draws its scroll bars at each change of its rows or columns, and under
//   Wine's default theme a bar shown is drawn again at each change, a few
//   milliseconds each time;
// - the file list over a folder of 50,000 songs (the test decoder's) in a
//   shown list, titles read and columns fitted after the listing as the
//   player's defaults are: the last row and the longest stall, the first
//   paint after the listing (the shown rows' titles and companions, left to
//   it until the folder's listing is whole), and how soon a stop (the
//   player's close) ends a second listing of it half-way; beside the longest
//   stall its floor, the longest of the same timer's gaps while the shown
//   list, its rows and titles in hand, is drawn whole again a few times: a
//   listing must draw its first page at least once;
// - the folder tree over a folder of 10,000 and one of 50,000 empty
//   subfolders in a shown tree: the expand of the folder's node as a click
//   on its button asks it, the time to its last row (the node open with all
//   its children) and the longest time the main thread served no message
//   until then, then the longest such time while the answers about what each
//   child holds come in (each child's expand button), and how long the tree
//   takes to go with its nodes (the window's close).
// Given names (folder, subfolders, tar, tree, shown, songs, expand), it makes
// the files of and runs only those cases.
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/files/folders.h"
#include "base/files/temp_folder.h"
#include "base/settings/app_init.h"
#include "base/text/zr_string.h"
#include "bench/bench_clock.h"
#include "gix/host/decoder_manager.h"
#include "gix/host/gix_system.h"
#include "gix/host/unarc_manager.h"
#include "settings/explorer/explorer_text.h"
#include "settings/explorer/file_view.h"
#include "settings/explorer/folder_view.h"
#include "ui/application.h"
#include "ui/form.h"

namespace {

constexpr int FileCount = 10000;
constexpr int MemberCount = 10000;
constexpr int NodeCount = 1000;
constexpr int SubfolderCount = 100;
constexpr int SongsPerSubfolder = 100;
constexpr int SmallFolderFiles = 3;
constexpr int SmallFolderListings = 5;
constexpr int ManySongs = 50000;
constexpr double StopAfterMs = 1000;
constexpr int ExpandCounts[] = {10000, 50000};

double lastTick = 0;
double longestGap = 0;
double firstRow = 0;
double start = 0;
TZrFileView* watched = nullptr;
// A listing stopped this long after its start (0: none), and when.
double stopAfter = 0;
double stoppedAt = 0;

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    const double now = NowMs();
    if (lastTick > 0 && now - lastTick > longestGap)
        longestGap = now - lastTick;
    lastTick = now;
    if (firstRow == 0 && watched && watched->ItemCount() > 0)
        firstRow = now - start;
    if (stopAfter > 0 && stoppedAt == 0 && watched && now - start >= stopAfter) {
        stoppedAt = now;
        watched->StopListing();
    }
}

void WriteFile(const std::wstring& path, const void* data, size_t bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    if (bytes)
        ::WriteFile(file, data, DWORD(bytes), &written, nullptr);
    CloseHandle(file);
}

// A ustar archive of count one-line play lists "lists/mNNNNN.m3u".
std::string MakeTar(int count) {
    std::string tar;
    const char body[] = "song.mp3\n";
    for (int i = 0; i < count; ++i) {
        char header[512] = {};
        std::snprintf(header, 100, "lists/m%05d.m3u", i);
        std::memcpy(header + 100, "0000644", 7);
        std::memcpy(header + 108, "0000000", 7);
        std::memcpy(header + 116, "0000000", 7);
        std::snprintf(header + 124, 12, "%011o", unsigned(sizeof(body) - 1));
        std::memcpy(header + 136, "14000000000", 11);
        header[156] = '0';
        std::memcpy(header + 257,
                    "ustar\0"
                    "00",
                    8);
        std::memset(header + 148, ' ', 8);
        unsigned sum = 0;
        for (unsigned char c : header)
            sum += c;
        std::snprintf(header + 148, 8, "%06o", sum);
        tar.append(header, 512);
        char data[512] = {};
        std::memcpy(data, body, sizeof(body) - 1);
        tar.append(data, 512);
    }
    tar.append(1024, '\0');
    return tar;
}

// Lists the request's node and prints its figures under name.
void ListAndReport(TZrFileView& view, ZrFVRequest* request, const char* name) {
    watched = &view;
    firstRow = 0;
    longestGap = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 1, Tick);
    start = NowMs();
    lastTick = start;
    SendMessageW(view.Handle(), ZrMsgListRequest, 0, ZrHandOverRequest(request));
    const double last = NowMs() - start;
    KillTimer(nullptr, timer);
    std::printf("%s_rows: %d rows\n", name, view.ItemCount());
    std::printf("%s_first_row: %.1f ms\n", name, firstRow);
    std::printf("%s_last_row: %.1f ms\n", name, last);
    std::printf("%s_longest_stall: %.1f ms\n", name, longestGap);
}

// A request for a folder's files and subfolders, enumerated as the list's
// timer would.
ZrFVRequest* FolderRequest(const std::wstring& folder) {
    ZrFVRequest* request = new ZrFVRequest;
    SHParseDisplayName(folder.c_str(), nullptr, &request->itemIds, 0, nullptr);
    SHGetDesktopFolder(&request->folder);
    IShellFolder* bound = nullptr;
    if (SUCCEEDED(request->folder->BindToObject(request->itemIds, nullptr, IID_IShellFolder,
                                                reinterpret_cast<void**>(&bound)))) {
        request->folder->Release();
        request->folder = bound;
    }
    request->folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS,
                                 &request->enumerator);
    return request;
}

void ListFolder(TZrFileView& view, const std::wstring& folder) {
    ListAndReport(view, FolderRequest(folder), "explorer_folder");
}

// A folder's children walked as the listing walks them (the folder bound and
// enumerated, or given so), one level down into its subfolders: the parsing
// name, the attributes and the file data of each.
void WalkBare(IShellFolder* desktop, PCIDLIST_ABSOLUTE itemIds, IShellFolder* folder,
              IEnumIDList* children) {
    const bool top = folder != nullptr;
    if (!top) {
        if (FAILED(desktop->BindToObject(itemIds, nullptr, IID_IShellFolder,
                                         reinterpret_cast<void**>(&folder))))
            return;
        if (folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &children) != S_OK ||
            !children) {
            folder->Release();
            return;
        }
    }
    PITEMID_CHILD child = nullptr;
    while (children->Next(1, &child, nullptr) == S_OK && child) {
        const std::wstring name = ZrShellChildName(folder, child, SHGDN_FORPARSING);
        SFGAOF attributes = SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_STREAM;
        PCUITEMID_CHILD list[1] = {child};
        folder->GetAttributesOf(1, list, &attributes);
        if (top && (attributes & SFGAO_FOLDER)) {
            PIDLIST_ABSOLUTE sub = ILCombine(itemIds, child);
            WalkBare(desktop, sub, nullptr, nullptr);
            CoTaskMemFree(sub);
        } else {
            WIN32_FILE_ATTRIBUTE_DATA data;
            GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data);
        }
        CoTaskMemFree(child);
    }
    if (!top) {
        children->Release();
        folder->Release();
    }
}

void ListSubfolders(TZrFileView& view, const std::wstring& folder) {
    view.SetSearchSubFolder(true);
    ListAndReport(view, FolderRequest(folder), "explorer_subfolders");
    view.SetSearchSubFolder(false);
    // Timed as the listing is: from its enumerator on.
    ZrFVRequest* request = FolderRequest(folder);
    IShellFolder* desktop = nullptr;
    SHGetDesktopFolder(&desktop);
    const double begin = NowMs();
    WalkBare(desktop, request->itemIds, request->folder, request->enumerator);
    const double floor = NowMs() - begin;
    desktop->Release();
    ZrReleaseRequest(request);
    std::printf("explorer_subfolders_floor: %.1f ms\n", floor);
}

void ServeMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

// The player's explorer page: a shown form, the tree at the left and the list
// of this width beside it. The first listing fits the columns (wider than a
// list of the player's first size, as the player keeps them); the later ones
// are measured, the list painted between them as the player's window is.
void ListSmallFolderShown(const std::wstring& folder, int listWidth, const char* name) {
    constexpr int TreeWidth = 220;
    TForm form;
    TFormArgs formArgs;
    formArgs.className = L"TFrmExplorerShownBench";
    formArgs.clientWidth = TreeWidth + listWidth;
    formArgs.clientHeight = 240;
    form.Create(formArgs);
    TZrFolderView tree;
    TTreeViewArgs treeArgs;
    treeArgs.parent = &form;
    treeArgs.align = alLeft;
    treeArgs.width = TreeWidth;
    tree.Create(treeArgs);
    TZrFileView view;
    TWindowArgs args;
    args.parent = &form;
    args.align = alClient;
    view.Create(args);
    view.SetAutoColumnWidth(true);  // the player's default
    form.Show();
    form.Update();
    ServeMessages();
    SendMessageW(view.Handle(), ZrMsgListRequest, 0, ZrHandOverRequest(FolderRequest(folder)));
    ServeMessages();
    double total = 0;
    for (int i = 0; i < SmallFolderListings; ++i) {
        const double begin = NowMs();
        SendMessageW(view.Handle(), ZrMsgListRequest, 0, ZrHandOverRequest(FolderRequest(folder)));
        total += NowMs() - begin;
        view.Update();
        ServeMessages();
    }
    const bool barShown = (GetWindowLongW(view.Handle(), GWL_STYLE) & WS_HSCROLL) != 0;
    std::printf("%s_rows: %d rows, %s\n", name, view.ItemCount(),
                barShown ? "horizontal scroll bar shown" : "no horizontal scroll bar");
    std::printf("%s_listing: %.1f ms\n", name, total / SmallFolderListings);
}

// The longest gap of the 1 ms timer while the shown list is drawn whole
// again, a few times.
double LongestGapOfWholePaints(TZrFileView& view) {
    constexpr int Paints = 5;
    watched = nullptr;
    longestGap = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 1, Tick);
    lastTick = NowMs();
    for (int i = 0; i < Paints; ++i) {
        InvalidateRect(view.Handle(), nullptr, TRUE);
        const double begin = NowMs();
        while (NowMs() - begin < 50) {
            ServeMessages();
            Sleep(1);
        }
    }
    KillTimer(nullptr, timer);
    return longestGap;
}

// A folder of 50,000 songs listed in a shown list as the player's explorer
// page lists it: titles read (the first 100 ms, then the rows painted) and
// the columns fitted at the end. Then a second listing stopped after a
// second, as the player's close stops it.
void ListManySongs(const std::wstring& folder) {
    TForm form;
    TFormArgs formArgs;
    formArgs.className = L"TFrmExplorerManyBench";
    formArgs.clientWidth = 640;
    formArgs.clientHeight = 400;
    form.Create(formArgs);
    TZrFileView view;
    TWindowArgs args;
    args.parent = &form;
    args.align = alClient;
    view.Create(args);
    view.SetReadTitleMode(0);
    view.SetAutoColumnWidth(true);
    form.Show();
    form.Update();
    ServeMessages();
    // The shell's enumerator of the folder, made by the list's timer before
    // the listing: a stall of its own.
    const double begin = NowMs();
    ZrFVRequest* request = FolderRequest(folder);
    std::printf("explorer_50000_songs_enumerator: %.1f ms\n", NowMs() - begin);
    ListAndReport(view, request, "explorer_50000_songs");
    const double paintBegin = NowMs();
    view.Update();
    std::printf("explorer_50000_songs_first_paint: %.1f ms\n", NowMs() - paintBegin);
    ServeMessages();
    std::printf("explorer_50000_songs_stall_floor: %.1f ms\n", LongestGapOfWholePaints(view));
    stopAfter = StopAfterMs;
    stoppedAt = 0;
    ListAndReport(view, FolderRequest(folder), "explorer_50000_songs_stopped");
    const double ended = NowMs();
    std::printf("explorer_50000_songs_stop_to_end: %.1f ms\n",
                stoppedAt > 0 ? ended - stoppedAt : -1.0);
    stopAfter = 0;
    ServeMessages();
}

void ListArchive(TZrFileView& view, const std::wstring& archive) {
    ZrFVRequest* request = new ZrFVRequest;
    SHParseDisplayName(archive.c_str(), nullptr, &request->itemIds, 0, nullptr);
    ListAndReport(view, request, "explorer_tar");
}

void WalkTree(TZrFolderView& tree, TZrFileView& view, const std::wstring& root) {
    double begin = NowMs();
    HTREEITEM node = tree.SelectPath(root.c_str(), true);
    tree.Expand(node, true);
    std::printf("explorer_tree_fill_%d_nodes: %.1f ms\n", NodeCount, NowMs() - begin);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    int listings = 0;
    view.OnMessage = [&listings](UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message == ZrMsgListRequest)
            ++listings;
        return false;
    };
    int walked = 0;
    begin = NowMs();
    for (int i = 0; i < NodeCount; ++i) {
        HTREEITEM before = tree.Selected();
        SendMessageW(tree.Handle(), WM_KEYDOWN, VK_DOWN, 1);
        SendMessageW(tree.Handle(), WM_KEYUP, VK_DOWN, 0xC0000001);
        if (tree.Selected() != before)
            ++walked;
    }
    const double walk = NowMs() - begin;
    // The listing of the last node, once the deferred request comes due.
    const double due = NowMs();
    while (view.IsListing() || NowMs() - due < 1000) {
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        else
            Sleep(1);
    }
    std::printf("explorer_tree_walk_%d_nodes: %.1f ms\n", walked, walk);
    std::printf("explorer_tree_walk_per_node: %.3f ms\n", walked ? walk / walked : 0.0);
    std::printf("explorer_tree_walk_listings: %d listings\n", listings);
    view.OnMessage = nullptr;
}

// The children a tree node holds now.
int ChildCount(TZrFolderView& tree, HTREEITEM node) {
    int count = 0;
    for (HTREEITEM child = tree.FirstChild(node); child; child = tree.NextSibling(child))
        ++count;
    return count;
}

// A folder of count empty subfolders opened in a shown tree as the user's
// click on its expand button opens it.
void ExpandManyFolders(const std::wstring& base, int count) {
    const std::wstring parent = base + L"\\many" + std::to_wstring(count);
    ZrCreateFolders(parent.c_str(), true);
    for (int i = 0; i < count; ++i) {
        wchar_t name[16];
        swprintf(name, 16, L"\\f%05d", i);
        CreateDirectoryW((parent + name).c_str(), nullptr);
    }
    TForm form;
    TFormArgs formArgs;
    formArgs.className = L"TFrmExplorerExpandBench";
    formArgs.clientWidth = 300;
    formArgs.clientHeight = 500;
    form.Create(formArgs);
    // Made here, destroyed at the end as the window's close destroys it.
    auto* made = new TZrFolderView;
    TZrFolderView& tree = *made;
    TTreeViewArgs treeArgs;
    treeArgs.parent = &form;
    treeArgs.align = alClient;
    tree.Create(treeArgs);
    tree.BuildRoot();
    // Its folder selected (and listed by no list), the node shown closed.
    HTREEITEM node = nullptr;
    const std::wstring caption = L"many" + std::to_wstring(count);
    for (HTREEITEM child = tree.FirstChild(tree.SelectPath(base.c_str(), true)); child;
         child = tree.NextSibling(child))
        if (tree.Caption(child) == caption)
            node = child;
    form.Show();
    form.Update();
    ServeMessages();
    const std::string name = "explorer_tree_expand_" + std::to_string(count) + "_folders";
    watched = nullptr;
    longestGap = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 1, Tick);
    start = NowMs();
    lastTick = start;
    // What a click on the button sends.
    SendMessageW(tree.Handle(), TVM_EXPAND, TVE_EXPAND, LPARAM(node));
    MSG msg;
    while (!(tree.Expanded(node) && ChildCount(tree, node) >= count) && NowMs() - start < 600000) {
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        } else {
            Sleep(1);
        }
    }
    const double last = NowMs() - start;
    const double stall = longestGap;
    std::printf("%s_rows: %d rows\n", name.c_str(), ChildCount(tree, node));
    std::printf("%s_last_row: %.1f ms\n", name.c_str(), last);
    std::printf("%s_longest_stall: %.1f ms\n", name.c_str(), stall);
    // The children's buttons, as their folders are looked at: the last of
    // them loses its button (an empty folder).
    HTREEITEM lastChild = nullptr;
    for (HTREEITEM child = tree.FirstChild(node); child; child = tree.NextSibling(child))
        lastChild = child;
    // Timed from here: the walk to the last child above is the bench's own.
    longestGap = 0;
    lastTick = NowMs();
    const double answersBegin = NowMs();
    while (lastChild && tree.HasChildrenFlag(lastChild) && NowMs() - answersBegin < 600000) {
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        } else {
            Sleep(1);
        }
    }
    KillTimer(nullptr, timer);
    std::printf("%s_buttons: %.1f ms\n", name.c_str(), NowMs() - answersBegin);
    std::printf("%s_buttons_longest_stall: %.1f ms\n", name.c_str(), longestGap);
    const double closeBegin = NowMs();
    delete made;
    std::printf("%s_close: %.1f ms\n", name.c_str(), NowMs() - closeBegin);
    std::fflush(stdout);
    ServeMessages();
}

}  // namespace

int main(int argc, char** argv) {
    const auto runs = [argc, argv](const char* name) {
        if (argc < 2)
            return true;
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], name) == 0)
                return true;
        return false;
    };
    Application.Initialize();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ZrAppInit();
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring base =
        std::wstring(temp) + L"OrvanExplorerBench" + std::to_wstring(GetCurrentProcessId());
    const std::wstring folder = base + L"\\lists";
    const std::wstring tree = base + L"\\tree";
    const std::wstring songs = base + L"\\songs";
    const std::wstring smallFolder = base + L"\\smallFolder";
    const std::wstring manySongs = base + L"\\manySongs";
    const char song[] = "TDEC test decoder input\n";
    for (int f = 0; runs("subfolders") && f < SubfolderCount; ++f) {
        const std::wstring sub = songs + L"\\s" + std::to_wstring(f);
        ZrCreateFolders(sub.c_str(), true);
        for (int i = 0; i < SongsPerSubfolder; ++i)
            WriteFile(sub + L"\\song" + std::to_wstring(i) + L".tdec", song, sizeof(song) - 1);
    }
    ZrCreateFolders(manySongs.c_str(), true);
    for (int i = 0; runs("songs") && i < ManySongs; ++i)
        WriteFile(manySongs + L"\\song" + std::to_wstring(i) + L".tdec", song, sizeof(song) - 1);
    ZrCreateFolders(smallFolder.c_str(), true);
    for (int i = 0; i < SmallFolderFiles; ++i)
        WriteFile(smallFolder + L"\\list" + std::to_wstring(i) + L".m3u", nullptr, 0);
    ZrCreateFolders(folder.c_str(), true);
    for (int i = 0; runs("folder") && i < FileCount; ++i)
        WriteFile(folder + L"\\list" + std::to_wstring(i) + L".m3u", nullptr, 0);
    for (int i = 0; runs("tree") && i < NodeCount; ++i) {
        wchar_t name[16];
        swprintf(name, 16, L"\\d%04d", i);
        ZrCreateFolders((tree + name).c_str(), true);
    }
    // The test tar plug-in as the program's archive plug-in.
    const std::wstring program = base + L"\\x64\\";
    ZrCreateFolders((program + L"UnArc\\tar").c_str(), true);
    CopyFileW(EXPLORER_BENCH_UNARC, (program + L"UnArc\\tar\\tar.gix").c_str(), FALSE);
    WriteFile(program + L"UnArc\\tar\\tar.gix.recipe", "exts=.tar\n", 10);
    // The test decoder for the songs.
    ZrCreateFolders((program + L"Plugins\\tdec").c_str(), true);
    CopyFileW(EXPLORER_BENCH_DECODER, (program + L"Plugins\\tdec\\tdec.gix").c_str(), FALSE);
    WriteFile(program + L"Plugins\\tdec\\tdec.gix.recipe", "exts=.tdec\n", 11);
    ZrStrCpy(ZrProgramFolder, program.c_str(), sizeof(ZrProgramFolder));
    ZrInitTempFolder((L"OrvanExplorerBenchWork" + std::to_wstring(GetCurrentProcessId())).c_str(),
                     L"Orvanplay");
    auto* archives = new ZrArcGixManager;
    archives->Load(nullptr, nullptr, nullptr);
    ZrArchiveManager = archives;
    auto* decoders = new ZrDecGixManager;
    decoders->Load(nullptr, nullptr, nullptr);
    ZrDecoderManager = decoders;
    const std::string tar = MakeTar(runs("tar") ? MemberCount : 0);
    const std::wstring archive = base + L"\\members.tar";
    WriteFile(archive, tar.data(), tar.size());

    TForm form;
    TFormArgs formArgs;
    formArgs.className = L"TFrmExplorerBench";
    formArgs.clientWidth = 600;
    formArgs.clientHeight = 400;
    form.Create(formArgs);
    TZrFolderView treeView;
    TTreeViewArgs treeArgs;
    treeArgs.parent = &form;
    treeArgs.align = alLeft;
    treeArgs.width = 200;
    treeView.Create(treeArgs);
    TZrFileView view;
    TWindowArgs args;
    args.parent = &form;
    args.align = alClient;
    view.Create(args);

    if (runs("folder"))
        ListFolder(view, folder);
    if (runs("subfolders"))
        ListSubfolders(view, songs);
    if (runs("tar"))
        ListArchive(view, archive);
    treeView.SetFileView(&view);
    if (runs("tree"))
        WalkTree(treeView, view, tree);
    if (runs("shown")) {
        ListSmallFolderShown(smallFolder, 420, "explorer_small_folder_shown");
        ListSmallFolderShown(smallFolder, 800, "explorer_small_folder_shown_wide");
    }
    if (runs("songs"))
        ListManySongs(manySongs);
    for (int count : ExpandCounts)
        if (runs("expand"))
            ExpandManyFolders(base, count);

    treeView.SetFileView(nullptr);
    ZrArchiveManager = nullptr;
    delete archives;
    ZrDecoderManager = nullptr;
    delete decoders;
    ZrDeleteTempFolder();
    ZrDeleteFolderTree(base.c_str(), true);
    return 0;
}
