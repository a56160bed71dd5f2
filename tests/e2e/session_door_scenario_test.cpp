// The real Orvanplay.exe ended at the doors of a session's end and of a
// close: a quit that comes while the user holds a menu of the menu bar, the
// session's end during a long addition, Windows' question alone with no end
// after it, and messages any program can post to the window. Each case in a
// Wine prefix of its own (run_in_fresh_prefixes.sh).
#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <utility>
#include <string>

#include "tests/app/program_rig.h"
#include "tests/e2e/player_scenario.h"
#include "tests/e2e/session_end_messages.h"
#include "tests/e2e/working_list_files.h"
#include "tests/gix/host/host_test_support.h"
#include "tests/tools/player_driver.h"
#include "tests/ui/ui_test_support.h"

namespace {

using player_scenario::Env;
using player_scenario::Quoted;
using namespace program_checks;

std::wstring E2eFixture(const wchar_t* name) {
    return Env(L"ORVAN_E2E_FIXTURES") + L"\\" + name;
}

// A click of the left button at a point of the screen, through the
// system's input as a user's mouse gives it.
bool ClickScreen(POINT at) {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    INPUT inputs[3] = {};
    for (INPUT& input : inputs) {
        input.type = INPUT_MOUSE;
        input.mi.dx = MulDiv(at.x, 65535, width - 1);
        input.mi.dy = MulDiv(at.y, 65535, height - 1);
        input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    }
    inputs[1].mi.dwFlags |= MOUSEEVENTF_LEFTDOWN;
    inputs[2].mi.dwFlags |= MOUSEEVENTF_LEFTUP;
    return SendInput(3, inputs, sizeof(INPUT)) == 3;
}

// The menu bar's first menu (ファイル), a few pixels into its title.
POINT FirstMenuTitle(HWND window) {
    POINT client = {0, 0};
    ClientToScreen(window, &client);
    return {client.x + 12, client.y - GetSystemMetrics(SM_CYMENU) / 2};
}

// A dropped-down menu of any process is shown.
bool MenuShown() {
    HWND menu = FindWindowW(L"#32768", nullptr);
    return menu && IsWindowVisible(menu);
}

bool WaitMenuShown(DWORD ms) {
    for (DWORD waited = 0; waited < ms; waited += 50) {
        if (MenuShown())
            return true;
        Pump(50);
    }
    return MenuShown();
}

class SessionDoorScenario : public player_scenario::PlayerScenario {
protected:
    // The player in front, where the keys and clicks of the user go.
    static void Foreground(HWND window) {
        SetForegroundWindow(window);
        Pump(300);
    }
};

// How the user holds the menu bar when the quit comes.
enum class MenuHold {
    DroppedByKeys,    // Alt+F: the file menu dropped down
    DroppedByClick,   // a click on the menu bar's first title
    AltAlone,         // Alt pressed and released alone: the bar lit, no menu
    EscapedFromMenu,  // Alt+F, then Esc: the menu up again, the bar still lit
};

// How the quit comes.
enum class QuitBy {
    DdeQuit,      // "/quit" over DDE
    SecondStart,  // a second start "/quit"
    PostedClose,  // WM_CLOSE posted by another program
};

struct MenuQuitCase {
    const char* name;
    MenuHold hold;
    QuitBy quit;
};

void PrintTo(const MenuQuitCase& quit, std::ostream* out) {
    *out << quit.name;
}

const MenuQuitCase MenuQuitCases[] = {
    {"DdeQuitWithTheFileMenuDroppedByKeys", MenuHold::DroppedByKeys, QuitBy::DdeQuit},
    {"SecondStartWithTheFileMenuDroppedByKeys", MenuHold::DroppedByKeys, QuitBy::SecondStart},
    {"PostedCloseWithAMenuDroppedByAClick", MenuHold::DroppedByClick, QuitBy::PostedClose},
    {"DdeQuitAfterAltAlone", MenuHold::AltAlone, QuitBy::DdeQuit},
    {"DdeQuitAfterEscFromAMenu", MenuHold::EscapedFromMenu, QuitBy::DdeQuit},
};

class MenuQuitScenario : public SessionDoorScenario,
                         public ::testing::WithParamInterface<MenuQuitCase> {};

// A quit while the user holds the menu bar (a menu dropped down, or the bar
// lit by Alt): the player ends within 5 s, and the next start is the player
// and shows its window. The main thread stayed in the menu's loop after the
// close had hidden the window: the process lived on, and every later start
// handed its command line to it and ended with nothing shown.
TEST_P(MenuQuitScenario, TheQuitEndsThePlayerAndTheNextStartShowsItsWindow) {
    const MenuQuitCase& quit = GetParam();
    HWND window = StartPlayer(L"");
    ASSERT_NE(window, nullptr);
    const DWORD process = player_driver::ProcessOf(window);
    Foreground(window);
    switch (quit.hold) {
    case MenuHold::DroppedByKeys:
        ASSERT_TRUE(player_driver::PressKey(MOD_ALT, 'F'));
        ASSERT_TRUE(WaitMenuShown(5000)) << "no menu dropped down";
        break;
    case MenuHold::DroppedByClick:
        ASSERT_TRUE(ClickScreen(FirstMenuTitle(window)));
        ASSERT_TRUE(WaitMenuShown(5000)) << "no menu dropped down";
        break;
    case MenuHold::AltAlone:
        ASSERT_TRUE(player_driver::PressKey(0, VK_MENU));
        Pump(500);
        break;
    case MenuHold::EscapedFromMenu:
        ASSERT_TRUE(player_driver::PressKey(MOD_ALT, 'F'));
        ASSERT_TRUE(WaitMenuShown(5000)) << "no menu dropped down";
        ASSERT_TRUE(player_driver::PressKey(0, VK_ESCAPE));
        Pump(500);
        EXPECT_FALSE(MenuShown());
        break;
    }
    // The main thread is in the menu's loop.
    GUITHREADINFO held = {};
    held.cbSize = sizeof(held);
    ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &held));
    EXPECT_NE(held.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE), 0u)
        << "the menu bar is not held";

    switch (quit.quit) {
    case QuitBy::DdeQuit: ASSERT_TRUE(player_driver::Execute(L"/quit")); break;
    case QuitBy::SecondStart: {
        HANDLE second = rig.Start(L"/quit");
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(ProgramRig::WaitExit(second, 20000), 1);
        break;
    }
    case QuitBy::PostedClose: ASSERT_TRUE(player_driver::Post(window, WM_CLOSE, 0, 0)); break;
    }
    DWORD code = 99;
    const DWORD asked = GetTickCount();
    ASSERT_TRUE(player_driver::WaitProcessEnd(process, 5000, &code))
        << "still running " << GetTickCount() - asked << " ms after the quit";
    EXPECT_EQ(code, 0u);

    window = StartPlayer(Quoted(ProgramRig::Fixture(L"s1.mpc")));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindowVisible(window));
    std::wstring last;
    EXPECT_TRUE(WaitFor(L"FileName", EndsWith(L"s1.mpc"), 10000, &last)) << Narrow(last);
    EXPECT_EQ(QuitAnsweringNo(), 0);
}

