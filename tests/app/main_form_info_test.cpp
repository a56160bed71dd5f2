// The main window's info panel on the test display: the rows of a tagged
// song, its title, its embedded cover drawn beside the rows, the display
// heights and mini mode.
#include "app/document_memo.h"
#include "tests/app/send_to_hooks.h"
#include "tests/base/shell/message_box_recorder.h"
#include "base/settings/reg_key.h"
#include "tests/base/shell/message_box_recorder.h"
#include "settings/config/cfg_lists.h"
#include "tests/app/main_form_support.h"
#include "tests/app/main_window_owner.h"
#include "ui/scroll_box.h"
#include "ui/menu.h"
#include "ui/page_control.h"
#include "ui/status_bar.h"
#include "ui/screenshot.h"
#include "tests/ui/layout_faults.h"

namespace {

std::wstring ControlText(TFrmMIDI* form, const wchar_t* name) {
    TWindow* control = form->FindControl(name);
    return control ? control->Text() : L"(missing)";
}

bool ControlVisible(TFrmMIDI* form, const std::wstring& name) {
    TWindow* control = form->FindControl(name);
    return control && control->Visible();
}

RECT Bounds(TFrmMIDI* form, const wchar_t* name) {
    TWindow* control = form->FindControl(name);
    return control ? control->BoundsRect() : RECT{};
}

// The colour pb1 shows at a point of its client area.
COLORREF PixelOfPb1(TFrmMIDI* form, int x, int y) {
    HWND window = form->FindControl(L"pb1")->Handle();
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetDC(window);
    const COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return colour;
}

std::wstring ClipboardText(TFrmMIDI* form) {
    std::wstring text;
    if (!OpenClipboard(form->Handle()))
        return L"(clipboard busy)";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// A MIDI song of two tracks (480 ticks a quarter): a title, a tempo, one
// note with a lyric.
const unsigned char MidiSong[] = {
    'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0,
    // Conductor track: title "Midi Song", 120 beats a minute.
    'M', 'T', 'r', 'k', 0, 0, 0, 24, 0x00, 0xFF, 0x03, 9, 'M', 'i', 'd', 'i', ' ', 'S', 'o', 'n',
    'g', 0x00, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00,
    // One note of a quarter with a lyric.
    'M', 'T', 'r', 'k', 0, 0, 0, 19, 0x00, 0xFF, 0x05, 2, 'l', 'a', 0x00, 0x90, 60, 100, 0x83, 0x60,
    0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00};

TEST_F(MainForm, InfoRowsOfAMidiSong) {
    const std::wstring song = folders->root() + L"Midi Song.mid";
    WriteBytes(song, std::string(reinterpret_cast<const char*>(MidiSong), sizeof(MidiSong)));
    auto* form = new TFrmMIDI();
    ASSERT_TRUE(
        PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 10000));
    form->ProcessCommandLine((L"\"" + song + L"\"").c_str());
    ASSERT_TRUE(PumpUntil([&] { return form->CurrentItem() == song; }, 10000));
    // The MIDI fields take the tag rows; the length row has the time base
    // and the lyric kind; the plug-in row names the sequencer's port set.
    const std::wstring expected[][2] = {
        {L"Title", L"Midi Song"},
        {L"MIDIFormat", L"Standard MIDI File Format 1"},
        {L"MIDITrack", L"2"},
        {L"MIDIModule", L"GM"},
        {L"MIDIPort", L"Port-A"},
        {L"曲の長さ", L"0:00.500, TimeBase=480, (1168bps), Lyrics Meta Event"},
        {L"プラグイン", L"midiOut MIDI Player - TemplateA"},
        {L"", L""},
    };
    for (int k = 1; k < TFrmMIDI::InfoRowCount; ++k) {
        EXPECT_EQ(form->InfoRowLabel(k), expected[k - 1][0]) << k;
        EXPECT_EQ(form->InfoRowText(k), expected[k - 1][1]) << k;
    }
    EXPECT_EQ(form->Caption(), L"Midi Song - Orvane Player(x64) - ");
    form->PrepareClose();
    delete form;
}

TEST_F(MainForm, InfoRowsTitleAlbumArtHeightsAndMiniMode) {
    MainWindowPtr window = StartMainWindow();
    ASSERT_TRUE(window);
    TFrmMIDI* form = window.get();
    // Nothing open: the title text alone, rows 0 and 1 only.
    EXPECT_EQ(form->Caption(), L" - Orvane Player(x64) - ");
    EXPECT_TRUE(ControlVisible(form, L"lbName1"));
    EXPECT_FALSE(ControlVisible(form, L"lbName2"));

    const std::wstring song = Env(L"ORVAN_APP_FIXTURES") + L"\\tagged\\Tagged Song.mpc";
    form->ProcessCommandLine((L"\"" + song + L"\"").c_str());
    ASSERT_TRUE(PumpUntil([&] { return form->PlayState() == 1; }, 10000));
    Settle(100);

    // The rows: path, title, the first tags of the table that are set (the
    // album with its disc and track numbers), then length and plug-in.
    struct Row {
        int row;
        std::wstring name;
        std::wstring value;
    };
    const Row rows[] = {
        {1, L"タイトル:", L"Tagged Song"},
        {2, L"アーティスト:", L"Orvan Test"},
        {3, L"作曲者:", L"Tune Smith"},
        {4, L"アルバム:", L"Best Disc 1/2 Track 3/12"},
        {5, L"ジャンル:", L"Test Tones"},
        {6, L"曲の長さ:", L"0:02.000, 44100Hz, 64bit(float), stereo"},
    };
    for (const Row& row : rows) {
        const std::wstring index = std::to_wstring(row.row);
        EXPECT_EQ(ControlText(form, (L"lbValue" + index).c_str()).substr(0, row.value.size()),
                  row.value)
            << "row " << row.row;
        EXPECT_EQ(form->InfoRowText(row.row).substr(0, row.value.size()), row.value);
        EXPECT_EQ(ControlText(form, (L"lbName" + index).c_str()), row.name) << "row " << row.row;
    }
    EXPECT_EQ(form->InfoRowText(0), song);
    EXPECT_EQ(ControlText(form, L"lbName7"), L"プラグイン:");
    EXPECT_NE(form->InfoRowText(7), L"");
    EXPECT_FALSE(ControlVisible(form, L"lbName8"));
    EXPECT_EQ(form->Caption(), L"Tagged Song - Orvane Player(x64) - ");

    // The document tab: the song's tags, then the text beside it with its
    // address as a link.
    const std::wstring documents = form->DocumentMemo()->Text();
    EXPECT_EQ(documents.find(L"<<Tagged Song.mpc>>\r\n\r\nTitle:\t\tTagged Song\r\n"), 0u)
        << documents.substr(0, 200).c_str();
    EXPECT_NE(documents.find(L"<<Tagged Song.txt>>\r\n\r\nNotes on the tagged song.\r\n"
                             L"See https://example.org/tagged for more.\r\n\r\n[EOF]"),
              std::wstring::npos);
    EXPECT_EQ(documents.find(L"ドキュメントファイルが見つかりませんでした。"), std::wstring::npos);
    ASSERT_EQ(form->DocumentMemo()->Links().size(), 1u);
    EXPECT_EQ(form->DocumentMemo()->Links()[0].text, L"https://example.org/tagged");
    auto* pages = dynamic_cast<TPageControl*>(form->FindControl(L"PageCtrl"));
    pages->SetActivePage(pages->Page(2));
    Settle(100);
    EXPECT_TRUE(form->DocumentMemo()->Visible());
    EXPECT_TRUE(ZrSaveWindowPng(form->Handle(),
                                (ArtifactsFolder() + L"\\main_window_document.png").c_str()));
    pages->SetActivePage(pages->Page(1));
    form->UpdatePlaylistStatus(true);
    auto* status = dynamic_cast<TStatusBar*>(form->FindControl(L"stBar"));
    // The play list's status: no list file, the song opened alone.
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->PanelText(0), L"(無題)");
    EXPECT_EQ(status->PanelText(1), L"");
    EXPECT_NE(status->PanelText(3), L"");
    EXPECT_EQ(status->PanelText(4), L"00:00:00/00:00:00");
    EXPECT_EQ(status->PanelText(5), L"0/0");

