/*
 * Lets one process use files and folders that live in another. A server holds the real object and
 * answers commands from a shared channel in Dispatch, while the clients offer the same interfaces
 * on the other side and turn calls into commands. Opening a folder entry creates a further server
 * with its own channel, whose name travels back in the transfer buffer. File objects cloned from
 * each other share one client, with its lock and its window of fetched bytes, but each has its own
 * position. Larger reads go through a side mapping, which a keeper can hold for reuse by the next
 * file.
 */
#include "gix/remote/remote_file.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "base/text/zr_string.h"

namespace {

// GetBuffer's limit: larger files are not read into memory.
constexpr uint64_t WholeFileLimit = 134217727;

}  // namespace

// Returns the bytes the name needs with its terminator, whether or not it fits, and 0 for a field
// that is rejected. For "abc" that is 8; a buffer of 6 bytes is left empty and the caller can
// retry with 8.
uint32_t ZrCopyPeerName(const unsigned char* field, wchar_t* buffer, uint32_t bytes) {
    if (buffer && bytes >= 2)
        buffer[0] = 0;
    // Measuring and copying both use this private copy, so the other process cannot change the
    // length in between.
    wchar_t name[ZrFilePathBytes / 2];
    if (!ZrCopyPeerText(name, sizeof(name), reinterpret_cast<const wchar_t*>(field),
                        ZrFilePathBytes))
        return 0;
    const uint32_t needed = static_cast<uint32_t>((wcslen(name) + 1) * sizeof(wchar_t));
    if (buffer && needed <= bytes)
        memcpy(buffer, name, needed);
    return needed;
}

// ---------------------------------------------------------------------------

ZrFileBulkKeeper::~ZrFileBulkKeeper() {
    Close(&kept);
}

// Lends the kept mapping to one borrower at a time. A null name accepts whatever is kept;
// otherwise the names must match. The borrower gets the same handle and view as the keeper, so it
// must hand them back through TakeBack and not close them.
bool ZrFileBulkKeeper::Lend(const wchar_t* name, Mapping* out) {
    AcquireSRWLockExclusive(&lock);
    const bool lends = !lent && kept.view && (!name || wcscmp(name, kept.name) == 0);
    if (lends) {
        lent = true;
        *out = kept;
    }
    ReleaseSRWLockExclusive(&lock);
    return lends;
}

void ZrFileBulkKeeper::TakeBack(Mapping* mapping) {
    // Without a view there is nothing worth keeping, but a handle may still be open.
    if (!mapping->view) {
        Close(mapping);
        return;
    }
    Mapping closed;
    AcquireSRWLockExclusive(&lock);
    // The view address identifies the mapping on loan, since two mapped views cannot share an
    // address in one process.
    if (lent && mapping->view == kept.view) {
        lent = false;
    } else if (lent) {
        // The slot is taken by the mapping still on loan, so this other one is closed.
        closed = *mapping;
    } else {
        // With nothing on loan, the newcomer takes the slot and the mapping kept before is closed.
        closed = kept;
        kept = *mapping;
    }
    ReleaseSRWLockExclusive(&lock);
    *mapping = Mapping();
    // Closing waits until the lock is released, so other threads are not held up by the system
    // calls.
    Close(&closed);
}

// Resets the record afterwards, so closing an empty or already closed mapping does nothing.
void ZrFileBulkKeeper::Close(Mapping* mapping) {
    if (mapping->view)
        UnmapViewOfFile(mapping->view);
    if (mapping->handle)
        CloseHandle(mapping->handle);
    *mapping = Mapping();
}

// ---------------------------------------------------------------------------

ZrRemoteFileServer::ZrRemoteFileServer()
    : ZrRemoteServerBase(ZrChannelDataFile, ZrChannelKindFile) {}