INSTANTIATE_TEST_SUITE_P(Menus, MenuQuitScenario, ::testing::ValuesIn(MenuQuitCases),
                         [](const ::testing::TestParamInfo<MenuQuitCase>& info) {
                             return std::string(info.param.name);
                         });

// A log-off while a folder of 5,000 songs is being added: the player agrees,
// and at the end it stops the addition and keeps the songs added so far as
// the session's list: the next start shows them. The list was not saved
// while an addition ran, and the next start showed the list of an earlier
// session.
TEST_F(SessionDoorScenario, TheSessionsEndDuringAnAdditionKeepsTheSongsAdded) {
    constexpr int FoldersInTree = 5000;  // tests/fixtures/make_e2e_folder_tree.sh
    HWND window = StartPlayer(L"");
    ASSERT_NE(window, nullptr);
    const DWORD process = player_driver::ProcessOf(window);
    ASSERT_TRUE(player_driver::Execute((L"/a /np " + Quoted(E2eFixture(L"tree"))).c_str(), 10000));
    std::wstring last;
    ASSERT_TRUE(WaitFor(L"ListCount", AtLeast(20), 20000, &last)) << Narrow(last);
    const long added = std::stol(Answer(L"ListCount"));

    LRESULT answer = 0;
    ASSERT_TRUE(session_end_messages::Query(window, &answer));
    EXPECT_EQ(answer, TRUE);
    session_end_messages::End(window, true);
    DWORD code = 99;
    ASSERT_TRUE(player_driver::WaitProcessEnd(process, 10000, &code))
        << "the player runs on after the end of the session";
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(ProgramRig::ReadSetting(L"ExitSuccess", 99), 1);

    ASSERT_NE(StartPlayer(L""), nullptr);
    const long kept = std::stol(Answer(L"ListCount"));
    EXPECT_GE(kept, added) << "the songs added before the end are lost";
    EXPECT_LT(kept, FoldersInTree) << "the addition was not stopped";
    EXPECT_EQ(player_driver::ListBoxes(), L"");
    EXPECT_EQ(QuitAnsweringNo(), 0);
}

