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

wchar_t* ZrCompactForListView(wchar_t* text, HWND listView, int width, HDC measure) {
    if (!listView) {
        while (int(wcslen(text)) > width && ZrCompactStep(text)) {
        }
        return text;
    }
    // The list view measures a string with its font on a device context of
    // its window; the same font on a memory device context gives the same
    // width without a window's device context at each step (a round trip
    // to the window system under Wine, some twenty of them for a long path).
    // Making a device context costs more than the measures of a path that
    // fits: a list shows many rows, so the caller may keep one for them all.
    const auto font = reinterpret_cast<HFONT>(SendMessageW(listView, WM_GETFONT, 0, 0));
    HDC dc = font ? (measure ? measure : CreateCompatibleDC(nullptr)) : nullptr;
    if (dc) {
        const HGDIOBJ old = SelectObject(dc, font);
        ZrCompactForDC(text, dc, width - 16);
        SelectObject(dc, old);
        if (dc != measure)
            DeleteDC(dc);
        return text;
    }
    for (;;) {
        const int measured =
            int(SendMessageW(listView, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text)));
        if (measured <= width - 16 || !ZrCompactStep(text))
            return text;
    }
}
