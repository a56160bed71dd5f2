// The real Orvanplay.exe as its users and other programs meet it, each case
// in a Wine prefix of its own (run_in_fresh_prefixes.sh): songs of several
// kinds one after the other, the hot keys and the tray icon, a menu command,
// hostile input through its public doors, and the driver tool itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "base/files/folders.h"
#include "tests/app/program_rig.h"
#include "tests/e2e/player_scenario.h"
#include "tests/e2e/working_list_files.h"
#include "tests/base/files/plant_link.h"
#include "tests/gix/host/host_test_support.h"
#include "tests/tools/player_driver.h"
#include "tests/ui/ui_test_support.h"

namespace {

using player_scenario::ChooseMenuCommand;
using player_scenario::ControlText;
using player_scenario::EditAfterLabel;
using player_scenario::Env;
using player_scenario::FindControl;
using player_scenario::Quoted;
using namespace program_checks;
using player_driver::Request;

std::wstring E2eFixture(const wchar_t* name) {
    return Env(L"ORVAN_E2E_FIXTURES") + L"\\" + name;
}

// The picture of a window the scenario shows, kept with the test's artifacts.
void KeepScreenshot(HWND window, const wchar_t* name) {
    EXPECT_TRUE(player_driver::SaveScreenshot(window, (ArtifactsFolder() + L"\\" + name).c_str()));
}

// Presses whatever the open message boxes offer (OK, else Yes), so that a
// box raised by hostile input does not hold the scenario; their captions
// and texts.
std::wstring DismissBoxes() {
    std::wstring seen;
    while (HWND box = player_driver::WaitForWindow(L"#32770", nullptr, 0)) {
        const std::wstring caption = player_driver::Caption(box);
        std::wstring text;
        if (!player_driver::AnswerBox(caption.c_str(), GetDlgItem(box, IDOK) ? IDOK : IDYES, 5000,
                                      &text))
            break;
        seen += caption + L": " + text + L"\n";
    }
    return seen;
}

class Scenario : public player_scenario::PlayerScenario {
protected:
};

// A play list of two Musepack songs that join, a track of a CUE sheet and a
// member of a tar archive: the DDE answers follow each song in turn. The
// player names a song that joins the one playing up to a second before it is
// heard, so the songs last 4 s each; and it is asked from before the list's
// first song: it waits, answering, until a second start hands it the list
// (as opening the list file while it runs does), and its file name and title
// are sampled together until the list has stopped.
TEST_F(Scenario, SongToSongAcrossMusepackACueTrackAndAnArchiveMember) {
    rig.AddPlugin(Env(L"ORVAN_TEST_PLUGINS") + L"\\gix_test_unarc.gix",
                  L"UnArc\\test\\gix_test_unarc.gix");
    ProgramRig::WriteSetting(L"Repeat", 0);
    const std::wstring list = rig.Output() + L"kinds.m3u8";
    std::string lines;
    for (const wchar_t* entry : {L"p.mpc", L"q.mpc", L"four.cue::2", L"slow.tar>s.mpc"}) {
        const std::wstring path = E2eFixture(entry);
        lines += Narrow(path) + "\r\n";
    }
    WriteBytes(list, lines);
    HWND window = StartPlayer(L"");
    ASSERT_NE(window, nullptr);
    HANDLE second = rig.Start(Quoted(list));
    ASSERT_NE(second, nullptr);
    // What the player answered, each change once: file name and title.
    std::vector<std::pair<std::wstring, std::wstring>> heard;
    bool played = false;
    bool stopped = false;
    const DWORD start = GetTickCount();
    while (!stopped && GetTickCount() - start < 60000) {
        const std::wstring status = Answer(L"Status");
        const std::pair<std::wstring, std::wstring> now(Answer(L"FileName"), Answer(L"Title"));
        if (heard.empty() || heard.back() != now)
            heard.push_back(now);
        played = played || status == L"Playing";
        stopped = played && status == L"Stop";
        if (!stopped)
            Pump(20);
    }
    EXPECT_EQ(ProgramRig::WaitExit(second, 20000), 1);
    EXPECT_TRUE(stopped) << "the list did not play to its end within 60 s";
    std::string told;
    for (const auto& [file, title] : heard)
        told += "\n  " + Narrow(file) + " | " + Narrow(title);
    struct Song {
        const wchar_t* fileTail;
        const wchar_t* title;
    } songs[] = {{L"p.mpc", L"Song p"},
                 {L"q.mpc", L"Song q"},
                 {L"four.cue::0002", L"Second Four"},
                 {L"slow.tar>s.mpc", L"Song s"}};
    size_t at = 0;
    for (const Song& song : songs) {
        while (at < heard.size() &&
               !(EndsWith(song.fileTail)(heard[at].first) && heard[at].second == song.title))
            ++at;
        EXPECT_LT(at, heard.size())
            << Narrow(song.fileTail) << " with its title \"" << Narrow(song.title)
            << "\" not answered in its turn; the answers:" << told;
    }
    KeepScreenshot(window, L"scenario_song_to_song.png");
    EXPECT_EQ(QuitAnsweringNo(), 0);
}

// The seven hot keys (Ctrl+Shift and a letter) pressed on the keyboard as a
// user does, and the tray icon's double click bringing the hidden window back.
TEST_F(Scenario, HotKeysAndTheTrayIconDoWhatTheySay) {
    // With repeat on, the song before the second is the first again even
    // though it is marked played.
    ProgramRig::WriteSetting(L"Repeat", 1);
    // Hot keys are off until the user turns them on.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Tesmer's Soft\\ZrMIDI Player\\HotKey",
                              0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD on = 1;
    RegSetValueExW(key, L"Enable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof(on));
    RegCloseKey(key);
    // Two long songs, so that neither ends while the keys are pressed.
    const std::wstring longSong = ProgramRig::Fixture(L"long.mpc");
    const std::wstring secondSong = rig.Output() + L"long2.mpc";
    ASSERT_TRUE(CopyFileW(longSong.c_str(), secondSong.c_str(), FALSE));
    HWND window = StartPlayer(Quoted(longSong) + L" " + Quoted(secondSong));
    ASSERT_NE(window, nullptr);
    std::wstring last;
    ASSERT_TRUE(WaitFor(L"Status", Is(L"Playing"), 10000, &last)) << Narrow(last);
    struct Press {
        char letter;
        const wchar_t* item;
        Holds holds;
        const char* what;
    } presses[] = {
        {'H', L"Status", Is(L"Pause"), "H pauses"},
        {'H', L"Status", Is(L"Playing"), "H again resumes"},
        {'N', L"FileName", EndsWith(L"long2.mpc"), "N plays the next song"},
        {'B', L"FileName", EndsWith(L"long.mpc"), "B plays the song before"},
        {'E', L"Status", Is(L"Stop"), "E stops"},
        {'P', L"Status", Is(L"Playing"), "P plays"},
        {'F', L"Status", Is(L"Stop"), "F fades out and stops"},
    };
    for (const Press& press : presses) {
        SCOPED_TRACE(press.what);
        // Presses closer together than the repeat guard are taken as one.
        Pump(600);
        ASSERT_TRUE(player_driver::PressKey(MOD_CONTROL | MOD_SHIFT, press.letter));
        EXPECT_TRUE(WaitFor(press.item, press.holds, 10000, &last)) << Narrow(last);
    }
    // K minimises and K again restores.
    Pump(600);
    ASSERT_TRUE(player_driver::PressKey(MOD_CONTROL | MOD_SHIFT, 'K'));
    const auto waitIconic = [&](bool iconic) {
        const DWORD start = GetTickCount();
        while ((IsIconic(window) != FALSE) != iconic && GetTickCount() - start < 5000)
            Pump(20);
        return (IsIconic(window) != FALSE) == iconic;
    };
    EXPECT_TRUE(waitIconic(true));
    Pump(600);
    ASSERT_TRUE(player_driver::PressKey(MOD_CONTROL | MOD_SHIFT, 'K'));
    EXPECT_TRUE(waitIconic(false));

    // To the tray, then the icon's double click.
    HANDLE second = rig.Start(L"/tray");
    EXPECT_EQ(ProgramRig::WaitExit(second, 20000), 1);
    const DWORD start = GetTickCount();
    while (IsWindowVisible(window) && GetTickCount() - start < 5000)
        Pump(20);
    ASSERT_FALSE(IsWindowVisible(window));
    constexpr UINT TrayMessage = WM_APP + 103;
    ASSERT_TRUE(player_driver::Post(window, TrayMessage, 0, WM_LBUTTONDBLCLK));
    EXPECT_TRUE(waitIconic(false));
    EXPECT_TRUE(IsWindowVisible(window));
    KeepScreenshot(window, L"scenario_back_from_tray.png");
    EXPECT_EQ(QuitAnsweringNo(), 0);
}

// What other programs can throw at the player: DDE executes of 100 KB, of
// broken UTF-16, of thousands of items, with ".." and device names; its own
// messages posted with pointers that mean nothing here. The player stays
// up, keeps its list and answers.
TEST_F(Scenario, HostileInputThroughThePublicDoorsLeavesThePlayerUp) {
    const std::wstring s1 = ProgramRig::Fixture(L"s1.mpc");
    HWND window = StartPlayer(L"/a " + Quoted(s1) + L" " + Quoted(ProgramRig::Fixture(L"s2.mpc")));
    ASSERT_NE(window, nullptr);
    std::wstring last;
    ASSERT_TRUE(WaitFor(L"ListCount", Is(L"2"), 10000, &last)) << Narrow(last);
    const DWORD process = player_driver::ProcessOf(window);

    std::wstring many = L"/a";
    for (int i = 0; i < 5000; ++i)
        many += L" \"C:\\nowhere\\song" + std::to_wstring(i) + L".mpc\"";
    const std::wstring brokenUtf16 = std::wstring(L"/a \"C:\\x") + wchar_t(0xD800) + L"y" +
                                     wchar_t(0xDFFF) + wchar_t(0xFFFF) + L".mpc\"";
    const std::vector<std::pair<std::wstring, const char*>> executes = {
        {std::wstring(100 * 1024, L'x'), "100 KB of letters"},
        {L"/a \"" + std::wstring(100 * 1024, L'a') + L".mpc\"", "a path of 100 KB"},
        {brokenUtf16, "lone surrogates and a non-character"},
        {many, "5,000 items"},
        {L"/a \"C:\\..\\..\\..\\windows\\..\\s.mpc\" \"..\\..\\x.mpc\"", "paths with .."},
        {L"/a CON NUL \"\\\\.\\PhysicalDrive0\" COM1 \"C:\\CON.mpc\" \"\\\\?\\GLOBALROOT\\x\"",
         "device names"},
        {L"/seek:99999999999:99999999999 /seek:-1 /seek:", "positions out of range"},
    };
    for (const auto& execute : executes) {
        SCOPED_TRACE(execute.second);
        player_driver::Execute(execute.first.c_str(), 20000);
        DismissBoxes();
        EXPECT_NE(Answer(L"Version"), L"<no data>");
    }

    // The player's own messages carry blocks of this process's heap or
    // numbers; from another process, anything.
    for (UINT message = WM_APP + 100; message <= WM_APP + 110; ++message) {
        for (LPARAM value : {static_cast<LPARAM>(0x10), static_cast<LPARAM>(-1),
                             static_cast<LPARAM>(0x7FFF12345678)})
            player_driver::Post(window, message, static_cast<WPARAM>(value), value);
    }
    DWORD_PTR result = 0;
    EXPECT_TRUE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, 10000, &result));
    DismissBoxes();

