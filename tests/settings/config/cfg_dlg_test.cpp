/*
 * Drives the settings dialog through its real window controls and checks what comes out on the
 * other side. A test opens the dialog on a page, edits controls by name, presses a button and
 * compares the values handed to the host, the stored options and the process-wide settings. Those
 * settings, such as the play limits, the decoder priority and the multi-song extensions, outlive a
 * dialog, so several tests set them before the page is opened or reloaded. Tests that need pixels
 * or mouse input wait between steps for posted messages to take effect before they look at the
 * outcome.
 */
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings/app_options.h"
#include "base/text/string_table.h"
#include "media/file_types.h"
#include "playback/decode_ahead_settings.h"
#include "playback/play_status.h"
#include "playback/wave_in_thread.h"
#include "resources/string_ids.h"
#include "settings/config/cfg_dlg.h"
#include "settings/config/cfg_lists.h"
#include "tests/base/shell/message_box_recorder.h"
#include "tests/settings/config/cfg_dlg_fixture.h"
#include "tests/ui/layout_faults.h"
#include "tests/ui/ui_test_support.h"
#include "ui/bitmap.h"
#include "ui/combo_box.h"
#include "ui/screenshot.h"
#include "ui/toggle_button.h"

namespace {

// Mixes stored values that the lists contain with ones they do not, so the same run covers the
// exact match and the fallback. The edits then touch three controls only, which shows that Apply
// passes the untouched ones as well.
TEST_F(CfgDlgTest, ListPageShowsTheStoredLookAndApplyPassesTheEditedOne) {
    ZrOptions& o = host.options;
    o.MxFontSize = 20;               // outside the list: shows as 9
    o.MxFontColor = 0x0000FF;        // red, a table colour
    o.MxBackColor = 0x123456;        // outside the table: automatic
    o.MxSelColor = kZrClWindowText;  // the automatic colour itself
    // White is a table colour of its own and must be found as entry 8, not taken for the automatic
    // window colour at entry 0.
    o.MxSelBkColor = 0xFFFFFF;
    wcscpy(o.Icons, L"C:\\icons.bmp");
    wcscpy(o.ToolBar, L"C:\\bar.bmp");
    o.UseExpl = 0;
    o.UseVolCtrl = 1;
    TCfgDlg* dialog = Open(ZrCfgPageView2);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(L"cmbMxFont"), L"Arial");
    EXPECT_EQ(Text(L"cmbMxSiz"), L"9");
    // Colours are stored as 0x00BBGGRR, so 0x0000FF is red and selects entry 6.
    EXPECT_EQ(Chosen(L"cmbMxCol"), 6);
    EXPECT_EQ(Chosen(L"cmbMxColBk"), 0);
    EXPECT_EQ(Text(L"cmbMxColBk"), L"自動");
    EXPECT_EQ(Chosen(L"cmbMxSel"), 0);
    EXPECT_EQ(Chosen(L"cmbMxSelBk"), 8);
    EXPECT_EQ(Text(L"edIco"), L"C:\\icons.bmp");
    EXPECT_EQ(Text(L"edToolBar"), L"C:\\bar.bmp");
    EXPECT_FALSE(Checked(L"cbExpl"));
    EXPECT_TRUE(Checked(L"cbVolCtrl"));
    // Filling the controls from the options must not count as an edit, or both buttons would be
    // enabled as soon as the page opens.
    EXPECT_FALSE(Enabled(L"btnApply"));
    EXPECT_FALSE(Enabled(L"btnUndo"));
    Screenshot(L"settings_dialog_view2.png");

    Choose(L"cmbMxSelBk", 2);  // blue
    Type(L"edIco", L"D:\\new.bmp");
    Click(L"cbExpl");
    EXPECT_TRUE(Enabled(L"btnApply"));
    EXPECT_TRUE(Enabled(L"btnUndo"));
    // The edits so far live only in the controls; the host hears of them when Apply is pressed.
    EXPECT_EQ(host.lookCalls, 0);
    Click(L"btnApply");
    ASSERT_EQ(host.lookCalls, 1);
    EXPECT_EQ(host.look.fontName, L"Arial");
    // The page passes what it shows, not what was stored: the size of 20 fell back to 9 on opening
    // and goes out as 9.
    EXPECT_EQ(host.look.fontSize, 9);
    EXPECT_EQ(host.look.textColour, 0x0000FF);
    // The stored 0x123456 was shown as automatic, so Apply replaces it with the automatic window
    // colour.
    EXPECT_EQ(host.look.backColour, kZrClWindow);
    EXPECT_EQ(host.look.selectionColour, kZrClWindowText);
    // Entry 2 is blue, which in 0x00BBGGRR order is 0xFF0000.
    EXPECT_EQ(host.look.selectionBackColour, 0xFF0000);
    EXPECT_EQ(host.iconFile, L"D:\\new.bmp");
    EXPECT_EQ(host.toolBar, L"C:\\bar.bmp");
    EXPECT_TRUE(host.explorerIcon);
    EXPECT_TRUE(host.volumeIcon);
    EXPECT_FALSE(Enabled(L"btnApply"));
    EXPECT_FALSE(Enabled(L"btnUndo"));
}

