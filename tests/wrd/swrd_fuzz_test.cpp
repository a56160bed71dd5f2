// A few hundred mutated scripts through the interpreter (ten thousand run in
// bench/wrd): no crash, no hang, no name that leaves the song's folder, no
// picture file left open.
#include <gtest/gtest.h>

#include "swrd_fuzz.h"

namespace {

TEST(SwrdFuzz, MutatedScriptsEndSafely) {
    const uint32_t seed = 20261215;
    const SwrdFuzzResult result = RunSwrdFuzz(seed, 300);
    EXPECT_EQ(result.scripts, 300u);
    EXPECT_GT(result.opened, 100u) << "the mutations should leave most scripts readable";
    EXPECT_EQ(result.hangs, 0u) << "seed " << seed;
    EXPECT_EQ(result.outsideNames, 0u) << "seed " << seed;
    EXPECT_EQ(result.leakedFiles, 0u) << "seed " << seed;
}

}  // namespace
