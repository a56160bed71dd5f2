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
// the FIRST new slot. A refused name (a part beginning with '.', one of
// " * : < > ? |, a folder part of 260 characters or more) or a failing
// GetEntry ends the listing for good.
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
        Synthetic* synthetic;  // null for a real entry
    };
    // Laid out like an archive entry, so readers need not tell them apart.
    struct Synthetic {
        GixArchiveEntry entry;
        Slot* nextFolder;  // folder slots only: the chain of folder slots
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

private:
    ~ZrArcIndex();
    ZrArcIndex(const ZrArcIndex&) = delete;
    ZrArcIndex& operator=(const ZrArcIndex&) = delete;

    bool Fetch(Slot** out);
    Slot* Append(uint32_t entryNumber, uint32_t hash, const GixArchiveEntry* entry,
                 Synthetic* synthetic);
    Synthetic* MakeSynthetic(const wchar_t* name, int length, uint64_t size);
    Slot* FindFolder(const wchar_t* prefix, int length, uint32_t hash);

    HANDLE heap = nullptr;
    CRITICAL_SECTION lock;
    std::atomic<LONG> refCount{1};
    IGixUnArc* archive = nullptr;
    Slot** slots = nullptr;
    Slot* folderChain = nullptr;
    Slot* lastFolder = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
    int32_t finished = 0;
    wchar_t extractionFolder[MAX_PATH] = {};
};
