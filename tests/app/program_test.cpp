// The real Orvanplay.exe driven from another process: its DDE server's
// answers, a second start handing its command line over, song to song into
// zrwavout without a gap, the count of starts without a normal close and its
// reset question, a hung first instance, and messages other processes post.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <dde.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "base/files/folders.h"
#include "base/shell/dde_link.h"
#include "tests/app/program_rig.h"
#include "tests/gix/host/host_test_support.h"
#include "tests/gix/host/wav_file_reader.h"
#include "tests/tools/player_driver.h"
#include "ui/screenshot.h"

namespace {

using namespace program_checks;
using player_driver::Request;

class ProgramTest : public ::testing::Test {
protected:
    ProgramRig rig;
};

TEST_F(ProgramTest, ColdStartAnswersRequestsAndQuitsNormally) {
    const std::wstring log = rig.Output() + L"zrwavout.log";
    std::string logLine = "log=";
    for (wchar_t c : log)
        logLine += static_cast<char>(c);
    rig.SetDeviceRecipe(logLine);
    ASSERT_TRUE(rig.StartReady(L"")) << rig.startFailure;
    EXPECT_EQ(Answer(L"Status"), L"Stop");
    EXPECT_EQ(Answer(L"ListCount"), L"0");
    EXPECT_EQ(Answer(L"Version"), L"0.1.0.0 0.1a 2026 12/14");
    EXPECT_EQ(Answer(L"Length"), L"-1");
    EXPECT_TRUE(EndsWith(L"\\Orvanplay.exe")(Answer(L"ExeName")));
    std::wstring extensions = Answer(L"SupportExt");
    for (wchar_t& c : extensions)
        c = static_cast<wchar_t>(towlower(c));
    EXPECT_NE(extensions.find(L".mpc"), std::wstring::npos) << extensions;
    // Nothing is open: a tag gives no data.
    std::wstring title;
    EXPECT_FALSE(Request(L"Title", &title));
    // The start counted one run without a normal close; the close mends it.
    EXPECT_EQ(ProgramRig::ReadSetting(L"ExitSuccess", 99), 0);
    EXPECT_EQ(rig.Quit(), 0);
    EXPECT_EQ(ProgramRig::ReadSetting(L"ExitSuccess", 99), 1);

    // The first start asked every plug-in for its module information; the
    // close wrote the plug-in caches, so the next start asks none (zrwavout's
    // log shows every call it receives).
    EXPECT_NE(ReadBytes(log).find("GetModuleInfo"), std::string::npos);
    EXPECT_TRUE(FileExists(rig.Settings() + L"cache"));
    DeleteFileW(log.c_str());
    ASSERT_TRUE(rig.StartReady(L"")) << rig.startFailure;
    EXPECT_EQ(rig.Quit(), 0);
    EXPECT_EQ(ReadBytes(log).find("GetModuleInfo"), std::string::npos) << ReadBytes(log);
}

// Each step is a second start: it hands its command line to the running
// player and ends with 1; the player's answer then shows what it did.
TEST_F(ProgramTest, SecondStartsHandTheirCommandLinesOver) {
    ASSERT_TRUE(rig.StartReady(L"")) << rig.startFailure;
    const std::wstring longSong = ProgramRig::Fixture(L"long.mpc");
    const std::wstring s1 = ProgramRig::Fixture(L"s1.mpc");
    const std::wstring s2 = ProgramRig::Fixture(L"s2.mpc");
    struct Step {
        std::wstring arguments;
        const wchar_t* item;
        std::function<bool(const std::wstring&)> holds;
        const char* what;
    } steps[] = {
        {L"\"" + longSong + L"\"", L"Status", Is(L"Playing"), "one file opens alone and plays"},
        {L"", L"FileName", EndsWith(L"long.mpc"), "the file is the current item"},
        {L"", L"Title", Is(L"Long Song"), "a tag of the current song"},
        {L"", L"Length", AtLeast(149000), "its length"},
        {L"/pause", L"Status", Is(L"Pause"), "/pause pauses"},
        {L"/pause", L"Status", Is(L"Playing"), "/pause again resumes"},
        {L"/seek:1:30", L"Position", AtLeast(90000), "/seek plays from 1:30"},
        {L"/stop", L"Status", Is(L"Stop"), "/stop stops"},
        {L"/a \"" + s1 + L"\" \"" + s2 + L"\"", L"ListCount", Is(L"2"), "/a adds both files"},
        {L"/clear", L"ListCount", Is(L"0"), "/clear empties the list"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (!step.arguments.empty()) {
            HANDLE second = rig.Start(step.arguments);
            ASSERT_NE(second, nullptr);
            EXPECT_EQ(ProgramRig::WaitExit(second, 20000), 1);
        }
        std::wstring last;
        EXPECT_TRUE(WaitFor(step.item, step.holds, 10000, &last))
            << "last answer: " << std::string(last.begin(), last.end());
    }
    EXPECT_EQ(rig.Quit(), 0);
}

// "/seek" names a position in the item of its command line. When that item
// cannot be opened, the last song of the previous run (shown, not opened) is
// not played from there instead.
TEST_F(ProgramTest, SeekWithAnItemThatCannotBeOpenedPlaysNoOtherSong) {
    ProgramRig::WriteSetting(L"FileName", ProgramRig::Fixture(L"long.mpc"));
    ASSERT_TRUE(rig.StartReady(L"")) << rig.startFailure;
    EXPECT_EQ(Answer(L"Status"), L"Stop");
    HANDLE second = rig.Start(L"/seek:1:00 \"" + ProgramRig::Fixture(L"broken.mpc") + L"\"");
    std::wstring text;
    ASSERT_TRUE(player_driver::AnswerBox(L"Error", IDYES, 20000, &text));
    EXPECT_NE(text.find(L"broken.mpc"), std::wstring::npos);
    EXPECT_EQ(ProgramRig::WaitExit(second, 20000), 1);
    Pump(500);
    EXPECT_EQ(Answer(L"Status"), L"Stop") << "playing " << Narrow(Answer(L"FileName"));
    EXPECT_EQ(rig.Quit(), 0);
}

// A fade-out to stop while the first of two songs plays, as another program
// asks for it over DDE with the time 0 and as the user presses F2 after a
// pause: the player stops on that song; the second one does not start. From
// the pause the song is heard again while it fades, its position moving.
TEST_F(ProgramTest, AFadeOutToStopEndsOnTheSongItFaded) {
    ProgramRig::WriteSetting(L"FadeOut", 3000);
    const std::wstring songs = L"\"" + ProgramRig::Fixture(L"long.mpc") + L"\" \"" +
                               ProgramRig::Fixture(L"s1.mpc") + L"\"";
    ASSERT_TRUE(rig.StartReady(songs)) << rig.startFailure;
    HWND window = player_driver::WaitForWindow(L"TFrmMIDI", nullptr, 5000);
    ASSERT_NE(window, nullptr);
    std::wstring last;
    const struct {
        const char* what;
        bool pause;
        std::function<void()> act;
    } rows[] = {
        {"/fadeout:0:00 over DDE", false,
         [] { EXPECT_TRUE(player_driver::Execute(L"/fadeout:0:00")); }},
        {"F2 while paused", true,
         [&] {
             SetForegroundWindow(window);
             Pump(300);
             EXPECT_TRUE(player_driver::PressKey(0, VK_F2));
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (Answer(L"Status") != L"Playing")
            EXPECT_TRUE(player_driver::Execute(L"/p"));
        ASSERT_TRUE(WaitFor(L"FileName", EndsWith(L"long.mpc"), 10000, &last)) << Narrow(last);
        ASSERT_TRUE(WaitFor(L"Position", AtLeast(1000), 10000, &last)) << Narrow(last);
        long position = 0;
        if (row.pause) {
            EXPECT_TRUE(player_driver::Execute(L"/pause"));
            ASSERT_TRUE(WaitFor(L"Status", Is(L"Pause"), 5000, &last)) << Narrow(last);
            position = std::wcstol(Answer(L"Position").c_str(), nullptr, 10);
        }
        row.act();
        if (row.pause) {
            EXPECT_TRUE(WaitFor(L"Position", AtLeast(position + 500), 2500, &last))
                << "moves during the fade from " << position << ": " << Narrow(last);
            player_driver::SaveScreenshot(window, (std::wstring(_wgetenv(L"ORVAN_ARTIFACTS_DIR")) +
                                                   L"\\program_fade_from_pause.png")
                                                      .c_str());
        }
        EXPECT_TRUE(WaitFor(L"Status", Is(L"Stop"), 8000, &last)) << Narrow(last);
        // Long enough for the next song to start if the stop were taken for
        // the song's end.
        Pump(1500);
        EXPECT_EQ(Answer(L"Status"), L"Stop");
        EXPECT_TRUE(EndsWith(L"long.mpc")(Answer(L"FileName"))) << Narrow(Answer(L"FileName"));
        if (row.pause)
            player_driver::SaveScreenshot(window, (std::wstring(_wgetenv(L"ORVAN_ARTIFACTS_DIR")) +
                                                   L"\\program_fade_from_pause_ended.png")
                                                      .c_str());
    }
    EXPECT_EQ(rig.Quit(), 0);
}

// What another program asks over DDE names the song being heard, as the
// window's caption does: in the last seconds of a song, after the next one
// was handed over to play on without a gap, and through a song shorter than
// that hand-over's lead. Each answer is taken between two looks at the
// caption that agree, so the caption tells the song heard meanwhile.
TEST_F(ProgramTest, DdeAnswersForTheSongHeardAcrossAHandOver) {
    const struct {
        const wchar_t* title;
        const wchar_t* file;
    } songs[] = {
        {L"Long Song", L"long.mpc"}, {L"First Song", L"s1.mpc"}, {L"Second Song", L"s2.mpc"}};
    std::wstring arguments;
    for (const auto& song : songs)
        arguments += L" \"" + ProgramRig::Fixture(song.file) + L"\"";
    ASSERT_TRUE(rig.StartReady(arguments)) << rig.startFailure;
    HWND window = player_driver::WaitForWindow(L"TFrmMIDI", nullptr, 5000);
    ASSERT_NE(window, nullptr);
    std::wstring last;
    ASSERT_TRUE(WaitFor(L"FileName", EndsWith(L"long.mpc"), 10000, &last)) << Narrow(last);
    ASSERT_TRUE(WaitFor(L"Position", AtLeast(500), 10000, &last)) << Narrow(last);
    EXPECT_TRUE(player_driver::Execute(L"/seek:2:27"));
    ASSERT_TRUE(WaitFor(L"Position", AtLeast(147000), 5000, &last)) << Narrow(last);
    auto caption = [window] {
        wchar_t text[256] = {};
        GetWindowTextW(window, text, 256);
        return std::wstring(text);
    };
    std::vector<std::vector<std::wstring>> lengths(std::size(songs));
    std::vector<int> looks(std::size(songs));
    bool lastSecondSeen = false;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 12000 && Answer(L"Status") == L"Playing") {
        const std::wstring before = caption();
        const std::wstring title = Answer(L"Title");
        const std::wstring file = Answer(L"FileName");
        const std::wstring length = Answer(L"Length");
        const long position = std::wcstol(Answer(L"Position").c_str(), nullptr, 10);
        if (caption() != before)
            continue;
        for (size_t n = 0; n < std::size(songs); ++n) {
            if (before.rfind(songs[n].title, 0) != 0)
                continue;
            SCOPED_TRACE(Narrow(before));
            ++looks[n];
            EXPECT_EQ(title, songs[n].title);
            EXPECT_TRUE(EndsWith(songs[n].file)(file)) << Narrow(file);
            if (std::find(lengths[n].begin(), lengths[n].end(), length) == lengths[n].end())
                lengths[n].push_back(length);
            if (n == 0 && position >= 149000)
                lastSecondSeen = true;
        }
    }
    EXPECT_TRUE(lastSecondSeen) << "asked in the long song's last second";
    // The long song was asked about while it was heard; the short ones as
    // often as a look between two agreeing captions fitted in them (on a
    // loaded machine one may pass without).
    EXPECT_GT(looks[0], 0) << "asked while the long song was heard";
    for (size_t n = 0; n < std::size(songs); ++n) {
        SCOPED_TRACE(Narrow(songs[n].title));
        printf("%s: %d looks\n", Narrow(songs[n].title).c_str(), looks[n]);
        if (looks[n] > 0) {
            EXPECT_EQ(lengths[n].size(), 1u) << "one length for one song";
        }
    }
    if (!lengths[0].empty()) {
        EXPECT_EQ(lengths[0][0], L"150000");
    }
    EXPECT_EQ(rig.Quit(), 0);
}

// A close (the window's close box) in the last second of a song, the next
// one already handed over:
// the position kept for the next start is one within the song kept with it
// (the next one), not the position heard in the song before.
TEST_F(ProgramTest, ACloseInASongsLastSecondKeepsAPositionOfTheSongKept) {
    ASSERT_TRUE(rig.StartReady(L"\"" + ProgramRig::Fixture(L"long.mpc") + L"\" \"" +
                               ProgramRig::Fixture(L"s1.mpc") + L"\""))
        << rig.startFailure;
    std::wstring last;
    ASSERT_TRUE(WaitFor(L"Position", AtLeast(500), 10000, &last)) << Narrow(last);
    EXPECT_TRUE(player_driver::Execute(L"/seek:2:28"));
    ASSERT_TRUE(WaitFor(L"Position", AtLeast(149200), 5000, &last)) << Narrow(last);
    // Closed as the user closes the window; the list is not saved.
    HWND window = player_driver::WaitForWindow(L"TFrmMIDI", nullptr, 5000);
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    int code = -1;
    for (DWORD start = GetTickCount(); code < 0 && GetTickCount() - start < 30000;) {
        if (HWND box = player_driver::WaitForWindow(L"#32770", nullptr, 0))
            player_driver::AnswerBox(player_driver::Caption(box).c_str(),
                                     GetDlgItem(box, IDNO) ? IDNO : IDOK, 5000);
        code = ProgramRig::WaitExit(rig.first, 100);
    }
    EXPECT_EQ(code, 0);
    DWORD kept = 0;
    DWORD size = sizeof(kept);
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\Tesmer's Soft\\ZrMIDI Player\\Effect",
                           L"ResumePos", RRF_RT_REG_DWORD, nullptr, &kept, &size),
              ERROR_SUCCESS);
    EXPECT_LT(kept, 2100u) << "s1.mpc lasts 2.1 s";
}

// Ins (再生中の曲に移動) with the focus on the play list while a song of
// an archive plays ("longs.tar>in/long.mpc"): the song's row is selected.
TEST_F(ProgramTest, InsSelectsTheRowOfASongPlayingFromAnArchive) {
    rig.AddPlugin(std::wstring(_wgetenv(L"ORVAN_TEST_PLUGINS")) + L"\\gix_test_unarc.gix",
                  L"UnArc\\test\\gix_test_unarc.gix");
    const std::wstring member = ProgramRig::Fixture(L"longs.tar") + L">in/long.mpc";
    ASSERT_TRUE(rig.StartReady(L"\"" + ProgramRig::Fixture(L"s1.mpc") + L"\" \"" + member + L"\""))
        << rig.startFailure;
    std::wstring last;
    ASSERT_TRUE(WaitFor(L"ListCount", Is(L"2"), 10000, &last)) << Narrow(last);
    EXPECT_TRUE(player_driver::Execute(L"/next"));
    ASSERT_TRUE(WaitFor(L"FileName", Is(member), 10000, &last)) << Narrow(last);
    HWND window = player_driver::WaitForWindow(L"TFrmMIDI", nullptr, 5000);
    ASSERT_NE(window, nullptr);
    SetForegroundWindow(window);
    Pump(300);
    ASSERT_TRUE(player_driver::ClickListRow(window, 0));
    Pump(300);
    ASSERT_EQ(player_driver::SelectedListRows(window), std::vector<int>{0});
    ASSERT_TRUE(player_driver::PressKey(0, VK_INSERT));
    Pump(500);
    EXPECT_EQ(player_driver::SelectedListRows(window), std::vector<int>{1});
    EXPECT_EQ(Answer(L"FileName"), member) << "still playing";
    EXPECT_EQ(rig.Quit(), 0);
}

TEST_F(ProgramTest, SecondStartWithoutArgumentsRestoresTheWindow) {
    ASSERT_TRUE(rig.StartReady(L"")) << rig.startFailure;
    HWND window = player_driver::WaitForWindow(L"TFrmMIDI", nullptr, 5000);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_MINIMIZE);
    const DWORD start = GetTickCount();
    while (!IsIconic(window) && GetTickCount() - start < 5000)
        Sleep(20);
    ASSERT_TRUE(IsIconic(window));
    HANDLE second = rig.Start(L"");
    EXPECT_EQ(ProgramRig::WaitExit(second, 20000), 1);
    const DWORD restore = GetTickCount();
    while (IsIconic(window) && GetTickCount() - restore < 5000)
        Sleep(20);
    EXPECT_FALSE(IsIconic(window));
    EXPECT_EQ(rig.Quit(), 0);
}

