#pragma once
#include <cwchar>
#include <string>
#include <vector>

#include "base/shell/message_box.h"

// Replaces the message-box seam for its lifetime: records every box and
// answers it with a scripted button.
class MessageBoxRecorder {
public:
    struct Box {
        HWND owner;
        std::wstring text;
        std::wstring caption;
        UINT type;
        int priority;  // of the thread that showed it
    };
    explicit MessageBoxRecorder(int answer) : saved(ZrMessageBoxes) {
        current = this;
        this->answer = answer;
        ZrMessageBoxes.show = Show;
    }
    ~MessageBoxRecorder() {
        ZrMessageBoxes = saved;
        current = nullptr;
    }
    std::vector<Box> boxes;

private:
    static int WINAPI Show(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
        current->boxes.push_back({owner, text ? text : L"", caption ? caption : L"", type,
                                  GetThreadPriority(GetCurrentThread())});
        return current->answer;
    }
    static inline MessageBoxRecorder* current;
    ZrMessageBoxApi saved;
    int answer = 0;
};

// The box of this process with the caption, shown or hidden, else null.
// FindWindow would also find a box of another test program that shares the
// display and shows a box with the same caption meanwhile.
inline HWND OwnBox(const wchar_t* caption) {
    struct Search {
        const wchar_t* caption;
        HWND found;
    } search = {caption, nullptr};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto* search = reinterpret_cast<Search*>(context);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            wchar_t name[16] = L"";
            wchar_t text[256] = L"";
            GetClassNameW(window, name, 16);
            InternalGetWindowText(window, text, 256);
            if (process == GetCurrentProcessId() && wcscmp(name, L"#32770") == 0 &&
                wcscmp(text, search->caption) == 0) {
                search->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}
