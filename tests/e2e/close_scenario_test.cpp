// The real Orvanplay.exe closed and ended as Windows and its users end it,
// and what would end it before its close saved anything: the end of the
// session (log-off, shut-down) and its cancel, messages any program can post
// to its windows. Each case in a Wine prefix of its own
// (run_in_fresh_prefixes.sh).
#include <gtest/gtest.h>

#include <windows.h>

#include <commdlg.h>
#include <dlgs.h>

#include <string>
#include <vector>

#include "tests/app/program_rig.h"
#include "tests/e2e/player_scenario.h"
#include "tests/e2e/session_end_messages.h"
#include "tests/e2e/working_list_files.h"
#include "tests/gix/host/host_test_support.h"
#include "tests/tools/player_driver.h"

namespace {

using player_scenario::ChooseMenuCommand;
using player_scenario::Env;
using player_scenario::Quoted;
using namespace program_checks;

// The window's place on the screen, or an empty rectangle.
RECT PlaceOf(HWND window) {
    RECT place = {};
    GetWindowRect(window, &place);
    return place;
}

// The playback settings' key, where the resume position is kept.
const wchar_t EffectKey[] = L"Software\\Tesmer's Soft\\ZrMIDI Player\\Effect";

bool WriteEffectSetting(const wchar_t* name, DWORD value) {
    return RegSetKeyValueW(HKEY_CURRENT_USER, EffectKey, name, REG_DWORD, &value, sizeof(value)) ==
           ERROR_SUCCESS;
}

int ReadEffectSetting(const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, EffectKey, name, RRF_RT_REG_DWORD, nullptr, &value,
                     &size) != ERROR_SUCCESS)
        return -1;
    return static_cast<int>(value);
}

class CloseScenario : public player_scenario::PlayerScenario {
protected:
    // A player on the play list file list.m3u (s1.mpc), to which a second
    // start added long.mpc, playing: the list is changed and has a name.
    HWND StartOnAChangedList() {
        list = rig.Output() + L"list.m3u";
        listBytes = Narrow(ProgramRig::Fixture(L"s1.mpc")) + "\r\n";
        WriteBytes(list, listBytes);
        HWND window = StartPlayer(Quoted(list));
        if (!window)
            return nullptr;
        std::wstring last;
        EXPECT_TRUE(WaitFor(L"ListFileName", Is(list), 10000, &last)) << Narrow(last);
        HANDLE second = rig.Start(L"/a " + Quoted(ProgramRig::Fixture(L"long.mpc")));
        EXPECT_EQ(ProgramRig::WaitExit(second, 20000), 1);
        EXPECT_TRUE(WaitFor(L"ListCount", Is(L"2"), 10000, &last)) << Narrow(last);
        EXPECT_TRUE(WaitFor(L"FileName", EndsWith(L"long.mpc"), 10000, &last)) << Narrow(last);
        return window;
    }

    std::wstring list;
    std::string listBytes;
};

