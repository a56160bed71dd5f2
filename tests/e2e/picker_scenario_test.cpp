// The file and folder pickers of the real Orvanplay.exe, each opened by the
// user's click or key in the started player (its main thread in the
// multi-threaded apartment, as its plug-in system puts it), each case in a
// Wine prefix of its own (run_in_fresh_prefixes.sh).
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <iterator>
#include <string>

#include "tests/app/program_rig.h"
#include "tests/e2e/player_scenario.h"
#include "tests/tools/player_driver.h"
#include "tests/ui/ui_test_support.h"

namespace {

using player_scenario::ChooseMenuCommand;
using player_scenario::ControlText;
using player_scenario::EditAfterLabel;
using player_scenario::Env;
using namespace program_checks;

// A visible dialog of the player's process owned by owner (a picker); null
// when there is none.
HWND DialogOwnedBy(HWND owner) {
    struct Search {
        HWND owner;
        HWND found;
    } search = {owner, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) {
            auto* search = reinterpret_cast<Search*>(data);
            wchar_t name[64] = {};
            GetClassNameW(window, name, std::size(name));
            if (wcscmp(name, L"#32770") != 0 || !IsWindowVisible(window) ||
                GetWindow(window, GW_OWNER) != search->owner)
                return TRUE;
            search->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The first child of the class at any depth below parent; null when none.
HWND ChildOfClass(HWND parent, const wchar_t* className) {
    struct Search {
        const wchar_t* className;
        HWND found;
    } search = {className, nullptr};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM data) {
            auto* search = reinterpret_cast<Search*>(data);
            wchar_t name[64] = {};
            GetClassNameW(child, name, std::size(name));
            if (_wcsicmp(name, search->className) != 0)
                return TRUE;
            search->found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The window's thread takes a message within 1 s.
bool AnswersWithinASecond(HWND window) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, 1000,
                               &result) != 0;
}

class PickerScenario : public player_scenario::PlayerScenario {};

// Every kind of picker the started player opens (its main thread is in the
// multi-threaded apartment, as its plug-in system puts it) comes up from the
// user's click or key, holds its owner disabled while the player goes on
// answering, and closes on Escape, after which the owner takes input again
// and the player answers. The settings' folder buttons froze the player for
// good: the folder dialog, made on that thread, was a proxy to another
// apartment whose Show never returned.
TEST_F(PickerScenario, EveryPickerComesUpAndEscapeClosesIt) {
    const std::wstring folder = rig.Output() + L"lyrics";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    // A plug-in with a folder item, where the first search path page's
    // button of the FPD player finds it.
    rig.AddPlugin(Env(L"ORVAN_TEST_PLUGINS") + L"\\gix_test_decoder.gix",
                  L"Plugins\\zrfpd\\zrfpd.gix", "exts=.fpdx\nguid=93");
    HWND window = StartPlayer(L"");
    ASSERT_NE(window, nullptr);
    Pump(500);
    HWND settings = nullptr;
    // The settings dialog (opened from its menu when it is not up) on a
    // page of search paths ("検索パス1", "検索パス2").
    const auto pathPage = [&](wchar_t number) {
        if (!settings || !IsWindow(settings)) {
            ChooseMenuCommand(window, L"\u74B0\u5883\u8A2D\u5B9A", 'T', 'C');  // 環境設定
            settings = player_driver::WaitForWindow(L"TCfgDlg", nullptr, 10000);
        }
        const std::wstring tab = std::wstring(L"\u691C\u7D22\u30D1\u30B9") + number;
        EXPECT_TRUE(player_driver::ClickTab(settings, tab.c_str())) << "the tab of the paths";
        return settings;
    };
    // A click on the button beside the edit box that the label names
    // ("..." unless another caption is given), with typed in the box first
    // (unless null).
    const auto clickBeside = [&](HWND dialog, const wchar_t* label, const wchar_t* typed,
                                 const wchar_t* caption = L"...") {
        HWND edit = dialog ? EditAfterLabel(dialog, label) : nullptr;
        HWND button = edit ? GetWindow(edit, GW_HWNDNEXT) : nullptr;
        EXPECT_EQ(ControlText(button), caption);
        if (typed) {
            DWORD_PTR result = 0;
            SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed), SMTO_BLOCK,
                                5000, &result);
        }
        SetForegroundWindow(dialog);
        Pump(300);
        EXPECT_TRUE(player_driver::ClickWindow(button));
        return dialog;
    };
    const wchar_t* lyricLabel =
        L"\u6B4C\u8A5E\u30D5\u30A1\u30A4\u30EB(TXT/LRC/KRA)\u3001\u30B5\u30D6\u30D5\u30A9\u30EB"
        L"\u30C0\u691C\u7D22\uFF1A\u7121\u9650\u968E\u5C64";
    const wchar_t* cdLabel = L"CDplayer.ini(\u97F3\u697DCD\u306E\u30BF\u30A4\u30C8\u30EB\u304C"
                             L"\u8A18\u8FF0\u3055\u308C\u3066\u3044\u308B\u30D5\u30A1\u30A4\u30EB)";
    const struct {
        const char* what;
        std::function<HWND()> open;  // the user's gesture; the picker's owner
    } pickers[] = {
        {"Open (Ctrl+O)",
         [&] {
             SetForegroundWindow(window);
             Pump(300);
             EXPECT_TRUE(player_driver::PressKey(MOD_CONTROL, 'O'));
             return window;
         }},
        {"Save As (File menu)",
         [&] {
             // リストに名前をつけて保存
             ChooseMenuCommand(window,
                               L"\u30EA\u30B9\u30C8\u306B\u540D\u524D\u3092\u3064\u3051\u3066"
                               L"\u4FDD\u5B58",
                               'F', 'A');
             return window;
         }},
        {"settings, lyric folder with /abc typed",
         [&] { return clickBeside(pathPage(L'2'), lyricLabel, L"/abc"); }},
        {"settings, lyric folder with a folder typed",
         [&] { return clickBeside(pathPage(L'2'), lyricLabel, folder.c_str()); }},
        {"settings, CD title file", [&] { return clickBeside(pathPage(L'2'), cdLabel, nullptr); }},
        {"plug-in settings window, a folder item",
         [&] {
             clickBeside(pathPage(L'1'), L"FPV\uFF08FPD\uFF09", nullptr, L"\u8A2D\u5B9A");  // 設定
             HWND form = player_driver::WaitForWindow(L"TCfgForm", nullptr, 10000);
             Pump(1000);
             // The plug-in's node is selected: a click on it and Down twice
             // reach its second section (after the player's own for every
             // plug-in), whose last item is a folder.
             HWND tree = form ? ChildOfClass(form, WC_TREEVIEWW) : nullptr;
             player_driver::TreeRow row = {};
             EXPECT_TRUE(player_driver::SelectedTreeRow(form, &row));
             SetForegroundWindow(form);
             Pump(300);
             EXPECT_TRUE(
                 player_driver::ClickWindowAt(tree, {(row.text.left + row.text.right) / 2,
                                                     (row.text.top + row.text.bottom) / 2}));
             Pump(300);
             for (int section = 0; section < 2; ++section) {
                 player_driver::PressKey(0, VK_DOWN);
                 Pump(500);
             }
             // In the value editor: a click on its title row, End to the
             // last row, Right to its value, F2 into it, F4 for its list and
             // Down to the list's first entry, "...".
             HWND editor = form ? ChildOfClass(form, L"TValueEditor") : nullptr;
             EXPECT_TRUE(player_driver::ClickWindowAt(editor, {8, 4}));
             Pump(300);
             for (UINT key : {VK_END, VK_RIGHT, VK_F2, VK_F4, VK_DOWN}) {
                 player_driver::PressKey(0, key);
                 Pump(300);
             }
             return form;
         }},
    };
    int shown = 0;
    for (const auto& picker : pickers) {
        SCOPED_TRACE(picker.what);
        HWND owner = picker.open();
        ASSERT_NE(owner, nullptr);
        HWND dialog = nullptr;
        for (DWORD start = GetTickCount(); !dialog && GetTickCount() - start < 15000; Pump(100))
            dialog = DialogOwnedBy(owner);
        // A player frozen by the picker can be driven no further.
        ASSERT_NE(dialog, nullptr) << "no picker came up";
        Pump(500);
        EXPECT_TRUE(player_driver::SaveScreenArea(
            dialog, (ArtifactsFolder() + L"\\scenario_picker_" + std::to_wstring(++shown) + L".png")
                        .c_str()));
        EXPECT_FALSE(IsWindowEnabled(owner)) << "the owner takes input under its picker";
        EXPECT_TRUE(AnswersWithinASecond(window)) << "with the picker up";
        SetForegroundWindow(dialog);
        Pump(300);
        EXPECT_TRUE(player_driver::PressKey(0, VK_ESCAPE));
        for (DWORD start = GetTickCount(); IsWindow(dialog) && GetTickCount() - start < 10000;)
            Pump(100);
        ASSERT_FALSE(IsWindow(dialog)) << "Escape did not close the picker";
        EXPECT_TRUE(AnswersWithinASecond(window)) << "after the picker";
        EXPECT_TRUE(IsWindowEnabled(owner)) << "the owner stays disabled";
        for (DWORD start = GetTickCount();
             GetForegroundWindow() != owner && GetTickCount() - start < 3000;)
            Pump(100);
        EXPECT_EQ(GetForegroundWindow(), owner) << "the owner is not active again";
        EXPECT_NE(Answer(L"Status"), L"<no data>");
    }
    EXPECT_TRUE(player_driver::Post(settings, WM_CLOSE, 0, 0));
    EXPECT_EQ(QuitAnsweringNo(), 0);
}

}  // namespace
