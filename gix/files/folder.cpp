/*
 * Lists and opens what lies around a path that may run through disk folders and nested archives.
 * Init decides whether the folder lies in an archive, at an http address or on disk, and fills the
 * chain of indexes; listing and opening give 0 while innermost is null. Both opening methods turn
 * the name into one full path with ResolvePath and let ChainLevel pick the held index that covers
 * it. OpenFolder enters at most one archive by itself and leaves the rest of the way to a new
 * folder.
 */
#include "gix/files/folder.h"

#include <cstring>

#include "base/files/file_queries.h"
#include "base/files/folder_names.h"
#include "base/text/zr_string.h"
#include "gix/files/arc_index.h"
#include "gix/files/archive_open.h"
#include "gix/files/cloneable_file.h"
#include "gix/abi/gix_file.h"
#include "gix/files/local_file.h"
#include "gix/files/local_unarc.h"

namespace {

constexpr uint32_t LastEntryIndex = 8191;
constexpr uint32_t DeepProbeStep = 100;
constexpr int PathUnits = MAX_PATH;

// The number of '/' in rest that further characters follow (a subfolder's
// final '/' does not count).
uint32_t InnerSeparators(const wchar_t* rest) {
    uint32_t separators = 0;
    for (const wchar_t* c = rest; *c; ++c) {
        if (*c == L'/' && c[1])
            ++separators;
    }
    return separators;
}

uint32_t CopyEntryName(const wchar_t* name, wchar_t* buffer, uint32_t bytes) {
    const uint32_t needed = uint32_t(ZrStrLen(name) + 1) * sizeof(wchar_t);
    if (buffer && bytes >= needed)
        wmemcpy(buffer, name, needed / sizeof(wchar_t));
    return needed;
}

bool EndsLikeFolder(const wchar_t* text) {
    const int length = ZrStrLen(text);
    return length > 0 &&
           (text[length - 1] == L'/' || text[length - 1] == L'>' || text[length - 1] == L'\\');
}

// Removes count units at position at, in place.
void RemoveUnits(wchar_t* text, int at, int count) {
    memmove(text + at, text + at + count, (ZrStrLen(text + at + count) + 1) * sizeof(wchar_t));
}

}  // namespace

ZrGixFolder::ZrGixFolder() = default;

ZrGixFolder::~ZrGixFolder() {
    ReleaseChain();
    if (disk)
        DeleteCriticalSection(&lock);
    if (deep)
        deep->Release();
}

// Serves the destructor and an Init that fails after filling the chain. The nulled entries keep a
// second call from releasing twice.
void ZrGixFolder::ReleaseChain() {
    for (int i = 0; i <= MaxChain; ++i) {
        if (chain[i])
            chain[i]->Release();
        chain[i] = nullptr;
    }
    innermost = nullptr;
}

int ZrGixFolder::ChainCount() const {
    int n = 0;
    while (n < MaxChain && chain[n])
        ++n;
    return n;
}