// The colour at a client point of a window, from what it shows.
COLORREF ShownPixel(HWND window, int x, int y) {
    // Each call captures the whole window again, so a loop over many points is slow, but it sees
    // the current state. Both a failed capture and a missing row give CLR_INVALID.
    TBitmap shot;
    if (!ZrCaptureWindow(window, &shot))
        return CLR_INVALID;
    // The capture starts at the window's outer corner while x and y count from the client area.
    // The distance between the two is added: with a border of 1 pixel, client point (8, 8) is read
    // at (9, 9) of the bitmap.
    RECT outer = {};
    POINT client = {0, 0};
    GetWindowRect(window, &outer);
    ClientToScreen(window, &client);
    const uint8_t* row = shot.ScanLine(y + client.y - outer.top);
    if (!row)
        return CLR_INVALID;
    // Four bytes make a pixel, stored as blue, green, red and one unused here; RGB takes red
    // first, hence the reversed indices below.
    const uint8_t* pixel = row + 4 * (x + client.x - outer.left);
    return RGB(pixel[2], pixel[1], pixel[0]);
}

// Reads the drawn lists back pixel by pixel, because owner-drawn entries have no state that a
// message could return. The lists must be dropped down and painted before each look.
TEST_F(CfgDlgTest, ColourListsShowASwatchBeforeEachName) {
    TCfgDlg* dialog = Open(ZrCfgPageView);
    ASSERT_NE(dialog, nullptr);
    struct Entry {
        int index;
        COLORREF swatch;
    };
    // The list background. A pixel that differs from it counts as ink further down, and it is also
    // what the empty frame of 透明 must show inside.
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    const struct {
        const wchar_t* list;
        std::vector<Entry> entries;
    } cases[] = {
        // 自動 shows the automatic colour, then 黒, 青 and 黄色.
        {L"cmbDocCol",
         {{0, GetSysColor(COLOR_WINDOWTEXT)},
          {1, RGB(0, 0, 0)},
          {2, RGB(0, 0, 0xFF)},
          {7, RGB(0xFF, 0xFF, 0)}}},
        // 透明 shows an empty frame.
        {L"cmbInfColBk", {{0, window}, {15, RGB(0x80, 0x80, 0x80)}}},
    };
    for (const auto& c : cases) {
        HWND box = Control(c.list);
        EXPECT_TRUE(GetWindowLongW(box, GWL_STYLE) & CBS_OWNERDRAWFIXED);
        // The chosen entry, drawn highlighted, out of the way.
        SendMessageW(box, CB_SETCURSEL, SendMessageW(box, CB_GETCOUNT, 0, 0) - 1, 0);
        // Dropped down by a click on it.
        PostClick(box);
        // The click was posted, so the list opens only once the messages have been handled.
        Settle(50);
        ASSERT_TRUE(SendMessageW(box, CB_GETDROPPEDSTATE, 0, 0));
        // The dropped list is a window separate from the combo box, and its handle is needed for
        // the item rectangles and the captures.
        COMBOBOXINFO info = {};
        info.cbSize = sizeof(info);
        ASSERT_TRUE(GetComboBoxInfo(box, &info));
        HWND list = info.hwndList;
        // The last entry was chosen above, which may have scrolled the list down; item rectangles
        // depend on the scroll position, so it goes back to the top and is painted at once.
        SendMessageW(list, LB_SETTOPINDEX, 0, 0);
        UpdateWindow(list);
        for (const Entry& e : c.entries) {
            RECT item = {};
            // An entry without a rectangle, or one that ends lower than 200 pixels into the list,
            // is passed over.
            if (SendMessageW(list, LB_GETITEMRECT, e.index, reinterpret_cast<LPARAM>(&item)) ==
                    LB_ERR ||
                item.bottom > 200)
                continue;
            // The swatch is a square as high as the entry. For one 16 pixels high at left 0, its
            // middle is sampled at x = 8 and its frame at x = 1.
            const int side = item.bottom - item.top;
            const int middle = (item.top + item.bottom) / 2;
            const std::wstring what = std::wstring(c.list) + L" " + std::to_wstring(e.index);
            EXPECT_EQ(ShownPixel(list, item.left + side / 2, middle), e.swatch) << what.size();
            EXPECT_EQ(ShownPixel(list, item.left + 1, middle), RGB(0, 0, 0)) << "the frame";
            // The name starts two pixels after the swatch.
            int ink = 0;
            // Looks through 39 columns to the right of the swatch over the entry's full height; a
            // single pixel off the background is enough to prove that a name was drawn.
            for (int x = item.left + side + 1; x < item.left + side + 40; ++x)
                for (int y = item.top; y < item.bottom; ++y)
                    ink += ShownPixel(list, x, y) != window;
            EXPECT_GT(ink, 0) << what.size();
        }
        // Compares pointers, not text: it holds for the first case only, so one picture is saved.
        if (c.list == cases[0].list) {
            EXPECT_TRUE(ZrSaveWindowPng(
                list, (ArtifactsFolder() + L"\\settings_dialog_colour_list.png").c_str()));
        }
        // Closed by Escape, the choice kept.
        PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 1);
        Settle(20);
        EXPECT_FALSE(SendMessageW(box, CB_GETDROPPEDSTATE, 0, 0));
    }
    // The four font lists hold the installed faces (the WRD viewer's those
    // of its character set) and draw them (fixed-pitch faces in bold).
    const struct {
        const wchar_t* list;
        uint8_t charSet;
    } fontLists[] = {{L"cmbDocFont", DEFAULT_CHARSET},
                     {L"cmbInfFont", DEFAULT_CHARSET},
                     {L"cmbMxFont", DEFAULT_CHARSET},
                     {L"cmbMwrdFont", SHIFTJIS_CHARSET}};
    for (const auto& f : fontLists) {
        HWND list = Control(f.list);
        EXPECT_TRUE(GetWindowLongW(list, GWL_STYLE) & CBS_OWNERDRAWFIXED);
        // The expected faces come from the same character set that the list is meant to use, so
        // the count is right on a machine with other fonts installed.
        const std::vector<std::wstring> faces = ZrFontFamilies(f.charSet);
        ASSERT_FALSE(faces.empty());
        EXPECT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), LRESULT(faces.size()))
            << layout_faults::Narrow(f.list);
    }
    HWND fonts = Control(L"cmbDocFont");
    // An editable list drops down from its arrow.
    COMBOBOXINFO arrow = {};
    arrow.cbSize = sizeof(arrow);
    ASSERT_TRUE(GetComboBoxInfo(fonts, &arrow));
    // The middle of the arrow button, in client coordinates of the combo box, as the mouse
    // messages expect.
    const LPARAM onArrow = MAKELPARAM((arrow.rcButton.left + arrow.rcButton.right) / 2,
                                      (arrow.rcButton.top + arrow.rcButton.bottom) / 2);
    PostMessageW(fonts, WM_LBUTTONDOWN, MK_LBUTTON, onArrow);
    PostMessageW(fonts, WM_LBUTTONUP, 0, onArrow);
    Settle(50);
    ASSERT_TRUE(SendMessageW(fonts, CB_GETDROPPEDSTATE, 0, 0));
    COMBOBOXINFO info = {};
    info.cbSize = sizeof(info);
    GetComboBoxInfo(fonts, &info);
    UpdateWindow(info.hwndList);
    RECT first = {};
    SendMessageW(info.hwndList, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    int ink = 0;
    // Searches the first 60 columns of the first entry. The face's name differs between machines,
    // so only the presence of ink is checked, not its shape.
    for (int x = first.left; x < first.left + 60; ++x)
        for (int y = first.top; y < first.bottom; ++y)
            ink += ShownPixel(info.hwndList, x, y) != window;
    EXPECT_GT(ink, 0) << "the first face's name";
    EXPECT_TRUE(ZrSaveWindowPng(info.hwndList,
                                (ArtifactsFolder() + L"\\settings_dialog_font_list.png").c_str()));
    PostMessageW(fonts, WM_KEYDOWN, VK_ESCAPE, 1);
    Settle(20);
}