    // The copy menu: the path and the rows' values at its top (ampersands
    // doubled, rows without a label hidden), each copying its text; "all"
    // copies every row.
    TMenuItem copy(L"コピー(&C)");
    copy.name = L"miCopy";
    TMenuItem* all =
        copy.Add(L"全てコピー(&A)", [form](TMenuItem* item) { form->CopyClick(item); });
    all->name = L"N37";
    form->FillInfoMenu(&copy);
    form->FillInfoMenu(&copy);
    ASSERT_EQ(copy.Count(), 10u) << "the items are made again, not added twice";
    EXPECT_EQ(copy.Items(1)->Caption(), L"Tagged Song");
    EXPECT_TRUE(copy.Items(7)->Visible());
    EXPECT_FALSE(copy.Items(8)->Visible());
    copy.Items(4)->Click();
    EXPECT_EQ(ClipboardText(form), L"Best Disc 1/2 Track 3/12");
    all->Click();
    const std::wstring copied = ClipboardText(form);
    EXPECT_EQ(copied.find(song + L"\r\nTagged Song\r\nOrvan Test\r\nTune Smith\r\n"), 0u);
    EXPECT_EQ(copied.substr(copied.size() - 4), L"\r\n\r\n") << "row 8 is empty";

    // The cover: 8 x 4 pixels fitted into the square of the rows' height,
    // centred, the margins in its top left pixel's green, the rest red.
    RECT art = {};
    RECT square = {};
    ASSERT_TRUE(form->AlbumArtRect(&art, &square));
    EXPECT_EQ(square.bottom - square.top, form->FindControl(L"ScrollBox")->ClientRect().bottom);
    EXPECT_EQ(art.bottom - art.top, (art.right - art.left) / 2);
    const int middle = (art.left + art.right) / 2;
    EXPECT_EQ(PixelOfPb1(form, middle, (art.top + art.bottom) / 2), RGB(255, 0, 0));
    EXPECT_EQ(PixelOfPb1(form, middle, square.top + 1), RGB(0, 255, 0));
    // The rows keep clear of it.
    const RECT value = Bounds(form, L"lbValue4");
    EXPECT_LE(value.right, square.left);
    EXPECT_TRUE(
        ZrSaveWindowPng(form->Handle(), (ArtifactsFolder() + L"\\main_window_info.png").c_str()));

