/*
 * Resolves a play item through a chain of nodes, one per nesting level, and opens files over the
 * entry selected in the last one. Opening a container builds an index and a key that later
 * recognises the same container; a CD track has only a source file and no index. Selection
 * searches the index by name and hangs a child node below when the name goes on past a '>'. Size,
 * time, path and file calls then walk down the child links. A new selection on a level releases
 * the child below it, so a child is attached after that step.
 */
#include "gix/files/arc_node.h"

#include <cstring>

#include "base/files/zr_path.h"
#include "base/text/zr_string.h"
#include "gix/files/arc_index.h"
#include "gix/files/archive_open.h"
#include "gix/files/archive_paths.h"
#include "gix/files/cda_file.h"
#include "gix/files/cloneable_file.h"
#include "gix/files/folder.h"
#include "gix/abi/gix_file.h"
#include "gix/files/local_file.h"
#include "gix/files/local_unarc.h"

namespace {

const wchar_t emptyText[] = L"";
constexpr uint32_t SmallProbeSlots = 5;
constexpr int PathBytes = MAX_PATH * sizeof(wchar_t);

// An entry without a path reads as an empty name, so callers can measure and compare the result
// without a null test.
const wchar_t* NameOf(const GixArchiveEntry* entry) {
    return entry && entry->path ? entry->path : emptyText;
}

// name begins with folder and has more after it, and that rest holds no '/'
// other than a final one: a direct child of the folder.
bool IsDirectChild(const wchar_t* name, const wchar_t* folder) {
    const int length = ZrStrLen(folder);
    if (ZrStrNCmpI(name, folder, length) != 0 || !name[length])
        return false;
    // For folder "a/", the names "a/x.mpc" and "a/b/" pass, because a slash is missing or is the
    // last character; "a/b/x.mpc" fails, because text follows its slash.
    const wchar_t* slash = ZrStrChr(name + length, L'/');
    return !slash || slash[1] == 0;
}

}  // namespace

ZrArcNode::ZrArcNode() = default;

ZrArcNode::~ZrArcNode() {
    Clear();
}

LONG ZrArcNode::AddRef() {
    return ++refCount;
}

LONG ZrArcNode::Release() {
    // The new count is kept in a local because the member is gone once the node has deleted
    // itself.
    const LONG left = --refCount;
    if (left == 0)
        delete this;
    return left;
}

// Empties the key too, so Holds cannot match a container that is no longer open. selectedEntry
// points into the index's entries and must not outlive it. depth and listed are left as they are,
// since they belong to the node and not to what it has open.
void ZrArcNode::Clear() {
    if (child)
        child->Release();
    child = nullptr;
    if (index)
        index->Release();
    index = nullptr;
    if (source)
        source->Release();
    source = nullptr;
    small = 0;
    reserved = 0;
    cd = 0;
    selectedSlot = 0;
    selectedEntry = nullptr;
    key[0] = 0;
}

// Builds the key that Open would store for this container and compares it with the present one:
// "C:\m\a.tar" gives "C:\m\a.tar>", and "C:\m\x.mpc" gives "C:\m\". A CD track stores no key, so
// it is opened again each time.
bool ZrArcNode::Holds(const wchar_t* container) const {
    if (!key[0] || ZrIsCdTrackPath(container))
        return false;
    // Two units above MAX_PATH leave room for the '>' after a path of the longest usual length.
    wchar_t wanted[MAX_PATH + 2];
    if (ZrIsArchivePath(ZrGetExt(container)) || ZrIsStreamPath(container)) {
        if (ZrIsHttpPath(container))
            return false;  // no key is ever built from an address
        ZrStrCpy(wanted, container, sizeof(wanted));
        ZrStrCat(wanted, L">", sizeof(wanted));
    } else if (ZrIsHttpPath(container)) {
        return false;
    } else {
        ZrGetFolder(wanted, container, sizeof(wanted));
    }
    return ZrStrCmpI(wanted, key) == 0;
}

