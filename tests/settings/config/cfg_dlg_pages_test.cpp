// The settings dialog's pages of the document and information-panel look,
// the search paths, the WRD viewer, the send-to programs and the buttons
// that reach other windows, driven through window messages.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings/app_init.h"
#include "base/settings/settings_records.h"
#include "media/lyric_searcher.h"
#include "media/sub_song_table.h"
#include "resources/string_ids.h"
#include "tests/base/shell/message_box_recorder.h"
#include "tests/settings/config/cfg_dlg_fixture.h"
#include "tests/settings/config/cfg_dlg_hooks.h"
#include "tests/ui/layout_faults.h"

namespace {

// Stands in for the system's pickers: answers with a scripted path (none
// for a cancel) and records what the dialog asked for.
struct PickerScript {
    PickerScript() : savedFile(zrCfgPickFile), savedFolder(zrCfgPickFolder) {
        current = this;
        zrCfgPickFile = PickFile;
        zrCfgPickFolder = PickFolder;
    }
    ~PickerScript() {
        zrCfgPickFile = savedFile;
        zrCfgPickFolder = savedFolder;
        current = nullptr;
    }
    static bool PickFile(HWND, const wchar_t* filter, const wchar_t* title, const wchar_t* ext,
                         const std::wstring& start, std::wstring* chosen) {
        current->filter = filter;
        current->title = title;
        current->ext = ext;
        current->start = start;
        current->calls++;
        if (current->answer.empty())
            return false;
        *chosen = current->answer;
        return true;
    }
    static bool PickFolder(HWND, const std::wstring& start, std::wstring* chosen) {
        return PickFile(nullptr, L"", L"", L"", start, chosen);
    }