    // The folder's picture comes after the embedded one: a click on the
    // picture shows it, and the album-art timer moves on by itself.
    HWND picture = form->FindControl(L"pb1")->Handle();
    const int centreY = (square.top + square.bottom) / 2;
    SendMessageW(picture, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(middle, centreY));
    SendMessageW(picture, WM_LBUTTONUP, 0, MAKELPARAM(middle, centreY));
    EXPECT_EQ(PixelOfPb1(form, middle, centreY), RGB(0, 0, 255));
    form->SetAlbumArtInterval(100);
    EXPECT_TRUE(
        PumpUntil([&] { return PixelOfPb1(form, middle, centreY) == RGB(255, 0, 0); }, 3000))
        << "the timer shows the embedded picture again";
    form->SetAlbumArtInterval(600000);

    // Display heights: all nine rows at the start; a height between two
    // steps stays as set and takes the lower index; below the first step the
    // area closes and the LCD goes small into the tool bar.
    const ZrDisplayHeights& heights = form->DisplayHeights();
    EXPECT_EQ(Bounds(form, L"Panel").bottom - Bounds(form, L"Panel").top, heights.h[8]);
    form->SetDisplayHeight(heights.h[3] + 2);
    EXPECT_EQ(form->Options().LCDHeightIndex, 3);
    EXPECT_EQ(Bounds(form, L"Panel").bottom - Bounds(form, L"Panel").top, heights.h[3] + 2);
    EXPECT_TRUE(ControlVisible(form, L"SplitterV"));
    form->SetDisplayHeight(heights.h[1] - 1);
    EXPECT_EQ(form->Options().LCDHeightIndex, 0);
    EXPECT_EQ(Bounds(form, L"Panel").bottom - Bounds(form, L"Panel").top, 0);
    EXPECT_FALSE(ControlVisible(form, L"SplitterV"));
    const RECT lcd = Bounds(form, L"LcdPanel");
    const RECT toolBar = Bounds(form, L"tbPanel");
    EXPECT_EQ(lcd.top, toolBar.top + 2);
    EXPECT_EQ(lcd.bottom - lcd.top, heights.h[9]);
    EXPECT_EQ(Bounds(form, L"lbCurPos").top, toolBar.bottom + 1);
    form->SetDisplayHeight(heights.h[8] + 50);
    EXPECT_EQ(form->Options().LCDHeightIndex, 8);
    EXPECT_EQ(Bounds(form, L"Panel").bottom - Bounds(form, L"Panel").top, heights.h[8]);
    // Dragging the splitter snaps to the nearer step: just short of the
    // midpoint between rows 3 and 4 gives 3, just past it 4. While it is
    // dragged the area stays between two rows and all nine: a move past
    // either leaves it where the last move within them put it.
    const int middle34 = (heights.h[3] + heights.h[4]) / 2;
    const struct {
        std::vector<int> moves;  // the heights the mouse asks for, in turn
        int held;                // the height while the button is still down
        int index;               // the step it snaps to when let go
    } drags[] = {
        {{middle34 - 1}, middle34 - 1, 3},
        {{middle34 + 1}, middle34 + 1, 4},
        {{heights.h[8] - 2, heights.h[8] + 60}, heights.h[8] - 2, 8},
        {{heights.h[1] + 1, 0}, heights.h[1] + 1, 1},
    };
    for (const auto& drag : drags) {
        HWND splitter = form->FindControl(L"SplitterV")->Handle();
        const int from = Bounds(form, L"Panel").bottom - Bounds(form, L"Panel").top;
        const std::string what = testing::PrintToString(drag.moves);
        PostMessageW(splitter, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 1));
        for (int height : drag.moves)
            PostMessageW(splitter, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 1 + height - from));
        Application.ProcessMessages();
        EXPECT_EQ(Bounds(form, L"Panel").bottom - Bounds(form, L"Panel").top, drag.held) << what;
        PostMessageW(splitter, WM_LBUTTONUP, 0, MAKELPARAM(20, 1 + drag.moves.back() - from));
        Application.ProcessMessages();
        EXPECT_EQ(form->Options().LCDHeightIndex, drag.index) << what;
        EXPECT_EQ(Bounds(form, L"Panel").bottom - Bounds(form, L"Panel").top, heights.h[drag.index])
            << what;
    }
    form->SetDisplayHeight(heights.h[8]);

    // Mini mode: the display area closes, the window keeps its tool bar,
    // position bar and tabs only, and comes back to its place afterwards.
    const RECT normal = form->BoundsRect();
    form->SwitchMiniMode(true);
    Settle(100);
    EXPECT_EQ(form->Options().IsMinimized, 1);
    EXPECT_EQ(Bounds(form, L"Panel").bottom - Bounds(form, L"Panel").top, 0);
    const RECT mini = form->BoundsRect();
    EXPECT_LT(mini.bottom - mini.top, normal.bottom - normal.top);
    const RECT area = pages->DisplayRect();
    EXPECT_LE(area.bottom, area.top) << "the pages keep no height";
    EXPECT_EQ(pages->ActivePage(), pages->Page(3));
    EXPECT_EQ(GetWindowLongW(form->Handle(), GWL_STYLE) & WS_MAXIMIZEBOX, 0);
    EXPECT_TRUE(
        ZrSaveWindowPng(form->Handle(), (ArtifactsFolder() + L"\\main_window_mini.png").c_str()));
    // "常時 mini" turned on and off meanwhile keeps the height to come back to.
    form->FindMenuItem(L"miMini")->Click();
    form->FindMenuItem(L"miMini")->Click();
    form->SwitchMiniMode(false);
    Settle(100);
    EXPECT_EQ(form->Options().IsMinimized, 0);
    const RECT back = form->BoundsRect();
    EXPECT_EQ(back.bottom - back.top, normal.bottom - normal.top);
    EXPECT_EQ(Bounds(form, L"Panel").bottom - Bounds(form, L"Panel").top, heights.h[8]);
    EXPECT_NE(GetWindowLongW(form->Handle(), GWL_STYLE) & WS_MAXIMIZEBOX, 0);

    // A song without documents beside it: its tags and the notice.
    const std::wstring plain = Env(L"ORVAN_APP_FIXTURES") + L"\\s1.mpc";
    form->ProcessCommandLine((L"\"" + plain + L"\"").c_str());
    ASSERT_TRUE(PumpUntil([&] { return form->CurrentItem() == plain; }, 10000));
    const std::wstring notice = form->DocumentMemo()->Text();
    EXPECT_EQ(notice.find(L"<<s1.mpc>>"), 0u);
    EXPECT_NE(notice.find(L"\r\n\r\nドキュメントファイルが見つかりませんでした。"),
              std::wstring::npos);
    EXPECT_EQ(form->Caption(), L"First Song - Orvane Player(x64) - ");

    // The about box opens modal over the window; a timer keeps a picture of
    // it and presses its OK (it looks again until the box is there).
    static bool aboutSeen = false;
    aboutSeen = false;
    SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
        HWND box = FindWindowW(nullptr, L"Orvane Player のバージョン情報");
        TWindow* about = box ? TWindow::FromHandle(box) : nullptr;
        TWindow* ok = about ? about->FindControl(L"btnOK") : nullptr;
        if (!ok)
            return;
        KillTimer(nullptr, id);
        aboutSeen = IsWindowVisible(box) != FALSE;
        ZrSaveWindowPng(box, (ArtifactsFolder() + L"\\about_box_from_main.png").c_str());
        PostMessageW(ok->Handle(), BM_CLICK, 0, 0);
    });
    form->ShowAboutBox();
    EXPECT_TRUE(aboutSeen);

    // Closing the song empties the rows and the title.
    static_cast<ZrCommandLineActions*>(form)->CloseFile();
    EXPECT_EQ(form->Caption(), L" - Orvane Player(x64) - ");
    EXPECT_FALSE(form->AlbumArtRect(&art, &square));
    EXPECT_FALSE(ControlVisible(form, L"lbName2"));
    window.reset();
}

