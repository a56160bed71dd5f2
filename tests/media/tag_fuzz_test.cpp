// A brief fuzz run in one process: mutated copies of every tag reader fixture
// read through the readers neither crash nor hang nor allocate over 64 MB.
// bench_media_tag_fuzz runs the long version.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tag_fuzz.h"

namespace {

TEST(TagFuzz, MutatedFixturesReadSafely) {
    // The measurement sees allocations at all.
    EXPECT_GE(LargestAllocationOf([] { std::vector<char> block(5 << 20); }), size_t(5 << 20));

    const wchar_t* binary = _wgetenv(L"ORVAN_BINARY_DIR");
    const std::vector<TagFuzzSeed> seeds =
        LoadTagFuzzSeeds(std::wstring(binary ? binary : L".") + L"\\fixtures");
    ASSERT_GE(seeds.size(), 20u);
    for (const TagFuzzSeed& seed : seeds)
        ASSERT_LT(seed.bytes.size(), size_t(1) << 20);
    const TagFuzzResult result = RunTagFuzz(seeds, 300);
    EXPECT_EQ(result.copies, seeds.size() * 300);
    EXPECT_LE(result.largestAllocation, size_t(64) << 20)
        << std::string(result.largestCopy.begin(), result.largestCopy.end());
}

}  // namespace
