/*
 * Lists an archive's members lazily and finds or opens them by name. Fetch reads the plug-in's
 * entries in order and appends slots for the folders, nested archives and members it meets; a
 * chained hash table over the slot numbers serves the lookups, and a search that misses fetches on
 * until the name turns up or the listing ends. Slots are only added, so a slot number stays good
 * for the index's life. Heap, tables and fetch position are shared, so GetSlot and what it calls
 * must run under Lock(), as in the find and open methods.
 */
#include "gix/files/arc_index.h"

#include <cstring>

#include "base/files/temp_folder.h"
#include "base/files/zr_path.h"
#include "base/text/zr_string.h"
#include "gix/files/archive_paths.h"
#include "gix/files/cloneable_file.h"
#include "gix/files/folder_removal.h"
#include "gix/abi/gix_file.h"
#include "gix/files/work_folder_paths.h"

namespace {

constexpr uint32_t CapacityStep = 16;
const wchar_t emptyText[] = L"";

const wchar_t* SlotName(const ZrArcIndex::Slot* slot) {
    return slot && slot->entry && slot->entry->path ? slot->entry->path : emptyText;
}

// The member's folders as a folder below the index's extraction folder, each
// part checked: an archive's names never decide where a file lands outside
// that folder. False when a part is no plain name (the caller then extracts
// into a fresh folder of its own).
bool MemberFolder(wchar_t* out, int bytes, const wchar_t* base, const wchar_t* name,
                  int folderLength) {
    // Parts are appended straight to base, which must therefore end with '\'. With base "T\", name
    // "a/b/c.mid" and folderLength 4 the result is "T\a\b\".
    ZrStrCpy(out, base, bytes);
    int length = ZrStrLen(out);
    const int room = bytes / int(sizeof(wchar_t)) - 1;
    int start = 0;
    for (int i = 0; i < folderLength; ++i) {
        if (name[i] != L'/')
            continue;
        const int partLength = i - start;
        if (partLength <= 0 || length + partLength + 1 > room)
            return false;
        wchar_t part[MAX_PATH];
        if (partLength >= MAX_PATH)
            return false;
        wmemcpy(part, name + start, partLength);
        part[partLength] = 0;
        if (!ZrIsSafeNamePart(part))
            return false;
        wmemcpy(out + length, part, partLength);
        length += partLength;
        out[length++] = L'\\';
        out[length] = 0;
        start = i + 1;
    }
    return true;
}

}  // namespace

// Folds case so that names Lookup treats as equal share a hash: "ab" and "AB" both give 97 * 37 +
// 98 = 3687. A negative length reads up to the terminator; overflow just wraps.
uint32_t ZrArcIndex::Hash(const wchar_t* name, int length) {
    uint32_t h = 0;
    for (int i = 0; name && (length < 0 ? name[i] != 0 : i < length); ++i)
        h = h * 37 + ZrCharLower(name[i]);
    return h;
}

ZrArcIndex::ZrArcIndex(IGixUnArc* archive, const wchar_t* folder) : archive(archive) {
    // This heap does no locking of its own, so allocations rely on the index's lock. A failed
    // creation is not reported here: Append and MakeSynthetic then return null and no slot
    // appears.
    heap = HeapCreate(HEAP_NO_SERIALIZE, 4096, 0);
    InitializeCriticalSection(&lock);
    if (archive)
        archive->AddRef();
    // Either way the folder belongs to the index from here on: the destructor deletes it, even one
    // the caller named.
    if (folder && *folder)
        ZrStrCpy(extractionFolder, folder, sizeof(extractionFolder));
    else
        ZrMakeTempName(extractionFolder, L"\\", sizeof(extractionFolder));
}

ZrArcIndex::~ZrArcIndex() {
    // The host's own extraction folder, with whatever was left in it (every
    // member's copy went with its last user).
    if (extractionFolder[0])
        ZrRemoveFolderRecursive(extractionFolder);
    DeleteCriticalSection(&lock);
    if (archive)
        archive->Release();
    // Frees the slots, the synthetic records and both tables at once. Slots may still point at
    // records of the released archive, but nothing reads them by now.
    if (heap)
        HeapDestroy(heap);
}

LONG ZrArcIndex::AddRef() {
    return ++refCount;
}

