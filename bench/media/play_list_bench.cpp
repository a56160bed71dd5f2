// Reading a 100,000-entry M3U8 list with extended information, in ms.
#include "media/play_list_reader.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Builds the list as text in memory, writes it to the temp folder, then times ZrPlayListReader
// from Open through the ReadNext calls until one returns false. Writing and deleting the file fall
// outside the timed span. The exit code is 0 only when the number of entries read equals kEntries,
// so a reader that drops or adds entries fails the run.
constexpr int kEntries = 100000;

double Milliseconds(LARGE_INTEGER start, LARGE_INTEGER end) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
}

}  // namespace

int main() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring path = std::wstring(temp) + L"orvan_bench_list.m3u8";
    std::string text = "\xEF\xBB\xBF#EXTM3U\r\n";
    for (int i = 0; i < kEntries; ++i) {
        text += "#EXTINF:" + std::to_string(180 + i % 120) + ",Artist " + std::to_string(i % 50) +
                " - Song " + std::to_string(i) + "\r\n";
        // Twelve songs to an album: entry 25 becomes music\album 2\1 song.mp3, a path relative to
        // the list.
        text += "music\\album " + std::to_string(i / 12) + "\\" + std::to_string(i % 12) +
                " song.mp3\r\n";
    }
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD done = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &done, nullptr);
    CloseHandle(file);

    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    ZrPlayListReader reader;
    int count = 0;
    if (reader.Open(ZrFileName(path.c_str()))) {
        ZrPlayListEntry entry;
        while (reader.ReadNext(entry))
            ++count;
    }
    QueryPerformanceCounter(&end);
    DeleteFileW(path.c_str());
    std::printf("m3u8 read: %d entries in %.1f ms\n", count, Milliseconds(start, end));
    return count == kEntries ? 0 : 1;
}