// Covers both routes a level can take: most go through the host and its options, while the
// read-ahead level and its buffer length are held in process-wide settings with their own getters.
TEST_F(CfgDlgTest, PriorityPageShowsAndAppliesTheLevels) {
    host.options.MIDI = 5;
    host.options.LCD = 2;
    host.options.Decode = 1;
    host.options.MMCSSMode = 0;  // Audio
    host.options.MMCSSPrior = 3;
    // This level belongs to trkBarPreThd; the one in options.Decode belongs to trkBarDecThd. They
    // are given different values, 0 and 1, so that a mix-up would show.
    ZrSetDecoderPriority(0);
    ZrSetDecodeAheadMs(800);
    ASSERT_NE(Open(ZrCfgPagePriority), nullptr);
    struct Level {
        const wchar_t* bar;
        int position;
        const wchar_t* caption;
    } shown[] = {
        {L"trkBarProc", 2, L"プロセス: Normal"},
        {L"trkBarMidThd", 5, L"MIDI 演奏スレッド: Highest"},
        {L"trkBarLCDThd", 2, L"LCD 描画スレッド: Lower"},
        {L"trkBarDecThd", 1, L"デコードスレッド: Lowest"},
        {L"trkBarPreThd", 0, L"先読みスレッド: Idle"},
        {L"trkBarMMCSS", 3, L"MMCSS スレッド: Critical"},
    };
    for (const Level& level : shown) {
        HWND bar = Control(level.bar);
        EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), level.position);
        wchar_t caption[128] = {};
        // The level's name is part of the caption of the bar's parent window, not of the bar.
        GetWindowTextW(GetParent(bar), caption, 128);
        EXPECT_EQ(std::wstring(caption), level.caption);
    }
    EXPECT_EQ(Text(L"edPre"), L"800");
    EXPECT_EQ(Text(L"cbMMCSS"), L"Audio");
    // Without the multimedia class scheduler both stay disabled.
    EXPECT_FALSE(Enabled(L"cbMMCSS"));
    EXPECT_FALSE(Enabled(L"trkBarMMCSS"));

    // The caption must follow the bar at once, before Apply is pressed.
    Slide(Control(L"trkBarMidThd"), 6);
    wchar_t caption[128] = {};
    GetWindowTextW(GetParent(Control(L"trkBarMidThd")), caption, 128);
    EXPECT_EQ(std::wstring(caption), L"MIDI 演奏スレッド: TimeCritical");
    EXPECT_TRUE(Enabled(L"btnApply"));
    Slide(Control(L"trkBarPreThd"), 4);
    // Above the upper limit of 10000 ms, so Apply is expected to cut it down to that.
    Type(L"edPre", L"20000");
    Click(L"btnApply");
    EXPECT_EQ(host.sequencerLevel, 6);
    EXPECT_EQ(host.lcdLevel, 2);
    EXPECT_EQ(host.playerLevel, 1);
    // The two MMCSS controls are disabled, yet Apply still passes the values they show, so the
    // stored choice is not lost.
    EXPECT_EQ(host.mmcssTask, 0);
    EXPECT_EQ(host.mmcssLevel, 3);
    EXPECT_EQ(ZrGetDecoderPriority(), 4);
    EXPECT_EQ(ZrGetDecodeAheadMs(), 10000);
    // Apply must also write the new levels back to the options, with the limited 10000 rather than
    // the typed 20000.
    EXPECT_EQ(host.options.MIDI, 6);
    EXPECT_EQ(host.options.Preload, 4);
    EXPECT_EQ(host.options.PreloadBufSizeMS, 10000);
    // The page shows what is now in effect.
    EXPECT_EQ(Text(L"edPre"), L"10000");
}

