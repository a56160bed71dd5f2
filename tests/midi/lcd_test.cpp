// The LCD drawing thread on the playback clock: frames stepped one by one
// into the off-screen surface, checked by the state of its parts and by the
// pixels of band 0 where a cell or a text band lies; then the real thread
// under the play controller's calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/threads/zr_random.h"
#include "media/timed_text.h"
#include "midi/midi_info.h"
#include "midi/midi_module.h"
#include "midi/lcd_control.h"
#include "playback/play_status.h"
#include "playback/spectrum_analyzer.h"
#include "tests/midi/lcd_test_access.h"
#include "tests/playback/virtual_clock.h"

namespace {

// A target without a window: it counts what the thread presents.
class RecordingTarget : public ZrLCDTarget {
public:
    RecordingTarget(int w, int h) : size{w, h} {}
    SIZE ClientSize() override { return size; }
    void Present(HDC, const RECT&) override { ++presents; }

    SIZE size;
    std::atomic<int> presents{0};
};

ZrMidiEvent ShortEvent(uint32_t time, uint8_t kind, uint32_t message, uint8_t port = 0) {
    ZrMidiEvent event{};
    event.Clear();
    event.time = time;
    event.SetShortMsg(message);
    event.kind = kind;
    event.port = port;
    return event;
}

ZrMidiEvent SysExEvent(uint32_t time, uint8_t kind, const std::vector<uint8_t>& bytes) {
    ZrMidiEvent event{};
    event.Clear();
    event.time = time;
    event.SetSysEx(bytes.data(), static_cast<uint32_t>(bytes.size()), false);
    event.kind = kind;
    return event;
}

std::vector<uint8_t> RolandMessage(uint8_t a1, uint8_t a2, uint8_t a3, const char* text) {
    std::vector<uint8_t> bytes = {0xF0, 0x41, 0x10, 0x45, 0x12, a1, a2, a3};
    for (const char* at = text; *at; ++at)
        bytes.push_back(static_cast<uint8_t>(*at));
    bytes.push_back(0x00);  // checksum, not checked by the display
    bytes.push_back(0xF7);
    return bytes;
}

// One song bound to an attached, not started thread.
class LcdTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ZrRandomInit(); }
    // secondPort: the status block's second-port byte (1 port B has notes,
    // -1 only other events).
    void Bind(std::vector<ZrMidiEvent> songEvents, int8_t secondPort = 0) {
        events = std::move(songEvents);
        status.eventIndex = 0;
        status.position = 0;
        status.events = events.empty() ? nullptr : events.data();
        status.eventCount = static_cast<int32_t>(events.size());
        ZrMidiModuleInfo facts = {};
        facts.secondPort = secondPort;
        facts.module = ZrMidiModuleGs;
        memcpy(status.midiInfo, &facts, sizeof(facts));
        status.state = 1;
        status.fileType = 65;
        lcd.Thread()->Attach(&target);
        lcd.Thread()->StartSong(&status, L"", L"song.mid", false);
        display.ForgetAnnouncement();
        display.Frame();  // colours and layout
    }
    // The sequencer has sent the first count events.
    void Play(int count) {
        status.eventIndex = count;
        display.Frame();
    }
    COLORREF PixelOfCell(int column, int row) {
        const RECT& face = display.Cell(column, row).face;
        return GetPixel(display.Surface(), (face.left + face.right) / 2,
                        (face.top + face.bottom) / 2);
    }
    int CountPixels(const RECT& area, COLORREF colour) {
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                count += GetPixel(display.Surface(), x, y) == colour ? 1 : 0;
        return count;
    }
    int LitRows(int column) {
        int lit = 0;
        for (int row = 0; row < 16; ++row)
            lit += display.Cell(column, row).lit ? 1 : 0;
        return lit;
    }

    ~LcdTest() override {
        for (ZrMidiEvent& event : events)
            event.FreePayload();
    }

    VirtualClock clock;
    RecordingTarget target{320, 160};
    TZrLCD lcd;
    ZrLCDThreadTestAccess display{*lcd.Thread()};
    ZrPlayStatus status;
    std::vector<ZrMidiEvent> events;
};

}  // namespace

