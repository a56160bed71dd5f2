// The lyric-folder index: a background thread that indexes every ".kra",
// ".lrc" and ".txt" file below the lyric folder by file name and keeps the
// index current by watching the folder. Until its first scan ends, lookups
// answer from the index cache file that the previous run saved. One searcher
// per process, driven by the free functions below (main thread).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "base/containers/zr_array.h"
#include "base/threads/zr_thread.h"

class ZrLyricSearcher : public ZrThread {
public:
    // folder with or without its trailing '\'; cachePath may be empty.
    ZrLyricSearcher(const wchar_t* folder, const wchar_t* cachePath);
    ~ZrLyricSearcher() override;

    // Points the searcher at another folder: it sets up its watch and scans again.
    void Retarget(const wchar_t* newFolder);
    // The full path of the lyric file (.kra, else .lrc, else .txt) for a
    // song's file name into buffer (bytes); false when none is known.
    bool SearchLyric(wchar_t* buffer, int bytes, const wchar_t* songName);
    // A new image of the index in the cache file's format (malloc), or null
    // while no scan of the present folder has ended. Unmaps the cache file first.
    unsigned char* TakeSnapshot(uint32_t* size);
    // True once a scan has replaced the cache file's answers.
    bool HasIndex();

    void ThreadProc() override;

private:
    void SetUpWatch();
    bool Scan(const wchar_t* path, ZrArray* found, HANDLE foundHeap);
    void ReplaceIndex(ZrArray* newIndex, HANDLE newHeap);
    bool SearchCache(wchar_t* buffer, int bytes, const wchar_t* name);
    void CloseCache();

    // Guards everything below; the scan itself runs outside it.
    CRITICAL_SECTION lock;
    wchar_t folder[260] = {};
    HANDLE stopEvent;
    HANDLE restartEvent;
    HANDLE change = INVALID_HANDLE_VALUE;
    std::atomic<int32_t> restart{1};  // read by the scan without the lock
    ZrArray* index =
        nullptr;            // of entries {path, file name}, by name ignoring case; null when empty
    HANDLE heap = nullptr;  // holds the entries of index
    bool scanned = false;
    // False from a re-target until the new folder's scan replaces the index:
    // the index then holds another folder's files.
    bool indexOfFolder = false;
    wchar_t cachePath[260] = {};
    HANDLE cacheFile = INVALID_HANDLE_VALUE;
    HANDLE cacheMapping = nullptr;
    const unsigned char* cacheView = nullptr;
    uint32_t cacheSize = 0;
};

// The index cache file that the first searcher reads and that the shut-down
// writes the index to.
void ZrSetLyricIndexPath(const wchar_t* path);
wchar_t* ZrGetLyricIndexPath(wchar_t* buffer, int bytes);
// A non-empty folder (at most 258 characters) becomes the lyric folder and
// re-targets a running searcher; empty or null clears it and ends the searcher.
void ZrSetLyricFolder(const wchar_t* folder);
wchar_t* ZrGetLyricFolder(wchar_t* buffer, int bytes);
// Creates the searcher or re-targets it; without a folder, deletes it.
void ZrRestartLyricSearcher();
// Starts the searcher when needed and asks it for the song's lyric file.
bool ZrFindLyricFile(wchar_t* buffer, int bytes, const wchar_t* songName);
// The cache image of the current index (the caller writes and frees it); null
// and 0 without a searcher or before its first scan has ended.
unsigned char* ZrGetLyricIndexSnapshot(uint32_t* size);
// Ends the searcher and forgets the folder and the cache path (shut-down).
void ZrStopLyricSearcher();
