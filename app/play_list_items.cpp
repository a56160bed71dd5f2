/*
 * Keeps the entries of a play list in an array that owns them, sorts them by several keys, and
 * derives the texts for title and kind. Removal by path goes in stages: ZrRemoveList gathers
 * normalised copies of the paths, DoRemove marks the matching entries through their temporary
 * value, and TemporarySort can then gather the marked ones at the end for DeleteRange. Awaited
 * entries are also held in a set of addresses, which has to let go of an entry before it is
 * deleted.
 */
#include "app/play_list_items.h"

#include <cwchar>
#include <string>

#include "base/files/zr_path.h"
#include "base/text/zr_string.h"
#include "media/file_types.h"

namespace {

// A limit in bytes, not characters: 64 characters of 2 bytes are 128, the size of the buffers in
// cmp_title.
constexpr int KindBytes = 64 * sizeof(wchar_t);

const ZrPlayListItem* Entry(const void* item) {
    return static_cast<const ZrPlayListItem*>(item);
}

// Orders entries by one column. The result is multiplied by the direction, so 1 keeps the order
// and -1 reverses it; a column without a case leaves entries equal.
class cmp_title : public ZrArray::Compare {
public:
    cmp_title(int column, int direction) : column(column), direction(direction) {}
    int Cmp(const void* a, const void* b) override {
        const ZrPlayListItem* x = Entry(a);
        const ZrPlayListItem* y = Entry(b);
        int result = 0;
        switch (column) {
        case 0: result = ZrStrCmpI(x->title, y->title); break;
        case 1: result = ZrStrCmpI(x->artist, y->artist); break;
        // Unknown lengths are negative, so they come before the known ones when the direction is
        // 1.
        case 2: result = x->length < y->length ? -1 : (x->length > y->length ? 1 : 0); break;
        case 3: {
            wchar_t kindX[64];
            wchar_t kindY[64];
            result = ZrStrCmpI(ZrGetKindText(kindX, sizeof(kindX), x),
                               ZrGetKindText(kindY, sizeof(kindY), y));
            break;
        }
        case 4: result = ZrStrCmpI(x->path.full, y->path.full); break;
        default: break;
        }
        return result * direction;
    }

private:
    int column;
    int direction;
};

// Compares temporary positions, or insertion numbers.
class cmp_temporary : public ZrArray::Compare {
public:
    explicit cmp_temporary(bool byNumber) : byNumber(byNumber) {}
    int Cmp(const void* a, const void* b) override {
        const int32_t x = byNumber ? Entry(a)->number : Entry(a)->temporary;
        const int32_t y = byNumber ? Entry(b)->number : Entry(b)->temporary;
        // Compared rather than subtracted, because the difference of two int32_t values can
        // overflow.
        return x < y ? -1 : (x > y ? 1 : 0);
    }

private:
    bool byNumber;
};

class cmp_filename : public ZrArray::Compare {
public:
    int Cmp(const void* a, const void* b) override {
        return ZrStrCmpI(Entry(a)->path.full, Entry(b)->path.full);
    }
};

// A listed path against an entry (the key comes first).
class FindPath : public ZrArray::Compare {
public:
    int Cmp(const void* key, const void* item) override {
        return ZrStrCmpI(static_cast<const wchar_t*>(key), Entry(item)->path.full);
    }
};

class ComparePaths : public ZrArray::Compare {
public:
    int Cmp(const void* a, const void* b) override {
        return ZrStrCmpI(static_cast<const wchar_t*>(a), static_cast<const wchar_t*>(b));
    }
};

// False means that the entry was marked before, which tells DoRemove to look for another copy of
// the path. The mark overwrites the entry's temporary position.
bool Mark(ZrPlayListItem* entry) {
    if (entry->temporary >= ZrPlayListRemovalMark)
        return false;
    entry->temporary = ZrPlayListRemovalMark;
    return true;
}

}  // namespace

ZrPlayListItems::~ZrPlayListItems() {
    Clear();
}