// Waits until the window's state is as asked; false after ms.
bool WaitWindow(HWND window, bool visible, bool minimized, DWORD ms) {
    const DWORD start = GetTickCount();
    while ((IsWindowVisible(window) != FALSE) != visible ||
           (IsIconic(window) != FALSE) != minimized) {
        if (GetTickCount() - start > ms)
            return false;
        Pump(20);
    }
    return true;
}

TEST_F(ProgramTest, TrayHidesTheMinimizedWindowAndRestoreShowsIt) {
    ASSERT_TRUE(rig.StartReady(L"")) << rig.startFailure;
    HWND window = player_driver::WaitForWindow(L"TFrmMIDI", nullptr, 5000);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitWindow(window, true, false, 5000));
    HANDLE second = rig.Start(L"/tray");
    EXPECT_EQ(ProgramRig::WaitExit(second, 20000), 1);
    // Minimised, then hidden 250 ms later: only the tray icon is left.
    EXPECT_TRUE(WaitWindow(window, false, true, 5000));
    second = rig.Start(L"/restore");
    EXPECT_EQ(ProgramRig::WaitExit(second, 20000), 1);
    EXPECT_TRUE(WaitWindow(window, true, false, 5000));
    EXPECT_EQ(rig.Quit(), 0);
}

// Started in the tray in mini mode, the window the tray gives back is the
// mini window: nothing below the tab row, and the tool bar's row whole,
// whatever size the normal window had.
TEST_F(ProgramTest, AStartInTheTrayInMiniModeGivesBackTheMiniWindow) {
    ProgramRig::WriteSetting(L"IsMinimized", 1);
    ProgramRig::WriteSetting(L"WindowWidth", 640);
    ProgramRig::WriteSetting(L"WindowHeight", 480);
    ASSERT_TRUE(rig.StartReady(L"/tray")) << rig.startFailure;
    HWND window = player_driver::WaitForWindow(L"TFrmMIDI", nullptr, 5000);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitWindow(window, false, true, 5000));
    HANDLE second = rig.Start(L"/restore");
    EXPECT_EQ(ProgramRig::WaitExit(second, 20000), 1);
    ASSERT_TRUE(WaitWindow(window, true, false, 5000));
    Pump(300);
    player_driver::SaveScreenshot(
        window,
        (std::wstring(_wgetenv(L"ORVAN_ARTIFACTS_DIR")) + L"\\program_tray_mini.png").c_str());
    RECT client = {};
    GetClientRect(window, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    HWND tabs = FindWindowExW(window, nullptr, L"SysTabControl32", nullptr);
    ASSERT_NE(tabs, nullptr);
    HWND page = nullptr;
    for (HWND child = FindWindowExW(tabs, nullptr, L"TTabSheet", nullptr); child;
         child = FindWindowExW(tabs, child, L"TTabSheet", nullptr)) {
        if (IsWindowVisible(child))
            page = child;
    }
    ASSERT_NE(page, nullptr);
    RECT shown = {};
    GetWindowRect(page, &shown);
    EXPECT_EQ(shown.bottom - shown.top, 0) << "the page below the tabs";
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT place = {};
        if (!IsWindowVisible(child) || !GetWindowRect(child, &place))
            continue;
        char name[64] = {};
        GetClassNameA(child, name, sizeof(name));
        EXPECT_TRUE(place.left >= client.left && place.right <= client.right)
            << name << " at " << place.left - client.left << ".." << place.right - client.left
            << " of " << client.right - client.left;
    }
    // No wider than the row: the volume bar right after the last button.
    HWND volume = FindWindowExW(window, nullptr, TRACKBAR_CLASSW, nullptr);
    ASSERT_NE(volume, nullptr);
    RECT bar = {};
    GetWindowRect(volume, &bar);
    struct Last {
        RECT bar;
        LONG right;
    } last = {bar, 0};
    EnumChildWindows(
        window,
        [](HWND child, LPARAM data) -> BOOL {
            auto* seen = reinterpret_cast<Last*>(data);
            char name[32] = {};
            GetClassNameA(child, name, sizeof(name));
            RECT place = {};
            GetWindowRect(child, &place);
            if (IsWindowVisible(child) && std::string(name) == "TSpeedButton" &&
                place.top < seen->bar.bottom && place.bottom > seen->bar.top)
                seen->right = std::max(seen->right, place.right);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&last));
    EXPECT_GT(last.right, client.left);
    EXPECT_LE(bar.left - last.right, 2) << "a gap after the buttons";
    EXPECT_EQ(rig.Quit(), 0);
}

