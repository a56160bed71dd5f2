#pragma once
// Drives the open settings dialog (or another settings window) as a user
// does: finds its controls by name and sends them the messages of typing,
// clicking, choosing and sliding.

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

#include "settings/config/cfg_dlg.h"
#include "tests/ui/ui_test_support.h"
#include "ui/screenshot.h"

class CfgDlgDriver {
public:
    virtual ~CfgDlgDriver() = default;
    // The window driven.
    virtual TWindow* DrivenWindow() { return TCfgDlg::Current(); }
    HWND Control(const wchar_t* name) {
        TWindow* window = DrivenWindow();
        TWindow* control = window ? window->FindControl(name) : nullptr;
        EXPECT_NE(control, nullptr) << std::wstring(name).size();
        return control ? control->Handle() : nullptr;
    }
    std::wstring Text(const wchar_t* name) {
        wchar_t text[2048] = {};
        GetWindowTextW(Control(name), text, 2048);
        return text;
    }
    void Type(const wchar_t* name, const wchar_t* text) {
        SendMessageW(Control(name), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    }
    void Click(const wchar_t* name) {
        SendMessageW(Control(name), BM_CLICK, 0, 0);
        Settle(10);
    }
    bool Checked(const wchar_t* name) {
        return SendMessageW(Control(name), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    bool Enabled(const wchar_t* name) { return IsWindowEnabled(Control(name)) != FALSE; }
    int Chosen(const wchar_t* name) { return int(SendMessageW(Control(name), CB_GETCURSEL, 0, 0)); }
    // Chooses an entry as the user does: the selection, then its notification.
    void Choose(const wchar_t* name, int index) {
        HWND box = Control(name);
        SendMessageW(box, CB_SETCURSEL, WPARAM(index), 0);
        SendMessageW(GetParent(box), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(box));
    }
    // Moves a track bar as the user does: the position, then its notification.
    static void Slide(HWND bar, int position) {
        SendMessageW(bar, TBM_SETPOS, TRUE, position);
        SendMessageW(GetParent(bar), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position),
                     reinterpret_cast<LPARAM>(bar));
    }
    // The text of a tree view's node.
    static std::wstring NodeText(HWND tree, HTREEITEM item) {
        wchar_t text[300] = {};
        TVITEMW data = {};
        data.mask = TVIF_TEXT;
        data.hItem = item;
        data.pszText = text;
        data.cchTextMax = 300;
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
        return text;
    }
    void Screenshot(const wchar_t* file) {
        std::wstring path = ArtifactsFolder() + L"\\" + file;
        EXPECT_TRUE(ZrSaveWindowPng(DrivenWindow()->Handle(), path.c_str()));
    }
};
