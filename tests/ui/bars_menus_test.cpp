/*
 * Drives the program's controls, image list and menus with the messages Windows would send them
 * (keys, mouse, scroll, command, print) and compares three views of the result: the object's own
 * getters, what the native control or menu handle reports, and painted pixels. Handlers record
 * their calls in local vectors, so the number and order of notifications are checked too. The
 * controls sit on the form the fixture supplies, which also passes scroll and command messages
 * back to the objects. MakeStrip feeds the tests that paint glyphs, while MenuText and MenuState
 * read the native menu rather than the objects. Steps inside a test build on one another, so
 * moving one changes the values expected after it.
 */
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/ui_test_support.h"
#include "ui/bitmap.h"
#include "ui/image_list.h"
#include "ui/menu.h"
#include "ui/progress_bar.h"
#include "ui/scroll_bar.h"
#include "ui/speed_button.h"
#include "ui/status_bar.h"
#include "ui/tab_control.h"
#include "ui/track_bar.h"

namespace {

TEST_F(ControlTest, StatusBarPanelsWithOwnerDrawing) {
    TStatusBarArgs args;
    args.parent = &form;
    // Only the middle panel carries the true flag, so OnDrawPanel is expected for index 1 alone;
    // the texts of panels 0 and 2 are kept by the native bar and can be read back from it.
    args.panels = {{120, L"\u505c\u6b62"}, {60, L"", true}, {-1, L"00:00"}};
    TStatusBar bar;
    ASSERT_TRUE(bar.Create(args));
    RECT client = form.ClientRect(), placed = bar.BoundsRect();
    EXPECT_EQ(placed.bottom, client.bottom);
    EXPECT_EQ(placed.right, client.right);
    wchar_t text[32] = {};
    // SB_GETTEXTW is given no buffer size, so a panel text used here must fit the 31 characters
    // and terminator that text has room for.
    SendMessageW(bar.Handle(), SB_GETTEXTW, 0, LPARAM(text));
    EXPECT_STREQ(text, L"\u505c\u6b62");
    bar.SetPanelText(2, L"01:23");
    SendMessageW(bar.Handle(), SB_GETTEXTW, 2, LPARAM(text));
    EXPECT_STREQ(text, L"01:23");
    EXPECT_EQ(bar.PanelText(2), L"01:23");
    // An index past the three panels yields an empty text instead of failing.
    EXPECT_EQ(bar.PanelText(7), L"");

    std::vector<int> drawn;
    bar.OnDrawPanel = [&](TCanvas& canvas, int index, const RECT& rect) {
        drawn.push_back(index);
        canvas.brush.SetColor(0x0000FF);
        canvas.FillRect(rect);
    };
    form.Show();
    bar.Repaint();
    // The exact comparison also counts calls: a second paint of panel 1 since Show would fail it,
    // as would a call for panel 0 or 2.
    EXPECT_EQ(drawn, std::vector<int>{1});
    RECT owner = bar.PanelRect(1);
    HDC dc = GetDC(bar.Handle());
    // The pixel is read from the window itself, not from a bitmap, so the form has to be shown and
    // the bar repainted before this.
    EXPECT_EQ(GetPixel(dc, (owner.left + owner.right) / 2, (owner.top + owner.bottom) / 2),
              COLORREF(0x0000FF));
    ReleaseDC(bar.Handle(), dc);
}

TEST_F(ControlTest, TrackScrollAndProgressBarsFollowTheirMessages) {
    TTrackBarArgs trackArgs = On<TTrackBarArgs>();
    trackArgs.min = 0;
    trackArgs.max = 100;
    trackArgs.position = 50;
    TTrackBar track;
    ASSERT_TRUE(track.Create(trackArgs));
    std::vector<int> trackCodes;
    track.OnChange = [&](int code) { trackCodes.push_back(code); };
    EXPECT_EQ(track.Position(), 50);
    SendMessageW(track.Handle(), WM_KEYDOWN, VK_RIGHT, 0);
    SendMessageW(track.Handle(), WM_KEYUP, VK_RIGHT, 0);
    EXPECT_EQ(track.Position(), 51);
    SendMessageW(track.Handle(), WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(track.Position(), 100);
    // The native bar notifies for the arrow, for the key's release and for End, so the count is
    // only bounded from below and the first code alone is pinned. The assertion also guards the
    // index on the next line.
    ASSERT_GE(trackCodes.size(), 2u);
    EXPECT_EQ(trackCodes[0], TB_LINEDOWN);
    track.SetPosition(10);
    EXPECT_EQ(track.Position(), 10);
    // The new range starts below zero, which checks that a negative minimum survives the round
    // trip through the native control.
    track.SetRange(-10, 10);
    EXPECT_EQ(track.Min(), -10);
    EXPECT_EQ(track.Max(), 10);

    TScrollBarArgs scrollArgs = On<TScrollBarArgs>(50);
    scrollArgs.min = 0;
    scrollArgs.max = 99;
    // A page takes up part of the range, so the highest position is max - pageSize + 1 = 99 - 10 +
    // 1 = 90, not 99.
    scrollArgs.pageSize = 10;
    scrollArgs.smallChange = 3;
    TScrollBar scroll;
    ASSERT_TRUE(scroll.Create(scrollArgs));
    std::vector<int> positions;
    scroll.OnChange = [&](int, int position) { positions.push_back(position); };
    // Each step starts where the one before ended: 0 + 3 = 3, 3 + 10 = 13, then the end at 90,
    // where another line right is held; a page back gives 80, and a line left at 0 stays at 0.
    struct Case {
        int code;
        int expected;
    } steps[] = {{SB_LINERIGHT, 3}, {SB_PAGERIGHT, 13}, {SB_RIGHT, 90},  {SB_LINERIGHT, 90},
                 {SB_PAGELEFT, 80}, {SB_LEFT, 0},       {SB_LINELEFT, 0}};
    for (const Case& c : steps) {
        // A native scroll bar tells its parent, with its own handle in lParam. The message
        // therefore goes to the form, which has to find the object by that handle.
        SendMessageW(form.Handle(), WM_HSCROLL, MAKEWPARAM(c.code, 0), LPARAM(scroll.Handle()));
        EXPECT_EQ(scroll.Position(), c.expected) << c.code;
    }
    // The repeated 90 and 0 are intended: OnChange is called for a scroll request even when the
    // position is already at its limit.
    EXPECT_EQ(positions, (std::vector<int>{3, 13, 90, 90, 80, 0, 0}));

    TProgressBarArgs progressArgs = On<TProgressBarArgs>(90);
    progressArgs.max = 1000;
    TProgressBar progress;
    ASSERT_TRUE(progress.Create(progressArgs));
    progress.SetPosition(250);
    EXPECT_EQ(progress.Position(), 250);
    // With FALSE as wParam, PBM_GETRANGE returns the upper limit.
    EXPECT_EQ(SendMessageW(progress.Handle(), PBM_GETRANGE, FALSE, 0), 1000);
}

TEST_F(ControlTest, TabControlReportsTheChosenTab) {
    TWindowArgs args = On<TWindowArgs>();
    args.width = 250;
    args.height = 60;
    TTabControl tabs;
    ASSERT_TRUE(tabs.Create(args));
    for (const wchar_t* caption : {L"A", L"B", L"C"})
        tabs.AddTab(caption);
    EXPECT_EQ(tabs.TabCount(), 3);
    EXPECT_EQ(tabs.TabIndex(), 0);
    std::vector<int> chosen;
    // The handler asks TabIndex itself, so the new index must already be in force when OnChange is
    // called.
    tabs.OnChange = [&] { chosen.push_back(tabs.TabIndex()); };
    SendMessageW(tabs.Handle(), WM_KEYDOWN, VK_RIGHT, 0);
    SendMessageW(tabs.Handle(), WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(chosen, (std::vector<int>{1, 2}));
    tabs.SetTabCaption(2, L"\u6b4c\u8a5e");
    wchar_t text[16] = {};
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 16;
    TabCtrl_GetItem(tabs.Handle(), 2, &item);
    EXPECT_STREQ(text, L"\u6b4c\u8a5e");
    tabs.ClearTabs();
    EXPECT_EQ(tabs.TabCount(), 0);
}

// A strip of three 8x8 glyphs (red, green, blue squares on a white border,
// the bottom-left pixel white).
void MakeStrip(TBitmap& strip) {
    // The strip is filled through a reference because ASSERT_TRUE can only be used in a function
    // returning void.
    ASSERT_TRUE(strip.SetSize(24, 8));
    TCanvas& canvas = strip.Canvas();
    canvas.brush.SetColor(clWhite);
    canvas.FillRect({0, 0, 24, 8});
    // Colours are in COLORREF order, blue in the high byte: 0x0000FF is red and 0xFF0000 is blue.
    const COLORREF colours[] = {0x0000FF, 0x00FF00, 0xFF0000};
    for (int i = 0; i < 3; ++i) {
        canvas.brush.SetColor(TColor(colours[i]));
        // Right and bottom edges are exclusive. For i = 1 the square covers x 10 to 13 of the
        // glyph's 8 to 15, which leaves a border two pixels wide.
        canvas.FillRect({i * 8 + 2, 2, i * 8 + 6, 6});
    }
}

TEST_F(ControlTest, SpeedButtonsInAGroupStayDownOneAtATime) {
    TBitmap strip;
    MakeStrip(strip);
    TSpeedButton buttons[3];
    std::vector<int> clicked;
    for (int i = 0; i < 3; ++i) {
        TSpeedButtonArgs args = On<TSpeedButtonArgs>();
        args.left = 10 + 30 * i;
        args.width = 24;
        args.glyphs = &strip;
        args.glyphWidth = 8;
        // Buttons 0 and 1 share group 1; button 2 has group 0 and so is a plain push button that
        // does not stay down.
        args.groupIndex = i < 2 ? 1 : 0;
        ASSERT_TRUE(buttons[i].Create(args));
        buttons[i].OnClick = [&clicked, i] { clicked.push_back(i); };
    }
    auto click = [&](int i) {
        SendMessageW(buttons[i].Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        SendMessageW(buttons[i].Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    };
    // The rows run in order on the same buttons. Clicking button 1 again leaves it down, and
    // clicking button 2 leaves the group as it was; both still count as clicks.
    struct Case {
        int click;
        bool down[3];
    } cases[] = {{0, {true, false, false}},
                 {1, {false, true, false}},
                 {1, {false, true, false}},
                 {2, {false, true, false}}};
    for (const Case& c : cases) {
        click(c.click);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(buttons[i].Down(), c.down[i]) << c.click << " " << i;
    }
    EXPECT_EQ(clicked, (std::vector<int>{0, 1, 1, 2}));
    // Released outside: no click.
    SendMessageW(buttons[0].Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(buttons[0].Handle(), WM_LBUTTONUP, 0, MAKELPARAM(500, 5));
    EXPECT_EQ(clicked.size(), 4u);

    // The glyph is painted from the strip with its border colour left out:
    // down in a group shows the third glyph (blue).
    form.Show();
    TBitmap shot;
    ASSERT_TRUE(shot.SetSize(24, 24));
    // WM_PRINTCLIENT paints into the bitmap's DC, so the result does not depend on what covers the
    // window on the screen.
    SendMessageW(buttons[1].Handle(), WM_PRINTCLIENT, WPARAM(shot.DC()), PRF_CLIENT);
    // GDI may batch drawing calls; the flush makes sure they have reached the bitmap before its
    // memory is read directly.
    GdiFlush();
    RECT client = buttons[1].ClientRect();
    // The glyph is centred and, while the button is down, moved one pixel right and down; 4 more
    // leads to its middle. For a client width of 24 that is 8 + 1 + 4 = 13.
    int cx = (client.right - 8) / 2 + 1 + 4, cy = (client.bottom - 8) / 2 + 1 + 4;
    EXPECT_EQ(PixelOf(shot.ScanLine(cy), cx), RGB(0, 0, 255));
    // Three pixels back from the middle is pixel (1, 1) of the glyph, inside the white border that
    // must not be painted.
    EXPECT_NE(PixelOf(shot.ScanLine(cy - 3), cx - 3), RGB(255, 255, 255));

    // Another strip given later is what the button paints: its one glyph
    // stands for every state.
    TBitmap green;
    ASSERT_TRUE(green.SetSize(8, 8));
    green.Canvas().brush.SetColor(clWhite);
    green.Canvas().FillRect({0, 0, 8, 8});
    green.Canvas().brush.SetColor(TColor(0x00FF00));
    green.Canvas().FillRect({2, 2, 6, 6});
    buttons[1].SetGlyphs(&green, 8);
    SendMessageW(buttons[1].Handle(), WM_PRINTCLIENT, WPARAM(shot.DC()), PRF_CLIENT);
    GdiFlush();
    // The old cx and cy still apply, because button 1 is still down and its glyph is still 8
    // pixels wide.
    EXPECT_EQ(PixelOf(shot.ScanLine(cy), cx), RGB(0, 255, 0));

    // Glyphs 1 and 2 of a strip shared with others: a white-bordered red
    // glyph, then yellow-bordered green, blue and black ones. The yellow of
    // the first of its glyphs is left out, and its two glyphs are all it has.
    TBitmap shared;
    ASSERT_TRUE(shared.SetSize(32, 8));
    const COLORREF borders[] = {0xFFFFFF, 0x00FFFF, 0x00FFFF, 0x00FFFF};
    const COLORREF middles[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x000000};
    for (int i = 0; i < 4; ++i) {
        shared.Canvas().brush.SetColor(TColor(borders[i]));
        shared.Canvas().FillRect({i * 8, 0, i * 8 + 8, 8});
        shared.Canvas().brush.SetColor(TColor(middles[i]));
        shared.Canvas().FillRect({i * 8 + 2, 2, i * 8 + 6, 6});
    }
    buttons[2].SetGlyphs(&shared, 8, 1, 2);
    // Counted from glyph 1, the first one serves the up state and the second the disabled state. A
    // third would serve the down state, but the range ends at two, so down falls back to green;
    // black would mean the button had read beyond its share of the strip.
    const struct {
        const char* what;
        bool enabled;
        bool down;
        COLORREF middle;
    } states[] = {{"up", true, false, RGB(0, 255, 0)},
                  {"disabled", false, false, RGB(0, 0, 255)},
                  {"down (no glyph of its own)", true, true, RGB(0, 255, 0)}};
    for (const auto& state : states) {
        buttons[2].SetEnabled(state.enabled);
        buttons[2].SetDown(state.down);
        SendMessageW(buttons[2].Handle(), WM_PRINTCLIENT, WPARAM(shot.DC()), PRF_CLIENT);
        GdiFlush();
        // The client area is taken afresh because the earlier one belonged to button 1.
        client = buttons[2].ClientRect();
        const int shift = state.down ? 1 : 0;
        cx = (client.right - 8) / 2 + shift + 4;
        cy = (client.bottom - 8) / 2 + shift + 4;
        EXPECT_EQ(PixelOf(shot.ScanLine(cy), cx), state.middle) << state.what;
        // Yellow here would mean the transparent colour came from the start of the whole strip,
        // which is white, instead of from the button's own first glyph.
        EXPECT_NE(PixelOf(shot.ScanLine(cy - 3), cx - 3), RGB(255, 255, 0)) << state.what;
    }
}

TEST_F(ControlTest, ImageListCutsStripsAndDrawsWithTheMask) {
    TBitmap strip;
    MakeStrip(strip);
    TImageList images;
    ASSERT_TRUE(images.Create(8, 8));
    // The return value is the index of the first image added; the width of 24 cut by 8 gives three
    // images.
    EXPECT_EQ(images.AddStrip(strip.Handle(), RGB(255, 255, 255)), 0);
    EXPECT_EQ(images.Count(), 3);
    TBitmap target;
    ASSERT_TRUE(target.SetSize(8, 8));
    target.Canvas().brush.SetColor(0x808080);
    target.Canvas().FillRect({0, 0, 8, 8});
    images.Draw(target.Canvas(), 0, 0, 1);
    GdiFlush();
    EXPECT_EQ(PixelOf(target.ScanLine(4), 4), RGB(0, 255, 0));
    // The corner of the glyph is white and masked out, so the grey filled in beforehand must
    // remain.
    EXPECT_EQ(PixelOf(target.ScanLine(0), 0), RGB(128, 128, 128));
    images.Draw(target.Canvas(), 0, 0, 9);  // out of range: nothing
    EXPECT_EQ(images.AddResourceStrip(GetModuleHandleW(nullptr), L"NoSuchBitmap", 0), -1);
    images.Clear();
    EXPECT_EQ(images.Count(), 0);
}

TEST_F(ControlTest, AMenuItemShowsAnImageOfAListWithItsTransparency) {
    TBitmap strip;
    MakeStrip(strip);
    TImageList images;
    ASSERT_TRUE(images.Create(8, 8));
    ASSERT_EQ(images.AddStrip(strip.Handle(), RGB(255, 255, 255)), 0);
    TPopupMenu menu;
    TMenuItem* item = menu.Add(L"Music");
    item->SetImage(images.Handle(), 2);
    MENUITEMINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_BITMAP;
    ASSERT_TRUE(GetMenuItemInfoW(menu.Handle(), 0, TRUE, &info));
    ASSERT_NE(info.hbmpItem, nullptr);
    // The blue square is opaque, its white surround shows the menu through.
    DIBSECTION section = {};
    // GetObjectW fills a whole DIBSECTION only for a DIB section. The size check thus proves that
    // bmBits can be read below.
    ASSERT_EQ(GetObjectW(info.hbmpItem, sizeof(section), &section), int(sizeof(section)));
    ASSERT_EQ(section.dsBm.bmBitsPixel, 32);
    const auto* pixels = static_cast<const uint32_t*>(section.dsBm.bmBits);
    const int stride = section.dsBm.bmWidth;
    const bool topDown = section.dsBmih.biHeight < 0;
    // A positive height means the rows are stored bottom up, so y = 0 is row 7 of the 8. At 32
    // bits a row has no padding, and the width serves as the stride in pixels.
    auto at = [&](int x, int y) { return pixels[(topDown ? y : 7 - y) * stride + x]; };
    EXPECT_EQ(at(4, 4), 0xFF0000FFu);  // blue, opaque (0xAARRGGBB)
    EXPECT_EQ(at(0, 0) >> 24, 0u);

    // No image, or one the list does not have: a plain item.
    for (int index : {-1, 9}) {
        // The item carried image 2 until now, so this also checks that an unusable index removes
        // the old bitmap.
        item->SetImage(images.Handle(), index);
        info.hbmpItem = nullptr;
        ASSERT_TRUE(GetMenuItemInfoW(menu.Handle(), 0, TRUE, &info));
        EXPECT_EQ(info.hbmpItem, nullptr) << index;
    }
}

// The buffer starts zeroed, so a position the menu does not have gives an empty string; longer
// texts are cut at 63 characters.
std::wstring MenuText(HMENU menu, int position) {
    wchar_t text[64] = {};
    GetMenuStringW(menu, UINT(position), text, 64, MF_BYPOSITION);
    return text;
}

// State and type flags use different bits, so one value can be tested for both, such as
// MFS_CHECKED and MFT_RADIOCHECK on the same item.
UINT MenuState(HMENU menu, int position) {
    MENUITEMINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STATE | MIIM_FTYPE;
    GetMenuItemInfoW(menu, UINT(position), TRUE, &info);
    return info.fState | info.fType;
}

TEST_F(ControlTest, MenusChecksRadioGroupsDefaultsAndRunTimeItems) {
    TMainMenu menu;
    TMenuItem* play = menu.Add(L"\u518d\u751f(&P)");
    std::vector<std::wstring> chosen;
    auto record = [&](TMenuItem* item) { chosen.push_back(item->Caption()); };
    TMenuItem* modes[3];
    const wchar_t* names[] = {L"Single", L"Repeat", L"Random"};
    for (int i = 0; i < 3; ++i) {
        modes[i] = play->Add(names[i], record);
        modes[i]->SetRadioItem(true, 1);
    }
    // A caption of "-" makes a separator. The positions are now 0 to 2 for the modes, 3 for the
    // separator and 4 for Stop.
    play->Add(L"-");
    TMenuItem* stop = play->Add(L"Stop", record);
    stop->SetShortCut(VK_F5 | scCtrl);
    stop->SetDefault(true);
    form.SetMenu(&menu);
    // This handle is read until the end of the test, so later changes must be made in this same
    // pop-up menu and not in a newly built one.
    HMENU sub = GetSubMenu(GetMenu(form.Handle()), 0);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(MenuText(GetMenu(form.Handle()), 0), L"\u518d\u751f(&P)");
    EXPECT_EQ(MenuText(sub, 4), L"Stop\tCtrl+F5");
    EXPECT_TRUE(MenuState(sub, 4) & MFS_DEFAULT);
    EXPECT_TRUE(MenuState(sub, 3) & MFT_SEPARATOR);

    modes[0]->SetChecked(true);
    // Checking a second item of radio group 1 has to clear the first, in the object and in the
    // native menu alike.
    modes[2]->SetChecked(true);
    EXPECT_FALSE(modes[0]->Checked());
    EXPECT_TRUE(MenuState(sub, 2) & MFS_CHECKED);
    EXPECT_TRUE(MenuState(sub, 2) & MFT_RADIOCHECK);
    EXPECT_FALSE(MenuState(sub, 0) & MFS_CHECKED);

    // Commands come back through the form's WM_COMMAND; a disabled item does nothing.
    SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(modes[1]->Command(), 0), 0);
    stop->SetEnabled(false);
    EXPECT_TRUE(MenuState(sub, 4) & MFS_DISABLED);
    SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(stop->Command(), 0), 0);
    EXPECT_EQ(chosen, std::vector<std::wstring>{L"Repeat"});

    // Items filled when the menu opens; hidden ones are left out.
    int opened = 0;
    play->OnPopup = [&](TMenuItem* item) {
        ++opened;
        item->Add(L"Recent " + std::to_wstring(opened), record);
    };
    // Windows sends this before it shows a pop-up, with the menu's handle in wParam; the form has
    // to find the matching item and call its OnPopup.
    SendMessageW(form.Handle(), WM_INITMENUPOPUP, WPARAM(sub), 0);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(GetMenuItemCount(sub), 6);
    EXPECT_EQ(MenuText(sub, 5), L"Recent 1");
    modes[1]->SetVisible(false);
    EXPECT_EQ(GetMenuItemCount(sub), 5);
    play->Delete(0);
    EXPECT_EQ(GetMenuItemCount(sub), 4);
    EXPECT_EQ(MenuText(sub, 0), L"Random");
    // Items counts hidden entries, the native menu does not. The list is now Repeat (hidden),
    // Random, separator, Stop, Recent 1, so index 4 here is position 3 in sub.
    SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(play->Items(4)->Command(), 0), 0);
    EXPECT_EQ(chosen.back(), L"Recent 1");
    EXPECT_EQ(menu.FindShortCut(VK_F5 | scCtrl), nullptr);  // disabled
    stop->SetEnabled(true);
    EXPECT_EQ(menu.FindShortCut(VK_F5 | scCtrl), stop);
    stop->name = L"miStop";
    EXPECT_EQ(menu.Find(L"miStop"), stop);
    // Clear takes the items out of the menu, so stop and the modes are not used after it.
    play->Clear();
    EXPECT_EQ(GetMenuItemCount(sub), 0);
    // The menu is local to this test and the form is not, so it is detached before it goes out of
    // scope.
    form.SetMenu(nullptr);

    // Modifiers come before the key name, Shift ahead of Alt, and a shortcut of 0 gives no text.
    struct Key {
        TShortCut shortCut;
        const wchar_t* text;
    } keys[] = {{TShortCut('O' | scCtrl), L"Ctrl+O"},
                {TShortCut(VK_DELETE), L"Del"},
                {TShortCut(VK_RETURN | scShift | scAlt), L"Shift+Alt+Enter"},
                {0, L""}};
    for (const Key& k : keys)
        EXPECT_EQ(ShortCutToText(k.shortCut), k.text);
}

}  // namespace
