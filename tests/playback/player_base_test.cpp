// The player base and its status block: the event index search with loop
// wrap, the plug-in's shared status block (attach, size check, mirrored
// position and state, shared ownership), the analyser wiring, the cross-fade
// link and the play limits' clamps.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <thread>

#include "midi/midi_event.h"
#include "playback/play_status.h"
#include "playback/player.h"
#include "playback/status_mapping.h"

namespace {

// A player kind with nothing of its own, to reach the base.
class BarePlayer : public ZrPlayer {
public:
    explicit BarePlayer(bool analyserOn = false) : ZrPlayer(analyserOn) {}
    int Open(IGixFile*, IGixFolder*) override { return 0; }
    uint32_t SelectSong(uint32_t, ZrMediaInfo*) override { return 0; }
    void Close() override {}
    bool Play(uint32_t, uint32_t, uint32_t) override { return false; }
    void Stop() override {}
    bool Pause() override { return false; }
    bool Resume() override { return false; }
    uint32_t GetPosition() override { return 0; }
    int GetState() override { return 0; }
    void FadeOut(int32_t, int32_t) override {}
    void SetLoop(bool) override {}
    int32_t Priority() const { return priority; }
};

// The block a decoder plug-in creates: named, 16 bytes, size field first.
class PluginBlock {
public:
    explicit PluginBlock(uint32_t sizeField) {
        static int serial = 0;
        swprintf(name, 64, L"orvan_test_status_%lu_%d", GetCurrentProcessId(), ++serial);
        handle = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, name);
        view = static_cast<uint32_t*>(MapViewOfFile(handle, FILE_MAP_ALL_ACCESS, 0, 0, 16));
        view[0] = sizeField;
    }
    ~PluginBlock() { Close(); }
    uint32_t Field(int index) const { return view[index]; }
    // The plug-in lets go, so that only the player keeps the block alive.
    void Close() {
        if (view)
            UnmapViewOfFile(view);
        if (handle)
            CloseHandle(handle);
        view = nullptr;
        handle = nullptr;
    }
    bool Exists() const {
        HANDLE h = OpenFileMappingW(FILE_MAP_READ, FALSE, name);
        if (h)
            CloseHandle(h);
        return h != nullptr;
    }
    wchar_t name[64] = {};

private:
    HANDLE handle = nullptr;
    uint32_t* view = nullptr;
};

ZrMidiEvent Event(uint32_t time) {
    ZrMidiEvent e = {};
    e.time = time;
    return e;
}

}  // namespace

TEST(PlayStatus, PositionFindsTheEventIndex) {
    ZrMidiEvent events[] = {Event(100), Event(200), Event(300), Event(400)};
    struct Case {
        int32_t loopIndex;
        uint32_t loopEnd;
        uint32_t position;
        int32_t index;
    } cases[] = {
        {-1, 0, 0, 0},  // before the first event
        {-1, 0, 100, 0},
        {-1, 0, 250, 1},
        {-1, 0, 400, 3},
        {-1, 0, 401, 4},  // beyond the last event: the count
        {-1, 0, 100000, 4},
        // Loop from the event at 200 to 400: beyond the end wraps back.
        {1, 400, 400, 3},
        {1, 400, 450, 1},
        {1, 400, 550, 2},
        {1, 400, 600, 3},  // a whole loop beyond the end lands on the end
        {1, 400, 601, 1},
        {1, 400, 1000, 3},
        {1, 400, 1001, 1},
        // An empty loop, and a loop event after the loop end, never wrap.
        {3, 400, 1000, 4},
        {3, 300, 350, 2},
        {3, 300, 100000, 4},
        // A loop index beyond the list is not read.
        {7, 300, 350, 2},
    };
    for (const Case& c : cases) {
        ZrPlayStatus status;
        status.events = events;
        status.eventCount = 4;
        status.loopIndex = c.loopIndex;
        status.loopEnd = c.loopEnd;
        status.SetPosition(c.position);
        EXPECT_EQ(status.eventIndex, c.index)
            << "loop " << c.loopIndex << " end " << c.loopEnd << " position " << c.position;
        EXPECT_EQ(status.position, c.position);  // the wrap never changes it
    }
}

TEST(PlayStatus, ClearEventsForgetsTheSong) {
    ZrMidiEvent events[] = {Event(100)};
    ZrPlayStatus status;
    status.events = events;
    status.eventCount = 1;
    status.eventIndex = 1;
    status.loopIndex = 0;
    status.lyricCount = 3;
    status.midiInfo[7] = 9;
    status.ClearEvents();
    EXPECT_EQ(status.events, nullptr);
    EXPECT_EQ(status.eventCount, 0);
    EXPECT_EQ(status.eventIndex, 0);
    EXPECT_EQ(status.loopIndex, -1);
    EXPECT_EQ(status.lyricCount, 0);
    EXPECT_EQ(status.midiInfo[7], 0);
    status.SetPosition(500);  // no list: only stored
    EXPECT_EQ(status.position, 500u);
}

TEST(StatusMapping, OnlyABlockOfSixteenBytesIsAttached) {
    PluginBlock good(16);
    ZrStatusMapping* mapping = ZrStatusMapping::Open(good.name);
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(good.Field(1), 1u);
    mapping->Release();

    PluginBlock wrong(12);
    EXPECT_EQ(ZrStatusMapping::Open(wrong.name), nullptr);
    EXPECT_EQ(wrong.Field(1), 0u);

    EXPECT_EQ(ZrStatusMapping::Open(L"orvan_test_status_none"), nullptr);
    EXPECT_EQ(ZrStatusMapping::Open(L""), nullptr);
    EXPECT_EQ(ZrStatusMapping::Open(nullptr), nullptr);
}

