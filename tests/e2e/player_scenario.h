// What the scenarios that start the real Orvanplay.exe share: the player
// started and waited for, and quit as a user quits it.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <iterator>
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

// A menu command of the main window's menu bar chosen as a user does: by its
// id where the menus can be read from another process; Wine keeps menus
// inside their process, so there from the keyboard (Alt and the menu's
// letter, then the item's).
inline void ChooseMenuCommand(HWND window, const wchar_t* caption, UINT menuKey, UINT itemKey) {
    const int id = player_driver::MenuItemId(window, caption);
    if (id >= 0) {
        ASSERT_TRUE(player_driver::Command(window, id));
        return;
    }
    SetForegroundWindow(window);
    program_checks::Pump(300);
    ASSERT_TRUE(player_driver::PressKey(MOD_ALT, menuKey));
    program_checks::Pump(300);
    ASSERT_TRUE(player_driver::PressKey(0, itemKey));
}

// The text of another process's control (WM_GETTEXT is carried across).
inline std::wstring ControlText(HWND control) {
    wchar_t text[512] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(control, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text),
                        SMTO_BLOCK, 5000, &copied);
    return text;
}

// The first control of the class whose text is text, at any depth below
// parent; null when there is none.
inline HWND FindControl(HWND parent, const wchar_t* className, const wchar_t* text) {
    struct Search {
        const wchar_t* className;
        const wchar_t* text;
        HWND found;
    } search = {className, text, nullptr};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM data) {
            auto* search = reinterpret_cast<Search*>(data);
            wchar_t name[64] = {};
            GetClassNameW(child, name, std::size(name));
            if (_wcsicmp(name, search->className) != 0 || ControlText(child) != search->text)
                return TRUE;
            search->found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The edit box after a caption. The dialog's window is found as soon as it
// is made, and the player fills it in afterwards: on loaded cores the box
// may come a moment later, so this looks for up to 10 s.
inline HWND EditAfterLabel(HWND dialog, const wchar_t* label) {
    const DWORD start = GetTickCount();
    for (;;) {
        HWND caption = FindControl(dialog, L"Static", label);
        HWND edit = caption ? GetWindow(caption, GW_HWNDNEXT) : nullptr;
        wchar_t name[64] = {};
        if (edit)
            GetClassNameW(edit, name, std::size(name));
        if (_wcsicmp(name, L"Edit") == 0)
            return edit;
        if (GetTickCount() - start >= 10000 || !IsWindow(dialog))
            return nullptr;
        program_checks::Pump(50);
    }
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
