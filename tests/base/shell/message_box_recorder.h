#pragma once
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
        current->boxes.push_back({owner, text ? text : L"", caption ? caption : L"", type});
        return current->answer;
    }
    static inline MessageBoxRecorder* current;
    ZrMessageBoxApi saved;
    int answer = 0;
};
