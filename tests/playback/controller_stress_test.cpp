// The play controller under random operations from the main thread while the
// engine's threads run: no operation hangs and nothing is left behind.
// ORVAN_CONTROLLER_OPERATIONS sets how many operations run (1000 by default;
// CI runs fewer), ORVAN_CONTROLLER_SEED replays a run; ORVAN_CONTROLLER_CLOCK=real
// puts zrwavout on its real clock (songs take their time, a drain waits for
// the device).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/playback/controller_stress.h"

namespace {

TEST(ControllerStressTest, RandomOperationsNeitherHangNorLeak) {
    const char* countText = std::getenv("ORVAN_CONTROLLER_OPERATIONS");
    const char* seedText = std::getenv("ORVAN_CONTROLLER_SEED");
    const int operations = countText ? atoi(countText) : 1000;
    const uint32_t seed = seedText ? static_cast<uint32_t>(strtoul(seedText, nullptr, 10))
                                   : static_cast<uint32_t>(GetTickCount());
    SCOPED_TRACE(testing::Message() << "seed " << seed << " (ORVAN_CONTROLLER_SEED)");
    ControllerRig rig;
    ControllerStress::AddPlugins(rig);
    const char* clock = std::getenv("ORVAN_CONTROLLER_CLOCK");
    // A device that overlaps: cross-fades keep finishing players.
    rig.Start(clock && strcmp(clock, "real") == 0 ? "clock=real" : "");
    ControllerStress stress(rig);
    // Every entry but the missing one plays.
    ASSERT_EQ(stress.WarmUp(), static_cast<int>(stress.host.entries.size()) - 1);
    const ProcessResources before = ProcessResources::Take();

    stress.Run(seed, operations);
    stress.Settle();
    const ProcessResources after = ProcessResources::Take();
    printf("%d operations, seed %u, longest %.0f ms (%s)\nbefore: %s\nafter:  %s\n",
           stress.operationsDone, seed, stress.longestMs, stress.longestOperation.c_str(),
           before.Text().c_str(), after.Text().c_str());

    EXPECT_EQ(stress.operationsDone, operations);
    // Every operation comes back promptly: a stop, a switch or a close that
    // waits out a thread's time-out is a fault even when it ends.
    EXPECT_LT(stress.longestMs, 2000.0) << stress.longestOperation;
    // The thread pool's workers may still be ending, each with its thread
    // handle; the heap keeps some of what it grew to. A leak of a few KB an
    // operation shows at length (bench_controller).
    EXPECT_LE(after.threads, before.threads + 4);
    EXPECT_LE(after.handles, before.handles + 16);
    EXPECT_LE(after.mappedViews, before.mappedViews);
    EXPECT_LE(after.committedBytes, before.committedBytes + 8 * 1024 * 1024);
    if (HasFailure())
        fprintf(stderr, "controller stress failed, seed %u; the last operations:\n%s", seed,
                stress.LastOperations().c_str());
}

}  // namespace
