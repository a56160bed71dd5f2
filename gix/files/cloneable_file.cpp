/*
 * Lets several files read one source, each with its own position, over a counted state they share.
 * Each file serves reads from its own block and moves the source only when the block cannot
 * answer; the state records where the source stands, so a file notices when another has moved it.
 * The state also finds a path on disk on request: the source's own, or an extracted copy that
 * processes share through a named use count. MoveSource, FindRealFile, Extract and their helpers
 * expect the state's lock to be held by the caller. The last user releases the sources before it
 * deletes the files.
 */
#include "gix/files/cloneable_file.h"

#include <cstdlib>
#include <cstring>

#include "base/files/temp_folder.h"
#include "base/files/zr_path.h"
#include "base/text/text_encoding.h"
#include "base/text/zr_string.h"
#include "base/threads/zr_random.h"
#include "gix/abi/gix_unarc.h"
#include "gix/files/arc_index.h"
#include "gix/files/local_file.h"
#include "gix/files/work_folder_paths.h"

// One per source, shared by all its clones.
struct ZrGixCloneState {
    // Held while the source is read too, so files that share a state take turns at it.
    CRITICAL_SECTION lock;
    std::atomic<int32_t> users{1};
    IGixFile* source = nullptr;
    // Stays referenced until the last user goes, because realPath and buffer may point at memory
    // this source lent.
    IGixFile* replacedSource = nullptr;  // the first source once replaced
    int64_t sourcePosition = 0;          // -1 after a failed move
    uint64_t size = 0;
    // Points at memory the source lent or at ownedCopy; of the two only ownedCopy is freed here.
    const unsigned char* buffer = nullptr;
    unsigned char* ownedCopy = nullptr;
    int32_t mayReplace = 1;
    uint64_t bufferSize = 0;
    // Borrowed, never freed: the path the source returned, or tempPath.
    const wchar_t* realPath = nullptr;
    bool extractionTried = false;
    // The extracted file is ours to delete when the last user goes: this
    // process made it, or joined the use count of the process that did.
    bool ownsTempFile = false;
    wchar_t tempPath[MAX_PATH] = {};
    wchar_t tempFolder[MAX_PATH] = {};
    char* ansiPath = nullptr;
    wchar_t ansiCopy[MAX_PATH] = {};
    wchar_t ansiFolder[MAX_PATH] = {};
    HANDLE useCountMapping = nullptr;
    // Two LONGs visible to each process that opens the name: the number of users, then how the
    // extraction went.
    LONG* useCountView = nullptr;
    // The archive entry the source came from, opened afresh when the source
    // cannot be rewound for the extraction (one index reference kept).
    ZrArcIndex* entryIndex = nullptr;
    uint32_t entryNumber = 0;
    uint64_t entryBytesWanted = 0;

    // The source that names the file and was opened first.
    IGixFile* Original() const { return replacedSource ? replacedSource : source; }
};

