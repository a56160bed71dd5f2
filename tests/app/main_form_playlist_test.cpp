// The main window's play list with the real plug-in tree: a dropped folder
// added with the progress window, which shows only when the addition takes
// more than two seconds and whose cancel stops it with the list consistent;
// files dropped while an addition runs join it.
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/main_form_support.h"
#include "tests/app/main_window_owner.h"
#include "tests/base/shell/message_box_recorder.h"
#include "base/shell/message_box.h"
#include "gix/host/gix_system.h"
#include "gix/host/unarc_manager.h"
#include "tests/app/play_list_form_hooks.h"
#include "tests/app/send_to_hooks.h"
#include "app/play_list.h"
#include "app/play_list_files.h"
#include "app/play_list_view.h"
#include "ui/page_control.h"
#include "ui/screen.h"
#include "ui/screenshot.h"
#include "base/settings/reg_key.h"

namespace {

DWORD fakeNow = 0;
DWORD stepMs = 0;
// Posted once when the clock passes its time: what the user does meanwhile.
DWORD actAt = 0;
HWND actWindow = nullptr;
UINT actMessage = 0;
WPARAM actParam = 0;

// Every reading of the clock moves it on by stepMs.
DWORD FakeTicks() {
    fakeNow += stepMs;
    if (actWindow && fakeNow >= actAt) {
        PostMessageW(actWindow, actMessage, actParam, 0);
        actWindow = nullptr;
    }
    return fakeNow;
}

class MainFormPlayList : public MainForm {
protected:
    void SetUp() override {
        MainForm::SetUp();
        songs = folders->root() + L"songs\\";
        ZrCreateFolders((songs + L"sub").c_str(), true);
        const std::wstring song = Env(L"ORVAN_APP_FIXTURES") + L"\\s1.mpc";
        for (int n = 0; n < 30; ++n) {
            const std::wstring copy =
                songs + (n < 20 ? L"" : L"sub\\") + L"song" + std::to_wstring(n) + L".mpc";
            CopyFileW(song.c_str(), copy.c_str(), FALSE);
        }
        WriteBytes(songs + L"notes.txt", "not a song");
    }
    void TearDown() override {
        zrPlayListFormTicks = GetTickCount;
        MainForm::TearDown();
    }
    static HWND JobWindow() { return FindWindowW(L"TPlayListForm", nullptr); }
    std::wstring songs;
};

TEST_F(MainFormPlayList, TheProgressWindowShowsOnlyForLongAdditionsAndCancelStopsThem) {
    MainWindowPtr form(new TFrmMIDI());
    ASSERT_TRUE(
        PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 10000));
    ASSERT_NE(JobWindow(), nullptr);
    HWND cancel = FindWindowExW(JobWindow(), nullptr, L"Button", nullptr);
    ASSERT_NE(cancel, nullptr);
    zrPlayListFormTicks = FakeTicks;

    // A quick addition of the tree: the window never shows; songs dropped
    // while it runs join it.
    const std::wstring fixtures = Env(L"ORVAN_APP_FIXTURES") + L"\\";
    fakeNow = 0;
    stepMs = 1;
    actAt = 5;
    actWindow = form->Handle();
    actMessage = WM_DROPFILES;
    actParam = WPARAM(DropOf({fixtures + L"s1.mpc", fixtures + L"s2.mpc"}));
    SendMessageW(form->Handle(), WM_DROPFILES, WPARAM(DropOf({songs})), 0);
    EXPECT_EQ(actWindow, nullptr);
    EXPECT_EQ(form->ListCount(), 32);
    EXPECT_FALSE(IsWindowVisible(JobWindow()));

    // A slow one (each step takes a tenth of a second): shown once two
    // seconds passed; a cancel then stops it at that step, the songs added so
    // far stay.
    form->ProcessCommandLine(L"/clear");
    Settle();
    ASSERT_EQ(form->ListCount(), 0);
    fakeNow = 0;
    stepMs = 100;
    actAt = 2200;
    actWindow = cancel;
    actMessage = BM_CLICK;
    actParam = 0;
    SendMessageW(form->Handle(), WM_DROPFILES, WPARAM(DropOf({songs})), 0);
    const int added = form->ListCount();
    EXPECT_GE(added, 15);
    EXPECT_LT(added, 30) << "the cancel stopped the addition";
    EXPECT_TRUE(IsWindowVisible(JobWindow()));
    wchar_t caption[32] = {};
    GetWindowTextW(cancel, caption, 32);
    EXPECT_STREQ(caption, L"完了");
    // The window closes itself; the list stays as it was.
    zrPlayListFormTicks = GetTickCount;
    EXPECT_TRUE(PumpUntil([] { return !IsWindowVisible(JobWindow()); }, 3000));
    EXPECT_EQ(form->ListCount(), added);
    form.reset();
}

// Another program's window, raised over the player's; at its message it
// comes to the front and the user drops files on the main window.
HWND otherWindow = nullptr;
HWND dropTarget = nullptr;
WPARAM dropFiles = 0;
WNDPROC otherProc = nullptr;
LRESULT CALLBACK OtherWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) {
        SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(window);
        PostMessageW(dropTarget, WM_DROPFILES, dropFiles, 0);
        return 0;
    }
    return CallWindowProcW(otherProc, window, message, wParam, lParam);
}

// Files dropped while a slow addition shows its window join the addition,
// and the addition's window comes to the front, over the window the user
// went to meanwhile.
TEST_F(MainFormPlayList, FilesDroppedDuringAnAdditionBringItsWindowToTheFront) {
    MainWindowPtr form(new TFrmMIDI());
    ASSERT_TRUE(
        PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 10000));
    otherWindow =
        CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                        800, 600, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(otherWindow, nullptr);
    otherProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(otherWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OtherWindowProc)));
    const std::wstring fixtures = Env(L"ORVAN_APP_FIXTURES") + L"\\";
    dropTarget = form->Handle();
    dropFiles = WPARAM(DropOf({fixtures + L"s1.mpc", fixtures + L"s2.mpc"}));
    zrPlayListFormTicks = FakeTicks;
    fakeNow = 0;
    stepMs = 100;
    actAt = 2500;  // the window shows after two seconds
    actWindow = otherWindow;
    actMessage = WM_APP;
    actParam = 0;
    SendMessageW(form->Handle(), WM_DROPFILES, WPARAM(DropOf({songs})), 0);
    Settle();
    EXPECT_EQ(actWindow, nullptr);
    EXPECT_EQ(form->ListCount(), 32) << "the dropped songs joined the addition";
    // Above the other window in the order of the screen's windows.
    bool above = false;
    for (HWND next = GetWindow(JobWindow(), GW_HWNDNEXT); next; next = GetWindow(next, GW_HWNDNEXT))
        above = above || next == otherWindow;
    EXPECT_TRUE(above) << "the addition's window is in front of the other program's";
    DestroyWindow(otherWindow);
    otherWindow = nullptr;
    zrPlayListFormTicks = GetTickCount;
    form.reset();
}

