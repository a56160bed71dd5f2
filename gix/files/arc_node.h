// The media path resolver: turns a play item (a container path and a member
// path, as ZrFileName holds them) into the IGixFile a decoder reads and the
// IGixFolder around it.
//
// Containers:
// - an archive file on disk, opened through the archive plug-in for its
//   extension (key: the path and '>');
// - an archive inside an archive, nested up to 32 levels (member paths name
//   them with '>': "dir/inner.tar>song.mpc");
// - a CD track, a path containing "::AudioCD::" (the file is a TrackNN.cda
//   that carries the track's path, the folder an empty one);
// - any other path: its folder on disk listed like an archive, with the
//   path's file selected (key: the folder with its final '\').
// HTTP addresses are no containers and are refused.
//
// Use from a decode context (one thread at a time per node; nodes over the
// same archive may live on different threads, every index call locks):
//
//     ZrArcNode* node = new ZrArcNode;                 // one reference
//     if (node->OpenMember(name.container, name.member)) {
//         IGixFile* file = nullptr;
//         IGixFolder* folder = nullptr;
//         if (node->OpenFileAndFolder(&file, &folder, node->GetMemberSize())) {
//             ... hand both to the decoder, Release both when done ...
//         }
//     }
//     node->Release();
//
// Opening the same container again keeps the node (and its listing); select
// another member with SelectMember. Every file handed out is a
// ZrGixCloneableFile: it clones, seeks over forward-only members and
// extracts to the temporary work folder when a plug-in asks for a real path;
// its temporary file goes with its last user. Nothing here is shown to the
// user; every failure is a false, 0, null or empty result.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "gix/abi/gix_unarc.h"

struct IGixFile;
struct IGixFolder;
class ZrArcIndex;
class ZrFolderNames;
class ZrGixLocalFile;
class ZrMediaInfo;

class ZrArcNode {
public:
    // The deepest nesting: archives at depths 0 to MaxDepth - 1.
    static constexpr int MaxDepth = 32;
    // The longest member path SelectMember takes, in characters.
    static constexpr int MaxMemberChars = 267;

    ZrArcNode();  // one reference, nothing open

    LONG AddRef();
    // At zero: the child, the index and the source are released, the node freed.
    LONG Release();

    // Opens the container (see above); true at once, changing nothing, when
    // the node holds it already. A failure leaves the node cleared. For a
    // file on disk its name is selected; a file the folder listing leaves out
    // (a name beginning with '.') is refused rather than answered with
    // another file of the folder.
    bool Open(const wchar_t* container);
    // Selects a member; '>' descends into nested archives, a "::" sub-song
    // suffix is ignored. An empty member path selects nothing and succeeds.
    // A failure keeps the previous selection.
    bool SelectMember(const wchar_t* member);
    // Open, then SelectMember unless member is empty; a failed selection
    // clears the node.
    bool OpenMember(const wchar_t* container, const wchar_t* member);
    // Releases child, index and source; the node stays usable.
    void Clear();

    // A new file over the selected member of the deepest node (the caller's
    // reference); a clone of the track for a CD track. bytesWanted: how much
    // the caller will read (GetMemberSize() for the whole member).
    bool OpenFile(IGixFile** out, uint64_t bytesWanted);
    // The same file and the folder that holds the member (both the caller's).
    bool OpenFileAndFolder(IGixFile** out, IGixFolder** folder, uint64_t bytesWanted);
    // The deepest selected member's recorded size; 0 when nothing is selected.
    uint64_t GetMemberSize();
    // Its last-write time; false and a zeroed out when there is none.
    bool GetMemberTime(SYSTEMTIME* out);
    // Reads the first bytes of the deepest selected member; the bytes read.
    uint32_t ReadHead(void* buffer, uint32_t bytes);
    // Whether member (nested parts separated by '>') names an entry of the
    // open chain.
    bool HasMember(const wchar_t* member);
    // The selected member path with nested members ("dir/inner.tar>song.mpc");
    // empty when nothing is selected or it does not fit. Returns buffer.
    wchar_t* GetMemberPath(wchar_t* buffer, int bytes);
    // The key followed by the member path ("C:\m\a.tar>dir/inner.tar>x.mpc",
    // "C:\m\x.mpc" for a disk folder); empty when it does not fit or nothing
    // is selected. Returns buffer.
    wchar_t* GetFullPath(wchar_t* buffer, int bytes);
    // The tags of the selected member into info (cleared first): through the
    // plug-in and built-in reader of its extension and its sub-song table,
    // else song 1 of its sub-song table alone. 1 after filling (also when
    // nothing is selected), 0 when the member cannot be opened. Built by the
    // media layer (the configurations without one never call it).
    int GetMediaInfo(ZrMediaInfo* info, uint32_t flags);
    // The second text of the deepest selected entry; never null.
    const wchar_t* GetEntryName();
    // A listing of the folder on disk the node's file lies in, which
    // the folders OpenFileAndFolder makes answer from (see ZrGixFolder).
    void SetListedNames(std::shared_ptr<const ZrFolderNames> names) { listed = std::move(names); }

    // Walking: the deepest node moves. First / next entry directly in the
    // folder of the selected member (files, subfolders "sub/", nested
    // archives "x.tar>"); and the next entry in archive order, entering
    // nested archives (their synthetic slot, their members, then the plain
    // slot). False at the end.
    bool SelectFirstInFolder();
    bool SelectNextInFolder();
    bool SelectNext();

    // A disk folder or an archive of at most five plain entries.
    bool IsSmall() const { return small != 0; }
    bool IsCd() const { return cd != 0; }
    int GetDepth() const { return depth; }
    const wchar_t* GetKey() const { return key; }

private:
    ~ZrArcNode();
    ZrArcNode(const ZrArcNode&) = delete;
    ZrArcNode& operator=(const ZrArcNode&) = delete;

    bool Holds(const wchar_t* container) const;
    bool OpenArchive(IGixFile* file, ZrArcIndex* parent, const wchar_t* path);
    ZrArcNode* OpenChild(int slot, const GixArchiveEntry* entry);
    void Select(int slot, const GixArchiveEntry* entry);
    ZrArcNode* Deepest();
    // The deepest node when every node on the way has an index and a
    // selected entry; else null.
    ZrArcNode* DeepestSelected();
    bool SelectInFolder(const wchar_t* folder, uint32_t from);

    std::atomic<LONG> refCount{1};
    ZrArcIndex* index = nullptr;
    ZrArcNode* child = nullptr;
    IGixFile* source = nullptr;
    int32_t depth = 0;
    int32_t small = 0;
    int32_t reserved = 0;
    int32_t cd = 0;
    int32_t selectedSlot = 0;
    const GixArchiveEntry* selectedEntry = nullptr;
    wchar_t key[MAX_PATH] = {};
    std::shared_ptr<const ZrFolderNames> listed;
};

// The size and first bytes of a file or member, for callers that need no
// more: an archive path goes through a node, any other path is read on disk.
class ZrGixSource {
public:
    ZrGixSource() = default;
    ~ZrGixSource();
    ZrGixSource(const ZrGixSource&) = delete;
    ZrGixSource& operator=(const ZrGixSource&) = delete;

    bool Open(const wchar_t* container, const wchar_t* member);
    void Close();
    uint64_t GetSize();
    // From the current position, which is the start after Open.
    uint32_t ReadHead(void* buffer, uint32_t bytes);

private:
    ZrGixLocalFile* file = nullptr;
    ZrArcNode* node = nullptr;
};