namespace {

// Serialises the step of every cloneable file of the process that takes the
// use count and creates the extraction file: -1 when free. Never held while
// a source is read: reading a member may extract another (a member of an
// archive inside a member that reads forward only).
std::atomic<int32_t> extractionLock{-1};

// The named use count's second word: how the extraction of its file went.
constexpr LONG ExtractionWriting = 0;
constexpr LONG ExtractionWhole = 1;
constexpr LONG ExtractionFailed = 2;
// A joined extraction whose file stops growing this long is given up.
constexpr DWORD LongestStall = 10000;

void TakeExtractionLock() {
    for (;;) {
        // The caller that finds -1 has the lock and leaves 0 behind. A second one finds 0, has
        // made it 1, takes its addition back and tries again after a pause.
        if (extractionLock.fetch_add(1) < 0)
            return;
        extractionLock.fetch_sub(1);
        Sleep(1);
    }
}

void ReleaseExtractionLock() {
    extractionLock.fetch_sub(1);
}

// Holds the state's lock for a scope, so that early returns leave it as well. A copy would leave
// the section a second time, hence the deleted copy operations.
class StateLock {
public:
    explicit StateLock(ZrGixCloneState* state) : held(&state->lock) { EnterCriticalSection(held); }
    ~StateLock() { LeaveCriticalSection(held); }
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;

private:
    CRITICAL_SECTION* held;
};

// Reads up to bytes, never trusting a source that claims more than asked.
uint32_t ReadSource(IGixFile* source, void* buffer, uint32_t bytes) {
    const uint32_t read = source->Read(buffer, bytes);
    // Callers add the result to positions and buffer offsets, so a larger claim would carry them
    // past the end of the buffer.
    return read > bytes ? bytes : read;
}

// The last part of a member's name: after the last '>', '/' or '\' (archives
// made on Windows may use '\' inside names).
const wchar_t* LastNamePart(const wchar_t* name) {
    // For disc.zip>cd1/a.mid the last separator is the slash, which gives a.mid; a name that ends
    // in a separator gives an empty text.
    const wchar_t* part = name;
    for (const wchar_t* c = name; *c; ++c) {
        if (*c == L'>' || *c == L'/' || *c == L'\\')
            part = c + 1;
    }
    return part;
}

// The named use count's name: the path with every '\' as '?'.
void UseCountName(wchar_t* buffer, int bytes, const wchar_t* path) {
    // A backslash has a meaning of its own in the names of Windows kernel objects. C:\T\a.mid
    // becomes C:?T?a.mid, and processes with the same path arrive at the same name.
    ZrStrReplace(buffer, bytes, path, L"\\", L"?");
}

// Drops one process's use of the extracted file; true when it was the last.
bool DropUseCount(ZrGixCloneState* state) {
    if (!state->useCountView)
        return false;
    // The count is read before the view goes away. The pointers are cleared afterwards, so a
    // further call finds no view and returns false.
    const bool last = InterlockedDecrement(state->useCountView) == 0;
    UnmapViewOfFile(state->useCountView);
    CloseHandle(state->useCountMapping);
    state->useCountView = nullptr;
    state->useCountMapping = nullptr;
    return last;
}

// True when a source's own path may be handed out as the member's file: an
// existing file on a disk (not a folder, not a device), or, for a path that
// names nothing yet (a CD track's), a full drive path whose name is a plain
// file name.
bool IsDiskFilePath(const wchar_t* path) {
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return ZrStrLen(path) >= 4 && path[1] == L':' && path[2] == L'\\' &&
               ZrIsSafeNamePart(LastNamePart(path));
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return false;
    // Access 0 asks for neither reading nor writing, which is enough for GetFileType. The type
    // then rules out character devices and pipes.
    HANDLE handle = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
    CloseHandle(handle);
    return disk;
}

char* AnsiCopyOf(const wchar_t* text) {
    // The length -1 includes the terminator in the count, so the buffer needs no extra byte. The
    // caller frees the result with free.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return nullptr;
    char* ansi = static_cast<char*>(malloc(static_cast<size_t>(bytes)));
    if (ansi && WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, bytes, nullptr, nullptr) <= 0) {
        free(ansi);
        ansi = nullptr;
    }
    return ansi;
}

}  // namespace

// A source that is itself a cloneable file is not wrapped a second time: the new file joins its
// state, and tempFolder is then ignored. For another source a new state is made, which keeps a
// reference to it.
ZrGixCloneableFile::ZrGixCloneableFile(IGixUnArc* archive, IGixFile* source,
                                       const wchar_t* tempFolder)
    : archive(archive) {
    if (archive)
        archive->AddRef();
    void* shared = nullptr;
    if (source && source->QueryInterface(&IID_ZrGixCloneableFile, &shared) == GixOk && shared) {
        // QueryInterface hands this id out as an IGixFile pointer, so the void pointer goes back
        // through that type before the cast down to the class.
        state = static_cast<ZrGixCloneableFile*>(static_cast<IGixFile*>(shared))->state;
        ++state->users;
        static_cast<IGixFile*>(shared)->Release();
        return;
    }
    state = new ZrGixCloneState;
    InitializeCriticalSection(&state->lock);
    state->source = source;
    if (source) {
        source->AddRef();
        // A source that cannot be rewound gives -1, which never equals the end of a valid block,
        // so the next read that needs the source goes through MoveSource.
        state->sourcePosition = source->Seek(0, GixSeekBegin);
        state->size = static_cast<uint64_t>(source->GetSize());
    }
    // Extract joins the folder and the file name with nothing between them, so the folder has to
    // end in a backslash.
    if (tempFolder && *tempFolder && ZrStrLen(tempFolder) < MAX_PATH)
        ZrStrCpy(state->tempFolder, tempFolder, sizeof(state->tempFolder));
    else
        ZrMakeTempName(state->tempFolder, L"\\", sizeof(state->tempFolder));
}

