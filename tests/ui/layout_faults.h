#pragma once
// What a user would see cut or overlapping in a window: a control reaching
// out of its parent's client area (out of a group box's frame), two shown
// controls of one parent over each other, a caption longer than its control
// shows. Each fault is a line naming the control by its class and text.

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

namespace layout_faults {

inline std::wstring ClassOf(HWND window) {
    wchar_t name[64] = L"";
    GetClassNameW(window, name, 64);
    return name;
}

inline std::wstring TextOf(HWND window) {
    wchar_t text[512] = L"";
    GetWindowTextW(window, text, 512);
    return text;
}

inline std::string Narrow(const std::wstring& text) {
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(bytes > 0 ? bytes - 1 : 0, '\0');
    if (bytes > 1)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

inline std::string Describe(HWND window) {
    return Narrow(ClassOf(window) + L" \"" + TextOf(window) + L"\"");
}

// A child's rectangle in its parent's client coordinates.
inline RECT PlaceOf(HWND window) {
    RECT place = {};
    GetWindowRect(window, &place);
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

inline LONG_PTR StyleOf(HWND window) {
    return GetWindowLongPtrW(window, GWL_STYLE);
}

inline bool IsButtonKind(HWND window, LONG_PTR kind) {
    return ClassOf(window) == L"Button" && (StyleOf(window) & BS_TYPEMASK) == kind;
}

inline bool IsCheckOrRadio(HWND window) {
    if (ClassOf(window) != L"Button")
        return false;
    switch (StyleOf(window) & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return true;
    default: return false;
    }
}

// The size the control's text takes in its font: one line, or lines broken
// at width when width is given.
inline SIZE TextSize(HWND window, const std::wstring& text, int width = 0) {
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
    RECT box = {0, 0, width, 0};
    UINT format = DT_CALCRECT | DT_EXPANDTABS;
    // A label without SS_NOPREFIX hides its '&' marks; others are given
    // their text as shown.
    if (ClassOf(window) != L"Static" || (StyleOf(window) & SS_NOPREFIX))
        format |= DT_NOPREFIX;
    format |= width > 0 ? DT_WORDBREAK : DT_SINGLELINE;
    DrawTextW(dc, text.c_str(), -1, &box, format);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return {box.right - box.left, box.bottom - box.top};
}

// The text without its access-key marks, as a button shows it.
inline std::wstring Shown(const std::wstring& text) {
    std::wstring shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

// The area inside a parent where its children are seen whole: a group box's
// inside its frame and below its caption's line.
inline RECT InsideOf(HWND parent) {
    RECT inside = {};
    GetClientRect(parent, &inside);
    if (IsButtonKind(parent, BS_GROUPBOX)) {
        const SIZE caption = TextSize(parent, L"X");
        inside.top += caption.cy / 2 + 1;
        InflateRect(&inside, -2, 0);
        inside.bottom -= 2;
    }
    return inside;
}

// The faults of one control's caption: the text it must show whole.
inline void CheckCaption(HWND control, std::vector<std::string>* faults) {
    const std::wstring text = TextOf(control);
    if (text.empty())
        return;
    RECT client = {};
    GetClientRect(control, &client);
    const std::wstring name = ClassOf(control);
    int room = client.right;
    SIZE needed = {};
    // A label drawn as one line that ends in "..." shows that it is cut.
    if (name == L"Static" && (StyleOf(control) & SS_ELLIPSISMASK))
        return;
    if (name == L"Static" && (StyleOf(control) & SS_TYPEMASK) <= SS_RIGHT) {
        // A label may break its lines: they must all be seen.
        needed = TextSize(control, text, room);
        if (needed.cy > client.bottom)
            faults->push_back(Describe(control) + ": its lines need " + std::to_string(needed.cy) +
                              " px, it is " + std::to_string(client.bottom) + " px high");
        needed = TextSize(control, text);
        if (needed.cx > room && client.bottom < 2 * needed.cy)
            faults->push_back(Describe(control) + ": its text needs " + std::to_string(needed.cx) +
                              " px, it is " + std::to_string(room) + " px wide");
        return;
    }
    if (name != L"Button")
        return;
    needed = TextSize(control, Shown(text));
    if (IsCheckOrRadio(control))
        room -= GetSystemMetrics(SM_CXMENUCHECK) + 4;  // the box and the gap after it
    else if (IsButtonKind(control, BS_GROUPBOX))
        room -= 16;  // the frame's corner before the caption and after it
    else
        room -= 2 * (GetSystemMetrics(SM_CXEDGE) + 1);  // a push button's frame
    if (needed.cx > room)
        faults->push_back(Describe(control) + ": its text needs " + std::to_string(needed.cx) +
                          " px, it has " + std::to_string(room) + " px");
}

inline void Collect(HWND parent, std::vector<std::string>* faults) {
    // Tabs that do not fit in their row show scroll arrows and cut the last.
    if (ClassOf(parent) == WC_TABCONTROLW) {
        HWND arrows = FindWindowExW(parent, nullptr, UPDOWN_CLASSW, nullptr);
        if (arrows && IsWindowVisible(arrows))
            faults->push_back(Describe(parent) + ": its tabs do not fit, the last are cut");
    }
    std::vector<HWND> shown;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (IsWindowVisible(child))
            shown.push_back(child);
    }
    const RECT inside = InsideOf(parent);
    for (size_t i = 0; i < shown.size(); ++i) {
        HWND child = shown[i];
        const RECT place = PlaceOf(child);
        if (place.left < inside.left || place.top < inside.top || place.right > inside.right ||
            place.bottom > inside.bottom)
            faults->push_back(Describe(child) + " reaches out of " + Describe(parent) + ": (" +
                              std::to_string(place.left) + "," + std::to_string(place.top) + ")-(" +
                              std::to_string(place.right) + "," + std::to_string(place.bottom) +
                              ") in (" + std::to_string(inside.left) + "," +
                              std::to_string(inside.top) + ")-(" + std::to_string(inside.right) +
                              "," + std::to_string(inside.bottom) + ")");
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const RECT other = PlaceOf(shown[j]);
            RECT common = {};
            if (IntersectRect(&common, &place, &other))
                faults->push_back(Describe(child) + " and " + Describe(shown[j]) + " overlap");
        }
        CheckCaption(child, faults);
        // An edit's children scroll with its text (the links of a memo); a
        // tab control's arrows are seen above.
        if (ClassOf(child) != L"Edit" && ClassOf(child) != UPDOWN_CLASSW)
            Collect(child, faults);
    }
}

}  // namespace layout_faults

// Every fault of the window's shown controls, at every depth.
inline std::vector<std::string> LayoutFaults(HWND window) {
    std::vector<std::string> faults;
    layout_faults::Collect(window, &faults);
    return faults;
}
