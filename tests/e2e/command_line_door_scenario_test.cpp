// The real Orvanplay.exe taking command lines through its door as Windows
// and other programs hand them over: several starts at once (what the shell
// does with several files opened together), command lines that come while
// a box of the player is up, and one command line of thousands of switches.
// Each case in a Wine prefix of its own (run_in_fresh_prefixes.sh).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/app/program_rig.h"
#include "tests/e2e/player_scenario.h"
#include "tests/e2e/working_list_files.h"
#include "tests/gix/host/host_test_support.h"
#include "tests/tools/player_driver.h"
#include "tests/tools/raw_dde_client.h"
#include "tests/tools/unix_process_status.h"

namespace {

using player_scenario::Quoted;
using namespace program_checks;

// The text of the player's working list, written at its close.
std::wstring WorkingListText() {
    const std::string bytes = ReadBytes(working_list_files::WorkingList(ProgramRig::Settings()));
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
}

class CommandLineDoor : public ::testing::Test {
protected:
    ProgramRig rig;
};

// Four starts 0.2 s apart with no player running, each adding its song, as
// the shell starts the program for several files opened together: one
// becomes the player and the three others hand their command lines over to
// it while it still starts (its plug-ins take about 4 s to load, the list
// of the last run is restored); every song is in the list. The starts that
// came while the plug-ins loaded got no answer to their hand-over and ended
// without a word, and hand-overs carried out before the list was restored
// were wiped out by the restore.
TEST_F(CommandLineDoor, StartsAtOnceAllReachTheList) {
    for (int n = 1; n <= 3; ++n) {
        const std::wstring name = L"slow" + std::to_wstring(n);
        rig.AddPlugin(std::wstring(_wgetenv(L"ORVAN_TEST_PLUGINS")) + L"\\gix_test_decoder.gix",
                      L"Plugins\\" + name + L"\\" + name + L".gix",
                      "exts=.slow" + std::to_string(n) +
                          "\ncreatems=1300\nguid=" + std::to_string(70 + n));
    }
    // The list of the last run, by its file: the restore replaces the list.
    const std::wstring last = rig.Output() + L"last.m3u";
    const std::wstring lastSong = ProgramRig::Fixture(L"s2.mpc");
    WriteBytes(last, Narrow(lastSong) + "\r\n");
    ProgramRig::WriteSetting(L"ListFile_u", last);
    std::vector<std::wstring> songs;
    for (int n = 1; n <= 4; ++n) {
        songs.push_back(rig.Output() + L"u" + std::to_wstring(n) + L".mpc");
        ASSERT_TRUE(CopyFileW(ProgramRig::Fixture(L"s1.mpc").c_str(), songs.back().c_str(), FALSE));
    }
    std::vector<HANDLE> starts;
    for (const std::wstring& song : songs) {
        starts.push_back(rig.Start(L"/a /np " + Quoted(song)));
        ASSERT_NE(starts.back(), nullptr);
        Pump(200);
    }
    // The three that hand over end; the one left is the player.
    const DWORD start = GetTickCount();
    std::vector<HANDLE> running = starts;
    while (running.size() > 1 && GetTickCount() - start < 30000) {
        Pump(50);
        std::vector<HANDLE> still;
        for (HANDLE process : running) {
            if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT)
                still.push_back(process);
        }
        running = still;
    }
    ASSERT_EQ(running.size(), 1u) << "the starts did not leave one player; boxes: "
                                  << Narrow(player_driver::ListBoxes());
    rig.first = running[0];
    std::wstring count;
    EXPECT_TRUE(WaitFor(L"ListCount", Is(L"5"), 20000, &count)) << Narrow(count);
    EXPECT_EQ(player_driver::ListBoxes(), L"");
    for (HANDLE process : starts) {
        if (process != rig.first) {
            EXPECT_EQ(ProgramRig::WaitExit(process, 1000), 1);
        }
    }
    // The list of its file changed: the close asks whether to save it.
    ASSERT_TRUE(player_driver::Execute(L"/quit"));
    EXPECT_TRUE(player_driver::AnswerBox(L"Orvane Player", IDNO, 10000))
        << Narrow(player_driver::ListBoxes());
    EXPECT_EQ(ProgramRig::WaitExit(rig.first, 20000), 0);
    const std::wstring list = WorkingListText();
    EXPECT_NE(list.find(lastSong), std::wstring::npos) << "the last run's list was not restored";
    for (const std::wstring& song : songs)
        EXPECT_NE(list.find(song), std::wstring::npos) << Narrow(song) << " is not in the list";
}