TEST(StatusMapping, PositionAndStateAreMirrored) {
    PluginBlock block(16);
    ZrStatusMapping* mapping = ZrStatusMapping::Open(block.name);
    ASSERT_NE(mapping, nullptr);
    ZrMidiEvent events[] = {Event(100), Event(200)};
    ZrPlayStatus status;
    status.events = events;
    status.eventCount = 2;
    status.SetPosition(7);
    EXPECT_EQ(block.Field(2), 0u);  // nothing before it is attached
    status.SetMapping(mapping);
    status.SetPosition(150);
    EXPECT_EQ(block.Field(2), 150u);
    EXPECT_EQ(status.eventIndex, 0);
    // Seeking shows as playing, stopped as 0.
    const struct {
        int32_t state;
        uint32_t shown;
    } states[] = {{1, 1}, {2, 2}, {3, 0}, {4, 1}, {0, 0}};
    for (const auto& s : states) {
        status.SetState(s.state);
        EXPECT_EQ(status.state, s.state);
        EXPECT_EQ(block.Field(3), s.shown) << "state " << s.state;
    }
    status.SetMapping(nullptr);
    status.SetPosition(180);
    status.SetState(1);
    EXPECT_EQ(block.Field(2), 150u);
    EXPECT_EQ(block.Field(3), 0u);
    mapping->Release();
}

TEST(StatusMapping, TheLastHolderFreesTheBlock) {
    PluginBlock block(16);
    ZrStatusMapping* mapping = ZrStatusMapping::Open(block.name);
    ASSERT_NE(mapping, nullptr);
    block.Close();
    {
        BarePlayer first;
        ZrPlayStatus second;
        first.status.SetMapping(mapping);
        second.SetMapping(mapping);
        second.SetMapping(mapping);  // the same mapping again takes no second reference
        mapping->Release();          // the opener lets go
        EXPECT_TRUE(block.Exists());
        second.SetMapping(nullptr);
        EXPECT_TRUE(block.Exists());
        second.SetPosition(1);  // no longer attached: must not touch the block
    }                           // the player's status block holds the last reference
    EXPECT_FALSE(block.Exists());
}

TEST(PlayerBase, DefaultsAndTheAnalyser) {
    BarePlayer withAnalyser(true);
    EXPECT_EQ(withAnalyser.status.analyser, &withAnalyser.analyser);
    EXPECT_EQ(withAnalyser.status.state, 3);
    BarePlayer without(false);
    EXPECT_EQ(without.status.analyser, nullptr);
    EXPECT_EQ(without.Priority(), 3);

    const int priorities[][2] = {{-1, 0}, {0, 0}, {6, 6}, {9, 6}};
    for (const auto& p : priorities) {
        without.SetPriority(p[0]);
        EXPECT_EQ(without.Priority(), p[1]) << p[0];
    }
    int32_t width = 5, height = 7;
    without.GetVideoSize(&width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 7);
}

TEST(PlayerBase, CrossFadeWaitsForTheLinkedPlayersFade) {
    BarePlayer next, previous;
    EXPECT_TRUE(next.IsLinkedPlayerReady());
    next.SetLinkedPlayer(&previous);
    EXPECT_FALSE(next.IsLinkedPlayerReady());
    previous.status.fadeOutRunning = 1;
    EXPECT_TRUE(next.IsLinkedPlayerReady());
    previous.status.fadeOutRunning = 0;
    next.SetLinkedPlayer(nullptr);
    EXPECT_TRUE(next.IsLinkedPlayerReady());

    // The controller's thread relinks while the play thread asks: the lock
    // must always come free again.
    std::thread asker([&] {
        for (int i = 0; i < 2000; ++i)
            next.IsLinkedPlayerReady();
    });
    for (int i = 0; i < 2000; ++i)
        next.SetLinkedPlayer(i % 2 ? &previous : nullptr);
    asker.join();
    next.SetLinkedPlayer(nullptr);
    EXPECT_TRUE(next.IsLinkedPlayerReady());
}

TEST(PlayLimits, StoredClamped) {
    ZrPlayLimits defaults;
    ZrSetPlayLimits(defaults);
    const struct {
        int32_t ZrPlayLimits::*field;
        int32_t given;
        int32_t stored;
    } cases[] = {
        {&ZrPlayLimits::DefaultLengthMS, 0, 180000},
        {&ZrPlayLimits::DefaultLengthMS, 2000000, 1800000},
        {&ZrPlayLimits::DefaultFadeOut, -1, 30000},
        {&ZrPlayLimits::DefaultFadeOut, 30001, 30000},
        {&ZrPlayLimits::DefaultFadeOut, 0, 0},
        {&ZrPlayLimits::DefaultLoopCount, 0, 2},
        {&ZrPlayLimits::DefaultLoopCount, 17, 16},
        {&ZrPlayLimits::LoopFlags, 7, 3},
        {&ZrPlayLimits::SilenceMS, -1, 60000},
        {&ZrPlayLimits::SilenceDB, -300, -200},
        {&ZrPlayLimits::SilenceDB, -199, -199},
        {&ZrPlayLimits::SilenceDB, -10, -50},
        {&ZrPlayLimits::IgnoreLoopLength, -7, -1},
        {&ZrPlayLimits::IgnoreLoopLength, 600001, 600000},
        {&ZrPlayLimits::IgnoreOutro, -5, -1},
        {&ZrPlayLimits::IgnoreOutro, 700000, 600000},
    };
    for (const auto& c : cases) {
        ZrPlayLimits given;
        given.*c.field = c.given;
        ZrSetPlayLimits(given);
        ZrPlayLimits stored;
        ZrGetPlayLimits(&stored);
        EXPECT_EQ(stored.*c.field, c.stored) << "given " << c.given;
    }
    ZrSetPlayLimits(defaults);
}