// A log-off while the player plays half a song from a changed list, its
// window moved: Windows asks, the player agrees without a question, and at
// the end it saves what a close saves and ends at once with code 0. The list
// file stays as it was (its changes are in the working list), and the next
// starts find the list, the song and its place, and ask nothing. The player
// agreed and went on running: the settings, the list, the place of the song
// and the mark of a normal end were lost, and the start after next asked
// whether to reset every setting.
TEST_F(CloseScenario, TheSessionsEndSavesWhatACloseSavesAndEndsThePlayer) {
    // Songs go on where they were left.
    ASSERT_TRUE(WriteEffectSetting(L"ResumeFlag", 1));
    HWND window = StartOnAChangedList();
    ASSERT_NE(window, nullptr);
    const DWORD process = player_driver::ProcessOf(window);
    std::wstring last;
    ASSERT_TRUE(WaitFor(L"Position", AtLeast(3000), 20000, &last)) << Narrow(last);
    ASSERT_TRUE(
        SetWindowPos(window, nullptr, 123, 77, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    Pump(300);

    LRESULT answer = 0;
    ASSERT_TRUE(session_end_messages::Query(window, &answer));
    EXPECT_EQ(answer, TRUE);
    EXPECT_EQ(player_driver::ListBoxes(), L"");
    session_end_messages::End(window, true);
    DWORD code = 99;
    const bool ended = player_driver::WaitProcessEnd(process, 10000, &code);
    ASSERT_TRUE(ended) << "the player runs on after the end of the session";
    EXPECT_EQ(code, 0u);

    EXPECT_EQ(ProgramRig::ReadSetting(L"ExitSuccess", 99), 1);
    EXPECT_EQ(ProgramRig::ReadSetting(L"WindowPosLeft", -1), 123);
    EXPECT_EQ(ProgramRig::ReadSetting(L"WindowPosTop", -1), 77);
    EXPECT_GE(ReadEffectSetting(L"ResumePos"), 3000);
    EXPECT_EQ(ReadBytes(list), listBytes);
    const std::string working = ReadBytes(working_list_files::WorkingList(ProgramRig::Settings()));
    const std::wstring text(reinterpret_cast<const wchar_t*>(working.data()), working.size() / 2);
    EXPECT_NE(text.find(L"long.mpc"), std::wstring::npos) << "no working list with the change";

    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        ASSERT_NE(StartPlayer(L""), nullptr);
        EXPECT_EQ(player_driver::ListBoxes(), L"");
        EXPECT_EQ(Answer(L"ListCount"), L"2");
        EXPECT_EQ(Answer(L"ListFileName"), list);
        if (start == 1) {
            EXPECT_TRUE(WaitFor(L"Status", Is(L"Playing"), 10000, &last)) << Narrow(last);
            EXPECT_TRUE(EndsWith(L"long.mpc")(Answer(L"FileName")));
            EXPECT_GE(std::stol(Answer(L"Position")), 3000);
        }
        EXPECT_EQ(QuitAnsweringNo(), 0);
    }
}

// A log-off that is cancelled (by the user or another program) after the
// player agreed: the player goes on, and the next "/quit" asks again whether
// to save the changed list. It closed without the question and the changes
// were lost.
TEST_F(CloseScenario, ACancelledSessionEndLeavesTheSaveQuestionToTheNextClose) {
    HWND window = StartOnAChangedList();
    ASSERT_NE(window, nullptr);
    LRESULT answer = 0;
    ASSERT_TRUE(session_end_messages::Query(window, &answer));
    EXPECT_EQ(answer, TRUE);
    session_end_messages::End(window, false);
    Pump(300);
    EXPECT_EQ(Answer(L"ListCount"), L"2");
    EXPECT_EQ(Answer(L"Status"), L"Playing");
    ASSERT_TRUE(player_driver::Execute(L"/quit"));
    std::wstring asked;
    EXPECT_TRUE(player_driver::AnswerBox(L"Orvane Player", IDNO, 10000, &asked))
        << "closed without asking";
    EXPECT_NE(asked.find(L"list.m3u"), std::wstring::npos) << Narrow(asked);
    EXPECT_EQ(ProgramRig::WaitExit(rig.first, 20000), 0);
}

// Messages whose parameters are pointers, posted to the main window and to
// the play list (as any program on the desktop can post them) with numbers
// that point at nothing: the player stays up and answers. The folder a tree
// drops on the play list, sent as well. The player read them and fell, and
// the session's working list and the mark of a normal end were lost.
TEST_F(CloseScenario, PointerMessagesFromOtherProgramsLeaveThePlayerUp) {
    HWND window = StartPlayer(L"/a " + Quoted(ProgramRig::Fixture(L"s1.mpc")));
    ASSERT_NE(window, nullptr);
    std::wstring last;
    ASSERT_TRUE(WaitFor(L"ListCount", Is(L"1"), 10000, &last)) << Narrow(last);
    const DWORD process = player_driver::ProcessOf(window);
    std::vector<HWND> lists;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM found) {
            wchar_t name[64] = {};
            GetClassNameW(child, name, 64);
            if (wcscmp(name, L"SysListView32") == 0)
                reinterpret_cast<std::vector<HWND>*>(found)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&lists));
    ASSERT_FALSE(lists.empty());
    const UINT folderDrop = RegisterWindowMessageW(L"ZrFolderItemDrop");
    for (const LPARAM pointer : {LPARAM(0x1234), LPARAM(0x7FFF12345678)}) {
        for (UINT message : {UINT(WM_NOTIFY), UINT(WM_DRAWITEM), UINT(WM_MEASUREITEM)}) {
            // The system refuses to post some of them itself.
            player_driver::Post(window, message, 0, pointer);
            for (HWND view : lists)
                player_driver::Post(view, message, 0, pointer);
        }
        for (HWND view : lists) {
            player_driver::Post(view, folderDrop, 0, pointer);
            DWORD_PTR result = 0;
            SendMessageTimeoutW(view, folderDrop, 0, pointer, SMTO_BLOCK, 5000, &result);
        }
    }
    DWORD_PTR result = 0;
    EXPECT_TRUE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, 10000, &result));
    DWORD code = 0;
    EXPECT_FALSE(player_driver::WaitProcessEnd(process, 0, &code)) << "ended with " << code;
    EXPECT_EQ(Answer(L"ListCount"), L"1");
    EXPECT_EQ(QuitAnsweringNo(), 0);
}