// A process priority other than normal is set only after the user agrees.
TEST_F(CfgDlgTest, ProcessPriorityAsksFirst) {
    // The rows share one dialog and one process, so each starts from the priority the last one
    // left. A refused 5 stays normal, an accepted 1 lowers the class, and 2 goes back to normal
    // without a question. Keep the last row last: it restores the class for the tests that follow.
    struct Case {
        int position;
        int answer;
        size_t boxes;
        DWORD priorityClass;
    } cases[] = {
        {5, IDNO, 1, NORMAL_PRIORITY_CLASS},
        {1, IDYES, 1, BELOW_NORMAL_PRIORITY_CLASS},
        {2, IDYES, 0, NORMAL_PRIORITY_CLASS},
    };
    TCfgDlg* dialog = Open(ZrCfgPagePriority);
    ASSERT_NE(dialog, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        // Answers the message box in the user's place and records it. Without it, Apply would wait
        // for someone to press a button.
        MessageBoxRecorder boxes(c.answer);
        Slide(Control(L"trkBarProc"), c.position);
        Click(L"btnApply");
        ASSERT_EQ(boxes.boxes.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(boxes.boxes[0].caption, L"Warning");
            // The second button, No, is the default, so pressing Enter by reflex does not change
            // the priority.
            EXPECT_EQ(boxes.boxes[0].type, UINT(MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2));
        }
        EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), c.priorityClass);
        // After a refusal the bar must return from 5 to 2, the level really in effect.
        EXPECT_EQ(SendMessageW(Control(L"trkBarProc"), TBM_GETPOS, 0, 0),
                  c.priorityClass == NORMAL_PRIORITY_CLASS ? 2 : 1);
    }
}

// The extension list is process-wide. ZrMultiSongExtsText(false) gives the list in effect and
// ZrMultiSongExtsText(true) the defaults; the test moves from a custom list to another and finally
// back to the defaults.
TEST_F(CfgDlgTest, OthersPageEditsTheMultiSongExtensions) {
    ZrSetMultiSongExts(L"kss/nsf");
    ASSERT_NE(Open(ZrCfgPageOthers), nullptr);
    EXPECT_EQ(Text(L"mMultiExt"), ZrMultiSongExtsText(false));
    EXPECT_NE(Text(L"mMultiExt"), ZrMultiSongExtsText(true));
    Type(L"mMultiExt", L"hes/gbs");
    Click(L"btnApply");
    // The list is written without dots and separated by slashes, but it is asked with the dot. The
    // new text replaces the old list rather than adding to it, so .kss is gone.
    EXPECT_TRUE(ZrIsMultiSongExt(L".hes"));
    EXPECT_TRUE(ZrIsMultiSongExt(L".gbs"));
    EXPECT_FALSE(ZrIsMultiSongExt(L".kss"));
    EXPECT_EQ(std::wstring(host.options.MultiSongExts), L"hes/gbs");

    // The page's defaults enable neither Apply nor Undo; Apply takes them.
    Click(L"btnDefOthers");
    EXPECT_EQ(Text(L"mMultiExt"), ZrMultiSongExtsText(true));
    EXPECT_FALSE(Enabled(L"btnApply"));
    EXPECT_FALSE(Enabled(L"btnUndo"));
    Click(L"btnApply");
    EXPECT_EQ(ZrMultiSongExtsText(false), ZrMultiSongExtsText(true));
}

