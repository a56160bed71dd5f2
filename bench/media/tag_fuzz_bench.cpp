// The long fuzz run: 10,000 mutated copies of every tag reader fixture read
// in one process; prints the copies per second and the largest allocation,
// and exits 1 when an allocation passed 64 MB.
#include <windows.h>

#include <cstdio>

#include "tag_fixture_folder.h"
#include "tests/media/tag_fuzz.h"

int wmain(int argc, wchar_t** argv) {
    const std::vector<TagFuzzSeed> seeds = LoadTagFuzzSeeds(TagFixtureFolder(argc, argv));
    if (seeds.empty()) {
        std::fprintf(stderr, "no fixtures (build the media tests first)\n");
        return 2;
    }
    LARGE_INTEGER start, end, frequency;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const TagFuzzResult result = RunTagFuzz(seeds, 10000);
    QueryPerformanceCounter(&end);
    const double seconds = double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
    std::printf("tag fuzz: %llu copies of %zu fixtures in %.1f s (%.0f copies/s), largest "
                "allocation %zu bytes (%ls)\n",
                static_cast<unsigned long long>(result.copies), seeds.size(), seconds,
                double(result.copies) / seconds, result.largestAllocation,
                result.largestCopy.c_str());
    return result.largestAllocation > (size_t(64) << 20) ? 1 : 0;
}
