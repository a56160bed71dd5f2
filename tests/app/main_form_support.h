// The main window in this process over zrmpc and zrwavout in a scratch
// program folder, with the settings key cleared before and after each test.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <memory>
#include <string>
#include <vector>

#include "app/frm_midi.h"
#include "tests/base/bindings/binding_rearm_hooks.h"
#include "tests/gix/host/host_test_support.h"
#include "tests/ui/ui_test_support.h"
#include "ui/application.h"

inline std::wstring Env(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    return value ? value : L"";
}

inline void Copy(const std::wstring& source, const std::wstring& folder, const wchar_t* name) {
    ZrCreateFolders(folder.c_str(), true);
    CopyFileW(source.c_str(), (folder + name).c_str(), FALSE);
}

// The files of a drop as the shell hands them over (wide names).
inline HGLOBAL DropOf(const std::vector<std::wstring>& paths) {
    std::wstring names;
    for (const std::wstring& path : paths)
        names += path + L'\0';
    names += L'\0';
    HGLOBAL drop = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
    auto* files = static_cast<DROPFILES*>(GlobalLock(drop));
    files->pFiles = sizeof(DROPFILES);
    files->fWide = TRUE;
    memcpy(reinterpret_cast<char*>(files) + sizeof(DROPFILES), names.data(),
           names.size() * sizeof(wchar_t));
    GlobalUnlock(drop);
    return drop;
}

// A picture of height x width for a tool-bar file: 24-bit, magenta.
inline void WriteToolBarBitmap(const std::wstring& path, int width, int height) {
    const int stride = (width * 3 + 3) & ~3;
    std::string bytes(54 + static_cast<size_t>(stride) * height, '\0');
    auto put32 = [&](size_t at, uint32_t value) {
        for (int n = 0; n < 4; ++n)
            bytes[at + n] = static_cast<char>(value >> (8 * n));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<uint32_t>(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    bytes[26] = 1;
    bytes[28] = 24;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t at = 54 + static_cast<size_t>(y) * stride + x * 3;
            bytes[at] = static_cast<char>(0xFF);
            bytes[at + 2] = static_cast<char>(0xFF);
        }
    }
    WriteBytes(path, bytes);
}

// The texts of a status bar's panels as its control holds them (what it
// draws), read through the control's own messages.
inline std::vector<std::wstring> StatusTexts(HWND bar, int panels = 6) {
    std::vector<std::wstring> texts;
    for (int n = 0; n < panels; ++n) {
        wchar_t text[512] = {};
        if (LOWORD(SendMessageW(bar, SB_GETTEXTLENGTHW, n, 0)) < 512)
            SendMessageW(bar, SB_GETTEXTW, n, LPARAM(text));
        texts.push_back(text);
    }
    return texts;
}

// Menus drawn with a Japanese face while it lives, as on the system of a
// Japanese user (the test display's default menu face has no Japanese
// glyphs, and the menu bar is the system's to draw); the metrics of the
// display are given back at its end.
class JapaneseMenuFace {
public:
    JapaneseMenuFace() {
        const std::wstring face = JapaneseFace();
        NONCLIENTMETRICSW metrics = {};
        metrics.cbSize = sizeof(metrics);
        if (face.empty() ||
            !SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
            return;
        saved = metrics;
        wcsncpy(metrics.lfMenuFont.lfFaceName, face.c_str(), LF_FACESIZE - 1);
        metrics.lfMenuFont.lfCharSet = SHIFTJIS_CHARSET;
        SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    }
    ~JapaneseMenuFace() {
        if (saved.cbSize)
            SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof(saved), &saved, 0);
    }
    JapaneseMenuFace(const JapaneseMenuFace&) = delete;
    JapaneseMenuFace& operator=(const JapaneseMenuFace&) = delete;

private:
    NONCLIENTMETRICSW saved = {};
};

class MainForm : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Application.Initialize();
        ZrAppInit();
        menuFace = new JapaneseMenuFace();
    }
    static void TearDownTestSuite() {
        delete menuFace;
        menuFace = nullptr;
        ZrAppDone();
    }
    static inline JapaneseMenuFace* menuFace = nullptr;
    void SetUp() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Tesmer's Soft\\ZrMIDI Player");
        RearmLibraryBindings();  // the window of an earlier test released them
        folders = std::make_unique<HostFolders>();
        Copy(Env(L"ORVAN_ZRMPC"), folders->program() + L"Plugins\\zrmpc\\", L"zrmpc.gix");
        Copy(Env(L"ORVAN_ZRWAVOUT"), folders->program() + L"Device\\zrwavout\\", L"zrwavout.gix");
        std::string out;
        for (wchar_t c : Output())
            out += static_cast<char>(c);
        ZrCreateFolders(Output().c_str(), true);
        WriteBytes(folders->program() + L"Device\\zrwavout\\zrwavout.gix.recipe",
                   "depths=16\nfolder=" + out + "\n");
    }
    void TearDown() override {
        folders.reset();
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Tesmer's Soft\\ZrMIDI Player");
    }
    std::wstring Output() const { return folders->program() + L"out\\"; }
    std::unique_ptr<HostFolders> folders;
};