// Takes over the state alone: the name given with SetName, the block and the read position of the
// file being cloned are not carried along.
ZrGixCloneableFile::ZrGixCloneableFile(ZrGixCloneState* shared) : state(shared) {
    ++state->users;
}

ZrGixCloneableFile::~ZrGixCloneableFile() {
    if (--state->users == 0) {
        // Sources first: the replacing copy holds the extracted file open.
        if (state->source)
            state->source->Release();
        free(state->ansiPath);
        if (state->replacedSource)
            state->replacedSource->Release();
        free(state->ownedCopy);
        // The use count is dropped in either case; the file goes only when this was its last user
        // and this state had accepted it as whole. Of two users the first leaves a count of 1 and
        // deletes nothing.
        if (DropUseCount(state) && state->ownsTempFile) {
            ZrDeleteTempFile(state->tempPath);
            ZrRemoveWorkFolderLevels(state->tempFolder);
        }
        // This copy belongs to the one state, so it needs no use count.
        if (state->ansiCopy[0])
            ZrDeleteTempFile(state->ansiCopy);
        if (state->ansiFolder[0])
            ZrRemoveWorkFolderLevels(state->ansiFolder);
        if (state->entryIndex)
            state->entryIndex->Release();
        DeleteCriticalSection(&state->lock);
        delete state;
    }
    if (archive)
        archive->Release();
    delete[] name;
}

HRESULT GIX_CALL ZrGixCloneableFile::QueryInterface(const GUID* iid, void** out) {
    // The private id lets the constructor recognise a file of this class. The pointer type given
    // out here and the cast made there have to change together.
    if (out && iid && GixIsEqualId(*iid, IID_ZrGixCloneableFile)) {
        *out = static_cast<IGixFile*>(this);
        AddRef();
        return GixOk;
    }
    return ZrGixFileImpl::QueryInterface(iid, out);
}

// Brings the source to target and empties this file's block, which then starts at target, or is
// marked invalid with -1 on failure. A source that cannot seek is replaced, once, by the real file
// on disk; one that lands short of target is read forward to it.
bool ZrGixCloneableFile::MoveSource(int64_t target) {
    blockLength = 0;
    blockOffset = 0;
    int64_t position = state->source ? state->source->Seek(target, GixSeekBegin) : -1;
    if (position == -1 && state->mayReplace && !aborted) {
        // Cleared before the attempt, so a replacement that fails is not tried again at each later
        // move.
        state->mayReplace = 0;
        const wchar_t* real = nullptr;
        if (!state->replacedSource && FindRealFile(&real) && real) {
            ZrGixLocalFile* copy = new ZrGixLocalFile;
            if (copy->Open(real)) {
                state->replacedSource = state->source;
                state->source = copy;
                position = copy->Seek(target, GixSeekBegin);
            } else {
                copy->Release();
            }
        }
    }
    // Bytes before the target are read into the block and dropped: a seek to 5000 that lands on
    // 4096 leaves 904 to read. A position beyond the target cannot be mended this way and fails
    // below.
    while (position >= 0 && position < target && !aborted) {
        const int64_t left = target - position;
        const uint32_t want = left < BlockBytes ? static_cast<uint32_t>(left) : BlockBytes;
        const uint32_t read = ReadSource(state->source, block, want);
        if (read == 0)
            break;
        position += read;
    }
    // Recorded even when the target was missed, since other files on this state compare it with
    // their own block.
    state->sourcePosition = position;
    blockStart = position == target ? position : -1;
    return position == target;
}

