// Tags of 2,000 files of mixed formats (copies of the tag reader fixtures on
// disk) read through tagdump's code path in one process, in files per second;
// then files that hold very many tags (a PSF of 20,000 tag lines, an MP3 of
// 20,000 pictures, an APE tag of 20,000 items) and a CUE sheet of 50,000
// tracks, each read once: its time and the process's peak working set after
// it (which bounds the peak of every read so far).
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "tag_fixture_folder.h"
#include "tests/media/tag_fuzz.h"
#include "tests/tools/tag_dump.h"

namespace {

// Measures tag reading twice over: many small files in one timed loop, then four large generated
// files one at a time. The Many functions build each large file as a byte string, and TimeOneRead
// writes it, reads it through the function passed in and deletes it. The peak working set belongs
// to the whole process and never falls, so the order of the reads matters: a later, smaller read
// shows the peak of an earlier one.
std::string Little32(uint32_t n) {
    return std::string{char(n), char(n >> 8), char(n >> 16), char(n >> 24)};
}

std::string Big32(uint32_t n) {
    return std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
}

std::string ManyPsfTags(int count) {
    std::string tags = "[TAG]";
    for (int i = 0; i < count; ++i)
        tags += "key" + std::to_string(i) + "=value " + std::to_string(i) + "\n";
    // The sizes in the 16-byte header are zero, so the tag block follows it directly at byte 16.
    return std::string("PSF\x01", 4) + std::string(12, '\0') + tags;
}

std::string ManyPictures(int count) {
    const std::string png = "\x89PNG\r\n\x1A\n" + std::string(25, '\x01');
    // The length is passed because the text starts with a zero byte: without it the string would
    // be empty. The 13 bytes and the 33 of the picture make a payload of 46.
    const std::string payload = std::string("\0image/png\0\x03\0", 13) + png;
    std::string body;
    for (int i = 0; i < count; ++i)
        body += "APIC" + Big32(uint32_t(payload.size())) + std::string(2, '\0') + payload;
    const uint32_t n = uint32_t(body.size());
    // The tag size takes seven bits per byte, unlike the plain big-endian frame sizes above.
    // 20,000 frames of 10 + 46 bytes are 1,120,000 bytes, stored as 0, 68, 46, 0 (68 * 16384 + 46
    // * 128).
    const std::string size{char(n >> 21 & 0x7F), char(n >> 14 & 0x7F), char(n >> 7 & 0x7F),
                           char(n & 0x7F)};
    return std::string("ID3\x03\0\0", 6) + size + body + std::string(417, '\0');
}

std::string ManyApeItems(int count) {
    std::string items;
    for (int i = 0; i < count; ++i) {
        const std::string value = "value " + std::to_string(i);
        items += Little32(uint32_t(value.size())) + Little32(0) + "Key" + std::to_string(i) +
                 std::string(1, '\0') + value;
    }
    // The tag has a footer and no header. Its size field counts the items and the 32-byte footer
    // itself: a single item "Key0" with "value 0" takes 8 + 5 + 7 = 20 bytes, so the field would
    // hold 52.
    return "MPCK" + std::string(60, '\0') + items + "APETAGEX" + Little32(2000) +
           Little32(uint32_t(items.size() + 32)) + Little32(uint32_t(count)) + Little32(0) +
           std::string(8, '\0');
}

std::string ManyCueTracks(int count) {
    std::string sheet = "TITLE \"Long\"\r\nFILE \"long.wav\" WAVE\r\n";
    for (int i = 0; i < count; ++i) {
        char track[96];
        // Tracks start one second apart. %02d is only a minimum width, so the last of 50,000
        // tracks is numbered 50000 and starts at 833:19:00; its text of 55 characters still fits
        // the buffer.
        std::snprintf(track, sizeof(track),
                      "TRACK %02d AUDIO\r\nTITLE \"T%d\"\r\nINDEX 01 %02d:%02d:00\r\n", i + 1, i,
                      i / 60, i % 60);
        sheet += track;
    }
    return sheet;
}

double PeakWorkingSetMb() {
    PROCESS_MEMORY_COUNTERS memory = {};
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
    return double(memory.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

// Writes bytes to path, reads it once with read and prints its figures.
void TimeOneRead(const char* name, const std::wstring& path, const std::string& bytes,
                 TagDumpResult (*read)(const wchar_t*, std::string&)) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD done = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &done, nullptr);
    CloseHandle(file);
    std::string out;
    const double start = NowMs();
    const TagDumpResult result = read(path.c_str(), out);
    const double ms = NowMs() - start;
    std::printf("%s_read: %.1f ms\n", name, ms);
    // The peak also covers building the file's bytes in memory, not the read alone.
    std::printf("%s_peak_working_set: %.1f MB\n", name, PeakWorkingSetMb());
    // A read that does not end in TagDumpDone prints 0 bytes, even if it left some output behind.
    std::printf("%s_output: %zu bytes\n", name, result == TagDumpDone ? out.size() : 0);
    DeleteFileW(path.c_str());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    constexpr int kFiles = 2000;
    const std::vector<TagFuzzSeed> seeds = LoadTagFuzzSeeds(TagFixtureFolder(argc, argv));
    if (seeds.empty()) {
        std::fprintf(stderr, "no fixtures (build the media tests first)\n");
        return 2;
    }
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps two runs at the same time out of each other's folder.
    const std::wstring folder =
        std::wstring(temp) + L"orvan_bench_tags_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    std::vector<std::wstring> paths;
    for (int i = 0; i < kFiles; ++i) {
        const TagFuzzSeed& seed = seeds[size_t(i) % seeds.size()];
        // The number keeps copies of the same fixture apart, and the fixture's name at the end
        // keeps its extension.
        paths.push_back(folder + std::to_wstring(i) + L"_" + seed.name);
        HANDLE file = CreateFileW(paths.back().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD done = 0;
        WriteFile(file, seed.bytes.data(), DWORD(seed.bytes.size()), &done, nullptr);
        CloseHandle(file);
    }

    LARGE_INTEGER start, end, frequency;
    QueryPerformanceFrequency(&frequency);
    // The clock starts once all the copies are written, so creating them is not counted.
    QueryPerformanceCounter(&start);
    size_t bytes = 0;
    int read = 0;
    for (const std::wstring& path : paths) {
        std::string out;
        if (DumpTags(path.c_str(), out) == TagDumpDone)
            ++read;
        // Output is added up whatever the result, while read counts only the files that ended in
        // TagDumpDone. The rate below divides all kFiles by the time.
        bytes += out.size();
    }
    QueryPerformanceCounter(&end);
    const double seconds = double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
    std::printf("tagdump: %d files (%d with a reader, %zu bytes of tags) in %.3f s, %.0f files/s\n",
                kFiles, read, bytes, seconds, kFiles / seconds);

    for (const std::wstring& path : paths)
        DeleteFileW(path.c_str());

    std::printf("peak_working_set_before_large_files: %.1f MB\n", PeakWorkingSetMb());
    TimeOneRead("psf_20000_tag_lines", folder + L"many.minipsf", ManyPsfTags(20000), DumpTags);
    TimeOneRead("mp3_20000_pictures", folder + L"many.mp3", ManyPictures(20000), DumpTags);
    TimeOneRead("ape_20000_items", folder + L"many.mpc", ManyApeItems(20000), DumpTags);
    TimeOneRead("cue_50000_tracks", folder + L"many.cue", ManyCueTracks(50000), DumpList);
    // RemoveDirectoryW removes only an empty folder: the copies were deleted above, and
    // TimeOneRead deletes its own files.
    RemoveDirectoryW(folder.c_str());
    return 0;
}