// A window narrower than the rows' values: each value row shows its text
// whole or one line ending in "..." (broken at its words, a row showed its
// first line only, cut after a word), and the volume's level button shows
// "100" whole in its font.
TEST_F(MainForm, InfoValuesLongerThanTheirRowEndInAnEllipsisAndTheVolumeShowsWhole) {
    const std::wstring song = Env(L"ORVAN_APP_FIXTURES") + L"\\tagged\\Tagged Song.mpc";
    MainWindowPtr window = StartMainWindowPlaying(song);
    ASSERT_TRUE(window);
    TFrmMIDI* form = window.get();
    SetWindowPos(form->Handle(), nullptr, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER);
    Settle(200);
    int cut = 0;
    for (int row = 1; row < 9; ++row) {
        TWindow* label = form->FindControl((L"lbValue" + std::to_wstring(row)).c_str());
        if (!label || !label->Visible() || label->Text().empty())
            continue;
        HWND window = label->Handle();
        RECT client = {};
        GetClientRect(window, &client);
        const SIZE needed = layout_faults::TextSize(window, label->Text());
        if (needed.cx <= client.right)
            continue;
        ++cut;
        EXPECT_GT(client.right, 0) << "row " << row << " keeps room for its text";
        EXPECT_NE(GetWindowLongPtrW(window, GWL_STYLE) & SS_ENDELLIPSIS, 0)
            << "row " << row << ": " << layout_faults::Narrow(label->Text()) << " needs "
            << needed.cx << " px of " << client.right;
    }
    EXPECT_GT(cut, 0) << "the window is narrow enough for a value to be cut";

    TWindow* level = form->FindControl(L"sbVol");
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(level->Visible()) << "the volume's level shows beside the LCD";
    std::vector<std::string> faults;
    layout_faults::CheckCaption(level->Handle(), &faults);
    for (const std::string& fault : faults)
        ADD_FAILURE() << fault;
    window.reset();
}

