// Sorting 1,000,000 pointers stably and unstably, and binary search over them.
#include "base/containers/zr_array.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Times ZrArray's stable and unstable sorts on identical input, then looks values up in the array
// the second sort left ordered. TimeSort refills the array before its clock starts and checks the
// order after it stops, so neither is in the figure.
constexpr int kItems = 1000000;

class ByValue : public ZrArray::Compare {
public:
    int Cmp(const void* a, const void* b) override {
        // Unsigned comparison of the addresses themselves, which are never dereferenced; equal
        // ones give 0.
        uintptr_t x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
        return x < y ? -1 : x > y;
    }
};

double Seconds(LARGE_INTEGER start, LARGE_INTEGER end) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
}

// A fixed pseudo-random order (with repeated values) so that runs compare.
void Fill(ZrArray& array) {
    array.Clear(0);
    uint32_t x = 2463534242u;
    for (int i = 0; i < kItems; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Multiples of 8 from 0 to 3999992: a million draws from half a million values, so some
        // must repeat.
        array.Add(reinterpret_cast<void*>(uintptr_t(x % (kItems / 2)) * 8));
    }
}

double TimeSort(ZrArray& array, bool stable) {
    Fill(array);
    ByValue byValue;
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    array.Sort(byValue, stable);
    QueryPerformanceCounter(&end);
    for (int i = 1; i < array.count; ++i) {
        if (byValue.Cmp(array.items[i - 1], array.items[i]) > 0) {
            std::printf("error: not sorted at %d\n", i);
            // Printed by main as -1000.0 ms.
            return -1;
        }
    }
    return Seconds(start, end);
}

}  // namespace

int main() {
    ZrArray array;
    std::printf("array_sort_stable_1m: %.1f ms\n", TimeSort(array, true) * 1000);
    std::printf("array_sort_unstable_1m: %.1f ms\n", TimeSort(array, false) * 1000);

    ByValue byValue;
    constexpr int kSearches = 1000000;
    int hits = 0;
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    for (int i = 0; i < kSearches; ++i) {
        // Each of the 500000 candidate values is looked up twice; one that Fill never drew is a
        // miss, so hits can stay below kSearches.
        hits +=
            array.FindIndex(reinterpret_cast<void*>(uintptr_t(i % (kItems / 2)) * 8), byValue) >= 0;
    }
    QueryPerformanceCounter(&end);
    std::printf("array_find_1m_in_1m: %.1f ns_per_search\n", Seconds(start, end) * 1e9 / kSearches);
    std::printf("array_find_hits: %d count\n", hits);
    return 0;
}
