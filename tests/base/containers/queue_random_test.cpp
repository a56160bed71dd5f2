// ZrQueue, and the random generator against an independent MT19937.
#include "base/containers/zr_queue.h"
#include "tests/base/threads/random_seed.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>

namespace {

TEST(ZrQueue, IsFirstInFirstOut) {
    ZrQueue queue;
    int a = 1, b = 2;
    void* item = &queue;
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_FALSE(queue.Pop(&item));
    EXPECT_FALSE(queue.Peek(&item));
    EXPECT_EQ(item, &queue);
    EXPECT_TRUE(queue.Push(&a));
    EXPECT_TRUE(queue.Push(&b));
    EXPECT_TRUE(queue.Peek(&item));
    EXPECT_EQ(item, &a);
    EXPECT_TRUE(queue.Pop(&item));
    EXPECT_EQ(item, &a);
    EXPECT_TRUE(queue.Pop(&item));
    EXPECT_EQ(item, &b);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_TRUE(queue.Push(&a));  // the tail followed the last pop
    EXPECT_TRUE(queue.Pop(&item));
    EXPECT_EQ(item, &a);
    queue.Push(&b);  // left for the destructor
}

class ZrRandom : public ::testing::Test {
protected:
    void SetUp() override { ZrRandomInit(); }
    void TearDown() override { ZrRandomDone(); }
};

// The state that the first published seeding makes, loaded into the standard
// library's engine, which then skips the block our generator discards.
std::mt19937 ReferenceEngine(uint32_t seed) {
    std::ostringstream words;
    for (int i = 0; i < 624; ++i) {
        uint32_t word = seed & 0xFFFF0000u;
        seed = 69069u * seed + 1u;
        word |= (seed & 0xFFFF0000u) >> 16;
        seed = 69069u * seed + 1u;
        words << word << ' ';
    }
    words << 624;  // position: the next draw generates a block
    std::mt19937 engine;
    std::istringstream in(words.str());
    in >> engine;
    engine.discard(624);
    return engine;
}

TEST_F(ZrRandom, ReproducesMt19937) {
    for (uint32_t seed : {4357u, 1u, 0xDEADBEEFu}) {
        ZrRandomSeed(seed);
        std::mt19937 reference = ReferenceEngine(seed);
        for (int i = 0; i < 2000; ++i) {
            ASSERT_EQ(ZrRandomNext(), reference()) << "seed " << seed << " draw " << i;
        }
    }
}

TEST_F(ZrRandom, StartSeedsOfDifferentProcessesDiffer) {
    // Processes whose tick count and id add up to the same number, as when a
    // process id is handed out again a few milliseconds later, and processes
    // that differ in one value alone.
    struct Start {
        uint32_t tick;
        uint32_t id;
        uint64_t counter;
    };
    const Start starts[] = {{34303895, 1604, 500000},
                            {34304843, 656, 500000},
                            {34303895, 1608, 500000},
                            {34303899, 1604, 500000},
                            {34303895, 1604, 500001},
                            {1000, 4, 0},
                            {1004, 0, 0},
                            {0, 0, 0}};
    std::set<uint32_t> seeds;
    for (const Start& start : starts)
        seeds.insert(ZrRandomStartSeed(start.tick, start.id, start.counter));
    EXPECT_EQ(seeds.size(), std::size(starts));
}

TEST_F(ZrRandom, RangeIsInclusiveAndRefusesHugeSpans) {
    ZrRandomSeed(12345);
    bool seen[26] = {};
    for (int i = 0; i < 5000; ++i) {
        int letter = ZrRandomRange(65, 90);
        ASSERT_GE(letter, 65);
        ASSERT_LE(letter, 90);
        seen[letter - 65] = true;
    }
    for (bool hit : seen)
        EXPECT_TRUE(hit);
    EXPECT_EQ(ZrRandomRange(5, 5), 5);
    EXPECT_EQ(ZrRandomRange(-3, -3), -3);

    // No draw for a refused span: the next output is unchanged.
    ZrRandomSeed(99);
    uint32_t first = ZrRandomNext();
    ZrRandomSeed(99);
    EXPECT_EQ(ZrRandomRange(5, 4), 5);
    EXPECT_EQ(ZrRandomRange(0, 0x7FFFFFFF), 0);
    EXPECT_EQ(ZrRandomNext(), first);
    int wide = ZrRandomRange(-5, 0x7FFFFFF8);  // span 0x7FFFFFFD: allowed
    EXPECT_GE(wide, -5);
}

}  // namespace
