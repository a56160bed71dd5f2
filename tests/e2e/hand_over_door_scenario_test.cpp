// Later starts of the real Orvanplay.exe, each with a song of its own, while
// the running player cannot take their command lines at once: its door full
// of waiting lines under a box, a burst of starts as the shell makes when
// many files are opened together, the question whether to reset the
// settings up before the player's window is made, and the save question of
// a closing player. Every song reaches a player (the closing one's successor
// when it closes), or the start tells the user and ends with a code of its
// own. Each case in a Wine prefix of its own (run_in_fresh_prefixes.sh).
#include <gtest/gtest.h>

#include <windows.h>

#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "base/shell/dde_link.h"
#include "tests/app/program_rig.h"
#include "tests/e2e/player_scenario.h"
#include "tests/e2e/working_list_files.h"
#include "tests/gix/host/host_test_support.h"
#include "tests/tools/player_driver.h"

namespace {

using player_scenario::Quoted;
using namespace program_checks;

// The exit codes of a start that handed its command line over, and of one
// that could not.
constexpr int HandedOver = 1;
constexpr int NotHandedOver = 2;
// How long the starts are left waiting while the player asks or its box is
// up: longer than the 5 s after which a start gave its line up.
constexpr DWORD HeldMs = 6500;

// What the running player is doing when the starts come.
enum class Hold {
    Nothing,
    // A box of an error is up and the door holds as many waiting lines as
    // it takes.
    LinesFull,
    // The first instance asks whether to reset the settings, before its
    // window is made.
    ResetQuestion,
    // A quit asks whether to save the changed list of the list file.
    SaveQuestion,
    // The single-instance names are held by a program that is no player.
    NamesWithoutPlayer,
};

struct HandOverCase {
    const char* name;
    Hold hold;
    int starts;  // at once, each with a song of its own
    bool told;   // the hand-over cannot be made: each start says so
    // The answer to the save question of a closing player.
    int answer = IDNO;
    // One more start asks the player to quit after the others came: it ends
    // with the closing player and closes no other.
    bool quits = false;
};

void PrintTo(const HandOverCase& item, std::ostream* out) {
    *out << item.name;
}

std::wstring WorkingListText() {
    const std::string bytes = ReadBytes(working_list_files::WorkingList(ProgramRig::Settings()));
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
}

class HandOverDoor : public player_scenario::PlayerScenario,
                     public ::testing::WithParamInterface<HandOverCase> {
protected:
    ~HandOverDoor() override {
        for (HANDLE name : names) {
            ReleaseMutex(name);
            CloseHandle(name);
        }
    }

    // The player brought into the case's state.
    void Bring(Hold hold) {
        switch (hold) {
        case Hold::Nothing: ASSERT_NE(StartPlayer(L""), nullptr); break;
        case Hold::LinesFull: {
            ASSERT_NE(StartPlayer(L""), nullptr);
            HANDLE broken = rig.Start(Quoted(ProgramRig::Fixture(L"broken.mpc")));
            ASSERT_NE(broken, nullptr);
            ASSERT_NE(player_driver::WaitForWindow(L"#32770", L"Error", 20000), nullptr)
                << Narrow(player_driver::ListBoxes());
            ASSERT_EQ(ProgramRig::WaitExit(broken, 20000), HandedOver);
            // Lines that add nothing, in one conversation, until one is refused.
            ZrDdeLink link;
            link.Connect(nullptr, L"Orvane Player", L"Orvane Player");
            int taken = 0;
            while (taken < 5000 && link.Execute(L"/np", 3000))
                ++taken;
            link.Disconnect();
            ASSERT_LT(taken, 5000) << "the door took every line";
            ASSERT_GT(taken, 0);
            break;
        }
        case Hold::ResetQuestion:
            ProgramRig::WriteSetting(L"ExitSuccess", -1);
            rig.first = rig.Start(L"");
            ASSERT_NE(rig.first, nullptr);
            ASSERT_NE(player_driver::WaitForWindow(L"#32770", L"Warning", 20000), nullptr);
            break;
        case Hold::SaveQuestion: {
            const std::wstring listFile = rig.Output() + L"last.m3u";
            WriteBytes(listFile, Narrow(ProgramRig::Fixture(L"s2.mpc")) + "\r\n");
            ProgramRig::WriteSetting(L"ListFile_u", listFile);
            ASSERT_NE(StartPlayer(L""), nullptr);
            ASSERT_TRUE(player_driver::Execute(
                (L"/a /np " + Quoted(ProgramRig::Fixture(L"s3.mpc"))).c_str()));
            std::wstring count;
            ASSERT_TRUE(WaitFor(L"ListCount", Is(L"2"), 10000, &count)) << Narrow(count);
            ASSERT_TRUE(player_driver::Execute(L"/quit"));
            ASSERT_NE(player_driver::WaitForWindow(L"#32770", L"Orvane Player", 10000), nullptr)
                << Narrow(player_driver::ListBoxes());
            break;
        }
        case Hold::NamesWithoutPlayer:
            for (const wchar_t* name : {L"Orvane Player", L"Orvane Player64"})
                names.push_back(CreateMutexW(nullptr, TRUE, name));
            break;
        }
    }

    // What the user then does: the box or question answered.
    void Release(Hold hold, int answer) {
        switch (hold) {
        case Hold::LinesFull: EXPECT_TRUE(player_driver::AnswerBox(L"Error", IDYES, 5000)); break;
        case Hold::ResetQuestion:
            EXPECT_TRUE(player_driver::AnswerBox(L"Warning", IDNO, 5000));
            break;
        case Hold::SaveQuestion:
            EXPECT_TRUE(player_driver::AnswerBox(L"Orvane Player", answer, 5000));
            if (answer == IDCANCEL)
                break;
            EXPECT_EQ(ProgramRig::WaitExit(rig.first, 20000), 0);
            rig.first = nullptr;
            break;
        default: break;
        }
    }

    std::vector<HANDLE> names;
};

TEST_P(HandOverDoor, EverySongReachesAPlayerOrTheStartSaysSo) {
    const HandOverCase& item = GetParam();
    Bring(item.hold);
    if (HasFatalFailure())
        return;
    std::vector<std::wstring> songs;
    std::vector<HANDLE> starts;
    for (int n = 0; n < item.starts; ++n) {
        songs.push_back(rig.Output() + L"h" + std::to_wstring(n) + L".mpc");
        ASSERT_TRUE(CopyFileW(ProgramRig::Fixture(L"s1.mpc").c_str(), songs.back().c_str(), FALSE));
    }
    const DWORD started = GetTickCount();
    for (const std::wstring& song : songs) {
        starts.push_back(rig.Start(L"/a /np " + Quoted(song)));
        ASSERT_NE(starts.back(), nullptr);
        // Their DDE clients ask every top-level window, this process's too.
        Pump(5);
    }
    HANDLE quit = nullptr;
    if (item.quits) {
        Pump(500);
        quit = rig.Start(L"/quit");
        ASSERT_NE(quit, nullptr);
    }
    if (item.hold != Hold::Nothing && !item.told) {
        Pump(HeldMs);
        for (HANDLE start : starts)
            EXPECT_EQ(WaitForSingleObject(start, 0), WAIT_TIMEOUT)
                << "a start ended before the answer";
        Release(item.hold, item.answer);
    }
    if (quit)
        EXPECT_EQ(ProgramRig::WaitExit(quit, 30000), HandedOver);

    if (item.told) {
        for (size_t n = 0; n < starts.size(); ++n) {
            std::wstring text;
            EXPECT_TRUE(player_driver::AnswerBox(L"Error", IDOK, 20000, &text))
                << "the start did not tell; boxes: " << Narrow(player_driver::ListBoxes());
            EXPECT_NE(text.find(songs[n]), std::wstring::npos) << Narrow(text);
            EXPECT_EQ(ProgramRig::WaitExit(starts[n], 5000), NotHandedOver);
        }
        return;
    }
    // The starts hand over and end; one may be the player now.
    std::vector<HANDLE> running = starts;
    while (!running.empty() && GetTickCount() - started < 60000) {
        std::vector<HANDLE> still;
        for (HANDLE start : running) {
            if (WaitForSingleObject(start, 0) == WAIT_TIMEOUT)
                still.push_back(start);
            else
                EXPECT_EQ(ProgramRig::WaitExit(start, 1000), HandedOver);
        }
        running = still;
        if (running.size() == 1 && !rig.first)
            break;
        Pump(100);
    }
    ASSERT_EQ(running.size(), rig.first ? 0u : 1u)
        << "the starts did not end; boxes: " << Narrow(player_driver::ListBoxes());
    if (!rig.first)
        rig.first = running[0];
    std::wstring count;
    EXPECT_TRUE(WaitFor(L"ListCount", AtLeast(item.starts), 30000, &count)) << Narrow(count);
    // Nothing asks: neither whether to end the player, nor to save its list
    // again (a quit that closed it would).
    Pump(500);
    EXPECT_EQ(player_driver::ListBoxes(), L"");
    EXPECT_EQ(QuitAnsweringNo(), 0);
    const std::wstring list = WorkingListText();
    int missing = 0;
    for (const std::wstring& song : songs) {
        if (list.find(song) == std::wstring::npos && ++missing <= 3)
            ADD_FAILURE() << Narrow(song) << " is not in the list";
    }
    EXPECT_EQ(missing, 0) << "of " << songs.size();
    std::cout << item.name << ": " << (GetTickCount() - started) << " ms from the starts\n";
}

const HandOverCase Cases[] = {
    {"LinesFullUnderABox", Hold::LinesFull, 1, false},
    {"BurstOfStarts", Hold::Nothing, 100, false},
    {"ResetQuestionUp", Hold::ResetQuestion, 1, false},
    {"SaveQuestionAnsweredNo", Hold::SaveQuestion, 5, false, IDNO, true},
    {"SaveQuestionAnsweredCancel", Hold::SaveQuestion, 5, false, IDCANCEL, true},
    {"SaveQuestionAnsweredYes", Hold::SaveQuestion, 5, false, IDYES, false},
    {"NamesHeldWithoutAPlayer", Hold::NamesWithoutPlayer, 1, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, HandOverDoor, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<HandOverCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
