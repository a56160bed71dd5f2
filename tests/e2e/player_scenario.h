// What the scenarios that start the real Orvanplay.exe share: the player
// started and waited for, and quit as a user quits it.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/app/program_rig.h"
#include "tests/tools/player_driver.h"

namespace player_scenario {

// The value of an environment variable; empty when it is not set.
inline std::wstring Env(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    return value ? value : L"";
}

// A path as one argument of a command line.
inline std::wstring Quoted(const std::wstring& path) {
    return L"\"" + path + L"\"";
}

class PlayerScenario : public ::testing::Test {
protected:
    // The player on the window and DDE of a start with arguments.
    HWND StartPlayer(const std::wstring& arguments) {
        if (!rig.StartReady(arguments)) {
            ADD_FAILURE() << rig.startFailure;
            return nullptr;
        }
        return player_driver::WaitForWindow(L"TFrmMIDI", nullptr, 5000);
    }

    // "/quit" over DDE, answering No to what the player asks on the way
    // out (saving a changed list): the first instance's exit code, -1 when
    // it did not end.
    int QuitAnsweringNo() {
        player_driver::Execute(L"/quit");
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < 30000) {
            if (HWND box = player_driver::WaitForWindow(L"#32770", nullptr, 0))
                player_driver::AnswerBox(player_driver::Caption(box).c_str(),
                                         GetDlgItem(box, IDNO) ? IDNO : IDOK, 5000);
            const int code = ProgramRig::WaitExit(rig.first, 100);
            if (code >= 0)
                return code;
        }
        return -1;
    }

    ProgramRig rig;
};

}  // namespace player_scenario
