/*
 * Finds the lyric file of a song by its name below one folder. A background thread scans the
 * folder tree, sorts the files found into an index, swaps it in and scans again when the tree
 * changes. Until the first scan ends, lookups can be answered from a memory-mapped cache whose
 * layout TakeSnapshot produces. The lock guards the folder, the index and the cache, while the
 * scan itself runs outside it. The free functions at the end own the one searcher and start it on
 * the first lookup; they take no lock for their globals, so calls to them must not overlap.
 */
#include "media/lyric_searcher.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/files/file_queries.h"
#include "base/files/zr_path.h"
#include "base/text/zr_string.h"

namespace {

// A cache file must begin with these 16 bytes; after a change here existing caches are ignored.
const unsigned char CacheMagic[16] = {0x21, 0x83, 0xAF, 0x35, 0x31, 0x04, 0x58, 0xE3,
                                      0x25, 0x32, 0x52, 0x74, 0x32, 0x90, 0x59, 0x13};
// 32 MiB, used by both reader and writer, so that a snapshot can be loaded again.
constexpr uint32_t MaxCacheBytes = 0x2000000;
constexpr DWORD SettleMs = 1000;
const wchar_t* const LyricExtensions[] = {L".kra", L".lrc", L".txt"};

wchar_t LyricFolder[260];
wchar_t LyricIndexPath[260];
bool LyricIndexHandedOut = false;  // only the first searcher reads the cache
ZrLyricSearcher* Searcher = nullptr;

// One indexed file, its path stored right after it in the index heap.
struct IndexEntry {
    const wchar_t* path;
    const wchar_t* name;  // inside path
};

// Must compare as NameKey does, by name without regard to case, since Find searches what this
// sorted.
struct EntryByName : ZrArray::Compare {
    int Cmp(const void* a, const void* b) override {
        return ZrStrCmpI(static_cast<const IndexEntry*>(a)->name,
                         static_cast<const IndexEntry*>(b)->name);
    }
};

struct NameKey : ZrArray::Compare {
    int Cmp(const void* key, const void* item) override {
        return ZrStrCmpI(static_cast<const wchar_t*>(key),
                         static_cast<const IndexEntry*>(item)->name);
    }
};

bool IsLyricExtension(const wchar_t* name) {
    const wchar_t* ext = ZrGetExt(name);
    for (const wchar_t* lyric : LyricExtensions) {
        if (ZrStrCmpI(ext, lyric) == 0)
            return true;
    }
    return false;
}

}  // namespace

ZrLyricSearcher::ZrLyricSearcher(const wchar_t* newFolder, const wchar_t* newCachePath)
    : ZrThread(false) {
    InitializeCriticalSection(&lock);
    // Both events are manual-reset: they stay set until ResetEvent, so a signal given while the
    // thread is scanning is still there when it waits.
    stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    restartEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ZrStrCpy(folder, newFolder ? newFolder : L"", sizeof(folder));
    ZrStrCpy(cachePath, newCachePath ? newCachePath : L"", sizeof(cachePath));
    SetPriority(0);
}

ZrLyricSearcher::~ZrLyricSearcher() {
    Terminate();
    SetEvent(stopEvent);
    // The thread uses the events and the lock until its end, so nothing may be closed before this
    // returns. It frees the index itself on the way out.
    Wait(INFINITE);
    CloseHandle(stopEvent);
    CloseHandle(restartEvent);
    CloseCache();
    DeleteCriticalSection(&lock);
}

// The flag stops a running scan, the event wakes a waiting thread. Clearing indexOfFolder under
// the same lock keeps lookups from answering with files of the old folder.
void ZrLyricSearcher::Retarget(const wchar_t* newFolder) {
    EnterCriticalSection(&lock);
    ZrStrCpy(folder, newFolder ? newFolder : L"", sizeof(folder));
    indexOfFolder = false;
    restart = 1;
    SetEvent(restartEvent);
    LeaveCriticalSection(&lock);
}

// True once a scan has ended, even one that found nothing and left index null.
bool ZrLyricSearcher::HasIndex() {
    EnterCriticalSection(&lock);
    bool has = scanned;
    LeaveCriticalSection(&lock);
    return has;
}