TEST_F(ProgramTest, ThreeSongsPlayIntoOneWavFileWithoutAGap) {
    // The device plays in real time, as a sound card does; the list ends
    // after its last song.
    ProgramRig::WriteSetting(L"Repeat", 0);
    const std::vector<std::wstring> songs = {L"s1", L"s2", L"s3"};
    std::wstring arguments;
    for (const std::wstring& song : songs)
        arguments += L"\"" + ProgramRig::Fixture((song + L".mpc").c_str()) + L"\" ";
    ASSERT_TRUE(rig.StartReady(arguments)) << rig.startFailure;
    std::wstring last;
    EXPECT_TRUE(WaitFor(L"FileName", EndsWith(L"s3.mpc"), 30000, &last));
    EXPECT_TRUE(WaitFor(L"Status", Is(L"Stop"), 30000, &last));
    EXPECT_EQ(Answer(L"ListCount"), L"3");
    ASSERT_EQ(rig.Quit(), 0);

    std::string expected;
    for (const std::wstring& song : songs) {
        const WavContents reference =
            ParseWav(ReadBytes(ProgramRig::Fixture((song + L".ref.wav").c_str())));
        ASSERT_TRUE(reference.valid);
        expected += reference.data;
    }
    const WavContents played = ParseWav(ReadBytes(rig.Output() + L"zrwavout-1.wav"));
    ASSERT_TRUE(played.valid);
    EXPECT_FALSE(FileExists(rig.Output() + L"zrwavout-2.wav")) << "the device was opened again";
    ASSERT_EQ(played.channels, 2);
    ASSERT_EQ(played.bits, 16);
    // Every frame of the three songs once, in order: none inserted or dropped.
    ASSERT_EQ(played.data.size() / 4, expected.size() / 4);
    size_t differing = 0;
    for (size_t at = 0; at + 1 < expected.size(); at += 2) {
        const int a = static_cast<int16_t>(ReadLe(expected, at, 2));
        const int b = static_cast<int16_t>(ReadLe(played.data, at, 2));
        differing += (a - b > 1 || b - a > 1) ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u);
}

