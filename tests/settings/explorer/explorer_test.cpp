// The media explorer's folder tree and file list on the test display: a
// scratch folder with playable and unplayable files, a tar holding nested
// tars (the test tar plug-in), a play list with a missing entry and a CUE
// sheet, listed through the shell namespace and the archive chain; quick
// moves list only the last node, a newer request stops the running listing,
// and a folder report rebuilds the drive's branch of the tree.
#include <windows.h>

#include <commctrl.h>
#include <dbt.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/files/file_queries.h"
#include "base/files/folders.h"
#include "base/files/temp_folder.h"
#include "base/settings/settings_records.h"
#include "base/shell/shell_items.h"
#include "base/text/zr_string.h"
#include "gix/files/archive_paths.h"
#include "gix/host/decoder_manager.h"
#include "gix/host/gix_system.h"
#include "gix/host/unarc_manager.h"
#include "media/file_types.h"
#include "media/sub_song_table.h"
#include "settings/explorer/dir_watcher.h"
#include "settings/explorer/fav_form.h"
#include "settings/explorer/fav_view.h"
#include "settings/explorer/file_view.h"
#include "settings/explorer/folder_view.h"
#include "settings/explorer/frm_midi_explore.h"
#include "tests/base/files/plant_link.h"
#include "tests/gix/host/host_test_support.h"
#include "tests/ui/ui_test_support.h"
#include "ui/menu.h"
#include "ui/screenshot.h"

class TZrFileViewTestAccess {
public:
    static int Started(const TZrFileView& view) { return view.listingsStarted; }
    static int Finished(const TZrFileView& view) { return view.listingsFinished; }
};

namespace {

std::wstring Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::wstring(value, value + strlen(value)) : std::wstring();
}

const char TdecBytes[] = "TDEC test decoder input\n";

class FileViewTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ZrAppInit();  // before the test's folders take the program's place
        folders = std::make_unique<HostFolders>();
        // Archives are opened with a work folder of the test's own.
        ASSERT_TRUE(ZrInitTempFolder(
            (L"OrvanExplorerTest" + std::to_wstring(GetCurrentProcessId())).c_str(), L"Orvanplay"));
        // The test tar plug-in for .tar and the test decoder for .tdec.
        const std::wstring unarc = folders->program() + L"UnArc\\tar\\";
        const std::wstring decoder = folders->program() + L"Plugins\\tdec\\";
        ZrCreateFolders(unarc.c_str(), true);
        ZrCreateFolders(decoder.c_str(), true);
        const std::wstring plugins = Environment("ORVAN_TEST_PLUGINS");
        CopyFileW((plugins + L"\\gix_test_unarc.gix").c_str(), (unarc + L"tar.gix").c_str(), FALSE);
        // ".star" is an archive and, to the decoder below, a multi-song file.
        WriteBytes(unarc + L"tar.gix.recipe", "exts=.tar/.star\n");
        // The same plug-in for ".mtar", listed as archives that hold several songs.
        const std::wstring multiArc = folders->program() + L"UnArc\\mtar\\";
        ZrCreateFolders(multiArc.c_str(), true);
        CopyFileW((plugins + L"\\gix_test_unarc.gix").c_str(), (multiArc + L"mtar.gix").c_str(),
                  FALSE);
        WriteBytes(multiArc + L"mtar.gix.recipe", "exts=.mtar\nsecond=.mtar\n");
        // And for ".ptar", whose members it names as packed "-lh5-".
        const std::wstring packedArc = folders->program() + L"UnArc\\ptar\\";
        ZrCreateFolders(packedArc.c_str(), true);
        CopyFileW((plugins + L"\\gix_test_unarc.gix").c_str(), (packedArc + L"ptar.gix").c_str(),
                  FALSE);
        WriteBytes(packedArc + L"ptar.gix.recipe", "exts=.ptar\ntext=-lh5-\n");
        CopyFileW((plugins + L"\\gix_test_decoder.gix").c_str(), (decoder + L"tdec.gix").c_str(),
                  FALSE);
        WriteBytes(decoder + L"tdec.gix.recipe", "exts=.tdec\nframes=777\n");
        // A decoder of files that hold three songs.
        const std::wstring multi = folders->program() + L"Plugins\\tmul\\";
        ZrCreateFolders(multi.c_str(), true);
        CopyFileW((plugins + L"\\gix_test_decoder.gix").c_str(), (multi + L"tmul.gix").c_str(),
                  FALSE);
        WriteBytes(multi + L"tmul.gix.recipe", "exts=.tmul/.star\nmulti=.tmul/.star\nsongs=3\n");
        archives = new ZrArcGixManager;
        archives->Load(nullptr, nullptr, nullptr);
        decoders = new ZrDecGixManager;
        decoders->Load(nullptr, nullptr, nullptr);
        ZrArchiveManager = archives;
        ZrDecoderManager = decoders;

        scratch = folders->root() + L"music\\";
        ZrCreateFolders((scratch + L"sub").c_str(), true);
        WriteBytes(scratch + L"song.tdec", TdecBytes);
        WriteBytes(scratch + L"notes.txt", "not a song\n");
        WriteBytes(scratch + L"list.m3u", "song.tdec\r\nmissing.tdec\r\n");
        WriteBytes(scratch + L"sheet.cue",
                   "TITLE \"Album\"\r\nFILE \"song.tdec\" WAVE\r\n"
                   "  TRACK 01 AUDIO\r\n    TITLE \"First\"\r\n    PERFORMER \"Someone\"\r\n"
                   "    INDEX 01 00:00:00\r\n"
                   "  TRACK 02 AUDIO\r\n    TITLE \"Second\"\r\n    INDEX 01 00:01:00\r\n");
        ASSERT_TRUE(CopyFileW((Environment("ORVAN_ARCHIVE_FIXTURES") + L"\\nest3.tar").c_str(),
                              (scratch + L"nest3.tar").c_str(), FALSE));

        TFormArgs formArgs;
        formArgs.className = L"TFrmExplorerTest";
        formArgs.clientWidth = 640;
        formArgs.clientHeight = 300;
        ASSERT_TRUE(form.Create(formArgs));
        TWindowArgs args;
        args.parent = &form;
        args.align = alClient;
        ASSERT_TRUE(view.Create(args));
    }
    void TearDown() override {
        ZrArchiveManager = savedArchives;
        ZrDecoderManager = savedDecoders;
        delete archives;
        delete decoders;
        folders.reset();
        ZrDeleteTempFolder();
        CoUninitialize();
        UiTest::TearDown();
    }
    // Asks for path and waits until that many listings started and none runs.
    void ListAndWait(const std::wstring& path, int listings = 1) {
        const int before = TZrFileViewTestAccess::Started(view);
        ASSERT_TRUE(view.ListPath(path.c_str()));
        WaitListings(before + listings);
    }
    void WaitListings(int started) {
        EXPECT_TRUE(PumpUntil(
            [&] { return TZrFileViewTestAccess::Started(view) >= started && !view.IsListing(); }));
        Settle(100);
    }
    std::vector<std::wstring> Names() {
        std::vector<std::wstring> names;
        for (int i = 0; i < view.ItemCount(); ++i)
            names.push_back(view.Item(i).name);
        std::sort(names.begin(), names.end());
        return names;
    }
    // The title cell as the control asks for it (read on first demand).
    std::wstring TitleCell(int row) {
        wchar_t text[260];
        view.OnData(row, 1, text, 260);
        return text;
    }
    int RowNamed(const std::wstring& name) {
        for (int i = 0; i < view.ItemCount(); ++i)
            if (view.Item(i).name == name)
                return i;
        return -1;
    }

    std::unique_ptr<HostFolders> folders;
    ZrArcGixManager* archives = nullptr;
    ZrDecGixManager* decoders = nullptr;
    ZrArcGixManager* savedArchives = ZrArchiveManager;
    ZrDecGixManager* savedDecoders = ZrDecoderManager;
    std::wstring scratch;
    TForm form;
    TZrFileView view;
};

TEST_F(FileViewTest, FolderListsPlayableFilesAndArchivesByTheSearchMode) {
    // A subfolder with a song, and one further down that is never searched.
    WriteBytes(scratch + L"sub\\inner.tdec", TdecBytes);
    ZrCreateFolders((scratch + L"sub\\deeper").c_str(), true);
    WriteBytes(scratch + L"sub\\deeper\\deep.tdec", TdecBytes);
    struct Case {
        uint32_t archiveSearch;
        bool subFolders;
        std::vector<std::wstring> names;
    };
    const Case cases[] = {
        {1,
         false,
         {L"list.m3u", L"nest3.tar>dir/inner.tar>deep/inner2.tar>x.tdec", L"nest3.tar>top.tdec",
          L"sheet.cue", L"song.tdec", L"sub"}},
        // the folder further down is a row of its own, not searched
        {0,
         true,
         {L"list.m3u", L"nest3.tar", L"sheet.cue", L"song.tdec", L"sub\\deeper",
          L"sub\\inner.tdec"}},
        {0, false, {L"list.m3u", L"nest3.tar", L"sheet.cue", L"song.tdec", L"sub"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archiveSearch);
        SCOPED_TRACE(c.subFolders);
        view.SetArchiveSearch(c.archiveSearch);
        view.SetSearchSubFolder(c.subFolders);
        ListAndWait(scratch.substr(0, scratch.size() - 1));
        EXPECT_EQ(Names(), c.names);  // notes.txt is not playable
        EXPECT_EQ(view.RowCount(), view.ItemCount());
    }
    const int song = RowNamed(L"song.tdec");
    ASSERT_GE(song, 0);
    EXPECT_EQ(view.Item(song).sizeText, L"24 B");
    EXPECT_EQ(TitleCell(song), L"[song.tdec]");  // the test decoder gives no title
    EXPECT_FALSE(view.Item(song).date.empty());
    const int sub = RowNamed(L"sub");
    ASSERT_GE(sub, 0);
    EXPECT_TRUE(view.Item(sub).enterable);
    EXPECT_EQ(view.Item(sub).sizeText, L"");
}

TEST_F(FileViewTest, ContainersListTheirRows) {
    struct Row {
        const wchar_t* name;
        const wchar_t* path;  // below the scratch folder
        const wchar_t* title;
        const wchar_t* artist;
    };
    struct Case {
        const wchar_t* container;
        std::vector<Row> rows;  // in listing order
    };
    const Case cases[] = {
        {L"nest3.tar",
         {{L"dir/inner.tar>deep/inner2.tar>x.tdec",
           L"nest3.tar>dir/inner.tar>deep/inner2.tar>x.tdec", L"[x.tdec]", L""},
          {L"top.tdec", L"nest3.tar>top.tdec", L"[top.tdec]", L""}}},
        {L"list.m3u",
         {{L"song.tdec", L"song.tdec", L"[song.tdec]", L""},
          {L"missing.tdec", L"missing.tdec", L"********", L"********"}}},
        {L"sheet.cue",
         {{L"sheet.cue::0001", L"sheet.cue::0001", L"First", L"Someone"},
          {L"sheet.cue::0002", L"sheet.cue::0002", L"Second", L""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.container);
        ListAndWait(scratch + c.container);
        ASSERT_EQ(view.ItemCount(), int(c.rows.size()));
        for (int i = 0; i < view.ItemCount(); ++i) {
            const Row& row = c.rows[i];
            SCOPED_TRACE(row.name);
            EXPECT_EQ(view.Item(i).name, row.name);
            EXPECT_EQ(view.Item(i).path, scratch + row.path);
            EXPECT_EQ(TitleCell(i), row.title);
            EXPECT_EQ(view.Item(i).artist, row.artist);
        }
    }
    // The archive's rows are play items inside it.
    ListAndWait(scratch + L"nest3.tar");
    ASSERT_EQ(view.ItemCount(), 2);
    const ZrFileName item = view.GetPath(1);
    EXPECT_STREQ(item.container, (scratch + L"nest3.tar").c_str());
    EXPECT_STREQ(item.member, L"top.tdec");
    form.Show();
    Settle(200);
    EXPECT_TRUE(ZrSaveWindowPng(form.Handle(),
                                (ArtifactsFolder() + L"\\explorer_file_list_archive.png").c_str()));
}

TEST_F(FileViewTest, TitlesLeftUnreadAreReadWhenTheModeAllowsThem) {
    view.SetReadTitleMode(2);
    ListAndWait(scratch + L"nest3.tar");
    ASSERT_EQ(view.ItemCount(), 2);
    struct Case {
        uint32_t mode;
        const wchar_t* title;  // of the archive member top.tdec
    };
    const Case cases[] = {{1, L"????????"}, {2, L"????????"}, {0, L"[top.tdec]"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        view.SetReadTitleMode(c.mode);
        EXPECT_EQ(view.Item(1).title, c.title);
    }
}

TEST_F(FileViewTest, QuickMovesListOnlyTheLastNode) {
    for (int i = 0; i < 10; ++i) {
        const std::wstring folder = scratch + L"w" + std::to_wstring(i);
        ZrCreateFolders(folder.c_str(), true);
        WriteBytes(folder + L"\\w" + std::to_wstring(i) + L".tdec", TdecBytes);
    }
    const int before = TZrFileViewTestAccess::Started(view);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(view.ListPath((scratch + L"w" + std::to_wstring(i)).c_str()));
        Settle(20);
    }
    WaitListings(before + 1);
    Settle(400);
    EXPECT_EQ(TZrFileViewTestAccess::Started(view), before + 1);
    EXPECT_EQ(TZrFileViewTestAccess::Finished(view), before + 1);
    EXPECT_EQ(Names(), std::vector<std::wstring>({L"w9.tdec"}));
}

TEST_F(FileViewTest, NewerRequestStopsTheRunningListing) {
    // Two requests in the queue: the first listing meets the second at its
    // first pump, stops, and the second is listed in its place.
    auto request = [&](const std::wstring& path) {
        ZrFVRequest* made = new ZrFVRequest;
        EXPECT_EQ(SHParseDisplayName(path.c_str(), nullptr, &made->itemIds, 0, nullptr), S_OK);
        return made;
    };
    const int before = TZrFileViewTestAccess::Started(view);
    const int finishedBefore = TZrFileViewTestAccess::Finished(view);
    ASSERT_TRUE(PostMessageW(view.Handle(), ZrMsgListRequest, 0,
                             ZrHandOverRequest(request(scratch + L"nest3.tar"))));
    ASSERT_TRUE(PostMessageW(view.Handle(), ZrMsgListRequest, 0,
                             ZrHandOverRequest(request(scratch + L"sheet.cue"))));
    WaitListings(before + 2);
    EXPECT_EQ(TZrFileViewTestAccess::Started(view), before + 2);
    EXPECT_EQ(TZrFileViewTestAccess::Finished(view), finishedBefore + 1);
    EXPECT_EQ(Names(), std::vector<std::wstring>({L"sheet.cue::0001", L"sheet.cue::0002"}));
}

// Any program may post the list's message number with an lParam of its
// own: it is no request of the list, whether the list is idle or listing
// (where it would have stopped the listing and taken the lParam as the next).
TEST_F(FileViewTest, ListRequestsNotHandedOverAreIgnored) {
    ZrFVRequest* notHanded = new ZrFVRequest;  // a real request, posted bare
    ASSERT_EQ(SHParseDisplayName((scratch + L"nest3.tar").c_str(), nullptr, &notHanded->itemIds, 0,
                                 nullptr),
              S_OK);
    const struct {
        const char* name;
        LPARAM lParam;
    } forged[] = {{"made-up address", 0x1234}, {"request not handed over", LPARAM(notHanded)}};
    for (const auto& c : forged) {
        SCOPED_TRACE(c.name);
        ListAndWait(scratch + L"sheet.cue");
        const int started = TZrFileViewTestAccess::Started(view);
        const int finished = TZrFileViewTestAccess::Finished(view);
        ASSERT_TRUE(PostMessageW(view.Handle(), ZrMsgListRequest, 0, c.lParam));
        Settle(200);
        EXPECT_EQ(TZrFileViewTestAccess::Started(view), started);
        // While a listing runs: it goes on to its end.
        ZrFVRequest* folder = new ZrFVRequest;
        ASSERT_EQ(SHParseDisplayName(scratch.c_str(), nullptr, &folder->itemIds, 0, nullptr), S_OK);
        SHGetDesktopFolder(&folder->folder);
        IShellFolder* bound = nullptr;
        ASSERT_TRUE(SUCCEEDED(folder->folder->BindToObject(
            folder->itemIds, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&bound))));
        folder->folder->Release();
        folder->folder = bound;
        ASSERT_EQ(
            bound->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &folder->enumerator),
            S_OK);
        ASSERT_TRUE(PostMessageW(view.Handle(), ZrMsgListRequest, 0, ZrHandOverRequest(folder)));
        ASSERT_TRUE(PostMessageW(view.Handle(), ZrMsgListRequest, 0, c.lParam));
        WaitListings(started + 1);
        EXPECT_EQ(TZrFileViewTestAccess::Started(view), started + 1);
        EXPECT_EQ(TZrFileViewTestAccess::Finished(view), finished + 1);
        EXPECT_NE(RowNamed(L"song.tdec"), -1);
        EXPECT_NE(RowNamed(L"sheet.cue"), -1);
    }
    ZrReleaseRequest(notHanded);  // never taken by the list
}

DWORD fakeNow = 0;
DWORD WINAPI JumpingClock() {
    return fakeNow += 1000;  // every look at the clock finds the budget spent
}

TEST_F(FileViewTest, SpentTitleBudgetIsNotCarriedIntoTheNextListing) {
    // The folder's archive is listed inside the folder's listing after its
    // budget ran out; the next listing reads no title while listing either,
    // nor does the search one level down into the subfolders.
    WriteBytes(scratch + L"sub\\inner.tdec", TdecBytes);
    const ZrFileViewClockApi saved = ZrFileViewClock;
    ZrFileViewClock.tickCount = JumpingClock;
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        view.SetSearchSubFolder(pass == 2);
        ListAndWait(scratch.substr(0, scratch.size() - 1));
        for (const wchar_t* name : {L"song.tdec", pass == 2 ? L"sub\\inner.tdec" : nullptr}) {
            if (!name)
                continue;
            const int song = RowNamed(name);
            ASSERT_GE(song, 0) << name;
            EXPECT_FALSE(view.Item(song).titleRead) << name;
        }
    }
    ZrFileViewClock = saved;
    // Within the budget the titles are read while listing, one level down too.
    ListAndWait(scratch.substr(0, scratch.size() - 1));
    for (const wchar_t* name : {L"song.tdec", L"sub\\inner.tdec"}) {
        const int song = RowNamed(name);
        ASSERT_GE(song, 0) << name;
        EXPECT_TRUE(view.Item(song).titleRead) << name;
    }
}