// Runs before the scan, so a change made while scanning signals the new handle and leads to
// another scan. If the watch can't be opened, change stays invalid and the thread scans nothing
// until the next restart.
void ZrLyricSearcher::SetUpWatch() {
    EnterCriticalSection(&lock);
    if (change != INVALID_HANDLE_VALUE)
        FindCloseChangeNotification(change);
    change = INVALID_HANDLE_VALUE;
    UINT mode = SetErrorMode(SEM_NOOPENFILEERRORBOX | SEM_FAILCRITICALERRORS);
    ZrRemoveBackslash(folder);
    if (ZrStrCmp(folder, L"\\") == 0)
        folder[0] = 0;
    if (*folder) {
        change = FindFirstChangeNotificationW(folder, TRUE,
                                              FILE_NOTIFY_CHANGE_LAST_WRITE |
                                                  FILE_NOTIFY_CHANGE_DIR_NAME |
                                                  FILE_NOTIFY_CHANGE_FILE_NAME);
    }
    SetErrorMode(mode);
    // Cleared under the lock that Retarget takes, so a restart asked for later is not lost.
    restart = 0;
    ResetEvent(restartEvent);
    LeaveCriticalSection(&lock);
}

// Goes down the tree recursively. False means it was interrupted and found is incomplete; a folder
// that can't be read counts as empty and gives true.
bool ZrLyricSearcher::Scan(const wchar_t* path, ZrArray* found, HANDLE foundHeap) {
    std::wstring base = path;
    if (base.empty() || base.back() != L'\\')
        base += L'\\';
    // A folder without room for a file in it holds no lyric file that could
    // be opened: left out with what is below it, as additions leave it.
    if (!ZrFolderHasRoomForFile(base.c_str()))
        return true;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((base + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return true;
    bool going = true;
    do {
        if (terminated || restart) {
            going = false;
            break;
        }
        const std::wstring full = base + data.cFileName;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (ZrStrCmp(data.cFileName, L".") == 0 || ZrStrCmp(data.cFileName, L"..") == 0)
                continue;
            // A link to a folder (a junction, a symbolic link) may lead back
            // up the tree, and without end: never entered.
            if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                continue;
            if (!Scan(full.c_str(), found, foundHeap)) {
                going = false;
                break;
            }
        } else if (IsLyricExtension(data.cFileName) && full.size() < MAX_PATH) {
            int length = int(full.size());
            // Entry and path share one block, so destroying the heap frees all entries in one
            // step. Without memory for it the file is left out.
            auto* entry = static_cast<IndexEntry*>(
                HeapAlloc(foundHeap, 0, sizeof(IndexEntry) + (length + 1) * sizeof(wchar_t)));
            if (!entry)
                continue;
            auto* text = reinterpret_cast<wchar_t*>(entry + 1);
            std::memcpy(text, full.c_str(), (length + 1) * sizeof(wchar_t));
            entry->path = text;
            entry->name = ZrGetFileName(text);
            found->Add(entry);
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return going;
}

// Takes over newIndex and newHeap, both null after an empty scan. The cache is given up as well,
// since scanned now keeps lookups away from it.
void ZrLyricSearcher::ReplaceIndex(ZrArray* newIndex, HANDLE newHeap) {
    // Called under the lock.
    delete index;
    if (heap)
        HeapDestroy(heap);
    index = newIndex;
    heap = newHeap;
    scanned = true;
    indexOfFolder = true;
    CloseCache();
    cachePath[0] = 0;
}

// Each round sets up the watch if asked, scans until one scan ends undisturbed, then sleeps until
// stop, restart or a change.
void ZrLyricSearcher::ThreadProc() {
    while (!terminated) {
        if (restart)
            SetUpWatch();
        while (!terminated && change != INVALID_HANDLE_VALUE) {
            HANDLE newHeap = HeapCreate(HEAP_NO_SERIALIZE, 16384, 0);
            auto* found = new ZrArray;
            wchar_t root[260];
            // Works on a copy, so that lookups and Retarget are not held up by the scan.
            EnterCriticalSection(&lock);
            ZrStrCpy(root, folder, sizeof(root));
            LeaveCriticalSection(&lock);
            if (newHeap)
                Scan(root, found, newHeap);
            EnterCriticalSection(&lock);
            // Tested under the lock, so Retarget can't come between this test and ReplaceIndex and
            // have the old folder's files taken as its own.
            if (restart || terminated || !newHeap) {
                LeaveCriticalSection(&lock);
                delete found;
                if (newHeap)
                    HeapDestroy(newHeap);
                if (terminated)
                    break;
                SetUpWatch();
                continue;
            }
            if (found->count > 0) {
                EntryByName order;
                found->Sort(order, true);
            } else {
                delete found;
                found = nullptr;
                HeapDestroy(newHeap);
                newHeap = nullptr;
            }
            ReplaceIndex(found, newHeap);
            LeaveCriticalSection(&lock);
            break;
        }
        if (terminated)
            break;

        // The wait reports the lowest signalled index, so stop goes before restart and restart
        // before change. An invalid change handle would make the wait fail and is left out.
        HANDLE handles[3] = {stopEvent, restartEvent, change};
        DWORD count = change != INVALID_HANDLE_VALUE ? 3 : 2;
        DWORD waitStart = GetTickCount();
        DWORD result = WaitForMultipleObjects(count, handles, FALSE, INFINITE);
        if (terminated || result == WAIT_OBJECT_0)
            break;
        if (result == WAIT_OBJECT_0 + 1)
            continue;  // restart: the flag is set
        if (result != WAIT_OBJECT_0 + 2)
            break;
        // A burst of changes settles into one rescan: the second counts from
        // the start of the wait.
        DWORD waited = GetTickCount() - waitStart;
        // A change 300 ms into the wait rests another 700 ms; one after 5 s goes on at once. The
        // rest waits only for stop and restart.
        if (waited < SettleMs) {
            DWORD rest = WaitForMultipleObjects(2, handles, FALSE, SettleMs - waited);
            if (terminated || rest == WAIT_OBJECT_0)
                break;
            if (rest == WAIT_OBJECT_0 + 1)
                continue;
        }
        // Re-arms the watch and swallows changes already pending before the rescan, so that later
        // ones signal again.
        do {
            if (!FindNextChangeNotification(change))
                break;
        } while (WaitForSingleObject(change, 0) == WAIT_OBJECT_0);
    }
    EnterCriticalSection(&lock);
    delete index;
    index = nullptr;
    if (heap)
        HeapDestroy(heap);
    heap = nullptr;
    if (change != INVALID_HANDLE_VALUE)
        FindCloseChangeNotification(change);
    change = INVALID_HANDLE_VALUE;
    LeaveCriticalSection(&lock);
}

void ZrLyricSearcher::CloseCache() {
    if (cacheView)
        UnmapViewOfFile(cacheView);
    if (cacheMapping)
        CloseHandle(cacheMapping);
    if (cacheFile != INVALID_HANDLE_VALUE)
        CloseHandle(cacheFile);
    cacheView = nullptr;
    cacheMapping = nullptr;
    cacheFile = INVALID_HANDLE_VALUE;
    cacheSize = 0;
}

// Maps the cache on the first lookup. The layout is 16 magic bytes, the folder, then the paths
// relative to it, each text with a terminator. A failure to open it blanks cachePath, so later
// lookups don't try again.
bool ZrLyricSearcher::SearchCache(wchar_t* buffer, int bytes, const wchar_t* name) {
    // Called under the lock.
    if (!cacheView) {
        if (!*cachePath)
            return false;
        // The cache answers only for a lyric folder that is there: with the
        // folder missing (a removable or network drive) every path it names
        // is missing too, and a hit would mark a song with a lyric that no
        // one can open. Such a folder gets no index either, so lookups
        // answer nothing until the folder is set again.
        if (!ZrFolderExists(folder)) {
            cachePath[0] = 0;
            return false;
        }
        cacheFile = CreateFileW(cachePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
        if (cacheFile == INVALID_HANDLE_VALUE) {
            cachePath[0] = 0;
            return false;
        }
        LARGE_INTEGER size;
        if (GetFileSizeEx(cacheFile, &size) && size.QuadPart >= 16 &&
            size.QuadPart <= MaxCacheBytes) {
            cacheMapping = CreateFileMappingW(cacheFile, nullptr, PAGE_READONLY, 0, 0, nullptr);
            if (cacheMapping) {
                cacheView = static_cast<const unsigned char*>(
                    MapViewOfFile(cacheMapping, FILE_MAP_READ, 0, 0, 0));
            }
            cacheSize = uint32_t(size.QuadPart);
        }
        if (!cacheView || std::memcmp(cacheView, CacheMagic, 16) != 0) {
            CloseCache();
            cachePath[0] = 0;
            return false;
        }
    }
    // The texts are read only inside the view: a text that runs past its end
    // ends the walk.
    const auto* text = reinterpret_cast<const wchar_t*>(cacheView + 16);
    const auto* end = reinterpret_cast<const wchar_t*>(cacheView + (cacheSize & ~1u));
    // Gives the start of the text after the one at p, or null when no terminator comes before end.
    auto next = [&](const wchar_t* p) -> const wchar_t* {
        while (p < end && *p)
            ++p;
        return p < end ? p + 1 : nullptr;
    };
    const wchar_t* root = text;
    const wchar_t* relative = next(root);
    // A cache written for another lyric folder answers nothing: its files
    // are not the present folder's.
    wchar_t present[260];
    // The folder may still have the backslash that SetUpWatch removes, while a snapshot holds it
    // without.
    ZrStrCpy(present, folder, sizeof(present));
    ZrRemoveBackslash(present);
    if (!relative || ZrStrCmpI(root, present) != 0)
        return false;
    while (relative && relative < end) {
        const wchar_t* after = next(relative);
        if (!after)
            break;
        const wchar_t* fileName = relative;
        for (const wchar_t* p = relative; *p; ++p) {
            if (*p == L'\\')
                fileName = p + 1;
        }
        if (ZrStrCmpI(fileName, name) == 0) {
            int rootLength = int(next(root) - root) - 1;
            int relativeLength = int(after - relative) - 1;
            // Root "C:\Lyrics" (9 characters) and "\a\x.lrc" (8) need (9 + 8 + 1) * 2 = 36 bytes.
            if ((rootLength + relativeLength + 1) * 2 > bytes)
                return false;
            std::memcpy(buffer, root, rootLength * sizeof(wchar_t));
            std::memcpy(buffer + rootLength, relative, (relativeLength + 1) * sizeof(wchar_t));
            return true;
        }
        relative = after;
    }
    return false;
}

// The order of extensions decides: a .kra anywhere below the folder is tried before a .lrc. After
// the first scan the cache is no longer asked, and while a new folder is being scanned nothing is
// found.
bool ZrLyricSearcher::SearchLyric(wchar_t* buffer, int bytes, const wchar_t* songName) {
    if (bytes >= 2)
        buffer[0] = 0;
    if (!songName)
        return false;
    EnterCriticalSection(&lock);
    bool found = false;
    if (*folder) {
        for (const wchar_t* ext : LyricExtensions) {
            wchar_t name[MAX_PATH];
            ZrChangeExt(name, songName, ext, sizeof(name));
            // An index of another folder's files (the folder changed and its
            // scan has not ended) answers nothing.
            if (index && indexOfFolder) {
                NameKey key;
                auto* entry = static_cast<IndexEntry*>(index->Find(name, key));
                if (entry && (ZrStrLen(entry->path) + 1) * 2 <= bytes) {
                    ZrStrCpy(buffer, entry->path, bytes);
                    found = true;
                }
            } else if (!scanned) {
                found = SearchCache(buffer, bytes, name);
            }
            if (found)
                break;
        }
    }
    LeaveCriticalSection(&lock);
    return found;
}

// Builds the image that SearchCache reads, in a malloc block the caller frees. Null means there is
// nothing to write: no index for the present folder yet, or no memory.
unsigned char* ZrLyricSearcher::TakeSnapshot(uint32_t* size) {
    *size = 0;
    EnterCriticalSection(&lock);
    // The cache file is opened without write sharing, so a snapshot could not be written over it
    // while it is open.
    CloseCache();
    // Only an index scanned for the present folder is written: after a change
    // of folder the old index's paths under the new root would name files
    // that do not exist.
    const bool ofFolder = index && indexOfFolder;
    if (!ofFolder && *folder) {
        LeaveCriticalSection(&lock);
        return nullptr;
    }
    // Never more than the loader reads: entries past that are left out.
    size_t capacity = 1024;
    size_t used = 0;
    auto* image = static_cast<unsigned char*>(std::malloc(capacity));
    auto append = [&](const void* data, size_t count) {
        if (!image || used + count > MaxCacheBytes)
            return false;
        while (used + count > capacity) {
            capacity *= 2;
            auto* grown = static_cast<unsigned char*>(std::realloc(image, capacity));
            if (!grown) {
                std::free(image);
                image = nullptr;
                return false;
            }
            image = grown;
        }
        std::memcpy(image + used, data, count);
        used += count;
        return true;
    };
    append(CacheMagic, 16);
    int rootLength = ZrStrLen(folder);
    append(folder, size_t(rootLength + 1) * 2);
    for (int i = 0; ofFolder && i < index->count; ++i) {
        auto* entry = static_cast<IndexEntry*>(index->Get(i));
        int length = ZrStrLen(entry->path);
        if (length <= rootLength)
            break;
        // The leading backslash stays: "C:\Lyrics\a.lrc" without its first 9 characters is
        // "\a.lrc", 14 bytes with the terminator. SearchCache joins root and path without adding
        // one.
        if (!append(entry->path + rootLength, size_t(length - rootLength + 1) * 2))
            break;
    }
    LeaveCriticalSection(&lock);
    if (image)
        *size = uint32_t(used);
    return image;
}

// Takes effect with the next searcher created; a running one keeps its path.
void ZrSetLyricIndexPath(const wchar_t* path) {
    ZrStrCpy(LyricIndexPath, path ? path : L"", sizeof(LyricIndexPath));
    LyricIndexHandedOut = false;
}

wchar_t* ZrGetLyricIndexPath(wchar_t* buffer, int bytes) {
    return ZrStrCpy(buffer, LyricIndexPath, bytes);
}

// An empty folder stops the searcher; the same folder in other case changes nothing. Without a
// searcher only the name is stored, as the first lookup starts one.
void ZrSetLyricFolder(const wchar_t* folder) {
    if (!folder || !*folder) {
        LyricFolder[0] = 0;
        delete Searcher;
        Searcher = nullptr;
        return;
    }
    wchar_t wanted[260];
    ZrStrCpy(wanted, folder, 259 * 2);  // room for the backslash
    ZrAddBackslash(wanted);
    if (ZrStrCmpI(wanted, LyricFolder) == 0)
        return;
    ZrStrCpy(LyricFolder, wanted, sizeof(LyricFolder));
    if (Searcher)
        ZrRestartLyricSearcher();
}

wchar_t* ZrGetLyricFolder(wchar_t* buffer, int bytes) {
    return ZrStrCpy(buffer, LyricFolder, bytes);
}

void ZrRestartLyricSearcher() {
    if (!*LyricFolder) {
        delete Searcher;
        Searcher = nullptr;
        return;
    }
    if (Searcher) {
        Searcher->Retarget(LyricFolder);
        return;
    }
    // The cache path stays set: the shut-down writes the index there.
    Searcher = new ZrLyricSearcher(LyricFolder, LyricIndexHandedOut ? L"" : LyricIndexPath);
    LyricIndexHandedOut = true;
    Searcher->Start();
}

bool ZrFindLyricFile(wchar_t* buffer, int bytes, const wchar_t* songName) {
    if (bytes >= 2)
        buffer[0] = 0;
    // The first lookup starts the thread, so at that moment usually only the cache can answer.
    if (!Searcher)
        ZrRestartLyricSearcher();
    return Searcher && Searcher->SearchLyric(buffer, bytes, songName);
}

unsigned char* ZrGetLyricIndexSnapshot(uint32_t* size) {
    *size = 0;
    return Searcher ? Searcher->TakeSnapshot(size) : nullptr;
}

// Waits for the thread to end. A snapshot must be taken before this call, as index and path are
// gone afterwards.
void ZrStopLyricSearcher() {
    delete Searcher;
    Searcher = nullptr;
    LyricFolder[0] = 0;
    LyricIndexPath[0] = 0;
    LyricIndexHandedOut = false;
}