bool ZrRemoteFileServer::OpenBulk() {
    // Once opened, the mapping serves this server until its end; a name sent with later requests
    // is not looked at.
    if (bulk.view)
        return true;
    wchar_t name[ZrChannelNameLetters + 1];
    if (!ZrCopyPeerChannelName(name, data + ZrFileTransferAt))
        return false;
    // The name stays the object this process saw under it while a handle on
    // it is open, so a kept mapping of that name is the other side's.
    if (bulkKeeper && bulkKeeper->Lend(name, &bulk))
        return true;
    // This side needs write access because it fills the mapping; the client created it and maps
    // its own view for reading.
    bulk.handle = OpenFileMappingW(FILE_MAP_WRITE, FALSE, name);
    if (bulk.handle)
        bulk.view = static_cast<unsigned char*>(
            MapViewOfFile(bulk.handle, FILE_MAP_WRITE, 0, 0, ZrFileBulkBytes));
    if (!bulk.view) {
        ZrFileBulkKeeper::Close(&bulk);
        return false;
    }
    // The name is kept with the mapping so that the keeper can find it when a later server asks
    // for it.
    wcscpy(bulk.name, name);
    return true;
}

ZrRemoteFileServer::~ZrRemoteFileServer() {
    if (bulkKeeper)
        bulkKeeper->TakeBack(&bulk);
    else
        ZrFileBulkKeeper::Close(&bulk);
    // Gives back the place that ServeOpened counted for this server, also when Serve failed there.
    if (counted)
        --*opened;
    if (file)
        file->Release();
    if (folder)
        folder->Release();
}

bool ZrRemoteFileServer::Serve(IGixFile* served, IGixFolder* servedFolder, const wchar_t* name,
                               DWORD serving, DWORD requestingProcess, bool create) {
    // Exactly one of file and folder must be given; both or neither is refused.
    if ((served != nullptr) == (servedFolder != nullptr))
        return false;
    // References are taken after the channel opens, so a failure here leaves the caller's objects
    // untouched.
    if (!Open(name, serving, requestingProcess, create))
        return false;
    wchar_t* nameField = reinterpret_cast<wchar_t*>(data + ZrFileNameAt);
    if (served) {
        file = served;
        file->AddRef();
        // The size is stored once. The client's GetSize reads this field, so later growth of the
        // file does not show there.
        const int64_t size = file->GetSize();
        memcpy(data + ZrFileSizeAt, &size, sizeof(size));
        // A name too long for the field is dropped entirely, not cut.
        if (file->GetFileName(nameField, ZrFilePathBytes) > ZrFilePathBytes)
            nameField[0] = 0;
    } else {
        folder = servedFolder;
        folder->AddRef();
        if (folder->GetName(nameField, ZrFilePathBytes) > ZrFilePathBytes)
            nameField[0] = 0;
    }
    nameField[ZrFilePathBytes / 2 - 1] = 0;
    // Starting comes last, so that the object and the fields are in place before requests are
    // handled.
    Start(true);
    return true;
}

// Dispatch must set its answer before calling this: on failure the answer is replaced by 0, on
// success it is left as it was.
void ZrRemoteFileServer::ServeOpened(IGixFile* openedFile, IGixFolder* openedFolder) {
    wchar_t* transfer = reinterpret_cast<wchar_t*>(data + ZrFileTransferAt);
    wchar_t name[ZrChannelNameLetters + 1];
    ZrMakeChannelName(name, sizeof(name));
    // Each open object costs a thread and a mapping here until the other
    // side closes it: a runner that never closes is stopped at the limit.
    if (opened->fetch_add(1) >= static_cast<int>(ZrServedOpenLimit)) {
        --*opened;
        transfer[0] = 0;
        header->argument3 = 0;
        return;
    }
    ZrRemoteFileServer* server = new ZrRemoteFileServer;
    // The counter is shared with the new server, so objects opened through nested folders count
    // towards the same limit.
    server->opened = opened;
    server->counted = true;
    // The new server belongs to its serving thread alone; it ends when the
    // other side closes its channel.
    if (server->Serve(openedFile, openedFolder, name, servingId, requestingId, true)) {
        // Clears what the transfer buffer held before, so nothing of it follows the channel name.
        memset(transfer, 0, ZrChannelNameBytes);
        ZrStrCpy(transfer, name, ZrChannelNameBytes);
    } else {
        transfer[0] = 0;
        header->argument3 = 0;
    }
    server->Release();
}