TEST_F(ProgramTest, ScreenshotOfTheMainWindowWhilePlaying) {
    ASSERT_TRUE(rig.StartReady(L"\"" + ProgramRig::Fixture(L"long.mpc") + L"\""))
        << rig.startFailure;
    std::wstring last;
    ASSERT_TRUE(WaitFor(L"Position", AtLeast(1500), 10000, &last));
    HWND window = player_driver::WaitForWindow(L"TFrmMIDI", nullptr, 5000);
    ASSERT_NE(window, nullptr);
    SetForegroundWindow(window);
    Sleep(300);
    const std::wstring folder = _wgetenv(L"ORVAN_ARTIFACTS_DIR");
    ZrCreateFolders(folder.c_str(), true);
    const std::wstring path = folder + L"\\main_window_playing.png";
    ASSERT_TRUE(ZrSaveWindowPng(window, path.c_str()));
    EXPECT_GT(ReadBytes(path).size(), 1000u);
    EXPECT_EQ(rig.Quit(), 0);
}

// The list is kept between runs: the next start without arguments has it
// again; a start with "/clear" does not.
TEST_F(ProgramTest, ThePlayListSurvivesACloseAndAStart) {
    std::wstring arguments;
    for (const wchar_t* song : {L"s1.mpc", L"s2.mpc", L"s3.mpc"})
        arguments += L"\"" + ProgramRig::Fixture(song) + L"\" ";
    ASSERT_TRUE(rig.StartReady(arguments)) << rig.startFailure;
    std::wstring last;
    EXPECT_TRUE(WaitFor(L"ListCount", Is(L"3"), 10000, &last)) << Narrow(last);
    ASSERT_EQ(rig.Quit(), 0);
    EXPECT_TRUE(FileExists(rig.Settings() + L"cache\\default.zrmu"));

    ASSERT_TRUE(rig.StartReady(L"")) << rig.startFailure;
    EXPECT_EQ(Answer(L"ListCount"), L"3");
    ASSERT_EQ(rig.Quit(), 0);

    ASSERT_TRUE(rig.StartReady(L"/clear")) << rig.startFailure;
    EXPECT_EQ(Answer(L"ListCount"), L"0");
    ASSERT_EQ(rig.Quit(), 0);
}