std::wstring ZrFileNameTitle(const ZrFileName& path) {
    // Built from the container, so an entry inside an archive gets the archive's name:
    // "C:\music\a.mod" gives "[a.mod]".
    return L"[" + std::wstring(ZrGetFileName(path.container ? path.container : L"")) + L"]";
}

bool ZrTitleFromFileName(ZrPlayListItem* entry) {
    if (!entry || entry->title[0])
        return false;
    // SetText takes both texts, so the present artist is handed back with the new title.
    entry->SetText(ZrFileNameTitle(entry->path).c_str(), entry->artist);
    return true;
}

ZrPlayListItem* ZrPlayListItems::AddNew() {
    return Add(new ZrPlayListItem());
}

// The list owns the entry from here on and deletes it in Free or Clear.
ZrPlayListItem* ZrPlayListItems::Add(ZrPlayListItem* entry) {
    items.Add(entry);
    return entry;
}

// The address leaves the awaited set before the delete; otherwise TakeAwaited could hand out a
// freed entry. Taking it out of the array is left to the caller.
void ZrPlayListItems::Free(ZrPlayListItem* entry) {
    if (entry->awaited)
        awaited.erase(entry);
    delete entry;
}

void ZrPlayListItems::Delete(int index) {
    if (index < 0 || index >= items.count)
        return;
    Free(Get(index));
    items.RemoveAt(index);
}

// Both ends are included: 2 and 4 delete three entries. A range that does not fit the list changes
// nothing. The entries are freed first, while the array still holds their pointers.
void ZrPlayListItems::DeleteRange(int first, int last) {
    if (first < 0 || first > last || last >= items.count)
        return;
    for (int index = first; index <= last; ++index)
        Free(Get(index));
    items.RemoveRange(first, last);
}

void ZrPlayListItems::Clear() {
    for (int index = 0; index < items.count; ++index)
        delete Get(index);
    items.Clear(0);
    awaited.clear();
}

void ZrPlayListItems::Await(ZrPlayListItem* entry) {
    entry->awaited = true;
    awaited.insert(entry);
}

// The address is looked up before it is dereferenced, so it may belong to an entry deleted
// meanwhile; the answer is then null. A second call for the same wait gives null too.
ZrPlayListItem* ZrPlayListItems::TakeAwaited(const void* entry) {
    if (awaited.erase(entry) == 0)
        return nullptr;
    auto* taken = static_cast<ZrPlayListItem*>(const_cast<void*>(entry));
    taken->awaited = false;
    return taken;
}

void ZrPlayListItems::Sort(int column, int direction) {
    cmp_title comparator(column, direction);
    // Counts the sorts; a changed number tells that row numbers noted earlier may no longer fit.
    ++sorts;
    items.Sort(comparator, true);
}

// Ascending, so entries carrying the removal mark end up behind those with lower values.
void ZrPlayListItems::TemporarySort() {
    cmp_temporary comparator(false);
    ++sorts;
    items.Sort(comparator, false);
}

void ZrPlayListItems::NumberSort() {
    cmp_temporary comparator(true);
    ++sorts;
    items.Sort(comparator, true);
}

void ZrPlayListItems::FileNameSort_unstable() {
    cmp_filename comparator;
    ++sorts;
    items.Sort(comparator, false);
}

ZrRemoveList::~ZrRemoveList() {
    Clear();
}

void ZrRemoveList::Add(const wchar_t* path) {
    // Created at the first path and growing as needed. HEAP_NO_SERIALIZE leaves out locking, so
    // one list must not be used by two threads at once.
    if (!heap)
        heap = HeapCreate(HEAP_NO_SERIALIZE, 32768, 0);
    if (!heap || !path)
        return;
    const size_t chars = wcslen(path) + 1;
    auto* copy = static_cast<wchar_t*>(HeapAlloc(heap, 0, chars * sizeof(wchar_t)));
    if (!copy)
        return;
    wmemcpy(copy, path, chars);
    // Backslashes separate folders up to the first ">", slashes after it: "C:/a/b.zip>x\y.mod"
    // becomes "C:\a\b.zip>x/y.mod".
    bool member = false;
    for (wchar_t* c = copy; *c; ++c) {
        if (*c == L'>')
            member = true;
        else if (!member && *c == L'/')
            *c = L'\\';
        else if (member && *c == L'\\')
            *c = L'/';
    }
    paths.Add(copy);
}

