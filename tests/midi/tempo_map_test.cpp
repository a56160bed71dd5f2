/*
 * Checks how a tempo map converts ticks to milliseconds and back, with quarter-note and SMPTE time
 * bases. The tests set the time base, add tempos and call Finish before they convert. Several
 * share the map that Fill builds, whose tempo changes are added out of tick order.
 */
#include <gtest/gtest.h>

#include <memory>

#include "midi/tempo_map.h"

namespace {

// 480 ticks per quarter; 500000 us until tick 960, then 250000 us, then
// 1000000 us from tick 1920.
void Fill(ZrTempoMap& map) {
    map.timeBase = 480;
    map.AddTempo(1000000, 1920);
    map.AddTempo(250000, 960);
    map.AddTempo(600000, 960);  // replaces the entry at the same tick
    map.AddTempo(250000, 960);
    map.Finish();
}

TEST(TempoMap, TicksToMillisecondsAcrossChanges) {
    ZrTempoMap map;
    Fill(map);
    // Fill adds changes at two ticks only; the third tempo is the 500000 us the map starts with.
    ASSERT_EQ(map.Count(), 4);  // three tempos and the terminal entry
    EXPECT_EQ(map.At(3).tick, 0xFFFFFFFFu);
    struct Case {
        uint32_t tick;
        uint32_t ms;
    } cases[] = {{0, 0},       {480, 500},   {960, 1000}, {1440, 1250},
                 {1920, 1500}, {2400, 2500}, {1, 1},      {100, 104}};
    // Tick 2400 lies 480 ticks past the last change: 1500 + 1000 = 2500 ms. Tick 100 is 104.17 ms,
    // read as 104.
    for (const auto& c : cases)
        EXPECT_EQ(map.TickToMs(c.tick), c.ms) << c.tick;
    // Backwards: the cursor restarts and the values stay exact.
    EXPECT_EQ(map.TickToMs(100), 104u);
    EXPECT_EQ(map.TickToMs(50), 52u);
    EXPECT_EQ(map.TickToMs(200), 208u);
}

TEST(TempoMap, MillisecondsToTicks) {
    ZrTempoMap map;
    Fill(map);
    EXPECT_EQ(map.MsToTick(0), 0u);
    EXPECT_EQ(map.MsToTick(500), 480u);
    EXPECT_EQ(map.MsToTick(1250), 1440u);
    EXPECT_EQ(map.MsToTick(2500), 2400u);
    EXPECT_EQ(map.MsToTick(1000), 960u);  // backwards
}

TEST(TempoMap, TimeBaseZeroIsReadAs48AndCloneKeepsTheEntries) {
    ZrTempoMap map;
    map.timeBase = 0;
    map.Finish();
    EXPECT_EQ(map.timeBase, 48);
    EXPECT_EQ(map.TickToMs(48), 500u);
    // The map is filled again after Finish, so adding tempos must still work then.
    Fill(map);
    map.damaged = 1;
    // Clone hands over a raw pointer that the caller must delete.
    std::unique_ptr<ZrTempoMap> copy(map.Clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Count(), map.Count());
    EXPECT_EQ(copy->damaged, 1);
    EXPECT_EQ(copy->TickToMs(2400), 2500u);
    map.Reset();
    EXPECT_EQ(map.Count(), 1);
}

// The high byte is the negated frame rate, the low byte the ticks per frame: 0xE7 is -25 and 0x28
// is 40, giving 1000 ticks a second. The last case exceeds 32 bits and stays at the maximum.
TEST(TempoMap, SmpteTimeBasesCountFramesAndIgnoreTheTempo) {
    struct Case {
        uint16_t timeBase;
        uint32_t tick;
        uint32_t ms;
    } cases[] = {{0xE728, 1000, 1000},        // 25 fps x 40
                 {0xE31E, 8991, 10000},       // 29.97 fps x 30
                 {0xE850, 1920000, 1000000},  // 24 fps x 80
                 {0xE701, 0xFFFFFFFE, 0xFFFFFFFF}};
    for (const auto& c : cases) {
        ZrTempoMap map;
        map.timeBase = c.timeBase;
        map.AddTempo(250000, 0);
        map.Finish();
        EXPECT_EQ(map.TickToMs(c.tick), c.ms) << std::hex << c.timeBase;
        // A time held at the maximum no longer tells its tick, so it is not converted back.
        if (c.ms != 0xFFFFFFFF) {
            EXPECT_EQ(map.MsToTick(c.ms), c.tick) << std::hex << c.timeBase;
        }
    }
}

TEST(TempoMap, GrowsPastItsFirstSize) {
    ZrTempoMap map(4);
    map.timeBase = 96;
    for (uint32_t i = 1; i <= 1000; ++i)
        map.AddTempo(400000 + i, i * 96);
    map.Finish();
    // The 1000 added tempos plus the starting one and the terminal entry.
    EXPECT_EQ(map.Count(), 1002);
    EXPECT_EQ(map.TickToMs(96), 500u);
}

}  // namespace