    std::wstring answer;
    std::wstring filter;  // the first pair's name
    std::wstring title;
    std::wstring ext;
    std::wstring start;
    int calls = 0;
    static inline PickerScript* current = nullptr;
    decltype(zrCfgPickFile) savedFile;
    decltype(zrCfgPickFolder) savedFolder;
};

TEST_F(CfgDlgTest, LookPageShowsTheStoredLooksAndApplyPassesTheEditedOnes) {
    host.document = {L"Courier New", 20, 0x123456, 0xFFFFFF, 0x00FF00, 0xFF0000};
    ZrOptions& o = host.options;
    wcscpy(o.InfoFont, L"Arial");
    o.InfoFontSize = 11;
    o.Color = 0x0000FF;
    o.BkColor = 0x654321;  // outside the table: transparent
    wcscpy(o.SkinFileName, L"C:\\skin.png");
    o.Scaling = 1;
    o.ShowAlbumArt = 0;
    o.AaInterval = 45000;
    o.ShowTrackNo = 0x7F0001;  // numbers on, a single disc's number shown
    ASSERT_NE(Open(ZrCfgPageView), nullptr);
    EXPECT_EQ(Text(L"cmbDocFont"), L"Courier New");
    EXPECT_EQ(Text(L"cmbDocSiz"), L"9") << "a size outside 6..18 shows as 9";
    EXPECT_EQ(Chosen(L"cmbDocCol"), 0) << "outside the table: the automatic entry";
    EXPECT_EQ(Chosen(L"cmbDocColBk"), 8);
    EXPECT_EQ(Chosen(L"cmbDocHttp"), 3);
    EXPECT_EQ(Chosen(L"cmbDocMail"), 1);
    EXPECT_EQ(Text(L"cmbInfFont"), L"Arial");
    EXPECT_EQ(Text(L"cmbInfSiz"), L"11");
    EXPECT_EQ(Chosen(L"cmbInfCol"), 6);
    EXPECT_EQ(Text(L"cmbInfColBk"), L"透明");
    EXPECT_EQ(Text(L"edSkin"), L"C:\\skin.png");
    EXPECT_TRUE(Checked(L"cbScaling"));
    EXPECT_FALSE(Checked(L"cbAA"));
    EXPECT_EQ(Text(L"edAaInterval"), L"45");
    EXPECT_TRUE(Checked(L"cbTrackNo"));
    EXPECT_FALSE(Checked(L"cbDiscNo"));
    EXPECT_TRUE(Enabled(L"cbDiscNo"));
    EXPECT_FALSE(Enabled(L"btnApply"));
    Screenshot(L"settings_dialog_view.png");

    Choose(L"cmbDocMail", 5);  // red
    Type(L"edAaInterval", L"soon");
    Click(L"cbTrackNo");
    EXPECT_FALSE(Enabled(L"cbDiscNo")) << "the disc number follows the track number";
    EXPECT_TRUE(Enabled(L"btnApply"));
    Click(L"btnApply");
    // A document colour the lists do not name keeps its value.
    EXPECT_EQ(host.documentCalls, 1);
    EXPECT_EQ(host.document.fontName, L"Courier New");
    EXPECT_EQ(host.document.fontSize, 9);
    EXPECT_EQ(host.document.textColour, 0x123456);
    EXPECT_EQ(host.document.httpColour, 0x00FF00);
    EXPECT_EQ(host.document.mailColour, 0x0000FF);
    EXPECT_EQ(host.options.ShowTrackNo, 0x7F0000);
    EXPECT_EQ(host.infoRebuilds, 1);
    EXPECT_EQ(host.info.fontName, L"Arial");
    EXPECT_EQ(host.info.fontSize, 11);
    EXPECT_EQ(host.info.textColour, 0x0000FF);
    EXPECT_EQ(host.info.backColour, -1);
    EXPECT_EQ(host.info.pictureFile, L"C:\\skin.png");
    EXPECT_TRUE(host.info.scaling);
    EXPECT_FALSE(host.info.albumArt);
    EXPECT_EQ(host.albumArtMs, 0) << "an interval that is no number applies 0";
}

// Every "..." button: what it asks the picker for, and where the answer goes
// (a cancel leaves the edit as it was).
TEST_F(CfgDlgTest, PickerButtonsFillTheirEdits) {
    const std::wstring toolBar = std::wstring(ZrWindowsFolder) + L"\\bar.bmp";
    wcscpy(host.options.ToolBar, toolBar.c_str());
    struct Case {
        int page;
        const wchar_t* button;
        const wchar_t* edit;
        const wchar_t* filter;  // the first pair's name
        const wchar_t* title;
        const wchar_t* answer;
        const wchar_t* shown;
    };
    const Case cases[] = {
        {ZrCfgPageView, L"btnInfPic", L"edSkin", L"BMP/PNG/JPEG/GIF(*.bmp;*.png;*jpg;*.gif)", L"",
         L"D:\\pictures\\skin.jpg", L"D:\\pictures\\skin.jpg"},
        {ZrCfgPageView2, L"btnIcon", L"edIco", L"BMP(*.bmp)", L"", L"D:\\icons.bmp",
         L"D:\\icons.bmp"},
        {ZrCfgPageView2, L"btnToolBar", L"edToolBar", L"BMP(*.bmp)", L"", L"", toolBar.c_str()},
        {ZrCfgPagePath2, L"btnLyr", L"edLyr", L"", L"", L"D:\\Lyrics", L"D:\\Lyrics\\"},
        {ZrCfgPagePath2, L"btnCD", L"edCdp", L"INI file(*.INI)", L"CDplayer.ini", L"D:\\cd.ini",
         L"D:\\cd.ini"},
        {ZrCfgPageWrd, L"btnWrd", L"edWRD", L"DPWWRD.DPX(*.DPX)", L"DPWWRD.dpx", L"D:\\DPWWRD.DPX",
         L"D:\\DPWWRD.DPX"},
        {ZrCfgPageWrd, L"btnFontX2_2", L"edFontX2_2", L"FontX2, Director Font Files(*.FNT;*.FON)",
         L"FontX2, Director Font Files", L"D:\\k.fnt", L"D:\\k.fnt"},
        {ZrCfgPageSendTo, L"btnSnd3", L"e3p", L"実行ファイル(*.EXE)", L"実行ファイル",
         L"C:\\Tools\\viewer.exe", L"C:\\Tools\\viewer.exe"},
    };
    ASSERT_NE(Open(ZrCfgPageView), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.button).size() << " " << c.page);
        TCfgDlg::Current()->ShowPage(c.page);
        PickerScript picker;
        picker.answer = c.answer;
        Click(c.button);
        EXPECT_EQ(picker.calls, 1);
        EXPECT_EQ(picker.filter, c.filter);
        EXPECT_EQ(picker.title, c.title);
        EXPECT_EQ(Text(c.edit), c.shown);
    }
    // The tool bar's picker starts in the folder of its file.
    TCfgDlg::Current()->ShowPage(ZrCfgPageView2);
    PickerScript picker;
    Click(L"btnToolBar");
    EXPECT_EQ(picker.start, std::wstring(ZrWindowsFolder) + L"\\");
    // A chosen program fills its group: its name, and "%1" in quotes.
    EXPECT_EQ(Text(L"e3n"), L"viewer");
    EXPECT_EQ(Text(L"e3fil"), L"\"%1\"");
    EXPECT_EQ(Text(L"e3fol"), L"\"%1\"");
    EXPECT_TRUE(Enabled(L"btnApply"));
}

