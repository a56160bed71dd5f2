#pragma once
// Helpers of the window tests: the application set up once, a message pump
// with a deadline, and the folder where tests leave their screenshots.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "ui/application.h"
#include "ui/form.h"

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