    DWORD code = 0;
    EXPECT_FALSE(player_driver::WaitProcessEnd(process, 0, &code)) << "ended with " << code;
    // The songs listed first are still there.
    EXPECT_TRUE(WaitFor(L"ListCount", AtLeast(2), 10000, &last)) << Narrow(last);
    KeepScreenshot(window, L"scenario_after_hostile_input.png");
    EXPECT_EQ(QuitAnsweringNo(), 0);
}

// A play list file of 1,048,577 lines (songs that do not exist) added over
// DDE to a list that has entries: the sender is answered at once; the first
// added song's "not found" box shows, then the list stops at its limit with
// one message; the player stays up, answers, and ends on "/quit" once the
// boxes are answered.
TEST_F(Scenario, AHugePlayListFileAddedToAListKeepsThePlayerUp) {
    HWND window = StartPlayer(L"/a " + Quoted(ProgramRig::Fixture(L"s1.mpc")));
    ASSERT_NE(window, nullptr);
    std::wstring last;
    ASSERT_TRUE(WaitFor(L"ListCount", Is(L"1"), 10000, &last)) << Narrow(last);
    const DWORD process = player_driver::ProcessOf(window);
    const std::wstring huge = rig.Output() + L"huge.m3u";
    std::string text;
    text.reserve(1048577 * 12);
    for (int i = 0; i < 1048577; ++i)
        text += "z" + std::to_string(i) + ".mpc\n";
    WriteBytes(huge, text);
    EXPECT_TRUE(player_driver::Execute((L"/a " + Quoted(huge)).c_str(), 10000))
        << "the execute was not answered at once";
    // The two boxes, answered as they come.
    std::vector<std::wstring> boxes;
    const DWORD start = GetTickCount();
    while (boxes.size() < 2 && GetTickCount() - start < 180000) {
        HWND box = player_driver::WaitForWindow(L"#32770", nullptr, 200);
        std::wstring said;
        if (box && player_driver::AnswerBox(player_driver::Caption(box).c_str(), IDOK, 5000, &said))
            boxes.push_back(said);
    }
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find(L"z0.mpc"), std::wstring::npos) << Narrow(boxes[0]);
    EXPECT_EQ(boxes[1].find(L".mpc"), std::wstring::npos) << Narrow(boxes[1]);
    DWORD code = 0;
    EXPECT_FALSE(player_driver::WaitProcessEnd(process, 0, &code)) << "ended with " << code;
    EXPECT_TRUE(WaitFor(L"ListCount", Is(L"1048576"), 60000, &last)) << Narrow(last);
    EXPECT_EQ(player_driver::ListBoxes(), L"");
    EXPECT_EQ(QuitAnsweringNo(), 0);
}

