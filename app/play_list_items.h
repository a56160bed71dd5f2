// The play list's entries: the entry record, the array that owns the entries
// with its sort orders, the list of paths queued to leave the list, and the
// text of the kind column. Main thread only; nothing is locked.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <unordered_set>

#include "base/containers/zr_array.h"
#include "media/play_list_entry.h"

// A play list holds at most this many entries; the temporary position of this
// value marks an entry that is to be removed.
constexpr int32_t ZrPlayListRemovalMark = 0x100000;

// Marks set only while the array is re-sorted, so that the view finds its
// special rows again.
enum ZrPlayListTransientMarks : uint32_t {
    ZrPlayListMarkPlaying = 1,
    ZrPlayListMarkRemembered = 2,
    ZrPlayListMarkSelected = 4,
};

class ZrPlayListItem : public ZrPlayListEntry {
public:
    uint32_t marks = 0;         // ZrPlayListTransientMarks
    int32_t number = 0;         // insertion number: the list's own order
    int32_t temporary = 0;      // sort key of TemporarySort; ZrPlayListRemovalMark: to go
    int32_t icon = -1;          // companion kind image (ZrCompanionFlagsToIndex)
    bool infoLoaded = true;     // title, artist and companions read (or not needed)
    bool lengthProbed = false;  // the background length calculation looked at it
    bool awaited = false;       // ZrPlayListItems::Await
};

// The title of an entry whose tags give none: its file's name in brackets
// ("[song.mid]"; the container's name for a member, a track or a song of a
// file). Shown too while the tags are being read, so the row does not change
// when they give nothing.
std::wstring ZrFileNameTitle(const ZrFileName& path);
// An entry without a title takes ZrFileNameTitle, keeping its artist; false
// when it had a title.
bool ZrTitleFromFileName(ZrPlayListItem* entry);

// The entries, owned: deleting or clearing frees them.
class ZrPlayListItems {
public:
    ZrPlayListItems() = default;
    ~ZrPlayListItems();
    ZrPlayListItems(const ZrPlayListItems&) = delete;
    ZrPlayListItems& operator=(const ZrPlayListItems&) = delete;

    ZrPlayListItem* AddNew();
    ZrPlayListItem* Add(ZrPlayListItem* entry);
    // Outside the array: nothing.
    void Delete(int index);
    // 0 <= first <= last < count.
    void DeleteRange(int first, int last);
    void Clear();
    int Count() const { return items.count; }
    ZrPlayListItem* Get(int index) const { return static_cast<ZrPlayListItem*>(items.Get(index)); }

    // Stable, by column (0 title, 1 artist, 2 length, 3 kind, 4 path; any
    // other keeps the order), direction +1 ascending or -1 descending.
    void Sort(int column, int direction);
    // By temporary position, ascending; entries carrying the removal mark go last.
    void TemporarySort();
    // By insertion number (stable): the list's own order.
    void NumberSort();
    // By the joined path text, A-Z folded; equal paths in no fixed order.
    void FileNameSort_unstable();
    // How many times the entries were sorted: a walk over the rows that
    // keeps its place starts again when this changed.
    uint32_t Sorts() const { return sorts; }

    // Entries whose information a reader fetches: its answer finds its entry
    // here in constant time, wherever the entry's row went meanwhile. An
    // entry freed meanwhile is no longer awaited.
    void Await(ZrPlayListItem* entry);
    // The entry, still in the array and no longer awaited; null when it was
    // not awaited (freed meanwhile, or taken already).
    ZrPlayListItem* TakeAwaited(const void* entry);

    ZrArray items;  // of ZrPlayListItem*

private:
    void Free(ZrPlayListItem* entry);

    std::unordered_set<const void*> awaited;
    uint32_t sorts = 0;
};

// Paths queued to leave the list (the whole-file entries of CUE sheet tracks).
class ZrRemoveList {
public:
    ZrRemoveList() = default;
    ~ZrRemoveList();
    ZrRemoveList(const ZrRemoveList&) = delete;
    ZrRemoveList& operator=(const ZrRemoveList&) = delete;

    // Keeps a copy with '/' before the first '>' turned into '\' and '\'
    // after it into '/'.
    void Add(const wchar_t* path);
    // Sorts the paths (A-Z folded) and drops repeats.
    void RemoveOverlap();
    // Gives the removal mark to one unmarked entry per listed path; items must
    // be in FileNameSort_unstable order. Returns how many were marked.
    int DoRemove(ZrPlayListItems* items);
    void Clear();
    int Count() const { return paths.count; }

private:
    ZrArray paths;  // of wchar_t*, in heap
    HANDLE heap = nullptr;
};

// The kind column's text of an entry (at most 63 characters): the MIDI
// module's short name, "AudioCD", "CueSheet" or the upper-cased extension.
wchar_t* ZrGetKindText(wchar_t* buffer, int bytes, const ZrPlayListItem* entry);