LONG ZrArcIndex::Release() {
    const LONG left = --refCount;
    if (left == 0)
        delete this;
    return left;
}

bool ZrArcIndex::GetSlot(uint32_t i, Slot** out) {
    if (out)
        *out = nullptr;
    if (i < count) {
        if (out)
            *out = slots[i];
        return true;
    }
    Slot* first = nullptr;
    // The slot given is the first new one, whatever i was, so a walk in order must ask for i ==
    // count. One entry can add several slots; the later ones are then served from the table.
    const bool found = Fetch(&first);
    if (out)
        *out = first;
    return found;
}

ZrArcIndex::Slot* ZrArcIndex::Append(uint32_t entryNumber, uint32_t hash,
                                     const GixArchiveEntry* entry, Synthetic* synthetic) {
    if (!heap)
        return nullptr;
    if (count >= capacity) {
        // Geometric growth; the first from the count the archive claims,
        // within reason: a damaged header must not reserve gigabytes.
        uint32_t grown = capacity ? capacity * 2 : CapacityStep;
        if (!slots) {
            // Within the limit, a claim of 100 members reserves 116 pointers, and a full table
            // then doubles to 232; no claim gives 16.
            const uint32_t claimed = ClaimedCount();
            grown =
                (claimed ? (claimed < LargestFirstCapacity ? claimed : LargestFirstCapacity) : 0) +
                CapacityStep;
        }
        const SIZE_T bytes = SIZE_T(grown) * sizeof(Slot*);
        void* table = slots ? HeapReAlloc(heap, HEAP_ZERO_MEMORY, slots, bytes)
                            : HeapAlloc(heap, HEAP_ZERO_MEMORY, bytes);
        if (!table)
            return nullptr;
        slots = static_cast<Slot**>(table);
        capacity = grown;
    }
    // Keeps at least two buckets per slot: with 64 buckets the 33rd slot triggers the growth. It
    // must come before the new slot is listed, since GrowBuckets relinks just the first count
    // slots.
    if (count + 1 > bucketCount / 2 && !GrowBuckets())
        return nullptr;
    Slot* slot = static_cast<Slot*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(Slot)));
    if (!slot)
        return nullptr;
    slot->entryNumber = entryNumber;
    slot->hash = hash;
    // A plug-in's record is borrowed, not copied; the reference held on the archive keeps it
    // alive.
    slot->entry = synthetic ? &synthetic->entry : entry;
    slot->synthetic = synthetic;
    slots[count] = slot;
    uint32_t& head = buckets[hash & (bucketCount - 1)];
    // Links hold the slot number plus one, so 0 can end a chain and a zeroed bucket is empty.
    slot->nextSameBucket = head;
    head = count + 1;
    ++count;
    return slot;
}

bool ZrArcIndex::GrowBuckets() {
    const uint32_t grown = bucketCount ? bucketCount * 2 : 64;
    uint32_t* table =
        static_cast<uint32_t*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, SIZE_T(grown) * sizeof(uint32_t)));
    if (!table)
        return false;
    if (buckets)
        HeapFree(heap, 0, buckets);
    buckets = table;
    bucketCount = grown;
    // Slot numbers from the last: each chain then runs from the lowest.
    for (uint32_t s = count; s-- > 0;) {
        uint32_t& head = buckets[slots[s]->hash & (grown - 1)];
        slots[s]->nextSameBucket = head;
        head = s + 1;
    }
    return true;
}

// Expects hash to be Hash(name, length). Append puts new slots at a chain's head while GrowBuckets
// orders them from the lowest, so the chain is walked to its end and the lowest match kept.
int ZrArcIndex::Lookup(const wchar_t* name, int length, uint32_t hash) const {
    if (!bucketCount)
        return -1;
    int found = -1;
    for (uint32_t link = buckets[hash & (bucketCount - 1)]; link;
         link = slots[link - 1]->nextSameBucket) {
        const Slot* slot = slots[link - 1];
        const wchar_t* slotName = SlotName(slot);
        if (slot->hash == hash && ZrStrLen(slotName) == length &&
            ZrStrNCmpI(slotName, name, length) == 0 && (found < 0 || int(link - 1) < found))
            found = int(link - 1);
    }
    return found;
}

uint32_t ZrArcIndex::ClaimedCount() {
    const GixArchiveInfo* info = nullptr;
    const int32_t claimed = archive && archive->GetInfo(&info) && info ? info->entryCount : 0;
    return claimed > 0 ? uint32_t(claimed) : 0;
}

