// The host's wrapper around any IGixFile that it hands a plug-in from an
// archive, a CD or a folder object. Archive members are often streams that
// read forward well but cannot seek, have no path on disk and no whole-file
// buffer; this file adds what decoders need on top:
// - clones that share one source but keep their own position and an 8192-byte
//   read-ahead block (short backward steps are served from memory);
// - seeking over a forward-only source by reading and discarding, and, once,
//   replacing a source that cannot seek at all by its extracted copy;
// - extraction to a temporary file inside the work folder, shared by every
//   clone and, through a named use count, by other processes (the runner);
//   the last user deletes it;
// - an ANSI-safe copy for programs that open files by ANSI path;
// - the whole file in memory.
//
// Extraction is careful with what an archive says: the member's name is
// reduced to its last part and refused when it is no plain file name, the
// path must stay inside the work folder once made canonical, a file that
// already exists without another user's count is never taken for the
// extraction (nor deleted), and an extraction that is short, empty or
// aborted is deleted and never handed out.
#pragma once

#include <windows.h>

#include <atomic>

#include "gix/files/file_impl.h"

class ZrArcIndex;
struct IGixUnArc;
struct ZrGixCloneState;

// Answered by the host's cloneable files only, so that wrapping one gives a
// second clone of the same state instead of a wrapper of a wrapper.
inline constexpr GUID IID_ZrGixCloneableFile = {
    0x15ADFA90, 0x17EE, 0x4BB3, {0xB4, 0xD9, 0x43, 0xB5, 0xAC, 0x05, 0x7D, 0x79}};

class ZrGixCloneableFile : public ZrGixFileImpl {
public:
    static constexpr uint32_t BlockBytes = 8192;
    // Backward seeks reload the block this far before the target.
    static constexpr uint32_t BackStep = 4096;
    static constexpr uint32_t ExtractChunk = 131072;
    static constexpr uint64_t LargestExtraction = 2147483646;
    static constexpr uint64_t LargestCopy = 134217727;

    // archive: the archive the member came from (one reference kept while the
    // file lives), or null. source: the file read from (one reference kept; a
    // cloneable file's state is shared instead). tempFolder: where the file is
    // extracted (a path ending with '\' inside the work folder); null or empty
    // takes a fresh unique name there.
    ZrGixCloneableFile(IGixUnArc* archive, IGixFile* source, const wchar_t* tempFolder);

    HRESULT GIX_CALL QueryInterface(const GUID* iid, void** out) override;
    uint32_t GIX_CALL Read(void* buffer, uint32_t bytes) override;
    int64_t GIX_CALL Seek(int64_t offset, uint32_t origin) override;
    int64_t GIX_CALL GetSize() override;
    // Always 1: a new reader on the same source, at position 0.
    uint32_t GIX_CALL Clone(IGixFile** out) override;
    uint32_t GIX_CALL GetFileName(wchar_t* buffer, uint32_t bytes) override;
    // The source's own path, else the extracted copy (tried once per source).
    uint32_t GIX_CALL GetRealFileW(const wchar_t** path) override;
    uint32_t GIX_CALL GetRealFileA(const char** path) override;
    // The source's buffer, else a copy of a file of at most LargestCopy bytes
    // read whole (a short read gives no buffer).
    uint32_t GIX_CALL GetBuffer(const void** data, uint64_t* size) override;
    // Stops this clone: reads give 0, seeks -1, an extraction it runs is
    // deleted. Passed on to the source.
    uint32_t GIX_CALL Abort() override;

    // Replaces the name GetFileName reports for this clone (a copy).
    void SetName(const wchar_t* text);
    // The archive entry the source is a stream of (one index reference kept
    // by the shared state): an extraction that cannot rewind the source
    // reads a fresh stream of it. Only the first call counts.
    void SetEntry(ZrArcIndex* index, uint32_t entryNumber, uint64_t bytesWanted);

protected:
    ~ZrGixCloneableFile() override;

private:
    explicit ZrGixCloneableFile(ZrGixCloneState* shared);

    // Moves the shared source to target for this clone (state lock held);
    // false when the position is lost.
    bool MoveSource(int64_t target);
    uint32_t FindRealFile(const wchar_t** path);
    void Extract();
    bool WriteExtraction(HANDLE file);
    // Waits for the extraction another user is writing; true when it ended
    // whole.
    bool JoinExtraction();

    IGixUnArc* archive = nullptr;
    ZrGixCloneState* state = nullptr;
    wchar_t* name = nullptr;
    std::atomic<int32_t> aborted{0};
    int64_t blockStart = 0;  // -1: the position is lost
    uint32_t blockLength = 0;
    uint32_t blockOffset = 0;
    unsigned char block[BlockBytes];
};