// "ExitSuccess" counts starts without a normal close; killed runs leave it
// counting down, and a start that finds it negative asks to reset.
TEST_F(ProgramTest, StartsWithoutANormalCloseLeadToTheResetQuestion) {
    for (int expected : {0, -1}) {
        ASSERT_TRUE(rig.StartReady(L"")) << rig.startFailure;
        EXPECT_EQ(ProgramRig::ReadSetting(L"ExitSuccess", 99), expected);
        EXPECT_FALSE(player_driver::BoxOpen(L"Warning"));
        TerminateProcess(rig.first, 9);
        ProgramRig::WaitExit(rig.first, 10000);
    }
    struct Case {
        std::vector<int> answers;
        bool deletes;
    } cases[] = {
        {{IDNO}, false},
        {{IDYES, IDNO}, false},
        {{IDYES, IDYES}, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.answers.size());
        ProgramRig::WriteSetting(L"ExitSuccess", -1);
        ProgramRig::WriteSetting(L"VolValue", 33);
        rig.first = rig.Start(L"");
        ASSERT_NE(rig.first, nullptr);
        for (int answer : test.answers)
            ASSERT_TRUE(player_driver::AnswerBox(L"Warning", answer, 20000));
        std::wstring version;
        const DWORD start = GetTickCount();
        while (!Request(L"Version", &version, 1000) && GetTickCount() - start < 30000)
            Sleep(50);
        EXPECT_EQ(ProgramRig::ReadSetting(L"ExitSuccess", 99), 0);
        EXPECT_EQ(ProgramRig::ReadSetting(L"VolValue", -5), test.deletes ? -5 : 33);
        TerminateProcess(rig.first, 9);
        ProgramRig::WaitExit(rig.first, 10000);
    }
}