void ZrRemoteFileServer::Dispatch() {
    // The command and its arguments are read once into locals, because the other process can
    // change the shared header between a check and its use.
    const int32_t command = header->command;
    const uint64_t argument1 = header->argument1;
    const uint64_t argument2 = header->argument2;
    unsigned char* transfer = data + ZrFileTransferAt;
    switch (command) {
    case ZrFileRead:
        // A size beyond the transfer buffer gets the answer 0 and no read.
        header->argument3 = file && argument1 <= ZrFileBlockBytes
                                ? file->Read(transfer, static_cast<uint32_t>(argument1))
                                : 0;
        break;
    // FetchBlock presets the answer to -1, which keeps "not possible" apart from 0, the end of the
    // file.
    case ZrFileReadBulk:
        // A size past the side mapping or a mapping that cannot be opened
        // leaves the preset answer, which sends the other side back to blocks.
        if (file && argument1 <= ZrFileBulkBytes && OpenBulk())
            header->argument3 = file->Read(bulk.view, static_cast<uint32_t>(argument1));
        break;
    case ZrFileSeek: {
        if (!file) {
            header->argument3 = static_cast<uint64_t>(-1);
            break;
        }
        int64_t reached =
            file->Seek(static_cast<int64_t>(argument1), static_cast<uint32_t>(argument2));
        // The seek fell short of the target, which is measured from the file's start.
        if (reached != -1 && static_cast<uint64_t>(reached) < argument1) {
            // A file that can only partly seek is moved on by reading.
            unsigned char* scratch = static_cast<unsigned char*>(malloc(ZrFileBlockBytes));
            // If the target is 10500 and the seek reached 10000, the remaining 500 bytes are read
            // and thrown away, in pieces of at most ZrFileBlockBytes. A short read means the file
            // ends before the target, and the answer becomes -1.
            while (scratch && reached != -1 && static_cast<uint64_t>(reached) < argument1) {
                const uint64_t left = argument1 - static_cast<uint64_t>(reached);
                const uint32_t piece =
                    left < ZrFileBlockBytes ? static_cast<uint32_t>(left) : ZrFileBlockBytes;
                const uint32_t got = file->Read(scratch, piece);
                reached = got == piece ? reached + got : -1;
            }
            if (!scratch)
                reached = -1;
            free(scratch);
        }
        header->argument3 = static_cast<uint64_t>(reached);
        break;
    }
    case ZrFileRealPathW: {
        wchar_t* field = reinterpret_cast<wchar_t*>(data + ZrFileRealWAt);
        // Emptied first, so an older path cannot be taken for the answer if no path comes back.
        field[0] = 0;
        const wchar_t* path = nullptr;
        const uint32_t result = file ? file->GetRealFileW(&path) : 0;
        if (path)
            ZrStrCpy(field, path, ZrFilePathBytes);
        // The 32-bit result is widened with its sign: 0xFFFFFFFF becomes -1 in 64 bits, and the
        // client's cast to 32 bits restores the original value.
        header->argument3 =
            static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(result)));
        break;
    }
    case ZrFileRealPathA: {
        char* field = reinterpret_cast<char*>(data + ZrFileRealAAt);
        field[0] = 0;
        const char* path = nullptr;
        const uint32_t result = file ? file->GetRealFileA(&path) : 0;
        if (path)
            ZrStrCpyA(field, path, ZrFilePathBytes);
        header->argument3 =
            static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(result)));
        break;
    }
    case ZrFileNothing: header->argument3 = 0; break;
    // The first argument is the entry's index and the second the depth; the text is written
    // straight into the transfer buffer.
    case ZrFolderEnum:
        header->argument3 =
            folder ? folder->EnumEntries(static_cast<uint32_t>(argument1),
                                         reinterpret_cast<wchar_t*>(transfer), ZrFileBlockBytes,
                                         static_cast<uint32_t>(argument2))
                   : 0;
        break;
    case ZrFolderOpenFile:
    case ZrFolderOpenFolder: {
        wchar_t* text = reinterpret_cast<wchar_t*>(transfer);
        // The name is moved out of the transfer buffer because ServeOpened puts the new channel's
        // name in the same place.
        wchar_t* name = static_cast<wchar_t*>(malloc(ZrFileBlockBytes));
        header->argument3 = 0;
        if (!name)
            break;
        const bool named = folder && ZrCopyPeerText(name, ZrFileBlockBytes, text, ZrFileBlockBytes);
        // Removes the requested name, so that the client cannot read it back as a channel name if
        // the open fails.
        text[0] = 0;
        if (named && command == ZrFolderOpenFile) {
            // This local hides the member of the same name, the counter that ServeOpened uses.
            IGixFile* opened = nullptr;
            const uint32_t result = folder->OpenFile(name, &opened);
            header->argument3 =
                static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(result)));
            if (opened) {
                ServeOpened(opened, nullptr);
                // The new server has taken its own reference, so this one can go.
                opened->Release();
            }
        } else if (named) {
            IGixFolder* opened = nullptr;
            const uint32_t result = folder->OpenFolder(name, &opened);
            header->argument3 =
                static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(result)));
            if (opened) {
                ServeOpened(nullptr, opened);
                opened->Release();
            }
        }
        free(name);
        break;
    }
    // An unknown command leaves the answer the caller had preset.
    default: break;
    }
}

