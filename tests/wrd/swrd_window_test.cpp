// The Sherry WRD display in its window on the test display: the fixture
// script played to its end, shown 1:1 and scaled, with a screenshot.
#include <windows.h>

#include <gtest/gtest.h>

#include "base/settings/app_init.h"
#include "gix/files/folder.h"
#include "playback/play_status.h"
#include "swrd_test_support.h"
#include "tests/ui/ui_test_support.h"
#include "tests/wrd/wrd_form_hooks.h"
#include "ui/screenshot.h"
#include "wrd/swrd_display.h"
#include "wrd/wrd_form.h"

namespace {

class SherryWindow : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ZrAppInit();
    }
    void TearDown() override {
        ZrAppDone();
        UiTest::TearDown();
    }
    static COLORREF PixelAt(HWND window, int x, int y) {
        HDC dc = GetDC(window);
        const COLORREF colour = GetPixel(dc, x, y);
        ReleaseDC(window, dc);
        return colour;
    }
};

TEST_F(SherryWindow, ShowsTheScriptsScreenAtAnySize) {
    std::wstring path = FixtureFolder();
    for (wchar_t& c : path)
        if (c == L'\\')
            c = L'/';
    auto* folder = new ZrGixFolder;
    folder->Init(nullptr, (path + L"/").c_str());
    IGixFile* midi = NamedFile(L"commands.mid");

    TWRDForm form(nullptr, ZrWrdFormSherry);
    ASSERT_TRUE(form.Created());
    form.SetShown(true);
    form.SetClientSize(640, 480);
    Settle();
    TZrWRD* display = form.Display();
    ASSERT_TRUE(display->Open(midi, folder, nullptr));
    EXPECT_STREQ(display->GetFileName(), L"commands.sry");
    form.UpdateCaption();
    EXPECT_EQ(form.Caption(), L"Sherry WRD - commands.sry -");

    ZrPlayStatus status;
    status.state = 1;
    status.position = 10000;  // past the last record
    display->Start(&status);
    EXPECT_FALSE(display->IsFinished());
    ASSERT_TRUE(PumpUntil([&] { return display->IsFinished(); }));
    Settle(200);
    // Screen (5, 5) holds index 4, (605, 5) index 20 of the fixture's last palette.
    const HWND window = display->Handle();
    EXPECT_EQ(PixelAt(window, 5, 5), RGB(20, 30, 90));
    EXPECT_EQ(PixelAt(window, 605, 5), RGB(240, 240, 240));
    EXPECT_TRUE(ZrSaveWindowPng(form.Handle(), (ArtifactsFolder() + L"\\sherry_wrd.png").c_str()));

    // Half the size: the thread draws the scaled screen.
    form.SetClientSize(320, 240);
    Settle(300);
    EXPECT_EQ(PixelAt(window, 2, 2), RGB(20, 30, 90));
    EXPECT_EQ(PixelAt(window, 303, 2), RGB(240, 240, 240));

    // Stopped, the picture stays; closed, it is empty.
    display->Stop();
    EXPECT_TRUE(display->IsFinished());
    Settle(100);
    EXPECT_EQ(PixelAt(window, 2, 2), RGB(20, 30, 90));
    display->Close();
    Settle(100);
    EXPECT_FALSE(display->IsOpen());
    EXPECT_EQ(PixelAt(window, 2, 2), RGB(0, 0, 0));
    midi->Release();
    folder->Release();
}

// Pauses park the thread (the form's top-most switch brackets its window's
// re-creation with them); a stop while paused still ends it.
TEST_F(SherryWindow, StopEndsAPausedThread) {
    MemoryFolder* folder = new MemoryFolder;
    folder->Add(L"song.sry", SwrdBuilder().Record(100, {0x20}).Record(100000, {0x20}).data);
    IGixFile* midi = NamedFile(L"song.mid");
    TWRDForm form(nullptr, ZrWrdFormSherry);
    ASSERT_TRUE(form.Created());
    TZrWRD* display = form.Display();
    ASSERT_TRUE(display->Open(midi, folder, nullptr));
    ZrPlayStatus status;
    status.state = 1;
    display->Start(&status);
    EXPECT_TRUE(display->Pause());
    EXPECT_TRUE(display->Pause());
    display->Resume();
    display->Resume();
    EXPECT_FALSE(display->IsFinished());
    EXPECT_TRUE(display->Pause());
    EXPECT_TRUE(display->Pause());
    display->Resume();
    display->Stop();
    EXPECT_TRUE(display->IsFinished());
    display->Start(&status);
    display->Close();
    EXPECT_EQ(folder->References(), 1u);
    EXPECT_EQ(folder->liveFiles, 0);
    midi->Release();
    folder->Release();
}

// Started while the gapless switch to its song is still queued, the thread
// waits for the switch; the window changing meanwhile (the top-most item
// pauses the thread while the window is made again) does not wait for the
// switch, which can pass only once the main thread goes on. It froze the
// program.
TEST_F(SherryWindow, APauseDoesNotWaitForAQueuedGaplessSwitch) {
    MemoryFolder* folder = new MemoryFolder;
    folder->Add(L"song.sry", SwrdBuilder().Record(100, {0x20}).Record(100000, {0x20}).data);
    IGixFile* midi = NamedFile(L"song.mid");
    TWRDForm form(nullptr, ZrWrdFormSherry);
    ASSERT_TRUE(form.Created());
    TZrWRD* display = form.Display();
    ASSERT_TRUE(display->Open(midi, folder, nullptr));
    ZrPlayStatus status;
    status.state = 1;
    status.boundaryPending = 1;
    display->Start(&status);
    Settle(200);
    const DWORD before = GetTickCount();
    TWRDFormTestAccess::Menu(form).Find(L"miTopMost")->Click();
    EXPECT_LT(GetTickCount() - before, 1000u);
    status.boundaryPending = 0;
    display->Stop();
    EXPECT_TRUE(display->IsFinished());
    display->Close();
    midi->Release();
    folder->Release();
}

}  // namespace