// A first instance whose window stops answering: the second start asks
// whether to end it, then says what to do if it happens again. Left running,
// it keeps the start's command line, which the start says and ends with its
// own code; ended, the start is the player.
TEST_F(ProgramTest, HungFirstInstanceIsEndedOnlyWhenTheUserSaysYes) {
    const std::wstring hung = _wgetenv(L"ORVAN_HUNG_INSTANCE");
    struct Case {
        int answer;
        bool ended;
    } cases[] = {{IDNO, false}, {IDYES, true}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.answer);
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info = {};
        std::wstring line = L"\"" + hung + L"\"";
        ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &info));
        CloseHandle(info.hThread);
        ASSERT_NE(player_driver::WaitForWindow(L"TFrmMIDI", nullptr, 10000), nullptr);
        Sleep(200);  // the window exists; its thread now sleeps
        HANDLE second = rig.Start(L"");
        // Only a player that answered nothing for a long while is asked about,
        // and Enter keeps it.
        const HWND box = player_driver::WaitForWindow(L"#32770", L"Warning", 40000);
        ASSERT_NE(box, nullptr);
        // Once it is laid out and shown.
        for (int wait = 0; wait < 50 && !IsWindowVisible(box); ++wait)
            Pump(100);
        Pump(300);
        EXPECT_EQ(GetWindowLongW(GetDlgItem(box, IDNO), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
        std::wstring text;
        EXPECT_TRUE(player_driver::AnswerBox(L"Warning", test.answer, 20000, &text));
        EXPECT_TRUE(player_driver::AnswerBox(L"Warning", IDOK, 20000));
        const bool ended = ProgramRig::WaitExit(info.hProcess, 2000) >= 0;
        EXPECT_EQ(ended, test.ended);
        if (test.ended) {
            EXPECT_NE(player_driver::WaitForWindow(L"TFrmMIDI", nullptr, 20000), nullptr);
            TerminateProcess(second, 9);
            ProgramRig::WaitExit(second, 10000);
        } else {
            EXPECT_TRUE(player_driver::AnswerBox(L"Error", IDOK, 20000));
            EXPECT_EQ(ProgramRig::WaitExit(second, 20000), 2);
        }
        if (!ended)
            TerminateProcess(info.hProcess, 0);
        WaitForSingleObject(info.hProcess, 5000);
        CloseHandle(info.hProcess);
    }
}

// A player in this process as a later start meets one: it holds the
// single-instance names, shows a main window of the player's class and
// answers DDE; what it does with an execute is the test's.
class StandInPlayer {
public:
    StandInPlayer() {
        for (const wchar_t* name : {L"Orvane Player", L"Orvane Player64"})
            names.push_back(CreateMutexW(nullptr, TRUE, name));
        WNDCLASSW type = {};
        type.lpfnWndProc = DefWindowProcW;
        type.hInstance = GetModuleHandleW(nullptr);
        type.lpszClassName = L"TFrmMIDI";
        RegisterClassW(&type);
        window = CreateWindowExW(0, L"TFrmMIDI", L"Orvane Player", WS_OVERLAPPEDWINDOW, 0, 0, 300,
                                 200, nullptr, nullptr, type.hInstance, nullptr);
        current = this;
        server.StartServer(Callback, L"Orvane Player", L"Orvane Player");
    }
    ~StandInPlayer() {
        server.Uninitialize();
        current = nullptr;
        DestroyWindow(window);
        UnregisterClassW(L"TFrmMIDI", GetModuleHandleW(nullptr));
        for (HANDLE name : names) {
            ReleaseMutex(name);
            CloseHandle(name);
        }
    }
    // An execute's command line: true acknowledges it, false refuses it.
    std::function<bool(const std::wstring&)> onExecute;
    std::vector<std::wstring> taken;

private:
    static HDDEDATA CALLBACK Callback(UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA data, ULONG_PTR,
                                      ULONG_PTR) {
        if (type == XTYP_CONNECT)
            return reinterpret_cast<HDDEDATA>(TRUE);
        if (type != XTYP_EXECUTE || !current)
            return nullptr;
        const DWORD size = DdeGetData(data, nullptr, 0, 0);
        std::wstring text(size / 2, L'\0');
        DdeGetData(data, reinterpret_cast<BYTE*>(text.data()), size, 0);
        text.resize(wcslen(text.c_str()));
        if (!current->onExecute(text))
            return nullptr;
        current->taken.push_back(text);
        return reinterpret_cast<HDDEDATA>(DDE_FACK);
    }
    static inline StandInPlayer* current = nullptr;
    std::vector<HANDLE> names;
    HWND window = nullptr;
    ZrDdeLink server;
};

// A start says its command line was handed over (exit code 1) only when the
// player took it. Here the player answers the first execute late, after
// five seconds, and then refuses it, as a player that was closing does; the
// start sends it again and it is taken. The start took the late answer for
// a taken line and ended with 1, the line lost.
TEST_F(ProgramTest, AStartIsHandedOverOnlyWhenThePlayerTookItsLine) {
    StandInPlayer player;
    int executes = 0;
    player.onExecute = [&executes](const std::wstring&) {
        if (++executes > 1)
            return true;
        Sleep(5000);
        return false;
    };
    const std::wstring song = ProgramRig::Fixture(L"s1.mpc");
    HANDLE second = rig.Start(L"/a \"" + song + L"\"");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ProgramRig::WaitExit(second, 40000), 1);
    ASSERT_EQ(player.taken.size(), 1u) << "executes: " << executes;
    EXPECT_NE(player.taken[0].find(song), std::wstring::npos) << Narrow(player.taken[0]);
    EXPECT_EQ(player_driver::ListBoxes(), L"");
}