// The plug-in settings window (Tools, プラグイン設定) moved by the user, then
// the player closed with it open: the next start opens it where it was left.
// Its place was kept only when the window itself was closed first.
TEST_F(CloseScenario, ThePlugInSettingsWindowComesBackWhereItWasLeft) {
    HWND window = StartPlayer(L"");
    ASSERT_NE(window, nullptr);
    const wchar_t* item = L"\u30D7\u30E9\u30B0\u30A4\u30F3\u8A2D\u5B9A";  // プラグイン設定
    ChooseMenuCommand(window, item, 'T', 'P');
    HWND plugins = player_driver::WaitForWindow(L"TCfgForm", nullptr, 10000);
    ASSERT_NE(plugins, nullptr);
    Pump(500);
    const RECT before = PlaceOf(plugins);
    ASSERT_TRUE(
        SetWindowPos(plugins, nullptr, 141, 93, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    Pump(300);
    EXPECT_EQ(QuitAnsweringNo(), 0);
    EXPECT_EQ(ProgramRig::ReadSetting(L"GixCfgLeft", -1), 141);
    EXPECT_EQ(ProgramRig::ReadSetting(L"GixCfgTop", -1), 93);

    window = StartPlayer(L"");
    ASSERT_NE(window, nullptr);
    ChooseMenuCommand(window, item, 'T', 'P');
    plugins = player_driver::WaitForWindow(L"TCfgForm", nullptr, 10000);
    ASSERT_NE(plugins, nullptr);
    Pump(500);
    const RECT after = PlaceOf(plugins);
    EXPECT_EQ(after.left, 141);
    EXPECT_EQ(after.top, 93);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(QuitAnsweringNo(), 0);
}

// On the very first start (no settings folder yet) the user adds the folder
// the explorer shows to the favourites from its menu in the tree, and closes
// the player: the favourites file is written, and the next start and close
// keep it. The favourites of a first start were lost: their folder did not
// exist yet when they were written.
TEST_F(CloseScenario, AFavouriteAddedOnTheFirstStartIsKept) {
    const std::wstring folder = rig.Output() + L"Songs";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_FALSE(FileExists(ProgramRig::Settings() + L"cache"));
    HWND window = StartPlayer(Quoted(L"/mx:" + folder));
    ASSERT_NE(window, nullptr);
    // The explorer shows the folder; its node is chosen in the tree.
    const DWORD start = GetTickCount();
    bool clicked = false;
    while (!(clicked = player_driver::RightClickTreeSelection(window)) &&
           GetTickCount() - start < 20000)
        Pump(100);
    ASSERT_TRUE(clicked);
    HWND menu = nullptr;
    for (DWORD waited = 0; waited < 10000 && !(menu && IsWindowVisible(menu)); waited += 50) {
        menu = FindWindowW(L"#32768", nullptr);
        Pump(50);
    }
    ASSERT_TRUE(menu && IsWindowVisible(menu));
    // "お気に入りに追加(&D)"
    ASSERT_TRUE(player_driver::Post(menu, WM_CHAR, L'd', 0));
    ASSERT_NE(player_driver::WaitForWindow(L"TFrmFav", nullptr, 10000), nullptr);
    EXPECT_EQ(QuitAnsweringNo(), 0);
    const std::wstring favourites =
        ProgramRig::Settings() + L"cache\\favorite_{654459DA-6703-4844-88FE-DC735EB7E766}.txt";
    const auto listed = [&] {
        const std::string bytes = ReadBytes(favourites);
        const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
        return text.find(folder) != std::wstring::npos;
    };
    EXPECT_TRUE(listed()) << "no favourites file after the first close";

    ASSERT_NE(StartPlayer(L""), nullptr);
    EXPECT_EQ(QuitAnsweringNo(), 0);
    EXPECT_TRUE(listed());
}

// Ctrl+O with a named list open, a list file chosen in the open dialog: the
// new list alone is the list, under its own name; Ctrl+S then saves that
// list and leaves the first list's file as it was. The chosen list was added
// to the open one under the old name, and Ctrl+S wrote both into the first
// list's file.
TEST_F(CloseScenario, OpeningAListReplacesTheOpenOne) {
    const std::wstring first = rig.Output() + L"first.m3u";
    const std::string firstBytes = Narrow(ProgramRig::Fixture(L"s1.mpc")) + "\r\n";
    WriteBytes(first, firstBytes);
    const std::wstring second = rig.Output() + L"second.m3u";
    WriteBytes(second, Narrow(ProgramRig::Fixture(L"s2.mpc")) + "\r\n" +
                           Narrow(ProgramRig::Fixture(L"s3.mpc")) + "\r\n");
    HWND window = StartPlayer(Quoted(first));
    ASSERT_NE(window, nullptr);
    std::wstring last;
    ASSERT_TRUE(WaitFor(L"ListFileName", Is(first), 10000, &last)) << Narrow(last);
    SetForegroundWindow(window);
    Pump(300);
    ASSERT_TRUE(player_driver::PressKey(MOD_CONTROL, 'O'));
    HWND dialog = player_driver::WaitForWindow(L"#32770", nullptr, 10000);
    ASSERT_NE(dialog, nullptr);
    Pump(300);
    SendMessageW(GetDlgItem(dialog, edt1), WM_SETTEXT, 0, LPARAM(second.c_str()));
    if (HWND combo = GetDlgItem(dialog, cmb13))
        SendMessageW(combo, WM_SETTEXT, 0, LPARAM(second.c_str()));
    ASSERT_TRUE(player_driver::Post(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                                    LPARAM(GetDlgItem(dialog, IDOK))));
    EXPECT_TRUE(WaitFor(L"ListFileName", Is(second), 10000, &last)) << Narrow(last);
    EXPECT_TRUE(WaitFor(L"ListCount", Is(L"2"), 10000, &last)) << Narrow(last);
    Pump(500);
    EXPECT_EQ(Answer(L"ListCount"), L"2");
    SetForegroundWindow(window);
    Pump(300);
    ASSERT_TRUE(player_driver::PressKey(MOD_CONTROL, 'S'));
    Pump(1000);
    EXPECT_EQ(player_driver::ListBoxes(), L"");
    EXPECT_EQ(ReadBytes(first), firstBytes);
    EXPECT_EQ(QuitAnsweringNo(), 0);
}

// "Yes" to the close's question whether to save a changed M3U list that
// holds an archive member, which M3U cannot hold: the list is saved as the
// save command saves it, through the save dialog; cancelled there, the list
// file stays as it was and the player stays open. The close wrote the list
// file without the member and ended.
TEST_F(CloseScenario, YesAtTheClosesQuestionSavesAsTheSaveCommandDoes) {
    rig.AddPlugin(Env(L"ORVAN_TEST_PLUGINS") + L"\\gix_test_unarc.gix",
                  L"UnArc\\test\\gix_test_unarc.gix");
    list = rig.Output() + L"members.m3u";
    listBytes = Narrow(ProgramRig::Fixture(L"s1.mpc")) + "\r\n" +
                Narrow(Env(L"ORVAN_E2E_FIXTURES") + L"\\slow.tar>s.mpc") + "\r\n";
    WriteBytes(list, listBytes);
    ASSERT_NE(StartPlayer(L"/np " + Quoted(list)), nullptr);
    std::wstring last;
    ASSERT_TRUE(WaitFor(L"ListCount", Is(L"2"), 10000, &last)) << Narrow(last);
    HANDLE second = rig.Start(L"/a /np " + Quoted(ProgramRig::Fixture(L"s2.mpc")));
    EXPECT_EQ(ProgramRig::WaitExit(second, 20000), 1);
    ASSERT_TRUE(WaitFor(L"ListCount", Is(L"3"), 10000, &last)) << Narrow(last);
    ASSERT_TRUE(player_driver::Execute(L"/quit"));
    ASSERT_TRUE(player_driver::AnswerBox(L"Orvane Player", IDYES, 10000));
    // The save dialog: the box's window class with a file name box.
    HWND dialog = nullptr;
    for (DWORD waited = 0; waited < 10000 && !dialog; waited += 100) {
        HWND found = player_driver::WaitForWindow(L"#32770", nullptr, 0);
        if (found && (GetDlgItem(found, edt1) || GetDlgItem(found, cmb13)))
            dialog = found;
        Pump(100);
    }
    ASSERT_NE(dialog, nullptr) << "no save dialog; the player "
                               << (ProgramRig::WaitExit(rig.first, 0) >= 0 ? "ended" : "runs");
    Pump(300);
    EXPECT_TRUE(player_driver::Post(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                                    LPARAM(GetDlgItem(dialog, IDCANCEL))));
    Pump(1000);
    EXPECT_EQ(ProgramRig::WaitExit(rig.first, 0), -1) << "closed without the save";
    EXPECT_EQ(ReadBytes(list), listBytes);
    EXPECT_EQ(Answer(L"ListCount"), L"3");
    EXPECT_EQ(QuitAnsweringNo(), 0);
}

// Another program's close (WM_CLOSE) that comes while a song opens, here
// while the open's error box is up: the player keeps it, and closes once
// the box is answered and the open has ended. The close was thrown away.
TEST_F(CloseScenario, ACloseWhileASongOpensComesWhenTheOpenEnds) {
    HWND window = StartPlayer(L"");
    ASSERT_NE(window, nullptr);
    const DWORD process = player_driver::ProcessOf(window);
    // A member of a file that no plug-in unpacks.
    const std::wstring container = rig.Output() + L"songs.lzh";
    WriteBytes(container, "not an archive");
    player_driver::Execute((L"/play " + Quoted(container + L">a.mpc")).c_str(), 1000);
    HWND box = player_driver::WaitForWindow(L"#32770", nullptr, 10000);
    ASSERT_NE(box, nullptr) << "no error box";
    ASSERT_TRUE(player_driver::Post(window, WM_CLOSE, 0, 0));
    Pump(500);
    DWORD code = 99;
    EXPECT_FALSE(player_driver::WaitProcessEnd(process, 0, &code)) << "ended under its box";
    ASSERT_TRUE(player_driver::AnswerBox(player_driver::Caption(box).c_str(), IDOK, 5000));
    EXPECT_TRUE(player_driver::WaitProcessEnd(process, 10000, &code)) << "the close was lost";
    EXPECT_EQ(code, 0u);
}

// Closing (Ctrl+N) a list that has a name and no entries leaves it as it is,
// name and all: a later Ctrl+S saves it under its name. The name was
// forgotten and the save asked for one.
TEST_F(CloseScenario, ClosingAnEmptyNamedListKeepsItsName) {
    list = rig.Output() + L"kept.m3u";
    WriteBytes(list, Narrow(ProgramRig::Fixture(L"s1.mpc")) + "\r\n");
    HWND window = StartPlayer(L"/np " + Quoted(list));
    ASSERT_NE(window, nullptr);
    std::wstring last;
    ASSERT_TRUE(WaitFor(L"ListFileName", Is(list), 10000, &last)) << Narrow(last);
    ASSERT_TRUE(player_driver::Execute(L"/clear"));
    ASSERT_TRUE(WaitFor(L"ListCount", Is(L"0"), 10000, &last)) << Narrow(last);
    SetForegroundWindow(window);
    Pump(300);
    ASSERT_TRUE(player_driver::PressKey(MOD_CONTROL, 'N'));
    Pump(1000);
    EXPECT_EQ(player_driver::ListBoxes(), L"");
    EXPECT_EQ(Answer(L"ListFileName"), list);
    EXPECT_EQ(QuitAnsweringNo(), 0);
}

// Ctrl+N on a changed list with a name, the song of its last row playing:
// after Yes to 演奏リストを閉じますか？ the player asks whether to save the
// changes, and Yes writes them into the list file before the list goes.
// The song then open is in no list: "/play" after new songs came without
// playing starts the first of them, not that song. The changes were lost,
// and the old song played again outside the list.
TEST_F(CloseScenario, ClosingAChangedNamedListAsksToSaveItAndPlayStartsTheNextList) {
    HWND window = StartOnAChangedList();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(player_driver::Execute(L"/stop"));
    SetForegroundWindow(window);
    Pump(300);
    ASSERT_TRUE(player_driver::PressKey(MOD_CONTROL, 'N'));
    std::wstring asked;
    ASSERT_TRUE(player_driver::AnswerBox(L"Orvane Player", IDYES, 10000, &asked));
    EXPECT_NE(asked.find(L"演奏リストを閉じますか"), std::wstring::npos) << Narrow(asked);
    ASSERT_TRUE(player_driver::AnswerBox(L"Orvane Player", IDYES, 10000, &asked))
        << "no save question";
    EXPECT_NE(asked.find(list), std::wstring::npos) << Narrow(asked);
    std::wstring last;
    EXPECT_TRUE(WaitFor(L"ListCount", Is(L"0"), 10000, &last)) << Narrow(last);
    EXPECT_EQ(Answer(L"ListFileName"), L"");
    EXPECT_NE(ReadBytes(list).find("long.mpc"), std::string::npos) << ReadBytes(list);

    ASSERT_TRUE(player_driver::Execute((L"/np " + Quoted(ProgramRig::Fixture(L"s2.mpc")) + L" " +
                                        Quoted(ProgramRig::Fixture(L"s3.mpc")))
                                           .c_str()));
    ASSERT_TRUE(WaitFor(L"ListCount", Is(L"2"), 10000, &last)) << Narrow(last);
    EXPECT_TRUE(EndsWith(L"long.mpc")(Answer(L"FileName")));
    ASSERT_TRUE(player_driver::Execute(L"/play"));
    EXPECT_TRUE(WaitFor(L"FileName", EndsWith(L"s2.mpc"), 10000, &last)) << Narrow(last);
    EXPECT_EQ(player_driver::ListBoxes(), L"");
    EXPECT_EQ(QuitAnsweringNo(), 0);
}

}  // namespace
