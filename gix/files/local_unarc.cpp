/*
 * Lists a folder on disk step by step and opens its files by index. Open, meant for a new object,
 * sets the folder and hands its first item to Add; GetEntry then drives ListNext until the index
 * asked for exists or the folders run out. Add turns found items into entries and, when subfolders
 * are wanted, queues folders in a second table. Entries and both tables live in one heap, so
 * records handed out last as long as the object.
 */
#include "gix/files/local_unarc.h"

#include <cstring>

#include "base/files/file_queries.h"
#include "base/text/zr_string.h"
#include "gix/files/local_file.h"

// One allocation holds the record and its path: name runs on past the struct, and its one declared
// character leaves room for the final null.
struct ZrGixLocalUnArc::Entry {
    GixArchiveEntry record;
    uint32_t folder;
    wchar_t name[1];
};

namespace {

constexpr uint32_t TableStep = 32;
const wchar_t emptyText[] = L"";

}  // namespace

ZrGixLocalUnArc::ZrGixLocalUnArc() {
    info.size = sizeof(info);
    info.entryCount = -1;
}

ZrGixLocalUnArc::~ZrGixLocalUnArc() {
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);
    if (heap)
        HeapDestroy(heap);
}

uint32_t ZrGixLocalUnArc::Open(const wchar_t* path, bool withSubfolders) {
    if (!path)
        return 0;
    if (ZrStrReplace(base, sizeof(base), path, L"\\", L"/") >= int(sizeof(base)) - 1) {
        base[0] = 0;
        return 0;
    }
    wchar_t* last = ZrStrRChr(base, L'/');
    if (!last) {
        base[0] = 0;
        return 0;
    }
    // Text after the last separator chooses the case: "C:\m\a.mp3" leaves base as "C:/m/" with a
    // file part, "C:\m\" gives the same base without one.
    const bool filePart = last[1] != 0;
    last[1] = 0;
    recursive = withSubfolders ? 1 : 0;
    WIN32_FIND_DATAW found;
    if (filePart) {
        // The file is the first entry and its folder is listed only when an
        // entry after it is asked for: opening each song of a folder of
        // 50,000 listed the folder up to that song every time.
        // A song of a multi-song file ("song.msf::0002") is found by its file.
        wchar_t file[2 * MAX_PATH];
        ZrStrCpy(file, path, sizeof(file));
        if (wchar_t* subSong =
                ZrStrStr(ZrStrRChr(file, L'\\') ? ZrStrRChr(file, L'\\') : file, L"::"))
            *subSong = 0;
        HANDLE one = FindFirstFileW(file, &found);
        if (one == INVALID_HANDLE_VALUE) {
            base[0] = 0;
            return 0;
        }
        FindClose(one);
        // first is still empty here, so Add cannot take the file for its own repeat.
        Add(found);
        ZrStrCpy(first, found.cFileName, sizeof(first));
        folderPending = true;
        return ZrFileExists(path) ? 1 : 0;
    }
    if (!FindInFolder(base, found)) {
        base[0] = 0;
        return 0;
    }
    Add(found);
    return 1;
}

bool ZrGixLocalUnArc::FindInFolder(const wchar_t* folder, WIN32_FIND_DATAW& found) {
    wchar_t pattern[2 * MAX_PATH];
    ZrStrCpy(pattern, folder, sizeof(pattern));
    ZrStrCat(pattern, L"*.*", sizeof(pattern));
    find = FindFirstFileW(pattern, &found);
    return find != INVALID_HANDLE_VALUE;
}

template <class T>
bool ZrGixLocalUnArc::Grow(T**& table, uint32_t used, uint32_t& size) {
    if (used < size)
        return true;
    // A full table gains 32 slots, from 32 to 64 for example. The table and its size change only
    // once the memory is there, so a failure leaves the old ones usable. Entries stay where they
    // are, as only pointers are copied.
    const SIZE_T bytes = SIZE_T(size + TableStep) * sizeof(T*);
    void* grown = table ? HeapReAlloc(heap, HEAP_ZERO_MEMORY, table, bytes)
                        : HeapAlloc(heap, HEAP_ZERO_MEMORY, bytes);
    if (!grown)
        return false;
    table = static_cast<T**>(grown);
    size += TableStep;
    return true;
}

