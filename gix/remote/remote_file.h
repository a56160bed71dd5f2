// Files and folders across processes. The side that has an IGixFile or
// IGixFolder serves it with ZrRemoteFileServer; the other side reads the file
// through ZrGixRemoteFile (over a ZrRemoteFileClient, in bulk reads of 1 MiB
// into a side mapping, or blocks of 8192 bytes, with a one-block window) or browses the folder through ZrRemoteFolderClient.
// The player serves a song's file and folder to a runner; a runner serves
// back the files a plug-in produces.
//
// Data area (9760 bytes): i64 size at 0; name at 8, UTF-16 real path at 528
// and ANSI real path at 1048 (520 bytes each); transfer buffer at 1568 (8192).
#pragma once

#include <atomic>
#include <memory>

#include "gix/abi/gix_file.h"
#include "gix/abi/gix_folder.h"
#include "gix/abi/gix_unknown_impl.h"
#include "gix/remote/remote_channel.h"

enum : int32_t {
    ZrFileRead = 0,
    ZrFileSeek = 1,
    ZrFileRealPathW = 2,
    ZrFileRealPathA = 3,
    ZrFileNothing = 4,
    ZrFolderEnum = 5,
    ZrFolderOpenFile = 6,
    ZrFolderOpenFolder = 7,
    // Reads argument 1 bytes (at most ZrFileBulkBytes) into the requesting
    // side's mapping named at the transfer buffer (48 letters); the answer
    // is the bytes read, the preset when the mapping cannot be used.
    ZrFileReadBulk = 8,
};

enum : uint32_t {
    ZrFileBlockBytes = 8192,
    ZrFileSizeAt = 0,
    ZrFileNameAt = 8,
    ZrFileRealWAt = 528,
    ZrFileRealAAt = 1048,
    ZrFileTransferAt = 1568,
    ZrFilePathBytes = 520,
    // One bulk read that follows the one before: a decoder's reads of half
    // a minute of music or more in one round trip. The first after a seek
    // asks ZrFileBulkFirstBytes, so that a seek costs little: a decoder's
    // open looks at the start and the end of its file, and each look fills
    // pages of a new side mapping.
    ZrFileBulkBytes = 1048576,
    ZrFileBulkFirstBytes = 65536,
    // Files and folders that one served folder (with the folders opened
    // through it) keeps open for the other side at a time.
    ZrServedOpenLimit = 64,
};

// The side mapping of bulk reads, kept from one served file for the next.
// Every song's file is served and read anew, and the pages of a new mapping
// cost more to fill than the music read through them (a 1 MiB read took 3 to
// 9 ms into a new view under Wine, a fifth of a millisecond into one used
// before). Each end of a channel that opens song after song (the player's
// module client, the runner's kind server) keeps one and lends it to one
// file at a time; a file that finds it lent, or named otherwise, uses one of
// its own, which it gives to the keeper when it ends.
class ZrFileBulkKeeper {
public:
    struct Mapping {
        wchar_t name[ZrChannelNameLetters + 1] = {};
        HANDLE handle = nullptr;
        unsigned char* view = nullptr;
    };
    ZrFileBulkKeeper() = default;
    ZrFileBulkKeeper(const ZrFileBulkKeeper&) = delete;
    ZrFileBulkKeeper& operator=(const ZrFileBulkKeeper&) = delete;
    ~ZrFileBulkKeeper();

    // Lends the kept mapping when it is not lent already and, with a name,
    // has that name; false otherwise.
    bool Lend(const wchar_t* name, Mapping* out);
    // Takes back a mapping that was lent or that a file made itself: the
    // newest is kept; one given while the kept one is lent is closed.
    void TakeBack(Mapping* mapping);
    static void Close(Mapping* mapping);

private:
    SRWLOCK lock = SRWLOCK_INIT;
    Mapping kept;
    bool lent = false;
};

class ZrRemoteFileServer : public ZrRemoteServerBase {
public:
    ZrRemoteFileServer();
    // The keeper whose mapping the bulk reads may use, set before Serve.
    void KeepBulkWith(std::shared_ptr<ZrFileBulkKeeper> keeper) { bulkKeeper = std::move(keeper); }
    // Exactly one of file and folder; the object gets a reference.
    bool Serve(IGixFile* file, IGixFolder* folder, const wchar_t* name, DWORD servingId,
               DWORD requestingId, bool create);

protected:
    ~ZrRemoteFileServer() override;
    void Dispatch() override;

private:
    void ServeOpened(IGixFile* file, IGixFolder* folder);
    // Maps the other side's bulk mapping once; false when it cannot.
    bool OpenBulk();