bool ZrArcNode::Open(const wchar_t* container) {
    if (!container)
        return false;
    if (Holds(container))
        return true;
    // From here on the former container is gone, even when opening the new one fails.
    Clear();
    if (ZrIsCdTrackPath(container)) {
        ZrGixCdaFile* track = new ZrGixCdaFile;
        if (!track->SetPath(container)) {
            track->Release();
            return false;
        }
        // The track's first reference is dropped right after this, so the wrapper in source is
        // what keeps it. The key stays empty and index stays null; OpenFile and OpenFileAndFolder
        // recognise a CD track by cd together with the missing index.
        source = new ZrGixCloneableFile(nullptr, track, nullptr);
        track->Release();
        cd = 1;
        return true;
    }
    if (ZrIsHttpPath(container))
        return false;
    if (ZrIsArchivePath(ZrGetExt(container))) {
        ZrGixLocalFile* local = new ZrGixLocalFile;
        if (!local->Open(container)) {
            local->Release();
            return false;
        }
        IGixFile* file = new ZrGixCloneableFile(nullptr, local, nullptr);
        local->Release();
        // OpenArchive takes its own reference on file when it succeeds, so the local one is
        // released on both outcomes.
        const bool opened = OpenArchive(file, nullptr, container);
        file->Release();
        if (!opened)
            Clear();
        return opened;
    }
    ZrGixLocalUnArc* listing = new ZrGixLocalUnArc;
    if (!listing->Open(container, false)) {
        listing->Release();
        return false;
    }
    // The index holds its own reference on the listing, which makes it the sole owner after the
    // release below.
    index = new ZrArcIndex(listing, nullptr);
    listing->Release();
    ZrGetFolder(key, container, sizeof(key));
    small = 1;
    // With an empty file name the folder stays open and no entry is selected.
    const wchar_t* fileName = ZrGetFileName(container);
    // A file the listing leaves out must not be answered with whatever the
    // folder's first entry is.
    if (fileName[0] && !SelectMember(fileName)) {
        Clear();
        return false;
    }
    return true;
}

bool ZrArcNode::OpenArchive(IGixFile* file, ZrArcIndex* parent, const wchar_t* path) {
    // The longest path accepted has 258 characters: with '>' it makes 259, and with the final null
    // it fills the 260 units of key exactly.
    if (ZrStrLen(path) + 1 >= MAX_PATH)
        return false;  // the key would lose its '>'
    ZrGixFolder* around = new ZrGixFolder;
    // The second element ends the chain with a null. A top-level archive has no parent and passes
    // no chain at all.
    ZrArcIndex* parentChain[2] = {parent, nullptr};
    around->Init(parent ? parentChain : nullptr, path);
    index = ZrOpenArchiveIndex(file, around);
    around->Release();
    if (!index)
        return false;
    const GixArchiveInfo* info = nullptr;
    // An index without archive information counts as a failed open. It is released and nulled here
    // because the other methods take a non-null index to mean an open container.
    if (!index->GetInfo(&info) || !info) {
        index->Release();
        index = nullptr;
        return false;
    }
    // The cast would turn a negative claimed count into a huge one, which then fails the
    // comparison.
    if (info->notSmall == 0 && uint32_t(info->entryCount) <= SmallProbeSlots) {
        index->Lock();
        for (uint32_t s = 0; s < SmallProbeSlots; ++s) {
            ZrArcIndex::Slot* slot = nullptr;
            if (!index->GetSlot(s, &slot) || !slot) {
                small = 1;
                break;
            }
            if (ZrStrChr(NameOf(slot->entry), L'>'))
                break;
        }
        index->Unlock();
    }
    ZrStrCpy(key, path, sizeof(key));
    ZrStrCat(key, L">", sizeof(key));
    source = file;
    source->AddRef();
    // GetSlot needs the caller to hold the lock. If the listing gives no slot, first stays null
    // and the node is open with no selected entry, which still counts as success.
    index->Lock();
    ZrArcIndex::Slot* first = nullptr;
    index->GetSlot(0, &first);
    Select(0, first ? first->entry : nullptr);
    index->Unlock();
    return true;
}

// Any child belongs to the slot selected before, so it is dropped here. Code that selects a nested
// archive has to set child after this call, or the new child would be released at once.
void ZrArcNode::Select(int slot, const GixArchiveEntry* entry) {
    if (child)
        child->Release();
    child = nullptr;
    selectedSlot = slot;
    selectedEntry = entry;
}