// Hands out what is left in the block first, then goes on at the block's end: a large remainder
// goes straight into the caller's buffer, and the last part passes through a refilled block. The
// result counts the bytes really read.
uint32_t GIX_CALL ZrGixCloneableFile::Read(void* buffer, uint32_t bytes) {
    if (!buffer)
        return 0;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    uint32_t done = 0;
    {
        StateLock hold(state);
        if (blockStart >= 0 && !aborted && state->source) {
            uint32_t take = blockLength - blockOffset;
            if (take > bytes)
                take = bytes;
            memcpy(out, block + blockOffset, take);
            blockOffset += take;
            done = take;
            if (done < bytes) {
                const int64_t next = blockStart + blockLength;
                bool placed = true;
                // Another file may have moved the source since this block was filled. If it still
                // stands at the block's end, no seek is needed and the block is just emptied
                // there.
                if (state->sourcePosition != next) {
                    placed = MoveSource(next);
                } else {
                    blockStart = next;
                    blockLength = 0;
                    blockOffset = 0;
                }
                if (placed) {
                    uint32_t wanted = bytes - done;
                    // With BlockBytes + 100 wanted, 100 bytes are read directly and the last
                    // BlockBytes come through the block, so a short step back afterwards is served
                    // from memory.
                    if (wanted > BlockBytes - 1) {
                        const uint32_t direct = wanted - BlockBytes;
                        const uint32_t read = ReadSource(state->source, out + done, direct);
                        done += read;
                        // The direct bytes never enter the block, so its start moves past them.
                        blockStart += read;
                        state->sourcePosition += read;
                        wanted = bytes - done;
                    }
                    const uint32_t read = ReadSource(state->source, block, BlockBytes);
                    state->sourcePosition += read;
                    blockLength = read;
                    // Near the end of the file the block may hold less than is wanted. A read of 0
                    // leaves an empty block at the current position.
                    take = read < wanted ? read : wanted;
                    memcpy(out + done, block, take);
                    blockOffset = take;
                    done += take;
                }
            }
        }
    }
    // Also reached with nothing read at all, as after a failed seek, so the caller's buffer holds
    // zeros behind the counted bytes and no leftovers.
    if (done < bytes)
        memset(out + done, 0, bytes - done);
    return done;
}

// Works out an absolute target and, when the block does not cover it, moves the source and fills
// the block at once. A failed move marks the block invalid; Read then returns 0, and seeking from
// the current position fails, until a seek from the beginning or the end succeeds.
int64_t GIX_CALL ZrGixCloneableFile::Seek(int64_t offset, uint32_t origin) {
    if (aborted)
        return -1;
    StateLock hold(state);
    int64_t target = -1;
    switch (origin) {
    case GixSeekBegin: target = offset; break;
    case GixSeekCurrent:
        // The current position is the block's start plus the offset in it: 1000 and 24 with an
        // offset of -30 give 994.
        if (blockStart < 0 || __builtin_add_overflow(blockStart + blockOffset, offset, &target))
            target = -1;
        break;
    case GixSeekEnd:
        // A size of -1 from the source was stored as a huge unsigned number and cannot serve as a
        // base.
        if (state->size > static_cast<uint64_t>(INT64_MAX) ||
            __builtin_add_overflow(static_cast<int64_t>(state->size), offset, &target))
            target = -1;
        break;
    default: blockStart = -1; return -1;
    }
    if (target < 0) {
        blockStart = -1;
        return -1;
    }
    // The block's end counts as inside: nothing is left in the block then, and the next Read goes
    // on from the source.
    if (blockStart >= 0 && target >= blockStart && target <= blockStart + blockLength) {
        blockOffset = static_cast<uint32_t>(target - blockStart);
        return target;
    }
    // Forward: the block starts at the target. Backward: a little before it,
    // so that further short steps back are served from memory.
    int64_t start = target;
    // Backward means before the current position, not before the block. A target of BackStep + 10
    // starts the block at 10 and puts the offset at BackStep; a target below BackStep starts it at
    // 0.
    if (blockStart >= 0 && target < blockStart + blockOffset)
        start = target < BackStep ? 0 : target - BackStep;
    if (!state->source || !MoveSource(start) || aborted) {
        blockStart = -1;
        return -1;
    }
    const uint32_t read = ReadSource(state->source, block, BlockBytes);
    state->sourcePosition += read;
    blockLength = read;
    blockOffset = 0;
    // The file ended before the target. A target exactly at the end still succeeds, as 0 is not
    // more than a read of 0.
    if (target - start > read) {
        blockStart = -1;
        return -1;
    }
    blockOffset = static_cast<uint32_t>(target - start);
    return target;
}