// The close box (or Alt+F4, or a posted WM_CLOSE) while a folder is added:
// the addition stops at its next step, the window hides at once and closes
// once the addition has ended, with the songs added so far in the working
// list. The close that was asked for again at once was taken again by the
// addition's own loop of messages, for ever.
TEST_F(MainFormPlayList, ACloseDuringAnAdditionStopsItAndClosesWithTheListSaved) {
    struct Case {
        const char* name;
        UINT message;
        WPARAM param;
    } cases[] = {
        {"close box", WM_SYSCOMMAND, SC_CLOSE},
        {"posted close", WM_CLOSE, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        DeleteFileW(ZrWorkingListPath().c_str());
        MainWindowPtr form(new TFrmMIDI());
        ASSERT_TRUE(
            PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 10000));
        form->ShowMain();
        zrPlayListFormTicks = FakeTicks;
        fakeNow = 0;
        stepMs = 100;
        actAt = 1000;
        actWindow = form->Handle();
        actMessage = test.message;
        actParam = test.param;
        SendMessageW(form->Handle(), WM_DROPFILES, WPARAM(DropOf({songs})), 0);
        zrPlayListFormTicks = GetTickCount;
        EXPECT_EQ(actWindow, nullptr) << "the close was not sent";
        const int added = form->ListCount();
        EXPECT_LT(added, 30) << "the close did not stop the addition";
        EXPECT_FALSE(IsWindowVisible(form->Handle()));
        // The close goes through once the addition ended: the list is saved.
        EXPECT_TRUE(PumpUntil(
            [] {
                return GetFileAttributesW(ZrWorkingListPath().c_str()) != INVALID_FILE_ATTRIBUTES;
            },
            5000));
        // The working list holds what was added.
        ZrPlayList kept;
        EXPECT_TRUE(kept.LoadList(ZrFileName(ZrWorkingListPath().c_str()), false));
        EXPECT_EQ(kept.Count(), added);
        form.reset();
    }
}

// A dropped folder that holds, besides its songs, a folder whose path leaves
// no room for a song in it: the songs are added and a box tells that the deep
// folder was left out, its path shortened so that the box stays narrow. It
// was left out without a word.
TEST_F(MainFormPlayList, ADroppedFolderTooDeepForItsSongsIsToldOf) {
    std::wstring deep = songs + L"deep";
    ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
    while (deep.size() + 2 < MAX_PATH)
        ASSERT_TRUE(CreateDirectoryW((deep += L"\\dd").c_str(), nullptr)) << deep.size();
    MessageBoxRecorder shown(IDOK);
    MainWindowPtr form(new TFrmMIDI());
    ASSERT_TRUE(
        PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 10000));
    form->ShowMain();
    SendMessageW(form->Handle(), WM_DROPFILES, WPARAM(DropOf({songs})), 0);
    ASSERT_TRUE(PumpUntil([&] { return !shown.boxes.empty(); }, 10000));
    Settle(200);
    EXPECT_EQ(form->ListCount(), 30);
    ASSERT_EQ(shown.boxes.size(), 1u);
    const std::wstring& text = shown.boxes[0].text;
    EXPECT_NE(text.find(L"(1 \u500b\u306e\u30d5\u30a9\u30eb\u30c0)"), std::wstring::npos)
        << testing::PrintToString(text);  // (1 個のフォルダ)
    EXPECT_EQ(shown.boxes[0].type & MB_ICONMASK, UINT(MB_ICONWARNING));
    // The last line names the folder by its start and its end.
    const std::wstring named = text.substr(text.rfind(L'\n') + 1);
    EXPECT_LE(named.size(), 80u);
    EXPECT_EQ(named.substr(0, 3), deep.substr(0, 3));
    EXPECT_EQ(named.substr(named.size() - 3), L"\\dd");
    form.reset();
}

int boxes = 0;
int WINAPI SayYes(HWND, const wchar_t*, const wchar_t*, UINT) {
    ++boxes;
    return IDYES;
}

// A named list changed since it was read: the close asks, and Yes saves it
// in its own form before the window goes.
TEST_F(MainFormPlayList, YesAtCloseSavesTheChangedList) {
    const std::wstring list = songs + L"mine.m3u8";
    WriteBytes(list, "\xEF\xBB\xBFsong0.mpc\r\nsong1.mpc\r\n");
    MainWindowPtr form(new TFrmMIDI());
    ASSERT_TRUE(
        PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 10000));
    const auto saved = ZrMessageBoxes.show;
    ZrMessageBoxes.show = SayYes;
    boxes = 0;
    form->ProcessCommandLine((L"\"" + list + L"\"").c_str());
    ASSERT_EQ(form->ListCount(), 2);
    EXPECT_EQ(form->ListFileName(), list);
    SendMessageW(form->Handle(), WM_DROPFILES,
                 WPARAM(DropOf({songs + L"song2.mpc", songs + L"song3.mpc"})), 0);
    ASSERT_EQ(form->ListCount(), 4);
    EXPECT_TRUE(form->OnCloseQuery());
    ZrMessageBoxes.show = saved;
    EXPECT_EQ(boxes, 1);
    // Written whole: the list keeps no relative-path option.
    std::string expected = "\xEF\xBB\xBF";
    for (int n = 0; n < 4; ++n) {
        const std::wstring path = songs + L"song" + std::to_wstring(n) + L".mpc\r\n";
        expected += std::string(path.begin(), path.end());
    }
    EXPECT_EQ(ReadBytes(list), expected);
    form.reset();
}

