#include "base/shell/path_compact.h"

#include <commctrl.h>

#include <cwchar>

namespace {

void RemoveAt(wchar_t* at) {
    memmove(at, at + 1, wcslen(at) * sizeof(wchar_t));
}

bool StartsWithDots(const wchar_t* text) {
    return wcsncmp(text, L"...", 3) == 0;
}

}  // namespace

bool ZrCompactStep(wchar_t* text) {
    if (!text)
        return false;
    wchar_t* path = text;
    if (path[0] == L'\\' && path[1] == L'\\')
        path += 2;
    int separators = 0;
    for (const wchar_t* p = path; *p; ++p)
        separators += *p == L'\\';
    if (separators >= 2) {
        wchar_t* after = wcschr(path, L'\\') + 1;
        if (wcslen(after) < 4)
            return false;
        if (!StartsWithDots(after))
            wmemcpy(after, L"...", 3);
        RemoveAt(after + 3);
        return true;
    }
    if (separators == 1) {
        RemoveAt(wcschr(path, L'\\'));
        return true;
    }
    if (wcslen(path) < 4)
        return false;
    RemoveAt(StartsWithDots(path) ? path + 3 : path);
    return true;
}

wchar_t* ZrCompactForDC(wchar_t* text, HDC dc, int width) {
    for (;;) {
        SIZE extent = {};
        if (!GetTextExtentPoint32W(dc, text, int(wcslen(text)), &extent) || extent.cx <= width)
            return text;
        if (!ZrCompactStep(text))
            return text;
    }
}

wchar_t* ZrCompactForListView(wchar_t* text, HWND listView, int width) {
    for (;;) {
        int measured = listView ? int(SendMessageW(listView, LVM_GETSTRINGWIDTHW, 0,
                                                   reinterpret_cast<LPARAM>(text)))
                                : int(wcslen(text));
        int limit = listView ? width - 16 : width;
        if (measured <= limit || !ZrCompactStep(text))
            return text;
    }
}