bool ZrArcNode::SelectMember(const wchar_t* member) {
    if (!member || !*member)
        return true;
    if (!index)
        return false;
    if (ZrStrLen(member) > MaxMemberChars)
        return false;  // a cut path could name another member
    wchar_t text[MaxMemberChars + 1];
    ZrStrCpy(text, member, sizeof(text));
    // A sub-song suffix is cut before the lookup: "x.mpc::3" is searched as "x.mpc".
    if (wchar_t* subSong = ZrStrStr(text, L"::"))
        *subSong = 0;
    const GixArchiveEntry* entry = nullptr;
    // The whole text is tried first, so "dir/inner.tar>" with nothing behind the '>' selects the
    // nested archive's own slot without opening it.
    int slot = index->FindByName(text, &entry);
    if (slot >= 0) {
        Select(slot, entry);
        return true;
    }
    wchar_t* arrow = ZrStrChr(text, L'>');
    if (!arrow || !arrow[1])
        return false;
    // The character after the '>' is overwritten for one lookup and then put back. For
    // "dir/inner.tar>song.mpc" the search sees "dir/inner.tar>", and "song.mpc" is left for the
    // child.
    const wchar_t kept = arrow[1];
    arrow[1] = 0;
    slot = index->FindByName(text, &entry);
    arrow[1] = kept;
    if (slot < 0)
        return false;
    // The nested archive is already open below this slot, so its node and listing are used again.
    if (child && selectedSlot == slot)
        return child->SelectMember(arrow + 1);
    ZrArcNode* opened = OpenChild(slot, entry);
    if (!opened)
        return false;
    // The rest is resolved in the new child before this node changes, so a failure leaves the old
    // selection and the old child in place.
    if (!opened->SelectMember(arrow + 1)) {
        opened->Release();
        return false;
    }
    Select(slot, entry);
    child = opened;
    return true;
}

bool ZrArcNode::OpenMember(const wchar_t* container, const wchar_t* member) {
    if (!Open(container))
        return false;
    if (member && *member && !SelectMember(member)) {
        Clear();
        return false;
    }
    return true;
}

// Returns a new node with one reference for the caller, and does not attach it; SelectMember and
// SelectNext set child themselves.
ZrArcNode* ZrArcNode::OpenChild(int slot, const GixArchiveEntry* entry) {
    // Depths 0 to MaxDepth - 1: a child deeper than that is never made, so an
    // archive that holds itself ends here.
    if (!index || depth >= MaxDepth - 1 || !entry)
        return nullptr;
    const wchar_t* name = NameOf(entry);
    const int nameLength = ZrStrLen(name);
    // Only a name with at least one character before a final '>' stands for a nested archive. This
    // also lets SelectNext try any selected entry and get null for a plain one.
    if (nameLength < 2 || name[nameLength - 1] != L'>')
        return nullptr;
    // Key and name together may have 259 characters: 259 * 2 is 518 bytes, below 520, while 260
    // characters reach 520 and are refused. Without the limit childPath would be cut and name
    // something else.
    if ((ZrStrLen(key) + nameLength) * int(sizeof(wchar_t)) >= PathBytes)
        return nullptr;
    IGixFile* file = nullptr;
    if (!index->OpenSlotFile(uint32_t(slot), &file, entry->fileSize))
        return nullptr;
    wchar_t childPath[MAX_PATH];
    ZrStrCpy(childPath, key, sizeof(childPath));
    ZrStrCat(childPath, name, sizeof(childPath));
    // The final '>' goes because OpenArchive adds it again when it makes the child's key.
    childPath[ZrStrLen(childPath) - 1] = 0;
    ZrArcNode* opened = new ZrArcNode;
    opened->depth = depth + 1;
    if (!opened->OpenArchive(file, index, childPath)) {
        opened->Release();
        opened = nullptr;
    }
    file->Release();
    return opened;
}

ZrArcNode* ZrArcNode::Deepest() {
    ZrArcNode* node = this;
    while (node->child)
        node = node->child;
    return node;
}

ZrArcNode* ZrArcNode::DeepestSelected() {
    ZrArcNode* node = this;
    for (;;) {
        if (!node->index || !node->selectedEntry)
            return nullptr;
        if (!node->child)
            return node;
        node = node->child;
    }
}

uint64_t ZrArcNode::GetMemberSize() {
    ZrArcNode* node = DeepestSelected();
    return node ? node->selectedEntry->fileSize : 0;
}

bool ZrArcNode::GetMemberTime(SYSTEMTIME* out) {
    if (!out)
        return false;
    memset(out, 0, sizeof(*out));
    ZrArcNode* node = DeepestSelected();
    if (!node || !FileTimeToSystemTime(&node->selectedEntry->lastWriteTime, out)) {
        // Zeroed again so that a failed conversion leaves nothing partial in out.
        memset(out, 0, sizeof(*out));
        return false;
    }
    return true;
}

bool ZrArcNode::OpenFile(IGixFile** out, uint64_t bytesWanted) {
    if (!out)
        return false;
    *out = nullptr;
    // Without an index only a CD track can be opened. A clone call that reports success but gives
    // no file is treated as a failure.
    if (!index)
        return cd && source && source->Clone(out) && *out;
    ZrArcNode* node = this;
    while (node->index && node->child)
        node = node->child;
    return node->index && node->index->OpenSlotFile(uint32_t(node->selectedSlot), out, bytesWanted);
}