// ---------------------------------------------------------------------------

ZrRemoteFileClient::ZrRemoteFileClient()
    : ZrRemoteClientBase(ZrChannelDataFile, ZrChannelKindFile) {
    InitializeCriticalSection(&lock);
}

// Frees the whole-file buffer too, so pointers from GetBuffer are valid as long as some file
// object keeps the client alive.
ZrRemoteFileClient::~ZrRemoteFileClient() {
    GiveBackBulk();
    free(wholeFile);
    DeleteCriticalSection(&lock);
}

// Leaves the bulk record empty, after which FetchBlock uses plain blocks: it does not try for a
// side mapping twice.
void ZrRemoteFileClient::GiveBackBulk() {
    if (bulkKeeper)
        bulkKeeper->TakeBack(&bulk);
    else
        ZrFileBulkKeeper::Close(&bulk);
}

wchar_t* ZrRemoteFileClient::GetDescription(wchar_t* buffer, int bytes) {
    ZrStrCpy(buffer, L"RemoteFileServer", bytes);
    return buffer;
}

bool ZrRemoteFileClient::Attach(IGixFile** out, const wchar_t* name, DWORD serving,
                                DWORD requestingProcess, std::shared_ptr<ZrFileBulkKeeper> keeper) {
    if (!out)
        return false;
    *out = nullptr;
    ZrRemoteFileClient* client = new ZrRemoteFileClient;
    client->bulkKeeper = std::move(keeper);
    if (!client->OpenChannel(name, serving, requestingProcess, false)) {
        client->Release();
        return false;
    }
    *out = new ZrGixRemoteFile(client);
    // The file object holds its own reference by now, so the client lives exactly as long as the
    // files that use it.
    client->Release();
    return true;
}

// The end itself counts as inside: a window at 1000 with 500 bytes covers positions 1000 to 1500,
// and a read at 1500 simply fetches the next block. A start of -1 means the served file's place is
// unknown.
bool ZrRemoteFileClient::InWindow(int64_t position) const {
    // The served file stands at the window's end, so a position there needs no seek.
    return windowStart >= 0 && position >= windowStart &&
           position <= windowStart + static_cast<int64_t>(windowLength);
}

int64_t ZrRemoteFileClient::SeekTo(int64_t target) {
    if (InWindow(target))
        return target;
    // The window is given up before the call, so a failed seek cannot leave bytes that no longer
    // match the served file's position.
    windowLength = 0;
    windowStart = -1;
    if (dead || !Call(ZrFileSeek, static_cast<uint64_t>(target), 0, static_cast<uint64_t>(-1))) {
        dead = true;
        return -1;
    }
    const int64_t reached = static_cast<int64_t>(Answer());
    // Landing anywhere else is a failure, but the channel stays usable and the next read seeks
    // again.
    if (reached != target)
        return -1;
    // The result is an empty window at the target, which ReadAt then fills.
    windowStart = reached;
    return reached;
}