// A skin picture of 8 x 8 pixels in two vertical stripes (24-bit, bottom-up,
// written here byte by byte).
void WriteStripedBmp(const std::wstring& path, COLORREF left, COLORREF right) {
    const int side = 8;
    const int rowBytes = side * 3;
    std::string bytes(54 + rowBytes * side, '\0');
    auto put32 = [&](size_t at, uint32_t value) {
        for (int k = 0; k < 4; ++k)
            bytes[at + k] = static_cast<char>(value >> (8 * k));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<uint32_t>(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, side);
    put32(22, side);
    bytes[26] = 1;
    bytes[28] = 24;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const COLORREF colour = x < side / 2 ? left : right;
            const size_t at = 54 + static_cast<size_t>(y * rowBytes + x * 3);
            bytes[at] = static_cast<char>(GetBValue(colour));
            bytes[at + 1] = static_cast<char>(GetGValue(colour));
            bytes[at + 2] = static_cast<char>(GetRValue(colour));
        }
    }
    WriteBytes(path, bytes);
}

// The colour a control shows at a point of its client area, drawn afresh.
COLORREF PixelOf(HWND window, int x, int y) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    HDC dc = GetDC(window);
    const COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return colour;
}

// With a skin picture the rows show it between their texts while the back
// colour is the default (none of its own); a back colour of its own paints
// the rows over the picture.
TEST_F(MainForm, InfoRowsShowTheSkinPictureUnlessTheyHaveABackColour) {
    const COLORREF stripes[] = {RGB(30, 110, 190), RGB(200, 150, 40)};
    const std::wstring picture = folders->root() + L"skin.bmp";
    WriteStripedBmp(picture, stripes[0], stripes[1]);
    const std::wstring song = Env(L"ORVAN_APP_FIXTURES") + L"\\long.mpc";
    MainWindowPtr window = StartMainWindowPlaying(song);
    ASSERT_TRUE(window);
    TFrmMIDI* form = window.get();
    const struct {
        const char* what;
        int32_t backColour;
        const wchar_t* screenshot;
    } cases[] = {
        {"the default back colour", -1, L"main_window_info_skin.png"},
        {"a back colour of its own", RGB(255, 255, 255), nullptr},
    };
    for (const auto& c : cases) {
        ZrInfoPanelLook look;
        look.pictureFile = picture;
        look.fontSize = 9;
        look.textColour = 0;
        look.backColour = c.backColour;
        look.albumArt = false;
        form->SetInfoPanelLook(look);
        Settle(200);
        // The corners of the title's name and value: above the letters and
        // beside them, where no text is drawn.
        for (const wchar_t* name : {L"lbName1", L"lbValue1"}) {
            TWindow* label = form->FindControl(name);
            ASSERT_TRUE(label && label->Visible()) << layout_faults::Narrow(name);
            const RECT client = label->ClientRect();
            for (const POINT& at : {POINT{0, 0}, POINT{client.right - 1, 0}}) {
                const COLORREF shown = PixelOf(label->Handle(), at.x, at.y);
                const std::string where = std::string(c.what) + ", " + layout_faults::Narrow(name) +
                                          " at " + std::to_string(at.x) + "," +
                                          std::to_string(at.y);
                if (c.backColour < 0)
                    EXPECT_TRUE(shown == stripes[0] || shown == stripes[1])
                        << where << ": " << std::hex << shown;
                else
                    EXPECT_EQ(shown, COLORREF(c.backColour)) << where;
            }
        }
        if (c.screenshot) {
            EXPECT_TRUE(ZrSaveWindowPng(form->Handle(),
                                        (ArtifactsFolder() + L"\\" + c.screenshot).c_str()));
        }
    }
    window.reset();
}