// A log-off while a later start's line waits for the player's box (a song
// that could not be opened): the start was told its file was taken (exit
// code 1), and the end of the session keeps that: the file is in the list
// the next start shows. The lines waiting went with the window, their files
// in no list.
TEST_F(SessionDoorScenario, TheSessionsEndKeepsTheFilesOfLinesTakenAndWaiting) {
    HWND window = StartPlayer(L"");
    ASSERT_NE(window, nullptr);
    const DWORD process = player_driver::ProcessOf(window);
    HANDLE broken = rig.Start(Quoted(ProgramRig::Fixture(L"broken.mpc")));
    ASSERT_NE(broken, nullptr);
    ASSERT_NE(player_driver::WaitForWindow(L"#32770", L"Error", 20000), nullptr)
        << Narrow(player_driver::ListBoxes());
    ASSERT_EQ(ProgramRig::WaitExit(broken, 20000), 1);
    const std::wstring song = rig.Output() + L"waiting.mpc";
    ASSERT_TRUE(CopyFileW(ProgramRig::Fixture(L"s2.mpc").c_str(), song.c_str(), FALSE));
    HANDLE second = rig.Start(L"/a /np " + Quoted(song));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ProgramRig::WaitExit(second, 20000), 1);
    EXPECT_EQ(Answer(L"ListCount"), L"0") << "carried out under the box";

    LRESULT answer = 0;
    ASSERT_TRUE(session_end_messages::Query(window, &answer));
    EXPECT_EQ(answer, TRUE);
    session_end_messages::End(window, true);
    DWORD code = 99;
    ASSERT_TRUE(player_driver::WaitProcessEnd(process, 10000, &code))
        << "the player runs on after the end of the session";

    ASSERT_NE(StartPlayer(L""), nullptr);
    std::wstring count;
    EXPECT_TRUE(WaitFor(L"ListCount", Is(L"1"), 10000, &count)) << Narrow(count);
    const std::string list = ReadBytes(working_list_files::WorkingList(ProgramRig::Settings()));
    const std::wstring text(reinterpret_cast<const wchar_t*>(list.data()), list.size() / 2);
    EXPECT_NE(text.find(song), std::wstring::npos) << "the file handed over is in no list";
    EXPECT_EQ(player_driver::ListBoxes(), L"");
    EXPECT_EQ(QuitAnsweringNo(), 0);
}

// Windows asks whether the session may end, and no end follows (another
// program said no, or the system gave up): the player goes on as before, so
// a changed list with a name is still offered to be saved at the next close.
// The question was left out for good, and the changes were lost.
TEST_F(SessionDoorScenario, AQuestionOfTheSessionsEndAloneLeavesTheSaveQuestion) {
    const std::wstring list = rig.Output() + L"list.m3u";
    const std::string listBytes = Narrow(ProgramRig::Fixture(L"s1.mpc")) + "\r\n";
    WriteBytes(list, listBytes);
    HWND window = StartPlayer(L"/np " + Quoted(list));
    ASSERT_NE(window, nullptr);
    std::wstring last;
    ASSERT_TRUE(WaitFor(L"ListFileName", Is(list), 10000, &last)) << Narrow(last);

    LRESULT answer = 0;
    ASSERT_TRUE(session_end_messages::Query(window, &answer));
    EXPECT_EQ(answer, TRUE);
    Pump(500);
    HANDLE second = rig.Start(L"/a /np " + Quoted(ProgramRig::Fixture(L"s2.mpc")));
    EXPECT_EQ(ProgramRig::WaitExit(second, 20000), 1);
    ASSERT_TRUE(WaitFor(L"ListCount", Is(L"2"), 10000, &last)) << Narrow(last);
    ASSERT_TRUE(player_driver::Execute(L"/quit"));
    std::wstring asked;
    EXPECT_TRUE(player_driver::AnswerBox(L"Orvane Player", IDNO, 10000, &asked))
        << "closed without asking";
    EXPECT_NE(asked.find(L"list.m3u"), std::wstring::npos) << Narrow(asked);
    EXPECT_EQ(ProgramRig::WaitExit(rig.first, 20000), 0);
    EXPECT_EQ(ReadBytes(list), listBytes);
}