std::string Ascii(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

int shownBoxes = 0;
std::wstring boxTexts;
int WINAPI SayOk(HWND, const wchar_t* text, const wchar_t*, UINT) {
    ++shownBoxes;
    boxTexts += std::wstring(text ? text : L"") + L"\n";
    return IDOK;
}

// Members of an archive named on a command line or in a list given on one
// ("songs.tar>in/s2.mpc"): they are listed by their own extension, and the
// first entry of the addition is the one opened, whatever its kind.
TEST_F(MainFormPlayList, ArchiveMembersFromACommandLineAreListedAndTheFirstOnePlays) {
    Copy(Env(L"ORVAN_TEST_PLUGINS") + L"\\gix_test_unarc.gix",
         folders->program() + L"UnArc\\test\\", L"gix_test_unarc.gix");
    const std::wstring fixtures = Env(L"ORVAN_APP_FIXTURES") + L"\\";
    const std::wstring s1 = fixtures + L"s1.mpc";
    const std::wstring member = fixtures + L"songs.tar>in/s2.mpc";
    const std::wstring list = songs + L"members.m3u8";
    WriteBytes(list,
               "\xEF\xBB\xBF" + Ascii(fixtures) + "songs.tar>in\\s2.mpc\r\n" + Ascii(s1) + "\r\n");
    MainWindowPtr form(new TFrmMIDI());
    ASSERT_TRUE(PumpUntil(
        [] {
            return ZrArchiveManager && ZrArchiveManager->GetCount() > 0 && ZrDecoderManager &&
                   ZrGixManagers[0]->GetCount() > 0;
        },
        10000));
    const auto saved = ZrMessageBoxes.show;
    ZrMessageBoxes.show = SayOk;
    struct Case {
        std::wstring line;
        std::vector<std::wstring> listed;  // in order; the first one opens
    } cases[] = {
        {L"\"" + s1 + L"\" \"" + member + L"\" \"" + fixtures + L"songs.tar>notes.txt\"",
         {s1, member}},
        {L"/a \"" + member + L"\"", {member}},
        {L"\"" + list + L"\"", {member, s1}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(Ascii(test.line));
        form->ProcessCommandLine(L"/stop /clear");
        shownBoxes = 0;
        boxTexts.clear();
        form->ProcessCommandLine(test.line.c_str());
        EXPECT_EQ(form->ListCount(), int(test.listed.size()));
        // Each entry in turn, as the next-song command goes through them.
        for (size_t n = 0; n < test.listed.size(); ++n) {
            if (n > 0)
                form->ProcessCommandLine(L"/next");
            EXPECT_EQ(form->CurrentItem(), test.listed[n]) << n;
            EXPECT_EQ(form->PlayState(), 1) << n;
        }
        EXPECT_EQ(shownBoxes, 0) << Ascii(boxTexts);
    }
    ZrMessageBoxes.show = saved;
    form->ProcessCommandLine(L"/stop");
    form.reset();
}

// A song inside an archive ("songs.tar>in/s2.mpc") is found by the commands
// for the playing song: Ins (再生中の曲に移動) with the focus on the list
// selects its row, and a double click on the path in the info panel shows
// the archive in the Explorer.
TEST_F(MainFormPlayList, TheCommandsForThePlayingSongFindASongInAnArchive) {
    Copy(Env(L"ORVAN_TEST_PLUGINS") + L"\\gix_test_unarc.gix",
         folders->program() + L"UnArc\\test\\", L"gix_test_unarc.gix");
    const std::wstring fixtures = Env(L"ORVAN_APP_FIXTURES") + L"\\";
    const std::wstring member = fixtures + L"songs.tar>in/s2.mpc";
    static std::vector<std::wstring> shown;
    shown.clear();
    auto* const shell = zrShellExecute;
    zrShellExecute = [](HWND, const wchar_t*, const wchar_t* file, const wchar_t* parameters,
                        const wchar_t*, int) {
        shown.push_back(std::wstring(file ? file : L"") + L" " + (parameters ? parameters : L""));
        return reinterpret_cast<HINSTANCE>(33);
    };
    MainWindowPtr form = StartMainWindow();
    ASSERT_TRUE(form);
    ASSERT_TRUE(
        PumpUntil([] { return ZrArchiveManager && ZrArchiveManager->GetCount() > 0; }, 10000));
    form->ProcessCommandLine((L"\"" + fixtures + L"s1.mpc\" \"" + member + L"\"").c_str());
    ASSERT_EQ(form->ListCount(), 2);
    form->ProcessCommandLine(L"/next");
    ASSERT_TRUE(PumpUntil([&] { return form->CurrentItem() == member; }, 10000));
    // Held there: the short song does not end meanwhile.
    form->ProcessCommandLine(L"/pause");
    ASSERT_EQ(form->PlayState(), 2);

    auto* pages = dynamic_cast<TPageControl*>(form->FindControl(L"PageCtrl"));
    ASSERT_NE(pages, nullptr);
    pages->SetActivePage(dynamic_cast<TTabSheet*>(form->FindControl(L"tsPlayList")));
    auto* view = dynamic_cast<TZrPlayListView*>(form->FindControl(L"view"));
    ASSERT_NE(view, nullptr);
    view->SelectOnly(0);
    Settle(100);
    SetForegroundWindow(form->Handle());
    SetFocus(view->Handle());
    ASSERT_EQ(GetFocus(), view->Handle());
    PostMessageW(view->Handle(), WM_KEYDOWN, VK_INSERT, 1);
    PostMessageW(view->Handle(), WM_KEYUP, VK_INSERT, 0xC0000001);
    Application.ProcessMessages();
    EXPECT_EQ(view->Selection(), std::vector<int>{1}) << "Ins selects the playing song's row";

    TWindow* path = form->FindControl(L"lbValue0");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(form->InfoRowText(0), member);
    const LPARAM at = MAKELPARAM(3, 3);
    PostMessageW(path->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(path->Handle(), WM_LBUTTONUP, 0, at);
    PostMessageW(path->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageW(path->Handle(), WM_LBUTTONUP, 0, at);
    Settle(300);
    ASSERT_EQ(shown.size(), 1u) << "the Explorer was asked for";
    EXPECT_NE(shown[0].find(L"/select, \"" + fixtures + L"songs.tar\""), std::wstring::npos)
        << Ascii(shown[0]);
    zrShellExecute = shell;
    form->ProcessCommandLine(L"/stop");
    form.reset();
}

// A list written elsewhere names a file of several songs by its plain path:
// played, its entry becomes its first song's, and the window goes on with
// that entry: it stays the playing row with its played mark, the next song
// is the entry after it, and the list, changed by the new name, is saved
// with it at the close.
TEST_F(MainFormPlayList, APlainEntryOfAFileOfSeveralSongsBecomesItsFirstSong) {
    const std::wstring plugins = folders->program() + L"Plugins\\tsng\\";
    Copy(Env(L"ORVAN_TEST_PLUGINS") + L"\\gix_test_decoder.gix", plugins, L"tsng.gix");
    WriteBytes(plugins + L"tsng.gix.recipe", "exts=.tsng\nmulti=.tsng\nsongs=3\nframes=441000\n");
    WriteBytes(songs + L"set.tsng", "three songs");
    WriteBytes(songs + L"two.tsng", "three more");
    const std::wstring list = songs + L"games.m3u8";
    WriteBytes(list, "\xEF\xBB\xBFset.tsng\r\ntwo.tsng\r\n");
    MainWindowPtr form(new TFrmMIDI());
    ASSERT_TRUE(
        PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 10000));
    auto* pages = dynamic_cast<TPageControl*>(form->FindControl(L"PageCtrl"));
    auto* status = dynamic_cast<TStatusBar*>(form->FindControl(L"stBar"));
    ASSERT_NE(pages, nullptr);
    ASSERT_NE(status, nullptr);
    pages->SetActivePage(pages->Page(1));

    form->ProcessCommandLine((L"\"" + list + L"\"").c_str());
    ASSERT_EQ(form->ListCount(), 2);
    EXPECT_EQ(form->CurrentItem(), songs + L"set.tsng::0001");
    EXPECT_EQ(form->PlayState(), 1);
    form->UpdatePlaylistStatus(true);
    EXPECT_EQ(status->PanelText(1), L"updated");
    EXPECT_EQ(status->PanelText(4).substr(0, 9), L"00:00:10/") << "played";
    EXPECT_EQ(status->PanelText(5), L"1/2");

    form->ProcessCommandLine(L"/next");
    EXPECT_EQ(form->CurrentItem(), songs + L"two.tsng::0001");
    form->UpdatePlaylistStatus(true);
    EXPECT_EQ(status->PanelText(4), L"00:00:20/00:00:20");
    EXPECT_EQ(status->PanelText(5), L"2/2");

    form->ProcessCommandLine(L"/stop");
    const auto saved = ZrMessageBoxes.show;
    ZrMessageBoxes.show = SayYes;
    boxes = 0;
    EXPECT_TRUE(form->OnCloseQuery());
    ZrMessageBoxes.show = saved;
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(ReadBytes(list), "\xEF\xBB\xBF" + Ascii(songs) + "set.tsng::0001\r\n" + Ascii(songs) +
                                   "two.tsng::0001\r\n");
    form.reset();
}

// A folder holding a CUE sheet and the song it cuts: the sheet gives one
// entry per track with its title, artist and length, and the whole song
// leaves the list; the other songs stay.
TEST_F(MainFormPlayList, ACueSheetAddsItsTracksInPlaceOfItsSong) {
    const std::wstring album = folders->root() + L"album\\";
    ZrCreateFolders(album.c_str(), true);
    CopyFileW((Env(L"ORVAN_APP_FIXTURES") + L"\\s3.mpc").c_str(), (album + L"s3.mpc").c_str(),
              FALSE);
    CopyFileW((Env(L"ORVAN_APP_FIXTURES") + L"\\s1.mpc").c_str(), (album + L"s1.mpc").c_str(),
              FALSE);
    WriteBytes(album + L"sheet.cue", "PERFORMER \"Orvan Test\"\r\n"
                                     "FILE \"s3.mpc\" WAVE\r\n"
                                     "  TRACK 01 AUDIO\r\n"
                                     "    TITLE \"One\"\r\n"
                                     "    INDEX 01 00:00:00\r\n"
                                     "  TRACK 02 AUDIO\r\n"
                                     "    TITLE \"Two\"\r\n"
                                     "    PERFORMER \"Someone\"\r\n"
                                     "    INDEX 01 00:01:00\r\n");
    MainWindowPtr form(new TFrmMIDI());
    ASSERT_TRUE(
        PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 10000));
    SendMessageW(form->Handle(), WM_DROPFILES, WPARAM(DropOf({album.substr(0, album.size() - 1)})),
                 0);
    ASSERT_EQ(form->ListCount(), 3);
    HWND list = nullptr;
    EnumChildWindows(
        form->Handle(),
        [](HWND child, LPARAM found) {
            wchar_t name[32] = {};
            GetClassNameW(child, name, 32);
            if (lstrcmpW(name, L"SysListView32") != 0 ||
                Header_GetItemCount(ListView_GetHeader(child)) != 5)
                return TRUE;
            *reinterpret_cast<HWND*>(found) = child;
            return FALSE;
        },
        LPARAM(&list));
    ASSERT_NE(list, nullptr);
    auto cell = [list](int row, int column) {
        wchar_t text[300] = {};
        ListView_GetItemText(list, row, column, text, 300);
        return std::wstring(text);
    };
    // Rows in name order: s1.mpc, then the sheet's tracks where s3.mpc was.
    EXPECT_NE(cell(0, 4).find(L"s1.mpc"), std::wstring::npos);
    const std::wstring tracks[][4] = {{L"One", L"Orvan Test", L"00:01", L"sheet.cue::0001"},
                                      {L"Two", L"Someone", L"", L"sheet.cue::0002"}};
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(cell(1 + n, 0), tracks[n][0]);
        EXPECT_EQ(cell(1 + n, 1), tracks[n][1]);
        EXPECT_EQ(cell(1 + n, 2), tracks[n][2]);
        const std::wstring path = cell(1 + n, 4);
        EXPECT_EQ(path.substr(path.size() - tracks[n][3].size()), tracks[n][3]);
    }
    form.reset();
}

// The play list's rows as the user meets them: clicked (with Shift or Ctrl
// held as the keys say) in the path column, and right-clicked with the
// keys that then choose in the pop-up menu waiting in the queue.
class ListRows {
public:
    explicit ListRows(TFrmMIDI* form)
        : form(form), view(dynamic_cast<TZrPlayListView*>(form->FindControl(L"view"))) {
        auto* pages = dynamic_cast<TPageControl*>(form->FindControl(L"PageCtrl"));
        pages->SetActivePage(dynamic_cast<TTabSheet*>(form->FindControl(L"tsPlayList")));
        Settle();
    }
    POINT At(int row) const {
        const RECT rect = view->RowRect(row);
        int x = 0;
        for (int column : view->ColumnOrder()) {
            if (column == 4)
                break;
            x += view->ColumnWidth(column);
        }
        return {x + 10, (rect.top + rect.bottom) / 2};
    }
    void Click(int row, WPARAM keys = 0) {
        Hold(keys);
        const POINT at = At(row);
        PointerTo(at);
        SendMessageW(view->Handle(), WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(at.x, at.y));
        SendMessageW(view->Handle(), WM_LBUTTONUP, keys, MAKELPARAM(at.x, at.y));
        Hold(0);
        Settle(20);
    }
    // The list's pop-up menu opened by a right click on a row, and keys
    // pressed in it (an item's access key, or arrows and Enter), queued
    // behind the click as a user's would be.
    void MenuAndChoose(int row, const std::vector<WORD>& keys) {
        const POINT at = At(row);
        PointerTo(at);
        PostRightClick(view->Handle(), at.x, at.y);
        for (WORD key : keys)
            PostMessageW(view->Handle(), WM_KEYDOWN, key, 0);
        Settle(50);
    }
    // The row's check box: its played mark as drawn.
    bool Checked(int row) const {
        return ListView_GetItemState(view->Handle(), row, LVIS_STATEIMAGEMASK) ==
               INDEXTOSTATEIMAGEMASK(2);
    }
    // The pointer where the user clicks: a press on a selected row waits to
    // see whether the pointer moves away, which would start a drag.
    void PointerTo(POINT at) const {
        ClientToScreen(view->Handle(), &at);
        SetCursorPos(at.x, at.y);
    }
    static void Hold(WPARAM keys) {
        BYTE state[256] = {};
        GetKeyboardState(state);
        state[VK_SHIFT] = (keys & MK_SHIFT) ? 0x80 : 0;
        state[VK_CONTROL] = (keys & MK_CONTROL) ? 0x80 : 0;
        SetKeyboardState(state);
    }

    TFrmMIDI* form;
    TZrPlayListView* view;
};

// 再生済みにする and 未再生にする in the list's pop-up menu, opened by a right
// click on a selection of several rows, mark every selected row; the song
// already opened to follow the playing one is dropped when it was one of
// them, and the next song is the first unmarked one.
TEST_F(MainFormPlayList, ThePopupMenuMarksEverySelectedRow) {
    {
        ZrRegKey key;
        ASSERT_TRUE(key.Open(L"", true));
        key.SetInt(L"Repeat", 0);  // no new round clears the marks at the list's end
    }
    // The first song is long, and it is paused once the second one was
    // opened ahead, near its end: the second one stays opened ahead while
    // the rows are chosen (after a short first song it was handed over on a
    // busy machine, in the same turn of the message loop that opened it,
    // before a look could see it).
    CopyFileW((Env(L"ORVAN_APP_FIXTURES") + L"\\long.mpc").c_str(), (songs + L"song0.mpc").c_str(),
              FALSE);
    MainWindowPtr form(new TFrmMIDI());
    form->ShowMain();
    ASSERT_TRUE(
        PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 10000));
    std::wstring line = L"/clear";
    for (int n = 0; n < 5; ++n)
        line += L" \"" + songs + L"song" + std::to_wstring(n) + L".mpc\"";
    form->ProcessCommandLine(line.c_str());
    ASSERT_EQ(form->ListCount(), 5);
    ListRows rows(form.get());
    ZrMediaPlayer* controller = form->PlayController();
    const ZrFileName second((songs + L"song1.mpc").c_str());
    // The second song is opened ahead while the first one plays.
    form->ProcessCommandLine(L"/seek:2:20");
    ASSERT_TRUE(PumpUntil([&] { return controller->IsPreOpened(second); }, 20000));
    form->ProcessCommandLine(L"/pause");
    rows.Click(1);
    rows.Click(3, MK_SHIFT);
    ASSERT_EQ(rows.view->Selection(), (std::vector<int>{1, 2, 3}));
    // From the end: ヘルプ, すべて未再生にする, 未再生にする, 再生済みにする.
    rows.MenuAndChoose(2, {VK_UP, VK_UP, VK_UP, VK_UP, VK_RETURN});
    EXPECT_FALSE(controller->IsPreOpened(second)) << "the marked song is no longer next";
    for (int row = 1; row <= 3; ++row)
        EXPECT_TRUE(rows.Checked(row)) << row;
    EXPECT_FALSE(rows.Checked(4));
    EXPECT_EQ(rows.view->Selection(), (std::vector<int>{1, 2, 3})) << "the right click kept it";
    // The first song's end goes on with the first unmarked one.
    form->ProcessCommandLine(L"/pause");
    EXPECT_TRUE(PumpUntil(
        [&] { return form->CurrentItem() == songs + L"song4.mpc" && form->PlayState() == 1; },
        30000));
    form->ProcessCommandLine(L"/stop");
    ASSERT_TRUE(rows.Checked(1));
    rows.Click(2);
    rows.Click(3, MK_CONTROL);
    EXPECT_EQ(rows.view->Selection(), (std::vector<int>{2, 3}));
    rows.MenuAndChoose(3, {'U'});  // 未再生にする(&U)
    EXPECT_TRUE(rows.Checked(1));
    EXPECT_FALSE(rows.Checked(2));
    EXPECT_FALSE(rows.Checked(3));
    // Ctrl+F2: every mark goes.
    rows.view->SetFocus();
    ListRows::Hold(MK_CONTROL);
    PostMessageW(rows.view->Handle(), WM_KEYDOWN, VK_F2, 0);
    Settle(50);
    ListRows::Hold(0);
    for (int row = 0; row < 5; ++row)
        EXPECT_FALSE(rows.Checked(row)) << row;
    form.reset();
}