// The rows past the first two, which nothing shows before a song with tags
// is open, are made after the window first shows: once a song shows its tags
// in them, they take the look the settings gave the rows before (the back
// colour, the font as the first rows have it) and lie over the panel's
// picture, where the mouse finds them.
TEST_F(MainForm, TagRowsShownAfterTheStartHaveTheRowsLookAndLieOverThePanel) {
    constexpr COLORREF Back = RGB(250, 240, 200);
    {
        ZrRegKey key;
        ASSERT_TRUE(key.Open(L"Skin2", true));
        key.SetInt(L"BkColor", static_cast<int32_t>(Back));
        key.SetInt(L"InfoFontSize", 12);
        key.Close();
    }
    MainWindowPtr window =
        StartMainWindowPlaying(Env(L"ORVAN_APP_FIXTURES") + L"\\tagged\\Tagged Song.mpc");
    ASSERT_TRUE(window);
    TFrmMIDI* form = window.get();
    SetForegroundWindow(form->Handle());
    Settle(200);
    const LRESULT rowFont = SendMessageW(form->FindControl(L"lbName0")->Handle(), WM_GETFONT, 0, 0);
    int shown = 0;
    for (int k = TFrmMIDI::ShownInfoRows; k < TFrmMIDI::InfoRowCount; ++k) {
        for (const std::wstring kind : {L"lbName", L"lbValue"}) {
            const std::wstring name = kind + std::to_wstring(k);
            TWindow* label = form->FindControl(name);
            ASSERT_NE(label, nullptr) << layout_faults::Narrow(name);
            if (!label->Visible())
                continue;
            ++shown;
            RECT place = {};
            GetWindowRect(label->Handle(), &place);
            const POINT middle = {(place.left + place.right) / 2, (place.top + place.bottom) / 2};
            EXPECT_EQ(WindowFromPoint(middle), label->Handle())
                << layout_faults::Narrow(name) << " lies under another window";
            EXPECT_EQ(SendMessageW(label->Handle(), WM_GETFONT, 0, 0), rowFont)
                << layout_faults::Narrow(name);
            EXPECT_EQ(PixelOf(label->Handle(), 0, 0), Back) << layout_faults::Narrow(name);
        }
    }
    EXPECT_GE(shown, 6) << "the song's tags, its length and its plug-in";
    EXPECT_TRUE(ZrSaveWindowPng(form->Handle(),
                                (ArtifactsFolder() + L"\\main_window_tag_rows.png").c_str()));
}