TEST_F(CfgDlgTest, PlaybackPageShowsTheValuesInEffect) {
    host.echo = {true, 300, 40};
    host.options.ResumeFlag = 1;
    ZrPlayLimits limits;
    // Held in milliseconds but shown in seconds, with a fraction where needed: 90500 becomes 90.5,
    // as the medley time of 12500 becomes 12.5.
    limits.DefaultLengthMS = 90500;
    limits.DefaultLoopCount = 4;
    // This value is shown as cbfd clear and cbld set.
    limits.LoopFlags = 1;
    limits.SilenceDB = -100;
    ZrSetPlayLimits(limits);
    // The flag has the opposite sense of its check box: 0 means that cbwi is checked.
    ZrWaveInDisabled = 0;
    ASSERT_NE(Open(ZrCfgPageEffect), nullptr);
    struct Shown {
        const wchar_t* name;
        const wchar_t* text;
    } shown[] = {
        {L"edEcBf", L"300"},    {L"edInt", L"40"},      {L"eFadeIn", L"1000"},
        {L"eFadeOut", L"2000"}, {L"eFadeOutS", L"300"}, {L"eContinuous", L"4000"},
        {L"eMedley", L"12.5"},  {L"eDefLen", L"90.5"},  {L"eLoop", L"4"},
        {L"eSilDB", L"-100"},   {L"eFade", L"5000"},    {L"eIgnOutro", L"1000"},
    };
    for (const Shown& s : shown)
        EXPECT_EQ(Text(s.name), s.text) << std::wstring(s.name).size();
    EXPECT_TRUE(Checked(L"cbEcho"));
    EXPECT_FALSE(Checked(L"cbfd"));
    EXPECT_TRUE(Checked(L"cbld"));
    EXPECT_TRUE(Checked(L"cbwi"));
    EXPECT_TRUE(Checked(L"cbwm"));
    EXPECT_TRUE(Checked(L"cbResPly"));
    Screenshot(L"settings_dialog_playback.png");
}