// A close (the close box) that comes while a folder is being added: the
// addition stops, the player ends within 5 s, and the songs added so far are
// the list of the next start. The close was taken again and again by the
// addition's own loop of messages, for ever, and the list and settings were
// lost. The close is posted once the list shows the addition's first songs.
TEST_F(Scenario, ACloseDuringAnAdditionEndsSoonWithTheListSaved) {
    constexpr int FoldersInTree = 5000;  // tests/fixtures/make_e2e_folder_tree.sh
    HWND window = StartPlayer(L"");
    ASSERT_NE(window, nullptr);
    const DWORD process = player_driver::ProcessOf(window);
    ASSERT_TRUE(player_driver::Execute((L"/a /np " + Quoted(E2eFixture(L"tree"))).c_str(), 10000));
    std::wstring last;
    ASSERT_TRUE(WaitFor(L"ListCount", AtLeast(1), 20000, &last)) << Narrow(last);
    EXPECT_TRUE(player_driver::Post(window, WM_SYSCOMMAND, SC_CLOSE, 0));
    const DWORD start = GetTickCount();
    DWORD code = 0;
    const bool ended = player_driver::WaitProcessEnd(process, 5000, &code);
    EXPECT_TRUE(ended) << "still running " << GetTickCount() - start << " ms after the close";
    if (!ended)
        player_driver::WaitProcessEnd(process, 30000, &code);
    ASSERT_TRUE(ended);
    EXPECT_EQ(code, 0u);
    // The next start shows what was added before the close stopped the
    // addition, without asking to reset anything.
    window = StartPlayer(L"");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(WaitFor(L"ListCount", AtLeast(1), 30000, &last)) << Narrow(last);
    EXPECT_LT(std::stol(Answer(L"ListCount")), FoldersInTree) << "the addition was not stopped";
    EXPECT_EQ(player_driver::ListBoxes(), L"");
    EXPECT_EQ(QuitAnsweringNo(), 0);
}