int64_t GIX_CALL ZrGixCloneableFile::GetSize() {
    // Needs no lock, because the size is set when the state is made and not changed afterwards.
    return static_cast<int64_t>(state->size);
}

uint32_t GIX_CALL ZrGixCloneableFile::Clone(IGixFile** out) {
    if (!out)
        return 0;
    StateLock hold(state);
    *out = new ZrGixCloneableFile(state);
    return 1;
}

uint32_t GIX_CALL ZrGixCloneableFile::GetFileName(wchar_t* buffer, uint32_t bytes) {
    if (name)
        return CopyName(name, buffer, bytes);
    StateLock hold(state);
    // The first source gives the name even after MoveSource has put a local copy in its place.
    IGixFile* original = state->Original();
    if (!original)
        return CopyName(L"", buffer, bytes);
    return original->GetFileName(buffer, bytes);
}

uint32_t GIX_CALL ZrGixCloneableFile::GetRealFileW(const wchar_t** path) {
    StateLock hold(state);
    return FindRealFile(path);
}

// Once found, the path is kept for every file on the state. A source path that IsDiskFilePath
// turns down leads to an extraction, which extractionTried limits to one; the source itself is
// asked again on each call until there is a path.
uint32_t ZrGixCloneableFile::FindRealFile(const wchar_t** path) {
    if (!aborted && !state->realPath && state->source) {
        const wchar_t* own = nullptr;
        if (state->source->GetRealFileW(&own) && own && *own && IsDiskFilePath(own))
            state->realPath = own;
        else if (!state->extractionTried && state->tempFolder[0])
            Extract();
    }
    if (path)
        *path = state->realPath;
    return state->realPath ? 1 : 0;
}