// Sorting brings equal paths together, and going from the end keeps the indexes still to visit
// valid. A path left in twice would mark two entries. The dropped copies keep their memory until
// Clear.
void ZrRemoveList::RemoveOverlap() {
    ComparePaths comparator;
    paths.Sort(comparator, false);
    for (int index = paths.count - 1; index > 0; --index) {
        if (comparator.Cmp(paths.Get(index - 1), paths.Get(index)) == 0)
            paths.RemoveAt(index);
    }
}

// Marks at most one entry per path and returns how many were newly marked; nothing is deleted
// here. The entries must already be in path order, as FileNameSort_unstable leaves them, since
// copies of a path are sought only next to each other.
int ZrRemoveList::DoRemove(ZrPlayListItems* list) {
    if (list->Count() == 0)
        return 0;
    RemoveOverlap();
    FindPath finder;
    int marked = 0;
    for (int n = 0; n < paths.count; ++n) {
        const auto* path = static_cast<const wchar_t*>(paths.Get(n));
        const int found = list->items.FindIndex(path, finder);
        if (found < 0)
            continue;
        if (Mark(list->Get(found))) {
            ++marked;
            continue;
        }
        // The entry found was marked before, so its neighbours with the same path are tried, first
        // upwards, then downwards. With rows 4 to 6 alike and 5 marked, row 4 is taken, or row 6
        // if 4 is marked too.
        bool done = false;
        for (int j = found - 1; j >= 0 && !done; --j) {
            ZrPlayListItem* entry = list->Get(j);
            if (ZrStrCmpI(path, entry->path.full) != 0)
                break;
            done = Mark(entry);
        }
        for (int j = found + 1; j < list->Count() && !done; ++j) {
            ZrPlayListItem* entry = list->Get(j);
            if (ZrStrCmpI(path, entry->path.full) != 0)
                break;
            done = Mark(entry);
        }
        if (done)
            ++marked;
    }
    return marked;
}

// Destroying the heap frees the copies in one go, so the array of pointers into it is emptied
// first. With the heap null again, Add can start a new one.
void ZrRemoveList::Clear() {
    paths.Clear(0);
    if (heap)
        HeapDestroy(heap);
    heap = nullptr;
}

// The module's short name comes first, then the extension, then the container. The buffer must
// hold the given number of bytes, of which at most KindBytes are used.
wchar_t* ZrGetKindText(wchar_t* buffer, int bytes, const ZrPlayListItem* entry) {
    if (bytes > KindBytes)
        bytes = KindBytes;
    const wchar_t* module = ZrMidiModuleShortName(entry->module);
    if (module && module[0])
        return ZrStrCpy(buffer, module, bytes);
    const wchar_t* full = entry->path.full ? entry->path.full : L"";
    const wchar_t* ext = ZrGetExt(full);
    if (ext && ext[0]) {
        if (ZrStrCmpI(ext, L".cda") == 0)
            return ZrStrCpy(buffer, L"AudioCD", bytes);
        if (ZrIsCueFile(ext))
            return ZrStrCpy(buffer, L"CueSheet", bytes);
        // Skips the dot, then cuts a sub-song suffix: ".mod::3" gives "MOD". Only a to z are
        // raised to capitals.
        ZrStrCpy(buffer, ext + 1, bytes);
        if (wchar_t* subSong = wcsstr(buffer, L"::"))
            *subSong = 0;
        for (wchar_t* c = buffer; *c; ++c) {
            if (*c >= L'a' && *c <= L'z')
                *c = static_cast<wchar_t>(*c - L'a' + L'A');
        }
        return buffer;
    }
    const wchar_t* container = entry->path.container ? entry->path.container : L"";
    return ZrStrCpy(buffer, ZrStrStrI(container, L"::AudioCD::") ? L"AudioCD" : L"", bytes);
}