// Fills the window from the served file's current place; ReadAt has already moved windowStart
// there. The flag says that the read continues a previous full block. False means a failed call or
// an answer larger than the request.
bool ZrRemoteFileClient::FetchBlock(bool following) {
    if (!bulkTried) {
        // The side mapping of bulk reads, made once; without it the file
        // comes in blocks through the transfer buffer.
        bulkTried = true;
        if (!bulkKeeper || !bulkKeeper->Lend(nullptr, &bulk)) {
            ZrMakeChannelName(bulk.name, sizeof(bulk.name));
            bulk.handle = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                             ZrFileBulkBytes, bulk.name);
            // For a name already in use, Windows returns a handle to the existing object. That one
            // was not created here, so it is given up. The error code has to be read before
            // another call changes it.
            if (bulk.handle && GetLastError() == ERROR_ALREADY_EXISTS) {
                CloseHandle(bulk.handle);
                bulk.handle = nullptr;
            }
            if (bulk.handle)
                bulk.view = static_cast<unsigned char*>(
                    MapViewOfFile(bulk.handle, FILE_MAP_READ, 0, 0, ZrFileBulkBytes));
            if (!bulk.view)
                ZrFileBulkKeeper::Close(&bulk);
        }
    }
    if (bulk.view) {
        wchar_t* transfer = reinterpret_cast<wchar_t*>(data + ZrFileTransferAt);
        // The server learns the mapping's name from the transfer buffer, so it must be written
        // before the command.
        memcpy(transfer, bulk.name, sizeof(bulk.name));
        // A fetch after a seek may be a single small read, so the full mapping is requested only
        // when reading goes on from a full block.
        const uint32_t asked = following ? ZrFileBulkBytes : ZrFileBulkFirstBytes;
        if (!Call(ZrFileReadBulk, asked, 0, static_cast<uint64_t>(-1)))
            return false;
        const uint64_t got = Answer();
        if (got != static_cast<uint64_t>(-1)) {
            windowData = bulk.view;
            // Remembering the requested size lets ReadAt recognise a shorter window as the end of
            // the file.
            windowBlock = asked;
            windowLength = got <= asked ? static_cast<uint32_t>(got) : 0;
            return got <= asked;
        }
        // A serving side that cannot fill the side mapping: blocks from now on.
        GiveBackBulk();
    }
    if (!Call(ZrFileRead, ZrFileBlockBytes, 0, 0))
        return false;
    const uint64_t got = Answer();
    // Here the window is the transfer buffer itself, so another use of that buffer on this client
    // would change bytes not yet read. The path commands answer in fields of their own.
    windowData = data + ZrFileTransferAt;
    windowBlock = ZrFileBlockBytes;
    windowLength = got <= ZrFileBlockBytes ? static_cast<uint32_t>(got) : 0;
    return got <= ZrFileBlockBytes;
}

// Reads at the caller's position and advances it by the bytes copied. The client's lock must be
// held. A dead channel or a failed seek sets the position to -1, so that later reads fail too
// until a seek succeeds.
uint32_t ZrRemoteFileClient::ReadAt(int64_t* position, void* buffer, uint32_t n) {
    // Reads inside the window cost no kernel call: a channel is known dead
    // from a failed call or an abort.
    if (*position < 0 || dead) {
        *position = -1;
        return 0;
    }
    if (SeekTo(*position) < 0) {
        *position = -1;
        return 0;
    }
    unsigned char* out = static_cast<unsigned char*>(buffer);
    uint32_t copied = 0;
    // Can equal windowLength when the position is at the window's end; then nothing is copied here
    // and the loop fetches.
    uint32_t offset = static_cast<uint32_t>(*position - windowStart);
    if (offset < windowLength) {
        const uint32_t take = windowLength - offset < n ? windowLength - offset : n;
        memcpy(out, windowData + offset, take);
        copied = take;
        offset += take;
    }
    while (copied < n) {
        if (offset < windowLength)
            break;
        if (windowLength != 0 && windowLength != windowBlock)
            break;  // the last block was short: the end of the file
        // Must be worked out before the length is cleared below.
        const bool following = windowLength != 0;
        // Moves the start to where the served file now stands: a full window of 4096 bytes at 8192
        // gives 12288.
        windowStart += windowLength;
        windowLength = 0;
        if (!FetchBlock(following)) {
            // A failed call, or more than was asked for (a broken peer):
            // nothing of it is used.
            if (!IsOpen() || !IsAlive())
                dead = true;
            // The served file's place is no longer known, so the next read has to seek first.
            // Bytes copied before the failure are still returned.
            windowLength = 0;
            windowStart = -1;
            break;
        }
        const uint32_t take = windowLength < n - copied ? windowLength : n - copied;
        memcpy(out + copied, windowData, take);
        copied += take;
        offset = take;
        // A block shorter than requested ends the file, which saves a further call that would
        // return nothing.
        if (windowLength != windowBlock)
            break;
    }
    *position += copied;
    return copied;
}