ZrArcIndex::Synthetic* ZrArcIndex::MakeSynthetic(const wchar_t* name, int length, uint64_t size,
                                                 const GixArchiveEntry* like) {
    if (!heap)
        return nullptr;
    // Record and name share one block and entry.path points into it, so the block must stay where
    // it is.
    Synthetic* record = static_cast<Synthetic*>(HeapAlloc(
        heap, HEAP_ZERO_MEMORY, sizeof(Synthetic) + SIZE_T(length + 1) * sizeof(wchar_t)));
    if (!record)
        return nullptr;
    wmemcpy(record->name, name, length);
    record->name[length] = 0;
    if (like)
        record->entry = *like;
    record->entry.size = sizeof(GixArchiveEntry);
    record->entry.path = record->name;
    if (!like)
        record->entry.text = emptyText;
    record->entry.fileSize = size;
    return record;
}

bool ZrArcIndex::Fetch(Slot** out) {
    if (finished || !archive)
        return false;
    // The count an archive claims only sizes the table: a plug-in that
    // counts its files but lists its folders too, or trusts a stale header,
    // has members past it.
    Slot* first = nullptr;
    // Stops after the first entry that yields a slot, but takes that entry whole: "a/b/c.mid" adds
    // "a/", "a/b/" and the member, and first is "a/".
    for (; nextEntry < MostEntries && !first; ++nextEntry) {
        const uint32_t a = nextEntry;
        const GixArchiveEntry* entry = nullptr;
        if (!archive->GetEntry(a, &entry) || !entry)
            break;
        const wchar_t* name = entry->path;
        if (!name || !*name) {
            // Nameless entries are skipped, but a long run of them ends the listing, so a plug-in
            // that keeps returning them cannot hold the loop up to MostEntries.
            if (++namelessRun >= LongestNamelessRun)
                break;
            continue;
        }
        namelessRun = 0;
        // "./x" and "/x" are x (as tar takes them); "." and "/" name nothing.
        bool stripped = false;
        while ((name[0] == L'.' && name[1] == L'/') || name[0] == L'/') {
            name += name[0] == L'/' ? 1 : 2;
            stripped = true;
        }
        bool refused = false;
        for (const wchar_t* c = name; *c && !refused; ++c)
            refused = ZrStrChr(L"\"*:<>?|", *c) != nullptr;
        // Unlike a dot part, such a character ends the listing; slots already made stay. Since '>'
        // is among them, no entry can imitate a nested archive's slot.
        if (refused) {
            finished = 1;
            break;
        }
        // A part beginning with '.' ("..", a hidden or a resource-fork
        // name): the entry is skipped, the listing goes on.
        bool dotPart = name[0] == 0 || name[0] == L'.';
        for (int k = 0; name[k] && !dotPart; ++k)
            dotPart = name[k] == L'/' && name[k + 1] == L'.';
        if (dotPart)
            continue;
        // Folder parts, left to right.
        bool isFolder = false;
        bool stop = false;
        for (int k = 0; name[k] && !stop; ++k) {
            if (name[k] != L'/')
                continue;
            const int prefixLength = k + 1;
            if (prefixLength >= MAX_PATH) {
                stop = true;
                break;
            }
            const uint32_t hash = Hash(name, prefixLength);
            if (Lookup(name, prefixLength, hash) < 0) {
                Synthetic* record = MakeSynthetic(name, prefixLength, 0, nullptr);
                Slot* slot = record ? Append(a, hash, nullptr, record) : nullptr;
                if (!slot) {
                    stop = true;
                    break;
                }
                if (!first)
                    first = slot;
            }
            if (name[k + 1] == 0)
                isFolder = true;
        }
        if (stop) {
            finished = 1;  // the slots made for this entry stay
            break;
        }
        if (isFolder)
            continue;
        const int length = ZrStrLen(name);
        const uint32_t hash = Hash(name, length);
        // The first entry of a name wins; a later one differing at most in case is dropped.
        if (Lookup(name, length, hash) >= 0)
            continue;
        if (ZrIsArchivePath(ZrGetExt(ZrGetMemberName(name)))) {
            // The nested archive: the slot that nodes and folders descend
            // through, named by the member and '>'.
            Synthetic* record = MakeSynthetic(name, length + 1, entry->fileSize, nullptr);
            if (record) {
                // The copy took the name's terminator along, and '>' replaces it: for "a.zip"
                // index 5 becomes '>' and index 6 is the new end.
                record->name[length] = L'>';
                Slot* slot = Append(a, Hash(record->name), nullptr, record);
                if (slot && !first)
                    first = slot;
            }
        }
        // A name without its "./" is the slot's own copy of the entry.
        Synthetic* own = stripped ? MakeSynthetic(name, length, entry->fileSize, entry) : nullptr;
        // Without its copy a stripped entry is left out: the plug-in's record still has the
        // prefix, so its path would not match the hash.
        Slot* slot = (!stripped || own) ? Append(a, hash, own ? nullptr : entry, own) : nullptr;
        if (slot && !first)
            first = slot;
    }
    if (first) {
        if (out)
            *out = first;
        return true;
    }
    finished = 1;
    return false;
}

