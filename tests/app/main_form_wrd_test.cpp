// The main window's WRD windows over the play controller: a song with a Neo
// WRD companion opens its window, which follows the song through our
// stand-in engine; "ShowWrd" off destroys it and saves its place, on again
// brings it back at once; the next song's other kind replaces it; the
// uninstall exit saves no place.
#include <algorithm>

#include "base/settings/settings_records.h"
#include "tests/app/main_form_support.h"
#include "ui/screenshot.h"

namespace {

const char NeoDocument[] = "NBF stand-in\n0 fill 0 0 640 400 FF0000\n";

// The visible WRD window of this caption, or null.
HWND WrdWindow(const wchar_t* caption) {
    HWND window = FindWindowW(L"TWRDForm", caption);
    return window && IsWindowVisible(window) ? window : nullptr;
}

COLORREF DisplayPixel(HWND form, int x, int y) {
    HWND display = FindWindowExW(form, nullptr, L"TZrWRD", nullptr);
    TBitmap shot;
    if (!display || !ZrCaptureWindow(display, &shot))
        return CLR_INVALID;
    const uint8_t* row = shot.ScanLine(y);
    return row ? PixelOf(row, x) : CLR_INVALID;
}

SIZE ClientOf(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    return {client.right, client.bottom};
}

void SetClient(HWND window, int width, int height) {
    RECT outer, client;
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    SetWindowPos(window, nullptr, 0, 0, width + (outer.right - outer.left) - client.right,
                 height + (outer.bottom - outer.top) - client.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

class MainFormWrd : public MainForm {
protected:
    void SetUp() override {
        MainForm::SetUp();
        songs = folders->program() + L"songs\\";
        Copy(Env(L"ORVAN_APP_FIXTURES") + L"\\long.mpc", songs, L"neo.mpc");
        WriteBytes(songs + L"neo.nbf", NeoDocument);
        Copy(Env(L"ORVAN_APP_FIXTURES") + L"\\long.mpc", songs, L"sherry.mpc");
        WriteBytes(songs + L"sherry.sry", "not a script");
        Copy(Env(L"ORVAN_APP_FIXTURES") + L"\\long.mpc", songs, L"mimpi.mpc");
        WriteBytes(songs + L"mimpi.wrd", "WRD script");
        // The stand-in engine where the program's folder holds the real one.
        Copy(Env(L"ORVAN_NWRD_STAND_IN"), folders->program(), L"zrnwdll.dll");
    }
    TFrmMIDI* StartForm() {
        auto* form = new TFrmMIDI();
        EXPECT_TRUE(
            PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 10000));
        return form;
    }
    void Play(TFrmMIDI* form, const wchar_t* name) {
        form->ProcessCommandLine((L"\"" + songs + name + L"\"").c_str());
    }
    std::wstring songs;
};

TEST_F(MainFormWrd, WindowsFollowTheSongsAndTheSetting) {
    TFrmMIDI* form = StartForm();
    Play(form, L"neo.mpc");
    // Opened, started, and drawing the document at the song's position.
    ASSERT_TRUE(PumpUntil([] { return WrdWindow(L"Neo WRD - neo.nbf -") != nullptr; }, 10000));
    HWND neo = WrdWindow(L"Neo WRD - neo.nbf -");
    EXPECT_TRUE(PumpUntil([&] { return DisplayPixel(neo, 20, 20) == RGB(0xFF, 0, 0); }, 5000));
    EXPECT_EQ(FindWindowW(L"TWRDForm", nullptr), neo) << "one WRD window only";
    EXPECT_NE(SendMessageW(neo, WM_GETICON, ICON_BIG, 0), 0) << "the Neo WRD row icon";
    // The info panel's length row names the kind with what its window shows.
    bool named = false;
    for (int row = 0; row < TFrmMIDI::InfoRowCount; ++row)
        named =
            named || form->InfoRowText(row).find(L", Neo WRD - neo.nbf -") != std::wstring::npos;
    EXPECT_TRUE(named);

    // Off: destroyed, its place saved.
    SetClient(neo, 480, 300);
    form->SetShowWrd(false);
    EXPECT_FALSE(IsWindow(neo));
    ZrWrdWindowOptions place;
    place.LoadSave(true);
    EXPECT_EQ(place.Width, 480);
    EXPECT_EQ(place.Height, 300);
    // On while the song plays: back at once with that place, and started.
    form->SetShowWrd(true);
    neo = WrdWindow(L"Neo WRD - neo.nbf -");
    ASSERT_NE(neo, nullptr);
    EXPECT_EQ(ClientOf(neo).cx, 480);
    EXPECT_TRUE(PumpUntil([&] { return DisplayPixel(neo, 20, 20) == RGB(0xFF, 0, 0); }, 5000));

    // A song with only a Sherry WRD companion: the Neo window's place is
    // saved and the window destroyed; the Sherry window takes the place.
    SetClient(neo, 560, 350);
    Play(form, L"sherry.mpc");
    ASSERT_TRUE(PumpUntil([] { return FindWindowW(L"TWRDForm", nullptr) != nullptr; }, 10000));
    EXPECT_FALSE(IsWindow(neo));
    HWND sherry = FindWindowW(L"TWRDForm", nullptr);
    wchar_t caption[64];
    GetWindowTextW(sherry, caption, 64);
    EXPECT_EQ(std::wstring(caption).rfind(L"Sherry WRD - ", 0), 0u);
    EXPECT_EQ(ClientOf(sherry).cx, 560);
    EXPECT_EQ(ClientOf(sherry).cy, 420);

    // A MIMPI WRD companion without a viewer installed: the Sherry window
    // goes, nothing else appears, and the song plays.
    Play(form, L"mimpi.mpc");
    EXPECT_TRUE(PumpUntil([&] { return form->PlayState() == 1 && !IsWindow(sherry); }, 10000));
    EXPECT_EQ(FindWindowW(L"TWRDForm", nullptr), nullptr);
    form->PrepareClose();
    delete form;
}

TEST_F(MainFormWrd, TheUninstallExitSavesNoPlace) {
    TFrmMIDI* form = StartForm();
    Play(form, L"neo.mpc");
    ASSERT_TRUE(PumpUntil([] { return WrdWindow(L"Neo WRD - neo.nbf -") != nullptr; }, 10000));
    HWND neo = WrdWindow(L"Neo WRD - neo.nbf -");
    SetClient(neo, 800, 500);
    form->closeMode = 2;
    form->PrepareClose();
    delete form;
    EXPECT_FALSE(IsWindow(neo));
    ZrWrdWindowOptions place;
    place.LoadSave(true);
    EXPECT_NE(place.Width, 800);
}

}  // namespace
