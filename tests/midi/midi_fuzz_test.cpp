#include <gtest/gtest.h>

#include "midi_fuzz.h"

namespace {

// A few hundred mutated songs in CI; the bench runs ten thousand.
TEST(MidiFuzz, MutatedSongsNeitherCrashNorGrowBeyondTheirInput) {
    MidiFuzzResult result = RunMidiFuzz(20261214, 400);
    EXPECT_EQ(result.files, 400u);
    EXPECT_GT(result.loaded, 40u);  // the mutations leave many songs readable
    EXPECT_EQ(result.unbounded, 0u);
}

}  // namespace