// Doors any program on the desktop can knock at: WM_DROPFILES posted with
// numbers that are no drop (small ones, the top of memory, addresses inside
// the player's heap and its program), a thousand "/pause" in one execute, a
// second start with 300 "/next", and a folder whose links lead back into it.
// The player never falls, adds nothing it was not given, keeps answering
// WM_NULL within a second, the second start ends, and the addition ends.
TEST_F(Scenario, HostileDropsSwitchChainsAndLinkLoopsLeaveThePlayerAnswering) {
    const std::wstring song = ProgramRig::Fixture(L"long.mpc");
    HWND window = StartPlayer(Quoted(song));
    ASSERT_NE(window, nullptr);
    std::wstring last;
    ASSERT_TRUE(WaitFor(L"Status", Is(L"Playing"), 20000, &last)) << Narrow(last);
    const std::wstring listed = Answer(L"ListCount");
    const DWORD process = player_driver::ProcessOf(window);

    // Heaps and programs lie at the same places in every process of a prefix.
    const auto heap = reinterpret_cast<uintptr_t>(GetProcessHeap());
    const auto image = reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr));
    std::vector<uintptr_t> numbers = {0x10, uintptr_t(-1), 0x7FFF12345678, image, image + 0x1000};
    for (uintptr_t offset = 0; offset < 0x100000; offset += 0x1010)
        numbers.push_back(heap + offset);
    for (uintptr_t number : numbers)
        player_driver::Post(window, WM_DROPFILES, WPARAM(number), 0);
    DWORD_PTR result = 0;
    EXPECT_TRUE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, 10000, &result));
    DWORD code = 0;
    ASSERT_FALSE(player_driver::WaitProcessEnd(process, 0, &code)) << "ended with " << code;
    EXPECT_EQ(Answer(L"ListCount"), listed);

    // A thousand toggles in one execute: WM_NULL is answered within a second
    // while they run.
    std::wstring pauses;
    for (int n = 0; n < 1000; ++n)
        pauses += L"/pause ";
    ASSERT_TRUE(player_driver::Execute(pauses.c_str(), 10000));
    DWORD longest = 0;
    const DWORD chainStart = GetTickCount();
    while (GetTickCount() - chainStart < 5000) {
        const DWORD asked = GetTickCount();
        SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, 30000, &result);
        longest = std::max(longest, GetTickCount() - asked);
        Pump(50);
    }
    EXPECT_LT(longest, 1000u);

    // A second start with 300 "/next" hands them over and ends.
    std::wstring nexts;
    for (int n = 0; n < 300; ++n)
        nexts += L"/next ";
    HANDLE second = rig.Start(nexts);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ProgramRig::WaitExit(second, 20000), 1);

    // A folder holding two links back to itself: its two songs are added once.
    const std::wstring loop = rig.Output() + L"loop";
    CreateDirectoryW(loop.c_str(), nullptr);
    CreateDirectoryW((loop + L"\\sub").c_str(), nullptr);
    CopyFileW(ProgramRig::Fixture(L"s1.mpc").c_str(), (loop + L"\\a.mpc").c_str(), FALSE);
    CopyFileW(ProgramRig::Fixture(L"s2.mpc").c_str(), (loop + L"\\sub\\b.mpc").c_str(), FALSE);
    if (PlantLink(loop + L"\\self", loop, true) && PlantLink(loop + L"\\sub\\up", loop, true)) {
        ASSERT_TRUE(player_driver::Execute((L"/a /np " + Quoted(loop)).c_str(), 10000));
        const std::wstring both = std::to_wstring(std::stol(listed) + 2);
        EXPECT_TRUE(WaitFor(L"ListCount", Is(both), 20000, &last)) << Narrow(last);
        Pump(3000);
        EXPECT_EQ(Answer(L"ListCount"), both);
    } else {
        ADD_FAILURE() << "no links could be made";
    }
    EXPECT_FALSE(player_driver::WaitProcessEnd(process, 0, &code)) << "ended with " << code;
    EXPECT_EQ(DismissBoxes(), L"");
    EXPECT_EQ(QuitAnsweringNo(), 0);
    RemovePlantedTree(loop);
}