// A player that answers its window and refuses every line while it asks
// nothing (its door is broken): the start does not try for ever. Within the
// time of one hand-over (20 s) it tells the user which file was not handed
// over and ends with its own code, 2, having sent the line more than once.
// It sent the line again without end.
TEST_F(ProgramTest, AStartRefusedAgainAndAgainSaysSoWithinAHandOversTime) {
    StandInPlayer player;
    int executes = 0;
    player.onExecute = [&executes](const std::wstring&) {
        ++executes;
        return false;
    };
    const std::wstring song = ProgramRig::Fixture(L"s1.mpc");
    const DWORD start = GetTickCount();
    HANDLE second = rig.Start(L"/a /np \"" + song + L"\"");
    ASSERT_NE(second, nullptr);
    std::wstring text;
    EXPECT_TRUE(player_driver::AnswerBox(L"Error", IDOK, 40000, &text))
        << "no box; boxes: " << Narrow(player_driver::ListBoxes());
    const DWORD told = GetTickCount() - start;
    // 20 s from the first refusal, and the start of a process.
    EXPECT_LE(told, 25000u) << "told after " << told << " ms";
    EXPECT_NE(text.find(song), std::wstring::npos) << Narrow(text);
    EXPECT_EQ(ProgramRig::WaitExit(second, 5000), 2);
    EXPECT_GT(executes, 1);
    EXPECT_TRUE(player.taken.empty());
    if (ProgramRig::WaitExit(second, 0) < 0)
        TerminateProcess(second, 9);
}

// A player that does not answer for a few seconds at a time (a close
// releasing slow plug-ins, a machine busy with a burst of starts) is alive:
// a start waits for it and hands its line over, and never asks whether to
// end it. After two seconds without an answer the start offered to end it.
TEST_F(ProgramTest, AStartWaitsForAPlayerThatIsSlowToAnswer) {
    StandInPlayer player;
    player.onExecute = [](const std::wstring&) { return true; };
    HANDLE second = rig.Start(L"/restore");
    ASSERT_NE(second, nullptr);
    for (int round = 0; round < 4; ++round) {
        Sleep(3000);
        Pump(150);
    }
    const HWND box = player_driver::WaitForWindow(L"#32770", L"Warning", 0);
    EXPECT_EQ(box, nullptr) << "asked whether to end the player";
    if (box)
        player_driver::AnswerBox(L"Warning", IDNO, 5000);
    EXPECT_EQ(ProgramRig::WaitExit(second, 30000), 1) << Narrow(player_driver::ListBoxes());
    EXPECT_EQ(player.taken.size(), 1u);
    if (ProgramRig::WaitExit(second, 0) < 0)
        TerminateProcess(second, 9);
}

// A start while the player closes is not lost: the closing player (here
// busy for 3 s releasing its song) answers no more, and the start waits for
// it to end and is then the player, playing its song. It does not ask
// whether that player hangs.
TEST_F(ProgramTest, AStartWhileThePlayerClosesBecomesThePlayer) {
    rig.AddPlugin(std::wstring(_wgetenv(L"ORVAN_TEST_PLUGINS")) + L"\\gix_test_decoder.gix",
                  L"Plugins\\slow\\slow.gix", "exts=.slow\nframes=4410000\nclosems=3000");
    const std::wstring slowSong = rig.Output() + L"song.slow";
    WriteBytes(slowSong, "a song of the slow plug-in");
    ASSERT_TRUE(rig.StartReady(L"\"" + slowSong + L"\"")) << rig.startFailure;
    std::wstring last;
    ASSERT_TRUE(WaitFor(L"Status", Is(L"Playing"), 10000, &last)) << Narrow(last);
    HANDLE closing = rig.first;
    ASSERT_TRUE(player_driver::Execute(L"/quit"));

    const bool started = rig.StartReady(L"\"" + ProgramRig::Fixture(L"long.mpc") + L"\"");
    const HWND box = player_driver::WaitForWindow(L"#32770", nullptr, 0);
    EXPECT_EQ(box, nullptr) << Narrow(player_driver::Caption(box));
    if (box)
        player_driver::AnswerBox(player_driver::Caption(box).c_str(), IDNO, 5000);
    ASSERT_TRUE(started) << rig.startFailure;
    EXPECT_TRUE(WaitFor(L"FileName", EndsWith(L"long.mpc"), 10000, &last)) << Narrow(last);
    EXPECT_TRUE(WaitFor(L"Status", Is(L"Playing"), 10000, &last)) << Narrow(last);
    EXPECT_EQ(ProgramRig::WaitExit(closing, 20000), 0);
    EXPECT_EQ(rig.Quit(), 0);
}