// Creates the file and writes the member into it, or joins a user that already does. The
// extraction lock covers only the count and the creation; the writing or waiting follows without
// it. On failure realPath stays null.
void ZrGixCloneableFile::Extract() {
    IGixFile* original = state->Original();
    wchar_t fileName[MAX_PATH];
    fileName[0] = 0;
    const uint32_t needed = original->GetFileName(fileName, sizeof(fileName));
    if (needed == 0 || needed >= sizeof(fileName) || !fileName[0])
        return;
    fileName[MAX_PATH - 1] = 0;
    const wchar_t* part = LastNamePart(fileName);
    // Folder and name may have 258 characters together, which fit tempPath with their terminator.
    // Only the last part of the member's name is used, so its inner folders are not recreated.
    if (!ZrIsSafeNamePart(part) || ZrStrLen(state->tempFolder) + ZrStrLen(part) > MAX_PATH - 2)
        return;
    // Failures from here on are final for the whole state, while the name checks above can be
    // tried again.
    state->extractionTried = true;
    ZrStrCpy(state->tempPath, state->tempFolder, sizeof(state->tempPath));
    ZrStrCat(state->tempPath, part, sizeof(state->tempPath));
    if (!ZrIsWorkFolderPath(state->tempPath))
        return;
    // WriteExtraction casts the size to a DWORD, so LargestExtraction has to stay within 32 bits.
    if (state->size < 1 || state->size > LargestExtraction)
        return;
    if (!ZrCreateWorkFolderLevels(state->tempFolder))
        return;

    TakeExtractionLock();
    wchar_t countName[MAX_PATH + 8];
    UseCountName(countName, sizeof(countName), state->tempPath);
    state->useCountMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                2 * sizeof(LONG), countName);
    // CreateFileMappingW opens an existing object of that name and tells so only through
    // GetLastError, which has to be read before another call changes it.
    const bool shared = state->useCountMapping && GetLastError() == ERROR_ALREADY_EXISTS;
    if (state->useCountMapping) {
        state->useCountView = static_cast<LONG*>(
            MapViewOfFile(state->useCountMapping, FILE_MAP_ALL_ACCESS, 0, 0, 2 * sizeof(LONG)));
        if (!state->useCountView) {
            CloseHandle(state->useCountMapping);
            state->useCountMapping = nullptr;
        } else if (shared) {
            InterlockedIncrement(state->useCountView);
        } else {
            InterlockedExchange(state->useCountView, 1);
            InterlockedExchange(state->useCountView + 1, ExtractionWriting);
        }
    }
    const DWORD attributes = GetFileAttributesW(state->tempPath);
    HANDLE file = INVALID_HANDLE_VALUE;
    bool join = false;
    if (!state->useCountView) {
        // Without a count the file could not be shared or deleted safely.
    } else if (attributes != INVALID_FILE_ATTRIBUTES) {
        // Taken only from a user that counts it (this or another process);
        // a file that was there before is never read or deleted.
        join = shared && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
        if (!join)
            DropUseCount(state);
    } else {
        // CREATE_NEW fails when a file has appeared since the attributes were read, so nothing is
        // overwritten.
        file = CreateFileW(state->tempPath, GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            DropUseCount(state);
    }
    // The count and the file exist by now, so another user in this process finds both and joins.
    ReleaseExtractionLock();

    if (join) {
        // Only whole: the user that makes it may still be writing it.
        if (JoinExtraction()) {
            state->realPath = state->tempPath;
            state->ownsTempFile = true;
        } else {
            DropUseCount(state);
        }
    } else if (file != INVALID_HANDLE_VALUE) {
        const bool whole = WriteExtraction(file);
        CloseHandle(file);
        if (whole && !aborted) {
            // Set after the handle is closed, so a joiner that sees it compares the final size.
            InterlockedExchange(state->useCountView + 1, ExtractionWhole);
            state->realPath = state->tempPath;
            state->ownsTempFile = true;
        } else {
            // Empty, short or aborted: never handed out as the member.
            DeleteFileW(state->tempPath);
            // Has to be written before DropUseCount unmaps the view. Joiners give up on this mark,
            // or on finding the file gone.
            InterlockedExchange(state->useCountView + 1, ExtractionFailed);
            DropUseCount(state);
            ZrRemoveWorkFolderLevels(state->tempFolder);
        }
    }
}

bool ZrGixCloneableFile::JoinExtraction() {
    uint64_t lastSize = 0;
    DWORD lastGrowth = GetTickCount();
    for (;;) {
        // Exchanging 0 for 0 reads the value without changing it. It is read before the size, so a
        // file seen as whole is judged by a size taken after it was finished.
        const LONG progress = InterlockedCompareExchange(state->useCountView + 1, 0, 0);
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(state->tempPath, GetFileExInfoStandard, &data))
            return false;
        const uint64_t size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        if (progress == ExtractionWhole)
            return size == state->size;
        if (progress != ExtractionWriting || aborted)
            return false;
        // Each change of size restarts the clock, so a slow writer is waited for as long as it
        // gets on. The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0
        // to 0x10 are 32 milliseconds.
        if (size != lastSize) {
            lastSize = size;
            lastGrowth = GetTickCount();
        } else if (GetTickCount() - lastGrowth > LongestStall) {
            return false;
        }
        Sleep(2);
    }
}