TEST_F(LcdTest, ANoteLightsItsPartToTheLevelOfItsVelocityAndVolumes) {
    const struct {
        bool secondPort;
        uint8_t port;
        int part;
        int expected;
        int baseRow;
    } cases[] = {
        {false, 0, 0, 6, 15},  // 64 x 100 x 127 x 127 x 16 / 127^4 = 6.35
        {true, 0, 0, 3, 15},   // half the segments in the 32-part layout
        {true, 1, 16, 3, 7},   // port B in the top half
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part + (c.secondPort ? 100 : 0));
        Bind({ShortEvent(0, ZrMidiKindNoteOn, 0x403C90, c.port)}, c.secondPort);
        EXPECT_EQ(display.Parts(), c.secondPort ? 32 : 16);
        Play(1);
        EXPECT_EQ(display.Channel(c.part).bar, c.expected);
        EXPECT_EQ(display.Channel(c.part).peak, c.expected);
        EXPECT_TRUE(display.Cell(0, c.baseRow - c.expected).lit);
        EXPECT_FALSE(display.Cell(0, c.baseRow - c.expected - 1).lit);
        EXPECT_EQ(PixelOfCell(0, c.baseRow - c.expected), display.Lit());
        EXPECT_NE(PixelOfCell(0, c.baseRow - c.expected - 1), display.Lit());
        lcd.Thread()->Reset();
    }
}

// The layout follows the signed second-port byte: port B used by other
// events only (a reset sent there) leaves port A its 16 full parts.
TEST_F(LcdTest, OnlyASecondPortWithNotesSplitsTheLayout) {
    const struct {
        int8_t secondPort;
        int parts;
    } cases[] = {{1, 32}, {0, 16}, {-1, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.secondPort));
        Bind({ShortEvent(0, ZrMidiKindNoteOn, 0x403C90)}, c.secondPort);
        EXPECT_EQ(display.Parts(), c.parts);
        lcd.Thread()->Reset();
    }
}

TEST_F(LcdTest, ThePeakIsHeldThenFallsAndTheBarFallsAfterTheNotesAreOff) {
    Bind({ShortEvent(0, ZrMidiKindNoteOn, 0x7F3C90), ShortEvent(0, ZrMidiKindNoteOn, 0x7F2499),
          ShortEvent(0, ZrMidiKindNoteOff, 0x003C80), ShortEvent(0, ZrMidiKindNoteOff, 0x002489)});
    Play(2);
    const int top = display.Channel(0).peak;
    EXPECT_EQ(top, 12);  // 127 x 100 x 16 / 127
    Play(4);             // both notes off at once
    EXPECT_EQ(display.Channel(0).bar, top - 1) << "a note off drops the bar by one at once";
    EXPECT_EQ(display.Channel(9).bar, top) << "a drum part's note off drops nothing";
    // Half the bar time later the drum part falls, the other part not yet.
    clock.Advance(76);
    display.Frame();
    EXPECT_EQ(display.Channel(9).bar, top - 1);
    EXPECT_EQ(display.Channel(0).bar, top - 1);
    clock.Advance(323);
    display.Frame();
    EXPECT_EQ(display.Channel(0).peak, top) << "held for the peak hold";
    clock.Advance(2);
    display.Frame();
    EXPECT_EQ(display.Channel(0).peak, top - 1);
    for (int i = 0; i < 80; ++i) {
        clock.Advance(50);
        display.Frame();
    }
    EXPECT_EQ(display.Channel(0).bar, 0);
    EXPECT_EQ(display.Channel(0).peak, 0);
    EXPECT_EQ(LitRows(0), 1) << "only the base segment";
}