// WM_SIZE that says "minimised" or "restored", posted by another program to
// the window, changes nothing: the window's own state decides. The user's
// minimise (the minimise box's command) still minimises it. The posted
// message minimised the player, and a posted "restored" brought a minimised
// one back.
TEST_F(SessionDoorScenario, PostedSizeMessagesLeaveTheWindowAsItIs) {
    HWND window = StartPlayer(L"");
    ASSERT_NE(window, nullptr);
    struct Step {
        const char* what;
        UINT message;
        WPARAM wParam;
        bool shown;
        bool iconic;
    } const steps[] = {
        {"a posted WM_SIZE minimised", WM_SIZE, SIZE_MINIMIZED, true, false},
        {"the minimise box's command", WM_SYSCOMMAND, SC_MINIMIZE, true, true},
        {"a posted WM_SIZE restored", WM_SIZE, SIZE_RESTORED, true, true},
    };
    const auto state = [window] {
        return std::make_pair(IsWindowVisible(window) != FALSE, IsIconic(window) != FALSE);
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(player_driver::Post(window, step.message, step.wParam, MAKELPARAM(400, 300)));
        Pump(1000);
        const auto expected = std::make_pair(step.shown, step.iconic);
        for (DWORD waited = 0; waited < 5000 && state() != expected; waited += 50)
            Pump(50);
        EXPECT_EQ(IsWindowVisible(window) != FALSE, step.shown);
        EXPECT_EQ(IsIconic(window) != FALSE, step.iconic);
    }
    EXPECT_EQ(QuitAnsweringNo(), 0);
}

// A song named through a chain of 3,000 archive steps that leads nowhere:
// the box that says it cannot be played fits the screen, and shows the
// name's beginning, "…" for its middle, and the box's own words after it.
// The box was 6,100 pixels wide, most of it off the screen.
TEST_F(SessionDoorScenario, TheErrorBoxOfAnOverlongNameFitsTheScreen) {
    HWND window = StartPlayer(L"");
    ASSERT_NE(window, nullptr);
    std::wstring chain = ProgramRig::Fixture(L"s1.mpc");
    for (int step = 0; step < 3000; ++step)
        chain += L">x" + std::to_wstring(step % 10);
    ASSERT_TRUE(player_driver::Execute((L"/play " + Quoted(chain)).c_str(), 10000));
    HWND box = player_driver::WaitForWindow(L"#32770", nullptr, 20000);
    ASSERT_NE(box, nullptr) << "no error box";
    Pump(500);
    EXPECT_TRUE(player_driver::SaveScreenArea(
        box, (ArtifactsFolder() + L"\\door_overlong_name_box.png").c_str()));
    RECT place = {};
    ASSERT_TRUE(GetWindowRect(box, &place));
    EXPECT_LE(place.right - place.left, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_LE(place.bottom - place.top, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_GE(place.left, 0);
    EXPECT_GE(place.top, 0);
    // Yes closes the box and nothing more.
    std::wstring said;
    ASSERT_TRUE(player_driver::AnswerBox(player_driver::Caption(box).c_str(),
                                         GetDlgItem(box, IDOK) ? IDOK : IDYES, 5000, &said));
    // The name's lines put together again.
    std::wstring joined;
    for (wchar_t c : said) {
        if (c != L'\r' && c != L'\n')
            joined += c;
    }
    EXPECT_EQ(joined.rfind(ProgramRig::Fixture(L"s1.mpc") + L">x0>x1>x2>x3", 0), 0u)
        << Narrow(said);
    EXPECT_NE(joined.find(L">\u2026x"), std::wstring::npos) << Narrow(said);
    // "…を再生できませんでした。" or "…が見つかりません。"
    EXPECT_TRUE(
        joined.find(L"\u3092\u518D\u751F\u3067\u304D\u307E\u305B\u3093") != std::wstring::npos ||
        joined.find(L"\u304C\u898B\u3064\u304B\u308A\u307E\u305B\u3093") != std::wstring::npos)
        << Narrow(said);
    EXPECT_EQ(QuitAnsweringNo(), 0);
}

}  // namespace