// Tracks of a CUE sheet and songs of a file of several songs named by their
// number in a plain list show their own titles and artists before they are
// played, as the list's other songs do; a number the sheet or the file lacks
// shows the name.
TEST_F(MainFormPlayList, SongsNamedByNumberInAListShowTheirOwnTitles) {
    // A file of three songs, its titles and artist in the tag file beside it.
    const std::wstring plugins = folders->program() + L"Plugins\\tsng\\";
    Copy(Env(L"ORVAN_TEST_PLUGINS") + L"\\gix_test_decoder.gix", plugins, L"tsng.gix");
    WriteBytes(plugins + L"tsng.gix.recipe", "exts=.tsng\nmulti=.tsng\nsongs=3\n");
    WriteBytes(songs + L"set.tsng", "three songs");
    WriteBytes(songs + L"set.tag", "[set.tsng]\r\nArtist=Tag Band\r\n@Song1=Opening\r\n"
                                   "@Song2=Battle\r\n@Song3=Ending\r\n");
    WriteBytes(songs + L"album.cue",
               "PERFORMER \"Cue Artist\"\r\nTITLE \"Cue Album\"\r\nFILE \"song0.mpc\" WAVE\r\n"
               "  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n"
               "  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n    PERFORMER \"Second\"\r\n"
               "    INDEX 01 00:00:50\r\n");
    const std::wstring list = songs + L"numbered.m3u8";
    WriteBytes(list, "\xEF\xBB\xBF"
                     "album.cue::0002\r\nalbum.cue::0001\r\nalbum.cue::0009\r\n"
                     "set.tsng::0002\r\nset.tsng::0005\r\n");
    MainWindowPtr form(new TFrmMIDI());
    ASSERT_TRUE(
        PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 10000));
    form->ShowMain();
    // No lengths looked for: the songs are not opened before they play.
    form->SetBackgroundCalcMode(0);
    ListRows rows(form.get());
    form->ProcessCommandLine((L"/np \"" + list + L"\"").c_str());
    ASSERT_EQ(form->ListCount(), 5);
    HWND view = form->FindControl(L"view")->Handle();
    auto cell = [view](int row, int column) {
        wchar_t text[260] = {};
        ListView_GetItemText(view, row, column, text, 260);
        return std::wstring(text);
    };
    const struct {
        const wchar_t* title;
        const wchar_t* artist;
    } expected[] = {
        {L"Two", L"Second"},          // a track of the sheet
        {L"One", L"Cue Artist"},      // a track with the sheet's performer
        {L"[album.cue::0009]", L""},  // the sheet has no such track
        {L"Battle", L"Tag Band"},     // a song of the file
        {L"[set.tsng::0005]", L""},   // the file has no such song
    };
    EXPECT_TRUE(PumpUntil(
        [&] { return cell(0, 0) == L"Two" && cell(1, 0) == L"One" && cell(3, 0) == L"Battle"; },
        5000));
    Settle(100);
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(cell(row, 0), expected[row].title) << row;
        EXPECT_EQ(cell(row, 1), expected[row].artist) << row;
    }
    form.reset();
}