TEST(FileViewSizeText, UnitsAndRounding) {
    const struct {
        int64_t size;
        const wchar_t* text;
    } cases[] = {
        {-1, L""},
        {0, L"0 B"},
        {999, L"999 B"},
        {1000, L"0.98KB"},
        {1023999, L"1000.00KB"},
        {1024000, L"0.98MB"},
        {1073741823999LL, L"1000.00GB"},
        {1073741824000LL, L"0.98TB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZrFVSizeText(c.size), c.text) << c.size;
}

// Holds the modifier keys down for the views' GetKeyState while it lives.
class HeldKeys {
public:
    explicit HeldKeys(bool ctrl) {
        GetKeyboardState(saved);
        BYTE state[256];
        memcpy(state, saved, sizeof(state));
        state[VK_CONTROL] = ctrl ? 0x80 : 0;
        state[VK_SHIFT] = 0;
        SetKeyboardState(state);
    }
    ~HeldKeys() { SetKeyboardState(saved); }

private:
    BYTE saved[256];
};

void PressKey(TWindow& view, WORD key, bool ctrl = false) {
    HeldKeys held(ctrl);
    SendMessageW(view.Handle(), WM_KEYDOWN, key, 1);
    SendMessageW(view.Handle(), WM_KEYUP, key, 0xC0000001);
}

std::wstring HeaderText(TListView& view, int column) {
    wchar_t text[64] = {};
    HDITEMW item = {};
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = 64;
    SendMessageW(ListView_GetHeader(view.Handle()), HDM_GETITEMW, column, LPARAM(&item));
    return text;
}

// A click on a column header as the mouse gives it.
void ClickHeader(TListView& view, int column) {
    HWND header = ListView_GetHeader(view.Handle());
    RECT rect = {};
    SendMessageW(header, HDM_GETITEMRECT, column, LPARAM(&rect));
    const LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(header, WM_LBUTTONUP, 0, at);
    Settle(50);
}

TEST_F(FileViewTest, HeaderClicksSortAscendingDescendingThenAsListed) {
    view.SetArchiveSearch(0);
    ListAndWait(scratch.substr(0, scratch.size() - 1));
    std::vector<std::wstring> listed;
    for (int i = 0; i < view.ItemCount(); ++i)
        listed.push_back(view.Item(i).name);
    const std::wstring name = L"\u540D\u524D";
    // Enterable rows (play list, CUE sheet, folder) before archives and songs.
    const std::vector<std::wstring> ascending = {L"list.m3u", L"sheet.cue", L"sub", L"nest3.tar",
                                                 L"song.tdec"};
    const std::vector<std::wstring> descending(ascending.rbegin(), ascending.rend());
    struct Step {
        std::vector<std::wstring> names;
        std::wstring caption;
        int32_t packed;
    };
    const Step steps[] = {
        {ascending, L"\u25B2" + name, 0x10000},
        {descending, L"\u25BC" + name, int32_t(0xFFFF0000)},
        {listed, name, 0},
    };
    view.SetSelected(view.ItemCount() - 1, true);
    const std::wstring selected = view.Item(view.ItemCount() - 1).name;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.caption);
        ClickHeader(view, 0);
        std::vector<std::wstring> names;
        for (int i = 0; i < view.ItemCount(); ++i)
            names.push_back(view.Item(i).name);
        EXPECT_EQ(names, step.names);
        EXPECT_EQ(HeaderText(view, 0), step.caption);
        EXPECT_EQ(view.SortValue(), step.packed);
        // The selected row stays selected where it went.
        EXPECT_EQ(view.SelCount(), 1);
        EXPECT_EQ(view.Item(view.NextSelected(-1)).name, selected);
    }
    // By size: enterable rows first, then the smaller file.
    ClickHeader(view, 3);
    EXPECT_EQ(HeaderText(view, 3), L"\u25B2\u30B5\u30A4\u30BA");
    EXPECT_EQ(HeaderText(view, 0), name);
    EXPECT_EQ(view.Item(view.ItemCount() - 1).name, L"nest3.tar");
    // A saved sort value sorts the next listing too.
    view.SetSortColumn(int32_t(0xFFFF0000));
    ListAndWait(scratch.substr(0, scratch.size() - 1));
    EXPECT_EQ(view.Item(0).name, L"song.tdec");
}

TEST_F(FileViewTest, TypeAheadSelectAllAndFind) {
    view.SetArchiveSearch(0);
    ListAndWait(scratch.substr(0, scratch.size() - 1));
    view.SetSortColumn(0x10000);  // list.m3u sheet.cue sub nest3.tar song.tdec
    struct Case {
        WORD key;
        bool ctrl;
        const wchar_t* selected;
    };
    const Case cases[] = {
        {'S', false, L"sheet.cue"}, {'S', false, L"sub"},
        {'S', false, L"song.tdec"}, {'S', false, L"sheet.cue"},  // wraps
        {'N', false, L"nest3.tar"}, {'Q', false, L"nest3.tar"},  // no row starts with Q
        {'L', true, L"list.m3u"},   {'S', true, L"sheet.cue"},   // with Ctrl too
    };
    for (const Case& c : cases) {
        PressKey(view, c.key, c.ctrl);
        ASSERT_EQ(view.SelCount(), 1) << char(c.key);
        EXPECT_EQ(view.Item(view.NextSelected(-1)).name, c.selected) << char(c.key);
    }
    PressKey(view, 'A', true);
    EXPECT_EQ(view.SelCount(), view.ItemCount());
    // Find goes on after the selection and wraps to the top.
    view.SelectAll(false);
    view.SetSelected(0, true);
    EXPECT_TRUE(view.FindNext(L"TDEC"));
    EXPECT_EQ(view.Item(view.NextSelected(-1)).name, L"song.tdec");
    EXPECT_TRUE(view.FindNext(L"m3u"));
    EXPECT_EQ(view.Item(view.NextSelected(-1)).name, L"list.m3u");
    EXPECT_FALSE(view.FindNext(L"nothing like it"));
}