TEST_F(CfgDlgTest, PathPagesStoreTheLyricFolderAndTheCdTitleFile) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring lyrics = std::wstring(temp) + L"cfg_lyrics";
    CreateDirectoryW(lyrics.c_str(), nullptr);
    ZrSetLyricFolder(L"");
    ZrCdTitleFilePath[0] = 0;
    ASSERT_NE(Open(ZrCfgPagePath2), nullptr);
    EXPECT_EQ(Text(L"edLyr"), L"");
    EXPECT_EQ(Text(L"edCdp"), std::wstring(ZrWindowsFolder) + L"\\cdplayer.ini");
    Screenshot(L"settings_dialog_path2.png");

    // Typed without its '\', with blanks and a tab around the CD file.
    Type(L"edLyr", lyrics.c_str());
    Type(L"edCdp", L"  D:\\cd\tplayer.ini ");
    Click(L"btnApply");
    EXPECT_EQ(Text(L"edLyr"), lyrics + L"\\");
    EXPECT_EQ(Text(L"edCdp"), L"D:\\cd player.ini");
    EXPECT_STREQ(ZrCdTitleFilePath, L"D:\\cd player.ini");
    wchar_t folder[MAX_PATH] = {};
    EXPECT_EQ(std::wstring(ZrGetLyricFolder(folder, sizeof(folder))), lyrics + L"\\");
    ZrSearchPathOptions stored;
    stored.LoadSave(true);
    EXPECT_EQ(std::wstring(stored.Lyric), lyrics + L"\\");
    EXPECT_STREQ(stored.cdplayer_ini, L"D:\\cd player.ini");

    // The second page's defaults go through the edits; the first page has
    // none and says so.
    Click(L"btnDefPath2");
    EXPECT_EQ(Text(L"edLyr"), L"");
    EXPECT_EQ(Text(L"edCdp"), std::wstring(ZrWindowsFolder) + L"\\cdplayer.ini");
    EXPECT_TRUE(Enabled(L"btnApply"));
    TCfgDlg::Current()->ShowPage(ZrCfgPagePath1);
    Screenshot(L"settings_dialog_path1.png");
    MessageBoxRecorder boxes(IDOK);
    Click(L"btnDefPath");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, ZrLoadStr(IDS_PATH_DEFAULTS_WARNING));
    EXPECT_EQ(boxes.boxes[0].caption, L"Warning");
    RemoveDirectoryW(lyrics.c_str());
}