// A Latin face chosen for the info panel is seen: its Latin letters are drawn
// in that face, and its Japanese (the rows' names) is readable, drawn by the
// face the system links to it. The face was once swapped whole for the
// Japanese UI face, so the choice had no visible effect.
TEST_F(MainForm, ALatinInfoFaceDrawsItsLettersAndItsJapaneseReadable) {
    const std::wstring face = L"DejaVu Sans";
    if (!ZrFontFamilyInstalled(face, DEFAULT_CHARSET))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    constexpr int Points = 12;
    {
        ZrRegKey key;
        ASSERT_TRUE(key.Open(L"Skin2", true));
        key.SetStr(L"InfoFont", face.c_str());
        key.SetInt(L"InfoFontSize", Points);
        key.SetInt(L"ShowAlbumArt", 0);  // the values in full view
        key.Close();
    }
    MainWindowPtr window =
        StartMainWindowPlaying(Env(L"ORVAN_APP_FIXTURES") + L"\\tagged\\Tagged Song.mpc");
    ASSERT_TRUE(window);
    TFrmMIDI* form = window.get();
    SetForegroundWindow(form->Handle());
    Settle(300);
    auto shown = [](TWindow* label) {
        RECT place = {};
        GetWindowRect(label->Handle(), &place);
        TBitmap picture;
        EXPECT_TRUE(ZrCaptureScreen(place, &picture));
        return GlyphsDrawn(picture, {0, 0, place.right - place.left, place.bottom - place.top});
    };
    // The title, as the face draws it on its own.
    TWindow* title = form->FindControl(L"lbValue1");
    ASSERT_TRUE(title && title->Visible());
    ASSERT_EQ(title->Text(), L"Tagged Song");
    std::vector<std::string> expected;
    {
        TBitmap own;
        ASSERT_TRUE(own.SetSize(400, 60));
        TCanvas& canvas = own.Canvas();
        canvas.brush.SetColor(clWhite);
        canvas.FillRect({0, 0, 400, 60});
        HDC dc = own.DC();
        HFONT font =
            CreateFontW(-MulDiv(Points, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL,
                        FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face.c_str());
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        TextOutW(dc, 4, 4, L"Tagged Song", 11);
        SelectObject(dc, old);
        DeleteObject(font);
        expected = GlyphsDrawn(own, {0, 0, 400, 60});
    }
    EXPECT_EQ(shown(title), expected) << "the title is drawn in " << layout_faults::Narrow(face);
    // The rows' Japanese names: a glyph of its own for each character, where
    // a face without them draws the same box for each (a kana drawn in
    // strokes apart gives pieces, some alike).
    for (const wchar_t* name : {L"lbName0", L"lbName1"}) {
        TWindow* label = form->FindControl(name);
        ASSERT_TRUE(label && label->Visible()) << layout_faults::Narrow(name);
        const std::vector<std::string> glyphs = shown(label);
        const size_t unlike = glyphs.size() - size_t(GlyphsAlike(glyphs));
        EXPECT_GE(unlike, label->Text().size() - 1) << layout_faults::Narrow(label->Text());
    }
    EXPECT_TRUE(ZrSaveWindowPng(
        form->Handle(), (ArtifactsFolder() + L"\\main_window_latin_info_face.png").c_str()));
}

// The face and size of the info panel's font reach the window's own texts: the
// position, the tabs, the play list's status bar (as high as an "A" of the
// face and 2 more), the volume's level, the favourites bar (its button as wide
// as its picture and caption need) and the favourites window.
TEST_F(MainForm, ALargerInfoFontReachesTheWindowsOwnTexts) {
    const std::wstring face = JapaneseFace();
    ASSERT_FALSE(face.empty()) << "a Japanese face is installed";
    const std::wstring song = Env(L"ORVAN_APP_FIXTURES") + L"\\tagged\\Tagged Song.mpc";
    MainWindowPtr window = StartMainWindowPlaying(song);
    ASSERT_TRUE(window);
    TFrmMIDI* form = window.get();
    auto* pages = dynamic_cast<TPageControl*>(form->FindControl(L"PageCtrl"));
    ASSERT_NE(pages, nullptr);
    // The favourites window comes with the favourites menu, shown by a click
    // on its button on the explorer's page.
    pages->SetActivePage(pages->Page(0));
    TWindow* favourites = form->FindControl(L"sbFav");
    ASSERT_TRUE(favourites && favourites->Visible());
    MenuOpenedBy([&] { PostClick(favourites->Handle()); });
    HWND favouritesWindow = FindWindowW(L"TFrmFav", nullptr);
    ASSERT_NE(favouritesWindow, nullptr);

    const int favouritesWidth = favourites->Width();
    ZrInfoPanelLook look;
    look.fontName = face;
    look.fontSize = 14;
    look.albumArt = false;
    form->SetInfoPanelLook(look);
    Settle(200);
    const std::vector<std::pair<const char*, HWND>> controls = {
        {"position", form->FindControl(L"lbCurPos")->Handle()},
        {"tabs", pages->Handle()},
        {"status bar", form->FindControl(L"stBar")->Handle()},
        {"volume level", form->FindControl(L"sbVol")->Handle()},
        {"favourites button", favourites->Handle()},
    };
    for (const auto& [what, window] : controls) {
        ASSERT_NE(window, nullptr) << what;
        TWindow* control = TWindow::FromHandle(window);
        ASSERT_TRUE(control && control->Font()) << what;
        EXPECT_EQ(control->Font()->Name(), face) << what;
        EXPECT_EQ(control->Font()->Size(), 14) << what;
        // The control draws with it (the system's own controls say which
        // font they have).
        if (HFONT drawn = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0))) {
            EXPECT_EQ(drawn, control->Font()->Handle()) << what;
        }
    }
    EXPECT_GT(favourites->Width(), favouritesWidth) << "the favourites button fits its caption";
    // The status bar: an "A" high and 2 more.
    TWindow* status = form->FindControl(L"stBar");
    HDC dc = GetDC(status->Handle());
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(status->Handle(), WM_GETFONT, 0, 0)));
    SIZE a = {};
    GetTextExtentPoint32W(dc, L"A", 1, &a);
    SelectObject(dc, old);
    ReleaseDC(status->Handle(), dc);
    // The play list's tab clicked, as a user goes there.
    RECT tab = {};
    TabCtrl_GetItemRect(pages->Handle(), 1, &tab);
    const LPARAM at = MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
    PostMessageW(pages->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(pages->Handle(), WM_LBUTTONUP, 0, at);
    ASSERT_TRUE(PumpUntil([&] { return pages->ActivePage() == pages->Page(1); }, 3000));
    Settle(100);
    EXPECT_EQ(status->Height(), a.cy + 2);
    EXPECT_EQ(dynamic_cast<TStatusBar*>(status)->PanelText(0), L"(無題)");
    // Nothing cut: the position, the level, the favourites button's caption.
    std::vector<std::string> faults;
    for (const wchar_t* name : {L"lbCurPos", L"sbVol"})
        layout_faults::CheckCaption(form->FindControl(name)->Handle(), &faults);
    for (const std::string& fault : faults)
        ADD_FAILURE() << fault;
    EXPECT_TRUE(ZrSaveWindowPng(
        form->Handle(), (ArtifactsFolder() + L"\\main_window_large_info_font.png").c_str()));
    pages->SetActivePage(pages->Page(0));
    Settle(100);
    EXPECT_TRUE(ZrSaveWindowPng(
        form->Handle(),
        (ArtifactsFolder() + L"\\main_window_large_info_font_explorer.png").c_str()));
    window.reset();
}

