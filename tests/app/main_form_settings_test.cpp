// The settings dialog over the real main window: the values stored in the
// registry are shown, applied ones reach the main window, the engine and, at
// the window's close, the registry; Cancel changes nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/frm_midi.h"
#include "app/send_to.h"
#include "base/settings/reg_key.h"
#include "playback/decode_ahead_settings.h"
#include "playback/play_status.h"
#include "settings/config/cfg_lists.h"
#include "tests/gix/host/host_test_support.h"
#include "tests/settings/config/cfg_dlg_driver.h"

namespace {

const wchar_t kProgramKey[] = L"Software\\Tesmer's Soft\\ZrMIDI Player";

int StoredInt(const wchar_t* subkey, const wchar_t* name) {
    ZrRegKey key;
    if (!key.Open(subkey, false))
        return -12345;
    return key.GetInt(name, -12345);
}

std::wstring StoredText(const wchar_t* subkey, const wchar_t* name) {
    ZrRegKey key;
    wchar_t text[260] = {};
    if (key.Open(subkey, false))
        key.GetStr(name, text, sizeof(text));
    return text;
}

class MainFormSettings : public UiTest, public CfgDlgDriver {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ZrAppInit();
        RegDeleteTreeW(HKEY_CURRENT_USER, kProgramKey);
        folders = std::make_unique<HostFolders>();
        ZrGetPlayLimits(&savedLimits);
        savedAheadMs = ZrGetDecodeAheadMs();
    }
    void TearDown() override {
        ZrSetPlayLimits(savedLimits);
        ZrSetDecodeAheadMs(savedAheadMs);
        folders.reset();
        RegDeleteTreeW(HKEY_CURRENT_USER, kProgramKey);
        ZrAppDone();
        UiTest::TearDown();
    }
    std::unique_ptr<HostFolders> folders;
    ZrPlayLimits savedLimits;
    int32_t savedAheadMs = 5000;
};