// Needs a fresh object, since it neither releases an earlier chain nor checks for an existing
// lock. What follows the last '/' or '>' is cut off, so "C:/music/a.zip" gives the folder
// "C:/music/"; OpenFolder relies on this to build the folder around an archive.
uint32_t ZrGixFolder::Init(ZrArcIndex* const* given, const wchar_t* text) {
    if (!text || ZrStrLen(text) >= PathUnits)
        return 0;  // a cut path would name another folder
    ZrStrReplace(path, sizeof(path), text, L"\\", L"/");
    wchar_t* slash = ZrStrRChr(path, L'/');
    wchar_t* arrow = ZrStrRChr(path, L'>');
    wchar_t* end = slash > arrow ? slash : arrow;
    if (!end)
        return 0;
    end[1] = 0;
    nameEnd = int(end - path);
    nameStart = 0;
    // For "C:/music/a.tar>dir/" nameEnd is 18 and nameStart 15, which leaves "dir" as the name.
    for (int i = 0; i < nameEnd; ++i) {
        if (path[i] == L'/' || path[i] == L'>')
            nameStart = i + 1;
    }
    // An archive's root is named without its last extension: "a.tar>" gives "a". A dot at
    // nameStart is not taken, so ".tar" does not become an empty name.
    if (path[nameEnd] == L'>') {
        for (int i = nameEnd - 1; i > nameStart; --i) {
            if (path[i] == L'.') {
                nameEnd = i;
                break;
            }
        }
    }

    arrow = ZrStrRChr(path, L'>');
    if (arrow) {
        if (!given || !given[0])
            return 0;
        const int prefix = int(arrow + 1 - path);
        int n = 0;
        while (n < MaxChain && given[n]) {
            chain[n] = given[n];
            chain[n]->AddRef();
            ++n;
        }
        innermost = chain[n - 1];
        if (path[prefix] && innermost->FindByName(path + prefix, nullptr) < 0) {
            ReleaseChain();
            return 0;
        }
        memberPrefix = prefix;
        return 1;
    }

    const int terminator = ZrStrLen(path);
    if (ZrStrNCmp(path, L"http://", 7) == 0) {
        if (!given || !given[0])
            return 0;
        chain[0] = given[0];
        chain[0]->AddRef();
        innermost = chain[0];
        // Pointing at the terminator makes the member prefix empty, so EnumEntries leaves out
        // nothing by folder.
        memberPrefix = terminator;
        return 1;
    }
    if (!ZrFolderExists(path))
        return 0;
    ZrArcIndex* index = nullptr;
    if (given && given[0]) {
        if (given[1])
            return 0;
        index = given[0];
        index->AddRef();
    } else {
        ZrGixLocalUnArc* listing = new ZrGixLocalUnArc;
        if (listing->Open(path, false))
            index = new ZrArcIndex(listing, nullptr);
        listing->Release();
        if (!index)
            return 0;
    }
    // Set only after the last way to fail, so the destructor never deletes a lock that was not
    // created.
    disk = 1;
    InitializeCriticalSection(&lock);
    chain[0] = index;
    innermost = index;
    memberPrefix = terminator;
    return 1;
}

uint32_t GIX_CALL ZrGixFolder::GetName(wchar_t* buffer, uint32_t bytes) {
    const int length = nameEnd - nameStart;
    if (buffer && bytes >= sizeof(wchar_t))
        buffer[0] = 0;
    if (length <= 0)
        return 0;
    const uint32_t needed = uint32_t(length + 1) * sizeof(wchar_t);
    if (buffer && bytes >= needed) {
        wmemcpy(buffer, path + nameStart, length);
        buffer[length] = 0;
        // The root "C:/" has the name "C:", reported as "C$", since ':' cannot stand in a Windows
        // file name.
        if (length == 2 && buffer[1] == L':')
            buffer[1] = L'$';
    }
    return needed;
}

uint32_t GIX_CALL ZrGixFolder::EnumEntries(uint32_t index, wchar_t* buffer, uint32_t bytes,
                                           uint32_t depth) {
    if (buffer && bytes >= sizeof(wchar_t))
        buffer[0] = 0;
    if (index > LastEntryIndex || !innermost || memberPrefix < 0)
        return 0;
    if (disk && depth > 0)
        return DeepEntry(index, buffer, bytes, depth);
    // The index counts qualifying entries, not slots, and each call walks from slot 0 again. Under
    // the prefix "dir/", the entry "dir/sub/x.txt" leaves "sub/x.txt" and counts from depth 1 on,
    // while "dir/sub/" counts at depth 0 too.
    const wchar_t* prefix = path + memberPrefix;
    const int prefixLength = ZrStrLen(prefix);
    uint32_t qualifying = 0;
    uint32_t result = 0;
    innermost->Lock();
    for (uint32_t s = 0;; ++s) {
        ZrArcIndex::Slot* slot = nullptr;
        if (!innermost->GetSlot(s, &slot) || !slot || !slot->entry || !slot->entry->path)
            break;
        const wchar_t* name = slot->entry->path;
        if (ZrStrNCmpI(name, prefix, prefixLength) != 0 || !name[prefixLength])
            continue;
        const wchar_t* rest = name + prefixLength;
        if (InnerSeparators(rest) > depth)
            continue;
        if (qualifying++ == index) {
            result = CopyEntryName(rest, buffer, bytes);
            break;
        }
    }
    innermost->Unlock();
    return result;
}

