/*
 * Finds where the arguments start in the process command line, and splits such text into a list.
 * ZrArgList copies the text into one block with a terminator after each argument and records the
 * offsets, which Get then indexes.
 */
#include "base/files/command_line.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

const wchar_t* ZrGetCommandArgs() {
    const wchar_t* text = GetCommandLineW();
    if (!text)
        return L"";
    while (*text == L' ')
        ++text;
    if (*text == L'"') {
        ++text;
        while (*text && *text != L'"')
            ++text;
        if (*text == L'"')
            ++text;
    }
    // Text glued to the closing quote still belongs to the program name: "C:\a b"x y yields y.
    while (*text && *text != L' ')
        ++text;
    while (*text == L' ')
        ++text;
    return text;
}

ZrArgList::ZrArgList() : arguments(nullptr) {}

ZrArgList::ZrArgList(const wchar_t* text) : arguments(nullptr) {
    Set(text);
}

ZrArgList::~ZrArgList() {
    free(arguments);
}

// Frees the old block first, so pointers from earlier Get calls end here. For a "b c" d the
// offsets are 0, 2 and 8.
void ZrArgList::Set(const wchar_t* text) {
    free(arguments);
    arguments = nullptr;
    starts.clear();
    if (!text)
        text = L"";
    size_t length = wcslen(text);
    // Each terminator replaces at least one blank, so only two extra units are needed.
    arguments = static_cast<wchar_t*>(calloc(length + 2, sizeof(wchar_t)));
    if (!arguments)
        return;
    const wchar_t* from = text;
    while (*from == L' ')
        ++from;
    wchar_t* to = arguments;
    bool quoted = false;
    while (*from) {
        if (*from == L'"')
            quoted = !quoted;
        if (*from == L' ' && !quoted) {
            *to++ = 0;
            while (*from == L' ')
                ++from;
            continue;
        }
        *to++ = *from++;
    }
    // Terminator of the last argument and the end of the list (calloc zeroed).
    for (const wchar_t* argument = arguments; *argument; argument += wcslen(argument) + 1)
        starts.push_back(static_cast<size_t>(argument - arguments));
}

const wchar_t* ZrArgList::Get(int n) const {
    if (n < 0)
        n = 0;
    if (!arguments || static_cast<size_t>(n) >= starts.size())
        return L"";
    const wchar_t* argument = arguments + starts[n];
    while (*argument == L' ')
        ++argument;
    return argument;
}
