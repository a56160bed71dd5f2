// The host's view of one opened archive (or of a disk folder listed like one):
// a lazily filled, hashed list of slots over its IGixUnArc, with lookup by
// name, the folders that the entries imply (synthetic slots "dir/") and the
// archives inside it (a synthetic slot "x.tar>" before the member "x.tar").
// Shared by reference counting between archive nodes and folder objects. Its
// lock is recursive and guards the slot table and every call into the
// archive made through the index.
//
// Slots are asked for in order 0, 1, 2 ...: GetSlot of a number past the
// filled ones fetches entries until at least one new slot exists and gives
// the FIRST new slot. A leading "./" is dropped from a name; an entry with a
// part beginning with '.' is skipped. A refused name (one of " * : < > ? |,
// a folder part of 260 characters or more), a failing GetEntry, MostEntries
// entries or a run of LongestNamelessRun entries without a name ends the
// listing for good. The entry count the archive claims only sizes the slot
// table.
// Names are found through a hash table of the slots.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "gix/abi/gix_unarc.h"

struct IGixFile;

class ZrArcIndex {
public:
    struct Synthetic;
    struct Slot {
        uint32_t entryNumber;  // the archive's entry this slot stands for
        uint32_t hash;         // of the slot's name (ZrArcIndex::Hash)
        const GixArchiveEntry* entry;
        Synthetic* synthetic;     // null for an entry of the archive as it is
        uint32_t nextSameBucket;  // the next slot number + 1 in its hash chain, 0: none
    };
    // Laid out like an archive entry, so readers need not tell them apart:
    // a folder, a nested archive's "x.tar>", or an entry under its name
    // without a leading "./".
    struct Synthetic {
        GixArchiveEntry entry;
        wchar_t name[1];
    };

    // Takes one reference on archive. extractionFolder: where members are
    // extracted (a path ending with '\'); null or empty takes a fresh unique
    // name in the work folder. Only the name is made here.
    ZrArcIndex(IGixUnArc* archive, const wchar_t* extractionFolder);

    LONG AddRef();
    LONG Release();

    void Lock() { EnterCriticalSection(&lock); }
    void Unlock() { LeaveCriticalSection(&lock); }

    // Caller holds the lock. The slot i when it exists, else the first new
    // slot that fetching makes; false when the listing has ended.
    bool GetSlot(uint32_t i, Slot** out);
    // The slot number whose name equals name (A-Z folded), fetching as it
    // goes; -1 when none. out (may be null) receives its entry.
    int FindByName(const wchar_t* name, const GixArchiveEntry** out);
    // A ZrGixCloneableFile over the slot's member (bytesWanted is passed to
    // the archive unchanged). A folder slot, or a slot the listing never
    // reaches, opens nothing.
    bool OpenSlotFile(uint32_t slot, IGixFile** out, uint64_t bytesWanted);
    bool OpenByName(const wchar_t* name, IGixFile** out);
    // A fresh stream of the archive's entry, straight from the archive
    // (under the lock); false when the archive opens nothing.
    bool OpenEntryStream(uint32_t entryNumber, uint64_t bytesWanted, IGixFile** out);
    bool GetInfo(const GixArchiveInfo** out);

    IGixUnArc* Archive() const { return archive; }
    const wchar_t* ExtractionFolder() const { return extractionFolder; }
    uint32_t Count() const { return count; }

    // h = h * 37 + c over the units, A-Z folded, from 0.
    static uint32_t Hash(const wchar_t* name, int length = -1);

    // The most slots the first growth of the table reserves from the count
    // an archive claims.
    static constexpr uint32_t LargestFirstCapacity = 65536;
    // The most entries read from an archive, whatever count it claims.
    static constexpr uint32_t MostEntries = 1u << 20;
    // This many entries without a name in a row end the listing.
    static constexpr uint32_t LongestNamelessRun = 4096;

private:
    ~ZrArcIndex();
    ZrArcIndex(const ZrArcIndex&) = delete;
    ZrArcIndex& operator=(const ZrArcIndex&) = delete;

    bool Fetch(Slot** out);
    Slot* Append(uint32_t entryNumber, uint32_t hash, const GixArchiveEntry* entry,
                 Synthetic* synthetic);
    // like: the entry whose fields the record copies, or null.
    Synthetic* MakeSynthetic(const wchar_t* name, int length, uint64_t size,
                             const GixArchiveEntry* like);
    // The lowest slot number named name (length units, A-Z folded); -1.
    int Lookup(const wchar_t* name, int length, uint32_t hash) const;
    bool GrowBuckets();
    // The entry count the archive claims; 0 when it claims none.
    uint32_t ClaimedCount();

    HANDLE heap = nullptr;
    CRITICAL_SECTION lock;
    std::atomic<LONG> refCount{1};
    IGixUnArc* archive = nullptr;
    Slot** slots = nullptr;
    uint32_t* buckets = nullptr;  // slot number + 1 heading each chain, 0: none
    uint32_t bucketCount = 0;     // a power of two, at least twice count
    uint32_t count = 0;
    uint32_t capacity = 0;
    uint32_t nextEntry = 0;  // the archive's next entry to fetch
    uint32_t namelessRun = 0;
    int32_t finished = 0;
    wchar_t extractionFolder[MAX_PATH] = {};
};