// Uses the whole file in memory when there is one, and otherwise copies in chunks. True only when
// exactly the expected size was written; the caller closes the file and deletes it after false.
bool ZrGixCloneableFile::WriteExtraction(HANDLE file) {
    const uint64_t size = state->size;
    if (!state->buffer) {
        const void* data = nullptr;
        uint64_t dataSize = 0;
        if (state->source->GetBuffer(&data, &dataSize) && data) {
            state->buffer = static_cast<const unsigned char*>(data);
            state->bufferSize = dataSize;
        }
    }
    DWORD written = 0;
    if (state->buffer) {
        return state->bufferSize == size &&
               WriteFile(file, state->buffer, static_cast<DWORD>(size), &written, nullptr) &&
               written == size;
    }
    // From the start: the source rewound, else (a member that reads forward
    // only and was read already) a fresh stream of its archive entry.
    IGixFile* from = state->source;
    IGixFile* fresh = nullptr;
    // The shared source may be moved here because its new position is recorded: a file reading on
    // from its block will see the difference and seek.
    state->sourcePosition = state->source->Seek(0, GixSeekBegin);
    if (state->sourcePosition != 0) {
        if (!state->entryIndex || !state->entryIndex->OpenEntryStream(
                                      state->entryNumber, state->entryBytesWanted, &fresh))
            return false;
        from = fresh;
    }
    const uint32_t chunk = size < ExtractChunk ? static_cast<uint32_t>(size) : ExtractChunk;
    unsigned char* bytes = static_cast<unsigned char*>(malloc(chunk));
    uint64_t total = 0;
    // Without memory the loop does not run, and the total of 0 fails the last test, since Extract
    // lets no empty member through.
    while (bytes && total < size && !aborted) {
        const uint64_t left = size - total;
        const uint32_t want = left < chunk ? static_cast<uint32_t>(left) : chunk;
        const uint32_t read = ReadSource(from, bytes, want);
        if (read == 0)
            break;
        // A fresh stream has a position of its own; only reads from the shared source move the
        // recorded one.
        if (!fresh)
            state->sourcePosition += read;
        if (!WriteFile(file, bytes, read, &written, nullptr) || written != read)
            break;
        total += read;
    }
    free(bytes);
    if (fresh)
        fresh->Release();
    return total == size;
}

// Converts the real path to the ANSI code page, or copies the file to a path that ZrIsNotAnsiSafe
// accepts and converts that one. The text is kept in the state and stays valid until its last user
// goes.
uint32_t GIX_CALL ZrGixCloneableFile::GetRealFileA(const char** path) {
    StateLock hold(state);
    if (path)
        *path = nullptr;
    if (state->ansiPath) {
        if (path)
            *path = state->ansiPath;
        return 1;
    }
    const wchar_t* real = nullptr;
    if (!FindRealFile(&real) || !real)
        return 0;
    if (!ZrIsNotAnsiSafe(real)) {
        state->ansiPath = AnsiCopyOf(real);
    } else {
        wchar_t folder[MAX_PATH];
        ZrMakeTempName(folder, L"", sizeof(folder));
        // The suffix adds five characters and the terminator one: a folder of 253 characters
        // passes, one of 254 does not.
        if (!folder[0] || ZrStrLen(folder) + 6 >= MAX_PATH)
            return 0;
        ZrStrCat(folder, L"_u2a\\", sizeof(folder));
        // Recorded as soon as the levels exist, so the destructor removes them even when the copy
        // below fails.
        if (!ZrIsNotAnsiSafe(folder) && ZrCreateWorkFolderLevels(folder))
            ZrStrCpy(state->ansiFolder, folder, sizeof(state->ansiFolder));
        // The real file's own name when it is a plain ANSI-safe name, else
        // eight letters and its extension (when that is one).
        const wchar_t* fileName = ZrGetFileName(real);
        wchar_t copyName[MAX_PATH];
        if (ZrIsSafeNamePart(fileName) && !ZrIsNotAnsiSafe(fileName)) {
            ZrStrCpy(copyName, fileName, sizeof(copyName));
        } else {
            for (int i = 0; i < 8; ++i)
                copyName[i] = static_cast<wchar_t>(ZrRandomRange('A', 'Z'));
            copyName[8] = 0;
            const wchar_t* ext = ZrGetExt(fileName);
            if (ext[0] && ZrIsSafeNamePart(ext) && !ZrIsNotAnsiSafe(ext))
                ZrStrCat(copyName, ext, sizeof(copyName));
        }
        wchar_t copy[MAX_PATH];
        ZrStrCpy(copy, folder, sizeof(copy));
        ZrStrCat(copy, copyName, sizeof(copy));
        // The lengths are summed from the parts, so a path too long for the buffer is refused.
        // TRUE makes CopyFileW fail rather than replace an existing file.
        if (ZrStrLen(folder) + ZrStrLen(copyName) >= MAX_PATH || !ZrIsWorkFolderPath(copy) ||
            !CopyFileW(real, copy, TRUE))
            return 0;
        // CopyFileW carries the attributes over, and a read-only copy could not be deleted later.
        SetFileAttributesW(copy, FILE_ATTRIBUTE_NORMAL);
        ZrStrCpy(state->ansiCopy, copy, sizeof(state->ansiCopy));
        state->ansiPath = AnsiCopyOf(copy);
    }
    if (path)
        *path = state->ansiPath;
    return state->ansiPath ? 1 : 0;
}