// One main window per process (its close runs once), so one test walks the
// whole round: stored values shown, Cancel, OK, the registry at close.
TEST_F(MainFormSettings, StoredValuesAreShownAndAppliedOnesReachTheEngineAndTheRegistry) {
    {
        ZrRegKey key;
        ASSERT_TRUE(key.Open(L"Advanced", true));
        key.SetInt(L"MedleyTimeMS", 45000);
        key.SetInt(L"DefaultLoopCount", 5);
        key.SetInt(L"PreloadBufSizeMS", 700);
        ASSERT_TRUE(key.Open(L"Skin2", true));
        key.SetStr(L"MxFont", L"Arial");
        key.SetInt(L"MxFontSize", 12);
        ASSERT_TRUE(key.Open(L"Priority", true));
        key.SetInt(L"MIDI", 2);
    }
    auto* form = new TFrmMIDI();
    // The stored tunables reach the engine with the deferred start-up.
    ZrPlayLimits limits;
    EXPECT_TRUE(PumpUntil(
        [&] {
            ZrGetPlayLimits(&limits);
            return limits.DefaultLoopCount == 5;
        },
        10000));
    EXPECT_EQ(ZrGetDecodeAheadMs(), 700);

    form->ShowSettingsDialog(ZrCfgPageEffect);
    TCfgDlg* dialog = TCfgDlg::Current();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->ActivePageIndex(), ZrCfgPageEffect);
    form->ShowSettingsDialog();
    EXPECT_EQ(TCfgDlg::Current(), dialog) << "a second command shows the dialog that exists";
    EXPECT_EQ(Text(L"eMedley"), L"45");
    EXPECT_EQ(Text(L"eLoop"), L"5");
    EXPECT_EQ(Text(L"cmbMxFont"), L"Arial");
    EXPECT_EQ(Text(L"cmbMxSiz"), L"12");
    EXPECT_EQ(Text(L"edPre"), L"700");
    EXPECT_EQ(SendMessageW(Control(L"trkBarMidThd"), TBM_GETPOS, 0, 0), 2);
    const ZrSendToProgram& explorer = form->GetSendToProgram(0);
    EXPECT_EQ(Text(L"e1n"), explorer.name);
    EXPECT_EQ(Text(L"e1fil"), explorer.fileCommand);

    // The effect page's buttons pop up the main window's menus below them;
    // the menu is closed again from a timer. The timer repeats until the
    // menu's loop ends, which on a loaded machine comes after the menu's
    // window went: a menu once seen stays seen.
    static bool menuShown = false;
    menuShown = false;
    UINT_PTR timer = SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR, DWORD) {
        HWND menu = FindWindowW(L"#32768", nullptr);
        if (menu && IsWindowVisible(menu))
            menuShown = true;
        EndMenu();
    });
    Click(L"btnRepG");
    KillTimer(nullptr, timer);
    EXPECT_TRUE(menuShown);

    // Cancel: nothing reaches the window or the engine.
    Type(L"eMedley", L"60");
    Type(L"eLoop", L"7");
    Click(L"btnCancel");
    Settle();
    EXPECT_EQ(TCfgDlg::Current(), nullptr);
    EXPECT_EQ(form->Options().MedleyTimeMS, 45000);
    ZrGetPlayLimits(&limits);
    EXPECT_EQ(limits.DefaultLoopCount, 5);

    // OK: every page applied through the window's setters.
    form->ShowSettingsDialog(ZrCfgPageView2);
    ASSERT_NE(TCfgDlg::Current(), nullptr);
    Type(L"cmbMxFont", L"Courier New");
    Choose(L"cmbMxSiz", 4);  // "10"
    Type(L"edToolBar", (folders->root() + L"missing.bmp").c_str());
    Type(L"eMedley", L"90");
    Type(L"eFadeIn", L"1500");
    Type(L"eLoop", L"3");
    Type(L"edEcBf", L"300");
    Slide(Control(L"trkBarMidThd"), 4);
    Type(L"edPre", L"900");
    Type(L"cmbDocFont", L"Arial");
    Type(L"cmbInfFont", L"DejaVu Sans");
    Choose(L"cmbInfSiz", 5);  // "11"
    Type(L"edSkin", (folders->root() + L"missing.png").c_str());
    Click(L"cbQuick");
    Type(L"edWRD", L"D:\\viewer\\DPWWRD.DPX");
    Type(L"e2n", L"Viewer");
    Type(L"e2p", L"C:\\Tools\\viewer.exe");
    Click(L"btnOK");
    Settle();
    EXPECT_EQ(TCfgDlg::Current(), nullptr);
    const ZrOptions& options = form->Options();
    EXPECT_STREQ(options.MxFont, L"Courier New");
    EXPECT_EQ(options.MxFontSize, 10);
    EXPECT_EQ(options.MedleyTimeMS, 90000);
    EXPECT_EQ(options.FadeIn, 1500);
    EXPECT_EQ(options.EchoTime, 300);
    EXPECT_EQ(options.MIDI, 4);
    EXPECT_EQ(form->GetSendToProgram(1).name, L"Viewer");
    EXPECT_EQ(form->GetSendToProgram(1).path, L"C:\\Tools\\viewer.exe");
    EXPECT_STREQ(options.DocFontName, L"Arial");
    EXPECT_EQ(options.InfoFontSize, 11);
    // The LCD writes in the info panel's face.
    auto lcdFace = [](TFrmMIDI* window) {
        auto* lcd = dynamic_cast<TZrLCD*>(window->FindControl(L"LCD"));
        return lcd ? std::wstring(lcd->FontName()) : std::wstring(L"(no LCD)");
    };
    EXPECT_EQ(lcdFace(form), L"DejaVu Sans");
    // The info face, which has no Japanese, is on the tabs: their Japanese is
    // drawn in a Japanese face, glyph by glyph as the page control shows it,
    // where every character once came out as the same box.
    TWindow* pages = form->FindControl(L"PageCtrl");
    ASSERT_NE(pages, nullptr);
    form->ShowMain();
    Settle(200);
    TBitmap shown;
    ASSERT_TRUE(ZrCaptureWindow(pages->Handle(), &shown));
    ZrSaveBitmapPng(shown, (ArtifactsFolder() + L"\\main_window_latin_info_font.png").c_str());
    const int tabs = int(SendMessageW(pages->Handle(), TCM_GETITEMCOUNT, 0, 0));
    EXPECT_GE(tabs, 3);
    for (int tab = 0; tab < tabs; ++tab) {
        wchar_t caption[64] = {};
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = caption;
        item.cchTextMax = 64;
        SendMessageW(pages->Handle(), TCM_GETITEMW, tab, reinterpret_cast<LPARAM>(&item));
        RECT place = {};
        SendMessageW(pages->Handle(), TCM_GETITEMRECT, tab, reinterpret_cast<LPARAM>(&place));
        InflateRect(&place, -2, -2);
        const size_t characters = wcslen(caption);
        if (std::none_of(caption, caption + characters, [](wchar_t c) { return c >= 0x3000; }))
            continue;
        const std::vector<std::string> glyphs = GlyphsDrawn(shown, place);
        EXPECT_GE(glyphs.size() + 1, characters) << "tab " << tab;
        // A face cuts a character into pieces at its own places (a voiced
        // mark beside its kana), so a piece may repeat; boxes are all alike.
        EXPECT_LT(size_t(GlyphsAlike(glyphs)) * 2, glyphs.size()) << "tab " << tab;
    }
    EXPECT_STREQ(options.SkinFileName, L"") << "a picture that does not decode is not kept";
    // A tool-bar file that cannot be loaded gives the built-in size.
    EXPECT_EQ(form->ToolBarButtonSize(), 24);
    ZrGetPlayLimits(&limits);
    EXPECT_EQ(limits.DefaultLoopCount, 3);
    EXPECT_EQ(ZrGetDecodeAheadMs(), 900);

    // The close saves the record under the values' own names.
    form->PrepareClose();
    delete form;
    EXPECT_EQ(StoredText(L"Skin2", L"MxFont"), L"Courier New");
    EXPECT_EQ(StoredInt(L"Skin2", L"MxFontSize"), 10);
    EXPECT_EQ(StoredText(L"Skin2", L"ToolBar"), folders->root() + L"missing.bmp");
    EXPECT_EQ(StoredInt(L"Advanced", L"MedleyTimeMS"), 90000);
    EXPECT_EQ(StoredInt(L"Advanced", L"DefaultLoopCount"), 3);
    EXPECT_EQ(StoredInt(L"Advanced", L"PreloadBufSizeMS"), 900);
    EXPECT_EQ(StoredInt(L"", L"FadeIn"), 1500);
    EXPECT_EQ(StoredInt(L"Effect", L"EchoTime"), 300);
    EXPECT_EQ(StoredInt(L"Priority", L"MIDI"), 4);
    EXPECT_EQ(StoredText(L"Document", L"FontName"), L"Arial");
    EXPECT_EQ(StoredInt(L"Skin2", L"InfoFontSize"), 11);
    // Search paths and the WRD viewer's options are saved at Apply.
    EXPECT_EQ(StoredInt(L"DPX\\DpwWRD", L"Quick"), 1);
    EXPECT_EQ(StoredText(L"SearchPath", L"DpwWRD"), L"D:\\viewer\\DPWWRD.DPX");

    // Faces that are not installed (drawn in another's place), and no list
    // face at all, as a first start has it.
    {
        ZrRegKey key;
        ASSERT_TRUE(key.Open(L"Skin2", true));
        RegDeleteValueW(key.Handle(), L"MxFont");
        ASSERT_TRUE(key.Open(L"Document", true));
        key.SetStr(L"FontName", L"ＭＳ ゴシック");
        ASSERT_TRUE(key.Open(L"DPX\\DpwWRD", true));
        key.SetStr(L"WindowsFont", L"ＭＳ Ｐゴシック");
    }
    ASSERT_FALSE(ZrFontFamilyInstalled(L"ＭＳ ゴシック", DEFAULT_CHARSET));
    ASSERT_FALSE(ZrFontFamilyInstalled(L"ＭＳ Ｐゴシック", SHIFTJIS_CHARSET));

    // The LCD of the next start writes in the face saved.
    form = new TFrmMIDI();
    EXPECT_EQ(lcdFace(form), L"DejaVu Sans");
    form->ShowMain();
    Settle(200);

    // Only the info face changed, OK: the faces not touched stay as stored.
    form->ShowSettingsDialog(ZrCfgPageView);
    ASSERT_NE(TCfgDlg::Current(), nullptr);
    EXPECT_EQ(Text(L"cmbDocFont"), L"ＭＳ ゴシック");
    EXPECT_EQ(Text(L"cmbMxFont"), L"");
    EXPECT_EQ(Text(L"cmbMwrdFont"), L"ＭＳ Ｐゴシック");
    Type(L"cmbInfFont", L"Arial");
    Click(L"btnOK");
    Settle();
    EXPECT_EQ(TCfgDlg::Current(), nullptr);
    form->PrepareClose();
    delete form;
    EXPECT_EQ(StoredText(L"Skin2", L"InfoFont"), L"Arial");
    EXPECT_EQ(StoredText(L"Skin2", L"MxFont"), L"");
    EXPECT_EQ(StoredText(L"Document", L"FontName"), L"ＭＳ ゴシック");
    EXPECT_EQ(StoredText(L"DPX\\DpwWRD", L"WindowsFont"), L"ＭＳ Ｐゴシック");
}

}  // namespace
