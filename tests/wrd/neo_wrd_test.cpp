// The Neo WRD display in its window over our stand-in engine: the document
// opened from the song's folder, pictures the engine asks for (only inside
// that folder), the picture following the play position, update rectangles
// reaching the window, a seek back rendering anew, and no engine at all.
#include <gtest/gtest.h>

#include <string>

#include "base/files/folders.h"
#include "base/files/temp_folder.h"
#include "base/settings/app_init.h"
#include "gix/files/memory_file.h"
#include "playback/play_status.h"
#include "tests/gix/runner/runner_test_support.h"
#include "tests/ui/ui_test_support.h"
#include "tests/wrd/wrd_form_hooks.h"
#include "ui/screenshot.h"
#include "wrd/neo_wrd.h"
#include "wrd/wrd_form.h"
#include "wrd/wrd_names.h"

namespace {

const COLORREF Navy = RGB(0, 0, 0x80);
const COLORREF Red = RGB(0xFF, 0, 0);
const COLORREF Green = RGB(0, 0xFF, 0);
const COLORREF Yellow = RGB(0xFF, 0xFF, 0);

// The program's folder: the stand-in engine's, or one without an engine.
void PlaceEngine(bool present) {
    ZrUnloadNwrdLibrary();
    std::wstring folder;
    if (present) {
        const char* standIn = std::getenv("ORVAN_NWRD_STAND_IN");
        ASSERT_NE(standIn, nullptr);
        folder.assign(standIn, standIn + strlen(standIn));
        folder = folder.substr(0, folder.find_last_of(L'\\') + 1);
    } else {
        folder = std::wstring(ZrTempFolder);
    }
    wcscpy(ZrProgramFolder, folder.c_str());
}

// The colour of the display's pixel (client coordinates).
COLORREF DisplayPixel(TZrWRD* display, int x, int y) {
    TBitmap shot;
    if (!ZrCaptureWindow(display->Handle(), &shot))
        return CLR_INVALID;
    // The capture holds the window with its frame; a child has none.
    const uint8_t* row = shot.ScanLine(y);
    return row && x < shot.Width() ? PixelOf(row, x) : CLR_INVALID;
}

bool PixelBecomes(TZrWRD* display, int x, int y, COLORREF colour) {
    return PumpUntil([&] { return DisplayPixel(display, x, y) == colour; }, 5000);
}

const char Document[] = "NBF stand-in\n"
                        "0 fill 0 0 640 400 000080\n"
                        "0 picture red.bin 10 10 110 60\n"
                        "0 picture ..\\secret.bin 400 10 500 60\n"
                        "0 picture C:\\secret.bin 400 70 500 120\n"
                        "300 fill 200 100 300 200 00FF00\n"
                        "2000 fill 0 300 100 400 FFFF00\n";

class NeoWrd : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ZrAppInit();
        wcscpy(savedProgramFolder, ZrProgramFolder);
        ZrInitTempFolder((L"OrvanNeoWrd" + std::to_wstring(GetCurrentProcessId())).c_str(),
                         L"Orvane Player");
        ZrCreateFolders(ZrTempFolder, true);
        folder = new TestFolder(L"album", {{L"song.nbf", Document},
                                           {L"red.bin", std::string("\xFF\x00\x00", 3)},
                                           {L"..\\secret.bin", "\xFF\xFF\xFF"},
                                           {L"C:\\secret.bin", "\xFF\xFF\xFF"}});
        midi = new ZrGixMemoryFile("MThd", 4, L"song.mid");
    }
    void TearDown() override {
        form.reset();
        midi->Release();
        folder->Release();
        ZrUnloadNwrdLibrary();
        wcscpy(ZrProgramFolder, savedProgramFolder);
        ZrDeleteTempFolder();
        ZrAppDone();
        UiTest::TearDown();
    }
    void MakeForm() {
        form = std::make_unique<TWRDForm>(nullptr, ZrWrdFormNeo);
        ASSERT_TRUE(form->Created());
        form->SetClientSize(640, 400);
        form->SetShown(true);
        Settle();
    }

    std::unique_ptr<TWRDForm> form;
    TestFolder* folder = nullptr;
    IGixFile* midi = nullptr;
    ZrPlayStatus status;
    wchar_t savedProgramFolder[MAX_PATH] = {};
};

