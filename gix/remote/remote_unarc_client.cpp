/*
 * Brings an archive's information, entries and opened members from the runner into this process.
 * Open has to succeed first, because it creates the private heap on which GetEntry keeps its
 * records. The methods that use the shared kind area hold the lock from filling or clearing its
 * fields, through Call, until the reply is copied out, since the next command reuses the same
 * bytes. Records handed out stay valid until DropEntries, which runs on a successful Open, on
 * ResetKind and on destruction.
 */
#include "gix/remote/remote_unarc_client.h"

#include <cstring>
#include <cwchar>

#include "base/text/zr_string.h"
#include "gix/files/arc_index.h"
#include "gix/remote/remote_file.h"

ZrRemoteUnArcClient::ZrRemoteUnArcClient()
    : ZrRemoteKindClient(ZrKindAreaUnArc, L"RemoteUnArcServer") {}

ZrRemoteUnArcClient::~ZrRemoteUnArcClient() {
    DropEntries();
}

void ZrRemoteUnArcClient::DropEntries() {
    // The heap holds the array and every entry: one destruction frees all.
    if (heap)
        HeapDestroy(heap);
    // The other methods test these cleared members: a null heap stops GetEntry from fetching, and
    // an info.size of 0 makes GetInfo report that there is none.
    heap = nullptr;
    memset(&info, 0, sizeof(info));
    entries = nullptr;
    entryCount = 0;
    entryCapacity = 0;
}

void ZrRemoteUnArcClient::ResetKind() {
    DropEntries();
}

bool ZrRemoteUnArcClient::Load(ZrGixModuleInfo* moduleInfo, const wchar_t* path, uint32_t bitness,
                               IGixUnkProvider* provider) {
    return LoadWithInfo(L"unarc", moduleInfo, path, bitness, provider);
}

bool ZrRemoteUnArcClient::Open(IGixFile* file, IGixFolder* folder, const wchar_t* tempFolder) {
    if (!data || !file || !tempFolder || !ServeFileAndFolder(file, folder))
        return false;
    Lock();
    ZrStrCpy(reinterpret_cast<wchar_t*>(KindArea() + ZrUnArcFolderAt), tempFolder,
             ZrModulePathBytes);
    // The command has to get through and the answer has to be non-zero. If either fails, the
    // entries of an earlier archive stay as they were.
    const bool opened = Call(ZrUnArcOpen, 0, 0, 0) && Answer() != 0;
    if (opened) {
        DropEntries();
        // Used by one thread at a time: no serialisation.
        heap = HeapCreate(HEAP_NO_SERIALIZE, 8192, 0);
        memcpy(&info, KindArea() + ZrUnArcInfoAt, sizeof(info));
    }
    Unlock();
    // Without the heap GetEntry could keep nothing, so a failed HeapCreate fails the whole Open.
    return opened && heap;
}

uint32_t ZrRemoteUnArcClient::GetInfo(const GixArchiveInfo** out) {
    if (!out)
        return 0;
    if (info.size == 0) {
        *out = nullptr;
        return 0;
    }
    *out = &info;
    return 1;
}