    IGixFile* file = nullptr;
    IGixFolder* folder = nullptr;
    // The objects open through the served folder this server came from, or
    // through its own folder; shared by the whole tree.
    std::shared_ptr<std::atomic<int>> opened = std::make_shared<std::atomic<int>>(0);
    bool counted = false;
    ZrFileBulkKeeper::Mapping bulk;
    std::shared_ptr<ZrFileBulkKeeper> bulkKeeper;
};

class ZrGixRemoteFile;

// The requesting side of a served file; lives while a ZrGixRemoteFile on it lives.
class ZrRemoteFileClient : public ZrRemoteClientBase {
public:
    ZrRemoteFileClient();
    ~ZrRemoteFileClient() override;
    wchar_t* GetDescription(wchar_t* buffer, int bytes) override;

    // Attaches to a served file and gives the IGixFile proxy (one reference);
    // null and false when the channel cannot be opened. Bulk reads use the
    // keeper's mapping when it is free.
    static bool Attach(IGixFile** out, const wchar_t* name, DWORD servingId, DWORD requestingId,
                       std::shared_ptr<ZrFileBulkKeeper> keeper = nullptr);

private:
    friend class ZrGixRemoteFile;

    // Reads n bytes at *position through the window; *position moves on.
    uint32_t ReadAt(int64_t* position, void* buffer, uint32_t n);
    int64_t SeekTo(int64_t target);
    bool InWindow(int64_t position) const;
    // The next block after the window becomes the window (a bulk read when
    // the side mapping works, a larger one when following a whole window);
    // false when the call failed or the answer is broken.
    bool FetchBlock(bool following);
    // The bulk mapping goes back to the keeper, or is closed without one.
    void GiveBackBulk();

    CRITICAL_SECTION lock;
    wchar_t realPath[ZrFilePathBytes / 2] = {};
    char realPathA[ZrFilePathBytes] = {};
    unsigned char* wholeFile = nullptr;
    uint64_t wholeLength = 0;
    int64_t windowStart = -1;
    uint32_t windowLength = 0;
    const unsigned char* windowData = nullptr;
    uint32_t windowBlock = 0;  // the bytes asked for the window
    bool bulkTried = false;
    ZrFileBulkKeeper::Mapping bulk;
    std::shared_ptr<ZrFileBulkKeeper> bulkKeeper;
    // Set by a failed call or an abort (from any thread).
    std::atomic<bool> dead{false};
};

class ZrGixRemoteFile : public ZrGixUnknownImpl<IGixFile> {
public:
    // Takes a reference on client.
    explicit ZrGixRemoteFile(ZrRemoteFileClient* client);

    uint32_t GIX_CALL Read(void* buffer, uint32_t bytes) override;
    int64_t GIX_CALL Seek(int64_t offset, uint32_t origin) override;
    int64_t GIX_CALL GetSize() override;
    uint32_t GIX_CALL Clone(IGixFile** out) override;
    uint32_t GIX_CALL GetFileName(wchar_t* buffer, uint32_t bytes) override;
    uint32_t GIX_CALL GetRealFileW(const wchar_t** path) override;
    uint32_t GIX_CALL GetRealFileA(const char** path) override;
    uint32_t GIX_CALL GetBuffer(const void** out, uint64_t* size) override;
    uint32_t GIX_CALL Abort() override;

protected:
    ~ZrGixRemoteFile() override;

private:
    ZrRemoteFileClient* client;
    int64_t position = 0;
};

// The IGixFolder proxy of a served folder.
class ZrRemoteFolderClient : public ZrRemoteClientBase, public IGixFolder {
public:
    ZrRemoteFolderClient();
    ~ZrRemoteFolderClient() override;
    wchar_t* GetDescription(wchar_t* buffer, int bytes) override;
    bool Attach(const wchar_t* name, DWORD servingId, DWORD requestingId);

    HRESULT GIX_CALL QueryInterface(const GUID* iid, void** out) override;
    uint32_t GIX_CALL AddRef() override;
    uint32_t GIX_CALL Release() override;
    uint32_t GIX_CALL GetName(wchar_t* buffer, uint32_t bytes) override;
    uint32_t GIX_CALL EnumEntries(uint32_t index, wchar_t* buffer, uint32_t bytes,
                                  uint32_t depth) override;
    uint32_t GIX_CALL OpenFile(const wchar_t* name, IGixFile** out) override;
    uint32_t GIX_CALL OpenFolder(const wchar_t* name, IGixFolder** out) override;

private:
    bool SendName(int32_t command, const wchar_t* name, wchar_t* channel);

    CRITICAL_SECTION lock;
};

// GetFileName's rule over a name field the other side wrote: bytes needed
// with the terminator, copied only when it fits; 0 when the field is broken.
uint32_t ZrCopyPeerName(const unsigned char* field, wchar_t* buffer, uint32_t bytes);