TEST_F(NeoWrd, PictureFollowsThePositionInTheWindow) {
    PlaceEngine(true);
    MakeForm();
    TZrWRD* display = form->Display();
    ASSERT_TRUE(display->Open(midi, folder, nullptr));
    form->UpdateCaption();
    EXPECT_EQ(form->Caption(), L"Neo WRD - song.nbf -");
    EXPECT_TRUE(display->IsOpen());
    status.position = 0;
    display->Start(&status);
    // The picture of time 0: the named file's colour, but nothing from
    // names outside the song's folder.
    EXPECT_TRUE(PixelBecomes(display, 50, 30, Red));
    EXPECT_EQ(DisplayPixel(display, 450, 30), Navy);
    EXPECT_EQ(DisplayPixel(display, 450, 90), Navy);
    EXPECT_EQ(DisplayPixel(display, 250, 150), Navy);
    // The engine's update rectangle of 300 ms reaches the window.
    status.position = 400;
    EXPECT_TRUE(PixelBecomes(display, 250, 150, Green));
    status.position = 2000;
    EXPECT_TRUE(PixelBecomes(display, 50, 350, Yellow));
    ZrSaveWindowPng(form->Handle(), (ArtifactsFolder() + L"\\wrd_window.png").c_str());

    // Staying on top parks the running thread while the window changes.
    TMenuItem* topMost = TWRDFormTestAccess::Menu(*form).Find(L"miTopMost");
    topMost->Click();
    EXPECT_TRUE(form->TopMost());
    topMost->Click();
    EXPECT_FALSE(form->TopMost());

    // Back by 1000 ms keeps the picture; by 1001 ms it is rendered anew.
    status.position = 1000;
    Settle(200);
    EXPECT_EQ(DisplayPixel(display, 50, 350), Yellow);
    status.position = 999;
    EXPECT_TRUE(PixelBecomes(display, 50, 350, Navy));
    EXPECT_EQ(DisplayPixel(display, 250, 150), Green);

    // Sized larger, the picture keeps 640:400, centred, and is scaled.
    form->SetClientSize(1000, 500);
    Settle();
    const RECT bounds = display->BoundsRect();
    EXPECT_EQ(std::vector<long>({bounds.left, bounds.top, bounds.right, bounds.bottom}),
              std::vector<long>({100, 0, 900, 500}));
    EXPECT_TRUE(PixelBecomes(display, 62, 37, Red));
    EXPECT_EQ(DisplayPixel(display, 312, 187), Green);

    display->Stop();
    EXPECT_TRUE(display->IsFinished());
    display->Close();
    EXPECT_FALSE(display->IsOpen());
    EXPECT_STREQ(display->GetFileName(), L"");
    EXPECT_TRUE(PixelBecomes(display, 62, 37, RGB(0, 0, 0)));
}

TEST_F(NeoWrd, AGaplessSwitchHoldsThePictureBack) {
    PlaceEngine(true);
    MakeForm();
    TZrWRD* display = form->Display();
    ASSERT_TRUE(display->Open(midi, folder, nullptr));
    // Started while the switch to this song is still queued: the position
    // is the previous song's, so nothing is drawn for it.
    status.boundaryPending = 1;
    status.position = 400;
    display->Start(&status);
    Settle(200);
    EXPECT_EQ(DisplayPixel(display, 50, 30), RGB(0, 0, 0));
    // The window changing meanwhile does not wait for the switch.
    const DWORD before = GetTickCount();
    TWRDFormTestAccess::Menu(*form).Find(L"miTopMost")->Click();
    EXPECT_LT(GetTickCount() - before, 1000u);
    status.boundaryPending = 0;
    EXPECT_TRUE(PixelBecomes(display, 250, 150, Green));
    display->Stop();
}