// Builds its own index on first use and keeps it until the destructor; when the listing cannot be
// opened, deep stays null and the next call tries again. The folder's lock keeps two callers from
// building it twice, and is taken before the index's own lock.
uint32_t ZrGixFolder::DeepEntry(uint32_t index, wchar_t* buffer, uint32_t bytes, uint32_t depth) {
    uint32_t result = 0;
    EnterCriticalSection(&lock);
    if (!deep) {
        ZrGixLocalUnArc* listing = new ZrGixLocalUnArc;
        if (listing->Open(path, true))
            deep = new ZrArcIndex(listing, nullptr);
        listing->Release();
    }
    if (deep) {
        deep->Lock();
        // Slots are fetched in order; every hundredth is probed for the depth.
        const uint32_t firstProbe = index < DeepProbeStep ? index : DeepProbeStep;
        for (uint32_t s = 0; s <= index; ++s) {
            ZrArcIndex::Slot* slot = nullptr;
            if (!deep->GetSlot(s, &slot) || !slot || !slot->entry || !slot->entry->path)
                break;
            const wchar_t* name = slot->entry->path;
            // Here index counts slots, and a probed entry that is too deep gives 0 instead of
            // being skipped. Index 40 probes slot 40 alone; index 250 probes slots 100 and 200.
            const bool probe = s == firstProbe || (s > firstProbe && s % DeepProbeStep == 0);
            if (probe && InnerSeparators(name) > depth)
                break;
            if (s == index)
                result = CopyEntryName(name, buffer, bytes);
        }
        deep->Unlock();
    }
    LeaveCriticalSection(&lock);
    return result;
}

// Compares both paths without case up to the first difference and counts the '>' they share. With
// the path "C:/a.zip>dir/", "C:/a.zip>x.txt" shares one, so the level is 0 and rest is "x.txt";
// "C:/b.zip>x.txt" shares none and gives -1.
int ZrGixFolder::ChainLevel(const wchar_t* full, const wchar_t** rest) const {
    *rest = full;
    if (!path[0])
        return -1;
    int passed = 0;
    for (int i = 0; path[i] && full[i] && ZrCharLower(path[i]) == ZrCharLower(full[i]); ++i) {
        if (full[i] == L'>') {
            ++passed;
            *rest = full + i + 1;
        }
    }
    if (passed == 0)
        return -1;
    int level = passed - 1;
    int arrows = 0;
    for (const wchar_t* c = path; *c; ++c)
        arrows += *c == L'>';
    // Lines the levels up with the chain's end when it holds fewer indexes than the path has '>'.
    // With three '>' and two indexes, sharing two gives 1 - 3 + 2 = 0, and sharing one gives -1,
    // no index.
    if (arrows >= 2)
        level = level - arrows + ChainCount();
    return level;
}