// A working list whose state file is damaged comes back whole, and the
// close after it writes it again with a good state, so that the start after
// that shows it too. The player started with an empty list instead, which its
// close wrote over the working list. (A full list of 1,048,576 entries, past
// the 128 MB the reader once took, is bench/e2e's bench_full_list.)
TEST_F(Scenario, AWorkingListComesBackWholeAlsoWithADamagedState) {
    constexpr uint32_t Count = 3000;
    const std::wstring settings = ProgramRig::Settings();
    ASSERT_TRUE(ZrCreateFolders(working_list_files::CacheFolder(settings).c_str(), true));
    ASSERT_TRUE(working_list_files::Write(settings, Count));
    ASSERT_TRUE(working_list_files::Damage(settings));
    for (const char* start : {"a damaged state", "the state its close wrote"}) {
        SCOPED_TRACE(start);
        HWND window = StartPlayer(L"");
        ASSERT_NE(window, nullptr);
        std::wstring last;
        EXPECT_TRUE(WaitFor(L"ListCount", Is(std::to_wstring(Count)), 30000, &last))
            << Narrow(last);
        EXPECT_EQ(QuitAnsweringNo(), 0);
    }
}

// A menu command opens its window: the help menu's version item opens the
// about box, whose picture is kept; closing it leaves the player answering.
// The item is chosen as ChooseMenuCommand says (Alt+H, then A under Wine).
TEST_F(Scenario, AMenuCommandOpensItsWindow) {
    HWND window = StartPlayer(L"");
    ASSERT_NE(window, nullptr);
    ChooseMenuCommand(window, L"\u30D0\u30FC\u30B8\u30E7\u30F3\u60C5\u5831", 'H', 'A');
    HWND about = player_driver::WaitForWindow(L"TAboutBox", nullptr, 10000);
    ASSERT_NE(about, nullptr);
    Pump(300);
    KeepScreenshot(about, L"scenario_about_box.png");
    EXPECT_TRUE(player_driver::Post(about, WM_CLOSE, 0, 0));
    const DWORD start = GetTickCount();
    while (IsWindow(about) && GetTickCount() - start < 5000)
        Pump(20);
    EXPECT_FALSE(IsWindow(about));
    EXPECT_NE(Answer(L"Version"), L"<no data>");
    EXPECT_EQ(QuitAnsweringNo(), 0);
}