// Opens the member anew on each call, so reading starts at its beginning every time. A CD track
// has no index and gives 0.
uint32_t ZrArcNode::ReadHead(void* buffer, uint32_t bytes) {
    if (!index || !buffer)
        return 0;
    ZrArcNode* node = this;
    while (node->index && node->child)
        node = node->child;
    IGixFile* file = nullptr;
    if (!node->index || !node->index->OpenSlotFile(uint32_t(node->selectedSlot), &file, bytes))
        return 0;
    const uint32_t read = file->Read(buffer, bytes);
    file->Release();
    return read;
}

bool ZrArcNode::OpenFileAndFolder(IGixFile** out, IGixFolder** folder, uint64_t bytesWanted) {
    if (out)
        *out = nullptr;
    if (folder)
        *folder = nullptr;
    if (!out || !folder)
        return false;
    ZrArcNode* deepest = Deepest();
    if (!deepest->index) {
        if (!source || !cd || !source->Clone(out) || !*out)
            return false;
        *folder = new ZrGixCdaFolder;
        return true;
    }
    if (!deepest->index->OpenSlotFile(uint32_t(deepest->selectedSlot), out, bytesWanted))
        return false;
    wchar_t text[MAX_PATH];
    text[0] = 0;
    wchar_t member[MAX_PATH];
    GetMemberPath(member, sizeof(member));
    // When key and member do not fit together, text stays empty and the folder is made without a
    // path; the file is still handed out.
    if (ZrStrLen(key) <= MAX_PATH - 1 && member[0] && ZrStrLen(key) + ZrStrLen(member) < MAX_PATH) {
        ZrStrCpy(text, key, sizeof(text));
        ZrStrCat(text, member, sizeof(text));
    }
    // The chain runs from the outermost index inwards. Its one extra element stays null and marks
    // the end even at 32 links.
    ZrArcIndex* chain[MaxDepth + 1] = {};
    int links = 0;
    for (ZrArcNode* node = this; node && node->index && links < MaxDepth; node = node->child)
        chain[links++] = node->index;
    ZrGixFolder* made = new ZrGixFolder;
    made->Init(chain, text);
    // The names come from this outer node, since OpenChild does not pass them on to children.
    made->SetListedNames(listed);
    *folder = made;
    return true;
}

bool ZrArcNode::HasMember(const wchar_t* member) {
    if (!member)
        return false;
    ZrArcNode* node = this;
    const wchar_t* rest = member;
    // Each open level uses up one part: with one child open, "dir/inner.tar>song.mpc" is looked up
    // there as "song.mpc". The selection does not move.
    while (node->child) {
        const wchar_t* arrow = ZrStrChr(rest, L'>');
        if (!arrow)
            return false;
        rest = arrow + 1;
        node = node->child;
        if (!node->index)
            return false;
    }
    return node->index && node->index->FindByName(rest, nullptr) >= 0;
}

wchar_t* ZrArcNode::GetMemberPath(wchar_t* buffer, int bytes) {
    if (!buffer || bytes < int(sizeof(wchar_t)))
        return buffer;
    buffer[0] = 0;
    // One unit is kept for the final null, so 520 bytes hold 259 characters.
    const int room = bytes / int(sizeof(wchar_t)) - 1;
    int length = 0;
    for (ZrArcNode* node = this; node && node->selectedEntry; node = node->child) {
        const wchar_t* name = NameOf(node->selectedEntry);
        const int nameLength = ZrStrLen(name);
        if (length + nameLength > room) {
            buffer[0] = 0;  // never a cut member path
            return buffer;
        }
        // No separator is added, because the name of a nested archive's slot already ends with
        // '>'.
        wmemcpy(buffer + length, name, nameLength);
        length += nameLength;
        buffer[length] = 0;
    }
    return buffer;
}

wchar_t* ZrArcNode::GetFullPath(wchar_t* buffer, int bytes) {
    if (!buffer || bytes < int(sizeof(wchar_t)))
        return buffer;
    buffer[0] = 0;
    const int keyLength = ZrStrLen(key);
    const int room = bytes / int(sizeof(wchar_t)) - 1;
    // At least one character must remain for the member. For "C:\m\a.tar>" (11) and "x.mpc" (5)
    // the buffer needs 17 units, which is 34 bytes.
    if (keyLength >= room)
        return buffer;
    wchar_t member[2 * MAX_PATH];
    GetMemberPath(member, sizeof(member));
    if (!member[0] || keyLength + ZrStrLen(member) > room)
        return buffer;
    ZrStrCpy(buffer, key, bytes);
    ZrStrCat(buffer, member, bytes);
    return buffer;
}