// ---------------------------------------------------------------------------

ZrGixRemoteFile::ZrGixRemoteFile(ZrRemoteFileClient* owner) : client(owner) {
    client->AddRefChannel();
}

ZrGixRemoteFile::~ZrGixRemoteFile() {
    client->Release();
}

uint32_t ZrGixRemoteFile::Read(void* buffer, uint32_t bytes) {
    if (!buffer || !bytes)
        return 0;
    // Clones share the channel and the window, so a whole read has to finish before another file
    // object may move them.
    EnterCriticalSection(&client->lock);
    const uint32_t got = client->ReadAt(&position, buffer, bytes);
    LeaveCriticalSection(&client->lock);
    return got;
}

// A bad origin, an unknown size or an overflow returns -1 and leaves the position alone. If the
// served file cannot reach the target, the position itself becomes -1.
int64_t ZrGixRemoteFile::Seek(int64_t offset, uint32_t origin) {
    int64_t base = 0;
    if (origin == GixSeekEnd)
        base = GetSize();
    else if (origin == GixSeekCurrent)
        base = position;
    else if (origin != GixSeekBegin)
        return -1;
    if (base < 0)
        return -1;
    // Only a positive offset can overflow, since the base is not negative here.
    if ((offset > 0 && base > INT64_MAX - offset))
        return -1;
    const int64_t target = base + offset;
    if (target < 0)
        return -1;
    EnterCriticalSection(&client->lock);
    position = client->SeekTo(target);
    LeaveCriticalSection(&client->lock);
    return position;
}

// Reads the field that Serve filled when the channel was made; no command is sent.
int64_t ZrGixRemoteFile::GetSize() {
    if (!client->IsAlive())
        return -1;
    int64_t size;
    memcpy(&size, client->Data() + ZrFileSizeAt, sizeof(size));
    // A size below zero (other than -1, "unknown") is no size.
    return size < 0 ? -1 : size;
}

// The clone shares this file's client but does not take over its position.
uint32_t ZrGixRemoteFile::Clone(IGixFile** out) {
    if (!out)
        return 0;
    *out = new ZrGixRemoteFile(client);
    return 1;
}

uint32_t ZrGixRemoteFile::GetFileName(wchar_t* buffer, uint32_t bytes) {
    if (buffer && bytes >= 2)
        buffer[0] = 0;
    if (!client->IsAlive())
        return 0;
    return ZrCopyPeerName(client->Data() + ZrFileNameAt, buffer, bytes);
}

uint32_t ZrGixRemoteFile::GetRealFileW(const wchar_t** path) {
    if (!path)
        return 0;
    *path = nullptr;
    EnterCriticalSection(&client->lock);
    uint32_t result = 0;
    // A path once received is kept and no further call is made; an empty one is asked for again.
    // The pointer handed out belongs to the client, not to the caller.
    if (client->realPath[0]) {
        result = 1;
    } else if (client->Call(ZrFileRealPathW, 0, 0, static_cast<uint64_t>(-1))) {
        result = static_cast<uint32_t>(client->Answer());
        ZrCopyPeerText(client->realPath, sizeof(client->realPath),
                       reinterpret_cast<const wchar_t*>(client->Data() + ZrFileRealWAt),
                       ZrFilePathBytes);
    }
    if (result)
        *path = client->realPath;
    LeaveCriticalSection(&client->lock);
    return result;
}