TEST_F(NeoWrd, PausesNestAndAStopWhilePausedEndsTheThread) {
    PlaceEngine(true);
    MakeForm();
    TZrWRD* display = form->Display();
    ASSERT_TRUE(display->Open(midi, folder, nullptr));
    status.position = 0;
    display->Start(&status);
    EXPECT_TRUE(PixelBecomes(display, 50, 30, Red));
    // Two pauses and two resumes: the thread follows the song again.
    EXPECT_TRUE(display->Pause());
    EXPECT_TRUE(display->Pause());
    display->Resume();
    display->Resume();
    status.position = 400;
    EXPECT_TRUE(PixelBecomes(display, 250, 150, Green));
    // Stopped while paused: the thread still ends.
    display->Pause();
    display->Stop();
    EXPECT_TRUE(display->IsFinished());
}

TEST_F(NeoWrd, WithoutTheEngineNothingOpensAndNoBoxAppears) {
    PlaceEngine(false);
    MakeForm();
    TZrWRD* display = form->Display();
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(display->Open(midi, folder, nullptr));
    form->UpdateCaption();
    EXPECT_EQ(form->Caption(), L"Neo WRD - (none) -");
    display->Start(&status);
    EXPECT_TRUE(display->IsFinished());
    Settle(100);
    // No window of this process other than the WRD window.
    int others = 0;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM count) -> BOOL {
            wchar_t name[64];
            GetClassNameW(window, name, 64);
            if (IsWindowVisible(window) && wcscmp(name, L"TWRDForm") != 0)
                ++*reinterpret_cast<int*>(count);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&others));
    EXPECT_EQ(others, 0);
}

TEST_F(NeoWrd, FailedOpensLeaveTheDisplayClosed) {
    PlaceEngine(true);
    MakeForm();
    TZrWRD* display = form->Display();
    // No ".nbf" beside the song, and a document the engine refuses.
    IGixFile* other = new ZrGixMemoryFile("MThd", 4, L"other.mid");
    EXPECT_FALSE(display->Open(other, folder, nullptr));
    other->Release();
    TestFolder* refused = new TestFolder(L"album", {{L"song.nbf", "not a document"}});
    EXPECT_FALSE(display->Open(midi, refused, nullptr));
    refused->Release();
    EXPECT_FALSE(display->IsOpen());
    // Start with nothing open: the thread ends at once, but is finished
    // only once Stop has deleted it.
    display->Start(&status);
    Settle(50);
    EXPECT_FALSE(display->IsFinished());
    display->Stop();
    EXPECT_TRUE(display->IsFinished());
    // The same display opens a good document afterwards.
    EXPECT_TRUE(display->Open(midi, folder, nullptr));
}

TEST(WrdNames, OnlyNamesInsideTheSongFolder) {
    struct Case {
        const wchar_t* name;
        const wchar_t* inside;  // null: refused
    } cases[] = {
        {L"pic.bmp", L"pic.bmp"},
        {L"sub/pic.bmp", L"sub\\pic.bmp"},
        {L"sub\\pic.bmp", L"sub\\pic.bmp"},
        {L"..\\pic.bmp", nullptr},
        {L"sub/../../pic.bmp", nullptr},
        {L"C:\\Windows\\win.ini", nullptr},
        {L"\\\\server\\share\\pic.bmp", nullptr},
        {L"\\pic.bmp", nullptr},
        {L"NUL", nullptr},
        {L"pic.bmp:stream", nullptr},
        {L"", nullptr},
    };
    for (const Case& c : cases) {
        std::wstring inside;
        EXPECT_EQ(ZrWrdNameInsideFolder(c.name, &inside), c.inside != nullptr);
        EXPECT_EQ(inside, c.inside ? c.inside : L"");
    }
}

}  // namespace
