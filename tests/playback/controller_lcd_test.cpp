// The LCD in a window while the play controller plays MIDI songs through a
// decoder plug-in that port A names (a copy of the test decoder on
// zrwavout's real clock): the panel takes the song's module and ports from
// the status block as it does for the internal sequencer. Screenshots kept.
#include <gtest/gtest.h>

#include <string>

#include "base/threads/zr_random.h"
#include "midi/lcd_control.h"
#include "playback/media_player.h"
#include "playback/midi_out_settings.h"
#include "tests/midi/lcd_test_access.h"
#include "tests/midi/smf_builder.h"
#include "tests/playback/controller_rig.h"
#include "tests/ui/ui_test_support.h"
#include "ui/screenshot.h"

namespace {

// Notes on every channel of a port, a quarter of a second apart, for 4 s.
void AddNotes(TrackBuilder& track, uint8_t velocityBase) {
    for (int step = 0; step < 16; ++step) {
        const uint8_t channel = uint8_t(step % 16);
        track.Event(step ? 250 : 0,
                    {uint8_t(0x90 | channel), 60, uint8_t(velocityBase + step * 4)});
    }
}

// A GS song: the GS Reset, then notes on port A.
std::string GsSong() {
    TrackBuilder t;
    t.Tempo(0, 1000000).SysEx(0, {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7});
    t.Event(10, {0xC0, 0});
    AddNotes(t, 40);
    t.End(10);
    const Bytes bytes = Smf(0, 1000, {t});
    return std::string(bytes.begin(), bytes.end());
}

// Notes on ports A and B (a port prefix names B for the second track).
std::string TwoPortSong() {
    TrackBuilder a, b;
    a.Tempo(0, 1000000);
    AddNotes(a, 40);
    a.End(10);
    b.Event(0, {0xFF, 0x21, 0x01, 0x01});
    AddNotes(b, 60);
    b.End(10);
    const Bytes bytes = Smf(1, 1000, {a, b});
    return std::string(bytes.begin(), bytes.end());
}

class ControllerLcdTest : public UiTest {};

TEST_F(ControllerLcdTest, MidiThroughADecoderPluginHasItsModulesLookAndPorts) {
    ZrRandomInit();
    ControllerRig rig;
    rig.AddDecoder(L"mididec.gix", "exts=.mid\nformat=-64\nrate=8000\nframes=40000");
    rig.Start("clock=real\nbuffer=2\n");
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
    lcd.SetFontName(L"Courier New");
    lcd.Start();
    ZrLCDThreadTestAccess display(*lcd.Thread());

    const struct {
        const char* name;
        std::string bytes;
        int32_t module;
        int parts;
    } cases[] = {
        {"gs", GsSong(), 65, 16},
        {"two_ports", TwoPortSong(), 253, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZrMediaPlayer controller;
        ZrMidiOutSettings ports;
        ports.SetPort(0, L"..\\x64\\Plugins\\mididec.gix");
        controller.SetMidiSettings(nullptr, &ports);
        controller.SetLCD(&lcd);
        const std::wstring name(c.name, c.name + strlen(c.name));
        ASSERT_TRUE(controller.Open(rig.Song(name + L".mid", c.bytes), nullptr, false, nullptr));
        ASSERT_FALSE(controller.IsSequencerPlaying());
        ASSERT_NE(controller.GetMidiData(), nullptr);
        EXPECT_EQ(controller.GetFileTypeCode(), c.module);
        ASSERT_TRUE(controller.Play(0, false, -1));
        const COLORREF lit = ZrLCDSchemeColour(ZrLCDSchemeForModule(c.module));
        // The module's picture first, then the bars in the module's colour.
        EXPECT_TRUE(PumpUntil([&] { return !display.PictureShowing(); }, 10000));
        EXPECT_TRUE(
            PumpUntil([&] { return display.Lit() == lit && display.Parts() == c.parts; }, 5000))
            << "parts " << display.Parts() << ", lit colour " << std::hex << display.Lit();
        PumpUntil([&] { return controller.GetPosition() >= 2000; }, 5000);
        const std::wstring path = ArtifactsFolder() + L"\\controller_lcd_" + name + L".png";
        EXPECT_TRUE(ZrSaveWindowPng(form.Handle(), path.c_str()));
        printf("screenshot: %ls\n", path.c_str());
        controller.Close(false);
    }
}

}  // namespace
