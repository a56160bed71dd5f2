/*
 * Checks a message box that closes itself after a time. Two tests show real boxes: one is left
 * alone until it times out with -1, the other is answered by a helper thread. The third swaps in a
 * recorder that returns its button at once, so no box appears. Each test also makes sure that no
 * WM_QUIT stays in the thread's queue.
 */
#include <gtest/gtest.h>

#include <process.h>

#include "base/settings/app_init.h"
#include "base/shell/message_box.h"
#include "tests/base/shell/message_box_recorder.h"

namespace {

// Finds the box with a caption from another thread and presses a button.
struct BoxAnswerer {
    const wchar_t* caption;
    WPARAM button;
    bool found = false;
    HANDLE thread = nullptr;

    // Must be called before the box is shown, since showing it blocks the caller. The thread uses
    // this object, which has to live until Join.
    void Start() {
        thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Run, this, 0, nullptr));
    }
    void Join() {
        WaitForSingleObject(thread, 20000);
        CloseHandle(thread);
    }
    static unsigned __stdcall Run(void* self) {
        BoxAnswerer* answerer = static_cast<BoxAnswerer*>(self);
        // Looks 1000 times with 10 ms between, about 10 s, so it gives up well before Join's 20 s
        // and the box's own timeout run out.
        for (int i = 0; i < 1000; ++i) {
            HWND box = FindWindowW(L"#32770", answerer->caption);
            if (box && IsWindowVisible(box)) {
                answerer->found = true;
                PostMessageW(box, WM_COMMAND, MAKEWPARAM(answerer->button, BN_CLICKED), 0);
                return 0;
            }
            Sleep(10);
        }
        return 0;
    }
};

bool QuitWaiting() {
    MSG message;
    return PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

class TimedMessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override { ZrAppInit(); }
    void TearDown() override { ZrAppDone(); }
};

TEST_F(TimedMessageBoxTest, UnansweredBoxClosesItselfWithoutStrayQuit) {
    DWORD start = GetTickCount();
    int result =
        ZrTimedMessageBox(nullptr, L"Device busy", L"Orvan timed box", MB_RETRYCANCEL, 400);
    DWORD elapsed = GetTickCount() - start;
    EXPECT_EQ(result, -1);
    // The bound is 50 ms below the timeout because GetTickCount moves in coarse steps.
    EXPECT_GE(elapsed, 350u);
    EXPECT_FALSE(QuitWaiting());
    EXPECT_EQ(FindWindowW(L"#32770", L"Orvan timed box"), nullptr);
}

TEST_F(TimedMessageBoxTest, AnsweredBoxReturnsTheButton) {
    BoxAnswerer answerer{L"Orvan answered box", IDRETRY};
    answerer.Start();
    int result = ZrTimedMessageBox(nullptr, L"Device busy", L"Orvan answered box",
                                   MB_RETRYCANCEL | MB_ICONERROR, 20000);
    answerer.Join();
    // Read after Join, when the thread no longer writes it.
    EXPECT_TRUE(answerer.found);
    EXPECT_EQ(result, IDRETRY);
    EXPECT_FALSE(QuitWaiting());
}

TEST_F(TimedMessageBoxTest, GoesThroughTheSeamWithTopmostAdded) {
    MessageBoxRecorder recorder(IDCANCEL);
    EXPECT_EQ(ZrTimedMessageBox(nullptr, L"text", L"MIDI Device Error", MB_RETRYCANCEL, 15000),
              IDCANCEL);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].caption, L"MIDI Device Error");
    EXPECT_EQ(recorder.boxes[0].type, UINT(MB_RETRYCANCEL | MB_TOPMOST));
    EXPECT_FALSE(QuitWaiting());
}

}  // namespace