// The window title over the saved-song settings: nothing saved, a saved song
// shown but not opened (its saved title), a saved song resumed (the playing
// song's own title; it plays from the saved position, and long enough to be
// seen playing on a loaded machine). A volume change shows "(Vol=n)" after
// the title, which is cut from its end to fit the caption bar, until the
// caption comes back.
TEST_F(MainForm, TitleForTheSavedSongSettingsAndAVolumeChange) {
    const std::wstring song = Env(L"ORVAN_APP_FIXTURES") + L"\\tagged\\Tagged Song.mpc";
    const std::wstring longSong = Env(L"ORVAN_APP_FIXTURES") + L"\\long.mpc";
    struct Case {
        const char* name;
        std::wstring fileName;
        int resumeFlag;
        std::wstring caption;
    };
    const Case cases[] = {
        {"nothing saved", L"", 1, L" - Orvane Player(x64) - "},
        {"a saved song shown", song, 0, L"Saved Title - Orvane Player(x64) - "},
        {"a saved song resumed", longSong, 1, L"Long Song - Orvane Player(x64) - "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Tesmer's Soft\\ZrMIDI Player");
        {
            ZrRegKey key;
            ASSERT_TRUE(key.Open(L"", true));
            key.SetStr(L"FileName", c.fileName.c_str());
            key.SetStr(L"Title", L"Saved Title");
            ASSERT_TRUE(key.Open(L"Effect", true));
            key.SetInt(L"ResumeFlag", c.resumeFlag);
            key.SetInt(L"ResumePos", 500);
        }
        auto* form = new TFrmMIDI();
        form->ShowMain();
        EXPECT_TRUE(PumpUntil([&] { return form->Caption() == c.caption; }, 10000))
            << form->Caption();
        EXPECT_EQ(form->TitleText(), c.caption);
        if (c.fileName.empty() || !c.resumeFlag) {
            form->PrepareClose();
            delete form;
            continue;
        }
        ASSERT_TRUE(PumpUntil([&] { return form->PlayState() == 1; }, 10000));
        EXPECT_GE(form->PlayPosition(), 500u) << "resumed at the saved position";
        TMenuItem* down = form->FindMenuItem(L"miDown");
        ASSERT_NE(down, nullptr);
        const struct {
            int width;
            bool whole;
        } widths[] = {{900, true}, {200, false}};
        for (const auto& w : widths) {
            SetWindowPos(form->Handle(), nullptr, 0, 0, w.width, 400,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(down->Command(), 0), 0);
            const std::wstring suffix = L"(Vol=" + std::to_wstring(form->Options().VolValue) + L")";
            const std::wstring shown = form->Caption();
            ASSERT_GT(shown.size(), suffix.size()) << w.width;
            EXPECT_EQ(shown.substr(shown.size() - suffix.size()), suffix) << w.width;
            const std::wstring title = shown.substr(0, shown.size() - suffix.size());
            EXPECT_EQ(c.caption.rfind(title, 0), 0u) << "cut from its end: " << shown.c_str();
            EXPECT_EQ(title == c.caption, w.whole) << w.width << ": " << shown.c_str();
            EXPECT_TRUE(PumpUntil([&] { return form->Caption() == c.caption; }, 10000))
                << "the title comes back";
        }
        form->PrepareClose();
        delete form;
    }
}

// The uninstall exit lets go of the song's pictures (and of the folder they
// came from) before it unloads the plug-ins and deletes the settings.
TEST_F(MainForm, TheUninstallExitClearsTheAlbumArt) {
    auto* const shell = zrShellExecute;
    zrShellExecute = [](HWND, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, int) {
        return reinterpret_cast<HINSTANCE>(33);
    };
    const std::wstring song = Env(L"ORVAN_APP_FIXTURES") + L"\\tagged\\Tagged Song.mpc";
    MainWindowPtr window = StartMainWindowPlaying(song);
    ASSERT_TRUE(window);
    TFrmMIDI* form = window.get();
    RECT art = {};
    ASSERT_TRUE(form->AlbumArtRect(&art));
    {
        MessageBoxRecorder boxes(IDYES);
        SendMessageW(form->Handle(), WM_COMMAND,
                     MAKEWPARAM(form->FindMenuItem(L"miUninst")->Command(), 0), 0);
        EXPECT_EQ(boxes.boxes.size(), 2u) << "the question and the notice";
    }
    EXPECT_EQ(form->closeMode, 2);
    EXPECT_FALSE(form->AlbumArtRect(&art));
    window.reset();
    zrShellExecute = shell;
}

}  // namespace
