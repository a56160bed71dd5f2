// What the user leaves in the main window of the real Orvanplay.exe is there
// at the next start: each value is set as a user sets it (a key on the
// control that has it, the window moved, a column's divider dragged, a song
// played, a switch of the command line), the player is closed normally, and
// after the next start the window shows it again, the settings key holds it,
// and the part of the player it drives has it. One Wine prefix, several
// starts of one player.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/app/program_rig.h"
#include "tests/e2e/player_scenario.h"
#include "tests/gix/host/host_test_support.h"
#include "tests/tools/player_driver.h"
#include "tests/ui/ui_test_support.h"

namespace {

using player_scenario::Quoted;
using namespace program_checks;

const wchar_t SettingsKey[] = L"Software\\Tesmer's Soft\\ZrMIDI Player";

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, std::size(name));
    return name;
}

// The first child at any depth that the test accepts; null when none.
HWND FindChild(HWND parent, const std::function<bool(HWND)>& accept) {
    struct Search {
        const std::function<bool(HWND)>* accept;
        HWND found;
    } search = {&accept, nullptr};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM data) {
            auto* search = reinterpret_cast<Search*>(data);
            if (!(*search->accept)(child))
                return TRUE;
            search->found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND ChildOfClass(HWND parent, const wchar_t* className) {
    return FindChild(parent, [&](HWND child) { return ClassOf(child) == className; });
}

// Messages without pointers cross to the player's process as they are.
LRESULT Ask(HWND control, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(control, message, wParam, lParam, SMTO_BLOCK, 5000, &result);
    return static_cast<LRESULT>(result);
}

std::wstring Text(HWND control) {
    wchar_t text[512] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(control, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text),
                        SMTO_BLOCK, 5000, &copied);
    return text;
}

// The play list's view: the list view whose header has the play list's five
// columns (the explorer's file list has others).
HWND PlayListView(HWND window) {
    return FindChild(window, [](HWND child) {
        if (ClassOf(child) != WC_LISTVIEWW)
            return false;
        HWND header = reinterpret_cast<HWND>(Ask(child, LVM_GETHEADER));
        return header && Ask(header, HDM_GETITEMCOUNT) == 5;
    });
}

// A key pressed on a control of the player, as its message loop meets it.
void Key(HWND control, UINT key) {
    player_driver::Post(control, WM_KEYDOWN, key, 1);
    player_driver::Post(control, WM_KEYUP, key, 0xC0000001);
    Ask(GetAncestor(control, GA_ROOT), WM_NULL);
    Pump(100);
}

int RegistryInt(const wchar_t* subkey, const wchar_t* name) {
    std::wstring key = SettingsKey;
    if (subkey[0])
        key += std::wstring(L"\\") + subkey;
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value,
                     &size) != ERROR_SUCCESS)
        return -12345;
    return static_cast<int>(value);
}

std::wstring RegistryText(const wchar_t* name) {
    wchar_t text[512] = {};
    DWORD size = sizeof(text);
    if (RegGetValueW(HKEY_CURRENT_USER, SettingsKey, name, RRF_RT_REG_SZ, nullptr, text, &size) !=
        ERROR_SUCCESS)
        return L"<none>";
    return text;
}

RECT Bounds(HWND window) {
    RECT bounds = {};
    GetWindowRect(window, &bounds);
    return bounds;
}

// Polls a condition on this process's messages, up to ms.
bool Eventually(const std::function<bool()>& holds, DWORD ms = 10000) {
    const DWORD start = GetTickCount();
    while (!holds()) {
        if (GetTickCount() - start >= ms)
            return false;
        Pump(50);
    }
    return true;
}

class SettingsRoundTrip : public ::testing::Test {
protected:
    // The window of a start of the player with the arguments; null when it
    // did not start.
    HWND Start(const std::wstring& arguments) {
        if (!rig.StartReady(arguments)) {
            ADD_FAILURE() << rig.startFailure;
            return nullptr;
        }
        HWND window = player_driver::WaitForWindow(L"TFrmMIDI", nullptr, 5000);
        // The deferred start-up has run once the caption is no longer the
        // plug-in search's; a moment for the window to settle.
        Pump(500);
        return window;
    }
    int Close() { return rig.Quit(); }

    ProgramRig rig;
};