// A play list of 1,000 entries survives a close and the next start, and the
// song being played is kept as the one to show.
TEST_F(Scenario, APlayListOfAThousandEntriesSurvivesACloseAndAStart) {
    ProgramRig::WriteSetting(L"Repeat", 0);
    // A thousand files (the list keeps one entry per file).
    const std::wstring folder = rig.Output() + L"songs\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring song = ProgramRig::Fixture(L"s1.mpc");
    std::string lines;
    for (int i = 0; i < 1000; ++i) {
        const std::wstring copy = folder + L"song" + std::to_wstring(i) + L".mpc";
        ASSERT_TRUE(CopyFileW(song.c_str(), copy.c_str(), FALSE));
        lines += Narrow(copy) + "\r\n";
    }
    const std::wstring list = rig.Output() + L"thousand.m3u";
    WriteBytes(list, lines);
    HWND window = StartPlayer(L"/a " + Quoted(list));
    ASSERT_NE(window, nullptr);
    std::wstring last;
    ASSERT_TRUE(WaitFor(L"ListCount", Is(L"1000"), 30000, &last)) << Narrow(last);
    HANDLE second = rig.Start(Quoted(ProgramRig::Fixture(L"long.mpc")));
    ProgramRig::WaitExit(second, 20000);
    ASSERT_TRUE(WaitFor(L"FileName", EndsWith(L"long.mpc"), 10000, &last)) << Narrow(last);
    const std::wstring count = Answer(L"ListCount");
    // Closed, or the next start is a second start handed to this player.
    ASSERT_EQ(QuitAnsweringNo(), 0);

    // The song is kept as the one to show at the next start.
    wchar_t kept[MAX_PATH] = L"";
    DWORD bytes = sizeof(kept);
    RegGetValueW(HKEY_CURRENT_USER, L"Software\\Tesmer's Soft\\ZrMIDI Player", L"FileName",
                 RRF_RT_REG_SZ, nullptr, kept, &bytes);
    EXPECT_TRUE(EndsWith(L"long.mpc")(kept)) << Narrow(kept);

    window = StartPlayer(L"");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(WaitFor(L"ListCount", Is(count), 30000, &last)) << Narrow(last);
    EXPECT_EQ(QuitAnsweringNo(), 0);
}

