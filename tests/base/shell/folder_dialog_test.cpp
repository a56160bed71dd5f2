// The folder picker, shown on the test display and answered by a second thread.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>
#include <thread>

#include "base/settings/app_init.h"
#include "base/shell/folder_dialog.h"

namespace {

BOOL CALLBACK FindEdit(HWND window, LPARAM found) {
    wchar_t name[32];
    GetClassNameW(window, name, 32);
    if (_wcsicmp(name, L"Edit") == 0 && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// A visible dialog window of this process (other test programs share the
// display and may show boxes of their own).
BOOL CALLBACK FindOwnDialog(HWND window, LPARAM found) {
    wchar_t name[32];
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    GetClassNameW(window, name, 32);
    if (process == GetCurrentProcessId() && wcscmp(name, L"#32770") == 0 &&
        IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// Sets the name box's text and waits until the dialog leaves it alone: on a
// busy machine the dialog may still be filling in its start folder, which
// would overwrite what was typed.
bool TypeWhenSettled(HWND edit, const wchar_t* text) {
    for (int attempt = 0; attempt < 25; ++attempt) {
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
        Sleep(200);
        wchar_t now[MAX_PATH * 2];
        GetWindowTextW(edit, now, MAX_PATH * 2);
        if (wcscmp(now, text) == 0)
            return true;
    }
    return false;
}

BOOL CALLBACK FindTree(HWND window, LPARAM found) {
    wchar_t name[32];
    GetClassNameW(window, name, 32);
    if (_wcsicmp(name, WC_TREEVIEWW) == 0) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// Whether the browse dialog's tree has selected the item of that name.
bool TreeSelects(HWND dialog, const wchar_t* name) {
    HWND tree = nullptr;
    EnumChildWindows(dialog, FindTree, reinterpret_cast<LPARAM>(&tree));
    if (!tree)
        return false;
    wchar_t text[MAX_PATH] = L"";
    TVITEMW item = {};
    item.mask = TVIF_TEXT;
    item.hItem = TreeView_GetSelection(tree);
    item.pszText = text;
    item.cchTextMax = MAX_PATH;
    return item.hItem && TreeView_GetItem(tree, &item) && wcscmp(text, name) == 0;
}

// Waits until the browse dialog's tree has selected the folder: the dialog
// moves to its start folder only after filling the tree, which on a busy
// machine takes seconds, and Wine's dialog now and then drops that first
// move while the tree is still filling. After 10 s the folder is selected
// again with the same message.
bool WaitForTreeSelection(HWND dialog, const wchar_t* folder) {
    const wchar_t* name = wcsrchr(folder, L'\\') ? wcsrchr(folder, L'\\') + 1 : folder;
    for (int attempt = 0; attempt < 300; ++attempt) {
        if (TreeSelects(dialog, name))
            return true;
        if (attempt == 100)
            SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(folder));
        Sleep(100);
    }
    return false;
}

// Types text into the name box of the first dialog that appears (unless
// null), or waits for its tree to select a folder (unless null), and presses
// a button. The button is pressed even when typing or waiting failed, so a
// failing case ends instead of leaving the dialog open; the result says
// whether the dialog was answered as asked.
bool AnswerWhenShown(const wchar_t* text, int button, const wchar_t* selected = nullptr) {
    for (int i = 0; i < 200; ++i) {
        HWND dialog = nullptr;
        EnumWindows(FindOwnDialog, reinterpret_cast<LPARAM>(&dialog));
        if (dialog) {
            Sleep(300);
            bool answered = true;
            if (text) {
                HWND edit = nullptr;
                EnumChildWindows(dialog, FindEdit, reinterpret_cast<LPARAM>(&edit));
                answered = edit && TypeWhenSettled(edit, text);
            }
            if (answered && selected)
                answered = WaitForTreeSelection(dialog, selected);
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
            return answered;
        }
        Sleep(50);
    }
    return false;
}

TEST(FolderDialog, ReturnsTheChosenFolderOrNothing) {
    ZrAppInit();
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring start = std::wstring(temp) + L"orvan_folder_test";
    CreateDirectoryW(start.c_str(), nullptr);
    std::wstring chosen = start + L"\\inner";
    CreateDirectoryW(chosen.c_str(), nullptr);

    struct Case {
        const wchar_t* typed;
        int button;
        bool confirmed;
    };
    for (const Case& c : {Case{chosen.c_str(), IDOK, true}, Case{nullptr, IDCANCEL, false}}) {
        wchar_t buffer[MAX_PATH] = L"old";
        bool shown = false;
        std::thread driver([&] { shown = AnswerWhenShown(c.typed, c.button); });
        bool confirmed = ZrBrowseForFolder(nullptr, buffer, sizeof(buffer), start.c_str());
        driver.join();
        EXPECT_TRUE(shown);
        EXPECT_EQ(confirmed, c.confirmed) << "button " << c.button;
        EXPECT_STREQ(buffer, c.confirmed ? chosen.c_str() : L"");
    }
    wchar_t none[2];
    EXPECT_FALSE(ZrBrowseForFolder(nullptr, none, 0, nullptr));
    // A typed start folder that is no folder ("/abc" crashed the shell's
    // parse of it under Wine): the dialog opens all the same.
    for (const wchar_t* typed : {L"/abc", L"a:b", L"\\\\?\\Z:\\x"}) {
        wchar_t buffer[MAX_PATH] = L"old";
        bool shown = false;
        std::thread driver([&] { shown = AnswerWhenShown(nullptr, IDCANCEL); });
        EXPECT_FALSE(ZrBrowseForFolder(nullptr, buffer, sizeof(buffer), typed));
        driver.join();
        EXPECT_TRUE(shown);
    }

    // The older browse dialog of Windows before 6, which opens on the start folder.
    const bool vistaOrLater = ZrIsVistaOrLater;
    ZrIsVistaOrLater = false;
    for (const Case& c : {Case{nullptr, IDOK, true}, Case{nullptr, IDCANCEL, false}}) {
        wchar_t buffer[MAX_PATH] = L"old";
        bool shown = false;
        std::thread driver([&] {
            shown = AnswerWhenShown(c.typed, c.button, c.confirmed ? chosen.c_str() : nullptr);
        });
        bool confirmed = ZrBrowseForFolder(nullptr, buffer, sizeof(buffer), chosen.c_str());
        driver.join();
        EXPECT_TRUE(shown);
        EXPECT_EQ(confirmed, c.confirmed) << "older dialog, button " << c.button;
        EXPECT_STREQ(buffer, c.confirmed ? chosen.c_str() : L"");
    }
    ZrIsVistaOrLater = vistaOrLater;

    RemoveDirectoryW(chosen.c_str());
    RemoveDirectoryW(start.c_str());
    CoUninitialize();
    ZrAppDone();
}

}  // namespace
