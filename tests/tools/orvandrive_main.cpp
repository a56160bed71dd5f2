// orvandrive: drives a running Orvanplay.exe as another program would. One
// action per call, one line of output, exit 0 on success and 1 otherwise.
//   orvandrive request ITEM                 prints the answer (exit 1: no data)
//   orvandrive execute "COMMAND LINE"       exit 1 when not acknowledged
//   orvandrive post MESSAGE WPARAM LPARAM   to the main window (numbers, 0x.. allowed)
//   orvandrive command ID                   the menu command ID on the main window
//   orvandrive menu-id CAPTION              prints the command id of the main window's
//                                           first menu item whose caption begins so
//   orvandrive key [ctrl+][shift+][alt+]KEY presses a key (a letter, a digit or a
//                                           virtual-key number) as the keyboard does
//   orvandrive wait-window CLASS [TITLE] [MS]   prints the window's caption
//   orvandrive screenshot PATH CLASS [TITLE]    the window's picture as a PNG file
//   orvandrive screen-area PATH CLASS [TITLE]   the screen around the window as a PNG
//                                           file: the window with its open menus and
//                                           the windows its program shows over it
//   orvandrive click-tab CLASS CAPTION      clicks the window's tab of the caption
//   orvandrive wait-exit [MS]               waits for the player's process to end,
//                                           prints its exit code (nothing when no
//                                           player runs)
//   orvandrive answer-box CAPTION yes|no|ok|cancel [MS]   prints the box text
//   orvandrive boxes                       prints the caption and text of every open box
//   orvandrive wave-devices                 prints how many wave output devices Windows has
#include <windows.h>

#include <mmsystem.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "tests/tools/player_driver.h"

namespace {

void Print(const std::wstring& text) {
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(bytes > 0 ? bytes - 1 : 0, '\0');
    if (bytes > 1)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), bytes, nullptr, nullptr);
    // Straight to the standard output handle: the line reaches a file or
    // pipe the caller gave whatever state the C library's stream is in.
    utf8 += "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(), static_cast<DWORD>(utf8.size()),
              &written, nullptr);
}

int Usage() {
    fprintf(stderr, "usage: orvandrive request ITEM | execute TEXT | post MESSAGE WPARAM LPARAM |"
                    " command ID | menu-id CAPTION | key [ctrl+][shift+][alt+]KEY | wait-window "
                    "CLASS [TITLE] [MS] |"
                    " screenshot PATH CLASS [TITLE] | screen-area PATH CLASS [TITLE] |"
                    " click-tab CLASS CAPTION | wait-exit [MS] |"
                    " answer-box CAPTION yes|no|ok|cancel [MS] | boxes | wave-devices\n");
    return 2;
}

int Button(const wchar_t* name) {
    if (_wcsicmp(name, L"yes") == 0)
        return IDYES;
    if (_wcsicmp(name, L"no") == 0)
        return IDNO;
    if (_wcsicmp(name, L"cancel") == 0)
        return IDCANCEL;
    return IDOK;
}

// "ctrl+shift+P" into MOD_CONTROL | MOD_SHIFT and 'P'; false when malformed.
bool ParseKey(std::wstring text, UINT* modifiers, UINT* key) {
    *modifiers = 0;
    const struct {
        const wchar_t* name;
        UINT modifier;
    } names[] = {{L"ctrl+", MOD_CONTROL}, {L"shift+", MOD_SHIFT}, {L"alt+", MOD_ALT}};
    for (bool found = true; found;) {
        found = false;
        for (const auto& name : names) {
            const size_t length = wcslen(name.name);
            if (text.size() > length && _wcsnicmp(text.c_str(), name.name, length) == 0) {
                *modifiers |= name.modifier;
                text.erase(0, length);
                found = true;
            }
        }
    }
    if (text.size() == 1 && iswalnum(text[0])) {
        *key = towupper(text[0]);
        return true;
    }
    wchar_t* end = nullptr;
    const unsigned long number = wcstoul(text.c_str(), &end, 0);
    *key = static_cast<UINT>(number);
    return !text.empty() && end && *end == 0 && number > 0 && number < 256;
}