void ZrGixLocalUnArc::Add(const WIN32_FIND_DATAW& found) {
    if (found.cFileName[0] == L'.')
        return;  // ".", ".." and every other name that starts with a dot
    // Applies only while the base folder itself is searched: a file of the same name in a
    // subfolder is met with currentFolder at 0 or more and is kept.
    if (currentFolder < 0 && !folderPending && first[0] && wcscmp(found.cFileName, first) == 0)
        return;  // the opened file, listed first
    // The heap does no locking, so calls on one object must not overlap.
    if (!heap && !(heap = HeapCreate(HEAP_NO_SERIALIZE, 4096, 0)))
        return;
    const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const wchar_t* relative = currentFolder >= 0 ? folders[currentFolder]->name : emptyText;
    // A folder "b" found in "live/" needs 5 + 1 + 1 = 7 characters for "live/b/".
    const int length = ZrStrLen(relative) + ZrStrLen(found.cFileName) + (isFolder ? 1 : 0);
    Entry* entry = static_cast<Entry*>(
        HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(Entry) + SIZE_T(length) * sizeof(wchar_t)));
    if (!entry || !Grow(entries, count, capacity) ||
        (isFolder && recursive && !Grow(folders, folderCount, folderCapacity)))
        return;
    wcscpy(entry->name, relative);
    wcscat(entry->name, found.cFileName);
    if (isFolder)
        wcscat(entry->name, L"/");
    entry->record.size = sizeof(GixArchiveEntry);
    entry->record.path = entry->name;
    entry->record.text = emptyText;
    entry->record.fileSize = (uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    entry->record.lastWriteTime = found.ftLastWriteTime;
    entry->folder = isFolder ? 1 : 0;
    entries[count++] = entry;
    // Queued folders are searched in the order found, once the current search ends, so one level
    // is finished before the level below it.
    if (isFolder && recursive)
        folders[folderCount++] = entry;
}

// True means an item was found, not that count grew, since Add may leave it out; the caller must
// test count again.
bool ZrGixLocalUnArc::ListNext() {
    WIN32_FIND_DATAW found;
    while (!ended) {
        if (folderPending) {
            folderPending = false;
            if (!FindInFolder(base, found)) {
                ended = true;
                break;
            }
            Add(found);
            return true;
        }
        if (find != INVALID_HANDLE_VALUE) {
            if (FindNextFileW(find, &found)) {
                Add(found);
                return true;
            }
            FindClose(find);
            find = INVALID_HANDLE_VALUE;
            continue;
        }
        if (!recursive || !base[0] || currentFolder + 1 >= int32_t(folderCount)) {
            ended = true;
            break;
        }
        ++currentFolder;
        const wchar_t* relative = folders[currentFolder]->name;
        if (ZrStrLen(base) + ZrStrLen(relative) > MAX_PATH - 1) {
            ended = true;
            break;
        }
        wchar_t folder[2 * MAX_PATH];
        ZrStrCpy(folder, base, sizeof(folder));
        ZrStrCat(folder, relative, sizeof(folder));
        // A folder that cannot be searched is passed over: find is invalid again, so the loop
        // moves on to the next one.
        if (FindInFolder(folder, found)) {
            Add(found);
            return true;
        }
    }
    return false;
}

uint32_t GIX_CALL ZrGixLocalUnArc::GetInfo(const GixArchiveInfo** out) {
    if (!out)
        return 0;
    *out = &info;
    return 1;
}

uint32_t GIX_CALL ZrGixLocalUnArc::GetEntry(uint32_t index, const GixArchiveEntry** out) {
    if (out)
        *out = nullptr;
    while (index >= count) {
        if (!ListNext())
            return 0;
    }
    if (out)
        *out = &entries[index]->record;
    return 1;
}

uint32_t GIX_CALL ZrGixLocalUnArc::OpenEntry(uint32_t index, IGixFile** out, uint64_t) {
    if (!out)
        return 0;
    *out = nullptr;
    const GixArchiveEntry* record = nullptr;
    // GetEntry comes first because it lists up to index, which makes entries[index] valid.
    if (!GetEntry(index, &record) || entries[index]->folder)
        return 0;
    wchar_t path[2 * MAX_PATH];
    ZrStrCpy(path, base, sizeof(path));
    ZrStrCat(path, record->path, sizeof(path));
    if (ZrStrLen(base) + ZrStrLen(record->path) > int(ZrGixLocalFile::MaxPathChars))
        return 0;
    ZrGixLocalFile* file = new ZrGixLocalFile;
    if (!file->Open(path)) {
        file->Release();
        return 0;
    }
    *out = file;
    return 1;
}