uint32_t ZrRemoteUnArcClient::GetEntry(uint32_t index, const GixArchiveEntry** out) {
    if (!out)
        return 0;
    *out = nullptr;
    if (index < entryCount) {
        *out = entries[index];
        return 1;
    }
    // Never past the index's limit; the count the archive claims is no
    // limit (its members may be more).
    if (index > entryCount || index >= ZrArcIndex::MostEntries || !heap || !data)
        return 0;
    Lock();
    unsigned char* area = KindArea();
    // Both texts are emptied first, so that a reply which leaves one unwritten does not give this
    // entry the text of the one before.
    memset(area + ZrUnArcEntryPathAt, 0, 2);
    memset(area + ZrUnArcEntryTextAt, 0, 2);
    if (!Call(ZrUnArcGetEntry, index, 0, 0) || Answer() == 0) {
        Unlock();
        return 0;
    }
    // Private copies, each text ending inside its field.
    wchar_t path[ZrUnArcEntryPathBytes / 2];
    wchar_t text[ZrUnArcEntryTextBytes / 2];
    unsigned char fields[ZrUnArcEntryFieldBytes];
    uint32_t word;
    const bool whole = ZrCopyPeerText(path, sizeof(path),
                                      reinterpret_cast<const wchar_t*>(area + ZrUnArcEntryPathAt),
                                      ZrUnArcEntryPathBytes) &&
                       ZrCopyPeerText(text, sizeof(text),
                                      reinterpret_cast<const wchar_t*>(area + ZrUnArcEntryTextAt),
                                      ZrUnArcEntryTextBytes);
    memcpy(&word, area + ZrUnArcEntryWordAt, 4);
    memcpy(fields, area + ZrUnArcEntryFieldsAt, sizeof(fields));
    Unlock();
    if (!whole)
        return 0;
    if (entryCount == entryCapacity) {
        // Capacity goes 32, 64, 128: with 32 entries kept, fetching index 32 grows the array to
        // 64. Only the array of pointers may move; the records are separate blocks, so those
        // already handed out keep their addresses. When growing fails, the old array and the count
        // stand, and the same index can be asked for again.
        const uint32_t capacity = entryCapacity ? entryCapacity * 2 : 32;
        void* grown = entries ? HeapReAlloc(heap, 0, entries, capacity * sizeof(*entries))
                              : HeapAlloc(heap, 0, capacity * sizeof(*entries));
        if (!grown)
            return 0;
        entries = static_cast<GixArchiveEntry**>(grown);
        entryCapacity = capacity;
    }
    // Record, path and text share one block, so one allocation either gives the whole entry or
    // nothing. A path of 5 letters takes (5 + 1) * 2 = 12 bytes, and the text starts right behind
    // them.
    const size_t pathBytes = (wcslen(path) + 1) * sizeof(wchar_t);
    const size_t textBytes = (wcslen(text) + 1) * sizeof(wchar_t);
    unsigned char* block = static_cast<unsigned char*>(
        HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(GixArchiveEntry) + pathBytes + textBytes));
    if (!block)
        return 0;
    GixArchiveEntry* entry = reinterpret_cast<GixArchiveEntry*>(block);
    wchar_t* pathCopy = reinterpret_cast<wchar_t*>(block + sizeof(GixArchiveEntry));
    wchar_t* textCopy = reinterpret_cast<wchar_t*>(block + sizeof(GixArchiveEntry) + pathBytes);
    memcpy(pathCopy, path, pathBytes);
    memcpy(textCopy, text, textBytes);
    entry->size = sizeof(GixArchiveEntry);
    entry->unused1 = word;
    entry->path = pathCopy;
    entry->text = textCopy;
    // The record's bytes 24 to 71 travel unchanged, in the record's order.
    memcpy(&entry->unused2, fields, 8);
    memcpy(&entry->fileSize, fields + 8, 8);
    memcpy(entry->reserved1, fields + 16, 8);
    memcpy(&entry->lastWriteTime, fields + 24, 8);
    memcpy(entry->reserved2, fields + 32, 16);
    entries[entryCount++] = entry;
    *out = entry;
    return 1;
}

uint32_t ZrRemoteUnArcClient::OpenEntry(uint32_t index, IGixFile** out, uint64_t bytesWanted) {
    if (!out)
        return 0;
    *out = nullptr;
    if (!data)
        return 0;
    Lock();
    // Clears the name of the member opened before, so that it cannot be taken for the answer to
    // this call.
    memset(KindArea() + ZrUnArcEntryChannelAt, 0, ZrChannelNameBytes);
    wchar_t name[ZrChannelNameLetters + 1];
    const bool served = Call(ZrUnArcOpenEntry, index, bytesWanted, 0) && Answer() != 0 &&
                        ZrCopyPeerChannelName(name, KindArea() + ZrUnArcEntryChannelAt);
    Unlock();
    if (!served)
        return 0;
    // The runner serves the entry, this process reads it.
    return ZrRemoteFileClient::Attach(out, name, servingId, requestingId) ? 1 : 0;
}

uint64_t ZrRemoteUnArcClient::UpdateConfig(void*) {
    return ZrRemoteGixClient::UpdateConfig();
}