// A start while the first one still asks, before its window is made,
// whether to reset the settings (after two runs that did not end normally):
// the start waits for the player's window and hands its song over, which is
// in the list once the question is answered. It found no window and ended
// after 5 s without a word, its song lost.
TEST_F(CommandLineDoor, AStartBeforeThePlayersWindowIsMadeHandsOverWhenItIs) {
    ProgramRig::WriteSetting(L"ExitSuccess", -1);
    rig.first = rig.Start(L"");
    ASSERT_NE(rig.first, nullptr);
    const HWND question = player_driver::WaitForWindow(L"#32770", L"Warning", 20000);
    ASSERT_NE(question, nullptr);
    const std::wstring song = ProgramRig::Fixture(L"s1.mpc");
    HANDLE second = rig.Start(L"/a /np " + Quoted(song));
    ASSERT_NE(second, nullptr);
    // The start looks for the window meanwhile.
    Pump(1500);
    ASSERT_TRUE(player_driver::AnswerBox(L"Warning", IDNO, 5000));
    EXPECT_EQ(ProgramRig::WaitExit(second, 20000), 1);
    std::wstring count;
    EXPECT_TRUE(WaitFor(L"ListCount", Is(L"1"), 10000, &count)) << Narrow(count);
    EXPECT_EQ(Answer(L"ListCount"), L"1");
    EXPECT_EQ(rig.Quit(), 0);
    EXPECT_NE(WorkingListText().find(song), std::wstring::npos);
}

// While the error box of a song that cannot be opened is up, another program
// adds two songs and then asks the player to quit: the three are
// acknowledged and wait, the box stays, and once it is answered the songs are
// added in their order and then the player quits (the list saved at the
// close holds them). They were acknowledged and dropped: the player ran on
// without the songs.
TEST_F(CommandLineDoor, CommandLinesDuringAnErrorBoxAreCarriedOutWhenItCloses) {
    ASSERT_TRUE(rig.StartReady(L"")) << rig.startFailure;
    HANDLE broken = rig.Start(Quoted(ProgramRig::Fixture(L"broken.mpc")));
    ASSERT_NE(broken, nullptr);
    const HWND box = player_driver::WaitForWindow(L"#32770", L"Error", 20000);
    ASSERT_NE(box, nullptr) << Narrow(player_driver::ListBoxes());
    EXPECT_EQ(ProgramRig::WaitExit(broken, 20000), 1);

    const std::wstring first = ProgramRig::Fixture(L"s2.mpc");
    const std::wstring second = ProgramRig::Fixture(L"s1.mpc");
    EXPECT_TRUE(player_driver::Execute((L"/a /np " + Quoted(first)).c_str()));
    EXPECT_TRUE(player_driver::Execute((L"/a /np " + Quoted(second)).c_str()));
    EXPECT_TRUE(player_driver::Execute(L"/quit"));
    // A quit waits: what comes after it is not taken (its sender knows).
    EXPECT_FALSE(player_driver::Execute((L"/a " + Quoted(ProgramRig::Fixture(L"s3.mpc"))).c_str()));
    Pump(500);
    EXPECT_TRUE(IsWindow(box)) << "the box went with a command line";
    EXPECT_EQ(Answer(L"ListCount"), L"0");

    ASSERT_TRUE(player_driver::AnswerBox(L"Error", IDYES, 5000));
    EXPECT_EQ(ProgramRig::WaitExit(rig.first, 20000), 0) << "the quit was not carried out";
    const std::wstring list = WorkingListText();
    const size_t firstAt = list.find(first);
    const size_t secondAt = list.find(second);
    EXPECT_NE(firstAt, std::wstring::npos) << "the first song is not in the list";
    EXPECT_NE(secondAt, std::wstring::npos) << "the second song is not in the list";
    EXPECT_LT(firstAt, secondAt) << "the songs were added out of their order";
}

