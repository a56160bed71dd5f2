/*
 * Turns text from lines and from the shell into plain strings, with an empty string for nothing
 * usable.
 */
#include "settings/explorer/explorer_text.h"

#include <shlwapi.h>

std::wstring ZrExplorerNormalised(const wchar_t* text) {
    std::wstring out = text ? text : L"";
    for (wchar_t& c : out)
        if (c == L'\t' || c == L'\r' || c == L'\n')
            c = L' ';
    const size_t first = out.find_first_not_of(L' ');
    if (first == std::wstring::npos)
        return std::wstring();
    // For two blanks, "a b" and a blank, first is 2 and the last 4, so 3 characters are kept.
    return out.substr(first, out.find_last_not_of(L' ') - first + 1);
}

std::wstring ZrShellChildName(IShellFolder* folder, PCUITEMID_CHILD child, SHGDNF flags) {
    STRRET name = {};
    wchar_t* text = nullptr;
    if (FAILED(folder->GetDisplayNameOf(child, flags, &name)) ||
        FAILED(StrRetToStrW(&name, child, &text)))
        return std::wstring();
    std::wstring out = text;
    CoTaskMemFree(text);
    return out;
}