// A played mark the user changes changes the list (a ZRM list keeps the
// marks), whichever way it was changed: the status bar says "updated" after
// Space, the pop-up menu's 再生済みにする and 未再生にする, and Ctrl+F2.
TEST_F(MainFormPlayList, EveryWayOfMarkingRowsChangesTheList) {
    // Three songs, the last one played.
    const std::wstring list = songs + L"mine.zrm";
    std::string records = "ZrMIDI Player Play List\r\n";
    for (int n = 0; n < 3; ++n)
        records += "0:" + Ascii(songs) + "song" + std::to_string(n) +
                   ".mpc\r\n1:\r\n2:\r\n3:\r\n4:-1\r\n5:\r\n6:0\r\n7:0\r\n8:0\r\n9:0\r\nA:" +
                   (n == 2 ? "1" : "0") + "\r\n@\r\n";
    WriteBytes(list, records);
    const struct {
        const char* name;
        std::function<void(ListRows&)> act;
        const char* marks;  // the rows' check boxes after it
    } cases[] = {
        {"Space",
         [](ListRows& rows) {
             rows.Click(0);
             rows.view->SetFocus();
             PostMessageW(rows.view->Handle(), WM_KEYDOWN, VK_SPACE, 0);
             Settle(30);
         },
         "101"},
        {"再生済みにする",
         [](ListRows& rows) {
             rows.Click(1);
             // From the end: ヘルプ, すべて未再生にする, 未再生にする, 再生済みにする.
             rows.MenuAndChoose(1, {VK_UP, VK_UP, VK_UP, VK_UP, VK_RETURN});
         },
         "011"},
        {"未再生にする",
         [](ListRows& rows) {
             rows.Click(2);
             rows.MenuAndChoose(2, {'U'});
         },
         "000"},
        {"Ctrl+F2",
         [](ListRows& rows) {
             rows.view->SetFocus();
             ListRows::Hold(MK_CONTROL);
             PostMessageW(rows.view->Handle(), WM_KEYDOWN, VK_F2, 0);
             Settle(50);
             ListRows::Hold(0);
         },
         "000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each start as the first: no list kept from the case before.
        DeleteFileW(ZrWorkingListPath().c_str());
        DeleteFileW(ZrListStatePath().c_str());
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Tesmer's Soft\\ZrMIDI Player");
        MainWindowPtr form(new TFrmMIDI());
        form->ShowMain();
        ASSERT_TRUE(
            PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 10000));
        ListRows rows(form.get());
        auto* status = dynamic_cast<TStatusBar*>(form->FindControl(L"stBar"));
        ASSERT_NE(status, nullptr);
        form->ProcessCommandLine((L"/np \"" + list + L"\"").c_str());
        ASSERT_EQ(form->ListCount(), 3);
        Settle(30);
        ASSERT_EQ(status->PanelText(1), L"") << "as read";
        c.act(rows);
        std::string marks;
        for (int row = 0; row < 3; ++row)
            marks += rows.Checked(row) ? '1' : '0';
        EXPECT_EQ(marks, c.marks);
        EXPECT_EQ(status->PanelText(1), L"updated");
        form.reset();
    }
}