TEST_F(CfgDlgTest, WrdPageShowsAndAppliesTheViewerOptions) {
    ZrWrdViewerSettings& wrd = host.wrd;
    wcscpy(wrd.WindowsFont, L"no such font");
    wcscpy(wrd.FontX2Font01, L"C:\\a.fnt");
    wrd.FontX2Enable02 = 1;
    wrd.UseGRPH = 1;
    wrd.WaitEmu = 1;
    wrd.BeatBug = 1;
    wrd.Attr40 = 1;
    wrd.Offset = -25;
    host.wrdDefaults.RegistryDataVersion = 1;
    host.wrdDefaults.DirCMD = 1;
    ASSERT_NE(Open(ZrCfgPageWrd), nullptr);
    EXPECT_EQ(Text(L"edFontX2_1"), L"C:\\a.fnt");
    EXPECT_FALSE(Checked(L"cbFontX2_1"));
    EXPECT_TRUE(Checked(L"cbFontX2_2"));
    EXPECT_EQ(Text(L"edOffset"), L"-25");
    const struct {
        const wchar_t* box;
        bool on;
    } flags[] = {{L"cbGRPH", true},        {L"cbQuick", false},   {L"cbWaitEmu", true},
                 {L"cbBeatBug", true},     {L"cbTextDot", false}, {L"cbDirCMD", false},
                 {L"cbSmoothFade", false}, {L"cb40Attr", true},   {L"cbPreferDV", false},
                 {L"cbProgressDV", false}};
    for (const auto& flag : flags)
        EXPECT_EQ(Checked(flag.box), flag.on) << std::wstring(flag.box).size();
    // A font that is not listed (one drawn in another's place) shows as it
    // is, listed after the installed ones, and is applied back unchanged.
    EXPECT_EQ(Text(L"cmbMwrdFont"), L"no such font");
    EXPECT_EQ(Chosen(L"cmbMwrdFont"), SendMessageW(Control(L"cmbMwrdFont"), CB_GETCOUNT, 0, 0) - 1);
    Screenshot(L"settings_dialog_mwrd.png");

    Click(L"cbQuick");
    Click(L"cbGRPH");
    Type(L"edOffset", L"40");
    Type(L"edWRD", L"D:\\viewer\\DPWWRD.DPX");
    Click(L"btnApply");
    EXPECT_EQ(host.wrdApplies, 1);
    EXPECT_EQ(host.wrd.Quick, 1);
    EXPECT_EQ(host.wrd.UseGRPH, 0);
    EXPECT_EQ(host.wrd.WaitEmu, 1);
    EXPECT_EQ(host.wrd.DirCMD, 0);
    EXPECT_EQ(host.wrd.FontX2Enable02, 1);
    EXPECT_EQ(host.wrd.Offset, 40);
    EXPECT_STREQ(host.wrd.FontX2Font01, L"C:\\a.fnt");
    EXPECT_STREQ(host.wrd.WindowsFont, L"no such font");
    EXPECT_EQ(host.wrd.RegistryDataVersion, 1) << "the record starts from the defaults";
    ZrSearchPathOptions stored;
    stored.LoadSave(true);
    EXPECT_STREQ(stored.DpwWRD, L"D:\\viewer\\DPWWRD.DPX");

    Click(L"btnDefMWRD");
    EXPECT_TRUE(Checked(L"cbDirCMD"));
    EXPECT_FALSE(Checked(L"cbWaitEmu"));
    EXPECT_TRUE(Enabled(L"btnApply")) << "the defaults change the boxes";
}

