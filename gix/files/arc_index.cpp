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

uint32_t ZrArcIndex::Hash(const wchar_t* name, int length) {
    uint32_t h = 0;
    for (int i = 0; name && (length < 0 ? name[i] != 0 : i < length); ++i)
        h = h * 37 + ZrCharLower(name[i]);
    return h;
}

ZrArcIndex::ZrArcIndex(IGixUnArc* archive, const wchar_t* folder) : archive(archive) {
    heap = HeapCreate(HEAP_NO_SERIALIZE, 4096, 0);
    InitializeCriticalSection(&lock);
    if (archive)
        archive->AddRef();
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
        uint32_t grown = capacity + CapacityStep;
        if (!slots) {
            // The count an archive claims sizes the table, within reason: a
            // damaged header must not reserve gigabytes.
            const GixArchiveInfo* info = nullptr;
            int32_t claimed = archive && archive->GetInfo(&info) && info ? info->entryCount : 0;
            if (claimed < 1)
                claimed = CapacityStep;
            if (uint32_t(claimed) > LargestFirstCapacity)
                claimed = LargestFirstCapacity;
            grown = uint32_t(claimed) + CapacityStep;
        }
        const SIZE_T bytes = SIZE_T(grown) * sizeof(Slot*);
        void* table = slots ? HeapReAlloc(heap, HEAP_ZERO_MEMORY, slots, bytes)
                            : HeapAlloc(heap, HEAP_ZERO_MEMORY, bytes);
        if (!table)
            return nullptr;
        slots = static_cast<Slot**>(table);
        capacity = grown;
    }
    Slot* slot = static_cast<Slot*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(Slot)));
    if (!slot)
        return nullptr;
    slot->entryNumber = entryNumber;
    slot->hash = hash;
    slot->entry = synthetic ? &synthetic->entry : entry;
    slot->synthetic = synthetic;
    slots[count++] = slot;
    return slot;
}

ZrArcIndex::Synthetic* ZrArcIndex::MakeSynthetic(const wchar_t* name, int length, uint64_t size) {
    if (!heap)
        return nullptr;
    Synthetic* record = static_cast<Synthetic*>(HeapAlloc(
        heap, HEAP_ZERO_MEMORY, sizeof(Synthetic) + SIZE_T(length + 1) * sizeof(wchar_t)));
    if (!record)
        return nullptr;
    wmemcpy(record->name, name, length);
    record->name[length] = 0;
    record->entry.size = sizeof(GixArchiveEntry);
    record->entry.path = record->name;
    record->entry.text = emptyText;
    record->entry.fileSize = size;
    return record;
}

ZrArcIndex::Slot* ZrArcIndex::FindFolder(const wchar_t* prefix, int length, uint32_t hash) {
    for (Slot* slot = folderChain; slot; slot = slot->synthetic->nextFolder) {
        const wchar_t* name = slot->synthetic->name;
        if (slot->hash == hash && ZrStrLen(name) == length && ZrStrNCmpI(name, prefix, length) == 0)
            return slot;
    }
    return nullptr;
}

bool ZrArcIndex::Fetch(Slot** out) {
    if (finished || !archive)
        return false;
    uint32_t a = count ? slots[count - 1]->entryNumber + 1 : 0;
    Slot* first = nullptr;
    for (;; ++a) {
        const GixArchiveEntry* entry = nullptr;
        if (!archive->GetEntry(a, &entry) || !entry)
            break;
        const wchar_t* name = entry->path;
        if (!name || !*name)
            continue;
        if (name[0] == L'.')
            break;
        bool refused = false;
        for (const wchar_t* c = name; *c && !refused; ++c)
            refused = ZrStrChr(L"\"*:<>?|", *c) != nullptr;
        if (refused) {
            finished = 1;
            break;
        }
        // Folder parts, left to right.
        bool isFolder = false;
        bool stop = false;
        for (int k = 0; name[k] && !stop; ++k) {
            if (name[k] != L'/')
                continue;
            const int prefixLength = k + 1;
            if (prefixLength >= MAX_PATH || name[k + 1] == L'.') {
                stop = true;
                break;
            }
            const uint32_t hash = Hash(name, prefixLength);
            if (!FindFolder(name, prefixLength, hash)) {
                Synthetic* record = MakeSynthetic(name, prefixLength, 0);
                Slot* slot = record ? Append(a, hash, nullptr, record) : nullptr;
                if (!slot) {
                    stop = true;
                    break;
                }
                if (lastFolder)
                    lastFolder->synthetic->nextFolder = slot;
                else
                    folderChain = slot;
                lastFolder = slot;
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
        if (isFolder) {
            if (first)
                break;
            continue;
        }
        const uint32_t hash = Hash(name);
        bool duplicate = false;
        for (uint32_t s = 0; s < count && !duplicate; ++s)
            duplicate = slots[s]->hash == hash && ZrStrCmpI(SlotName(slots[s]), name) == 0;
        if (duplicate)
            continue;
        if (ZrIsArchivePath(ZrGetExt(ZrGetMemberName(name)))) {
            // The nested archive: the slot that nodes and folders descend
            // through, named by the member and '>'.
            const int length = ZrStrLen(name);
            Synthetic* record = MakeSynthetic(name, length + 1, entry->fileSize);
            if (record) {
                record->name[length] = L'>';
                Slot* slot = Append(a, Hash(record->name), nullptr, record);
                if (slot && !first)
                    first = slot;
            }
        }
        Slot* slot = Append(a, hash, entry, nullptr);
        if (slot && !first)
            first = slot;
        break;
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
    const uint32_t hash = Hash(name);
    Lock();
    int found = -1;
    for (uint32_t s = 0;; ++s) {
        Slot* slot = nullptr;
        if (!GetSlot(s, &slot) || !slot)
            break;
        if (slot->hash == hash && ZrStrCmpI(SlotName(slot), name) == 0) {
            found = int(s);
            if (out)
                *out = slot->entry;
            break;
        }
    }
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
    return slot >= 0 && entry && OpenSlotFile(uint32_t(slot), out, entry->fileSize);
}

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
    const bool ok = archive && archive->GetInfo(out);
    Unlock();
    return ok;
}
