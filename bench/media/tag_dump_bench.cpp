// Tags of 2,000 files of mixed formats (copies of the tag reader fixtures on
// disk) read through tagdump's code path in one process, in files per second.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tag_fixture_folder.h"
#include "tests/media/tag_fuzz.h"
#include "tests/tools/tag_dump.h"

int wmain(int argc, wchar_t** argv) {
    constexpr int kFiles = 2000;
    const std::vector<TagFuzzSeed> seeds = LoadTagFuzzSeeds(TagFixtureFolder(argc, argv));
    if (seeds.empty()) {
        std::fprintf(stderr, "no fixtures (build the media tests first)\n");
        return 2;
    }
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder =
        std::wstring(temp) + L"orvan_bench_tags_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    std::vector<std::wstring> paths;
    for (int i = 0; i < kFiles; ++i) {
        const TagFuzzSeed& seed = seeds[size_t(i) % seeds.size()];
        paths.push_back(folder + std::to_wstring(i) + L"_" + seed.name);
        HANDLE file = CreateFileW(paths.back().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD done = 0;
        WriteFile(file, seed.bytes.data(), DWORD(seed.bytes.size()), &done, nullptr);
        CloseHandle(file);
    }

    LARGE_INTEGER start, end, frequency;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    size_t bytes = 0;
    int read = 0;
    for (const std::wstring& path : paths) {
        std::string out;
        if (DumpTags(path.c_str(), out) == TagDumpDone)
            ++read;
        bytes += out.size();
    }
    QueryPerformanceCounter(&end);
    const double seconds = double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
    std::printf("tagdump: %d files (%d with a reader, %zu bytes of tags) in %.3f s, %.0f files/s\n",
                kFiles, read, bytes, seconds, kFiles / seconds);

    for (const std::wstring& path : paths)
        DeleteFileW(path.c_str());
    RemoveDirectoryW(folder.c_str());
    return 0;
}