TEST_F(FileViewTest, MultiSongFileListsItsSongsOrOneRow) {
    const std::wstring folder = scratch + L"multi";
    ZrCreateFolders(folder.c_str(), true);
    WriteBytes(folder + L"\\album.tmul", "TDEC three songs\n");
    struct Case {
        bool listSongs;
        std::vector<std::wstring> names;
        std::vector<std::wstring> titles;
    };
    const Case cases[] = {
        {true,
         {L"album.tmul::0001", L"album.tmul::0002", L"album.tmul::0003"},
         // the test decoder names no song for the tags the list asks for
         {L"[album.tmul]", L"[album.tmul]", L"[album.tmul]"}},
        // as one row, the file's own tags
        {false, {L"album.tmul"}, {L"[album.tmul]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listSongs);
        view.SetMultiSongList(c.listSongs);
        ListAndWait(folder);
        ASSERT_EQ(view.ItemCount(), int(c.names.size()));
        for (int i = 0; i < view.ItemCount(); ++i) {
            EXPECT_EQ(view.Item(i).name, c.names[i]);
            EXPECT_EQ(TitleCell(i), c.titles[i]);
        }
    }
    // A song's play path carries its number; the file as one row enters.
    view.SetMultiSongList(true);
    ListAndWait(folder);
    ASSERT_EQ(view.ItemCount(), 3);
    EXPECT_STREQ(view.GetPath(1).full, (folder + L"\\album.tmul::0002").c_str());
    EXPECT_FALSE(view.Item(1).enterable);
    ListAndWait(folder + L"\\album.tmul");
    EXPECT_EQ(view.ItemCount(), 3);
}

// Every row of an archive shows how the archive packs its file, the songs
// of a multi-song file inside it too, listed as the archive or in its folder.
TEST_F(FileViewTest, SongsOfAMultiSongFileInAnArchiveShowItsPacking) {
    const std::wstring folder = scratch + L"packed";
    ZrCreateFolders(folder.c_str(), true);
    ASSERT_TRUE(CopyFileW((Environment("ORVAN_ARCHIVE_FIXTURES") + L"\\album.tar").c_str(),
                          (folder + L"\\album.ptar").c_str(), FALSE));
    view.SetArchiveSearch(1);
    struct Case {
        std::wstring listed;
        std::vector<std::wstring> names;  // in listing order
    };
    const Case cases[] = {
        {folder + L"\\album.ptar",
         {L"album.tmul::0001", L"album.tmul::0002", L"album.tmul::0003", L"one.tdec"}},
        {folder,
         {L"album.ptar>album.tmul::0001", L"album.ptar>album.tmul::0002",
          L"album.ptar>album.tmul::0003", L"album.ptar>one.tdec"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed);
        ListAndWait(c.listed);
        ASSERT_EQ(view.ItemCount(), int(c.names.size()));
        for (int i = 0; i < view.ItemCount(); ++i) {
            SCOPED_TRACE(c.names[i]);
            EXPECT_EQ(view.Item(i).name, c.names[i]);
            wchar_t text[64];
            view.OnData(i, 6, text, 64);
            EXPECT_STREQ(text, L"-lh5-");
        }
    }
}

TEST_F(FileViewTest, ColumnMenuHidesShowsAndResetsInBothLists) {
    TZrFileView second;
    TWindowArgs args;
    args.parent = &form;
    args.align = alBottom;
    args.height = 60;
    ASSERT_TRUE(second.Create(args));
    view.SetSecondList(&second);
    TMenuItem menu(L"columns");
    view.BuildColumnMenu(&menu);
    ASSERT_EQ(menu.Count(), 9u);
    EXPECT_EQ(menu.Items(1)->Caption(), L"&1 \u30BF\u30A4\u30C8\u30EB");
    EXPECT_TRUE(menu.Items(1)->Checked());
    menu.Items(1)->Click();
    menu.Items(4)->Click();
    for (TZrFileView* list : {&view, &second}) {
        EXPECT_EQ(list->ColumnWidth(1), 0);
        EXPECT_EQ(list->ColumnWidth(4), 0);
    }
    view.BuildColumnMenu(&menu);  // as when it is shown again
    EXPECT_FALSE(menu.Items(1)->Checked());
    menu.Items(1)->Click();
    EXPECT_GT(view.ColumnWidth(1), 0);
    second.SetColumnOrder({6, 5, 4, 3, 2, 1, 0});
    menu.Items(8)->Click();
    for (TZrFileView* list : {&view, &second}) {
        EXPECT_GT(list->ColumnWidth(4), 0);
        EXPECT_EQ(list->ColumnOrder(), std::vector<int>({0, 1, 2, 3, 4, 5, 6}));
    }

    // The list's own header menu, opened by a right click on the header and
    // chosen from by its access keys, changes that list alone.
    form.Show();
    HWND header = ListView_GetHeader(view.Handle());
    RECT rect;
    Header_GetItemRect(header, 0, &rect);
    const LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    second.SetColumnWidth(3, 0);
    const struct {
        wchar_t key;
        bool listShows1, listShows3, secondShows1, secondShows3;
    } choices[] = {
        {L'1', false, true, true, false},
        {L'3', false, false, true, false},
        {L'D', true, true, true, false},
    };
    for (const auto& choice : choices) {
        SCOPED_TRACE(std::wstring(1, choice.key));
        // Waiting in the queue for the menu's own loop.
        PostMessageW(view.Handle(), WM_CHAR, choice.key, 0);
        SendMessageW(header, WM_RBUTTONDOWN, MK_RBUTTON, at);
        SendMessageW(header, WM_RBUTTONUP, 0, at);
        Settle(50);
        EXPECT_EQ(view.ColumnWidth(1) > 0, choice.listShows1);
        EXPECT_EQ(view.ColumnWidth(3) > 0, choice.listShows3);
        EXPECT_EQ(second.ColumnWidth(1) > 0, choice.secondShows1);
        EXPECT_EQ(second.ColumnWidth(3) > 0, choice.secondShows3);
    }
    view.SetSecondList(nullptr);

    // Fitted columns keep their minimum widths; a hidden one stays hidden.
    ListAndWait(scratch.substr(0, scratch.size() - 1));
    view.SetColumnWidth(5, 0);
    view.SetColumnWidth(6, 300);
    view.SetColumnWidth(3, 5);
    view.SetAutoColumnWidth(true);
    EXPECT_EQ(view.ColumnWidth(5), 0);
    EXPECT_EQ(view.ColumnWidth(6), 60);
    EXPECT_GE(view.ColumnWidth(3), 60);
    EXPECT_GE(view.ColumnWidth(0), 100);
}

}  // namespace

namespace {

// The folder tree beside the list: containers as leaves, selections listed,
// a watcher's report rebuilding the drive's branch.
class FolderTreeTest : public FileViewTest {
protected:
    void SetUp() override {
        FileViewTest::SetUp();
        TTreeViewArgs args;
        args.parent = &form;
        args.align = alLeft;
        args.width = 220;
        ASSERT_TRUE(tree.Create(args));
        tree.SetFileView(&view);
        saved = ZrDirWatchCalls;
    }
    void TearDown() override {
        tree.SetDirWatch(false);
        ZrDirWatchCalls = saved;
        FileViewTest::TearDown();
    }
    std::vector<std::wstring> Children(HTREEITEM node) {
        std::vector<std::wstring> names;
        for (HTREEITEM child = tree.FirstChild(node); child; child = tree.NextSibling(child))
            names.push_back(tree.Caption(child));
        std::sort(names.begin(), names.end());
        return names;
    }
    TZrFolderView tree;
    ZrDirWatchApi saved;
};

TEST_F(FolderTreeTest, ContainersAreLeavesAndSelectionsAreListed) {
    // A folder holding a play list gets a button; one with only songs does not.
    ZrCreateFolders((scratch + L"withlist").c_str(), true);
    WriteBytes(scratch + L"withlist\\a.m3u", "song.tdec\r\n");
    ZrCreateFolders((scratch + L"onlysongs").c_str(), true);
    WriteBytes(scratch + L"onlysongs\\b.tdec", TdecBytes);
    const std::wstring folder = scratch.substr(0, scratch.size() - 1);
    HTREEITEM node = tree.SelectPath(folder.c_str(), true);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(tree.GetNodePath(node), folder);
    EXPECT_EQ(Children(node), std::vector<std::wstring>({L"list.m3u", L"nest3.tar", L"onlysongs",
                                                         L"sheet.cue", L"sub", L"withlist"}));
    EXPECT_TRUE(tree.HasChildrenFlag(tree.SelectPath((scratch + L"withlist").c_str(), false)));
    EXPECT_FALSE(tree.HasChildrenFlag(tree.SelectPath((scratch + L"onlysongs").c_str(), false)));
    struct Case {
        const wchar_t* child;
        int rows;
    };
    const Case cases[] = {{L"nest3.tar", 2}, {L"list.m3u", 2}, {L"sheet.cue", 2}, {L"sub", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.child);
        HTREEITEM child = tree.SelectPath((scratch + c.child).c_str(), true);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(tree.GetSelectedPath(), scratch + c.child);
        EXPECT_FALSE(tree.HasChildrenFlag(child));  // containers are leaves; sub has no container
        const int before = TZrFileViewTestAccess::Started(view);
        WaitListings(before + 1);
        EXPECT_EQ(view.ItemCount(), c.rows);
    }
    tree.SelectPath((scratch + L"nest3.tar").c_str(), true);
    WaitListings(TZrFileViewTestAccess::Started(view) + 1);
    form.Show();
    Settle(200);
    EXPECT_TRUE(ZrSaveWindowPng(form.Handle(),
                                (ArtifactsFolder() + L"\\explorer_tree_and_list.png").c_str()));
}

// A folder shows an expand button, before it is opened, only when it holds
// a subfolder or a leaf of the tree (a play list here): the shell's word
// gave every folder one.
TEST_F(FolderTreeTest, OnlyFoldersThatHoldSomethingToShowHaveAnExpandButton) {
    struct Case {
        const wchar_t* folder;
        const wchar_t* holds;  // a file, or a subfolder (ending in '\\')
        bool button;
    };
    const Case cases[] = {
        {L"empty", nullptr, false},
        {L"onlysongs", L"a.tdec", false},
        {L"withlist", L"a.m3u", true},
        {L"withsub", L"inner\\", true},
    };
    const std::wstring parent = scratch + L"buttons";
    for (const Case& c : cases) {
        const std::wstring folder = parent + L"\\" + c.folder;
        ZrCreateFolders(folder.c_str(), true);
        const std::wstring holds = c.holds ? folder + L"\\" + c.holds : L"";
        if (!holds.empty() && holds.back() == L'\\')
            ZrCreateFolders(holds.c_str(), true);
        else if (!holds.empty())
            WriteBytes(holds, TdecBytes);
    }
    HTREEITEM node = tree.SelectPath(parent.c_str(), true);
    ASSERT_NE(node, nullptr);
    tree.Expand(node, true);
    auto child = [&](const wchar_t* caption) {
        for (HTREEITEM at = tree.FirstChild(node); at; at = tree.NextSibling(at))
            if (tree.Caption(at) == caption)
                return at;
        return HTREEITEM(nullptr);
    };
    // Answered off the window's thread.
    EXPECT_TRUE(PumpUntil(
        [&] {
            return !tree.HasChildrenFlag(child(L"onlysongs")) &&
                   !tree.HasChildrenFlag(child(L"empty"));
        },
        5000));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        HTREEITEM at = child(c.folder);
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(tree.HasChildrenFlag(at), c.button);
        EXPECT_EQ(tree.FirstChild(at), nullptr);  // not opened on the way
    }
}

TEST_F(FolderTreeTest, EnterMovesTheTreeIntoARowAndBackspaceComesBack) {
    const std::wstring folder = scratch.substr(0, scratch.size() - 1);
    view.SetArchiveSearch(0);
    tree.SelectPath(folder.c_str(), true);
    WaitListings(TZrFileViewTestAccess::Started(view) + 1);
    struct Case {
        const wchar_t* row;
        bool entered;  // false: a playable row, left to the owner
    };
    const Case cases[] = {
        {L"sub", true}, {L"list.m3u", true}, {L"nest3.tar", true}, {L"song.tdec", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        view.SelectAll(false);
        view.SetSelected(RowNamed(c.row), true);
        bool ownerSawEnter = false;
        view.OnKeyDown = [&](WORD key) { return ownerSawEnter = key == VK_RETURN; };
        PressKey(view, VK_RETURN);
        EXPECT_EQ(ownerSawEnter, !c.entered);
        EXPECT_EQ(tree.GetSelectedPath(), c.entered ? scratch + c.row : folder);
        if (c.entered) {
            WaitListings(TZrFileViewTestAccess::Started(view) + 1);
            PressKey(view, VK_BACK);
            EXPECT_EQ(tree.GetSelectedPath(), folder);
            WaitListings(TZrFileViewTestAccess::Started(view) + 1);
        }
    }
    view.OnKeyDown = nullptr;
}

// A namespace folder holding one shell object that is no folder (as the
// Control Panel holds its items): it has a file-system ancestor, so the list
// shows it, and no file-system path, only a "::{GUID}" parsing name.
class ShellObjectFolder : public IShellFolder, public IEnumIDList {
public:
    // IUnknown (one object, owned by the test; counts are not kept).
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        if (id == IID_IUnknown || id == IID_IShellFolder)
            *out = static_cast<IShellFolder*>(this);
        else if (id == IID_IEnumIDList)
            *out = static_cast<IEnumIDList*>(this);
        else
            *out = nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // IShellFolder
    HRESULT STDMETHODCALLTYPE ParseDisplayName(HWND, IBindCtx*, LPWSTR, ULONG*, PIDLIST_RELATIVE*,
                                               ULONG*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE EnumObjects(HWND, SHCONTF, IEnumIDList** out) override {
        given = false;
        *out = this;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE BindToObject(PCUIDLIST_RELATIVE, IBindCtx*, REFIID,
                                           void** out) override {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE BindToStorage(PCUIDLIST_RELATIVE, IBindCtx*, REFIID,
                                            void** out) override {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CompareIDs(LPARAM, PCUIDLIST_RELATIVE a,
                                         PCUIDLIST_RELATIVE b) override {
        return MAKE_HRESULT(SEVERITY_SUCCESS, 0, USHORT(memcmp(a, b, sizeof(Child)) != 0));
    }
    HRESULT STDMETHODCALLTYPE CreateViewObject(HWND, REFIID, void** out) override {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetAttributesOf(UINT, PCUITEMID_CHILD_ARRAY,
                                              SFGAOF* attributes) override {
        *attributes &= SFGAO_FILESYSANCESTOR;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetUIObjectOf(HWND, UINT, PCUITEMID_CHILD_ARRAY, REFIID, UINT*,
                                            void** out) override {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetDisplayNameOf(PCUITEMID_CHILD, SHGDNF flags,
                                               STRRET* name) override {
        const wchar_t* text =
            flags & SHGDN_FORPARSING ? L"::{7E5A0001-1234-5678-0102-030405060708}" : L"Gadget";
        name->uType = STRRET_WSTR;
        return SHStrDupW(text, &name->pOleStr);
    }
    HRESULT STDMETHODCALLTYPE SetNameOf(HWND, PCUITEMID_CHILD, LPCWSTR, SHGDNF,
                                        PITEMID_CHILD*) override {
        return E_NOTIMPL;
    }
    // IEnumIDList: the one child, once.
    HRESULT STDMETHODCALLTYPE Next(ULONG, PITEMID_CHILD* child, ULONG* fetched) override {
        if (fetched)
            *fetched = given ? 0 : 1;
        if (given)
            return S_FALSE;
        given = true;
        *child = static_cast<PITEMID_CHILD>(CoTaskMemAlloc(sizeof(Child)));
        memcpy(*child, &ids, sizeof(Child));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reset() override {
        given = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumIDList** out) override {
        *out = nullptr;
        return E_NOTIMPL;
    }

    // The folder on disk that stands for it.
    std::wstring path;

private:
#pragma pack(push, 1)
    struct Child {
        USHORT size = 6;
        char mark[4] = {'G', 'D', 'G', 'T'};
        USHORT end = 0;
    };
#pragma pack(pop)
    Child ids;
    bool given = false;
};

ShellObjectFolder* shellObjects = nullptr;
HRESULT BindShellObjects(IShellFolder* parent, PCUIDLIST_RELATIVE ids, IShellFolder** folder) {
    STRRET name = {};
    wchar_t* text = nullptr;
    if (shellObjects && SUCCEEDED(parent->GetDisplayNameOf(ids, SHGDN_FORPARSING, &name)) &&
        SUCCEEDED(StrRetToStrW(&name, ids, &text))) {
        const bool ours = ZrStrCmpI(text, shellObjects->path.c_str()) == 0;
        CoTaskMemFree(text);
        if (ours) {
            *folder = shellObjects;
            return S_OK;
        }
    }
    *folder = nullptr;
    return parent->BindToObject(ids, nullptr, IID_IShellFolder, reinterpret_cast<void**>(folder));
}

// Enter on a shell object that holds nothing to list leaves the tree where it
// is and is no song for the owner to play; a song row beside it goes to the
// owner.
TEST_F(FolderTreeTest, EnterOnAShellObjectIsNoSongToPlay) {
    const std::wstring folder = scratch + L"objects";
    ZrCreateFolders((folder + L"\\shelly").c_str(), true);
    WriteBytes(folder + L"\\song.tdec", TdecBytes);
    ShellObjectFolder objects;
    objects.path = folder + L"\\shelly";
    // Bound in place of the folder on disk until the test ends.
    struct Binding {
        explicit Binding(ShellObjectFolder* folder) : saved(ZrExplorerDrives) {
            shellObjects = folder;
            ZrExplorerDrives.bindFolder = BindShellObjects;
        }
        ~Binding() {
            ZrExplorerDrives = saved;
            shellObjects = nullptr;
        }
        ZrExplorerDriveApi saved;
    } binding(&objects);
    view.SetSearchSubFolder(true);  // the subfolder's items are listed in place
    tree.SelectPath(folder.c_str(), true);
    WaitListings(TZrFileViewTestAccess::Started(view) + 1);
    const struct {
        const wchar_t* row;
        bool ownerSeesEnter;
    } rows[] = {{L"Gadget", false}, {L"song.tdec", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        const int at = RowNamed(row.row);
        ASSERT_GE(at, 0);
        EXPECT_EQ(view.Item(at).shellItem, !row.ownerSeesEnter);
        view.SelectAll(false);
        view.SetSelected(at, true);
        SetFocus(view.Handle());
        bool ownerSawEnter = false;
        view.OnKeyDown = [&](WORD key) { return ownerSawEnter = key == VK_RETURN; };
        PressKey(view, VK_RETURN);
        EXPECT_EQ(ownerSawEnter, row.ownerSeesEnter);
        EXPECT_EQ(tree.GetSelectedPath(), folder);
    }
    view.OnKeyDown = nullptr;
}

// A namespace folder whose items, all shell items, the folder orders by a
// rank of its own that differs from their names' order (as "My Computer"
// comes before "Network" and the control panel whatever their names).
class RankedShellFolder : public ShellObjectFolder {
public:
    HRESULT STDMETHODCALLTYPE EnumObjects(HWND, SHCONTF, IEnumIDList** out) override {
        next = 0;
        *out = this;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CompareIDs(LPARAM, PCUIDLIST_RELATIVE a,
                                         PCUIDLIST_RELATIVE b) override {
        const int difference = RankOf(a) - RankOf(b);
        return MAKE_HRESULT(SEVERITY_SUCCESS, 0, USHORT(short(difference)));
    }
    HRESULT STDMETHODCALLTYPE GetAttributesOf(UINT, PCUITEMID_CHILD_ARRAY,
                                              SFGAOF* attributes) override {
        *attributes &= SFGAO_FILESYSANCESTOR | SFGAO_FOLDER;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDisplayNameOf(PCUITEMID_CHILD child, SHGDNF flags,
                                               STRRET* name) override {
        const Item& item = items[RankOf(child)];
        name->uType = STRRET_WSTR;
        return SHStrDupW(flags & SHGDN_FORPARSING ? item.parsing : item.name, &name->pOleStr);
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG, PITEMID_CHILD* child, ULONG* fetched) override {
        const bool more = next < sizeof(listed) / sizeof(listed[0]);
        if (fetched)
            *fetched = more ? 1 : 0;
        if (!more)
            return S_FALSE;
        const unsigned char bytes[] = {5, 0, 'R', listed[next++], 0, 0, 0};
        *child = static_cast<PITEMID_CHILD>(CoTaskMemAlloc(sizeof(bytes)));
        memcpy(*child, bytes, sizeof(bytes));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        next = 0;
        return S_OK;
    }

    struct Item {
        const wchar_t* name;
        const wchar_t* parsing;
    };
    // By rank: the folder's own order.
    static constexpr Item items[] = {
        {L"Zeta", L"::{7E5A0002-1234-5678-0102-030405060708}"},
        {L"Alpha", L"::{7E5A0003-1234-5678-0102-030405060708}"},
        {L"Mu", L"::{7E5A0004-1234-5678-0102-030405060708}"},
    };
    // The ranks in the order the folder lists them.
    static constexpr unsigned char listed[] = {2, 0, 1};

private:
    static int RankOf(PCUIDLIST_RELATIVE ids) {
        return reinterpret_cast<const unsigned char*>(ids)[3];
    }
    size_t next = 0;
};

// Shell items come first going up, in the order their folder gives them
// (its own comparison of their item-ID lists), and last going down.
TEST_F(FileViewTest, ShellItemsAreOrderedByTheirFolder) {
    RankedShellFolder folder;
    ZrFVRequest* request = new ZrFVRequest;
    SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &request->itemIds);
    request->folder = &folder;
    request->enumerator = &folder;
    const int before = TZrFileViewTestAccess::Started(view);
    ASSERT_TRUE(PostMessageW(view.Handle(), ZrMsgListRequest, 0, ZrHandOverRequest(request)));
    WaitListings(before + 1);
    ASSERT_EQ(view.ItemCount(), 3);
    form.Show();
    const std::vector<std::wstring> byFolder = {L"Zeta", L"Alpha", L"Mu"};
    const std::vector<std::wstring> backwards(byFolder.rbegin(), byFolder.rend());
    const std::vector<std::wstring> asListed = {L"Mu", L"Zeta", L"Alpha"};
    for (const auto* expected : {&byFolder, &backwards, &asListed}) {
        ClickHeader(view, 0);
        std::vector<std::wstring> names;
        for (int i = 0; i < view.ItemCount(); ++i)
            names.push_back(view.Item(i).name);
        EXPECT_EQ(names, *expected);
    }
    // The list lets go of the folder before it goes.
    ListAndWait(scratch.substr(0, scratch.size() - 1));
}

TEST_F(FolderTreeTest, MultiSongFilesAreLeavesWhenShownAsFoldersOrNotListedInPlace) {
    const std::wstring folder = scratch + L"albums";
    ZrCreateFolders(folder.c_str(), true);
    WriteBytes(folder + L"\\album.tmul", "TDEC three songs\n");
    struct Case {
        bool asFolder;
        bool listSongs;
        bool leaf;
    };
    const Case cases[] = {{false, true, false}, {true, true, true}, {false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asFolder);
        SCOPED_TRACE(c.listSongs);
        view.SetMultiSongList(c.listSongs);
        tree.SetMultiSongAsFolder(c.asFolder);
        tree.Rebuild();
        HTREEITEM node = tree.SelectPath(folder.c_str(), false);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(Children(node).size(), c.leaf ? 1u : 0u);
        EXPECT_EQ(tree.HasChildrenFlag(node), c.leaf);
    }
    // The leaf lists the file's songs.
    tree.SetMultiSongAsFolder(true);
    view.SetMultiSongList(true);
    HTREEITEM album = tree.SelectPath((folder + L"\\album.tmul").c_str(), true);
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(tree.GetNodePath(album), folder + L"\\album.tmul");
    WaitListings(TZrFileViewTestAccess::Started(view) + 1);
    EXPECT_EQ(view.ItemCount(), 3);
}

TEST_F(FolderTreeTest, ArchivesAreLeavesByTheListsSearchModeWhenNotShownAsFolders) {
    // A folder with both kinds of archive, and one folder with each kind alone.
    const std::wstring tar = scratch + L"nest3.tar";
    for (const wchar_t* copy :
         {L"arcs\\plain.tar", L"arcs\\multi.mtar", L"onlytar\\a.tar", L"onlymtar\\b.mtar"}) {
        const std::wstring target = scratch + copy;
        ZrCreateFolders(target.substr(0, target.find_last_of(L'\\')).c_str(), true);
        ASSERT_TRUE(CopyFileW(tar.c_str(), target.c_str(), FALSE));
    }
    struct Case {
        bool asFolders;
        uint32_t mode;
        std::vector<std::wstring> leaves;  // in arcs
        bool tarButton, multiButton;       // onlytar and onlymtar have expand buttons
    };
    const Case cases[] = {
        {true, 1, {L"multi.mtar", L"plain.tar"}, true, true},
        {false, 0, {L"multi.mtar", L"plain.tar"}, true, true},
        {false, 1, {}, false, false},
        {false, 2, {L"multi.mtar"}, false, true},
        {true, 2, {L"multi.mtar", L"plain.tar"}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asFolders);
        SCOPED_TRACE(c.mode);
        // The list hands its mode to the tree, which is rebuilt by itself.
        tree.SetShowArchiveAsFolder(c.asFolders);
        view.SetArchiveSearch(c.mode);
        EXPECT_EQ(tree.ArchiveSearch(), c.mode);
        HTREEITEM arcs = tree.SelectPath((scratch + L"arcs").c_str(), false);
        ASSERT_NE(arcs, nullptr);
        EXPECT_EQ(Children(arcs), c.leaves);
        EXPECT_EQ(tree.HasChildrenFlag(tree.SelectPath((scratch + L"onlytar").c_str(), false)),
                  c.tarButton);
        EXPECT_EQ(tree.HasChildrenFlag(tree.SelectPath((scratch + L"onlymtar").c_str(), false)),
                  c.multiButton);
    }
}

// A file that is an archive and a multi-song file at once is a leaf by the
// archive options alone, and its folder has a button when it is one.
TEST_F(FolderTreeTest, AnArchiveThatIsAlsoAMultiSongFileGoesByTheArchiveOptions) {
    const std::wstring folder = scratch + L"both";
    ZrCreateFolders(folder.c_str(), true);
    ASSERT_TRUE(
        CopyFileW((scratch + L"nest3.tar").c_str(), (folder + L"\\pack.star").c_str(), FALSE));
    ASSERT_TRUE(ZrIsArchivePath(L".star"));
    ASSERT_TRUE(ZrIsMultiSongFile(L".star"));
    view.SetMultiSongList(true);  // multi-song files are listed in place
    struct Case {
        bool archivesAsFolders;
        uint32_t mode;
        bool multiAsFolder;
        bool leaf;
    };
    const Case cases[] = {
        {true, 1, false, true},
        {false, 0, false, true},
        {false, 1, true, false},
        {false, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archivesAsFolders);
        SCOPED_TRACE(c.mode);
        SCOPED_TRACE(c.multiAsFolder);
        tree.SetShowArchiveAsFolder(c.archivesAsFolders);
        view.SetArchiveSearch(c.mode);
        tree.SetMultiSongAsFolder(c.multiAsFolder);
        tree.Rebuild();
        HTREEITEM node = tree.SelectPath(folder.c_str(), false);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(tree.HasChildrenFlag(node), c.leaf);
        EXPECT_EQ(Children(node),
                  c.leaf ? std::vector<std::wstring>{L"pack.star"} : std::vector<std::wstring>{});
    }
}

TEST_F(FolderTreeTest, NodesAndRowsShowShellIconsAndSongsTheirCompanions) {
    const std::wstring folder = scratch + L"icons";
    ZrCreateFolders((folder + L"\\inner").c_str(), true);
    for (const wchar_t* name : {L"a.tdec", L"a.lrc", L"b.tdec", L"b.kra", L"c.tdec", L"d.m3u"})
        WriteBytes(folder + L"\\" + name, TdecBytes);
    // The companion images: their state image is the kind's index + 1.
    HIMAGELIST companions = ImageList_Create(16, 16, ILC_COLOR32, 8, 0);
    HDC screen = GetDC(nullptr);
    for (int kind = 0; kind < 8; ++kind) {
        HBITMAP square = CreateCompatibleBitmap(screen, 16, 16);
        HDC dc = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(dc, square);
        HBRUSH brush = CreateSolidBrush(RGB(40 * kind, 200 - 20 * kind, 120));
        const RECT all = {0, 0, 16, 16};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        SelectObject(dc, old);
        DeleteDC(dc);
        ImageList_Add(companions, square, nullptr);
        DeleteObject(square);
    }
    ReleaseDC(nullptr, screen);
    view.SetIconImageList(companions);
    // Japanese headers in a face that has them.
    view.SetFont(JapaneseFace().c_str(), 9, clWindowText, clWindow, clHighlightText, clHighlight);
    tree.SetFont(JapaneseFace().c_str(), 9, clWindowText, clWindow, clHighlightText, clHighlight);
    form.Show();
    HTREEITEM node = tree.SelectPath(folder.c_str(), true);
    ASSERT_NE(node, nullptr);
    WaitListings(TZrFileViewTestAccess::Started(view) + 1);
    ASSERT_EQ(view.ItemCount(), 5);
    struct Row {
        const wchar_t* name;
        int state;
    };
    const Row rows[] = {
        {L"a.tdec", 2}, {L"b.tdec", 3}, {L"c.tdec", 0}, {L"d.m3u", 0}, {L"inner", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int at = RowNamed(row.name);
        ASSERT_GE(at, 0);
        EXPECT_EQ(int(ListView_GetItemState(view.Handle(), at, LVIS_STATEIMAGEMASK) >> 12),
                  row.state);
    }
    EXPECT_EQ(ListView_GetImageList(view.Handle(), LVSIL_STATE), companions);
    const HIMAGELIST shell = ZrSystemSmallImages();
    if (!shell) {
        std::printf("The shell gives no system image list here: no icons to compare.\n");
    } else {
        // Every row and node has a shell icon; a folder's differs from a song's.
        EXPECT_EQ(ListView_GetImageList(view.Handle(), LVSIL_SMALL), shell);
        EXPECT_EQ(TreeView_GetImageList(tree.Handle(), TVSIL_NORMAL), shell);
        auto rowIcon = [&](const wchar_t* name) {
            LVITEMW item = {};
            item.mask = LVIF_IMAGE;
            item.iItem = RowNamed(name);
            ListView_GetItem(view.Handle(), &item);
            return item.iImage;
        };
        for (const Row& row : rows)
            EXPECT_GE(rowIcon(row.name), 0) << row.name;
        EXPECT_NE(rowIcon(L"inner"), rowIcon(L"a.tdec"));
        for (HTREEITEM at : {node, tree.SelectPath((folder + L"\\d.m3u").c_str(), false)}) {
            TVITEMW item = {};
            item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
            item.hItem = at;
            ASSERT_TRUE(TreeView_GetItem(tree.Handle(), &item));
            EXPECT_GE(item.iImage, 0);
            EXPECT_GE(item.iSelectedImage, 0);
        }
    }
    Settle(100);
    EXPECT_TRUE(
        ZrSaveWindowPng(form.Handle(), (ArtifactsFolder() + L"\\explorer_icons.png").c_str()));
    view.SetIconImageList(nullptr);
    ImageList_Destroy(companions);
}

// A drive that calls itself a CD drive, with a disc of three tracks.
UINT WINAPI EveryDriveIsCd(const wchar_t*) {
    return DRIVE_CDROM;
}
bool ThreeTracks(const wchar_t*, int32_t* tracks, uint32_t* discId, uint32_t* lengths, int) {
    *tracks = 3;
    *discId = 0xab12cd34;
    const uint32_t disc[] = {0, 60000, 0, 45000};  // index 0 and track 2 empty
    memcpy(lengths, disc, sizeof(disc));
    return true;
}

// A folder of the shell that tells whether it was asked to compare a null
// item-ID list, and answers such a question "equal" (a shell may read the
// null list as the empty one, its own).
class NullComparingFolder : public IShellFolder {
public:
    explicit NullComparingFolder(IShellFolder* folder) : inner(folder) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        if (id == IID_IUnknown || id == IID_IShellFolder) {
            *out = static_cast<IShellFolder*>(this);
            AddRef();
            return S_OK;
        }
        return inner->QueryInterface(id, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references;
        if (left == 0) {
            inner->Release();
            delete this;
        }
        return left;
    }
    HRESULT STDMETHODCALLTYPE ParseDisplayName(HWND window, IBindCtx* context, LPWSTR name,
                                               ULONG* eaten, PIDLIST_RELATIVE* ids,
                                               ULONG* attributes) override {
        return inner->ParseDisplayName(window, context, name, eaten, ids, attributes);
    }
    HRESULT STDMETHODCALLTYPE EnumObjects(HWND window, SHCONTF flags, IEnumIDList** out) override {
        return inner->EnumObjects(window, flags, out);
    }
    HRESULT STDMETHODCALLTYPE BindToObject(PCUIDLIST_RELATIVE ids, IBindCtx* context, REFIID id,
                                           void** out) override {
        return inner->BindToObject(ids, context, id, out);
    }
    HRESULT STDMETHODCALLTYPE BindToStorage(PCUIDLIST_RELATIVE ids, IBindCtx* context, REFIID id,
                                            void** out) override {
        return inner->BindToStorage(ids, context, id, out);
    }
    HRESULT STDMETHODCALLTYPE CompareIDs(LPARAM how, PCUIDLIST_RELATIVE a,
                                         PCUIDLIST_RELATIVE b) override {
        if (!a || !b) {
            comparedNull = true;
            return S_OK;
        }
        return inner->CompareIDs(how, a, b);
    }
    HRESULT STDMETHODCALLTYPE CreateViewObject(HWND window, REFIID id, void** out) override {
        return inner->CreateViewObject(window, id, out);
    }
    HRESULT STDMETHODCALLTYPE GetAttributesOf(UINT count, PCUITEMID_CHILD_ARRAY ids,
                                              SFGAOF* attributes) override {
        return inner->GetAttributesOf(count, ids, attributes);
    }
    HRESULT STDMETHODCALLTYPE GetUIObjectOf(HWND window, UINT count, PCUITEMID_CHILD_ARRAY ids,
                                            REFIID id, UINT* reserved, void** out) override {
        return inner->GetUIObjectOf(window, count, ids, id, reserved, out);
    }
    HRESULT STDMETHODCALLTYPE GetDisplayNameOf(PCUITEMID_CHILD ids, SHGDNF flags,
                                               STRRET* name) override {
        return inner->GetDisplayNameOf(ids, flags, name);
    }
    HRESULT STDMETHODCALLTYPE SetNameOf(HWND window, PCUITEMID_CHILD ids, LPCWSTR name,
                                        SHGDNF flags, PITEMID_CHILD* out) override {
        return inner->SetNameOf(window, ids, name, flags, out);
    }

    static bool comparedNull;

private:
    IShellFolder* inner;
    ULONG references = 1;
};
bool NullComparingFolder::comparedNull = false;

HRESULT BindNullComparing(IShellFolder* parent, PCUIDLIST_RELATIVE ids, IShellFolder** folder) {
    IShellFolder* real = nullptr;
    const HRESULT result =
        parent->BindToObject(ids, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&real));
    *folder = SUCCEEDED(result) && real ? new NullComparingFolder(real) : nullptr;
    return result;
}

TEST_F(FolderTreeTest, ACdDriveShowsItsAudioDiscFirstAndListsItsTracks) {
    const ZrExplorerDriveApi saved = ZrExplorerDrives;
    ZrExplorerDrives.driveType = EveryDriveIsCd;
    ZrExplorerDrives.getToc = ThreeTracks;
    ZrExplorerDrives.bindFolder = BindNullComparing;
    NullComparingFolder::comparedNull = false;
    const std::wstring root = scratch.substr(0, 3);
    HTREEITEM drive = tree.SelectPath(root.c_str(), false);
    ASSERT_NE(drive, nullptr);
    HTREEITEM cd = tree.FirstChild(drive);
    ASSERT_NE(cd, nullptr);
    EXPECT_EQ(tree.Caption(cd), L"::AudioCD::");
    EXPECT_FALSE(tree.HasChildrenFlag(cd));
    // The disc's titles know track 1 alone: track 3 is named by its path.
    const std::wstring titles = folders->root() + L"cdplayer.ini";
    WriteBytes(titles, "[ab12cd34]\r\nartist=The Band\r\n0=Opening\r\n");
    const std::wstring savedTitles = ZrCdTitleFilePath;
    wcscpy(ZrCdTitleFilePath, titles.c_str());
    const int before = TZrFileViewTestAccess::Started(view);
    tree.Select(cd);
    WaitListings(before + 1);
    wcscpy(ZrCdTitleFilePath, savedTitles.c_str());
    ASSERT_EQ(view.ItemCount(), 2);
    EXPECT_EQ(view.Item(0).name, L"::AB12CD34::0001");
    EXPECT_EQ(view.Item(1).name, L"::AB12CD34::0003");
    EXPECT_EQ(view.Item(1).path, root + L"::AudioCD::0003");
    EXPECT_FALSE(view.Item(0).enterable);
    EXPECT_EQ(TitleCell(0), L"Opening");
    EXPECT_EQ(view.Item(0).artist, L"The Band");
    EXPECT_EQ(TitleCell(1), L"[::AudioCD::0003]");
    EXPECT_EQ(view.Item(1).artist, L"");
    // A folder on the drive is found past the disc's node, which is no
    // child of the drive's folder.
    const std::wstring folder = scratch.substr(0, scratch.size() - 1);
    HTREEITEM node = tree.SelectPath(folder.c_str(), true);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(tree.GetNodePath(node), folder);
    EXPECT_EQ(tree.FirstChild(drive), cd);
    EXPECT_FALSE(NullComparingFolder::comparedNull);
    ZrExplorerDrives = saved;
}

DWORD WINAPI NoDrives() {
    return 0;
}

TEST_F(FolderTreeTest, FolderReportRebuildsTheDriveBranch) {
    // A watcher over no drive: the tree takes reports, posted here by hand.
    ZrDirWatchCalls.getLogicalDrives = NoDrives;
    tree.SetDirWatch(true);
    const std::wstring folder = scratch.substr(0, scratch.size() - 1);
    HTREEITEM node = tree.SelectPath(folder.c_str(), true);
    ASSERT_NE(node, nullptr);
    tree.Expand(node, true);
    WaitListings(TZrFileViewTestAccess::Started(view) + 1);
    const wchar_t drive = wchar_t(towupper(folder[0]));
    struct Step {
        const wchar_t* from;  // renamed from this, or made when null
        const wchar_t* to;
        std::vector<std::wstring> children;
    };
    const Step steps[] = {
        {nullptr, L"newdir", {L"list.m3u", L"nest3.tar", L"newdir", L"sheet.cue", L"sub"}},
        {L"newdir", L"renamed", {L"list.m3u", L"nest3.tar", L"renamed", L"sheet.cue", L"sub"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.to);
        if (step.from)
            ASSERT_TRUE(MoveFileW((scratch + step.from).c_str(), (scratch + step.to).c_str()));
        else
            ASSERT_TRUE(CreateDirectoryW((scratch + step.to).c_str(), nullptr));
        const int listed = TZrFileViewTestAccess::Started(view);
        ASSERT_TRUE(PostMessageW(tree.Handle(), ZrMsgFolderChanged, 0, LPARAM(drive)));
        Settle(600);
        node = tree.SelectPath(folder.c_str(), false);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(Children(node), step.children);
        EXPECT_TRUE(tree.Expanded(node));
        // The selection stays, and is not listed again.
        EXPECT_EQ(tree.GetSelectedPath(), folder);
        EXPECT_EQ(TZrFileViewTestAccess::Started(view), listed);
    }
}

TEST_F(FolderTreeTest, ARebuildKeepsTheSelectedFolderOpenOrClosed) {
    const std::wstring folder = scratch.substr(0, scratch.size() - 1);
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open);
        HTREEITEM node = tree.SelectPath(folder.c_str(), true);
        ASSERT_NE(node, nullptr);
        tree.Expand(node, open);
        tree.Rebuild();
        EXPECT_EQ(tree.GetSelectedPath(), folder);
        EXPECT_EQ(tree.Expanded(tree.Selected()), open);
    }
}

// A folder the shell cannot bind (a dead drive, a folder gone unreadable).
std::wstring unreadable;
HRESULT BindUnlessUnreadable(IShellFolder* parent, PCUIDLIST_RELATIVE ids, IShellFolder** folder) {
    *folder = nullptr;
    STRRET name = {};
    wchar_t* path = nullptr;
    if (SUCCEEDED(parent->GetDisplayNameOf(ids, SHGDN_FORPARSING, &name)) &&
        SUCCEEDED(StrRetToStrW(&name, ids, &path))) {
        const bool locked = lstrcmpiW(path, unreadable.c_str()) == 0;
        CoTaskMemFree(path);
        if (locked)
            return E_ACCESSDENIED;
    }
    return parent->BindToObject(ids, nullptr, IID_IShellFolder, reinterpret_cast<void**>(folder));
}

// The point of a node's expand button, as the mouse finds it.
LPARAM ExpandButtonOf(TTreeView& tree, HTREEITEM node) {
    RECT caption = {};
    TreeView_GetItemRect(tree.Handle(), node, &caption, TRUE);
    const int y = (caption.top + caption.bottom) / 2;
    for (int x = 0; x < caption.left; ++x) {
        TVHITTESTINFO hit = {};
        hit.pt = {x, y};
        if (TreeView_HitTest(tree.Handle(), &hit) == node && (hit.flags & TVHT_ONITEMBUTTON))
            return MAKELPARAM(x, y);
    }
    return MAKELPARAM(-1, -1);
}

TEST_F(FolderTreeTest, AFolderThatCannotBeReadKeepsTheListedOneAndIsTriedAgain) {
    ZrCreateFolders((scratch + L"locked\\inner").c_str(), true);
    unreadable = scratch + L"locked";
    const ZrExplorerDriveApi saved = ZrExplorerDrives;
    ZrExplorerDrives.bindFolder = BindUnlessUnreadable;
    form.Show();
    const std::wstring folder = scratch.substr(0, scratch.size() - 1);
    HTREEITEM listed = tree.SelectPath(folder.c_str(), true);
    ASSERT_NE(listed, nullptr);
    tree.Expand(listed, true);
    WaitListings(TZrFileViewTestAccess::Started(view) + 1);
    HTREEITEM locked = tree.SelectPath(unreadable.c_str(), false);
    ASSERT_NE(locked, nullptr);
    ASSERT_EQ(tree.GetNodePath(locked), unreadable);
    for (const bool readable : {false, true}) {
        SCOPED_TRACE(readable);
        if (readable)
            unreadable.clear();
        const LPARAM button = ExpandButtonOf(tree, locked);
        ASSERT_NE(button, MAKELPARAM(-1, -1));
        SendMessageW(tree.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, button);
        SendMessageW(tree.Handle(), WM_LBUTTONUP, 0, button);
        Settle(50);
        // Unread, the node keeps its button and the listed folder stays selected.
        EXPECT_EQ(tree.Selected(), listed);
        EXPECT_TRUE(tree.HasChildrenFlag(locked));
        EXPECT_EQ(tree.Expanded(locked), readable);
        EXPECT_EQ(Children(locked),
                  readable ? std::vector<std::wstring>{L"inner"} : std::vector<std::wstring>{});
    }
    ZrExplorerDrives = saved;
}

TEST_F(FolderTreeTest, AListGoneBeforeItsTreeIsForgottenByIt) {
    auto* list = new TZrFileView;
    TWindowArgs args;
    args.parent = &form;
    ASSERT_TRUE(list->Create(args));
    tree.SetFileView(list);
    ASSERT_EQ(tree.FileView(), list);
    delete list;
    EXPECT_EQ(tree.FileView(), nullptr);
    // The tree goes on without a list.
    EXPECT_NE(tree.SelectPath(scratch.c_str(), true), nullptr);
    tree.SetFileView(&view);
}

TEST_F(FolderTreeTest, FolderReportKeepsTheTopNodeOnTop) {
    ZrDirWatchCalls.getLogicalDrives = NoDrives;
    tree.SetDirWatch(true);
    const std::wstring many = scratch + L"many";
    for (int i = 0; i < 40; ++i)
        ZrCreateFolders((many + L"\\f" + std::to_wstring(10 + i)).c_str(), true);
    form.Show();
    HTREEITEM node = tree.SelectPath(many.c_str(), true);
    ASSERT_NE(node, nullptr);
    tree.Expand(node, true);
    WaitListings(TZrFileViewTestAccess::Started(view) + 1);
    // A node of the rebuilt branch on top, with the selection far above it.
    const std::wstring top = many + L"\\f30";
    TreeView_SelectSetFirstVisible(tree.Handle(), tree.SelectPath(top.c_str(), false));
    ASSERT_EQ(tree.GetNodePath(TreeView_GetFirstVisible(tree.Handle())), top);
    const wchar_t drive = wchar_t(towupper(many[0]));
    ASSERT_TRUE(PostMessageW(tree.Handle(), ZrMsgFolderChanged, 0, LPARAM(drive)));
    Settle(600);
    EXPECT_EQ(tree.GetNodePath(TreeView_GetFirstVisible(tree.Handle())), top);
    EXPECT_EQ(tree.GetSelectedPath(), many);
}

// The binds a report of the watcher asks of the shell, counted by the levels
// each one walks (a list bound from the desktop walks every level of it).
int levelsBound = 0;
HRESULT BindCountingLevels(IShellFolder* parent, PCUIDLIST_RELATIVE ids, IShellFolder** folder) {
    for (PCUIDLIST_RELATIVE item = ids; !ILIsEmpty(item); item = ILNext(item))
        ++levelsBound;
    *folder = nullptr;
    return parent->BindToObject(ids, nullptr, IID_IShellFolder, reinterpret_cast<void**>(folder));
}

// A report on the drive while the tree shows a folder 80 levels deep binds
// each level of the way once: bound from the desktop at each level, the
// levels walked grew with the cube of the depth and the window froze for
// half a minute per report. The selection stays, or falls back to the
// deepest folder left when the last levels went.
TEST_F(FolderTreeTest, AReportOnADeepFolderBindsEachLevelOnce) {
    ZrDirWatchCalls.getLogicalDrives = NoDrives;
    tree.SetDirWatch(true);
    constexpr int Depth = 80;
    std::vector<std::wstring> levels;  // levels[i]: the folder i + 1 levels below deep
    std::wstring path = scratch + L"deep";
    for (int i = 0; i < Depth; ++i)
        levels.push_back(path += L"\\d");
    ASSERT_TRUE(ZrCreateFolders(levels.back().c_str(), true)) << levels.back().size();
    PIDLIST_ABSOLUTE deepest = nullptr;
    ASSERT_EQ(SHParseDisplayName(levels.back().c_str(), nullptr, &deepest, 0, nullptr), S_OK);
    int shellDepth = 0;
    for (PCUIDLIST_RELATIVE item = deepest; !ILIsEmpty(item); item = ILNext(item))
        ++shellDepth;
    CoTaskMemFree(deepest);
    form.Show();
    ASSERT_NE(tree.SelectPath(levels.back().c_str(), true), nullptr);
    WaitListings(TZrFileViewTestAccess::Started(view) + 1);
    const ZrExplorerDriveApi savedDrives = ZrExplorerDrives;
    ZrExplorerDrives.bindFolder = BindCountingLevels;
    const struct {
        const char* name;
        int removed;  // levels taken away at the bottom before the report
    } cases[] = {{"nothing changed", 0}, {"the last ten levels gone", 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < c.removed; ++i)
            ASSERT_TRUE(RemoveDirectoryW(levels[size_t(Depth - 1 - i)].c_str()));
        const std::wstring kept = levels[size_t(Depth - 1 - c.removed)];
        levelsBound = 0;
        SendMessageW(tree.Handle(), ZrMsgFolderChanged, 0, LPARAM(towupper(scratch[0])));
        EXPECT_LE(levelsBound, 4 * shellDepth);
        EXPECT_EQ(tree.GetSelectedPath(), kept);
        HTREEITEM node = tree.Selected();
        ASSERT_NE(node, nullptr);
        for (HTREEITEM above = tree.ParentOf(node); above; above = tree.ParentOf(above))
            EXPECT_TRUE(tree.Expanded(above));
        Settle(100);
    }
    ZrExplorerDrives = savedDrives;
}

}  // namespace

namespace {

using DetachedExplorerTest = FileViewTest;

TEST_F(DetachedExplorerTest, TheFirstOpenListsTheDesktopWithItsShellItemsFirstGoingUp) {
    TFrmMIDIExplore* window = new TFrmMIDIExplore(nullptr);
    ASSERT_TRUE(window->Create());
    TZrFileView& list = window->List();
    EXPECT_TRUE(
        PumpUntil([&] { return TZrFileViewTestAccess::Finished(list) >= 1 && !list.IsListing(); }));
    ASSERT_GT(list.ItemCount(), 0);
    bool shellItem = false;
    for (int i = 0; i < list.ItemCount(); ++i)
        shellItem = shellItem || list.Item(i).shellItem;
    if (shellItem && list.ItemCount() > 1) {
        // Shell items lead going up and close the list going down.
        list.SetSortColumn(0x10000);
        EXPECT_TRUE(list.Item(0).shellItem);
        list.SetSortColumn(int32_t(0xFFFF0000));
        EXPECT_TRUE(list.Item(list.ItemCount() - 1).shellItem);
    }
    window->Close();
    Settle(100);
}

// A stored folder of a form the shell's own parse must never see (its
// parse of "/abc" reads a null pointer under Wine) opens the detached
// explorer without it: the window comes up, its tree built, the name given
// to no parse and nothing of it selected.
TEST_F(DetachedExplorerTest, AStoredFolderOfAForeignFormIsNeverParsed) {
    const wchar_t* const stored[] = {
        L"/abc", L"/mx:", L"/mx:/abc", L"Z:/tmp", L"\\\\?\\", L"\\\\.\\pipe\\orvan", L"\\\\.\\NUL"};
    for (const wchar_t* folder : stored) {
        SCOPED_TRACE(testing::Message() << folder);
        ZrExplorerOptions options;
        options.LoadSave(true);
        wcsncpy(options.Path2, folder, 259);
        options.LoadSave(false);
        TFrmMIDIExplore* window = new TFrmMIDIExplore(nullptr);
        ASSERT_TRUE(window->Create());
        window->Show();
        Settle(100);
        EXPECT_GT(window->Tree().Count(), 0);
        EXPECT_NE(window->Tree().GetSelectedPath(), folder);
        window->Close();
        Settle(100);
    }
}

// Folders another program makes and removes beside the one the detached
// explorer shows, reported by its folder watcher, move neither its folder
// nor its listing, and its next open shows that folder again.
TEST_F(DetachedExplorerTest, FoldersMadeOrRemovedBesideTheShownOneMoveNothing) {
    const std::wstring shown = scratch + L"shown";
    ZrCreateFolders(shown.c_str(), true);
    WriteBytes(shown + L"\\a.tdec", TdecBytes);
    // A first open: no folder kept from an earlier run.
    ZrExplorerOptions options;
    options.LoadSave(true);
    options.Path2[0] = 0;
    options.LoadSave(false);
    // A watcher over no drive: its reports are posted here as it posts them.
    const ZrDirWatchApi savedWatch = ZrDirWatchCalls;
    ZrDirWatchCalls.getLogicalDrives = NoDrives;
    TFrmMIDIExplore* window = new TFrmMIDIExplore(nullptr);
    ASSERT_TRUE(window->Create(shown));
    window->Tree().SetDirWatch(true);
    window->Show();
    auto listedOnce = [&](TFrmMIDIExplore* at) {
        TZrFileView& list = at->List();
        return PumpUntil(
            [&] { return TZrFileViewTestAccess::Finished(list) >= 1 && !list.IsListing(); });
    };
    ASSERT_TRUE(listedOnce(window));
    const int listings = TZrFileViewTestAccess::Started(window->List());
    struct Step {
        bool make;
        const wchar_t* name;
    };
    const Step steps[] = {{true, L"beside"}, {true, L"zzz"}, {true, L"aaa"}, {false, L"beside"}};
    const wchar_t drive = wchar_t(towupper(shown[0]));
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << (step.make ? "made " : "removed ") << step.name);
        const std::wstring other = scratch + step.name;
        ASSERT_TRUE(step.make ? CreateDirectoryW(other.c_str(), nullptr)
                              : RemoveDirectoryW(other.c_str()));
        ASSERT_TRUE(PostMessageW(window->Tree().Handle(), ZrMsgFolderChanged, 0, LPARAM(drive)));
        Settle(600);
        EXPECT_EQ(window->Tree().GetSelectedPath(), shown);
        EXPECT_EQ(window->Tree().GetCurrentPath(), shown);
        ASSERT_EQ(window->List().ItemCount(), 1);
        EXPECT_EQ(window->List().Item(0).name, L"a.tdec");
        EXPECT_EQ(TZrFileViewTestAccess::Started(window->List()), listings);
    }
    window->Close();
    Settle(200);
    ZrDirWatchCalls = savedWatch;

    window = new TFrmMIDIExplore(nullptr);
    ASSERT_TRUE(window->Create());
    EXPECT_EQ(window->Tree().GetSelectedPath(), shown);
    ASSERT_TRUE(listedOnce(window));
    EXPECT_EQ(window->List().ItemCount(), 1);
    window->Close();
    Settle(100);
}

TEST_F(DetachedExplorerTest, RemembersItsFolderPaneWidthAndPlace) {
    const std::wstring archive = scratch + L"nest3.tar";
    TFrmMIDIExplore* window = new TFrmMIDIExplore(nullptr);
    ASSERT_TRUE(window->Create());
    // Japanese headers in a face that has them, as the main window's look gives.
    window->List().SetFont(JapaneseFace().c_str(), 9, clWindowText, clWindow, clHighlightText,
                           clHighlight);
    TZrFileView& list = window->List();
    ASSERT_NE(window->Tree().SelectPath(archive.c_str(), true), nullptr);
    EXPECT_TRUE(
        PumpUntil([&] { return TZrFileViewTestAccess::Finished(list) >= 1 && !list.IsListing(); }));
    EXPECT_EQ(list.ItemCount(), 2);
    window->SetBounds(40, 50, 700, 420);
    window->Tree().SetBounds(0, 0, 180, 300);
    window->Show();
    Settle(200);
    EXPECT_TRUE(ZrSaveWindowPng(window->Handle(),
                                (ArtifactsFolder() + L"\\explorer_detached_window.png").c_str()));
    const int treeWidth = window->Tree().Width();
    bool freed = false;
    window->OnFreed = [&] { freed = true; };
    window->Close();
    Settle(200);  // the window frees itself from the loop and saves its settings
    EXPECT_TRUE(freed);

    window = new TFrmMIDIExplore(nullptr);
    ASSERT_TRUE(window->Create());
    EXPECT_EQ(window->Tree().GetSelectedPath(), archive);
    EXPECT_EQ(window->Tree().Width(), treeWidth);
    const RECT place = window->BoundsRect();
    EXPECT_EQ(place.left, 40);
    EXPECT_EQ(place.top, 50);
    EXPECT_EQ(place.right - place.left, 700);
    EXPECT_EQ(place.bottom - place.top, 420);
    window->Close();
    Settle(100);
}

}  // namespace

namespace {

// The favourites list beside the tree it takes its drops from.
class FavouritesTest : public FolderTreeTest {
protected:
    void SetUp() override {
        FolderTreeTest::SetUp();
        TWindowArgs args;
        args.parent = &form;
        args.align = alBottom;
        args.height = 80;
        ASSERT_TRUE(favourites.Create(args));
        favourites.SetFolderView(&tree);
        file = folders->settings() + L"favorites.txt";
    }
    void WriteUtf16(const std::wstring& text) {
        std::string bytes = "\xFF\xFE";
        bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
        WriteBytes(file, bytes);
    }
    std::vector<std::pair<std::wstring, std::wstring>> Entries(const TZrFavView& list) {
        std::vector<std::pair<std::wstring, std::wstring>> out;
        for (int i = 0; i < list.Count(); ++i)
            out.push_back({list.At(i).name, list.At(i).path});
        return out;
    }
    TZrFavView favourites;
    std::wstring file;
};

TEST_F(FavouritesTest, FileReadsPastABlankLineAndWritesBack) {
    std::wstring upper = scratch + L"SUB";
    std::transform(upper.begin(), upper.end(), upper.begin(), towupper);
    WriteUtf16(L"Songs|" + scratch + L"sub\r\n" + scratch + L"nest3.tar\r\n \t \r\n" + upper +
               L"\r\nLists|" + scratch + L"list.m3u\r\nEmpty|\r\n");
    favourites.LoadFile(file.c_str());
    const std::vector<std::pair<std::wstring, std::wstring>> expected = {
        {L"Songs", scratch + L"sub"},
        {L"nest3.tar", scratch + L"nest3.tar"},  // the shell's name, written back
        {L"Lists", scratch + L"list.m3u"}};
    EXPECT_EQ(Entries(favourites), expected);  // the entry after the blank line is kept

    ASSERT_TRUE(favourites.SaveFile(file.c_str()));
    const std::string bytes = ReadBytes(file);
    const std::wstring first = L"Songs|" + scratch + L"sub\r\n";
    ASSERT_GE(bytes.size(), 2 + first.size() * 2);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(bytes.substr(2, first.size() * 2),
              std::string(reinterpret_cast<const char*>(first.data()), first.size() * 2));
    TZrFavView again;
    TWindowArgs args;
    args.parent = &form;
    ASSERT_TRUE(again.Create(args));
    again.LoadFile(file.c_str());
    EXPECT_EQ(Entries(again), Entries(favourites));
}

// Favourites whose paths are no folder of the computer, from a file another
// program may have written: they are kept and shown by their path's last
// name (a folder that is gone without the separator it ended with), and
// Enter on one leaves the tree where it was. The shell was asked to parse
// each, which crashed the player for a path beginning with "/" (Wine).
TEST_F(FavouritesTest, FavouritesThatAreNoFoldersAreShownAndOpenNothing) {
    const std::wstring folder = scratch.substr(0, scratch.size() - 1);
    WriteUtf16(L"/abc\r\nNamed|/mx:\r\n\\\\?\\Z:\\x\r\na:b\r\n" + scratch + L"Gone\\\r\n" +
               scratch + L"sub\r\n");
    favourites.LoadFile(file.c_str());
    form.Show();
    Settle(100);
    ASSERT_EQ(favourites.Count(), 6);
    const std::vector<std::wstring> shown = {L"/abc", L"Named", L"x", L"a:b", L"Gone"};
    tree.SelectPath(folder.c_str(), true);
    for (int row = 0; row < int(shown.size()); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(favourites.At(row).name, shown[size_t(row)]);
        wchar_t text[64] = {};
        ListView_GetItemText(favourites.Handle(), row, 0, text, 64);
        EXPECT_EQ(std::wstring(text), shown[size_t(row)]);
        favourites.SelectAll(false);
        favourites.SetSelected(row, true);
        favourites.SetFocus();
        PressKey(favourites, VK_RETURN);
        Settle(50);
        EXPECT_EQ(tree.GetSelectedPath(), folder);
    }
    // A favourite that is there still opens.
    favourites.SelectAll(false);
    favourites.SetSelected(5, true);
    PressKey(favourites, VK_RETURN);
    EXPECT_EQ(tree.GetSelectedPath(), scratch + L"sub");
}

// A written line holds at most 324 units: only an entry with the longest
// name and path loses its LF, and the file still reads back whole.
TEST_F(FavouritesTest, TheLongestEntryEndsWithCrAloneAndReadsBack) {
    // A path of that many characters, told apart by its last one.
    auto path = [](size_t length, wchar_t last) {
        return L"C:\\" + std::wstring(length - 4, L'p') + last;
    };
    const std::wstring longestName(63, L'\u540D');
    const struct {
        std::wstring name, path;
        const wchar_t* end;
    } rows[] = {
        {longestName, path(259, L'a'), L"\r"},
        {longestName.substr(1), path(259, L'b'), L"\r\n"},
        {longestName, path(258, L'c'), L"\r\n"},
    };
    for (const auto& row : rows)
        favourites.AddFavorite(row.path.c_str(), row.name.c_str(), false);
    ASSERT_EQ(favourites.Count(), 3);
    ASSERT_TRUE(favourites.SaveFile(file.c_str()));
    const std::string bytes = ReadBytes(file);
    ASSERT_GE(bytes.size(), 2u);
    std::wstring written((bytes.size() - 2) / 2, L'\0');
    memcpy(&written[0], bytes.data() + 2, written.size() * 2);
    size_t at = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name.size() + row.path.size());
        const std::wstring line =
            (row.name.empty() ? row.path : row.name + L"|" + row.path) + row.end;
        EXPECT_EQ(written.substr(at, line.size()), line);
        at += line.size();
    }
    EXPECT_EQ(at, written.size());
    TZrFavView again;
    TWindowArgs args;
    args.parent = &form;
    ASSERT_TRUE(again.Create(args));
    again.LoadFile(file.c_str());
    EXPECT_EQ(Entries(again), Entries(favourites));
}

TEST_F(FavouritesTest, AFavouriteAddedWithoutANameTakesTheShellsNameAndIcon) {
    const int index = favourites.AddFavorite((scratch + L"sub").c_str(), L"", false);
    SHFILEINFOW shell = {};
    PIDLIST_ABSOLUTE ids = ILCreateFromPathW((scratch + L"sub").c_str());
    ASSERT_NE(ids, nullptr);
    ASSERT_TRUE(
        SHGetFileInfoW(reinterpret_cast<const wchar_t*>(ids), 0, &shell, sizeof(shell),
                       SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_DISPLAYNAME));
    ILFree(ids);
    EXPECT_EQ(favourites.At(index).name, shell.szDisplayName);
    EXPECT_EQ(favourites.At(index).icon, shell.iIcon);
    LVITEMW item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = index;
    ASSERT_TRUE(ListView_GetItem(favourites.Handle(), &item));
    EXPECT_EQ(item.iImage, shell.iIcon);
    EXPECT_EQ(ListView_GetImageList(favourites.Handle(), LVSIL_SMALL), ZrSystemSmallImages());
}

// The mouse's input at a point of the screen (a move, a button), given and
// not waited for.
void GiveMouse(POINT point, DWORD flags) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dx = MulDiv(point.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = MulDiv(point.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof(input));
}

// The pointer brought to a point of the screen as the mouse moves it.
void MouseAt(POINT point) {
    GiveMouse(point, MOUSEEVENTF_MOVE);
    Settle(100);
}

// The pixels of a client rectangle of a window as the screen shows them.
std::vector<uint32_t> PixelsOf(HWND window, RECT area) {
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&area), 2);
    TBitmap shot;
    std::vector<uint32_t> pixels;
    if (!ZrCaptureScreen(area, &shot))
        return pixels;
    for (int y = 0; y < shot.Height(); ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(shot.ScanLine(y));
        pixels.insert(pixels.end(), row, row + shot.Width());
    }
    return pixels;
}

// The folder tree lights the row under the mouse and no other, as the
// shell's tree does; the three views wear the shell's look.
TEST_F(FavouritesTest, TheTreeLightsTheRowUnderTheMouse) {
    const std::wstring folder = scratch + L"\u66F2\u96C6";                     // 曲集
    for (const wchar_t* name : {L"\u6F14\u594F", L"\u6B4C", L"\u7DF4\u7FD2"})  // 演奏 歌 練習
        ZrCreateFolders((folder + L"\\" + name).c_str(), true);
    WriteBytes(folder + L"\\\u6B4C\\a.m3u", "song.tdec\r\n");
    const std::wstring face = JapaneseFace();
    view.SetFont(face.c_str(), 9, clWindowText, clWindow, clHighlightText, clHighlight);
    tree.SetFont(face.c_str(), 9, clWindowText, clWindow, clHighlightText, clHighlight);
    favourites.SetFont(face.c_str(), 9, clWindowText, clWindow, clHighlightText, clHighlight);
    favourites.AddFavorite(folder.c_str(), L"\u304A\u6C17\u306B\u5165\u308A", false);
    form.Show();
    SetForegroundWindow(form.Handle());
    HTREEITEM node = tree.SelectPath(folder.c_str(), true);
    ASSERT_NE(node, nullptr);
    tree.Expand(node, true);
    WaitListings(TZrFileViewTestAccess::Started(view) + 1);
    std::vector<HTREEITEM> children;
    for (HTREEITEM child = tree.FirstChild(node); child; child = tree.NextSibling(child))
        children.push_back(child);
    ASSERT_EQ(children.size(), 3u);
    // The expand buttons as the folders' answers leave them (only the one
    // with a list keeps its own), drawn before the rows are compared.
    EXPECT_TRUE(PumpUntil(
        [&] {
            int buttons = 0;
            for (HTREEITEM child : children)
                buttons += tree.HasChildrenFlag(child) ? 1 : 0;
            return buttons == 1;
        },
        5000));
    UpdateWindow(tree.Handle());
    auto rowOf = [&](HTREEITEM item) {
        RECT row = {};
        TreeView_GetItemRect(tree.Handle(), item, &row, FALSE);
        return row;
    };
    // Away from the window, then over each child row in turn.
    RECT place = {};
    GetWindowRect(form.Handle(), &place);
    MouseAt({place.right + 40, place.bottom + 40});
    std::vector<std::vector<uint32_t>> resting;
    for (HTREEITEM child : children)
        resting.push_back(PixelsOf(tree.Handle(), rowOf(child)));
    for (size_t lit = 0; lit < children.size(); ++lit) {
        SCOPED_TRACE(lit);
        const RECT row = rowOf(children[lit]);
        POINT at = {row.left + 60, (row.top + row.bottom) / 2};
        ClientToScreen(tree.Handle(), &at);
        MouseAt(at);
        for (size_t other = 0; other < children.size(); ++other)
            EXPECT_EQ(PixelsOf(tree.Handle(), rowOf(children[other])) != resting[other],
                      other == lit)
                << other;
        if (lit == 1)
            EXPECT_TRUE(ZrSaveWindowPng(
                form.Handle(), (ArtifactsFolder() + L"\\explorer_hot_tracking.png").c_str()));
    }
    MouseAt({place.right + 40, place.bottom + 40});
}

// A wheel notch over the tree moves its rows under a pointer that stays
// where it is: the row lit is the one under the pointer after the scroll,
// and no row the scroll carried away stays lit.
TEST_F(FolderTreeTest, AWheelNotchLightsTheRowNowUnderThePointer) {
    const std::wstring folder = scratch + L"\u66F2\u96C6";  // 曲集
    for (int i = 0; i < 60; ++i)
        ZrCreateFolders((folder + L"\\" + std::to_wstring(100 + i)).c_str(), true);
    form.Show();
    SetForegroundWindow(form.Handle());
    HTREEITEM node = tree.SelectPath(folder.c_str(), true);
    ASSERT_NE(node, nullptr);
    tree.Expand(node, true);
    WaitListings(TZrFileViewTestAccess::Started(view) + 1);
    TreeView_EnsureVisible(tree.Handle(), node);
    SendMessageW(tree.Handle(), WM_VSCROLL, SB_TOP, 0);
    Settle(100);
    RECT client = {};
    GetClientRect(tree.Handle(), &client);
    // The rows as the screen shows them.
    auto rowsSeen = [&] {
        RECT column = client;
        column.right = std::min<LONG>(column.right, 200);
        return PixelsOf(tree.Handle(), column);
    };
    POINT at = {60, client.bottom / 2};
    ClientToScreen(tree.Handle(), &at);
    RECT place = {};
    GetWindowRect(form.Handle(), &place);
    MouseAt(at);
    const HTREEITEM topBefore = TreeView_GetFirstVisible(tree.Handle());
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.mouseData = static_cast<DWORD>(-WHEEL_DELTA);
    input.mi.dwFlags = MOUSEEVENTF_WHEEL;
    SendInput(1, &input, sizeof(input));
    Settle(300);
    ASSERT_NE(TreeView_GetFirstVisible(tree.Handle()), topBefore);
    const std::vector<uint32_t> afterWheel = rowsSeen();
    // The pointer nudged and put back: the tree lights what is under it.
    MouseAt({at.x + 1, at.y});
    MouseAt(at);
    InvalidateRect(tree.Handle(), nullptr, TRUE);
    UpdateWindow(tree.Handle());
    Settle(100);
    EXPECT_TRUE(afterWheel == rowsSeen());
    MouseAt({place.right + 40, place.bottom + 40});
}

// A second program that asks the tree's window to answer, again and again,
// until stopped: the asks left unanswered for a second, and those the window
// answered while during() held.
class SecondProgramAsking {
public:
    SecondProgramAsking(TZrFolderView& tree, std::function<bool()> during)
        : tree(tree), handle(tree.Handle()) {
        tree.OnMessage = [this, during](UINT message, WPARAM, LPARAM, LRESULT*) {
            if (message == WM_NULL && during())
                ++answeredWhile;
            return false;
        };
        asker = std::thread([this] {
            while (asking) {
                DWORD_PTR answer = 0;
                // Not counted once the test stops pumping to end this thread.
                if (!SendMessageTimeoutW(handle, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &answer) &&
                    asking)
                    ++unanswered;
                Sleep(5);
            }
        });
    }
    ~SecondProgramAsking() { Stop(); }
    SecondProgramAsking(const SecondProgramAsking&) = delete;
    SecondProgramAsking& operator=(const SecondProgramAsking&) = delete;
    void Stop() {
        asking = false;
        if (asker.joinable())
            asker.join();
        tree.OnMessage = nullptr;
    }
    int Unanswered() const { return unanswered; }
    int AnsweredWhile() const { return answeredWhile; }

private:
    TZrFolderView& tree;
    const HWND handle;
    std::atomic<bool> asking{true};
    std::atomic<int> unanswered{0};
    int answeredWhile = 0;
    std::thread asker;
};

// A folder of a few thousand folders opened with a click on its expand
// button is filled in pieces: the window answers a second program all the
// while, also before the node is whole, and the node opens at the end with
// every child in the folder's order. The folder selected by its path is
// filled the same way, and the tree's window goes at once during the fill.
TEST_F(FolderTreeTest, AFolderOfThousandsOfFoldersOpensWhileTheWindowAnswers) {
    constexpr int Count = 2000;
    const std::wstring parent = scratch + L"many";
    ZrCreateFolders(parent.c_str(), true);
    std::vector<std::wstring> names;
    for (int i = 0; i < Count; ++i) {
        names.push_back(L"f" + std::to_wstring(10000 + i));
        ASSERT_TRUE(CreateDirectoryW((parent + L"\\" + names.back()).c_str(), nullptr));
    }
    form.Show();
    SetForegroundWindow(form.Handle());
    HTREEITEM top = tree.SelectPath(scratch.substr(0, scratch.size() - 1).c_str(), true);
    ASSERT_NE(top, nullptr);
    tree.Expand(top, true);
    WaitListings(TZrFileViewTestAccess::Started(view) + 1);
    HTREEITEM node = nullptr;
    for (HTREEITEM child = tree.FirstChild(top); child; child = tree.NextSibling(child))
        if (tree.Caption(child) == L"many")
            node = child;
    ASSERT_NE(node, nullptr);
    TreeView_SelectSetFirstVisible(tree.Handle(), node);
    Settle(100);
    auto childCount = [&] {
        int count = 0;
        for (HTREEITEM child = tree.FirstChild(node); child; child = tree.NextSibling(child))
            ++count;
        return count;
    };
    SecondProgramAsking asking(tree, [&] { return tree.IsFilling() && !tree.Expanded(node); });
    const LPARAM button = ExpandButtonOf(tree, node);
    POINT at = {short(LOWORD(button)), short(HIWORD(button))};
    ClientToScreen(tree.Handle(), &at);
    GiveMouse(at, MOUSEEVENTF_MOVE);
    GiveMouse(at, MOUSEEVENTF_LEFTDOWN);
    GiveMouse(at, MOUSEEVENTF_LEFTUP);
    EXPECT_TRUE(PumpUntil([&] { return tree.Expanded(node) && !tree.IsFilling(); }, 60000));
    asking.Stop();
    EXPECT_EQ(asking.Unanswered(), 0);
    EXPECT_GT(asking.AnsweredWhile(), 0);
    ASSERT_EQ(childCount(), Count);
    int place = 0;
    for (HTREEITEM child = tree.FirstChild(node); child; child = tree.NextSibling(child), ++place)
        if (tree.Caption(child) != names[size_t(place)]) {
            ADD_FAILURE() << "row " << place << ": " << testing::Message() << tree.Caption(child);
            break;
        }

    // A find (F3) given while the folder's children still come looks through
    // them all.
    tree.Clear();
    ASSERT_NE(tree.SelectPath(parent.c_str(), true), nullptr);
    EXPECT_TRUE(tree.IsFilling());
    EXPECT_TRUE(tree.FindNext(names.back().c_str()));
    EXPECT_EQ(tree.GetSelectedPath(), parent + L"\\" + names.back());
    EXPECT_FALSE(tree.IsFilling());

    // Opened by its path (as a stored folder is at start): selected at once,
    // filled in pieces; the window goes during the fill.
    tree.Clear();
    ASSERT_NE(tree.SelectPath(parent.c_str(), true), nullptr);
    EXPECT_EQ(tree.GetSelectedPath(), parent);
    EXPECT_TRUE(tree.IsFilling());
    Settle(50);
    DestroyWindow(tree.Handle());
    EXPECT_FALSE(tree.IsFilling());
    Settle(100);
}

// A folder report on the drive, or a volume's arrival, while a folder of
// thousands of folders is open: it is read again in pieces while the window
// answers, and opens again with the selection in it or on it, which is not
// listed again.
TEST_F(FolderTreeTest, AnOpenFolderOfThousandsOfFoldersIsReadAgainWhileTheWindowAnswers) {
    constexpr int Count = 2000;
    const std::wstring parent = scratch + L"many";
    ZrCreateFolders(parent.c_str(), true);
    for (int i = 0; i < Count; ++i)
        ASSERT_TRUE(
            CreateDirectoryW((parent + L"\\f" + std::to_wstring(10000 + i)).c_str(), nullptr));
    // A watcher over no drive: the tree takes reports, posted here by hand.
    ZrDirWatchCalls.getLogicalDrives = NoDrives;
    tree.SetDirWatch(true);
    form.Show();
    const wchar_t drive = wchar_t(towupper(parent[0]));
    const struct {
        const char* name;
        std::wstring selected;  // in the big folder, or the big folder itself (open)
        bool report;            // a report on the drive, else a volume that came
    } cases[] = {
        {"report, selection in it", parent + L"\\f10500", true},
        {"volume, it selected and open", parent, false},
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HTREEITEM selected = tree.SelectPath(c.selected.c_str(), true);
        ASSERT_NE(selected, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return !tree.IsFilling(); }, 60000));
        HTREEITEM big = tree.SelectPath(parent.c_str(), false);
        ASSERT_NE(big, nullptr);
        tree.Expand(big, true);
        ASSERT_TRUE(PumpUntil([&] { return tree.Expanded(big) && !tree.IsFilling(); }, 60000));
        Settle(100);
        // A folder comes meanwhile: the new tree shows it.
        ASSERT_TRUE(CreateDirectoryW((parent + L"\\g" + std::to_wstring(made++)).c_str(), nullptr));
        const int listed = TZrFileViewTestAccess::Started(view);
        SecondProgramAsking asking(tree, [&] { return tree.IsFilling(); });
        if (c.report) {
            ASSERT_TRUE(PostMessageW(tree.Handle(), ZrMsgFolderChanged, 0, LPARAM(drive)));
        } else {
            DEV_BROADCAST_VOLUME volume = {};
            volume.dbcv_size = sizeof(volume);
            volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
            volume.dbcv_unitmask = 1u << 7;
            tree.OnDeviceChange(DBT_DEVICEARRIVAL, LPARAM(&volume));
        }
        Settle(50);
        EXPECT_TRUE(PumpUntil(
            [&] {
                HTREEITEM at = tree.IsFilling() ? nullptr : tree.SelectPath(parent.c_str(), false);
                return at && tree.Expanded(at);
            },
            60000));
        asking.Stop();
        EXPECT_EQ(asking.Unanswered(), 0);
        EXPECT_GT(asking.AnsweredWhile(), 0);
        big = tree.SelectPath(parent.c_str(), false);
        ASSERT_NE(big, nullptr);
        EXPECT_EQ(Children(big).size(), size_t(Count + made));
        EXPECT_EQ(tree.GetSelectedPath(), c.selected);
        if (c.report)  // a volume's arrival lists the selection again
            EXPECT_EQ(TZrFileViewTestAccess::Started(view), listed);
        else
            EXPECT_EQ(TZrFileViewTestAccess::Started(view), listed + 1);
    }
}

TEST_F(FavouritesTest, TypedNamesAndDropsFromTheTreeAndWithinTheList) {
    for (const wchar_t* name : {L"a.m3u", L"b.m3u", L"c.m3u"})
        favourites.AddFavorite((scratch + name).c_str(), name, false);
    const struct {
        const wchar_t* typed;
        std::wstring stored;
    } names[] = {
        {L"Night|Day", L"Night\uFF5CDay"},
        {L"plain", L"plain"},
        {nullptr, L""},  // the path itself, in other case
    };
    for (const auto& c : names) {
        std::wstring typed = c.typed ? c.typed : scratch + L"A.M3U";
        favourites.SetName(0, typed.c_str());
        EXPECT_EQ(favourites.At(0).name, c.stored);
    }
    favourites.SetName(0, L"a.m3u");

    // From the tree onto the first entry: at the top; below the last: at the end.
    tree.SelectPath((scratch + L"sheet.cue").c_str(), true);
    favourites.DropAt(0, &tree);
    tree.SelectPath((scratch + L"list.m3u").c_str(), true);
    favourites.DropAt(favourites.Count(), &tree);
    std::vector<std::wstring> paths;
    for (int i = 0; i < favourites.Count(); ++i)
        paths.push_back(favourites.At(i).path.substr(scratch.size()));
    EXPECT_EQ(paths,
              std::vector<std::wstring>({L"sheet.cue", L"a.m3u", L"b.m3u", L"c.m3u", L"list.m3u"}));
    // Within the list: the selected entry goes past the target it stood before.
    favourites.SetSelected(1, true);
    favourites.DropAt(3, nullptr);
    paths.clear();
    for (int i = 0; i < favourites.Count(); ++i)
        paths.push_back(favourites.At(i).path.substr(scratch.size()));
    EXPECT_EQ(paths,
              std::vector<std::wstring>({L"sheet.cue", L"b.m3u", L"c.m3u", L"a.m3u", L"list.m3u"}));
    EXPECT_TRUE(favourites.modified);
}

// A notification sent to the parent as the control sends it.
template <class Notify>
void SendNotify(TWindow& control, Notify& notify, UINT code) {
    notify.hdr.hwndFrom = control.Handle();
    notify.hdr.idFrom = UINT_PTR(GetDlgCtrlID(control.Handle()));
    notify.hdr.code = code;
    SendMessageW(GetParent(control.Handle()), WM_NOTIFY, notify.hdr.idFrom, LPARAM(&notify));
}

// The button let go over the list at the middle of a row (or below the last).
void ReleaseOver(TWindow& captured, TZrFavView& list, int row) {
    RECT place = row < list.Count() ? list.RowRect(row) : list.RowRect(list.Count() - 1);
    POINT at = {(place.left + place.right) / 2, (place.top + place.bottom) / 2};
    if (row >= list.Count())
        at.y += 3 * (place.bottom - place.top);
    ClientToScreen(list.Handle(), &at);
    ScreenToClient(captured.Handle(), &at);
    SendMessageW(captured.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

TEST_F(FavouritesTest, DragsKeysEditingAndHeaderSortAsTheUserGivesThem) {
    favourites.SetBounds(0, 0, 640, 180);
    form.Realign();
    form.Show();
    Settle(100);
    for (const wchar_t* name : {L"list.m3u", L"nest3.tar", L"sub"})
        favourites.AddFavorite((scratch + name).c_str(), name, false);
    auto paths = [&] {
        std::vector<std::wstring> out;
        for (int i = 0; i < favourites.Count(); ++i)
            out.push_back(favourites.At(i).path.substr(scratch.size()));
        return out;
    };
    // A tree node dragged onto the first entry lands before it.
    HTREEITEM sheet = tree.SelectPath((scratch + L"sheet.cue").c_str(), false);
    ASSERT_NE(sheet, nullptr);
    NMTREEVIEWW begin = {};
    begin.itemNew.hItem = sheet;
    SendNotify(tree, begin, TVN_BEGINDRAGW);
    EXPECT_EQ(GetCapture(), tree.Handle());
    ReleaseOver(tree, favourites, 0);
    EXPECT_EQ(paths(),
              std::vector<std::wstring>({L"sheet.cue", L"list.m3u", L"nest3.tar", L"sub"}));
    // An entry dragged below the last one goes to the end.
    NMLISTVIEW drag = {};
    drag.iItem = 1;
    SendNotify(favourites, drag, LVN_BEGINDRAG);
    EXPECT_EQ(GetCapture(), favourites.Handle());
    ReleaseOver(favourites, favourites, favourites.Count());
    EXPECT_EQ(paths(),
              std::vector<std::wstring>({L"sheet.cue", L"nest3.tar", L"sub", L"list.m3u"}));
    // A drop released over something else than the list does nothing.
    SendNotify(tree, begin, TVN_BEGINDRAGW);
    SendMessageW(tree.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(favourites.Count(), 4);

    // F2 edits the name; a '|' typed in it is kept as U+FF5C.
    favourites.SelectAll(false);
    favourites.SetSelected(1, true);
    favourites.SetFocus();
    PressKey(favourites, VK_F2);
    HWND edit = ListView_GetEditControl(favourites.Handle());
    ASSERT_NE(edit, nullptr);
    SetWindowTextW(edit, L"Night|Day");
    SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
    Settle(50);
    EXPECT_EQ(favourites.At(1).name, L"Night\uFF5CDay");

    // Enter opens the entry in the tree; Delete removes it.
    PressKey(favourites, VK_RETURN);
    EXPECT_EQ(tree.GetSelectedPath(), scratch + L"nest3.tar");
    PressKey(favourites, VK_DELETE);
    EXPECT_EQ(paths(), std::vector<std::wstring>({L"sheet.cue", L"sub", L"list.m3u"}));
    EXPECT_EQ(favourites.SelectedIndex(), 1);

    // A click on a header sorts by that column with a white triangle; each
    // column flips its own direction, kept while the other one is sorted.
    const std::wstring name = L"\u540D\u524D", path = L"\u30D5\u30A1\u30A4\u30EB\u30D1\u30B9";
    const std::vector<std::wstring> up = {L"list.m3u", L"sheet.cue", L"sub"};
    const std::vector<std::wstring> down(up.rbegin(), up.rend());
    const struct {
        int column;
        std::vector<std::wstring> paths;
        std::wstring nameCaption, pathCaption;
    } clicks[] = {
        {1, up, name, L"\u25B3" + path},   {1, down, name, L"\u25BD" + path},
        {0, up, L"\u25B3" + name, path},   {1, up, name, L"\u25B3" + path},
        {0, down, L"\u25BD" + name, path},
    };
    for (const auto& click : clicks) {
        ClickHeader(favourites, click.column);
        EXPECT_EQ(paths(), click.paths);
        EXPECT_EQ(HeaderText(favourites, 0), click.nameCaption);
        EXPECT_EQ(HeaderText(favourites, 1), click.pathCaption);
    }
}

}  // namespace

namespace {

TEST_F(FileViewTest, DraggingFromARowSelectsTheRowsItPasses) {
    const std::wstring folder = scratch + L"many";
    ZrCreateFolders(folder.c_str(), true);
    for (int i = 10; i < 22; ++i)
        WriteBytes(folder + L"\\d" + std::to_wstring(i) + L".tdec", TdecBytes);
    form.Show();
    ListAndWait(folder);
    ASSERT_EQ(view.ItemCount(), 12);
    auto selected = [&] {
        std::vector<int> rows;
        for (int row = view.NextSelected(-1); row >= 0; row = view.NextSelected(row))
            rows.push_back(row);
        return rows;
    };
    auto moveTo = [&](int row) {
        const RECT place = view.RowRect(row);
        SendMessageW(view.Handle(), WM_MOUSEMOVE, MK_LBUTTON,
                     MAKELPARAM(20, (place.top + place.bottom) / 2));
    };
    view.SelectAll(false);
    view.SetSelected(2, true);
    NMLISTVIEW drag = {};
    drag.iItem = 2;
    SendNotify(view, drag, LVN_BEGINDRAG);
    EXPECT_EQ(GetCapture(), view.Handle());
    struct Step {
        int pointer;
        std::vector<int> rows;  // selected after the move
    };
    const Step steps[] = {
        {9, {2, 3, 4, 5, 6, 7}},  // five rows a move at most
        {9, {2, 3, 4, 5, 6, 7, 8, 9}},
        {5, {2, 3, 4, 5}},  // the rows passed on the way back are let go
        {0, {0, 1, 2}},     // and past the pressed row the other way
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.pointer);
        moveTo(step.pointer);
        EXPECT_EQ(selected(), step.rows);
    }
    EXPECT_EQ(view.ItemFocused(), 0);
    // Letting the button go ends it: a later move changes nothing.
    SendMessageW(view.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(20, 5));
    EXPECT_NE(GetCapture(), view.Handle());
    moveTo(6);
    EXPECT_EQ(selected(), std::vector<int>({0, 1, 2}));
}

// The folder the tree opens, as at start or from the command line, is in
// sight: below thirty others it was left under the tree's first rows.
TEST_F(FolderTreeTest, TheOpenedFolderIsInSight) {
    for (int n = 0; n < 30; ++n)
        ZrCreateFolders((scratch + L"a" + std::to_wstring(100 + n)).c_str(), true);
    ZrCreateFolders((scratch + L"last\\inner").c_str(), true);
    const std::wstring folder = scratch + L"last";
    form.Show();
    for (const bool expand : {false, true}) {
        SCOPED_TRACE(expand);
        tree.Clear();  // built again by the opening, as at start
        tree.OpenPath(folder.c_str(), expand);
        Application.ProcessMessages();
        HTREEITEM node = tree.Selected();
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(tree.GetSelectedPath(), folder);
        RECT rect = {};
        ASSERT_TRUE(TreeView_GetItemRect(tree.Handle(), node, &rect, TRUE));
        EXPECT_GE(rect.top, 0);
        EXPECT_LE(rect.bottom, tree.ClientRect().bottom);
    }
}

// The icons the tree asks of the shell, counted by the levels of the lists
// asked for (the shell walks each one from the desktop).
int levelsAskedForIcons = 0;
int IconCountingLevels(LPCITEMIDLIST ids, UINT flags) {
    for (PCUIDLIST_RELATIVE item = ids; !ILIsEmpty(item); item = ILNext(item))
        ++levelsAskedForIcons;
    return ZrShellGetIconIndex(ids, flags);
}

// A folder 300 levels deep (some 600 characters), opened as at start or from
// the command line: its rows show the shell's folder icon asked by type, not
// by a walk of every row's 300 levels (over a second a row: the window froze
// for 20 seconds while the tree drew them); then a jump to a shallow folder
// shows the row with its button and icon, where it showed the text alone
// below blank rows, scrolled to the deep folder's right.
TEST_F(FolderTreeTest, AFolder300LevelsDeepShowsItsRowsAtOnceAndAJumpUpShowsItsRow) {
    constexpr int Depth = 300;
    std::vector<std::wstring> levels;  // levels[i]: the folder i + 1 levels below deep
    std::wstring path = scratch + L"deep";
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
    for (int i = 0; i < Depth; ++i) {
        levels.push_back(path += L"\\d");
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + path).c_str(), nullptr)) << path.size();
    }
    const std::wstring shallow = scratch + L"shallow";
    ASSERT_TRUE(ZrCreateFolders((shallow + L"\\inner").c_str(), true));
    PIDLIST_ABSOLUTE plain = nullptr;
    ASSERT_EQ(SHParseDisplayName(shallow.c_str(), nullptr, &plain, 0, nullptr), S_OK);
    const int folderIcon = ZrShellGetIconIndex(plain, SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    CoTaskMemFree(plain);
    form.Show();
    const ZrExplorerDriveApi savedDrives = ZrExplorerDrives;
    ZrExplorerDrives.iconIndex = IconCountingLevels;
    ZrExplorerDrives.bindFolder = BindCountingLevels;
    levelsAskedForIcons = 0;
    levelsBound = 0;
    tree.OpenPath(levels.back().c_str(), false);
    ASSERT_TRUE(PumpUntil([&] { return !tree.IsOpening(); }));
    // Each level bound once, the listed folder too: not from the desktop.
    EXPECT_LT(levelsBound, Depth + Depth / 2);
    UpdateWindow(tree.Handle());
    Settle(200);
    int depth = 0;
    for (HTREEITEM at = tree.Selected(); at; at = tree.ParentOf(at))
        ++depth;
    EXPECT_GT(depth, Depth);
    // Each shown row of the deep folder has the folder icon.
    int shown = 0;
    for (HTREEITEM row = TreeView_GetFirstVisible(tree.Handle()); row;
         row = TreeView_GetNextVisible(tree.Handle(), row)) {
        RECT rect = {};
        if (!TreeView_GetItemRect(tree.Handle(), row, &rect, FALSE) ||
            rect.top >= tree.ClientRect().bottom)
            break;
        TVITEMW item = {};
        item.mask = TVIF_IMAGE;
        item.hItem = row;
        ASSERT_TRUE(TreeView_GetItem(tree.Handle(), &item));
        EXPECT_EQ(item.iImage, folderIcon) << tree.GetNodePath(row);
        ++shown;
    }
    EXPECT_GT(shown, 5);
    // Each row shown asked the shell for a walk of a few levels at most.
    EXPECT_LT(levelsAskedForIcons, Depth);

    tree.OpenPath(shallow.c_str(), false);
    UpdateWindow(tree.Handle());
    Settle(200);
    HTREEITEM node = tree.Selected();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(tree.GetSelectedPath(), shallow);
    EXPECT_TRUE(tree.HasChildrenFlag(node));
    // Its button and icon lie left of its text, inside the tree.
    RECT text = {};
    ASSERT_TRUE(TreeView_GetItemRect(tree.Handle(), node, &text, TRUE));
    int iconWidth = 0, iconHeight = 0;
    ImageList_GetIconSize(TreeView_GetImageList(tree.Handle(), TVSIL_NORMAL), &iconWidth,
                          &iconHeight);
    EXPECT_GE(text.left, int(TreeView_GetIndent(tree.Handle())) + iconWidth);
    EXPECT_LE(text.left, 30 * int(TreeView_GetIndent(tree.Handle())));
    EXPECT_LT(levelsAskedForIcons, Depth);
    EXPECT_TRUE(ZrSaveWindowPng(form.Handle(),
                                (ArtifactsFolder() + L"\\explorer_tree_deep_jump.png").c_str()));
    ZrExplorerDrives = savedDrives;
    tree.Clear();
    for (auto at = levels.rbegin(); at != levels.rend(); ++at)
        RemoveDirectoryW((L"\\\\?\\" + *at).c_str());
}

// The binds of a walk down a folder, counted, each a little slower than the
// shell's: a walk 60 levels down takes several pieces.
HRESULT BindCountingLevelsSlowly(IShellFolder* parent, PCUIDLIST_RELATIVE ids,
                                 IShellFolder** folder) {
    Sleep(3);
    return BindCountingLevels(parent, ids, folder);
}

// A folder deeper than the tree opens at once is opened in pieces (the shell
// parses its path on a thread, then the levels are filled a few at a time),
// between which the window takes its messages. What comes meanwhile is done
// in order: a later open or the user's click wins, Clear leaves the tree
// empty, a report of the drive waits for the end of the open and keeps its
// folder, and a tree destroyed meanwhile leaves its thread and its pieces
// nothing to use.
TEST_F(FolderTreeTest, AnOpenInPiecesGivesWayToWhatComesAfterIt) {
    constexpr int Depth = 60;
    static_assert(Depth > TZrFolderView::OpenAtOnceLevels, "opened in pieces");
    std::wstring deep = scratch + L"deep";
    for (int i = 0; i < Depth; ++i)
        deep += L"\\d";
    ASSERT_TRUE(ZrCreateFolders(deep.c_str(), true)) << deep.size();
    // Opened with its button: the folder above the deepest.
    const std::wstring above = deep.substr(0, deep.size() - 2);
    const std::wstring shallow = scratch + L"sub";
    const std::wstring music = scratch.substr(0, scratch.size() - 1);
    ZrDirWatchCalls.getLogicalDrives = NoDrives;
    tree.SetDirWatch(true);
    form.Show();
    SetForegroundWindow(form.Handle());
    const ZrExplorerDriveApi savedDrives = ZrExplorerDrives;
    ZrExplorerDrives.bindFolder = BindCountingLevelsSlowly;
    enum class When {
        Parsing,
        Walking
    };
    // Until the walk is under way, its first pieces done.
    auto waitFor = [&](TZrFolderView& opened, When when) {
        if (when == When::Walking)
            PumpUntil([&] { return levelsBound >= 20 || !opened.IsOpening(); });
        return opened.IsOpening();
    };
    const struct {
        const char* name;
        When when;
        std::function<void()> act;
        std::wstring selected;  // empty: nothing (the tree is empty)
    } cases[] = {
        {"nothing else", When::Walking, [] {}, above},
        {"a later open while the path is parsed", When::Parsing,
         [&] { tree.OpenPath(shallow.c_str(), false); }, shallow},
        {"a later open between pieces", When::Walking,
         [&] { tree.OpenPath(shallow.c_str(), false); }, shallow},
        {"a later open in pieces between pieces", When::Walking,
         [&] { tree.OpenPath(deep.c_str(), false); }, deep},
        {"a click on a row between pieces", When::Walking,
         [&] {
             RECT text = {};
             ASSERT_TRUE(
                 TreeView_GetItemRect(tree.Handle(), tree.ParentOf(tree.Selected()), &text, TRUE));
             POINT at = {(text.left + text.right) / 2, (text.top + text.bottom) / 2};
             ClientToScreen(tree.Handle(), &at);
             GiveMouse(at, MOUSEEVENTF_MOVE);
             GiveMouse(at, MOUSEEVENTF_LEFTDOWN);
             GiveMouse(at, MOUSEEVENTF_LEFTUP);
         },
         music},
        {"a report of the drive between pieces", When::Walking,
         [&] {
             ASSERT_TRUE(ZrCreateFolders((scratch + L"new").c_str(), true));
             SendMessageW(tree.Handle(), ZrMsgFolderChanged, 0, LPARAM(towupper(scratch[0])));
         },
         above},
        {"Clear between pieces", When::Walking, [&] { tree.Clear(); }, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tree.Clear();
        ASSERT_NE(tree.SelectPath(shallow.c_str(), true), nullptr);
        Settle(100);
        levelsBound = 0;
        tree.OpenPath(above.c_str(), true);
        ASSERT_TRUE(waitFor(tree, c.when)) << "opened before the case's step";
        c.act();
        ASSERT_TRUE(PumpUntil([&] { return !tree.IsOpening(); }));
        Settle(500);  // a parse given up ends meanwhile; a waiting refresh runs
        EXPECT_FALSE(tree.IsOpening());
        EXPECT_EQ(tree.GetSelectedPath(), c.selected);
        HTREEITEM node = tree.Selected();
        if (c.selected.empty()) {
            EXPECT_EQ(tree.Count(), 0);
            continue;
        }
        ASSERT_NE(node, nullptr);
        for (HTREEITEM at = tree.ParentOf(node); at; at = tree.ParentOf(at))
            EXPECT_TRUE(tree.Expanded(at));
        // In sight, opened when it is the folder asked for with its button.
        RECT rect = {};
        ASSERT_TRUE(TreeView_GetItemRect(tree.Handle(), node, &rect, TRUE));
        EXPECT_GE(rect.top, 0);
        EXPECT_LE(rect.bottom, tree.ClientRect().bottom);
        if (c.selected == above) {
            EXPECT_TRUE(tree.Expanded(node));
        }
    }
    // The report was done: the drive's branch shows the new folder.
    HTREEITEM musicNode = tree.SelectPath(music.c_str(), false);
    ASSERT_NE(musicNode, nullptr);
    const std::vector<std::wstring> children = Children(musicNode);
    EXPECT_NE(std::find(children.begin(), children.end(), L"new"), children.end());

    // A tree destroyed while the path is parsed, and between pieces.
    for (const When when : {When::Parsing, When::Walking}) {
        SCOPED_TRACE(when == When::Parsing ? "destroyed while parsing" : "destroyed walking");
        auto other = std::make_unique<TZrFolderView>();
        TTreeViewArgs args;
        args.parent = &form;
        args.align = alRight;
        args.width = 100;
        ASSERT_TRUE(other->Create(args));
        levelsBound = 0;
        other->OpenPath(deep.c_str(), false);
        ASSERT_TRUE(waitFor(*other, when));
        other.reset();
        Settle(500);
    }
    ZrExplorerDrives = savedDrives;
}

}  // namespace

namespace {

// The columns fitted after a listing take the widest of the texts as listed:
// the rows whose titles are left to be read when shown stay unread (the
// control's own fitting asked for every row's title, and reading it opened
// every song: minutes for a folder of 50,000), and the widths are those the
// control's own fitting gives the same texts.
TEST_F(FileViewTest, FittedColumnsTakeTheListedTextsAndOpenNoSong) {
    const std::wstring folder = scratch + L"fit";
    ZrCreateFolders(folder.c_str(), true);
    for (int i = 0; i < 20; ++i)
        WriteBytes(folder + L"\\a song whose name is long enough to widen its column " +
                       std::to_wstring(i) + L".tdec",
                   TdecBytes);
    const ZrFileViewClockApi saved = ZrFileViewClock;
    ZrFileViewClock.tickCount = JumpingClock;  // no title read while listing
    view.SetAutoColumnWidth(true);
    ListAndWait(folder);
    ZrFileViewClock = saved;
    ASSERT_EQ(view.ItemCount(), 20);
    for (int i = 0; i < view.ItemCount(); ++i)
        EXPECT_FALSE(view.Item(i).titleRead) << i;
    const struct {
        int column;
        int minimum;
        int more;  // the name's column is ten pixels wider
    } columns[] = {{0, 100, 10}, {4, 60, 0}, {5, 60, 0}};
    for (const auto& c : columns) {
        SCOPED_TRACE(c.column);
        const int fitted = view.ColumnWidth(c.column);
        view.SetColumnWidth(c.column, LVSCW_AUTOSIZE);
        const int own = view.ColumnWidth(c.column);
        EXPECT_EQ(fitted, own < c.minimum ? c.minimum : own + c.more);
    }
}

// The last write time of a folder, as the local time given.
void SetFolderTime(const std::wstring& folder, WORD year) {
    HANDLE handle = CreateFileW(folder.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    SYSTEMTIME local = {};
    local.wYear = year;
    local.wMonth = 1;
    local.wDay = 2;
    local.wHour = 3;
    local.wMinute = 4;
    FILETIME localTime, time;
    SystemTimeToFileTime(&local, &localTime);
    LocalFileTimeToFileTime(&localTime, &time);
    EXPECT_TRUE(SetFileTime(handle, nullptr, nullptr, &time));
    CloseHandle(handle);
}

// Folders show their date and sort by it; the rows that are entered rather
// than played show the tags they have: a CUE sheet its album's title, a
// multi-song file shown as one row its own; a play list none.
TEST_F(FileViewTest, FoldersShowTheirDateAndEnterableRowsTheirTags) {
    const std::wstring folder = scratch + L"dated";
    for (const auto& dated :
         {std::make_pair(L"early", WORD(2011)), std::make_pair(L"late", WORD(2021))}) {
        ZrCreateFolders((folder + L"\\" + dated.first).c_str(), true);
        SetFolderTime(folder + L"\\" + dated.first, dated.second);
    }
    CopyFileW((scratch + L"sheet.cue").c_str(), (folder + L"\\sheet.cue").c_str(), FALSE);
    CopyFileW((scratch + L"list.m3u").c_str(), (folder + L"\\list.m3u").c_str(), FALSE);
    WriteBytes(folder + L"\\three.tmul", TdecBytes);
    view.SetMultiSongList(false);  // the multi-song file is one row
    ListAndWait(folder);
    ASSERT_EQ(view.ItemCount(), 5);
    const struct {
        const wchar_t* name;
        const wchar_t* date;  // null: any, not empty
        const wchar_t* size;
        const wchar_t* title;
    } rows[] = {
        {L"early", L"2011/01/02 03:04", L"", L"********"},
        {L"late", L"2021/01/02 03:04", L"", L"********"},
        {L"sheet.cue", nullptr, nullptr, L"Album"},
        {L"three.tmul", nullptr, L"24 B", L"[three.tmul]"},
        {L"list.m3u", nullptr, nullptr, L"********"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int at = RowNamed(row.name);
        ASSERT_GE(at, 0);
        EXPECT_TRUE(view.Item(at).enterable);
        if (row.date) {
            EXPECT_EQ(view.Item(at).date, row.date);
        } else {
            EXPECT_FALSE(view.Item(at).date.empty());
        }
        if (row.size) {
            EXPECT_EQ(view.Item(at).sizeText, row.size);
        }
        EXPECT_EQ(TitleCell(at), row.title);
    }
    // By date going up and going down, the folders by theirs.
    auto earlyBeforeLate = [&] { return RowNamed(L"early") < RowNamed(L"late"); };
    ClickHeader(view, 5);
    EXPECT_TRUE(earlyBeforeLate());
    ClickHeader(view, 5);
    EXPECT_FALSE(earlyBeforeLate());
    ClickHeader(view, 5);
    view.SetFont(JapaneseFace().c_str(), 9, clWindowText, clWindow, clHighlightText, clHighlight);
    view.SetAutoColumnWidth(true);
    form.Show();
    Settle(200);
    EXPECT_TRUE(ZrSaveWindowPng(form.Handle(),
                                (ArtifactsFolder() + L"\\explorer_dates_and_sheet.png").c_str()));
}

// The error mode the shell was called under for a subfolder searched one
// level down.
UINT modeAtBind = 0;
bool boundOneLevelDown = false;
HRESULT BindRecordingTheErrorMode(IShellFolder* parent, PCUIDLIST_RELATIVE ids,
                                  IShellFolder** folder) {
    modeAtBind = GetErrorMode();
    boundOneLevelDown = true;
    *folder = nullptr;
    return parent->BindToObject(ids, nullptr, IID_IShellFolder, reinterpret_cast<void**>(folder));
}

// Whether the clock of the listing's budget, looked at before each item and
// each subfolder or archive listed after the folder's own items, was ever
// asked with system boxes allowed.
bool boxesAllowedWhileListing = false;
DWORD WINAPI ClockRecordingTheErrorMode() {
    const UINT quiet = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;
    if ((GetErrorMode() & quiet) != quiet)
        boxesAllowedWhileListing = true;
    return GetTickCount();
}

// A listing asks the shell with no system box for a missing disc or a lost
// drive, also for the subfolders it searches and the archives it opens after
// the folder's own items; the mode is given back at its end.
TEST_F(FileViewTest, SubfoldersAndArchivesAreListedWithNoSystemBoxes) {
    WriteBytes(scratch + L"sub\\inner.tdec", TdecBytes);
    const UINT before = SetErrorMode(0);
    const ZrExplorerDriveApi saved = ZrExplorerDrives;
    const ZrFileViewClockApi savedClock = ZrFileViewClock;
    ZrExplorerDrives.bindFolder = BindRecordingTheErrorMode;
    ZrFileViewClock.tickCount = ClockRecordingTheErrorMode;
    boundOneLevelDown = false;
    boxesAllowedWhileListing = false;
    view.SetSearchSubFolder(true);  // sub searched one level down, nest3.tar listed in place
    ListAndWait(scratch.substr(0, scratch.size() - 1));
    ZrExplorerDrives = saved;
    ZrFileViewClock = savedClock;
    EXPECT_GE(RowNamed(L"sub\\inner.tdec"), 0);
    EXPECT_GE(RowNamed(L"nest3.tar>top.tdec"), 0);
    EXPECT_TRUE(boundOneLevelDown);
    const UINT quiet = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;
    EXPECT_EQ(modeAtBind & quiet, quiet);
    EXPECT_FALSE(boxesAllowedWhileListing);
    EXPECT_EQ(GetErrorMode(), 0u);
    SetErrorMode(before);
}

// A folder reached through a link is searched one level down like a real
// one, and a folder reached again (the listed one, one already searched, or
// the same one under a second link) is not searched again: each song is
// listed once, wherever its links lead.
TEST_F(FileViewTest, SubfolderSearchFollowsLinksOnceEach) {
    const std::wstring listed = scratch + L"linked";
    const std::wstring elsewhere = scratch + L"elsewhere";
    ZrCreateFolders((listed + L"\\real").c_str(), true);
    ZrCreateFolders(elsewhere.c_str(), true);
    WriteBytes(listed + L"\\top.tdec", TdecBytes);
    WriteBytes(listed + L"\\real\\inner.tdec", TdecBytes);
    WriteBytes(elsewhere + L"\\far.tdec", TdecBytes);
    struct Link {
        const wchar_t* name;
        std::wstring target;
    };
    const Link links[] = {
        {L"toElsewhere", elsewhere},
        {L"toElsewhereAgain", elsewhere},
        {L"toItself", listed},
        {L"toReal", listed + L"\\real"},
    };
    // The links go with their folder (the removal walk never follows them).
    struct Remove {
        const std::wstring& folder;
        ~Remove() { RemovePlantedTree(folder); }
    } remove{listed};
    for (const Link& link : links)
        if (!PlantLink(listed + L"\\" + link.name, link.target, true))
            GTEST_SKIP() << "no links to folders here";
    view.SetSearchSubFolder(true);
    ListAndWait(listed);
    // Each song once, under whichever name its folder was reached first.
    struct Song {
        const wchar_t* file;
        std::vector<std::wstring> under;  // the names its row may take
    };
    const Song songs[] = {
        {L"top.tdec", {L"top.tdec"}},
        {L"inner.tdec", {L"real\\inner.tdec", L"toReal\\inner.tdec"}},
        {L"far.tdec", {L"toElsewhere\\far.tdec", L"toElsewhereAgain\\far.tdec"}},
    };
    for (const Song& song : songs) {
        SCOPED_TRACE(song.file);
        int rows = 0;
        for (int i = 0; i < view.ItemCount(); ++i) {
            const std::wstring& name = view.Item(i).name;
            if (name.size() >= wcslen(song.file) &&
                name.compare(name.size() - wcslen(song.file), std::wstring::npos, song.file) == 0) {
                ++rows;
                EXPECT_NE(std::find(song.under.begin(), song.under.end(), name), song.under.end())
                    << testing::Message() << name;
            }
        }
        EXPECT_EQ(rows, 1);
    }
}

// Songs in an archive show the icon of the lyrics beside them, as songs on
// disk do, once their row is painted.
TEST_F(FileViewTest, SongsInAnArchiveShowTheirCompanions) {
    ASSERT_TRUE(CopyFileW((Environment("ORVAN_ARCHIVE_FIXTURES") + L"\\lyrics.tar").c_str(),
                          (scratch + L"lyrics.tar").c_str(), FALSE));
    HIMAGELIST companions = ImageList_Create(16, 16, ILC_COLOR32, 8, 0);
    for (int kind = 0; kind < 8; ++kind)
        ImageList_AddIcon(companions, LoadIconW(nullptr, IDI_APPLICATION));
    view.SetIconImageList(companions);
    form.Show();
    ListAndWait(scratch + L"lyrics.tar");
    ASSERT_EQ(view.ItemCount(), 2);
    view.Invalidate();
    view.Update();
    const struct {
        const wchar_t* name;
        int state;  // the lyrics (.lrc) kind's index + 1, or none
    } rows[] = {{L"sung.tdec", 2}, {L"plain.tdec", 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int at = RowNamed(row.name);
        ASSERT_GE(at, 0);
        EXPECT_EQ(int(ListView_GetItemState(view.Handle(), at, LVIS_STATEIMAGEMASK) >> 12),
                  row.state);
    }
    view.SetIconImageList(nullptr);
    ImageList_Destroy(companions);
}

// A play list's rows show the companions the list recorded for its entries
// (lyrics for the first, WRD screens for the second, none for the third),
// not the files beside the songs now: painting a row asks no disk.
TEST_F(FileViewTest, PlayListRowsShowTheCompanionsTheListRecorded) {
    const std::wstring folder = scratch + L"recorded";
    ZrCreateFolders(folder.c_str(), true);
    for (const wchar_t* name : {L"a.tdec", L"b.tdec", L"c.tdec", L"c.kra"})
        WriteBytes(folder + L"\\" + name, TdecBytes);
    std::wstring list = L"ZrMIDI Player Play List\r\n";
    const struct {
        const wchar_t* song;
        const wchar_t* mimpi;   // field 6: a MIMPI WRD beside it
        const wchar_t* lyrics;  // field 8: 2 for .lrc
    } entries[] = {{L"a.tdec", L"0", L"2"}, {L"b.tdec", L"1", L"0"}, {L"c.tdec", L"0", L"0"}};
    for (const auto& entry : entries)
        list += L"0:" + folder + L"\\" + entry.song + L"\r\n1:\r\n2:\r\n3:\r\n4:\r\n5:\r\n6:" +
                entry.mimpi + L"\r\n7:0\r\n8:" + entry.lyrics + L"\r\n9:0\r\nA:0\r\n@\r\n";
    std::string utf8(WideCharToMultiByte(CP_UTF8, 0, list.c_str(), int(list.size()), nullptr, 0,
                                         nullptr, nullptr),
                     '\0');
    WideCharToMultiByte(CP_UTF8, 0, list.c_str(), int(list.size()), &utf8[0], int(utf8.size()),
                        nullptr, nullptr);
    WriteBytes(folder + L"\\songs.zrm", "\xEF\xBB\xBF" + utf8);
    HIMAGELIST companions = ImageList_Create(16, 16, ILC_COLOR32, 8, 0);
    for (int kind = 0; kind < 8; ++kind)
        ImageList_AddIcon(companions, LoadIconW(nullptr, IDI_APPLICATION));
    view.SetIconImageList(companions);
    form.Show();
    ListAndWait(folder + L"\\songs.zrm");
    ASSERT_EQ(view.ItemCount(), 3);
    view.Invalidate();
    view.Update();
    const struct {
        const wchar_t* name;
        int state;  // the first kind's index + 1: .lrc 1, MIMPI WRD 3; or none
    } rows[] = {{L"a.tdec", 2}, {L"b.tdec", 4}, {L"c.tdec", 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int at = RowNamed(row.name);
        ASSERT_GE(at, 0);
        EXPECT_EQ(int(ListView_GetItemState(view.Handle(), at, LVIS_STATEIMAGEMASK) >> 12),
                  row.state);
    }
    view.SetIconImageList(nullptr);
    ImageList_Destroy(companions);
}

// A song's companions and side files are looked up in the listing of its
// folder, not on disk, and found there as the disk finds them, whatever the
// case of their names: each row shows the companion beside it (not one of a
// song of the same name a folder down), and a tag table beside the songs
// names the song it holds. The titles are read as the rows are shown, after
// the listing.
TEST_F(FileViewTest, CompanionsAndTagTablesComeFromTheFolderListing) {
    const std::wstring folder = scratch + L"listed";
    ZrCreateFolders((folder + L"\\deeper").c_str(), true);
    for (const wchar_t* name : {L"a.tdec", L"A.LRC", L"\u00C4.tdec", L"\u00E4.KRA", L"b.tdec",
                                L"deeper\\b.lrc", L"deeper\\c.tdec", L"deeper\\C.NBF"})
        WriteBytes(folder + L"\\" + name, TdecBytes);
    WriteBytes(folder + L"\\TagInfo.TAG", "[b.tdec]\r\nTitle=Named By The Table\r\n");
    HIMAGELIST companions = ImageList_Create(16, 16, ILC_COLOR32, 8, 0);
    for (int kind = 0; kind < 8; ++kind)
        ImageList_AddIcon(companions, LoadIconW(nullptr, IDI_APPLICATION));
    view.SetIconImageList(companions);
    view.SetSearchSubFolder(true);
    form.Show();
    const ZrFileViewClockApi saved = ZrFileViewClock;
    ZrFileViewClock.tickCount = JumpingClock;  // no title read while listing
    ListAndWait(folder);
    ZrFileViewClock = saved;
    ASSERT_EQ(view.ItemCount(), 4);
    const struct {
        const wchar_t* name;
        int state;  // the kind's index + 1, or none
        const wchar_t* title;
    } rows[] = {{L"a.tdec", 2, nullptr},
                {L"\u00C4.tdec", 3, nullptr},
                {L"b.tdec", 0, L"Named By The Table"},
                {L"deeper\\c.tdec", 6, nullptr}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int at = RowNamed(row.name);
        ASSERT_GE(at, 0);
        EXPECT_EQ(int(ListView_GetItemState(view.Handle(), at, LVIS_STATEIMAGEMASK) >> 12),
                  row.state);
        wchar_t title[260] = {};
        ListView_GetItemText(view.Handle(), at, 1, title, 260);
        if (row.title)
            EXPECT_STREQ(title, row.title);
        else
            EXPECT_STRNE(title, L"Named By The Table");
    }
    view.SetIconImageList(nullptr);
    ImageList_Destroy(companions);
}

// The disk's attribute query, counting the names it does not find in one folder.
std::wstring countedFolder;
int missingAsked = 0;
DWORD WINAPI CountingMissing(LPCWSTR path) {
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES &&
        ZrStrNCmpI(path, countedFolder.c_str(), int(countedFolder.size())) == 0)
        ++missingAsked;
    return attributes;
}

DWORD WINAPI StillClock() {
    return 1000;  // the title budget never runs out
}

// The titles read while a folder is still being enumerated look up the
// songs' side files in the names listed so far, not on disk, where each name
// missing, as most are, searched a folder of 50,000 songs whole; a tag table
// listed after the songs read so still names its song once the listing ended.
TEST_F(FileViewTest, TitlesReadWhileListingAskNoDiskForMissingSideFiles) {
    const std::wstring folder = scratch + L"early";
    ZrCreateFolders(folder.c_str(), true);
    for (int i = 0; i < 5; ++i)
        WriteBytes(folder + L"\\a" + std::to_wstring(i) + L".tdec", TdecBytes);
    // Enumerated after the songs, by name as by age.
    WriteBytes(folder + L"\\taginfo.tag", "[a0.tdec]\r\nTitle=Named By The Table\r\n");
    form.Show();
    const ZrFileViewClockApi savedClock = ZrFileViewClock;
    ZrFileViewClock.tickCount = StillClock;  // every title read as its row is listed
    const ZrFileQueryApi savedQueries = ZrFileQueries;
    ZrFileQueries.getAttributes = CountingMissing;
    countedFolder = folder + L"\\";
    missingAsked = 0;
    ListAndWait(folder);
    ZrFileViewClock = savedClock;
    const int rows = view.ItemCount();
    const std::wstring tabled = rows == 5 ? TitleCell(RowNamed(L"a0.tdec")) : L"";
    const std::wstring plain = rows == 5 ? TitleCell(RowNamed(L"a1.tdec")) : L"";
    ZrFileQueries = savedQueries;
    ASSERT_EQ(rows, 5);
    EXPECT_EQ(tabled, L"Named By The Table");
    EXPECT_EQ(plain, L"[a1.tdec]");  // the decoder gives none: the file's name
    EXPECT_EQ(missingAsked, 0);
}

// F1 in the favourites window and in the detached explorer asks for their
// help pages.
TEST_F(FolderTreeTest, F1InTheFavouritesAndTheDetachedExplorerAsksForTheirHelp) {
    std::vector<int64_t> asked;
    Application.OnHelp = [&](WORD command, int64_t data) {
        if (command == HELP_CONTEXT)
            asked.push_back(data);
        return true;
    };
    TFrmFav favourites;
    ASSERT_TRUE(favourites.Create(nullptr));
    TFrmMIDIExplore* detached = new TFrmMIDIExplore(nullptr);
    ASSERT_TRUE(detached->Create());
    const struct {
        const char* what;
        TForm* window;
        TWindow* focus;
        int64_t context;
    } cases[] = {
        {"favourites", &favourites, &favourites.List(), 36},
        {"detached explorer", detached, &detached->List(), 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        asked.clear();
        c.window->Show();
        c.focus->SetFocus();
        PostMessageW(c.focus->Handle(), WM_KEYDOWN, VK_F1, 1);
        Settle(50);
        EXPECT_EQ(asked, std::vector<int64_t>{c.context});
    }
    Application.OnHelp = nullptr;
    detached->Close();
    Settle(100);
}

}  // namespace

namespace {

// The rows whose name the names' column cuts (narrower than the name in the
// list's font).
std::vector<int> CutNames(TZrFavView& list) {
    std::vector<int> cut;
    HDC dc = GetDC(list.Handle());
    HGDIOBJ old = SelectObject(dc, list.Font()->Handle());
    for (int row = 0; row < list.Count(); ++row) {
        const std::wstring name = list.At(row).name;
        SIZE text = {};
        GetTextExtentPoint32W(dc, name.c_str(), int(name.size()), &text);
        RECT label = {};
        label.left = LVIR_LABEL;
        ListView_GetSubItemRect(list.Handle(), row, 0, LVIR_LABEL, &label);
        if (label.right - label.left < text.cx)
            cut.push_back(row);
    }
    SelectObject(dc, old);
    ReleaseDC(list.Handle(), dc);
    return cut;
}

// The favourites window after its file is read and after the list look is
// given (as the main window gives it, once the file is read): the names'
// column as wide as its names in the font they are drawn in, the paths'
// column filling the rest of the list. The look's font came after the
// columns were measured, and the names showed as "...".
TEST_F(FavouritesTest, TheWindowsColumnsFillItsListAfterLoading) {
    WriteUtf16(L"\u6B4C|" + scratch + L"sub\r\n" + scratch + L"nest3.tar\r\n" +
               L"\u7DF4\u7FD2\u7528\u306E\u66F2\u96C6|" + scratch + L"list.m3u\r\n");
    TFrmFav window;
    ASSERT_TRUE(window.Create(nullptr));
    window.List().SetFont(JapaneseFace().c_str(), 9, clWindowText, clWindow, clHighlightText,
                          clHighlight);
    window.Show();
    Settle(50);
    TZrFavView& list = window.List();
    list.LoadFile(file.c_str());
    ASSERT_EQ(list.Count(), 3);
    for (int size : {9, 14}) {
        SCOPED_TRACE(size);
        window.SetFont(JapaneseFace().c_str(), size, clWindowText, clWindow, clHighlightText,
                       clHighlight);
        Settle(50);
        RECT client = {};
        GetClientRect(list.Handle(), &client);
        EXPECT_EQ(list.ColumnWidth(0) + list.ColumnWidth(1), client.right);
        EXPECT_EQ(CutNames(list), std::vector<int>{});
    }
    Settle(100);
    EXPECT_TRUE(
        ZrSaveWindowPng(window.Handle(), (ArtifactsFolder() + L"\\favourites_window.png").c_str()));
}

// A favourite added to a list that began empty shows its whole name: the
// names' column had been fitted to its caption alone.
TEST_F(FavouritesTest, AFavouriteAddedToAnEmptyListShowsItsWholeName) {
    WriteUtf16(L"");
    TFrmFav window;
    ASSERT_TRUE(window.Create(nullptr));
    TZrFavView& list = window.List();
    list.LoadFile(file.c_str());
    window.SetFont(JapaneseFace().c_str(), 9, clWindowText, clWindow, clHighlightText, clHighlight);
    window.Show();
    Settle(50);
    ASSERT_EQ(list.Count(), 0);
    list.AddFavorite((scratch + L"sub").c_str(), L"\u7DF4\u7FD2\u7528\u306E\u66F2\u96C6", false);
    Settle(50);
    EXPECT_EQ(CutNames(list), std::vector<int>{});
}

// Escape with the focus on the favourites closes their window, as it closes
// a dialog; while a name is edited it only ends the editing. It did nothing.
TEST_F(FavouritesTest, EscapeClosesTheWindowButFirstANameBeingEdited) {
    TFrmFav window;
    ASSERT_TRUE(window.Create(nullptr));
    TZrFavView& list = window.List();
    list.AddFavorite((scratch + L"sub").c_str(), L"Songs", true);
    window.Show();
    SetForegroundWindow(window.Handle());
    list.SetFocus();
    Settle(100);
    auto escape = [] {
        INPUT key = {};
        key.type = INPUT_KEYBOARD;
        key.ki.wVk = VK_ESCAPE;
        SendInput(1, &key, sizeof(key));
        key.ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(1, &key, sizeof(key));
        Settle(200);
    };
    list.EditSelectedName();
    Settle(100);
    ASSERT_NE(ListView_GetEditControl(list.Handle()), nullptr);
    escape();
    EXPECT_EQ(ListView_GetEditControl(list.Handle()), nullptr);
    EXPECT_TRUE(IsWindowVisible(window.Handle()));
    EXPECT_EQ(list.At(0).name, L"Songs");
    escape();
    EXPECT_FALSE(IsWindowVisible(window.Handle()));
}

// The window's font given (the main window's info font): its hint panel is
// one line of that font high, the height of "A" and two pixels, so a large
// font shows the hint whole and a small one takes no more room than it needs.
TEST_F(FavouritesTest, TheHintPanelIsOneLineOfTheWindowsFontHigh) {
    TFrmFav window;
    ASSERT_TRUE(window.Create(nullptr));
    window.Show();
    for (int size : {20, 9}) {
        SCOPED_TRACE(size);
        TFont font;
        font.SetName(JapaneseFace());
        font.SetSize(size);
        window.SetFormFont(&font);
        Settle(50);
        HWND panel = window.FindControl(L"Panel1")->Handle();
        HDC dc = GetDC(panel);
        HGDIOBJ old = SelectObject(dc, font.Handle());
        SIZE letter = {};
        GetTextExtentPoint32W(dc, L"A", 1, &letter);
        SIZE hint = {};
        const std::wstring text = window.FindControl(L"Panel1")->Text();
        GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &hint);
        SelectObject(dc, old);
        ReleaseDC(panel, dc);
        RECT client = {};
        GetClientRect(panel, &client);
        EXPECT_EQ(client.bottom, letter.cy + 2);
        EXPECT_GE(client.bottom, hint.cy) << "the hint's line whole";
        EXPECT_GE(client.right, hint.cx);
        // The list fills the rest of the window above the panel.
        RECT list = {};
        GetWindowRect(window.List().Handle(), &list);
        RECT under = {};
        GetWindowRect(panel, &under);
        EXPECT_EQ(list.bottom, under.top);
        if (size == 20) {
            EXPECT_TRUE(ZrSaveWindowPng(
                window.Handle(),
                (ArtifactsFolder() + L"\\favourites_window_large_font.png").c_str()));
        }
    }
}

// The point of a row's middle in a window's client coordinates.
LPARAM OverRow(TWindow& from, TZrFavView& list, int row) {
    const RECT place = list.RowRect(row);
    POINT at = {(place.left + place.right) / 2, (place.top + place.bottom) / 2};
    ClientToScreen(list.Handle(), &at);
    ScreenToClient(from.Handle(), &at);
    return MAKELPARAM(at.x, at.y);
}

// A drag held over the favourites shows the arrow where the list takes it
// (a tree node, or an entry of the list itself) and "no" elsewhere; an
// entry moved by dragging clears the headers' sort marks.
TEST_F(FavouritesTest, ADragShowsWhereItIsTakenAndAMoveClearsTheSortMarks) {
    favourites.SetBounds(0, 0, 640, 180);
    form.Realign();
    form.Show();
    Settle(100);
    for (const wchar_t* name : {L"list.m3u", L"nest3.tar"})
        favourites.AddFavorite((scratch + name).c_str(), name, false);
    const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    const HCURSOR no = LoadCursorW(nullptr, IDC_NO);
    HTREEITEM sheet = tree.SelectPath((scratch + L"sheet.cue").c_str(), false);
    ASSERT_NE(sheet, nullptr);
    auto fromTree = [&] {
        NMTREEVIEWW begin = {};
        begin.itemNew.hItem = sheet;
        SendNotify(tree, begin, TVN_BEGINDRAGW);
    };
    auto fromList = [&] {
        NMLISTVIEW drag = {};
        drag.iItem = 0;
        SendNotify(favourites, drag, LVN_BEGINDRAG);
    };
    POINT treeMiddle = {tree.Width() / 2, 5};
    const struct {
        const char* what;
        std::function<void()> begin;
        TWindow* source;
        bool overList;
        HCURSOR cursor;
    } cases[] = {
        {"a node over the list", fromTree, &tree, true, arrow},
        {"a node over its tree", fromTree, &tree, false, no},
        {"an entry over the list", fromList, &favourites, true, arrow},
        {"an entry over the tree", fromList, &favourites, false, no},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.begin();
        ASSERT_EQ(GetCapture(), c.source->Handle());
        POINT at = treeMiddle;
        ClientToScreen(tree.Handle(), &at);
        ScreenToClient(c.source->Handle(), &at);
        const LPARAM point =
            c.overList ? OverRow(*c.source, favourites, 1) : MAKELPARAM(at.x, at.y);
        SetCursor(nullptr);
        SendMessageW(c.source->Handle(), WM_MOUSEMOVE, MK_LBUTTON, point);
        EXPECT_EQ(GetCursor(), c.cursor);
        ReleaseCapture();  // the drag given up
        Settle(20);
    }
    EXPECT_EQ(favourites.Count(), 2);

    // Sorted by path going down, then the first entry dragged below the last.
    ClickHeader(favourites, 1);
    ClickHeader(favourites, 1);
    EXPECT_EQ(HeaderText(favourites, 1), L"\u25BD\u30D5\u30A1\u30A4\u30EB\u30D1\u30B9");
    favourites.SelectAll(false);
    fromList();
    ReleaseOver(favourites, favourites, favourites.Count());
    EXPECT_EQ(favourites.At(1).path, scratch + L"nest3.tar");
    EXPECT_EQ(HeaderText(favourites, 0), L"\u540D\u524D");
    EXPECT_EQ(HeaderText(favourites, 1), L"\u30D5\u30A1\u30A4\u30EB\u30D1\u30B9");
}

// The left button as the mouse gives it, pressed or let go where the pointer is.
void MouseButton(bool down) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    SendInput(1, &input, sizeof(input));
    Settle(100);
}

// The middle of a favourites row on the screen; below the last row for the count.
POINT RowOnScreen(TZrFavView& list, int row) {
    const RECT place = list.RowRect(std::min(row, list.Count() - 1));
    POINT at = {(place.left + place.right) / 2, (place.top + place.bottom) / 2};
    if (row >= list.Count())
        at.y += 2 * (place.bottom - place.top);
    ClientToScreen(list.Handle(), &at);
    return at;
}

// A drag with the mouse: pressed at start (screen), moved to end in steps
// and, before it is let go, the cursor shown there. The hand moves on its
// own thread, as a user's does: a tree or list pressed on waits inside its
// own loop for the mouse to move before it starts a drag, and input given
// from this thread would wait for that loop to end.
HCURSOR DragWithTheMouse(POINT start, POINT end) {
    MouseAt(start);
    std::atomic<bool> moved{false};
    std::thread hand([&] {
        auto give = [](POINT at, DWORD flags) {
            GiveMouse(at, flags);
            Sleep(100);
        };
        give(start, MOUSEEVENTF_LEFTDOWN);
        for (int step = 1; step <= 8; ++step)
            give({start.x + (end.x - start.x) * step / 8, start.y + (end.y - start.y) * step / 8},
                 MOUSEEVENTF_MOVE);
        moved = true;
    });
    PumpUntil([&] { return moved.load(); });
    hand.join();
    Settle(100);
    const HCURSOR shown = GetCursor();
    MouseButton(false);
    return shown;
}

// A node dragged with the mouse from its tree onto a row of the favourites,
// pressed on the node's text; the cursor shown over the row.
HCURSOR DragNodeOntoRow(TZrFolderView& from, HTREEITEM node, TZrFavView& list, int row) {
    TreeView_EnsureVisible(from.Handle(), node);
    Settle(50);
    RECT place = {};
    TreeView_GetItemRect(from.Handle(), node, &place, TRUE);
    POINT start = {(place.left + place.right) / 2, (place.top + place.bottom) / 2};
    ClientToScreen(from.Handle(), &start);
    return DragWithTheMouse(start, RowOnScreen(list, row));
}

// The favourite the user chose stays the chosen one when rows move: an
// entry dragged down or up with the mouse, a folder dragged from the tree
// above the chosen entry, a click on a header. Delete then removes the entry
// the user chose. The highlight stayed on the old row number, so Delete
// removed a favourite the user never touched.
TEST_F(FavouritesTest, TheChosenEntryFollowsItsRowWhenRowsMove) {
    favourites.SetBounds(0, 0, 640, 180);
    form.Realign();
    form.Show();
    SetForegroundWindow(form.Handle());
    Settle(100);
    HTREEITEM sheet = tree.SelectPath((scratch + L"sheet.cue").c_str(), false);
    ASSERT_NE(sheet, nullptr);
    auto click = [&](int row) {
        const POINT at = RowOnScreen(favourites, row);
        GiveMouse(at, MOUSEEVENTF_MOVE);
        GiveMouse(at, MOUSEEVENTF_LEFTDOWN);
        GiveMouse(at, MOUSEEVENTF_LEFTUP);
        Settle(200);
    };
    auto dragRow = [&](int from, int onto) {
        DragWithTheMouse(RowOnScreen(favourites, from), RowOnScreen(favourites, onto));
    };
    auto headerClick = [&](int column) {
        RECT place = {};
        HWND header = ListView_GetHeader(favourites.Handle());
        Header_GetItemRect(header, column, &place);
        POINT at = {(place.left + place.right) / 2, (place.top + place.bottom) / 2};
        ClientToScreen(header, &at);
        GiveMouse(at, MOUSEEVENTF_MOVE);
        GiveMouse(at, MOUSEEVENTF_LEFTDOWN);
        GiveMouse(at, MOUSEEVENTF_LEFTUP);
        Settle(200);
    };
    auto names = [&] {
        std::vector<std::wstring> out;
        for (int i = 0; i < favourites.Count(); ++i)
            out.push_back(favourites.At(i).name);
        return out;
    };
    using Names = std::vector<std::wstring>;
    const struct {
        const char* what;
        Names before;
        std::function<void()> input;
        Names after;
        const wchar_t* chosen;
    } cases[] = {
        {"a dragged below c",
         {L"a", L"b", L"c", L"d"},
         [&] { dragRow(0, 2); },
         {L"b", L"c", L"a", L"d"},
         L"a"},
        {"d dragged onto b",
         {L"a", L"b", L"c", L"d"},
         [&] { dragRow(3, 1); },
         {L"a", L"d", L"b", L"c"},
         L"d"},
        {"a folder from the tree dropped above the chosen c",
         {L"a", L"b", L"c", L"d"},
         [&] {
             click(2);
             DragNodeOntoRow(tree, sheet, favourites, 0);
         },
         {L"sheet.cue", L"a", L"b", L"c", L"d"},
         L"sheet.cue"},
        {"a header click with b chosen",
         {L"d", L"c", L"b", L"a"},
         [&] {
             click(2);
             headerClick(0);
         },
         {L"a", L"b", L"c", L"d"},
         L"b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        while (favourites.Count() > 0)
            favourites.Delete(0);
        for (const std::wstring& name : c.before)
            favourites.AddFavorite((scratch + L"fav-" + name).c_str(), name.c_str(), false);
        Settle(50);
        c.input();
        ASSERT_EQ(names(), c.after);
        const auto at = std::find(c.after.begin(), c.after.end(), c.chosen) - c.after.begin();
        EXPECT_EQ(favourites.SelectedIndex(), int(at));
        EXPECT_EQ(favourites.SelCount(), 1);
        EXPECT_EQ(ListView_GetNextItem(favourites.Handle(), -1, LVNI_FOCUSED), int(at));
        // Delete with the focus on the list, as the keyboard gives it.
        favourites.SetFocus();
        INPUT key = {};
        key.type = INPUT_KEYBOARD;
        key.ki.wVk = VK_DELETE;
        SendInput(1, &key, sizeof(key));
        key.ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(1, &key, sizeof(key));
        Settle(200);
        Names left = c.after;
        left.erase(left.begin() + at);
        EXPECT_EQ(names(), left);
    }
}

// Folders dragged with the mouse from the tree the favourites follow, and
// from a second tree (the detached explorer's), onto the favourites: the
// arrow shows over the list and the folder dragged is added before the row.
// A drop from the second tree added the first tree's folder instead.
TEST_F(FavouritesTest, FoldersDraggedWithTheMouseFromEitherTreeAreAdded) {
    TForm detached;
    TFormArgs formArgs;
    formArgs.className = L"TFrmExplorerTestDetached";
    formArgs.clientWidth = 240;
    formArgs.clientHeight = 300;
    ASSERT_TRUE(detached.Create(formArgs));
    TZrFolderView other;
    TTreeViewArgs treeArgs;
    treeArgs.parent = &detached;
    treeArgs.align = alClient;
    ASSERT_TRUE(other.Create(treeArgs));
    favourites.SetBounds(0, 0, 640, 180);
    form.Realign();
    form.SetBounds(20, 20, 660, 340);
    detached.SetBounds(700, 20, 260, 340);
    form.Show();
    detached.Show();
    Settle(100);
    favourites.AddFavorite((scratch + L"nest3.tar").c_str(), L"nest3.tar", false);
    const std::wstring folder = scratch.substr(0, scratch.size() - 1);
    const struct {
        const char* what;
        TZrFolderView* from;
        const wchar_t* dragged;
        std::vector<std::wstring> paths;
    } cases[] = {
        {"from the tree the list follows", &tree, L"sub", {L"sub", L"nest3.tar"}},
        {"from another tree", &other, L"list.m3u", {L"sub", L"list.m3u", L"nest3.tar"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The linked tree shows another folder than the one dragged.
        tree.SelectPath(folder.c_str(), true);
        c.from->SelectPath(folder.c_str(), true);
        c.from->Expand(c.from->Selected(), true);
        HTREEITEM node = c.from->SelectPath((scratch + c.dragged).c_str(), false);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(DragNodeOntoRow(*c.from, node, favourites, favourites.Count() - 1),
                  LoadCursorW(nullptr, IDC_ARROW));
        std::vector<std::wstring> paths;
        for (int i = 0; i < favourites.Count(); ++i)
            paths.push_back(favourites.At(i).path.substr(scratch.size()));
        EXPECT_EQ(paths, c.paths);
        EXPECT_NE(GetCapture(), c.from->Handle());
    }
}

// The drives of the computer listed in the explorer's list: each row shows
// the shell's icon of its drive, not a folder's, so a hard disk and a CD
// can be told apart.
TEST_F(FileViewTest, DrivesOfTheComputerShowTheirOwnIcons) {
    PIDLIST_ABSOLUTE computer = nullptr;
    ASSERT_TRUE(SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computer)));
    const int before = TZrFileViewTestAccess::Started(view);
    ASSERT_TRUE(view.ListItemIds(computer, false));
    CoTaskMemFree(computer);
    WaitListings(before + 1);
    SHFILEINFOW folder = {};
    ASSERT_TRUE(SHGetFileInfoW(L"folder", FILE_ATTRIBUTE_DIRECTORY, &folder, sizeof(folder),
                               SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    int drives = 0;
    for (int row = 0; row < view.ItemCount(); ++row) {
        const std::wstring path = view.Item(row).path;
        if (path.size() != 3 || path[1] != L':')
            continue;
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        ++drives;
        SHFILEINFOW shell = {};
        ASSERT_TRUE(SHGetFileInfoW(path.c_str(), 0, &shell, sizeof(shell),
                                   SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
        EXPECT_EQ(view.OnDataImage(row), shell.iIcon);
        EXPECT_NE(view.OnDataImage(row), folder.iIcon);
    }
    EXPECT_GT(drives, 0);
}

}  // namespace