// The main window's values over four starts: the first (with "/mx") sets
// them, the second and third show them (and keep the remembered song's title
// across two starts without a song opened), the third goes to mini mode and
// the fourth starts in it and gives the normal window back.
TEST_F(SettingsRoundTrip, TheWindowKeepsWhatTheUserLeftAcrossStarts) {
    const std::wstring folder = rig.Output() + L"explore";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    // The column order has no gesture yet: it is given as the settings
    // hold it and must come back from the view at the close.
    ProgramRig::WriteSetting(L"PlsColOrder", L"1,0,2,3,4");

    // Start 1, the first with the explorer named on the command line.
    HWND window = Start(L"/mx:" + Quoted(folder));
    ASSERT_NE(window, nullptr);
    HWND pages = ChildOfClass(window, WC_TABCONTROLW);
    ASSERT_NE(pages, nullptr);
    // The folder tree takes the stored width of its side (213 by default),
    // not what the page had before it was first shown.
    HWND tree = ChildOfClass(window, WC_TREEVIEWW);
    ASSERT_NE(tree, nullptr);
    const RECT treeBounds = Bounds(tree);
    EXPECT_GE(treeBounds.right - treeBounds.left, 200) << "tree width at the first /mx start";

    // A song played alone, then stopped: it is the song to show next time.
    HANDLE second = rig.Start(Quoted(ProgramRig::Fixture(L"s1.mpc")));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ProgramRig::WaitExit(second, 20000), 1);
    std::wstring last;
    ASSERT_TRUE(WaitFor(L"Title", Is(L"First Song"), 10000, &last)) << Narrow(last);
    ASSERT_TRUE(player_driver::Execute(L"/stop"));
    ASSERT_TRUE(WaitFor(L"Status", Is(L"Stop"), 10000, &last)) << Narrow(last);

    // The volume: three pages down on its bar.
    HWND volumeBar = ChildOfClass(window, TRACKBAR_CLASSW);
    ASSERT_NE(volumeBar, nullptr);
    for (int n = 0; n < 3; ++n)
        Key(volumeBar, VK_NEXT);
    const int volumeBarPosition = static_cast<int>(Ask(volumeBar, TBM_GETPOS));
    ASSERT_GT(volumeBarPosition, 0) << "the keys did not move the volume bar";
    const int volume = 100 - volumeBarPosition;

    // The play list's first column as shown: its divider dragged 60 px to
    // the right (the stored order puts column 1 first).
    Key(pages, VK_RIGHT);  // the play list page
    ASSERT_TRUE(Eventually([&] { return Ask(pages, TCM_GETCURSEL) == 1; }));
    HWND list = PlayListView(window);
    ASSERT_NE(list, nullptr);
    HWND header = reinterpret_cast<HWND>(Ask(list, LVM_GETHEADER));
    EXPECT_EQ(Ask(header, HDM_ORDERTOINDEX, 0), 1) << "the stored order applied at start";
    const int dragged = static_cast<int>(Ask(header, HDM_ORDERTOINDEX, 0));
    const int before = static_cast<int>(Ask(list, LVM_GETCOLUMNWIDTH, dragged));
    ASSERT_GT(before, 10);
    const int divider = before - 1;
    player_driver::Post(header, WM_MOUSEMOVE, 0, MAKELPARAM(divider, 5));
    player_driver::Post(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(divider, 5));
    player_driver::Post(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(divider + 30, 5));
    player_driver::Post(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(divider + 60, 5));
    player_driver::Post(header, WM_LBUTTONUP, 0, MAKELPARAM(divider + 60, 5));
    ASSERT_TRUE(Eventually([&] { return Ask(list, LVM_GETCOLUMNWIDTH, dragged) != before; }))
        << "the drag did not change the column";
    const int columnWidth = static_cast<int>(Ask(list, LVM_GETCOLUMNWIDTH, dragged));

    // The window moved and sized as the user's window manager does.
    ASSERT_TRUE(SetWindowPos(window, nullptr, 40, 30, 600, 450, SWP_NOZORDER | SWP_NOACTIVATE));
    Pump(300);

    // The document page, the one left open.
    Key(pages, VK_RIGHT);
    ASSERT_TRUE(Eventually([&] { return Ask(pages, TCM_GETCURSEL) == 2; }));
    ASSERT_EQ(Close(), 0);

    // Start 2, without a command line: every value as it was left.
    struct Row {
        const char* what;
        std::function<bool(HWND)> shown;
        std::function<bool()> stored;
    };
    const std::vector<Row> rows = {
        {"the document page (ActivePage)",
         [&](HWND w) { return Ask(ChildOfClass(w, WC_TABCONTROLW), TCM_GETCURSEL) == 2; },
         [] { return RegistryInt(L"", L"ActivePage") == 2; }},
        {"the volume's bar and its label (VolValue)",
         [&](HWND w) {
             HWND bar = ChildOfClass(w, TRACKBAR_CLASSW);
             return Ask(bar, TBM_GETPOS) == volumeBarPosition &&
                    Text(GetWindow(bar, GW_HWNDNEXT)) == std::to_wstring(volume);
         },
         [&] { return RegistryInt(L"Effect", L"VolValue") == volume; }},
        {"the window's place and size (WindowPos*)",
         [](HWND w) {
             const RECT r = Bounds(w);
             return r.left == 40 && r.top == 30 && r.right - r.left == 600 &&
                    r.bottom - r.top == 450;
         },
         [] { return RegistryInt(L"", L"WindowHeight") == 450; }},
        {"the play list's column width (ColWidthL)",
         [&](HWND w) { return Ask(PlayListView(w), LVM_GETCOLUMNWIDTH, dragged) == columnWidth; },
         [&] {
             // The widths in column order: the dragged column's is its entry.
             std::wstring widths = RegistryText(L"ColWidthL") + L",";
             for (int column = 0; column < dragged; ++column)
                 widths.erase(0, widths.find(L',') + 1);
             return widths.substr(0, widths.find(L',')) == std::to_wstring(columnWidth);
         }},
        {"the play list's column order (PlsColOrder)",
         [](HWND w) {
             HWND header = reinterpret_cast<HWND>(Ask(PlayListView(w), LVM_GETHEADER));
             return Ask(header, HDM_ORDERTOINDEX, 0) == 1 && Ask(header, HDM_ORDERTOINDEX, 1) == 0;
         },
         [] { return RegistryText(L"PlsColOrder") == L"1,0,2,3,4"; }},
        {"the remembered song's title (Title)",
         [](HWND w) { return player_driver::Caption(w).find(L"First Song") != std::wstring::npos; },
         [] { return RegistryText(L"Title") == L"First Song"; }},
    };
    for (int startNumber = 2; startNumber <= 3; ++startNumber) {
        SCOPED_TRACE("start " + std::to_string(startNumber));
        window = Start(L"");
        ASSERT_NE(window, nullptr);
        for (const Row& row : rows) {
            EXPECT_TRUE(Eventually([&] { return row.shown(window); }, 5000))
                << row.what << " not shown";
            EXPECT_TRUE(row.stored()) << row.what << " not stored";
        }
        if (startNumber == 2) {
            EXPECT_TRUE(player_driver::SaveScreenshot(
                window, (ArtifactsFolder() + L"\\settings_round_trip_restart.png").c_str()));
            ASSERT_EQ(Close(), 0);
        }
    }

    // Mini mode from the third start: the page after the document page, the
    // mini window moved to a place of its own, and the close.
    HWND miniPages = ChildOfClass(window, WC_TABCONTROLW);
    Key(miniPages, VK_RIGHT);
    ASSERT_TRUE(Eventually([&] { return Ask(miniPages, TCM_GETCURSEL) == 3; }));
    ASSERT_TRUE(Eventually([&] { return Bounds(window).bottom - Bounds(window).top < 450; }));
    const int miniHeight = Bounds(window).bottom - Bounds(window).top;
    // The mini window opens as wide as its buttons, volume bar and small LCD
    // (the stored width is wider), the one width it takes.
    const int miniWidth = Bounds(window).right - Bounds(window).left;
    ASSERT_TRUE(SetWindowPos(window, nullptr, 120, 200, miniWidth, miniHeight,
                             SWP_NOZORDER | SWP_NOACTIVATE));
    ASSERT_TRUE(
        Eventually([&] { return Bounds(window).right - Bounds(window).left == miniWidth; }));
    Pump(300);
    ASSERT_EQ(Close(), 0);
    // The normal window's size is kept; the mini window's place is its own.
    EXPECT_EQ(RegistryInt(L"", L"WindowHeight"), 450);
    EXPECT_EQ(RegistryInt(L"", L"WindowWidth"), 600);
    EXPECT_EQ(RegistryInt(L"", L"MinWindowPosLeft"), 120);
    EXPECT_EQ(RegistryInt(L"", L"MinWindowPosTop"), 200);
    EXPECT_EQ(RegistryInt(L"", L"MinWindowPosWidth"), miniWidth);

    // Start 4: in mini mode at the mini place; leaving it gives the normal
    // window back at its size.
    window = Start(L"");
    ASSERT_NE(window, nullptr);
    HWND startPages = ChildOfClass(window, WC_TABCONTROLW);
    EXPECT_TRUE(Eventually([&] { return Ask(startPages, TCM_GETCURSEL) == 3; }));
    // The tool bar's buttons and the small LCD bound the width: it comes back
    // once they have their sizes.
    EXPECT_TRUE(
        Eventually([&] { return Bounds(window).right - Bounds(window).left == miniWidth; }, 10000));
    const RECT mini = Bounds(window);
    EXPECT_EQ(mini.left, 120);
    EXPECT_EQ(mini.top, 200);
    EXPECT_EQ(mini.right - mini.left, miniWidth);
    EXPECT_EQ(mini.bottom - mini.top, miniHeight);
    Key(startPages, VK_LEFT);
    EXPECT_TRUE(Eventually([&] {
        const RECT normal = Bounds(window);
        return normal.left == 40 && normal.top == 30 && normal.right - normal.left == 600 &&
               normal.bottom - normal.top == 450;
    })) << "the normal window after mini mode: "
        << Bounds(window).left << "," << Bounds(window).top << " "
        << Bounds(window).right - Bounds(window).left << "x"
        << Bounds(window).bottom - Bounds(window).top;
    EXPECT_EQ(Close(), 0);
}

}  // namespace