// The window of another process's DDE client: a start looking for the
// player sends its initiate message to every top-level window, this
// process's too, with the window of its end of the conversation, which goes
// when its hand-over is over.
class HandOverWatch {
public:
    HandOverWatch() {
        WNDCLASSW type = {};
        type.lpfnWndProc = Proc;
        type.hInstance = GetModuleHandleW(nullptr);
        type.lpszClassName = L"OrvanHandOverWatch";
        RegisterClassW(&type);
        window = CreateWindowExW(0, type.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                 type.hInstance, nullptr);
        clients.clear();
    }
    ~HandOverWatch() { DestroyWindow(window); }
    // Waits until the process asked for a conversation and ended it; false
    // after ms.
    static bool WaitForHandOver(HANDLE process, DWORD ms) {
        const DWORD id = GetProcessId(process);
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < ms) {
            Pump(20);
            for (const Client& client : clients) {
                if (client.process == id && !IsWindow(client.window))
                    return true;
            }
        }
        return false;
    }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_DDE_INITIATE) {
            // Its owner is read now: the window may be gone by the next look.
            Client client{reinterpret_cast<HWND>(wParam), 0};
            GetWindowThreadProcessId(client.window, &client.process);
            clients.push_back(client);
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    struct Client {
        HWND window;
        DWORD process;
    };
    static inline std::vector<Client> clients;
    HWND window = nullptr;
};

// A start while the player asks whether to save its list on the way out is
// not lost: the closing player refuses the command line (a second start's
// hand-over reports it not taken, where it was acknowledged and then dropped
// by the box's modal rule), and the start waits for the player's end and is
// the player, playing its song. The box holds the player in its close; after
// Cancel the player takes command lines again.
TEST_F(ProgramTest, AStartWhileThePlayerAsksToSaveItsListBecomesThePlayer) {
    const std::wstring list = rig.Output() + L"songs.m3u";
    std::wstring line = ProgramRig::Fixture(L"s1.mpc");
    WriteBytes(list, std::string(line.begin(), line.end()) + "\r\n");
    ASSERT_TRUE(rig.StartReady(L"\"" + list + L"\"")) << rig.startFailure;
    std::wstring last;
    EXPECT_TRUE(WaitFor(L"ListFileName", Is(list), 10000, &last)) << Narrow(last);
    HANDLE second = rig.Start(L"/a \"" + ProgramRig::Fixture(L"s2.mpc") + L"\"");
    EXPECT_EQ(ProgramRig::WaitExit(second, 20000), 1);
    ASSERT_TRUE(WaitFor(L"ListCount", Is(L"2"), 10000, &last)) << Narrow(last);
    ASSERT_TRUE(player_driver::Execute(L"/quit"));
    ASSERT_TRUE(player_driver::AnswerBox(L"Orvane Player", IDCANCEL, 10000))
        << Narrow(player_driver::ListBoxes());
    const std::wstring added = L"/a \"" + ProgramRig::Fixture(L"s3.mpc") + L"\"";
    EXPECT_TRUE(player_driver::Execute(added.c_str())) << "refused after Cancel";
    ASSERT_TRUE(WaitFor(L"ListCount", Is(L"3"), 10000, &last)) << Narrow(last);

    HANDLE closing = rig.first;
    ASSERT_TRUE(player_driver::Execute(L"/quit"));
    const HWND box = player_driver::WaitForWindow(L"#32770", L"Orvane Player", 10000);
    ASSERT_NE(box, nullptr) << Narrow(player_driver::ListBoxes());

    const std::wstring song = L"\"" + ProgramRig::Fixture(L"long.mpc") + L"\"";
    EXPECT_FALSE(player_driver::Execute(song.c_str())) << "taken by the closing player";
    HandOverWatch watch;
    second = rig.Start(song);
    ASSERT_NE(second, nullptr);
    // The start's hand-over is over while the question is still up.
    EXPECT_TRUE(HandOverWatch::WaitForHandOver(second, 10000));
    EXPECT_TRUE(player_driver::AnswerBox(L"Orvane Player", IDNO, 5000));
    EXPECT_EQ(ProgramRig::WaitExit(closing, 20000), 0);
    rig.first = second;
    EXPECT_TRUE(WaitFor(L"FileName", EndsWith(L"long.mpc"), 10000, &last)) << Narrow(last);
    EXPECT_TRUE(WaitFor(L"Status", Is(L"Playing"), 10000, &last)) << Narrow(last);
    // The list came back with its changes, and the question with it.
    ASSERT_TRUE(player_driver::Execute(L"/quit"));
    EXPECT_TRUE(player_driver::AnswerBox(L"Orvane Player", IDNO, 10000));
    EXPECT_EQ(ProgramRig::WaitExit(second, 20000), 0);
}

// 0x8069 and 0x806C carry heap blocks the window frees; from another process
// their pointers mean nothing and must neither be read nor freed.
TEST_F(ProgramTest, HeapMessagesFromAnotherProcessChangeNothing) {
    ASSERT_TRUE(rig.StartReady(L"\"" + ProgramRig::Fixture(L"long.mpc") + L"\""))
        << rig.startFailure;
    HWND window = player_driver::WaitForWindow(L"TFrmMIDI", nullptr, 5000);
    ASSERT_NE(window, nullptr);
    std::wstring last;
    ASSERT_TRUE(WaitFor(L"Status", Is(L"Playing"), 10000, &last));
    for (UINT message : {0x8069u, 0x806Cu}) {
        for (LPARAM pointer : {static_cast<LPARAM>(0x12345678), static_cast<LPARAM>(0x10)})
            EXPECT_TRUE(player_driver::Post(window, message, 1, pointer));
    }
    // The window took the messages and still answers.
    DWORD_PTR result = 0;
    EXPECT_TRUE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &result));
    EXPECT_EQ(Answer(L"Status"), L"Playing");
    EXPECT_TRUE(EndsWith(L"long.mpc")(Answer(L"FileName")));
    EXPECT_EQ(rig.Quit(), 0);
}

}  // namespace