// The text belongs to the entry or is a static empty string, so the caller must not free it.
const wchar_t* ZrArcNode::GetEntryName() {
    ZrArcNode* node = DeepestSelected();
    return node && node->selectedEntry->text ? node->selectedEntry->text : emptyText;
}

bool ZrArcNode::SelectInFolder(const wchar_t* folder, uint32_t from) {
    index->Lock();
    bool found = false;
    // GetSlot past the filled slots gives the first new one, not the one asked for: with 3 slots
    // filled, asking for 5 would give slot 3. The table is therefore filled beyond s before slot s
    // is read. The selection changes only on a match.
    for (uint32_t s = from;; ++s) {
        ZrArcIndex::Slot* slot = nullptr;
        // Slots are fetched in order up to s.
        while (index->Count() <= s && index->GetSlot(index->Count(), nullptr)) {
        }
        if (s >= index->Count() || !index->GetSlot(s, &slot) || !slot)
            break;
        if (IsDirectChild(NameOf(slot->entry), folder)) {
            Select(int(s), slot->entry);
            found = true;
            break;
        }
    }
    index->Unlock();
    return found;
}

bool ZrArcNode::SelectFirstInFolder() {
    ZrArcNode* node = Deepest();
    if (!node->index || !node->selectedEntry)
        return false;
    wchar_t folder[MAX_PATH];
    ZrGetMemberFolder(folder, NameOf(node->selectedEntry), sizeof(folder));
    return node->SelectInFolder(folder, 0);
}

bool ZrArcNode::SelectNextInFolder() {
    ZrArcNode* node = Deepest();
    if (!node->index || !node->selectedEntry)
        return false;
    wchar_t name[MAX_PATH];
    ZrStrCpy(name, NameOf(node->selectedEntry), sizeof(name));
    const int length = ZrStrLen(name);
    // A final '>' or '/' is the entry's own mark. Without it "a/sub/" becomes "a/sub", so the
    // search goes on in "a/", beside the subfolder and not inside it.
    if (length > 0 && (name[length - 1] == L'>' || name[length - 1] == L'/'))
        name[length - 1] = 0;
    wchar_t folder[MAX_PATH];
    ZrGetMemberFolder(folder, name, sizeof(folder));
    return node->SelectInFolder(folder, uint32_t(node->selectedSlot) + 1);
}

// With slots "a.mpc", "x.tar>" and "x.tar", the walk opens a child at slot 1, goes through its
// members and, when the child reports its end, moves to slot 2, where Select releases the child.
bool ZrArcNode::SelectNext() {
    if (!index)
        return false;
    if (child) {
        if (child->SelectNext())
            return true;
    } else if (selectedEntry) {
        ZrArcNode* opened = OpenChild(selectedSlot, selectedEntry);
        if (opened) {
            // Set without Select, because selectedSlot must keep naming the slot this child was
            // opened from.
            child = opened;
            return true;
        }
    }
    index->Lock();
    ZrArcIndex::Slot* slot = nullptr;
    const uint32_t next = uint32_t(selectedSlot) + 1;
    // next may equal the count, since the first slot fetched then has just that number. A larger
    // next would receive a slot with a different number.
    const bool found = next <= index->Count() && index->GetSlot(next, &slot) && slot;
    if (found)
        Select(int(next), slot->entry);
    index->Unlock();
    return found;
}

ZrGixSource::~ZrGixSource() {
    Close();
}

// After success exactly one of file and node is set, and the other methods choose by that. The
// member is used for archives only; an empty one leaves the first entry selected.
bool ZrGixSource::Open(const wchar_t* container, const wchar_t* member) {
    Close();
    if (!container)
        return false;
    if (ZrIsArchivePath(ZrGetExt(container))) {
        node = new ZrArcNode;
        if (node->Open(container) && node->SelectMember(member))
            return true;
    } else {
        file = new ZrGixLocalFile;
        if (file->Open(container))
            return true;
    }
    // Also releases the half-opened object, so GetSize and ReadHead give 0 after a failure.
    Close();
    return false;
}

void ZrGixSource::Close() {
    if (file)
        file->Release();
    file = nullptr;
    if (node)
        node->Release();
    node = nullptr;
}

uint64_t ZrGixSource::GetSize() {
    if (file)
        return uint64_t(file->GetSize());
    return node ? node->GetMemberSize() : 0;
}

uint32_t ZrGixSource::ReadHead(void* buffer, uint32_t bytes) {
    if (file)
        return file->Read(buffer, bytes);
    return node ? node->ReadHead(buffer, bytes) : 0;
}