// Ctrl+S while a folder is being added saves nothing (half an addition,
// not merged yet); once it ended, the list is saved whole.
TEST_F(MainFormPlayList, SavingWaitsUntilAnAdditionEnded) {
    const std::wstring list = songs + L"mine.m3u8";
    const std::string before = "\xEF\xBB\xBFsong0.mpc\r\nsong1.mpc\r\n";
    WriteBytes(list, before);
    MainWindowPtr form(new TFrmMIDI());
    ASSERT_TRUE(
        PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 10000));
    const auto saved = ZrMessageBoxes.show;
    ZrMessageBoxes.show = SayOk;
    shownBoxes = 0;
    form->ProcessCommandLine((L"/np \"" + list + L"\"").c_str());
    ASSERT_EQ(form->ListCount(), 2);
    zrPlayListFormTicks = FakeTicks;
    fakeNow = 0;
    stepMs = 1;
    actAt = 5;
    actWindow = form->Handle();
    actMessage = WM_KEYDOWN;
    actParam = 'S';
    ListRows::Hold(MK_CONTROL);
    SendMessageW(form->Handle(), WM_DROPFILES, WPARAM(DropOf({songs})), 0);
    ListRows::Hold(0);
    zrPlayListFormTicks = GetTickCount;
    EXPECT_EQ(actWindow, nullptr) << "Ctrl+S came while the folder was added";
    ASSERT_EQ(form->ListCount(), 30);
    EXPECT_EQ(ReadBytes(list), before);
    EXPECT_EQ(shownBoxes, 0);
    ListRows::Hold(MK_CONTROL);
    PostMessageW(form->Handle(), WM_KEYDOWN, 'S', 0);
    Settle(50);
    ListRows::Hold(0);
    const std::string whole = ReadBytes(list);
    EXPECT_EQ(std::count(whole.begin(), whole.end(), '\n'), 30);
    ZrMessageBoxes.show = saved;
    form.reset();
}

int WINAPI SayNo(HWND, const wchar_t* text, const wchar_t*, UINT) {
    ++shownBoxes;
    boxTexts += std::wstring(text ? text : L"") + L"\n";
    return IDNO;
}

// A play list dropped (to be opened in place of the list) while a folder is
// being added is not read: the list would take the addition's songs under
// that file's name, and Ctrl+S would then write them all into it. The
// addition ends whole under the list's own name, which Ctrl+S saves; the
// dropped file stays as it was.
TEST_F(MainFormPlayList, AListOpenedDuringAnAdditionIsNotMergedIntoIt) {
    const std::wstring list = songs + L"mine.m3u8";
    WriteBytes(list, "\xEF\xBB\xBFsong0.mpc\r\nsong1.mpc\r\n");
    const std::wstring other = folders->root() + L"other.m3u8";
    const std::string otherBytes = "\xEF\xBB\xBFsongs\\song5.mpc\r\nsongs\\sub\\song25.mpc\r\n";
    WriteBytes(other, otherBytes);
    MainWindowPtr form(new TFrmMIDI());
    ASSERT_TRUE(
        PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 10000));
    const auto saved = ZrMessageBoxes.show;
    ZrMessageBoxes.show = SayNo;
    shownBoxes = 0;
    boxTexts.clear();
    form->ProcessCommandLine((L"/np \"" + list + L"\"").c_str());
    ASSERT_EQ(form->ListCount(), 2);
    zrPlayListFormTicks = FakeTicks;
    fakeNow = 0;
    stepMs = 1;
    actAt = 5;
    actWindow = form->Handle();
    actMessage = WM_DROPFILES;
    actParam = WPARAM(DropOf({other}));
    SendMessageW(form->Handle(), WM_DROPFILES, WPARAM(DropOf({songs})), 0);
    zrPlayListFormTicks = GetTickCount;
    EXPECT_EQ(actWindow, nullptr) << "the list was dropped while the folder was added";
    EXPECT_EQ(form->ListCount(), 30);
    EXPECT_EQ(shownBoxes, 0) << Ascii(boxTexts);
    ListRows::Hold(MK_CONTROL);
    PostMessageW(form->Handle(), WM_KEYDOWN, 'S', 0);
    Settle(50);
    ListRows::Hold(0);
    EXPECT_EQ(ReadBytes(other), otherBytes);
    const std::string whole = ReadBytes(list);
    EXPECT_EQ(std::count(whole.begin(), whole.end(), '\n'), 30);
    ZrMessageBoxes.show = saved;
    form.reset();
}

// What the play list showed when the observer's message came: its rows and
// the first row's title, as the list view gives them to the screen.
struct ShownRows {
    HWND view = nullptr;
    int rows = -1;
    std::wstring first;
    bool shot = false;
};
ShownRows shown;
WNDPROC observerProc = nullptr;
LRESULT CALLBACK ObserverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) {
        UpdateWindow(shown.view);
        shown.rows = ListView_GetItemCount(shown.view);
        wchar_t text[260] = {};
        ListView_GetItemText(shown.view, 0, 0, text, 260);
        shown.first = text;
        shown.shot = ZrSaveWindowPng(GetAncestor(shown.view, GA_ROOT),
                                     (ArtifactsFolder() + L"\\list_during_addition.png").c_str());
        return 0;
    }
    return CallWindowProcW(observerProc, window, message, wParam, lParam);
}

