// orvandrive: drives a running Orvanplay.exe as another program would.
//   orvandrive request ITEM                 prints the answer (exit 1: no data)
//   orvandrive execute "COMMAND LINE"       exit 1 when not acknowledged
//   orvandrive post MESSAGE WPARAM LPARAM   to the main window (numbers, 0x.. allowed)
//   orvandrive wait-window CLASS [TITLE] [MS]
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
    printf("%s\n", utf8.c_str());
}

int Usage() {
    fprintf(stderr, "usage: orvandrive request ITEM | execute TEXT | post MESSAGE WPARAM LPARAM |"
                    " wait-window CLASS [TITLE] [MS] | answer-box CAPTION yes|no|ok|cancel [MS] |"
                    " boxes | wave-devices\n");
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
    if (command == L"wait-window") {
        const wchar_t* title = argc >= 4 && argv[3][0] ? argv[3] : nullptr;
        const DWORD ms = argc >= 5 ? wcstoul(argv[4], nullptr, 10) : 10000;
        return player_driver::WaitForWindow(argv[2], title, ms) ? 0 : 1;
    }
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