int ZrArcIndex::FindByName(const wchar_t* name, const GixArchiveEntry** out) {
    if (out)
        *out = nullptr;
    if (!name)
        return -1;
    const int length = ZrStrLen(name);
    const uint32_t hash = Hash(name, length);
    Lock();
    int found = Lookup(name, length, hash);
    // GetSlot(count) goes to Fetch each time. The lookup is repeated in full because one fetch can
    // add several slots.
    while (found < 0 && GetSlot(count, nullptr))
        found = Lookup(name, length, hash);
    if (found >= 0 && out)
        *out = slots[found]->entry;
    Unlock();
    return found;
}

bool ZrArcIndex::OpenSlotFile(uint32_t number, IGixFile** out, uint64_t bytesWanted) {
    if (!out)
        return false;
    *out = nullptr;
    Lock();
    // Fetch up to the slot asked for: GetSlot alone would give the first new
    // slot, which is another member.
    while (number >= count && GetSlot(count, nullptr)) {
    }
    Slot* slot = number < count ? slots[number] : nullptr;
    const wchar_t* name = SlotName(slot);
    const int length = ZrStrLen(name);
    IGixFile* file = nullptr;
    // Folder slots are refused by their trailing '/'. A nested archive's '>' slot carries the
    // member's entry number, so it opens the same file. A slot exists only if there was an
    // archive, so archive needs no test.
    if (slot && length > 0 && name[length - 1] != L'/' &&
        archive->OpenEntry(slot->entryNumber, &file, bytesWanted) && file) {
        const wchar_t* lastSlash = ZrStrRChr(name, L'/');
        const int folderLength = lastSlash ? int(lastSlash - name) + 1 : 0;
        wchar_t folder[MAX_PATH];
        if (!extractionFolder[0] ||
            !MemberFolder(folder, sizeof(folder), extractionFolder, name, folderLength))
            folder[0] = 0;
        ZrGixCloneableFile* member = new ZrGixCloneableFile(archive, file, folder);
        member->SetEntry(this, slot->entryNumber, bytesWanted);
        *out = member;
        file->Release();
    }
    Unlock();
    return *out != nullptr;
}

bool ZrArcIndex::OpenByName(const wchar_t* name, IGixFile** out) {
    if (out)
        *out = nullptr;
    const GixArchiveEntry* entry = nullptr;
    const int slot = FindByName(name, &entry);
    // The slot number outlasts the lock released between the two calls, since slots are never
    // removed or reordered.
    return slot >= 0 && entry && OpenSlotFile(uint32_t(slot), out, entry->fileSize);
}

// Takes the archive's own entry number, not a slot number, and gives the plug-in's file without a
// ZrGixCloneableFile around it. out must not be null.
bool ZrArcIndex::OpenEntryStream(uint32_t entryNumber, uint64_t bytesWanted, IGixFile** out) {
    *out = nullptr;
    Lock();
    const bool opened = archive && archive->OpenEntry(entryNumber, out, bytesWanted) && *out;
    Unlock();
    return opened;
}

bool ZrArcIndex::GetInfo(const GixArchiveInfo** out) {
    if (out)
        *out = nullptr;
    Lock();
    // The lock keeps this call from overlapping a fetch on another thread; the record stays the
    // archive's.
    const bool ok = archive && archive->GetInfo(out);
    Unlock();
    return ok;
}