TEST_F(CfgDlgTest, SendToPageShowsAndAppliesThePrograms) {
    host.sendTo[0] = {L"Explorer", L"C:\\Windows\\explorer.exe", L"/select, \"%1\"", L"\"%1\""};
    host.sendTo[1] = {L"Editor", L"C:\\ed.exe", L"-o \"%1\"", L""};
    ASSERT_NE(Open(ZrCfgPageSendTo), nullptr);
    EXPECT_EQ(Text(L"e1n"), L"Explorer");
    EXPECT_EQ(Text(L"e2p"), L"C:\\ed.exe");
    EXPECT_EQ(Text(L"e2fil"), L"-o \"%1\"");
    EXPECT_EQ(Text(L"e3n"), L"");
    Screenshot(L"settings_dialog_sendto.png");

    Type(L"e2fol", L"\"%1\"");
    Type(L"e3n", L"Third");
    Click(L"btnApply");
    EXPECT_EQ(host.sendTo[1].folderCommand, L"\"%1\"");
    EXPECT_EQ(host.sendTo[1].name, L"Editor");
    EXPECT_EQ(host.sendTo[2].name, L"Third");

    Click(L"btnDefSnd");
    EXPECT_EQ(Text(L"e1n"), L"Explorer");
    EXPECT_EQ(Text(L"e1p"), std::wstring(ZrWindowsFolder) + L"\\explorer.exe");
    EXPECT_EQ(Text(L"e1fil"), L"/select, \"%1\"");
    EXPECT_EQ(Text(L"e1fol"), L"\"%1\"");
    EXPECT_EQ(Text(L"e2n"), L"");
    EXPECT_EQ(Text(L"e3fol"), L"");
    EXPECT_TRUE(Enabled(L"btnApply"));
    Click(L"btnCancel");
    Settle();
    EXPECT_EQ(host.sendTo[2].name, L"Third") << "Cancel applies nothing";
}

// The buttons that reach the main window's menus and its other settings
// windows.
TEST_F(CfgDlgTest, ButtonsReachMenusAndOtherWindows) {
    ASSERT_NE(Open(ZrCfgPageOthers), nullptr);
    Screenshot(L"settings_dialog_others.png");
    const struct {
        int page;
        const wchar_t* button;
        const wchar_t* menu;
    } menus[] = {
        {ZrCfgPageOthers, L"btnMex", L"pmFolView"}, {ZrCfgPageOthers, L"btnPls", L"pmPls"},
        {ZrCfgPageOthers, L"btnView", L"mnView"},   {ZrCfgPageOthers, L"btnOthers", L"A1"},
        {ZrCfgPageEffect, L"btnMid", L"miMid"},     {ZrCfgPageEffect, L"btnVid", L"miMov"},
        {ZrCfgPageEffect, L"btnTmp", L"miTmp"},     {ZrCfgPageEffect, L"btnVol", L"miVol2"},
        {ZrCfgPageEffect, L"btnRepG", L"miRG"},
    };
    std::vector<std::wstring> expected;
    for (const auto& m : menus) {
        TCfgDlg::Current()->ShowPage(m.page);
        Click(m.button);
        expected.push_back(m.menu);
    }
    EXPECT_EQ(host.menus, expected);
    // The click that closes a menu only ends it; a later one shows it again.
    Click(L"btnRepG");
    EXPECT_EQ(host.menus.size(), expected.size());
    Sleep(600);
    Click(L"btnRepG");
    EXPECT_EQ(host.menus.size(), expected.size() + 1);

    TCfgDlg::Current()->ShowPage(ZrCfgPageOthers);
    Click(L"btnDev");
    EXPECT_EQ(host.deviceForms, 1);
    Click(L"btnGix");
    // A plug-in button whose plug-in is not installed shows nothing.
    Click(L"btnMov");
    TCfgDlg::Current()->ShowPage(ZrCfgPagePath1);
    Click(L"btnPVI2");
    EXPECT_EQ(host.pluginWindows, std::vector<std::wstring>{L"|"});
    EXPECT_FALSE(Enabled(L"btnApply"));
}

}  // namespace

// Every page as the user sees it, the wide ones too and the first again
// after them: every control inside its parent (inside a group's frame), no
// two over each other, every caption whole, the buttons' row inside the
// dialog.
TEST_F(CfgDlgTest, EveryPageShowsItsControlsWholeAndApart) {
    TCfgDlg* dialog = Open(ZrCfgPageView);
    ASSERT_NE(dialog, nullptr);
    for (int page : {0, 1, 2, 3, 4, 5, 6, 7, 8, 0}) {
        dialog->ShowPage(page);
        Settle();
        for (const std::string& fault : LayoutFaults(dialog->Handle()))
            ADD_FAILURE() << "page " << page << ": " << fault;
    }
}