void ZrGixFolder::ResolvePath(wchar_t* out, const wchar_t* base, const wchar_t* relative) {
    const int bytes = PathUnits * sizeof(wchar_t);
    // Twice the size of out, so an overlong join shows by its length and is refused. That test
    // comes before the ".." parts are resolved, even if they would have shortened the path enough.
    wchar_t text[2 * PathUnits];
    const int textBytes = sizeof(text);
    if (!relative || !*relative) {
        ZrStrCpy(text, base, textBytes);
    } else if (relative[0] == L'/' && relative[1] != L'/' && base[0] && base[1] == L':') {
        // A single leading '/' means the root of base's drive: "/x/y" against "C:/music/" gives
        // "C:/x/y".
        text[0] = base[0];
        text[1] = base[1];
        text[2] = 0;
        ZrStrCat(text, relative, textBytes);
    } else if (relative[0] == L'/' || relative[0] == L'\\' ||
               (relative[0] && relative[1] == L':') || ZrStrNCmp(relative, L"http://", 7) == 0) {
        ZrStrCpy(text, relative, textBytes);
    } else {
        ZrStrCpy(text, base, textBytes);
        ZrStrCat(text, relative, textBytes);
    }
    out[0] = 0;
    if (ZrStrLen(text) >= PathUnits)
        return;  // never a cut path
    for (wchar_t* c = text; *c; ++c) {
        if (*c == L'\\')
            *c = L'/';
    }
    // "./" after a separator, then leading ones.
    for (bool changed = true; changed;) {
        changed = false;
        // The separator required before the dot keeps the second dot of "../" from matching. A
        // removal shifts the text, so the search starts again.
        for (int i = 1; text[i]; ++i) {
            if (text[i] == L'.' && text[i + 1] == L'/' &&
                (text[i - 1] == L'/' || text[i - 1] == L'>')) {
                RemoveUnits(text, i, 2);
                changed = true;
                break;
            }
        }
    }
    while (text[0] == L'.' && text[1] == L'/')
        RemoveUnits(text, 0, 2);
    // ".." parts.
    for (;;) {
        wchar_t* up = ZrStrStr(text, L">../");
        if (!up)
            up = ZrStrStr(text, L"/../");
        if (!up) {
            if (ZrStrNCmp(text, L"../", 3) == 0) {
                ZrStrCpy(out, text, bytes);
                return;
            }
            break;
        }
        // The part before the ".." goes too: in "C:/a/b/../c" cut is 6 and keep 4, so five units
        // from 5 on are removed, giving "C:/a/c". With ">../" that part is the archive's name, so
        // "C:/m/a.zip>../x" becomes "C:/m/x", beside the archive.
        const int cut = int(up - text);
        int keep = -1;
        for (int i = cut - 1; i >= 0; --i) {
            if (text[i] == L'/' || text[i] == L'>') {
                keep = i;
                break;
            }
        }
        if (keep < 0)
            return;  // above the root
        RemoveUnits(text, keep + 1, cut + 4 - (keep + 1));
    }
    // Trailing dots of every part.
    for (int i = 0; text[i];) {
        // This must follow the ".." step, whose dots it would otherwise remove. "dir./a.." becomes
        // "dir/a", while dots inside a name, as in "a..b", stay.
        if (text[i] != L'.') {
            ++i;
            continue;
        }
        int run = i;
        while (text[run] == L'.')
            ++run;
        if (text[run] == 0) {
            text[i] = 0;
            break;
        }
        if (text[run] == L'/' || text[run] == L'>')
            RemoveUnits(text, i, run - i);
        else
            i = run;
    }
    if (!ZrStrStr(text, L"http://")) {
        const int start = text[0] == L'/' && text[1] == L'/' ? 2 : 0;
        for (int i = start; text[i]; ++i) {
            while (text[i] == L'/' && text[i + 1] == L'/')
                RemoveUnits(text, i + 1, 1);
        }
    }
    ZrStrCpy(out, text, bytes);
}

uint32_t GIX_CALL ZrGixFolder::OpenFile(const wchar_t* name, IGixFile** out) {
    if (!out)
        return 0;
    *out = nullptr;
    if (!innermost)
        return 0;
    wchar_t full[PathUnits];
    ResolvePath(full, path, name);
    if (!full[0] || EndsLikeFolder(full) || ZrStrStr(full, L"../"))
        return 0;
    const wchar_t* rest = nullptr;
    const int level = ChainLevel(full, &rest);
    if (level >= 0) {
        if (level >= ChainCount())
            return 0;
        const GixArchiveEntry* entry = nullptr;
        const int slot = chain[level]->FindByName(rest, &entry);
        return slot >= 0 && entry &&
                       chain[level]->OpenSlotFile(uint32_t(slot), out, entry->fileSize)
                   ? 1
                   : 0;
    }
    // A member of an archive this folder's chain does not reach is not
    // looked for among the folder's own files.
    if (ZrStrChr(full, L'>'))
        return 0;
    for (wchar_t* c = full; *c; ++c) {
        if (*c == L'/')
            *c = L'\\';
    }
    if ((listed && listed->Holds(full) && !listed->Has(full)) || !ZrFileExists(full))
        return 0;
    // The cloneable file holds its own reference, so the Release below leaves it the sole owner,
    // or frees the local file when it could not be opened.
    ZrGixLocalFile* file = new ZrGixLocalFile;
    if (file->Open(full))
        *out = new ZrGixCloneableFile(nullptr, file, nullptr);
    file->Release();
    return *out ? 1 : 0;
}