// Each case edits one value of the playback page and applies.
TEST_F(CfgDlgTest, PlaybackPageApplyReadsTheEdits) {
    // The numeric columns are the values expected after Apply. Outside the column a row is about,
    // they repeat the starting values 250, 50, 12500, 1000 and 2, so a row also shows that its
    // edit disturbs nothing else.
    struct Case {
        const wchar_t* edit;
        const wchar_t* text;
        int32_t echoTime;
        int32_t echoStrength;
        int32_t medleyMs;
        int32_t fadeInMs;
        int32_t loopCount;
        int reopens;
    };
    // One dialog for every case: the values in effect are set again and
    // reloaded before each.
    TCfgDlg* dialog = Open(ZrCfgPageEffect);
    ASSERT_NE(dialog, nullptr);
    // Medley times are typed in seconds and held between 10000 and 300000 ms: 5 becomes 10000 and
    // 1000 becomes 300000, as does -3, while text without a number gives the default of 30000. The
    // echo fields work differently: a value out of range or unreadable leaves the old one, so 2000
    // and -1 keep 250, and 1000 is still accepted. An empty fade-in gives 5000, but a typed 0 is a
    // valid time.
    const Case cases[] = {
        {L"eMedley", L"45", 250, 50, 45000, 1000, 2, 0},
        {L"eMedley", L"5", 250, 50, 10000, 1000, 2, 0},
        {L"eMedley", L"1000", 250, 50, 300000, 1000, 2, 0},
        {L"eMedley", L"-3", 250, 50, 300000, 1000, 2, 0},
        {L"eMedley", L"none", 250, 50, 30000, 1000, 2, 0},
        {L"edEcBf", L"2000", 250, 50, 12500, 1000, 2, 0},
        {L"edEcBf", L"-1", 250, 50, 12500, 1000, 2, 0},
        {L"edEcBf", L"1000", 1000, 50, 12500, 1000, 2, 0},
        {L"edInt", L"abc", 250, 50, 12500, 1000, 2, 0},
        {L"edInt", L"75", 250, 75, 12500, 1000, 2, 0},
        {L"eFadeIn", L"0", 250, 50, 12500, 0, 2, 0},
        {L"eFadeIn", L"", 250, 50, 12500, 5000, 2, 0},
        {L"eLoop", L"3", 250, 50, 12500, 1000, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        host.echo = {false, 250, 50};
        // Counted afresh for each row, since the host is shared by them.
        host.reopens = 0;
        host.options.MedleyTimeMS = 12500;
        ZrSetPlayLimits(ZrPlayLimits());
        // Reloads the controls from the values just set. Without it, they would still show the
        // previous row's edit, and Apply would bring it back.
        dialog->Undo();
        Type(c.edit, c.text);
        Click(L"btnApply");
        EXPECT_EQ(host.echo.timeMs, c.echoTime);
        EXPECT_EQ(host.echo.strength, c.echoStrength);
        // After Apply the field shows the value in effect, so a refused 2000 is replaced by 250.
        EXPECT_EQ(Text(L"edEcBf"), std::to_wstring(c.echoTime));
        EXPECT_EQ(host.options.MedleyTimeMS, c.medleyMs);
        EXPECT_EQ(host.fades.fadeInMs, c.fadeInMs);
        ZrPlayLimits limits;
        ZrGetPlayLimits(&limits);
        EXPECT_EQ(limits.DefaultLoopCount, c.loopCount);
        EXPECT_EQ(host.options.DefaultLoopCount, c.loopCount);
        // Only the changed loop count makes the host reopen; medley, echo and fade-in edits do
        // not.
        EXPECT_EQ(host.reopens, c.reopens);
    }
}

// Applies twice in one dialog, first with a change to the play limits and then with the device
// switches alone, to tell their effects on the host apart.
TEST_F(CfgDlgTest, DeviceButtonsAndChecksReachTheEngine) {
    ASSERT_NE(Open(ZrCfgPageEffect), nullptr);
    Click(L"btnDriver2");
    EXPECT_TRUE(Checked(L"cbwi"));
    EXPECT_FALSE(Checked(L"cbwm"));
    Click(L"cbResPly");
    Click(L"cbfd");
    Click(L"btnApply");
    // Both device settings are inverted or not in their own way: a checked cbwi is stored as 0,
    // whereas a cleared cbwm is stored as 0.
    EXPECT_EQ(ZrWaveInDisabled, 0);
    EXPECT_EQ(host.options.WaveIn, 0);
    EXPECT_EQ(host.options.MidiDeviceClose, 0);
    EXPECT_EQ(host.options.ResumeFlag, 1);
    ZrPlayLimits limits;
    ZrGetPlayLimits(&limits);
    EXPECT_EQ(limits.LoopFlags, 1);
    EXPECT_EQ(host.reopens, 1);

    Click(L"btnDriver1");
    Click(L"btnApply");
    EXPECT_EQ(ZrWaveInDisabled, 1);
    EXPECT_EQ(host.options.WaveIn, 1);
    EXPECT_EQ(host.options.MidiDeviceClose, 1);
    // Still the one from the first Apply: changing only the device switches does not reopen.
    EXPECT_EQ(host.reopens, 1);
}

// Unlike the rest of the page, echo reaches the host without Apply: at the click on its check box
// and when Enter is pressed in one of its fields.
TEST_F(CfgDlgTest, EchoAppliesAtOnce) {
    ASSERT_NE(Open(ZrCfgPageEffect), nullptr);
    Click(L"cbEcho");
    EXPECT_EQ(host.echoCalls, 1);
    EXPECT_TRUE(host.echo.on);
    Type(L"edEcBf", L"600");
    SendMessageW(Control(L"edEcBf"), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(host.echoCalls, 2);
    EXPECT_EQ(host.echo.timeMs, 600);
    Type(L"edInt", L"90");
    SendMessageW(Control(L"edInt"), WM_KEYDOWN, VK_RETURN, 0);
    // A strength of 90 is refused: the host keeps 50 and the field goes back to it.
    EXPECT_EQ(host.echo.strength, 50);
    EXPECT_EQ(Text(L"edInt"), L"50");
}

TEST_F(CfgDlgTest, CancelAppliesNothingAndOkAppliesAndCloses) {
    struct Case {
        const wchar_t* button;
        bool applied;
    } cases[] = {{L"btnCancel", false}, {L"btnOK", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        // The host outlives both dialogs, so the counters and options are reset for each case;
        // otherwise the second would be judged with leftovers of the first.
        host.lookCalls = host.fadeCalls = host.echoCalls = host.reopens = 0;
        host.options.MedleyTimeMS = 12500;
        host.options.ResumeFlag = 0;
        ZrSetPlayLimits(ZrPlayLimits());
        ASSERT_NE(Open(ZrCfgPageView2), nullptr);
        Choose(L"cmbMxCol", 3);
        Type(L"edToolBar", L"C:\\other.bmp");
        // The edits are spread over two pages, so OK has to collect those of a page that is no
        // longer shown.
        TCfgDlg::Current()->ShowPage(ZrCfgPageEffect);
        Type(L"eMedley", L"60");
        Type(L"eLoop", L"7");
        Click(L"cbResPly");
        Click(c.button);
        Settle();
        EXPECT_EQ(TCfgDlg::Current(), nullptr);
        ZrPlayLimits limits;
        ZrGetPlayLimits(&limits);
        if (c.applied) {
            EXPECT_EQ(host.lookCalls, 1);
            EXPECT_EQ(host.toolBar, L"C:\\other.bmp");
            EXPECT_EQ(host.options.MedleyTimeMS, 60000);
            EXPECT_EQ(limits.DefaultLoopCount, 7);
            EXPECT_EQ(host.options.ResumeFlag, 1);
            EXPECT_EQ(host.reopens, 1);
        } else {
            // Cancel must drop the edits of both pages: the host sees no call, and options and
            // limits keep their starting values.
            EXPECT_EQ(host.Calls(), 0);
            EXPECT_EQ(host.options.MedleyTimeMS, 12500);
            EXPECT_EQ(limits.DefaultLoopCount, 2);
            EXPECT_EQ(host.options.ResumeFlag, 0);
        }
    }
}

TEST_F(CfgDlgTest, UndoAfterDefaultsRestoresTheValuesInEffect) {
    ASSERT_NE(Open(ZrCfgPageView2), nullptr);
    Click(L"btnDefView2");
    // Taken from the string table, so the check follows the resource instead of a font name
    // repeated here.
    EXPECT_EQ(Text(L"cmbMxFont"), ZrLoadStr(IDS_DEFAULT_INFO_FONT));
    EXPECT_EQ(Text(L"cmbMxSiz"), L"9");
    EXPECT_TRUE(Enabled(L"btnApply"));
    EXPECT_TRUE(Enabled(L"btnUndo"));
    Click(L"btnUndo");
    EXPECT_EQ(Text(L"cmbMxFont"), L"Arial");
    EXPECT_EQ(Text(L"cmbMxSiz"), L"11");
    // Undo restores the controls but leaves Apply enabled; only Undo itself is switched off.
    EXPECT_TRUE(Enabled(L"btnApply"));
    EXPECT_FALSE(Enabled(L"btnUndo"));
    CloseDialog();

    // The playback page's defaults enable Undo only.
    ASSERT_NE(Open(ZrCfgPageEffect), nullptr);
    Click(L"btnDefEff");
    EXPECT_EQ(Text(L"eFadeIn"), L"5000");
    EXPECT_EQ(Text(L"eMedley"), L"30");
    EXPECT_FALSE(Checked(L"cbwm"));
    EXPECT_FALSE(Enabled(L"btnApply"));
    EXPECT_TRUE(Enabled(L"btnUndo"));
    Click(L"btnUndo");
    EXPECT_EQ(Text(L"eFadeIn"), L"1000");
    EXPECT_TRUE(Checked(L"cbwm"));
    // Defaults and Undo change the controls alone, so nothing may have reached the host from
    // either dialog.
    EXPECT_EQ(host.Calls(), 0);
}

// Checks that a second opening while the dialog is up returns the same object, and that page and
// position survive its destruction.
TEST_F(CfgDlgTest, OneDialogKeepsItsPageAndPlaceBetweenOpenings) {
    TCfgDlg* first = Open(ZrCfgPageEffect);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TCfgDlg::Open(host), first);
    EXPECT_EQ(first->ActivePageIndex(), ZrCfgPageEffect);
    Click(L"btnHlp");
    // SWP_NOSIZE makes the two zeros count for nothing, so only the position changes.
    SetWindowPos(first->Handle(), nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    CloseDialog();
    EXPECT_EQ(TCfgDlg::Current(), nullptr);

    // With -1 no page is asked for, so the one shown at closing must come back.
    TCfgDlg* second = Open(-1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->ActivePageIndex(), ZrCfgPageEffect);
    RECT place = second->BoundsRect();
    EXPECT_EQ(place.left, 40);
    EXPECT_EQ(place.top, 50);
    second->ShowPage(ZrCfgPageView2);
    Click(L"btnHlp");
    // One help context for each press, in order: 103 for the playback page and 101 for the list
    // page.
    EXPECT_EQ(host.helps, (std::vector<int>{103, 101}));
}

// A press on the page control beside its tabs moves the dialog, as one on its
// background does (it once did nothing); a press on a tab chooses its page and
// leaves the dialog where it is.
TEST_F(CfgDlgTest, APressBesideTheTabsMovesTheDialog) {
    TCfgDlg* dialog = Open(ZrCfgPagePath1);  // the wide page: room beside the tabs
    ASSERT_NE(dialog, nullptr);
    // The mouse input below is not sent to a particular window, so the dialog has to be in front
    // to receive it.
    SetForegroundWindow(dialog->Handle());
    Settle(100);
    HWND pages = Control(L"PageControl1");
    const int tabs = TabCtrl_GetItemCount(pages);
    RECT last = {}, first = {}, room = {};
    // Page constants serve as tab indices here, so the order of the tabs must match them. The
    // rectangles are relative to the page control and stay usable after the first case has moved
    // the dialog; they are turned into screen points in each round.
    TabCtrl_GetItemRect(pages, tabs - 1, &last);
    TabCtrl_GetItemRect(pages, ZrCfgPageEffect, &first);
    GetClientRect(pages, &room);
    ASSERT_LT(last.right + 20, room.right) << "room beside the tabs";
    const struct {
        const char* where;
        POINT at;  // in the page control
        POINT moved;
        int page;
    } cases[] = {
        {"beside the tabs",
         {last.right + 10, (last.top + last.bottom) / 2},
         {40, 30},
         ZrCfgPagePath1},
        {"on a tab",
         {(first.left + first.right) / 2, (first.top + first.bottom) / 2},
         {0, 0},
         ZrCfgPageEffect},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const RECT before = dialog->BoundsRect();
        POINT at = c.at;
        ClientToScreen(pages, &at);
        // Static because the timer callback must be a plain function, which a lambda can be only
        // if it captures nothing.
        static POINT to;
        to = {at.x + 40, at.y + 30};
        MouseInputAt(at, 0);
        Settle(50);
        // The pointer moves on with the button held and lets go: inside the
        // move that the press may have started, or after the press.
        const UINT_PTR timer = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR id, DWORD) {
            // Such a timer repeats until it is killed, so the callback ends it first and the drag
            // is played once.
            KillTimer(nullptr, id);
            MouseInputAt({to.x - 20, to.y - 15}, 0);
            MouseInputAt(to, 0);
            MouseInputAt(to, MOUSEEVENTF_LEFTUP);
        });
        MouseInputAt(at, MOUSEEVENTF_LEFTDOWN);
        Settle(500);
        // Covers the case that the callback did not run within the wait.
        KillTimer(nullptr, timer);
        const RECT after = dialog->BoundsRect();
        // The dialog must follow the pointer exactly: 40 right and 30 down beside the tabs,
        // nothing on a tab.
        EXPECT_EQ(after.left - before.left, c.moved.x);
        EXPECT_EQ(after.top - before.top, c.moved.y);
        EXPECT_EQ(dialog->ActivePageIndex(), c.page);
    }
}

// F1, with the focus on the tabs or a control of the page, opens the shown
// page's help, also after a click on another page's tab.
TEST_F(CfgDlgTest, F1OpensTheShownPagesHelp) {
    // Context numbers in the order they are requested; the handler below stands in for the
    // application's own and notes each HELP_CONTEXT request.
    std::vector<int64_t> asked;
    const auto savedHelp = Application.OnHelp;
    Application.OnHelp = [&asked](WORD command, int64_t context) {
        if (command == HELP_CONTEXT)
            asked.push_back(context);
        return true;
    };
    TCfgDlg* dialog = Open(ZrCfgPageView);
    ASSERT_NE(dialog, nullptr);
    HWND pages = Control(L"PageControl1");
    auto pressF1 = [](HWND target) {
        // The key is posted to the window that has the focus, as a real key press would be.
        SetFocus(target);
        PostMessageW(target, WM_KEYDOWN, VK_F1, 1);
        PostMessageW(target, WM_KEYUP, VK_F1, 0xC0000001);
        Settle(20);
    };
    const struct {
        int tab;  // clicked first; -1 none
        const wchar_t* focus;
        int context;
    } cases[] = {
        {-1, L"PageControl1", 100},
        {ZrCfgPagePriority, L"PageControl1", 102},
        {ZrCfgPageOthers, L"PageControl1", 107},
        {ZrCfgPageView2, L"cmbMxFont", 101},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.context);
        if (c.tab >= 0) {
            RECT place = {};
            TabCtrl_GetItemRect(pages, c.tab, &place);
            const LPARAM at =
                MAKELPARAM((place.left + place.right) / 2, (place.top + place.bottom) / 2);
            // Posted to the page control in its own client coordinates, the same ones
            // TabCtrl_GetItemRect returns.
            PostMessageW(pages, WM_LBUTTONDOWN, MK_LBUTTON, at);
            PostMessageW(pages, WM_LBUTTONUP, 0, at);
            Settle(50);
            ASSERT_EQ(dialog->ActivePageIndex(), c.tab);
        }
        // Emptied after the tab click, so only requests caused by F1 are compared.
        asked.clear();
        pressF1(Control(c.focus));
        // Compares the whole vector, so F1 must ask for help exactly once; a second request for
        // the same page would fail too.
        EXPECT_EQ(asked, std::vector<int64_t>{c.context});
    }
    Application.OnHelp = savedHelp;
}

}  // namespace