TEST_F(LcdTest, AGsPartMessageForPortBTurnsTheLayoutTo32Parts) {
    std::vector<uint8_t> drums = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x00, 0x01, 0x10, 0x00, 0x6F, 0xF7};
    Bind({SysExEvent(0, ZrMidiKindGsParameter, drums)});
    EXPECT_EQ(display.Parts(), 16);
    Play(1);
    display.Frame();  // the rebuild the message asked for
    EXPECT_EQ(display.Parts(), 32);
    EXPECT_TRUE(display.Channel(25).shown);
    EXPECT_TRUE(display.Cell(3, 7).lit) << "the base row of port B";
}

TEST_F(LcdTest, TopBandShowsPatchNameThenDisplayTextUntilItExpires) {
    Bind({SysExEvent(0, ZrMidiKindGsPatchName, RolandMessage(0x40, 0x01, 0x00, "Piano 1")),
          SysExEvent(0, ZrMidiKindScDisplayText, RolandMessage(0x10, 0x00, 0x00, "A~B")),
          SysExEvent(0, ZrMidiKindGsPatchName, RolandMessage(0x40, 0x01, 0x00, ""))});
    const RECT band = display.TopBand();
    ASSERT_GT(band.bottom, band.top) << "a tall panel has a top band";
    Play(1);
    EXPECT_STREQ(display.PersistentText(), L"Piano 1");
    EXPECT_GT(CountPixels(band, display.Lit()), 0);
    Play(2);
    EXPECT_STREQ(display.Message(), L"A\x2192"
                                    L"B");
    clock.Advance(3999);
    display.Frame();
    EXPECT_STREQ(display.Message(), L"A\x2192"
                                    L"B")
        << "a short text stays 4 s";
    clock.Advance(2);
    display.Frame();
    EXPECT_STREQ(display.Message(), L"");
    EXPECT_STREQ(display.PersistentText(), L"Piano 1");
    Play(3);  // a ten-byte message names nothing
    EXPECT_STREQ(display.PersistentText(), L"Piano 1");
}

// A display text of up to 16 characters stays 4 s, a longer one 8 s, from
// either kind of module; the text starts at its own index in each message.
TEST_F(LcdTest, ADisplayTextStaysFourSecondsUpToSixteenCharactersAndEightBeyond) {
    auto yamahaLetters = [](const char* text) {
        std::vector<uint8_t> bytes = {0xF0, 0x43, 0x10, 0x4C, 0x06, 0x00, 0x00};
        for (const char* at = text; *at; ++at)
            bytes.push_back(static_cast<uint8_t>(*at));
        bytes.push_back(0xF7);
        return bytes;
    };
    const struct {
        uint8_t kind;
        const char* text;
        uint32_t stays;
    } cases[] = {
        {ZrMidiKindScDisplayText, "ABCDEFGHIJKLMNOP", 4000},
        {ZrMidiKindScDisplayText, "ABCDEFGHIJKLMNOPQ", 8000},
        {ZrMidiKindXgDisplayLetters, "ABCDEFGHIJKLMNOP", 4000},
        {ZrMidiKindXgDisplayLetters, "ABCDEFGHIJKLMNOPQ", 8000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.text);
        Bind({SysExEvent(0, c.kind,
                         c.kind == ZrMidiKindScDisplayText ? RolandMessage(0x10, 0x00, 0x00, c.text)
                                                           : yamahaLetters(c.text))});
        Play(1);
        const std::wstring text(c.text, c.text + strlen(c.text));
        EXPECT_EQ(display.Message(), text);
        clock.Advance(c.stays - 1);
        display.Frame();
        EXPECT_EQ(display.Message(), text) << "still up just before its time";
        clock.Advance(2);
        display.Frame();
        EXPECT_STREQ(display.Message(), L"") << "gone just after its time";
        lcd.Thread()->Reset();
    }
}