uint32_t ZrGixRemoteFile::GetRealFileA(const char** path) {
    if (!path)
        return 0;
    *path = nullptr;
    EnterCriticalSection(&client->lock);
    uint32_t result = 0;
    // The ANSI path has a cache of its own, separate from the wide one.
    if (client->realPathA[0]) {
        result = 1;
    } else if (client->Call(ZrFileRealPathA, 0, 0, static_cast<uint64_t>(-1))) {
        result = static_cast<uint32_t>(client->Answer());
        // One copy of the field, checked in private memory: the runner may
        // change the field at any time. A field without its terminator gives
        // an empty path.
        char copy[ZrFilePathBytes];
        memcpy(copy, client->Data() + ZrFileRealAAt, sizeof(copy));
        if (memchr(copy, 0, sizeof(copy)))
            memcpy(client->realPathA, copy, sizeof(copy));
        else
            client->realPathA[0] = 0;
    }
    if (result)
        *path = client->realPathA;
    LeaveCriticalSection(&client->lock);
    return result;
}

uint32_t ZrGixRemoteFile::GetBuffer(const void** out, uint64_t* size) {
    if (out)
        *out = nullptr;
    if (size)
        *size = 0;
    if (!out || !size)
        return 0;
    EnterCriticalSection(&client->lock);
    if (!client->wholeFile && client->IsAlive()) {
        int64_t total;
        memcpy(&total, client->Data() + ZrFileSizeAt, sizeof(total));
        // An unknown size (-1) and an empty file are refused, as is one of 134217728 bytes, the
        // first size past the limit.
        if (total > 0 && static_cast<uint64_t>(total) <= WholeFileLimit) {
            unsigned char* buffer = static_cast<unsigned char*>(malloc(static_cast<size_t>(total)));
            if (buffer) {
                // A position of its own leaves this file's position where it was, although the
                // shared window moves.
                int64_t at = 0;
                uint64_t length = 0;
                while (length < static_cast<uint64_t>(total)) {
                    const uint64_t left = static_cast<uint64_t>(total) - length;
                    const uint32_t want =
                        left < ZrFileBlockBytes ? static_cast<uint32_t>(left) : ZrFileBlockBytes;
                    const uint32_t got = client->ReadAt(&at, buffer + length, want);
                    length += got;
                    // A short read ends the loop, and what has arrived is kept: 600 bytes of an
                    // announced 1000 give a size of 600, also on later calls.
                    if (got != want)
                        break;
                }
                if (length) {
                    client->wholeFile = buffer;
                    client->wholeLength = length;
                } else {
                    // With nothing kept, a later call tries again.
                    free(buffer);
                }
            }
        }
    }
    // Depends on the kept buffer alone, so a file read earlier is still available after the
    // channel has ended.
    const uint32_t result = client->wholeLength ? 1 : 0;
    if (result) {
        *out = client->wholeFile;
        *size = client->wholeLength;
    }
    LeaveCriticalSection(&client->lock);
    return result;
}

// Does not take the lock, so it need not wait for a read in progress on another thread. The dead
// flag belongs to the client, so every clone stops reading.
uint32_t ZrGixRemoteFile::Abort() {
    if (!client->IsAlive())
        return 0;
    client->dead = true;
    client->SignalExit();
    return 1;
}

// ---------------------------------------------------------------------------

ZrRemoteFolderClient::ZrRemoteFolderClient()
    : ZrRemoteClientBase(ZrChannelDataFile, ZrChannelKindFile) {
    InitializeCriticalSection(&lock);
}

ZrRemoteFolderClient::~ZrRemoteFolderClient() {
    DeleteCriticalSection(&lock);
}

wchar_t* ZrRemoteFolderClient::GetDescription(wchar_t* buffer, int bytes) {
    ZrStrCpy(buffer, L"RemoteFolderServer", bytes);
    return buffer;
}

// Opens a channel that the serving side has already created, hence the final false.
bool ZrRemoteFolderClient::Attach(const wchar_t* name, DWORD serving, DWORD requestingProcess) {
    return OpenChannel(name, serving, requestingProcess, false);
}

HRESULT ZrRemoteFolderClient::QueryInterface(const GUID* iid, void** out) {
    if (!out)
        return GixInvalidArg;
    // Both identifiers give the same pointer, so that callers can compare identities. A null
    // identifier is answered as an unknown interface.
    if (iid && (GixIsEqualId(*iid, IID_IGixFolder) || GixIsEqualId(*iid, IID_IGixUnknown))) {
        *out = static_cast<IGixFolder*>(this);
        AddRef();
        return GixOk;
    }
    *out = nullptr;
    return GixNoInterface;
}

