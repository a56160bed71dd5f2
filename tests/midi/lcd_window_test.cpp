// The LCD control in a window under the test display: its thread draws a
// playing song into the control, which the main thread shows; a screenshot
// of it is kept.
#include <gtest/gtest.h>

#include <vector>

#include "base/threads/zr_random.h"
#include "midi/lcd_control.h"
#include "playback/play_status.h"
#include "tests/midi/lcd_test_access.h"
#include "tests/ui/ui_test_support.h"
#include "ui/screenshot.h"

namespace {

ZrMidiEvent NoteOn(uint32_t time, int channel, int velocity) {
    ZrMidiEvent event{};
    event.Clear();
    event.time = time;
    event.SetShortMsg(0x90 | channel | (0x3C << 8) | (velocity << 16));
    event.kind = ZrMidiKindNoteOn;
    return event;
}

}  // namespace

class LcdWindowTest : public UiTest {};

TEST_F(LcdWindowTest, APlayingSongIsDrawnIntoTheControlByItsThread) {
    ZrRandomInit();
    TForm form;
    TFormArgs args;
    args.className = L"TFrmLcdHost";
    args.caption = L"LCD";
    args.clientWidth = 384;
    args.clientHeight = 144;
    ASSERT_TRUE(form.Create(args));
    TZrLCD lcd;
    TWindowArgs place;
    place.parent = &form;
    place.name = L"LCD";
    place.align = alClient;
    ASSERT_TRUE(lcd.Create(place));
    form.Show();
    Settle();
    EXPECT_EQ(form.FindControl(L"LCD"), &lcd);
    lcd.SetFontName(L"Courier New");
    lcd.Start();

    ZrPlayStatus status;
    std::vector<ZrMidiEvent> song;
    for (int pass = 0; pass < 2; ++pass)
        for (int channel = 0; channel < 16; ++channel)
            song.push_back(NoteOn(pass * 2000, channel, 40 + channel * 5));
    status.events = song.data();
    status.eventCount = int32_t(song.size());
    status.fileType = 65;
    status.state = 1;
    lcd.Thread()->StartSong(&status, L"A song", L"song.mid", true);
    status.eventIndex = 16;

    TBitmap shot;
    const COLORREF gsColour = ZrLCDSchemeColour(0);  // the automatic scheme of a GS song
    ZrLCDThreadTestAccess display(*lcd.Thread());
    // The module picture shows first, then the bars: part 1 (velocity 40) up
    // to level 3, part 16 (velocity 115) up to level 11.
    auto litAt = [&](int column, int row) {
        const RECT& face = display.Cell(column, row).face;
        GdiFlush();
        return PixelOf(shot.ScanLine((face.top + face.bottom) / 2), (face.left + face.right) / 2) ==
               gsColour;
    };
    ASSERT_TRUE(PumpUntil([&] { return display.PictureShowing(); }, 5000));
    ASSERT_TRUE(PumpUntil([&] { return !display.PictureShowing(); }, 10000));
    status.position = 2000;
    status.eventIndex = 32;  // the sequencer plays on after the picture
    bool drawn = PumpUntil(
        [&] {
            return !display.PictureShowing() && ZrCaptureWindow(lcd.Handle(), &shot) &&
                   litAt(0, 12) && !litAt(0, 10) && litAt(15, 4) && !litAt(15, 2);
        },
        15000);
    EXPECT_TRUE(drawn);
    std::wstring path = ArtifactsFolder() + L"\\midi_lcd_playing.png";
    EXPECT_TRUE(ZrSaveWindowPng(form.Handle(), path.c_str()));
    printf("screenshot: %ls\n", path.c_str());
    lcd.Thread()->Reset();
    for (ZrMidiEvent& event : song)
        event.FreePayload();
}