// The master volume of each kind of message scales what the parts draw; the
// value sits at another index in each, and a byte of 128 or more is no value.
TEST_F(LcdTest, EachKindOfMasterVolumeMessageScalesThePartsDrawn) {
    const struct {
        const char* name;
        uint8_t kind;
        std::vector<uint8_t> message;
        int master;
        int level;
    } cases[] = {
        // 127 x 100 x 127 x m x 16 / 127^4: 12 at 127, 6 at 64.
        {"universal",
         ZrMidiKindUniversalMasterVolume,
         {0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x40, 0xF7},
         64,
         6},
        {"Sound Canvas",
         ZrMidiKindGsMasterVolume,
         {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x04, 0x40, 0x7C, 0xF7},
         64,
         6},
        {"XG",
         ZrMidiKindXgMasterVolume,
         {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x04, 0x40, 0x30, 0xF7},
         64,
         6},
        {"universal, no value",
         ZrMidiKindUniversalMasterVolume,
         {0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x80, 0xF7},
         127,
         12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bind({SysExEvent(0, c.kind, c.message), ShortEvent(0, ZrMidiKindNoteOn, 0x7F3C90)});
        Play(2);
        EXPECT_EQ(display.MasterVolume(), c.master);
        EXPECT_EQ(display.Channel(0).bar, c.level);
        EXPECT_TRUE(display.Cell(0, 15 - c.level).lit);
        EXPECT_FALSE(display.Cell(0, 15 - c.level - 1).lit);
        EXPECT_EQ(PixelOfCell(0, 15 - c.level), display.Lit());
        EXPECT_NE(PixelOfCell(0, 15 - c.level - 1), display.Lit());
        lcd.Thread()->Reset();
    }
}

TEST_F(LcdTest, ATruncatedDisplayTextIsIgnored) {
    // Seven bytes: the text would start past the message's end.
    std::vector<uint8_t> shortText = {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0xF7};
    Bind({SysExEvent(0, ZrMidiKindScDisplayText, shortText),
          SysExEvent(0, ZrMidiKindGsParameter, shortText)});
    Play(2);
    EXPECT_STREQ(display.Message(), L"");
    EXPECT_EQ(display.Parts(), 16);
}

TEST_F(LcdTest, DotPicturesFromTheSongBuildOnEachOtherAndOutOfRangeOnesAreDropped) {
    Bind({});
    auto part = [](uint8_t position, int count, uint8_t value) {
        std::vector<uint8_t> bytes = {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x01, position};
        bytes.insert(bytes.end(), count, value);
        bytes.push_back(0);
        bytes.push_back(0xF7);
        return bytes;
    };
    std::vector<uint8_t> tooLong = part(0x30, 20, 0x1F);
    display.QueuePicture(tooLong.data(), uint32_t(tooLong.size()));
    EXPECT_FALSE(display.Announced()) << "48 + 20 is past the picture";
    std::vector<uint8_t> first = part(0x00, 16, 0x10);   // column 0 in every row
    std::vector<uint8_t> second = part(0x30, 16, 0x10);  // block 3: column 15
    display.QueuePicture(first.data(), uint32_t(first.size()));
    display.QueuePicture(second.data(), uint32_t(second.size()));
    display.ShowQueuedPicture();
    display.ShowQueuedPicture();
    EXPECT_EQ(LitRows(0), 16);
    EXPECT_EQ(LitRows(15), 16);
    EXPECT_EQ(LitRows(7), 0);
    EXPECT_EQ(PixelOfCell(15, 0), display.Lit());
    display.EndPictures();
    EXPECT_EQ(LitRows(0), 1);
    EXPECT_EQ(LitRows(15), 1);
}

TEST_F(LcdTest, ASongStartAnnouncesANewFileOnlyOrWhenAskedAgain) {
    Bind({});
    lcd.Thread()->StartSong(&status, L"Title", L"song.mid", false);
    EXPECT_FALSE(display.Announced()) << "same file";
    lcd.Thread()->StartSong(&status, L"Title", L"song.mid", true);
    EXPECT_TRUE(display.Announced());
    display.ForgetAnnouncement();
    lcd.Thread()->StartSong(&status, L"Title", L"other.mid", false);
    EXPECT_TRUE(display.Announced());
}

TEST_F(LcdTest, TheLyricLineIsLitAsFarAsItIsSung) {
    Bind({});
    ZrTimedText* line = new ZrTimedText;
    const ZrTimedPart times[] = {{0, 0}, {1000, 8}};
    ASSERT_TRUE(line->Set(L"MMMMMMMM", times, 2, nullptr));
    ZrMidiEvent cell{};
    cell.Clear();
    cell.time = 0;
    cell.SetTimedText(line);
    status.lyricEvents = &cell;
    status.lyricCount = 1;
    lcd.Thread()->StartSong(&status, L"", L"lyrics.mid", false);
    display.Frame();
    status.position = 500;
    clock.Advance(20);
    display.Frame();
    ASSERT_TRUE(display.LyricMode());
    // The line's own extent, then its first and last quarter.
    RECT band = display.BottomBand();
    int first = band.right, last = band.left;
    for (int y = band.top; y < band.bottom; ++y)
        for (int x = band.left; x < band.right; ++x)
            if (GetPixel(display.Surface(), x, y) != 0) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    ASSERT_LT(first, last) << "the line is drawn";
    const int quarter = (last - first) / 4;
    RECT sung = {first, band.top, first + quarter, band.bottom};
    RECT toSing = {last - quarter, band.top, last + 1, band.bottom};
    EXPECT_GT(CountPixels(sung, display.Lit()), 0);
    EXPECT_EQ(CountPixels(sung, display.Dim()), 0);
    EXPECT_GT(CountPixels(toSing, display.Dim()), 0);
    EXPECT_EQ(CountPixels(toSing, display.Lit()), 0);
    lcd.Thread()->Reset();
    cell.FreePayload();
}

// A line wider than the panel is drawn in a smaller font that fits it; a
// message drawn meanwhile in the top band (the pause's) leaves the line as it
// was fitted, not in the message's larger font.
TEST_F(LcdTest, AFittedLyricLineKeepsItsHeightAfterAMessage) {
    Bind({});
    ZrTimedText* line = new ZrTimedText;
    ZrMidiEvent cell{};
    cell.Clear();
    cell.SetTimedText(line);
    status.lyricEvents = &cell;
    status.lyricCount = 1;
    const RECT band = display.BottomBand();
    // The drawn extent of the line: its columns and rows in the band.
    auto extent = [&] {
        RECT drawn = {band.right, band.bottom, band.left, band.top};
        for (int y = band.top; y < band.bottom; ++y)
            for (int x = band.left; x < band.right; ++x)
                if (GetPixel(display.Surface(), x, y) != 0) {
                    drawn.left = std::min<LONG>(drawn.left, x);
                    drawn.right = std::max<LONG>(drawn.right, x + 1);
                    drawn.top = std::min<LONG>(drawn.top, y);
                    drawn.bottom = std::max<LONG>(drawn.bottom, y + 1);
                }
        return drawn;
    };
    // The shortest line of M that must be made smaller to fit.
    int fullHeight = 0;
    std::wstring text;
    for (int count = 1; count < 200; ++count) {
        text = std::wstring(count, L'M');
        const ZrTimedPart times[] = {{0, 0}, {100000, uint32_t(count)}};
        ASSERT_TRUE(line->Set(text.c_str(), times, 2, nullptr));
        lcd.Thread()->StartSong(&status, L"",
                                (L"lyrics" + std::to_wstring(count) + L".mid").c_str(), false);
        status.position = 10;
        clock.Advance(20);
        display.Frame();
        if (count == 1)
            fullHeight = display.LyricHeight();
        else if (display.LyricHeight() < fullHeight)
            break;
    }
    ASSERT_LT(display.LyricHeight(), fullHeight) << "no line needed fitting";
    clock.Advance(20);
    display.Frame();
    const RECT fitted = extent();
    ASSERT_LT(fitted.left, fitted.right) << "the line is drawn";
    status.state = 2;  // paused: "Pause" in the top band
    clock.Advance(20);
    display.Frame();
    clock.Advance(20);
    display.Frame();
    ASSERT_STREQ(display.Message(), L"Pause");
    const RECT after = extent();
    EXPECT_EQ(after.top, fitted.top);
    EXPECT_EQ(after.bottom, fitted.bottom);
    EXPECT_EQ(after.right, fitted.right);
    lcd.Thread()->Reset();
    cell.FreePayload();
}

TEST_F(LcdTest, AfterASeekThePartsChaseTheVolumesBeforeTheNewPosition) {
    Bind({ShortEvent(0, ZrMidiKindVolume, 0x3207B0), ShortEvent(0, ZrMidiKindExpression, 0x3C0BB0),
          ShortEvent(10, ZrMidiKindVolume, 0x1007B0)});
    Play(3);
    EXPECT_EQ(display.Channel(0).volume, 16);
    status.seekShown = 1;
    status.seekPercent = 40;
    status.state = 4;
    status.eventIndex = 2;  // the sequencer stands before the last change
    std::thread sequencer([&] {
        Sleep(50);
        status.state = 1;
    });
    display.Frame();
    sequencer.join();
    EXPECT_EQ(display.Channel(0).volume, 50);
    EXPECT_EQ(display.Channel(0).expression, 60);
    EXPECT_EQ(display.MasterVolume(), 127);
}

TEST_F(LcdTest, TheSpectrumBandOfASineIsTheHighest) {
    ZrSpectrumAnalyzer analyser;
    analyser.SetFormat(44100, 1, -64);
    const int bin = 20;  // band 9: bins 17..22
    std::vector<double> samples(44100);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.8 * std::sin(2 * 3.14159265358979 * bin * double(i) / 512);
    status.analyser = &analyser;
    Bind({});
    analyser.SetBuffer(samples.data(), uint32_t(samples.size() * sizeof(double)));
    clock.Advance(100);
    display.Frame();
    int highest = 0;
    for (int band = 0; band < 16; ++band) {
        if (display.Channel(band).peak > display.Channel(highest).peak)
            highest = band;
    }
    EXPECT_EQ(highest, 9);
    EXPECT_GT(display.Channel(9).peak, 0);
    analyser.SetBuffer(nullptr, 0);
}

// The controller's calls against the running thread: no deadlock between the
// drawing thread and the caller, whatever the thread is doing.
TEST(LcdThread, StartResetPauseAndResumeWhileTheThreadDraws) {
    ZrRandomInit();
    RecordingTarget target(256, 128);
    TZrLCD lcd;
    ZrPlayStatus status;
    std::vector<ZrMidiEvent> song;
    for (int i = 0; i < 64; ++i)
        song.push_back(ShortEvent(i * 5, ZrMidiKindNoteOn, 0x603C90 | (i & 15)));
    status.events = song.data();
    status.eventCount = int32_t(song.size());
    status.state = 1;
    ZrLCDThread* thread = lcd.Thread();
    thread->Attach(&target);
    thread->Start();
    for (int i = 0; i < 1000; ++i) {
        status.eventIndex = i % 64;
        switch (i % 4) {
        case 0: thread->StartSong(&status, L"Song", i % 8 ? L"a.mid" : L"b.mid", i % 3 == 0); break;
        case 1:
            thread->PauseDrawing();
            thread->PauseDrawing();
            thread->ResumeDrawing();
            thread->ResumeDrawing();
            break;
        case 2: thread->Reset(); break;
        default: thread->RequestPaint(SIZE{256, 128 + (i & 1)}); Sleep(0);
        }
    }
    Sleep(50);
    EXPECT_GT(target.presents, 0);
    EXPECT_FALSE(thread->IsPauseRequested());
    for (ZrMidiEvent& event : song)
        event.FreePayload();
}
