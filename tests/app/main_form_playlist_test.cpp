// The main window's play list with the real plug-in tree: a dropped folder
// added with the progress window, which shows only when the addition takes
// more than two seconds and whose cancel stops it with the list consistent;
// files dropped while an addition runs join it.
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <string>
#include <vector>

#include "tests/app/main_form_support.h"
#include "tests/app/play_list_form_hooks.h"

namespace {

DWORD fakeNow = 0;
DWORD stepMs = 0;
// Posted once when the clock passes its time: what the user does meanwhile.
DWORD actAt = 0;
HWND actWindow = nullptr;
UINT actMessage = 0;
WPARAM actParam = 0;

// Every reading of the clock moves it on by stepMs.
DWORD FakeTicks() {
    fakeNow += stepMs;
    if (actWindow && fakeNow >= actAt) {
        PostMessageW(actWindow, actMessage, actParam, 0);
        actWindow = nullptr;
    }
    return fakeNow;
}

HGLOBAL DropOf(const std::vector<std::wstring>& paths) {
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

class MainFormPlayList : public MainForm {
protected:
    void SetUp() override {
        MainForm::SetUp();
        songs = folders->root() + L"songs\\";
        ZrCreateFolders((songs + L"sub").c_str(), true);
        const std::wstring song = Env(L"ORVAN_APP_FIXTURES") + L"\\s1.mpc";
        for (int n = 0; n < 30; ++n) {
            const std::wstring copy =
                songs + (n < 20 ? L"" : L"sub\\") + L"song" + std::to_wstring(n) + L".mpc";
            CopyFileW(song.c_str(), copy.c_str(), FALSE);
        }
        WriteBytes(songs + L"notes.txt", "not a song");
    }
    void TearDown() override {
        zrPlayListFormTicks = GetTickCount;
        MainForm::TearDown();
    }
    static HWND JobWindow() { return FindWindowW(L"TPlayListForm", nullptr); }
    std::wstring songs;
};

TEST_F(MainFormPlayList, TheProgressWindowShowsOnlyForLongAdditionsAndCancelStopsThem) {
    auto* form = new TFrmMIDI();
    ASSERT_TRUE(
        PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 10000));
    ASSERT_NE(JobWindow(), nullptr);
    HWND cancel = FindWindowExW(JobWindow(), nullptr, L"Button", nullptr);
    ASSERT_NE(cancel, nullptr);
    zrPlayListFormTicks = FakeTicks;

    // A quick addition of the tree: the window never shows; songs dropped
    // while it runs join it.
    const std::wstring fixtures = Env(L"ORVAN_APP_FIXTURES") + L"\\";
    fakeNow = 0;
    stepMs = 1;
    actAt = 5;
    actWindow = form->Handle();
    actMessage = WM_DROPFILES;
    actParam = WPARAM(DropOf({fixtures + L"s1.mpc", fixtures + L"s2.mpc"}));
    SendMessageW(form->Handle(), WM_DROPFILES, WPARAM(DropOf({songs})), 0);
    EXPECT_EQ(actWindow, nullptr);
    EXPECT_EQ(form->ListCount(), 32);
    EXPECT_FALSE(IsWindowVisible(JobWindow()));

    // A slow one (each step takes a tenth of a second): shown once two
    // seconds passed; a cancel then stops it at that step, the songs added so
    // far stay.
    form->ProcessCommandLine(L"/clear");
    Settle();
    ASSERT_EQ(form->ListCount(), 0);
    fakeNow = 0;
    stepMs = 100;
    actAt = 2200;
    actWindow = cancel;
    actMessage = BM_CLICK;
    actParam = 0;
    SendMessageW(form->Handle(), WM_DROPFILES, WPARAM(DropOf({songs})), 0);
    const int added = form->ListCount();
    EXPECT_GE(added, 15);
    EXPECT_LT(added, 30) << "the cancel stopped the addition";
    EXPECT_TRUE(IsWindowVisible(JobWindow()));
    wchar_t caption[32] = {};
    GetWindowTextW(cancel, caption, 32);
    EXPECT_STREQ(caption, L"完了");
    // The window closes itself; the list stays as it was.
    zrPlayListFormTicks = GetTickCount;
    EXPECT_TRUE(PumpUntil([] { return !IsWindowVisible(JobWindow()); }, 3000));
    EXPECT_EQ(form->ListCount(), added);
    form->PrepareClose();
    delete form;
}

}  // namespace