// One execute of 5,000 switches (68 KB, each pausing or resuming the song,
// which the output device takes a while to do): the player takes it in, and
// while it works through it, it answers another program's requests and a
// second start's hand-over at once. Its DDE door was shut until the last
// switch, about 30 s.
TEST_F(CommandLineDoor, ALongCommandLineKeepsTheDoorOpen) {
    ASSERT_TRUE(rig.StartReady(Quoted(ProgramRig::Fixture(L"long.mpc")))) << rig.startFailure;
    std::wstring last;
    ASSERT_TRUE(WaitFor(L"Status", Is(L"Playing"), 10000, &last)) << Narrow(last);
    std::wstring line;
    for (int n = 0; n < 5000; ++n)
        line += L"/pause ";
    ASSERT_GE(line.size() * 2, 68000u);
    ASSERT_TRUE(player_driver::Execute(line.c_str(), 10000));
    Pump(1000);
    // Generous bounds for a loaded machine of two cores.
    DWORD asked = GetTickCount();
    std::wstring status;
    EXPECT_TRUE(player_driver::Request(L"Status", &status, 5000))
        << "no answer within 5 s of a long command line";
    EXPECT_LT(GetTickCount() - asked, 5000u);
    asked = GetTickCount();
    EXPECT_TRUE(player_driver::Execute(L"/r1", 3000)) << "a hand-over got no answer in its time";
    EXPECT_LT(GetTickCount() - asked, 3000u);
    // The player is ended with the case: its quit would come after the
    // 5,000 switches.
}

// A program that holds one conversation and asks the player again and again
// (a status display asks every second), and requests that name the player's
// own main window as the one to answer: the player's memory stays where it
// was, and a request and an execute are taken afterwards. Every answer's
// block stayed in the player (two for its own window: the block and the
// copy the post made), until its table of them was full and the door
// answered nothing more. The bench asks 100,000 times.
TEST_F(CommandLineDoor, RequestsOfAHeldConversationLeaveNothingInThePlayer) {
    constexpr int Requests = 5000;
    constexpr int NamingTheWindow = 2000;
    ASSERT_TRUE(rig.StartReady(L"")) << rig.startFailure;
    const HWND window = player_driver::WaitForWindow(L"TFrmMIDI", nullptr, 5000);
    ASSERT_NE(window, nullptr);
    const std::wstring status = UnixStatusOf(rig.Program());
    auto residentKb = [&status] { return StatusValue(ReadSmallFile(status), "RssAnon:"); };
    player_driver::RawDdeClient client;
    std::string bytes;
    ASSERT_TRUE(client.Connect());
    // The first answers set up what later ones reuse.
    for (int n = 0; n < 100; ++n)
        ASSERT_TRUE(client.Request(L"SupportExt", CF_UNICODETEXT, &bytes, 5000));
    const double before = residentKb();
    int answered = 0;
    for (int n = 0; n < Requests; ++n)
        answered += client.Request(L"SupportExt", CF_UNICODETEXT, &bytes, 5000) ? 1 : 0;
    int answeredElsewhere = 0;
    for (int n = 0; n < NamingTheWindow; ++n)
        answeredElsewhere +=
            client.Request(L"SupportExt", CF_UNICODETEXT, &bytes, 0, window) ? 1 : 0;
    // The player has taken the last of them.
    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, 10000, &result));
    ASSERT_TRUE(client.Request(L"Status", CF_UNICODETEXT, &bytes, 5000));
    const double after = residentKb();
    EXPECT_EQ(answered, Requests);
    EXPECT_EQ(answeredElsewhere, 0);
    ASSERT_GT(before, 0) << "no memory figure";
    // Each answer left behind took about 100 bytes.
    EXPECT_LT(after - before, 256) << before << " KB before, " << after << " KB after";

    std::wstring count;
    EXPECT_TRUE(player_driver::Request(L"ListCount", &count, 5000));
    EXPECT_EQ(count, L"0");
    EXPECT_TRUE(player_driver::Execute(
        (L"/a /np " + Quoted(ProgramRig::Fixture(L"s1.mpc"))).c_str(), 5000));
    std::wstring last;
    EXPECT_TRUE(WaitFor(L"ListCount", Is(L"1"), 10000, &last)) << Narrow(last);
    EXPECT_EQ(rig.Quit(), 0);
}

}  // namespace
