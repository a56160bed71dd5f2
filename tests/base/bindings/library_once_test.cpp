// The load-once slot that the zlib and libpng bindings share, over a stand-in
// binding that counts its loads and unloads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/bindings/library_once.h"

namespace {

struct Counts {
    std::atomic<int> loads{0};
    std::atomic<int> unloads{0};
    std::atomic<int> live{0};
};

// One stand-in per test, told apart by the template arguments.
template <bool loadSucceeds, int test = 0>
struct StandInBinding {
    static Counts counts;
    StandInBinding() { ++counts.live; }
    ~StandInBinding() { --counts.live; }
    bool Load() {
        ++counts.loads;
        // A slow load, so that the other threads arrive while it runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return loadSucceeds;
    }
    void Unload() { ++counts.unloads; }
};
template <bool loadSucceeds, int test>
Counts StandInBinding<loadSucceeds, test>::counts;

template <class Binding>
std::vector<int> EnsureFromThreads(ZrLibraryOnce<Binding>& slot) {
    std::vector<int> results(8, -1);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&slot, &results, i] { results[i] = slot.Ensure() ? 1 : 0; });
    for (auto& thread : threads)
        thread.join();
    return results;
}

TEST(LibraryOnce, ManyFirstUsesLoadOnceAndReleaseEndsIt) {
    using Binding = StandInBinding<true>;
    static ZrLibraryOnce<Binding> slot;
    EXPECT_EQ(slot.Get(), nullptr);
    for (int result : EnsureFromThreads(slot))
        EXPECT_EQ(result, 1);
    EXPECT_EQ(Binding::counts.loads, 1);
    ASSERT_NE(slot.Get(), nullptr);
    EXPECT_TRUE(slot.Ensure());
    EXPECT_EQ(Binding::counts.loads, 1);

    slot.Release();
    EXPECT_EQ(slot.Get(), nullptr);
    EXPECT_EQ(Binding::counts.unloads, 1);
    EXPECT_EQ(Binding::counts.live, 0);
    // Not loaded again in this run.
    EXPECT_FALSE(slot.Ensure());
    EXPECT_EQ(Binding::counts.loads, 1);
}

TEST(LibraryOnce, AFailedLoadIsFinalAndLeavesNothing) {
    using Binding = StandInBinding<false>;
    static ZrLibraryOnce<Binding> slot;
    for (int result : EnsureFromThreads(slot))
        EXPECT_EQ(result, 0);
    EXPECT_FALSE(slot.Ensure());
    EXPECT_EQ(slot.Get(), nullptr);
    EXPECT_EQ(Binding::counts.loads, 1);
    EXPECT_EQ(Binding::counts.unloads, 1);
    EXPECT_EQ(Binding::counts.live, 0);
    slot.Release();
    EXPECT_EQ(Binding::counts.unloads, 1);
}

// A new run in the same process: after a release, a rearm lets the next
// first use load once more; while the library is loaded a rearm changes
// nothing (no second load, no second binding).
TEST(LibraryOnce, ARearmAfterReleaseLoadsOnceMore) {
    using Binding = StandInBinding<true, 1>;
    static ZrLibraryOnce<Binding> slot;
    ASSERT_TRUE(slot.Ensure());
    Binding* first = slot.Get();
    slot.Rearm();
    EXPECT_TRUE(slot.Ensure());
    EXPECT_EQ(slot.Get(), first);
    EXPECT_EQ(Binding::counts.loads, 1);

    slot.Release();
    EXPECT_FALSE(slot.Ensure());
    slot.Rearm();
    for (int result : EnsureFromThreads(slot))
        EXPECT_EQ(result, 1);
    EXPECT_EQ(Binding::counts.loads, 2);
    EXPECT_EQ(Binding::counts.live, 1);
    slot.Release();
    EXPECT_EQ(Binding::counts.live, 0);
}

}  // namespace