// Values changed on two pages of the settings dialog, opened through its menu
// command, and confirmed with OK are in the registry once the player closed,
// and the dialog of the next start shows them again.
TEST_F(Scenario, SettingsChangedInTheSettingsDialogSurviveACloseAndAStart) {
    struct Value {
        int page;              // the dialog's tab
        const wchar_t* label;  // the caption before the edit box
        const wchar_t* typed;
        const wchar_t* name;  // under the settings key's "Advanced" subkey
        DWORD stored;
    } values[] = {
        {3, L"\u30E1\u30C9\u30EC\u30FC\u518D\u751F\u6642\u9593(\u79D2)", L"90", L"MedleyTimeMS",
         90000},
        {2, L"\u5148\u8AAD\u307F\u30D0\u30C3\u30D5\u30A1\u306E\u30B5\u30A4\u30BA(ms)", L"900",
         L"PreloadBufSizeMS", 900},
    };
    const wchar_t* const settingsItem = L"\u74B0\u5883\u8A2D\u5B9A";
    HWND window = StartPlayer(L"");
    ASSERT_NE(window, nullptr);
    ChooseMenuCommand(window, settingsItem, 'T', 'C');
    HWND dialog = player_driver::WaitForWindow(L"TCfgDlg", nullptr, 10000);
    ASSERT_NE(dialog, nullptr);
    HWND tabs = nullptr;
    for (DWORD start = GetTickCount(); !tabs && GetTickCount() - start < 10000; Pump(50))
        tabs = FindControl(dialog, WC_TABCONTROLW, L"");
    ASSERT_NE(tabs, nullptr);
    for (const Value& value : values) {
        SCOPED_TRACE(Narrow(value.name));
        DWORD_PTR result = 0;
        SendMessageTimeoutW(tabs, TCM_SETCURFOCUS, value.page, 0, SMTO_BLOCK, 5000, &result);
        HWND edit = EditAfterLabel(dialog, value.label);
        ASSERT_NE(edit, nullptr);
        SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.typed), SMTO_BLOCK,
                            5000, &result);
        Pump(200);
        KeepScreenshot(dialog,
                       (L"scenario_settings_" + std::wstring(value.name) + L".png").c_str());
    }
    HWND ok = FindControl(dialog, L"Button", L"OK");
    ASSERT_NE(ok, nullptr);
    DWORD_PTR result = 0;
    SendMessageTimeoutW(ok, BM_CLICK, 0, 0, SMTO_BLOCK, 5000, &result);
    const DWORD start = GetTickCount();
    while (IsWindow(dialog) && GetTickCount() - start < 10000)
        Pump(20);
    // With the dialog open the player takes no "/quit"; a player left
    // running would make the next start a second start, handed over to it.
    ASSERT_FALSE(IsWindow(dialog));
    ASSERT_EQ(QuitAnsweringNo(), 0);

    for (const Value& value : values) {
        DWORD stored = 0;
        DWORD bytes = sizeof(stored);
        EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER,
                               L"Software\\Tesmer's Soft\\ZrMIDI Player\\Advanced", value.name,
                               RRF_RT_REG_DWORD, nullptr, &stored, &bytes),
                  ERROR_SUCCESS)
            << Narrow(value.name);
        EXPECT_EQ(stored, value.stored) << Narrow(value.name);
    }

    window = StartPlayer(L"");
    ASSERT_NE(window, nullptr);
    ChooseMenuCommand(window, settingsItem, 'T', 'C');
    dialog = player_driver::WaitForWindow(L"TCfgDlg", nullptr, 10000);
    ASSERT_NE(dialog, nullptr);
    for (const Value& value : values) {
        HWND edit = EditAfterLabel(dialog, value.label);
        ASSERT_NE(edit, nullptr) << Narrow(value.name);
        EXPECT_EQ(ControlText(edit), value.typed) << Narrow(value.name);
    }
    EXPECT_TRUE(player_driver::Post(dialog, WM_CLOSE, 0, 0));
    EXPECT_EQ(QuitAnsweringNo(), 0);
}

