/*
 * Keeps one folder's listing as a set of folded names, so lookups need no disk access. The listing
 * calls Add for each file and SetComplete at its end, while Has may be asked at any time in
 * between. Both sides pass through Folded, which makes plain string comparison enough.
 */
#include "base/files/folder_names.h"

#include <windows.h>

#include <cwchar>

namespace {

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// The length of path's folder part; npos when it has none.
size_t FolderLength(const wchar_t* path) {
    size_t cut = std::wstring::npos;
    for (size_t i = 0; path[i]; ++i) {
        if (IsSeparator(path[i]))
            cut = i;
    }
    return cut;
}

}  // namespace

// Upper case of the invariant locale, '/' as '\': Windows compares file names
// through a table of upper cases, so "A.LRC" is the file "a.lrc".
std::wstring ZrFolderNames::Folded(const wchar_t* text, size_t length) {
    std::wstring folded(text, length);
    if (length > 0)
        LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, text, int(length), &folded[0], int(length));
    for (wchar_t& c : folded) {
        if (c == L'/')
            c = L'\\';
    }
    return folded;
}

ZrFolderNames::ZrFolderNames(const wchar_t* path) {
    size_t length = path ? wcslen(path) : 0;
    while (length > 0 && IsSeparator(path[length - 1]))
        --length;
    folder = Folded(path ? path : L"", length);
}

std::wstring ZrFolderNames::FolderKey(const wchar_t* path) {
    if (!path)
        return std::wstring();
    const size_t cut = FolderLength(path);
    return cut == std::wstring::npos ? std::wstring() : Folded(path, cut);
}

void ZrFolderNames::Add(const wchar_t* name) {
    if (!name || !*name)
        return;
    std::wstring folded = Folded(name, wcslen(name));
    // An earlier Has answered false for this name, so that answer is now out of date. The flag is
    // not cleared again.
    if (!missedEarly.empty() && missedEarly.count(folded))
        foundAfterAsked = true;
    names.insert(std::move(folded));
}

bool ZrFolderNames::Holds(const wchar_t* path) const {
    return path && FolderKey(path) == folder;
}

bool ZrFolderNames::Has(const wchar_t* path) const {
    if (!path)
        return false;
    const size_t cut = FolderLength(path);
    const wchar_t* name = cut == std::wstring::npos ? path : path + cut + 1;
    std::wstring folded = Folded(name, wcslen(name));
    if (names.count(folded))
        return true;
    // Once the listing is complete a miss is final and need not be remembered.
    if (!complete)
        missedEarly.insert(std::move(folded));
    return false;
}
