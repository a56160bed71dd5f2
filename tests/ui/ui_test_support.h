#pragma once
// Helpers of the window tests: the application set up once, a message pump
// with a deadline, and the folder where tests leave their screenshots.

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ui/application.h"
#include "ui/bitmap.h"
#include "ui/form.h"
#include "ui/hint.h"

// Test-only access to the application's state between tests.
class TApplicationTestAccess {
public:
    // A test that ended the loop lets the next one run it again.
    static void Restart() { Application.terminated = false; }
};

// Every window test starts with the application initialised and running.
class UiTest : public testing::Test {
protected:
    void SetUp() override {
        Application.Initialize();
        TApplicationTestAccess::Restart();
        // The pointer rests in the screen's far corner, away from the test's
        // windows: one an earlier test left over a control would pick the
        // row under it in a list that drops down.
        SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    }
    void TearDown() override {
        Application.ProcessMessages();
        TApplicationTestAccess::Restart();
    }
};

// Dispatches messages until done() or the time is up; done()'s last answer.
inline bool PumpUntil(const std::function<bool()>& done, DWORD milliseconds = 10000) {
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > milliseconds)
            return done();
        Application.ProcessMessages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

// Dispatches what waits now and what it causes, for a short while.
inline void Settle(DWORD milliseconds = 50) {
    DWORD start = GetTickCount();
    do {
        Application.ProcessMessages();
        Sleep(1);
    } while (GetTickCount() - start < milliseconds);
}

// The pop-up menu that a user's input opens, as the user sees it: input()
// gives the input (posted, as a user's arrives); the menu's window is looked
// at from inside the menu's own loop and closed. The captions of its items
// ("-" for a separator); empty when no menu opened within the time.
inline std::vector<std::wstring> MenuOpenedBy(const std::function<void()>& input,
                                              DWORD milliseconds = 5000) {
    static std::vector<std::wstring>* seen = nullptr;
    static bool done = false;
    std::vector<std::wstring> captions;
    seen = &captions;
    done = false;
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, [](HWND, UINT, UINT_PTR, DWORD) {
        HWND window = FindWindowW(L"#32768", nullptr);
        if (done || !window || !IsWindowVisible(window))
            return;
        HMENU menu = reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0));
        for (int item = 0; menu && item < GetMenuItemCount(menu); ++item) {
            wchar_t text[256] = {};
            GetMenuStringW(menu, UINT(item), text, 256, MF_BYPOSITION);
            seen->push_back(GetMenuState(menu, UINT(item), MF_BYPOSITION) & MF_SEPARATOR ? L"-"
                                                                                         : text);
        }
        done = true;
        EndMenu();
    });
    input();
    PumpUntil([] { return done; }, milliseconds);
    KillTimer(nullptr, timer);
    seen = nullptr;
    // What the menu's end left behind (the owner's WM_NULL, a command).
    Settle(20);
    return captions;
}

// The number of menus up now (the bar's drop-down, its submenus, pop-ups).
inline int MenusUp() {
    int count = 0;
    for (HWND menu = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); menu;
         menu = FindWindowExW(nullptr, menu, L"#32768", nullptr))
        count += IsWindowVisible(menu) != FALSE;
    return count;
}

// The mouse moved to a point of the screen, with the buttons of flags
// (MOUSEEVENTF_LEFTDOWN, ...) pressed or let go there: input as the user's
// hand gives it, queued for the window under the pointer or the one that
// holds the mouse.
inline void MouseInputAt(POINT at, DWORD flags = 0) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dx = MulDiv(at.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = MulDiv(at.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof(input));
}

// A key pressed and let go, as the user's hand gives it.
inline void KeyInput(WORD virtualKey) {
    INPUT keys[2] = {};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = virtualKey;
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
}

// A key that a user types into a menu: WM_CHAR with an item's letter, or
// WM_KEYDOWN with a virtual key.
struct TypedKey {
    UINT message;
    WPARAM key;
};

// Chooses from the pop-up menu that a user's input opens, by the keys typed
// into it once it is up: input() gives the input (posted, as a user's
// arrives). True when a menu came up within the time and went again.
inline bool ChooseFromMenuOpenedBy(const std::function<void()>& input,
                                   const std::vector<TypedKey>& keys, DWORD milliseconds = 5000) {
    static const std::vector<TypedKey>* typed = nullptr;
    static bool shown = false;
    typed = &keys;
    shown = false;
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
        HWND menu = FindWindowW(L"#32768", nullptr);
        if (shown || !menu || !IsWindowVisible(menu))
            return;
        shown = true;
        for (const TypedKey& key : *typed)
            PostMessageW(menu, key.message, key.key, 0);
    });
    input();
    const bool closed = PumpUntil([] { return shown && MenusUp() == 0; }, milliseconds);
    KillTimer(nullptr, timer);
    typed = nullptr;
    // What the menu's end left behind (the owner's WM_NULL, a command).
    Settle(20);
    return closed;
}