// orvandrive, run as another program runs it: one action per call, one line
// of output, exit 0 on success and 1 otherwise.
TEST_F(Scenario, TheDriverToolAnswersWithOneLineAndItsExitCode) {
    HWND window = StartPlayer(Quoted(ProgramRig::Fixture(L"long.mpc")));
    ASSERT_NE(window, nullptr);
    std::wstring last;
    ASSERT_TRUE(WaitFor(L"Status", Is(L"Playing"), 10000, &last));
    const std::wstring tool = Env(L"ORVAN_DRIVER_EXE");
    const std::wstring picture = rig.Output() + L"tool_main_window.png";
    // Runs the tool and gives its exit code and its output's first line.
    int runs = 0;
    const auto run = [&](const std::wstring& arguments, std::string* line) {
        const std::wstring outFile = rig.Output() + L"tool" + std::to_wstring(++runs) + L".txt";
        SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
        HANDLE out = CreateFileW(outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                 CREATE_ALWAYS, 0, nullptr);
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = out;
        startup.hStdError = out;
        PROCESS_INFORMATION info = {};
        std::wstring commandLine = Quoted(tool) + L" " + arguments;
        // Not CREATE_NO_WINDOW: under Wine the tool then writes to a console
        // of its own instead of the handles given.
        const bool started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                            nullptr, nullptr, &startup, &info);
        CloseHandle(out);
        if (!started)
            return -2;
        CloseHandle(info.hThread);
        const int code = ProgramRig::WaitExit(info.hProcess, 30000);
        CloseHandle(info.hProcess);
        *line = ReadBytes(outFile);
        line->erase(std::min(line->find_first_of("\r\n"), line->size()));
        return code;
    };
    // The tool's line is the answer this process gets for the same request.
    std::string version;
    EXPECT_EQ(run(L"request Version", &version), 0);
    EXPECT_EQ(version, Narrow(Answer(L"Version")));
    EXPECT_FALSE(version.empty());
    struct Call {
        std::wstring arguments;
        int code;
        std::string line;  // "*": any
    } calls[] = {
        {L"request Status", 0, "*"},
        {L"request NoSuchItem", 1, ""},
        {L"wait-window TFrmMIDI", 0, "*"},
        {L"wait-window NoSuchClass \"\" 100", 1, ""},
        {L"execute /pause", 0, ""},
        {L"key ctrl+shift+", 2, "*"},
        {L"screenshot " + Quoted(picture) + L" TFrmMIDI", 0, ""},
        {L"menu-id NoSuchCaption", 1, ""},
        {L"command 0", 0, ""},
        {L"wait-exit 200", 1, ""},
        {L"execute /quit", 0, ""},
        {L"wait-exit 30000", 0, "*"},
        {L"wait-exit 100", 0, ""},
        {L"request Status", 1, ""},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(Narrow(call.arguments));
        std::string line;
        EXPECT_EQ(run(call.arguments, &line), call.code) << line;
        if (call.line != "*") {
            EXPECT_EQ(line, call.line);
        }
    }
    EXPECT_GT(ReadBytes(picture).size(), 1000u);
}

}  // namespace
