// The tracked allocator: unknown blocks are caught, every exit releases all.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include "midforge/conversion.h"
#include "midforge/switch_table.h"
#include "midforge/tracked_memory.h"
#include "tests/midforge/writer_harness.h"
#include "tests/midforge/zmd_assembler.h"

namespace {

TEST(TrackedMemory, ReleasingTwiceIsCaught) {
    mmInit();
    void* block = mmMalloc(16, "block");
    mmFree(block, "first");
    CapturedRun run = captureRun([&] { mmFree(block, "second"); });
    const std::string& err = run.err;
    EXPECT_EQ(run.exitCode, 12);
    EXPECT_EQ(err.rfind("MEMORY LEAK FOUND: mallocated table search failed.\n(", 0), 0u) << err;
    EXPECT_NE(err.find(" [F]second)\n"), std::string::npos) << err;
    EXPECT_FALSE(mmActive());
}

TEST(TrackedMemory, ResizingAPlainBlockIsCaught) {
    mmInit();
    void* plain = malloc(8);
    CapturedRun run = captureRun([&] { mmRealloc(plain, 32, "grow"); });
    free(plain);
    EXPECT_EQ(run.exitCode, 12);
    EXPECT_NE(run.err.find(" [r]grow)\n"), std::string::npos) << run.err;
}

TEST(TrackedMemory, FatalErrorInAConversionLeavesNothingBehind) {
    ZmdSong song;
    // A modulation waveform that was never defined: exit code 9.
    song.tracks.push_back({0x8000, 0, "3C 10 10 64 B0 80 05 FF", ""});
    std::vector<uint8_t> zmd = assembleZmd(song);
    zmd.insert(zmd.end(), {0x0D, 0x0A, 0xFF, 0xFF, 0xFF, 0xFF});
    mmInit();
    resetSwitchTables();
    switchValue('f') = 20;
    switchValue('t') = 0;
    switchValue('x') = 0;
    uint8_t* source = static_cast<uint8_t*>(mmMalloc(zmd.size(), "zbuf"));
    memcpy(source, zmd.data(), zmd.size());
    uint32_t size = 0;
    CapturedRun run = captureRun(
        [&] { convertZmd(source, static_cast<uint32_t>(zmd.size()), "song.zmd", size); });
    EXPECT_EQ(run.exitCode, 9);
    EXPECT_FALSE(mmActive());
    EXPECT_EQ(mmTrackedCount(), 0u);
}

}  // namespace