// Chooses from a form's menu bar by the keyboard, as a user does: Alt with
// the menu's letter, then the keys of each step once one more menu is up
// than before it (step 0 once the menu dropped down, step 1 once a submenu
// opened, ...): the keys are read by the menus' own loop. True when the
// menus closed after the last step within the time.
inline bool ChooseFromMenuBar(HWND form, WPARAM letter,
                              const std::vector<std::vector<WPARAM>>& steps,
                              DWORD milliseconds = 5000) {
    static const std::vector<std::vector<WPARAM>>* pending = nullptr;
    static size_t next = 0;
    static HWND target = nullptr;
    pending = &steps;
    next = 0;
    target = form;
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, [](HWND, UINT, UINT_PTR, DWORD) {
        if (next < pending->size() && MenusUp() > int(next)) {
            for (WPARAM key : (*pending)[next])
                PostMessageW(target, WM_KEYDOWN, key, 1);
            ++next;
        }
    });
    PostMessageW(form, WM_SYSKEYDOWN, letter, 1 | (1 << 29));
    const bool chosen =
        PumpUntil([&] { return next == steps.size() && MenusUp() == 0; }, milliseconds);
    KillTimer(nullptr, timer);
    pending = nullptr;
    Settle(20);
    return chosen;
}

// A left click at the middle of a window, through the message loop.
inline void PostClick(HWND window) {
    RECT client = {};
    GetClientRect(window, &client);
    const LPARAM at = MAKELPARAM(client.right / 2, client.bottom / 2);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(window, WM_LBUTTONUP, 0, at);
}

// Text typed into an edit or an editable combo box (its text replaced), as
// the keyboard gives it.
inline void TypeInto(HWND window, const std::wstring& text) {
    COMBOBOXINFO info = {};
    info.cbSize = sizeof(info);
    HWND field = GetComboBoxInfo(window, &info) && info.hwndItem ? info.hwndItem : window;
    SetFocus(field);
    SendMessageW(field, EM_SETSEL, 0, -1);
    for (wchar_t c : text)
        PostMessageW(field, WM_CHAR, c, 1);
}

// A right click at the client point of the window, as the mouse gives it;
// with moved, the hand moves the mouse that many pixels to the right while
// the button is down.
inline void PostRightClick(HWND window, int x, int y, int moved = 0) {
    PostMessageW(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
    if (moved)
        PostMessageW(window, WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(x + moved, y));
    PostMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(x + moved, y));
}

// The keys that ask for the focused window's context menu.
enum class MenuKey {
    ShiftF10,
    Apps
};

// The key pressed on the window, which gets the focus first; Shift is held in
// the thread's key state (MenuOpenedByKey lets it go).
inline void PostMenuKey(HWND window, MenuKey key) {
    SetFocus(window);
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = key == MenuKey::ShiftF10 ? 0x80 : 0;
    SetKeyboardState(keys);
    if (key == MenuKey::ShiftF10) {
        PostMessageW(window, WM_SYSKEYDOWN, VK_F10, 1);
        PostMessageW(window, WM_SYSKEYUP, VK_F10, 1 | (1u << 30) | (1u << 31));
    } else {
        PostMessageW(window, WM_KEYDOWN, VK_APPS, 1);
        PostMessageW(window, WM_KEYUP, VK_APPS, 1 | (1u << 30) | (1u << 31));
    }
}

// The menu that the key opens on the window (see MenuOpenedBy).
inline std::vector<std::wstring> MenuOpenedByKey(HWND window, MenuKey key) {
    std::vector<std::wstring> captions = MenuOpenedBy([&] { PostMenuKey(window, key); });
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    return captions;
}

// The menu that a right click at the client point opens (see MenuOpenedBy
// and PostRightClick).
inline std::vector<std::wstring> MenuOpenedByRightClick(HWND window, int x, int y, int moved = 0) {
    return MenuOpenedBy([&] { PostRightClick(window, x, y, moved); });
}

// build/x64/artifacts (made on first use): where tests keep their screenshots.
inline std::wstring ArtifactsFolder() {
    const char* folder = std::getenv("ORVAN_ARTIFACTS_DIR");
    std::string text = folder ? folder : ".";
    std::wstring wide(text.begin(), text.end());
    CreateDirectoryW(wide.c_str(), nullptr);
    return wide;
}