// Each round opens at most one archive and recurses into the new folder until its path equals the
// request. For "C:/a.zip>b.zip>dir/" asked of "C:/music/", the first round indexes a.zip and makes
// "C:/a.zip>", the second indexes b.zip and makes the full path, and the third returns that folder
// itself.
uint32_t GIX_CALL ZrGixFolder::OpenFolder(const wchar_t* name, IGixFolder** out) {
    if (!out)
        return 0;
    *out = nullptr;
    if (!innermost)
        return 0;
    wchar_t full[PathUnits];
    ResolvePath(full, path, name);
    if (!full[0] || !EndsLikeFolder(full) || ZrStrStr(full, L"../"))
        return 0;
    if (ZrStrCmpI(full, path) == 0) {
        AddRef();
        *out = this;
        return 1;
    }
    const wchar_t* rest = nullptr;
    const int level = ChainLevel(full, &rest);
    ZrArcIndex* newChain[MaxChain + 1] = {};
    int links = 0;
    wchar_t* cut = nullptr;
    bool ok = true;
    if (level < 0) {
        cut = ZrStrChr(full, L'>');
        if (cut) {
            *cut = 0;
            ZrGixLocalFile* local = new ZrGixLocalFile;
            IGixFile* file = nullptr;
            if (local->Open(full))
                file = new ZrGixCloneableFile(nullptr, local, nullptr);
            local->Release();
            ZrGixFolder* around = new ZrGixFolder;
            around->Init(nullptr, full);
            ZrArcIndex* index = file ? ZrOpenArchiveIndex(file, around) : nullptr;
            around->Release();
            if (file)
                file->Release();
            if (!index)
                return 0;
            newChain[links++] = index;
            *cut = L'>';
            cut = ZrStrChr(cut + 1, L'>');
        }
    } else {
        if (level >= ChainCount())
            return 0;
        for (int i = 0; i <= level; ++i) {
            // newChain holds references of its own, released at the end whatever the outcome; Init
            // takes separate ones for the new folder.
            newChain[links] = chain[i];
            newChain[links++]->AddRef();
        }
        cut = ZrStrChr(rest, L'>');
        if (cut) {
            // Each nested archive adds a level; a chain holds MaxChain.
            ok = links < MaxChain;
            IGixFile* file = nullptr;
            ZrArcIndex* index = nullptr;
            if (ok) {
                *cut = 0;
                // rest points into full, so the cut ends it after the nested archive's name. The
                // '>' is put back once the index is open, because the next round needs the whole
                // path.
                ok = chain[level]->OpenByName(rest, &file);
            }
            if (ok) {
                ZrGixFolder* around = new ZrGixFolder;
                ok = around->Init(newChain, full) != 0;
                if (ok)
                    index = ZrOpenArchiveIndex(file, around);
                around->Release();
                file->Release();
                ok = index != nullptr;
            }
            if (ok) {
                newChain[links++] = index;
                *cut = L'>';
                cut = ZrStrChr(cut + 1, L'>');
            }
        }
    }
    uint32_t result = 0;
    if (ok) {
        // The folder up to the next archive (when there is one); it opens the
        // rest of the way, one archive at a time.
        if (cut)
            *cut = 0;
        ZrGixFolder* folder = new ZrGixFolder;
        const bool made = folder->Init(links ? newChain : nullptr, full) != 0;
        if (cut)
            *cut = L'>';
        if (made)
            result = folder->OpenFolder(full, out);
        // The reference that out received in OpenFolder keeps the folder alive past this Release.
        folder->Release();
    }
    for (int i = 0; i < links; ++i)
        newChain[i]->Release();
    return result;
}