// A folder added with nothing playing: its songs show as rows while the
// addition goes on, before it ended.
TEST_F(MainFormPlayList, RowsShowWhileAFolderIsAdded) {
    MainWindowPtr form(new TFrmMIDI());
    ASSERT_TRUE(
        PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 10000));
    form->ShowMain();
    ListRows rows(form.get());
    HWND observer = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                    nullptr, nullptr);
    ASSERT_NE(observer, nullptr);
    observerProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(observer, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ObserverProc)));
    shown = ShownRows();
    shown.view = form->FindControl(L"view")->Handle();
    zrPlayListFormTicks = FakeTicks;
    fakeNow = 0;
    stepMs = 100;
    actAt = 1500;
    actWindow = observer;
    actMessage = WM_APP;
    actParam = 0;
    SendMessageW(form->Handle(), WM_DROPFILES, WPARAM(DropOf({songs})), 0);
    zrPlayListFormTicks = GetTickCount;
    EXPECT_EQ(actWindow, nullptr);
    EXPECT_GT(shown.rows, 0) << "rows shown during the addition";
    EXPECT_LT(shown.rows, 30) << "seen before the addition ended";
    EXPECT_FALSE(shown.first.empty()) << "the first row as it shows";
    EXPECT_TRUE(shown.shot);
    EXPECT_EQ(form->ListCount(), 30);
    DestroyWindow(observer);
    form.reset();
}

// The lengths found in the background count in the status bar's total as
// each is found: while some are still unknown (the total ends in "+"), the
// total already holds the ones found.
TEST_F(MainFormPlayList, TheTotalGrowsAsLengthsAreFoundInTheBackground) {
    std::string lines = "\xEF\xBB\xBF";
    for (int n = 0; n < 20; ++n)
        lines += "song" + std::to_string(n) + ".mpc\r\n";
    const std::wstring list = songs + L"mine.m3u8";
    WriteBytes(list, lines);
    MainWindowPtr form(new TFrmMIDI());
    ASSERT_TRUE(
        PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 10000));
    form->ShowMain();
    ListRows rows(form.get());
    form->ProcessCommandLine((L"/np \"" + list + L"\"").c_str());
    ASSERT_EQ(form->ListCount(), 20);
    HWND bar = form->FindControl(L"stBar")->Handle();
    // The panel of the times ("played/total").
    auto times = [bar] {
        for (int n = 0; n < 6; ++n) {
            wchar_t text[512] = {};
            if (LOWORD(SendMessageW(bar, SB_GETTEXTLENGTHW, n, 0)) < 512)
                SendMessageW(bar, SB_GETTEXTW, n, LPARAM(text));
            if (wcschr(text, L':') && wcschr(text, L'/'))
                return std::wstring(text);
        }
        return std::wstring();
    };
    // No length known yet: nothing to count.
    const std::wstring before = times();
    ASSERT_EQ(before, L"00:00:00/00:00:00");
    form->SetBackgroundCalcMode(2);
    std::wstring seen;
    ASSERT_TRUE(PumpUntil(
        [&] {
            seen = times();
            return seen != before;
        },
        20000));
    // Rows whose length column is still empty.
    HWND view = form->FindControl(L"view")->Handle();
    int unknown = 0;
    for (int row = 0; row < ListView_GetItemCount(view); ++row) {
        wchar_t length[32] = {};
        ListView_GetItemText(view, row, 2, length, 32);
        unknown += length[0] == 0;
    }
    EXPECT_GT(unknown, 0) << "the total changed only once every length was known";
    EXPECT_EQ(seen.back(), L'+') << "a total with lengths still unknown";
    form->SetBackgroundCalcMode(0);
    form.reset();
}

// A list sorted by a header click comes back sorted at the next start with
// the arrow on that header, and the next click goes on from there (to the
// list's own order).
TEST_F(MainFormPlayList, ASortedListComesBackWithItsArrow) {
    auto caption = [](HWND list, int column) {
        wchar_t text[64] = {};
        LVCOLUMNW info = {};
        info.mask = LVCF_TEXT;
        info.pszText = text;
        info.cchTextMax = 64;
        ListView_GetColumn(list, column, &info);
        return std::wstring(text);
    };
    auto clickHeader = [](HWND list, int column) {
        HWND header = ListView_GetHeader(list);
        RECT rect;
        Header_GetItemRect(header, column, &rect);
        const LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(header, WM_LBUTTONUP, 0, at);
        Settle(20);
    };
    auto paths = [](TFrmMIDI* form) {
        std::vector<std::wstring> all;
        auto* view = dynamic_cast<TZrPlayListView*>(form->FindControl(L"view"));
        for (int row = 0; row < form->ListCount(); ++row) {
            wchar_t text[300] = {};
            ListView_GetItemText(view->Handle(), row, 4, text, 300);
            all.push_back(text);
        }
        return all;
    };
    MainWindowPtr form(new TFrmMIDI());
    form->ShowMain();
    ASSERT_TRUE(
        PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 10000));
    ListRows shown(form.get());
    form->ProcessCommandLine(
        (L"/np \"" + songs + L"song2.mpc\" \"" + songs + L"song0.mpc\" \"" + songs + L"song1.mpc\"")
            .c_str());
    ASSERT_EQ(form->ListCount(), 3);
    HWND list = form->FindControl(L"view")->Handle();
    const std::vector<std::wstring> own = paths(form.get());
    clickHeader(list, 4);
    clickHeader(list, 4);
    ASSERT_EQ(caption(list, 4)[0], L'\x25BC');
    const std::vector<std::wstring> sorted = paths(form.get());
    ASSERT_NE(sorted, own);
    form.reset();

    form.reset(new TFrmMIDI());
    form->ShowMain();
    ASSERT_TRUE(PumpUntil([&] { return form->ListCount() == 3; }, 10000));
    ListRows again(form.get());
    list = form->FindControl(L"view")->Handle();
    EXPECT_EQ(paths(form.get()), sorted);
    EXPECT_EQ(caption(list, 4)[0], L'\x25BC');
    clickHeader(list, 4);
    EXPECT_EQ(paths(form.get()), own);
    EXPECT_NE(caption(list, 4)[0], L'\x25BC');
    EXPECT_NE(caption(list, 4)[0], L'\x25B2');
    // Sorted again, then closed with Ctrl+N: the new list is in no order of
    // a column, nor are the songs added to it.
    auto* status = dynamic_cast<TStatusBar*>(form->FindControl(L"stBar"));
    ASSERT_NE(status, nullptr);
    clickHeader(list, 0);
    EXPECT_EQ(status->PanelText(2), L"sorted");
    const auto saved = ZrMessageBoxes.show;
    ZrMessageBoxes.show = SayYes;
    SetForegroundWindow(form->Handle());
    SetFocus(list);
    ListRows::Hold(MK_CONTROL);
    PostMessageW(list, WM_KEYDOWN, 'N', 0);
    Settle(50);
    ListRows::Hold(0);
    ZrMessageBoxes.show = saved;
    ASSERT_EQ(form->ListCount(), 0);
    EXPECT_EQ(status->PanelText(2), L"") << "a new list";
    SendMessageW(form->Handle(), WM_DROPFILES,
                 WPARAM(DropOf({songs + L"song4.mpc", songs + L"song3.mpc"})), 0);
    ASSERT_EQ(form->ListCount(), 2);
    EXPECT_EQ(status->PanelText(2), L"") << "songs added to it";
    EXPECT_EQ(caption(list, 0)[0], L'\x30BF') << "タイトル, no arrow";
    form.reset();
}