HWND MainWindow() {
    return player_driver::WaitForWindow(L"TFrmMIDI", nullptr, 0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wstring(argv[1]) == L"wave-devices") {
        printf("%u\n", waveOutGetNumDevs());
        return 0;
    }
    if (argc == 2 && std::wstring(argv[1]) == L"boxes") {
        Print(player_driver::ListBoxes());
        return 0;
    }
    if (argc >= 2 && std::wstring(argv[1]) == L"wait-exit") {
        const DWORD ms = argc >= 3 ? wcstoul(argv[2], nullptr, 10) : 30000;
        // No player window: nothing is left to wait for.
        const DWORD process = player_driver::ProcessOf(MainWindow());
        if (!process)
            return 0;
        DWORD code = 0;
        if (!player_driver::WaitProcessEnd(process, ms, &code))
            return 1;
        Print(std::to_wstring(code));
        return 0;
    }
    if (argc < 3)
        return Usage();
    const std::wstring command = argv[1];
    if (command == L"request") {
        std::wstring answer;
        if (!player_driver::Request(argv[2], &answer))
            return 1;
        Print(answer);
        return 0;
    }
    if (command == L"execute")
        return player_driver::Execute(argv[2]) ? 0 : 1;
    if (command == L"post" && argc >= 5) {
        HWND window = player_driver::WaitForWindow(L"TFrmMIDI", nullptr, 0);
        return window && player_driver::Post(window, wcstoul(argv[2], nullptr, 0),
                                             wcstoull(argv[3], nullptr, 0),
                                             static_cast<LPARAM>(wcstoull(argv[4], nullptr, 0)))
                   ? 0
                   : 1;
    }
    if (command == L"command")
        return player_driver::Command(MainWindow(), static_cast<int>(wcstol(argv[2], nullptr, 0)))
                   ? 0
                   : 1;
    if (command == L"menu-id") {
        const int id = player_driver::MenuItemId(MainWindow(), argv[2]);
        if (id < 0)
            return 1;
        Print(std::to_wstring(id));
        return 0;
    }
    if (command == L"key") {
        UINT modifiers = 0;
        UINT key = 0;
        if (!ParseKey(argv[2], &modifiers, &key))
            return Usage();
        return player_driver::PressKey(modifiers, key) ? 0 : 1;
    }
    if (command == L"wait-window") {
        const wchar_t* title = argc >= 4 && argv[3][0] ? argv[3] : nullptr;
        const DWORD ms = argc >= 5 ? wcstoul(argv[4], nullptr, 10) : 10000;
        HWND window = player_driver::WaitForWindow(argv[2], title, ms);
        if (!window)
            return 1;
        Print(player_driver::Caption(window));
        return 0;
    }
    if (command == L"screenshot" && argc >= 4) {
        const wchar_t* title = argc >= 5 && argv[4][0] ? argv[4] : nullptr;
        return player_driver::SaveScreenshot(player_driver::WaitForWindow(argv[3], title, 5000),
                                             argv[2])
                   ? 0
                   : 1;
    }
    if (command == L"screen-area" && argc >= 4) {
        const wchar_t* title = argc >= 5 && argv[4][0] ? argv[4] : nullptr;
        return player_driver::SaveScreenArea(player_driver::WaitForWindow(argv[3], title, 5000),
                                             argv[2])
                   ? 0
                   : 1;
    }
    if (command == L"click-tab" && argc >= 4)
        return player_driver::ClickTab(player_driver::WaitForWindow(argv[2], nullptr, 5000),
                                       argv[3])
                   ? 0
                   : 1;
    if (command == L"answer-box" && argc >= 4) {
        const DWORD ms = argc >= 5 ? wcstoul(argv[4], nullptr, 10) : 10000;
        std::wstring text;
        if (!player_driver::AnswerBox(argv[2], Button(argv[3]), ms, &text))
            return 1;
        Print(text);
        return 0;
    }
    return Usage();
}