namespace {

// How many pixels of a window the screen shows otherwise than the window
// paints itself.
int PixelsUnlikeItsOwnPainting(HWND window) {
    RECT place = {};
    GetWindowRect(window, &place);
    TBitmap seen;
    TBitmap painted;
    if (!ZrCaptureScreen(place, &seen) || !painted.SetSize(seen.Width(), seen.Height(), 32) ||
        !PrintWindow(window, painted.DC(), 0))
        return -1;
    GdiFlush();
    int unlike = 0;
    for (int y = 0; y < seen.Height(); ++y) {
        const auto* a = reinterpret_cast<const uint32_t*>(seen.ScanLine(y));
        const auto* b = reinterpret_cast<const uint32_t*>(painted.ScanLine(y));
        for (int x = 0; x < seen.Width(); ++x)
            unlike += (a[x] & 0xFFFFFF) != (b[x] & 0xFFFFFF);
    }
    return unlike;
}

}  // namespace

// The dialog widens for the path and viewer pages and narrows again: the
// buttons' row is seen as the buttons paint it, with no fragments of where
// they stood before.
TEST_F(CfgDlgTest, ButtonsAreSeenWholeAfterTheDialogWidensAndNarrows) {
    TCfgDlg* dialog = Open(ZrCfgPageView);
    ASSERT_NE(dialog, nullptr);
    SetWindowPos(dialog->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    for (int page : {ZrCfgPagePath1, ZrCfgPageWrd, ZrCfgPageView}) {
        dialog->ShowPage(page);
        Settle(200);
        for (const wchar_t* name : {L"btnOK", L"btnCancel", L"btnApply", L"btnUndo", L"btnHlp"})
            EXPECT_EQ(PixelsUnlikeItsOwnPainting(Control(name)), 0)
                << "page " << page << ", button " << layout_faults::Narrow(name);
    }
}

// The first path page, reached by a click on its tab: each plug-in's text
// is seen whole in its edit, none of them reaching past the edit's end.
TEST_F(CfgDlgTest, ThePathPagesPluginTextsAreSeenWhole) {
    TCfgDlg* dialog = Open(ZrCfgPageView);
    ASSERT_NE(dialog, nullptr);
    HWND tabs = FindWindowExW(dialog->Handle(), nullptr, WC_TABCONTROLW, nullptr);
    ASSERT_NE(tabs, nullptr);
    RECT tab = {};
    ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMRECT, ZrCfgPagePath1, LPARAM(&tab)));
    const LPARAM at = MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
    PostMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(tabs, WM_LBUTTONUP, 0, at);
    Settle(200);
    ASSERT_EQ(dialog->ActivePageIndex(), ZrCfgPagePath1);
    HWND sheet =
        dialog->FindControl(L"tsPath1") ? dialog->FindControl(L"tsPath1")->Handle() : nullptr;
    ASSERT_NE(sheet, nullptr);
    int edits = 0;
    for (HWND child = GetWindow(sheet, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t kind[16] = {};
        GetClassNameW(child, kind, 16);
        if (lstrcmpiW(kind, L"Edit") != 0)
            continue;
        ++edits;
        wchar_t text[300] = {};
        GetWindowTextW(child, text, 300);
        HDC dc = GetDC(child);
        HGDIOBJ old = SelectObject(dc, HFONT(SendMessageW(child, WM_GETFONT, 0, 0)));
        SIZE size = {};
        GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
        SelectObject(dc, old);
        ReleaseDC(child, dc);
        RECT shown = {};
        SendMessageW(child, EM_GETRECT, 0, LPARAM(&shown));
        EXPECT_LE(size.cx, shown.right - shown.left) << layout_faults::Narrow(text);
    }
    EXPECT_EQ(edits, 11);
    for (const std::string& fault : LayoutFaults(dialog->Handle()))
        ADD_FAILURE() << fault;
    Screenshot(L"settings_path1_whole.png");
}