// Ctrl+S on a list whose file another program holds open: the save fails
// with the program's error box (caption "Error", the error icon, the normal
// cursor), and the list stays changed.
std::vector<std::wstring> errorCaptions;
std::vector<UINT> errorTypes;
std::vector<TCursor> errorCursors;
int WINAPI RecordError(HWND, const wchar_t*, const wchar_t* caption, UINT type) {
    errorCaptions.push_back(caption ? caption : L"");
    errorTypes.push_back(type);
    errorCursors.push_back(Screen.Cursor());
    return IDOK;
}

TEST_F(MainFormPlayList, AListThatCannotBeSavedSaysSoInAnErrorBox) {
    const std::wstring list = songs + L"held.zrm";
    std::string records = "ZrMIDI Player Play List\r\n";
    for (int n = 0; n < 2; ++n)
        records +=
            "0:" + Ascii(songs) + "song" + std::to_string(n) +
            ".mpc\r\n1:\r\n2:\r\n3:\r\n4:-1\r\n5:\r\n6:0\r\n7:0\r\n8:0\r\n9:0\r\nA:0\r\n@\r\n";
    WriteBytes(list, records);
    MainWindowPtr form(new TFrmMIDI());
    form->ShowMain();
    ASSERT_TRUE(
        PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 10000));
    ListRows rows(form.get());
    auto* status = dynamic_cast<TStatusBar*>(form->FindControl(L"stBar"));
    ASSERT_NE(status, nullptr);
    form->ProcessCommandLine((L"/np \"" + list + L"\"").c_str());
    ASSERT_EQ(form->ListCount(), 2);
    SendMessageW(form->Handle(), WM_DROPFILES,
                 WPARAM(DropOf({songs + L"song2.mpc", songs + L"song3.mpc"})), 0);
    ASSERT_EQ(form->ListCount(), 4);
    HANDLE held = CreateFileW(list.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto saved = ZrMessageBoxes.show;
    ZrMessageBoxes.show = RecordError;
    errorCaptions.clear();
    errorTypes.clear();
    errorCursors.clear();
    SetForegroundWindow(form->Handle());
    rows.view->SetFocus();
    ListRows::Hold(MK_CONTROL);
    PostMessageW(rows.view->Handle(), WM_KEYDOWN, 'S', 0);
    Settle(100);
    ListRows::Hold(0);
    ZrMessageBoxes.show = saved;
    CloseHandle(held);
    ASSERT_EQ(errorCaptions.size(), 1u);
    EXPECT_EQ(errorCaptions[0], L"Error");
    EXPECT_EQ(errorTypes[0] & MB_ICONMASK, UINT(MB_ICONERROR));
    EXPECT_EQ(errorCursors[0], crDefault);
    EXPECT_EQ(Screen.Cursor(), crDefault);
    EXPECT_EQ(ReadBytes(list), records) << "the file as it was";
    EXPECT_EQ(status->PanelText(1), L"updated");
    form.reset();
}

// Played marks are on the songs heard. A list read from a file, its first
// row double-clicked: while that song plays, the missing file after it is
// neither marked nor made the playing row (the next song is only opened
// ahead); once the list passes it on to the song after, it is marked as
// passed over. At the next start, with every song of the round played, the
// Play button replays the remembered song: it keeps its mark while it is
// heard (the new round starts when the list moves on), and the new round
// then marks its first song only.
TEST_F(MainFormPlayList, PlayedMarksAreOnTheSongsHeard) {
    const std::wstring list = songs + L"mine.zrm";
    std::string records = "ZrMIDI Player Play List\r\n";
    for (const char* name : {"song0.mpc", "gone.mpc", "song1.mpc"})
        records += "0:" + Ascii(songs) + name +
                   "\r\n1:\r\n2:\r\n3:\r\n4:-1\r\n5:\r\n6:0\r\n7:0\r\n8:0\r\n9:0\r\nA:0\r\n@\r\n";
    WriteBytes(list, records);
    auto marks = [](ListRows& rows) {
        std::string out;
        for (int row = 0; row < rows.form->ListCount(); ++row)
            out += rows.Checked(row) ? '1' : '0';
        return out;
    };
    // Well into the song, before its end: the next one is opened ahead by then.
    auto heard = [](TFrmMIDI* form, const wchar_t* song) {
        return PumpUntil(
            [&] {
                return form->PlayState() == 1 && form->PlayPosition() > 1300 &&
                       form->CurrentItem().find(song) != std::wstring::npos;
            },
            10000);
    };
    {
        MainWindowPtr form(new TFrmMIDI());
        form->ShowMain();
        ASSERT_TRUE(
            PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 10000));
        ListRows rows(form.get());
        form->ProcessCommandLine((L"/np \"" + list + L"\"").c_str());
        ASSERT_EQ(form->ListCount(), 3);
        ASSERT_EQ(form->Options().SkipPlayDone, 1);
        ASSERT_EQ(form->Options().Repeat, 1);
        rows.Click(0);
        const POINT at = rows.At(0);
        SendMessageW(rows.view->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        SendMessageW(rows.view->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        ASSERT_TRUE(heard(form.get(), L"song0"));
        EXPECT_EQ(marks(rows), "100");
        EXPECT_EQ(rows.view->Selection(), std::vector<int>{0}) << "the playing row";
        ASSERT_TRUE(heard(form.get(), L"song1"));
        EXPECT_EQ(marks(rows), "111");
        Settle(300);
    }
    MainWindowPtr form(new TFrmMIDI());
    form->ShowMain();
    ASSERT_TRUE(PumpUntil([&] { return form->ListCount() == 3; }, 10000));
    ListRows rows(form.get());
    EXPECT_EQ(marks(rows), "111");
    TWindow* play = form->FindControl(L"sbPlay");
    ASSERT_NE(play, nullptr);
    const RECT button = play->ClientRect();
    const LPARAM middle = MAKELPARAM(button.right / 2, button.bottom / 2);
    SendMessageW(play->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, middle);
    SendMessageW(play->Handle(), WM_LBUTTONUP, 0, middle);
    ASSERT_TRUE(heard(form.get(), L"song1"));
    EXPECT_EQ(marks(rows), "111") << "the song heard keeps its mark";
    ASSERT_TRUE(heard(form.get(), L"song0"));
    EXPECT_EQ(marks(rows), "100") << "the new round";
}

}  // namespace