// The installed Japanese face: the first one that claims the Shift-JIS set;
// empty when there is none.
inline std::wstring JapaneseFace() {
    std::wstring face;
    LOGFONTW wanted = {};
    wanted.lfCharSet = SHIFTJIS_CHARSET;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesExW(
        dc, &wanted,
        [](const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM found) -> int {
            if (font->lfFaceName[0] == L'@')
                return 1;  // the vertical variant
            *reinterpret_cast<std::wstring*>(found) = font->lfFaceName;
            return 0;
        },
        reinterpret_cast<LPARAM>(&face), 0);
    ReleaseDC(nullptr, dc);
    return face;
}

// The pixel of a 32-bit bitmap row as a COLORREF.
inline COLORREF PixelOf(const uint8_t* row, int x) {
    return RGB(row[x * 4 + 2], row[x * 4 + 1], row[x * 4]);
}

// The glyphs drawn in an area of a 32-bit picture, left to right, as the
// user reads them: each run of columns with ink (pixels darker than half
// grey), cut to its rows with ink, as a text of its size and ink.
inline std::vector<std::string> GlyphsDrawn(TBitmap& picture, const RECT& area) {
    GdiFlush();
    auto ink = [&](int x, int y) {
        const COLORREF pixel = PixelOf(picture.ScanLine(y), x);
        return GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel) < 3 * 128;
    };
    auto columnHasInk = [&](int x) {
        for (int y = area.top; y < area.bottom; ++y)
            if (ink(x, y))
                return true;
        return false;
    };
    std::vector<std::string> glyphs;
    for (int x = area.left; x < area.right;) {
        if (!columnHasInk(x)) {
            ++x;
            continue;
        }
        const int left = x;
        while (x < area.right && columnHasInk(x))
            ++x;
        int top = area.bottom, bottom = area.top;
        for (int y = area.top; y < area.bottom; ++y) {
            for (int column = left; column < x; ++column) {
                if (ink(column, y)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y + 1);
                }
            }
        }
        std::string glyph = std::to_string(x - left) + "x" + std::to_string(bottom - top) + ":";
        for (int y = top; y < bottom; ++y)
            for (int column = left; column < x; ++column)
                glyph += ink(column, y) ? '#' : '.';
        glyphs.push_back(glyph);
    }
    return glyphs;
}

// How many of the glyphs are the same picture as one before them: the box
// that a face draws for each character it has no glyph for comes out alike
// for every kana and kanji.
inline int GlyphsAlike(const std::vector<std::string>& glyphs) {
    int alike = 0;
    for (size_t i = 0; i < glyphs.size(); ++i)
        alike += std::find(glyphs.begin(), glyphs.begin() + i, glyphs[i]) != glyphs.begin() + i;
    return alike;
}

// A hidden form that the controls of a test sit on.
class ControlTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        TFormArgs args;
        args.className = L"TFrmControls";
        args.clientWidth = 400;
        args.clientHeight = 300;
        ASSERT_TRUE(form.Create(args));
    }
    template <class Args>
    Args On(int top = 10) {
        Args args;
        args.parent = &form;
        args.left = 10;
        args.top = top;
        args.width = 150;
        args.height = 24;
        return args;
    }
    TForm form;
};

// The tool tip up for the window under the mouse and the text it shows; empty
// when none is up.
inline std::wstring HintUnderMouse(HWND window) {
    HWND tip = ZrHintWindowOf(window);
    if (!tip || !IsWindowVisible(tip))
        return L"";
    wchar_t text[256] = L"";
    TOOLINFOW tool = {};
    tool.cbSize = sizeof(tool);
    tool.lpszText = text;
    if (!SendMessageW(tip, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) ||
        tool.uId != reinterpret_cast<UINT_PTR>(window))
        return L"";
    return text;
}

// The cursor the user sees with the mouse moved over window's middle (the
// move given as input, so the system asks the window under it).
inline HCURSOR CursorOver(HWND window) {
    RECT place = {};
    GetWindowRect(window, &place);
    const POINT middle = {(place.left + place.right) / 2, (place.top + place.bottom) / 2};
    SetCursorPos(middle.x - 1, middle.y);
    Application.ProcessMessages();
    SetCursor(nullptr);
    INPUT move = {};
    move.type = INPUT_MOUSE;
    move.mi.dx = MulDiv(middle.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    move.mi.dy = MulDiv(middle.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &move, sizeof(move));
    Settle(100);
    return GetCursor();
}

// The mouse comes onto the window and rests there: true when the window's
// tool tip comes up with this hint within the wait.
inline bool MouseRestShowsHint(HWND window, const std::wstring& hint, DWORD wait = 5000) {
    RECT place = {};
    GetWindowRect(window, &place);
    SetCursorPos(place.left + 5, place.top + 5);
    PostMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    return PumpUntil([&] { return HintUnderMouse(window) == hint; }, wait);
}