// Gives the whole file as one piece of memory, kept for every file on the state. Memory lent by
// the source is preferred; otherwise a file of up to LargestCopy bytes is read into a copy.
uint32_t GIX_CALL ZrGixCloneableFile::GetBuffer(const void** data, uint64_t* size) {
    if (data)
        *data = nullptr;
    if (size)
        *size = 0;
    if (!data || !size)
        return 0;
    StateLock hold(state);
    if (!state->buffer && state->source) {
        const void* own = nullptr;
        uint64_t ownSize = 0;
        if (state->source->GetBuffer(&own, &ownSize) && own) {
            state->buffer = static_cast<const unsigned char*>(own);
            state->bufferSize = ownSize;
        } else if (state->size <= LargestCopy) {
            const uint64_t wanted = state->size;
            // malloc may return null for 0 bytes; asking for 1 gives an empty file a buffer that
            // is not null.
            unsigned char* copy = static_cast<unsigned char*>(malloc(wanted ? wanted : 1));
            // Without memory the position becomes -1, which only makes the next read seek again.
            state->sourcePosition = copy ? state->source->Seek(0, GixSeekBegin) : -1;
            uint64_t total = 0;
            if (state->sourcePosition == 0) {
                while (total < wanted) {
                    const uint32_t read = ReadSource(state->source, copy + total,
                                                     static_cast<uint32_t>(wanted - total));
                    if (read == 0)
                        break;
                    total += read;
                }
                // The loop started at 0, so the total is also the position, after a short read
                // too.
                state->sourcePosition = static_cast<int64_t>(total);
            }
            // A short read is not the whole file.
            if (state->sourcePosition >= 0 && total == wanted) {
                state->ownedCopy = copy;
                state->buffer = copy;
                state->bufferSize = total;
            } else {
                free(copy);
            }
        }
    }
    if (!state->buffer)
        return 0;
    *data = state->buffer;
    *size = state->bufferSize;
    return 1;
}

// Takes no lock, so it can reach a read in progress that holds it. The flag stops this file's own
// loops, while the source's Abort concerns every file that shares it.
uint32_t GIX_CALL ZrGixCloneableFile::Abort() {
    aborted = 1;
    if (state->source)
        state->source->Abort();
    return 1;
}

void ZrGixCloneableFile::SetEntry(ZrArcIndex* index, uint32_t entryNumber, uint64_t bytesWanted) {
    StateLock hold(state);
    // The first entry set stays; WriteExtraction uses it when the source cannot be rewound.
    if (state->entryIndex || !index)
        return;
    index->AddRef();
    state->entryIndex = index;
    state->entryNumber = entryNumber;
    state->entryBytesWanted = bytesWanted;
}

void ZrGixCloneableFile::SetName(const wchar_t* text) {
    wchar_t* copy = nullptr;
    if (text) {
        const int length = ZrStrLen(text);
        copy = new wchar_t[length + 1];
        wmemcpy(copy, text, length + 1);
    }
    // The old name goes only after the new one is copied, so the text may be the current name
    // itself. Null removes the name, and GetFileName then asks the source again.
    delete[] name;
    name = copy;
}