// Interface references and channel references share the base class's one count.
uint32_t ZrRemoteFolderClient::AddRef() {
    return static_cast<uint32_t>(++refCount);
}

uint32_t ZrRemoteFolderClient::Release() {
    return static_cast<uint32_t>(ZrRemoteClientBase::Release());
}

uint32_t ZrRemoteFolderClient::GetName(wchar_t* buffer, uint32_t bytes) {
    if (buffer && bytes >= 2)
        buffer[0] = 0;
    if (!IsAlive())
        return 0;
    return ZrCopyPeerName(data + ZrFileNameAt, buffer, bytes);
}

// Returns the bytes the entry needs with its terminator, or 0 when there is none or the call
// fails. An entry that does not fit leaves the buffer empty, and the caller can retry with the
// returned size.
uint32_t ZrRemoteFolderClient::EnumEntries(uint32_t index, wchar_t* buffer, uint32_t bytes,
                                           uint32_t depth) {
    if (buffer && bytes >= 2)
        buffer[0] = 0;
    EnterCriticalSection(&lock);
    uint32_t result = 0;
    if (Call(ZrFolderEnum, index, depth, 0) && Answer() != 0) {
        // The text is copied out under the lock, since the next command would overwrite the
        // transfer buffer.
        const wchar_t* text = reinterpret_cast<const wchar_t*>(data + ZrFileTransferAt);
        wchar_t* entry = static_cast<wchar_t*>(malloc(ZrFileBlockBytes));
        if (entry && ZrCopyPeerText(entry, ZrFileBlockBytes, text, ZrFileBlockBytes)) {
            const uint32_t needed = static_cast<uint32_t>((wcslen(entry) + 1) * sizeof(wchar_t));
            if (buffer && needed <= bytes)
                memcpy(buffer, entry, needed);
            result = needed;
        }
        free(entry);
    }
    LeaveCriticalSection(&lock);
    return result;
}

// The caller must hold the lock throughout, because the request and the channel name in the answer
// use the same transfer buffer.
bool ZrRemoteFolderClient::SendName(int32_t command, const wchar_t* name, wchar_t* channel) {
    channel[0] = 0;
    if (!name || (wcslen(name) + 1) * sizeof(wchar_t) > ZrFileBlockBytes || !data)
        return false;
    wchar_t* transfer = reinterpret_cast<wchar_t*>(data + ZrFileTransferAt);
    ZrStrCpy(transfer, name, ZrFileBlockBytes);
    if (!Call(command, 0, 0, 0) || Answer() == 0)
        return false;
    // The other process wrote this text, so it must have the form of a channel name before it is
    // used to open anything.
    return ZrCopyPeerText(channel, ZrChannelNameBytes, transfer, ZrChannelNameBytes) &&
           ZrIsChannelName(channel);
}

uint32_t ZrRemoteFolderClient::OpenFile(const wchar_t* name, IGixFile** out) {
    if (!out)
        return 0;
    *out = nullptr;
    wchar_t channel[ZrChannelNameBytes / 2];
    EnterCriticalSection(&lock);
    const bool served = SendName(ZrFolderOpenFile, name, channel);
    // The channel name is now in a local, and the new file uses its own channel, so the folder
    // need not stay locked while attaching.
    LeaveCriticalSection(&lock);
    if (!served)
        return 0;
    return ZrRemoteFileClient::Attach(out, channel, servingId, requestingId) ? 1 : 0;
}

uint32_t ZrRemoteFolderClient::OpenFolder(const wchar_t* name, IGixFolder** out) {
    if (!out)
        return 0;
    *out = nullptr;
    wchar_t channel[ZrChannelNameBytes / 2];
    EnterCriticalSection(&lock);
    const bool served = SendName(ZrFolderOpenFolder, name, channel);
    LeaveCriticalSection(&lock);
    if (!served)
        return 0;
    ZrRemoteFolderClient* opened = new ZrRemoteFolderClient;
    if (!opened->Attach(channel, servingId, requestingId)) {
        // Drops the sole reference, which ends the unused client. On success that reference passes
        // to the caller instead.
        opened->Release();
        return 0;
    }
    *out = opened;
    return 1;
}
