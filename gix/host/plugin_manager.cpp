/*
 * Keeps a list of plug-in records and an extension index over them, and answers which plug-in
 * handles an extension. Load fills both in a fixed order: the ini cache, the marks left by
 * interrupted loads, then a scan of the folders; one map of folded relative paths runs through all
 * three so that a file already known gets no second record. The list owns a reference to each
 * record, while the index and the keep-loaded slots hold plain pointers that must go before that
 * reference does. Lookups search the index by halves, so added entries need a sort, which batches
 * postpone to their end. A record's file time, file size and load result decide whether a scan
 * loads its library again.
 */
#include "gix/host/plugin_manager.h"

#include <mmsystem.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <unordered_set>

#include "base/files/folders.h"
#include "base/files/zr_path.h"
#include "base/settings/app_init.h"
#include "base/text/zr_string.h"
#include "gix/host/plugin_record.h"

namespace {

// Counts the managers alive in the process; the destructor of the last one calls
// ZrForgetGixRuntime, so each constructor call must be matched by one destructor call.
int liveManagers = 0;

// The extension text as the index keeps it: cut at "::", upper-cased A-Z;
// false when it does not fit an entry.
bool IndexText(const wchar_t* extension, wchar_t* out, size_t units) {
    size_t length = 0;
    // A single colon does not cut: "a:b" stays whole, "mod::x" gives "MOD". Looking one unit ahead
    // stays inside the text, since the unit after a colon is at worst the terminator.
    while (extension[length] && !(extension[length] == L':' && extension[length + 1] == L':'))
        ++length;
    // The terminator needs a unit too, so a buffer of 128 units takes at most 127 characters.
    // Longer text is refused, not shortened, because a shortened one could match a different
    // extension.
    if (length >= units)
        return false;
    for (size_t i = 0; i < length; ++i)
        out[i] = ZrCharUpper(extension[i]);
    out[length] = 0;
    return true;
}

// Calls visit for each item of a list separated by slashes. Empty items are skipped, so "a//b/"
// visits "a" and "b"; a null list visits nothing.
template <class Visit>
void ForEachExt(const wchar_t* list, Visit visit) {
    if (!list)
        return;
    for (const wchar_t* at = list; *at;) {
        const wchar_t* end = wcschr(at, L'/');
        std::wstring item(at, end ? static_cast<size_t>(end - at) : wcslen(at));
        if (!item.empty())
            visit(item.c_str());
        if (!end)
            break;
        at = end + 1;
    }
}

int64_t FileTimeValue(const FILETIME& time) {
    // The high half is widened before the shift; shifted as a 32-bit value it would lose its bits.
    return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) |
                                time.dwLowDateTime);
}

FILETIME FileTimeOf(int64_t value) {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(value);
    time.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(value) >> 32);
    return time;
}

// A text as the lookup maps keep it: upper-cased A-Z.
std::wstring Folded(const wchar_t* text) {
    std::wstring folded(text);
    for (wchar_t& c : folded)
        c = ZrCharUpper(c);
    return folded;
}

// The result points at the text held by the ini object and is no copy, so use it before that
// object changes or ends. A missing section or key gives the empty text.
const wchar_t* ValueOf(ZrIniFile& ini, const wchar_t* section, const wchar_t* key) {
    ZrIniSection* found = ini.FindSection(section, false);
    ZrIniPair* pair = found ? found->FindKey(key) : nullptr;
    return pair ? pair->value : L"";
}

// A check over the values of a section that describe the library as it was
// last read, so that a value changed on its own (by hand or by a damaged
// disk) makes the section's library be read again rather than trusted.
std::wstring FactsCheck(const wchar_t* moduleInfo, int64_t time, int64_t size, int loadSuccess) {
    wchar_t numbers[80];
    // The bars keep neighbouring numbers apart: without them time 12 with size 3 and time 1 with
    // size 23 would hash the same text.
    ZrSPrintf(numbers, sizeof(numbers), L"|%lld|%lld|%d", static_cast<long long>(time),
              static_cast<long long>(size), loadSuccess);
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    auto add = [&hash](const wchar_t* text) {
        for (; *text; ++text) {
            // One step takes a whole 16-bit unit, not a byte. Changing this, or the text format
            // above, makes the checks in existing cache files fail and their libraries load again.
            hash ^= static_cast<uint16_t>(*text);
            hash *= 1099511628211ull;
        }
    };
    add(moduleInfo);
    add(numbers);
    wchar_t text[24];
    ZrSPrintf(text, sizeof(text), L"%016llX", static_cast<unsigned long long>(hash));
    return text;
}

// Writes the facts a section keeps about its library (module information,
// file time and size, load result) and their check.
void WriteFacts(ZrIniFile& ini, const wchar_t* name, const ZrGix* record) {
    const ZrGixModuleInfo& info = record->GetModuleInfo();
    // Must be set before the check is computed: the check covers the text the ini object made of
    // these bytes, which is read back through ValueOf.
    ini.SetBinary(name, L"ModuleInfo", info.Bytes(), static_cast<int>(info.Size()));
    const int64_t time = FileTimeValue(record->fileTime);
    const int64_t size = static_cast<int64_t>(record->fileSize);
    ini.SetInt64(name, L"FileTime", time);
    ini.SetInt64(name, L"FileSize", size);
    ini.SetInt(name, L"LoadSuccess", record->LoadSuccess);
    ini.SetStr(
        name, L"FactsCheck",
        FactsCheck(ValueOf(ini, name, L"ModuleInfo"), time, size, record->LoadSuccess).c_str());
}

// Takes over the facts of a section when they hold together; otherwise the
// record keeps no facts (not loaded yet, no time) and the scan reads its
// library again.
void ReadFacts(ZrIniFile& ini, const wchar_t* name, ZrGix* record) {
    unsigned char* data = nullptr;
    int size = 0;
    // GetBinary hands over a buffer that is released with free; it may stay null, which free
    // accepts.
    ini.GetBinary(name, L"ModuleInfo", &data, &size);
    ZrGixModuleInfo info;
    const bool valid = data && size > 55 && info.SetBytes(data, static_cast<uint32_t>(size));
    free(data);
    const int64_t time = ini.GetInt64(name, L"FileTime", 0);
    // A missing size becomes -1 and is refused below, whereas a missing load result becomes -1,
    // which is a valid value meaning not loaded yet.
    const int64_t fileSize = ini.GetInt64(name, L"FileSize", -1);
    const int loadSuccess = ini.GetInt(name, L"LoadSuccess", -1);
    // A missing check reads as the empty text, which never equals the 16 digits FactsCheck
    // returns, so a section without one is refused as well.
    if (!valid || fileSize < 0 || loadSuccess < -1 || loadSuccess > 1 ||
        FactsCheck(ValueOf(ini, name, L"ModuleInfo"), time, fileSize, loadSuccess) !=
            ValueOf(ini, name, L"FactsCheck"))
        return;
    // The record is touched only after every test has passed, so it never holds a mix of old and
    // new facts.
    record->fileTime = FileTimeOf(time);
    record->fileSize = static_cast<uint64_t>(fileSize);
    record->LoadSuccess = loadSuccess;
    record->ModuleInfoForCache().CopyFrom(info);
}

}  // namespace

ZrGixManager::ZrGixManager(const wchar_t* base, CRITICAL_SECTION* sharedLock)
    : lock(sharedLock ? sharedLock : &ownLock) {
    ZrStrCpy(baseFolder, base ? base : ZrProgramFolder, sizeof(baseFolder));
    // Initialised even when a shared lock is used, so that the destructor can delete it without
    // asking which lock was chosen.
    InitializeCriticalSection(&ownLock);
    ++liveManagers;
}

ZrGixManager::~ZrGixManager() {
    // Comes first because it also empties the keep-loaded slots through Touch, which calls Unload
    // on the records in them; after the Release calls below those pointers could be dead.
    UnloadIdle(0);
    index.clear();
    for (ZrGix* record : records)
        record->Release();
    records.clear();
    DeleteCriticalSection(&ownLock);
    if (--liveManagers == 0)
        ZrForgetGixRuntime();
}

ZrGix* ZrGixManager::GetAt(int i) const {
    // Any index outside the list gives null, which lets FindByPath pass on the -1 of a failed
    // search.
    return i >= 0 && i < GetCount() ? records[i] : nullptr;
}

int ZrGixManager::IndexOf(const ZrGix* record) const {
    for (int i = 0; i < GetCount(); ++i) {
        if (records[i] == record)
            return i;
    }
    return -1;
}

int ZrGixManager::IndexOfPath(const wchar_t* relativePath) const {
    for (int i = 0; i < GetCount(); ++i) {
        if (ZrStrCmpI(records[i]->GetRelativePath(), relativePath ? relativePath : L"") == 0)
            return i;
    }
    return -1;
}

ZrGix* ZrGixManager::FindByPath(const wchar_t* relativePath) const {
    return GetAt(IndexOfPath(relativePath));
}

// The order of preference for both sorts: negative when a goes first. Index entries without a
// record compare as null and so follow the plug-ins of the same extension.
int ZrGixManager::Compare(const ZrGix* a, const ZrGix* b) const {
    if (!a || !b)
        return a ? -1 : (b ? 1 : 0);
    // Only a result of 0 counts as failed here; a record not loaded yet (-1) ranks with the loaded
    // ones.
    if ((a->LoadSuccess != 0) != (b->LoadSuccess != 0))
        return a->LoadSuccess != 0 ? -1 : 1;
    const uint32_t va = a->GetModuleInfo().PluginVersion();
    const uint32_t vb = b->GetModuleInfo().PluginVersion();
    if (va != vb)
        return va > vb ? -1 : 1;
    int order = ZrStrCmpI(ZrGetFileName(a->GetRelativePath()), ZrGetFileName(b->GetRelativePath()));
    if (order)
        return order;
    // Reached only with equal version and file name, so this puts the 64-bit build of a plug-in
    // ahead of its 32-bit twin.
    const bool a64 = a->GetModuleInfo().Bits() == 64;
    const bool b64 = b->GetModuleInfo().Bits() == 64;
    if (a64 != b64)
        return a64 ? -1 : 1;
    const int64_t ta = FileTimeValue(a->fileTime);
    const int64_t tb = FileTimeValue(b->fileTime);
    if (ta != tb)
        return ta > tb ? -1 : 1;
    // The full path settles what is still equal, so that the order does not depend on the order in
    // which files were found.
    return ZrStrCmpI(a->GetFullPath(), b->GetFullPath());
}

void ZrGixManager::LinkBuiltin(ZrGix*, ZrGixExtEntry* entry) {
    // Leaves the entry without a built-in tag reader. FindTagSource returns whatever this step put
    // into the entry.
    entry->builtin = nullptr;
}

void ZrGixManager::SaveExtra(ZrIniFile&, ZrGix*) {}
void ZrGixManager::LoadExtra(ZrIniFile&, ZrGix*) {}

void ZrGixManager::SortAll() {
    // A full sort also settles any sort that DeferSort asked for.
    sortDeferred = 0;
    std::stable_sort(records.begin(), records.end(),
                     [this](const ZrGix* a, const ZrGix* b) { return Compare(a, b) < 0; });
    std::stable_sort(index.begin(), index.end(),
                     [this](const ZrGixExtEntry& a, const ZrGixExtEntry& b) {
                         // Must stay the same comparison as in FindEntry, or its search would miss
                         // entries. Within one extension the preferred record comes first, which
                         // is why FindForFile may take the first match.
                         const int order = ZrStrCmp(a.extension.c_str(), b.extension.c_str());
                         if (order)
                             return order < 0;
                         return Compare(a.record, b.record) < 0;
                     });
}

void ZrGixManager::BeginUpdate() {
    ++batchDepth;
}

void ZrGixManager::EndUpdate() {
    // Only the outermost end sorts, however many requests came in between. A deferral of level 1
    // alone does not sort here; a call without a matching BeginUpdate does nothing.
    if (batchDepth > 0 && --batchDepth == 0 && (pendingSorts > 0 || sortDeferred == 2)) {
        SortAll();
        pendingSorts = 0;
    }
}

void ZrGixManager::DeferSort() {
    // Inside a caller's own batch the sort waits for that batch's end;
    // within a record's own load alone, for the manager's next batch.
    const uint8_t until = batchDepth > 1 ? 2 : 1;
    // The level is only raised here; SortAll sets it back to 0.
    if (sortDeferred < until)
        sortDeferred = until;
}

void ZrGixManager::RequestSort() {
    // Inside a batch the request is just counted. Until the batch ends, new entries sit unsorted
    // at the end of the index and FindEntry may not find them.
    if (batchDepth > 0)
        ++pendingSorts;
    else
        SortAll();
}

// The position of the first entry with this extension, or -1. The text must have gone through
// IndexText, because the comparison does not fold case.
int ZrGixManager::FindEntry(const wchar_t* upper) const {
    auto first = std::lower_bound(index.begin(), index.end(), upper,
                                  [](const ZrGixExtEntry& entry, const wchar_t* text) {
                                      return ZrStrCmp(entry.extension.c_str(), text) < 0;
                                  });
    if (first == index.end() || ZrStrCmp(first->extension.c_str(), upper) != 0)
        return -1;
    return static_cast<int>(first - index.begin());
}

ZrGix* ZrGixManager::FindForFile(const wchar_t* extension) {
    wchar_t upper[128];
    if (!extension || !IndexText(extension, upper, 128))
        return nullptr;
    // A -1 from FindEntry ends the loop at once. Entries of one extension lie side by side, so the
    // first different one ends the search.
    for (int i = FindEntry(upper); i >= 0 && i < GetExtEntryCount(); ++i) {
        const ZrGixExtEntry& entry = index[i];
        if (ZrStrCmp(entry.extension.c_str(), upper) != 0)
            break;
        // Being in the index is not enough: the record is asked again at each lookup whether it is
        // usable and supports the extension. Entries without a record are passed over.
        if (entry.record && entry.record->IsUsable() && entry.record->SupportsExt(upper))
            return entry.record;
    }
    return nullptr;
}

// The next choice after the given record for the same extension. It walks the record list, not the
// index; both are sorted by Compare, so the preference is the same. Null when the record is not in
// the list.
ZrGix* ZrGixManager::FindNextForFile(ZrGix* record, const wchar_t* extension) {
    const int at = IndexOf(record);
    if (at < 0 || !extension)
        return nullptr;
    wchar_t upper[128];
    if (!IndexText(extension, upper, 128))
        return nullptr;
    for (int i = at + 1; i < GetCount(); ++i) {
        if (records[i]->IsUsable() && records[i]->SupportsExt(upper))
            return records[i];
    }
    return nullptr;
}

bool ZrGixManager::IsSupported(const wchar_t* extension) {
    if (FindForFile(extension))
        return true;
    wchar_t upper[128];
    if (!extension || !IndexText(extension, upper, 128))
        return false;
    // No usable plug-in was found, so look for an entry without a record, as AddBuiltinExt makes.
    // Such entries come last in their run, behind those of unusable plug-ins.
    for (int i = FindEntry(upper); i >= 0 && i < GetExtEntryCount(); ++i) {
        if (ZrStrCmp(index[i].extension.c_str(), upper) != 0)
            break;
        if (!index[i].record)
            return true;
    }
    return false;
}

bool ZrGixManager::IsMultiSong(const wchar_t* extension) {
    ZrGix* record = FindForFile(extension);
    wchar_t upper[128];
    // The preferred plug-in alone decides; what others say about the extension does not count.
    return record && IndexText(extension, upper, 128) && record->IsMultiSongExt(upper);
}

const ZrBuiltinTagReader* ZrGixManager::FindTagSource(const wchar_t* extension, ZrGix** out) {
    if (out) {
        *out = nullptr;
        // A plug-in unloaded while idle is loaded again to answer: the tags a
        // list shows must not depend on which plug-ins happen to be in memory
        // (its tag reading loads the plug-in all the same).
        ZrGix* record = FindForFile(extension);
        // The flag is read after Load, so it comes from a plug-in known to be loaded. Callers that
        // pass no out avoid the load altogether.
        if (record && record->Load() && (record->GetModuleInfo().TagFlags() & 1u))
            *out = record;
    }
    wchar_t upper[128];
    if (!extension || !IndexText(extension, upper, 128))
        return nullptr;
    const int at = FindEntry(upper);
    // Only the first entry of the extension is consulted, whichever record it belongs to.
    return at < 0 ? nullptr : static_cast<const ZrBuiltinTagReader*>(index[at].builtin);
}

// Merges the index into a list separated by semicolons. The buffer is grown with realloc, so *text
// must be null or come from the same heap, and the caller frees it. With an empty index the text
// is left exactly as it was, unsorted.
void ZrGixManager::GetSupportedExts(wchar_t** text) {
    if (index.empty() || !text)
        return;
    std::vector<std::wstring> all;
    // Repeats are found by the A-Z folded text, in one pass: a plug-in may
    // list tens of thousands of extensions.
    std::unordered_set<std::wstring> taken;
    auto add = [&all, &taken](const std::wstring& item) {
        if (item.empty())
            return;
        std::wstring folded = item;
        for (wchar_t& c : folded)
            c = ZrCharUpper(c);
        // The first spelling wins, and the caller's text is added before the index: "mp3;ogg" with
        // MP3 and FLAC indexed becomes "FLAC;mp3;ogg".
        if (taken.insert(std::move(folded)).second)
            all.push_back(item);
    };
    if (*text) {
        for (const wchar_t* at = *text; *at;) {
            const wchar_t* end = wcschr(at, L';');
            add(std::wstring(at, end ? static_cast<size_t>(end - at) : wcslen(at)));
            if (!end)
                break;
            at = end + 1;
        }
    }
    for (const ZrGixExtEntry& entry : index)
        add(entry.extension);
    std::sort(all.begin(), all.end(), [](const std::wstring& a, const std::wstring& b) {
        return ZrStrCmpI(a.c_str(), b.c_str()) < 0;
    });
    std::wstring joined;
    for (const std::wstring& item : all)
        joined += (joined.empty() ? L"" : L";") + item;
    // When realloc fails the old buffer is still valid, and *text keeps pointing to it.
    wchar_t* grown = static_cast<wchar_t*>(realloc(*text, (joined.size() + 1) * sizeof(wchar_t)));
    if (!grown)
        return;
    wmemcpy(grown, joined.c_str(), joined.size() + 1);
    *text = grown;
}

// Adds an entry that belongs to no plug-in. It sorts at once even inside a batch, and does not
// look for an existing entry of the same extension. The extension must not be null.
void ZrGixManager::AddBuiltinExt(const wchar_t* extension) {
    wchar_t upper[128];
    if (!IndexText(extension, upper, 128))
        return;
    ZrGixExtEntry entry;
    entry.extension = upper;
    LinkBuiltin(nullptr, &entry);
    index.push_back(std::move(entry));
    SortAll();
}

void ZrGixManager::AddExts(const wchar_t* extensions, const wchar_t* secondList, ZrGix* record) {
    if (!indexesExtensions)
        return;
    // The record's entries so far, by extension; entries are added at the end.
    std::unordered_map<std::wstring, size_t> own;
    // A record indexed for the first time has no entries yet, so the walk over the whole index is
    // needed only on later calls. The positions stay valid because this function only appends.
    if (!indexedRecords.insert(record).second) {
        for (size_t i = 0; i < index.size(); ++i) {
            if (index[i].record == record)
                own.emplace(index[i].extension, i);
        }
    }
    std::unordered_set<std::wstring> multi;
    // The second list adds no entries; it only marks extensions of the first one as multi-song.
    // Its items are compared whole, including anything after "::", although the index entry is cut
    // there.
    ForEachExt(secondList, [&multi](const wchar_t* second) { multi.insert(Folded(second)); });
    int taken = 0;
    ForEachExt(extensions, [&](const wchar_t* extension) {
        wchar_t upper[128];
        // The limit counts accepted items, repeats included; the rest of the list is dropped
        // silently.
        if (taken >= MaxExtensionsPerPlugin || !IndexText(extension, upper, 128))
            return;
        ++taken;
        auto found = own.find(upper);
        // An extension the record already has keeps its one entry, and only the multi-song mark
        // below is set anew.
        if (found == own.end()) {
            ZrGixExtEntry entry;
            entry.record = record;
            entry.extension = upper;
            LinkBuiltin(record, &entry);
            index.push_back(std::move(entry));
            found = own.emplace(upper, index.size() - 1).first;
        }
        index[found->second].multiSong = !multi.empty() && multi.count(Folded(extension)) ? 1 : 0;
    });
    RequestSort();
}

// Removes only this record's entries; those of other records for the same extensions stay. The cut
// at "::" matches that of AddExts, so the same list text removes what it added.
void ZrGixManager::RemoveExts(const wchar_t* extensions, ZrGix* record) {
    std::unordered_set<std::wstring> gone;
    ForEachExt(extensions, [&gone](const wchar_t* extension) {
        wchar_t upper[128];
        if (IndexText(extension, upper, 128))
            gone.insert(upper);
    });
    if (gone.empty())
        return;
    // remove_if keeps the order of what remains, so no sort is needed.
    index.erase(std::remove_if(index.begin(), index.end(),
                               [&](const ZrGixExtEntry& entry) {
                                   return entry.record == record && gone.count(entry.extension);
                               }),
                index.end());
}

// Forgets each pointer the manager holds to the record but does not release it; the caller does
// that afterwards, as RemoveMissing shows.
void ZrGixManager::Unlink(ZrGix* record) {
    for (int i = 0; i < MaxKeepLoaded; ++i) {
        if (keepLoaded[i] == record)
            keepLoaded[i] = nullptr;
    }
    index.erase(std::remove_if(index.begin(), index.end(),
                               [record](const ZrGixExtEntry& e) { return e.record == record; }),
                index.end());
    // Without this, a later record created at the same address would be taken for one indexed
    // before.
    indexedRecords.erase(record);
    records.erase(std::remove(records.begin(), records.end(), record), records.end());
}

void ZrGixManager::BuildKindFolder(wchar_t* buffer, int bytes, int bits, const wchar_t* kind) {
    // Base "C:\App\bin\", 64 bits and kind "K\" give "C:\App\bin\..\x64\K\". A result that does
    // not fit becomes the empty text, which Load and KindFolders treat as no folder.
    if (ZrSPrintf(buffer, bytes, L"%s..\\%s\\%s", baseFolder, bits == 32 ? L"x86" : L"x64", kind) <
        0)
        buffer[0] = 0;
}

// Keyed by the relative path: every record's full path is the base folder
// followed by it.
ZrGixManager::PathMap ZrGixManager::RecordsByPath() const {
    PathMap known;
    for (ZrGix* record : records)
        known.emplace(Folded(record->GetRelativePath()), record);
    return known;
}

// Pairs the folder as record paths spell it, relative to the base folder, with its resolved full
// path. IsPluginName needs both: the full one to test where a file lies, the relative one to
// rebuild the expected name.
std::vector<std::pair<std::wstring, std::wstring>> ZrGixManager::KindFolders() {
    std::vector<std::pair<std::wstring, std::wstring>> folders;
    const size_t baseLength = wcslen(baseFolder);
    for (int bits : {64, 32}) {
        wchar_t folder[MAX_PATH];
        GetFolder(folder, sizeof(folder), bits);
        wchar_t full[MAX_PATH];
        const DWORD length = folder[0] ? GetFullPathNameW(folder, MAX_PATH, full, nullptr) : 0;
        // Room is kept for the backslash added below as well as the terminator. The folder must
        // also begin with the text of the base folder, since that part is cut off to get the
        // relative spelling.
        if (!length || length >= MAX_PATH - 1 || wcslen(folder) <= baseLength ||
            ZrStrNCmpI(folder, baseFolder, static_cast<int>(baseLength)) != 0)
            continue;
        // The closing backslash keeps the prefix test from accepting a neighbour such as "K2" for
        // "K".
        if (full[length - 1] != L'\\')
            wcscat(full, L"\\");
        folders.emplace_back(folder + baseLength, full);
    }
    return folders;
}

// Decides whether a section name from an ini file may become a record: it must lead to an existing
// .gix file inside one of the kind folders.
bool ZrGixManager::IsPluginName(const std::vector<std::pair<std::wstring, std::wstring>>& folders,
                                const wchar_t* name) {
    const size_t baseLength = wcslen(baseFolder);
    const size_t nameLength = wcslen(name);
    if (!nameLength || baseLength + nameLength >= MAX_PATH)
        return false;
    wchar_t joined[MAX_PATH];
    wmemcpy(joined, baseFolder, baseLength);
    wmemcpy(joined + baseLength, name, nameLength + 1);
    wchar_t full[MAX_PATH];
    const DWORD length = GetFullPathNameW(joined, MAX_PATH, full, nullptr);
    if (!length || length >= MAX_PATH || ZrStrCmpI(ZrGetExt(full), L".gix") != 0)
        return false;
    for (const auto& folder : folders) {
        const size_t folderLength = folder.second.size();
        if (length <= folderLength ||
            ZrStrNCmpI(full, folder.second.c_str(), static_cast<int>(folderLength)) != 0)
            continue;
        const std::wstring canonical = folder.first + (full + folderLength);
        // The name must be spelled as a scan would spell it. "..\x64\K\sub\..\a.gix" reaches the
        // same file as "..\x64\K\a.gix" but is refused, as it would give one file two keys in the
        // path map.
        if (ZrStrCmpI(canonical.c_str(), name) != 0)
            return false;
        const DWORD attributes = GetFileAttributesW(full);
        return attributes != INVALID_FILE_ATTRIBUTES &&
               !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
    }
    return false;
}

// True when at least one library was read. The folder must end with a backslash, since names are
// appended directly; one that cannot be opened counts as unchanged.
bool ZrGixManager::ScanFolder(const wchar_t* folder, int depth, ZrGixProgress progress, void* form,
                              PathMap& known) {
    std::wstring pattern = std::wstring(folder) + L"*.*";
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    bool changed = false;
    const size_t baseLength = wcslen(baseFolder);
    do {
        std::wstring path = std::wstring(folder) + found.cFileName;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // The depth limits the descent: Load passes 5, so the folder and five levels below it
            // are read.
            if (wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0 &&
                depth > 0)
                changed |= ScanFolder((path + L"\\").c_str(), depth - 1, progress, form, known);
            continue;
        }
        if (ZrStrCmpI(ZrGetExt(found.cFileName), L".gix") != 0)
            continue;
        // Longer than a path: refused, never cut to another file's name.
        if (path.size() >= MAX_PATH || path.size() <= baseLength)
            continue;
        const uint64_t size =
            (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        const std::wstring key = Folded(path.c_str() + baseLength);
        auto at = known.find(key);
        ZrGix* record = at != known.end() ? at->second : nullptr;
        bool isNew = false;
        if (record) {
            // Same time and size with a known result: nothing to load. This holds for failures (0)
            // too, so a plug-in that failed is not tried again until its file changes.
            if (record->LoadSuccess != -1 &&
                CompareFileTime(&record->fileTime, &found.ftLastWriteTime) == 0 &&
                record->fileSize == size)
                continue;
            record->LoadSuccess = -1;
        } else {
            record = CreateRecord(path.c_str() + baseLength, baseFolder);
            if (!record)
                continue;
            // The list takes over the reference that came with the new record; the destructor or
            // RemoveMissing releases it.
            records.push_back(record);
            known.emplace(key, record);
            isNew = true;
        }
        // Set before the mark is written, because MarkLoading stores these values to tie the mark
        // to this very file.
        record->fileTime = found.ftLastWriteTime;
        record->fileSize = size;
        if (progress)
            progress(record->GetRelativePath(), form);
        // The mark must be on disk before Load runs the library's code and go only after it
        // returns. If the program ends in between, the mark stays and the next Load finds it.
        MarkLoading(record);
        const bool loaded = record->Load();
        ClearLoadingMark(record);
        // Only a new record is switched on here; a known one keeps the setting from the cache.
        if (isNew && loaded)
            record->Enabled = 1;
        // The scan loads a library only to learn about it, so it does not leave all plug-ins in
        // memory.
        record->Unload();
        RequestSort();
        changed = true;
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return changed;
}

void ZrGixManager::LoadCache(const wchar_t* path, PathMap& known) {
    ZrIniFile ini;
    if (!ini.Load(path))
        return;
    const auto folders = KindFolders();
    // About one extension per plug-in: the index grows once, not step by step.
    if (indexesExtensions)
        index.reserve(index.size() + static_cast<size_t>(ini.GetSectionCount()));
    for (int s = 0; s < ini.GetSectionCount(); ++s) {
        const wchar_t* name = ini.GetSection(s)->name;
        if (!IsPluginName(folders, name))
            continue;
        std::wstring key = Folded(name);
        // A record that exists already wins over its section, so loading a cache twice adds no
        // duplicates.
        if (known.count(key))
            continue;
        ZrGix* record = CreateRecord(name, baseFolder);
        if (!record)
            continue;
        known.emplace(std::move(key), record);
        ReadFacts(ini, name, record);
        record->Enabled = ini.GetInt(name, L"Enabled", 1);
        wchar_t disable[4096];
        ini.GetStr(name, L"DisableExts", L"", disable, sizeof(disable));
        record->SetDisableExts(ZrGixHostSection, L"DisableExts", disable);
        const int viaExe = ini.GetInt(name, L"AlwaysViaExe", 0);
        // The setting is taken over only for 64-bit records, both in the record's field and in its
        // host settings, from which SaveCache writes it back.
        if (record->GetBits() == 64) {
            record->AlwaysViaExe = viaExe ? 1 : 0;
            record->GetHostSettings().SetInt(ZrGixHostSection, L"AlwaysViaExe", viaExe ? 1 : 0);
        }
        records.push_back(record);
        LoadExtra(ini, record);
    }
    RequestSort();
}

// Applies the marks on top of the cached facts, so it must run after LoadCache and before the
// scan, which then compares the files with the marked time and size.
void ZrGixManager::ReadLoadingMarks(PathMap& known) {
    loadingMarks.Clear();
    ZrIniFile marks;
    if (loadingFile.empty() || !marks.Load(loadingFile.c_str()))
        return;
    const auto folders = KindFolders();
    for (int s = 0; s < marks.GetSectionCount(); ++s) {
        ZrIniSection* section = marks.GetSection(s);
        const wchar_t* name = section->name;
        if (!IsPluginName(folders, name))
            continue;
        const std::wstring key = Folded(name);
        auto at = known.find(key);
        ZrGix* record = at != known.end() ? at->second : CreateRecord(name, baseFolder);
        if (!record)
            continue;
        if (at == known.end()) {
            known.emplace(key, record);
            records.push_back(record);
            record->Enabled = marks.GetInt(name, L"Enabled", 1);
        }
        // The library ended the program while it was being loaded: kept as
        // failed until its file changes.
        RemoveExts(record->GetModuleInfo().ExtensionList(), record);
        // Old facts are wiped first because ReadFacts changes nothing when a mark does not hold
        // together. The record then stays at -1 with no time, and the scan loads its library
        // again.
        record->ModuleInfoForCache().Clear();
        record->LoadSuccess = -1;
        record->fileTime = FILETIME{};
        ReadFacts(marks, name, record);
        // The mark is carried over into the marks in memory; otherwise the next WriteLoadingMarks,
        // which rewrites the whole file, would lose it before SaveCache has stored the result.
        for (int i = 0; i < section->count; ++i)
            loadingMarks.SetStr(name, section->pairs[i].key, section->pairs[i].value);
    }
    RequestSort();
}

// Writes the section in the form ReadFacts expects, with empty module information and load result
// 0, as if the load had already failed. Does nothing when there is no marks file.
void ZrGixManager::MarkLoading(ZrGix* record) {
    if (loadingFile.empty())
        return;
    const wchar_t* name = record->GetRelativePath();
    const ZrGixModuleInfo cleared;
    const int64_t time = FileTimeValue(record->fileTime);
    const int64_t size = static_cast<int64_t>(record->fileSize);
    loadingMarks.SetBinary(name, L"ModuleInfo", cleared.Bytes(), static_cast<int>(cleared.Size()));
    loadingMarks.SetInt64(name, L"FileTime", time);
    loadingMarks.SetInt64(name, L"FileSize", size);
    loadingMarks.SetInt(name, L"LoadSuccess", 0);
    loadingMarks.SetInt(name, L"Enabled", record->Enabled);
    loadingMarks.SetStr(
        name, L"FactsCheck",
        FactsCheck(ValueOf(loadingMarks, name, L"ModuleInfo"), time, size, 0).c_str());
    WriteLoadingMarks();
}

void ZrGixManager::ClearLoadingMark(ZrGix* record) {
    if (loadingFile.empty())
        return;
    loadingMarks.DeleteSection(record->GetRelativePath());
    WriteLoadingMarks();
}

// Written straight to the file, without a flush to the disk: what must survive
// is the end of the program, not of the system, and a flush per library would
// make a first start with many plug-ins slow.
void ZrGixManager::WriteLoadingMarks() {
    // No marks left means no file, so an undisturbed start leaves nothing behind.
    if (loadingMarks.GetSectionCount() == 0) {
        DeleteFileW(loadingFile.c_str());
        return;
    }
    // The byte order mark comes first, as the text is written as raw UTF-16 units.
    std::wstring text = L"\xFEFF";
    for (int s = 0; s < loadingMarks.GetSectionCount(); ++s) {
        const ZrIniSection* section = loadingMarks.GetSection(s);
        text += std::wstring(L"[") + section->name + L"]\r\n";
        for (int i = 0; i < section->count; ++i)
            text += std::wstring(section->pairs[i].key) + L"=" + section->pairs[i].value + L"\r\n";
    }
    HANDLE file = CreateFileW(loadingFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // Failing to write marks does not stop the loading; that load then merely goes unmarked.
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written,
              nullptr);
    CloseHandle(file);
}

// May be called again: records already in the list are matched by path. With a null cachePath, as
// from Rescan, the cache is not read and the marks file of an earlier call stays in use.
bool ZrGixManager::Load(const wchar_t* cachePath, ZrGixProgress progress, void* form) {
    ZrRunnerIniGuard guard;
    BeginUpdate();
    PathMap known = RecordsByPath();
    if (cachePath) {
        cacheFile = cachePath;
        wchar_t marks[MAX_PATH];
        // ".loading" has 8 characters and the terminator makes 9. A path too long for that gives
        // an empty name, which switches marking off.
        loadingFile = ZrStrLen(cachePath) + 9 < MAX_PATH
                          ? ZrChangeExt(marks, cachePath, L".loading", sizeof(marks))
                          : L"";
        LoadCache(cachePath, known);
        ReadLoadingMarks(known);
    }
    wchar_t folder[MAX_PATH];
    GetFolder(folder, sizeof(folder), 64);
    if (folder[0])
        ScanFolder(folder, 5, progress, form, known);
    GetFolder(folder, sizeof(folder), 32);
    if (folder[0])
        ScanFolder(folder, 5, progress, form, known);
    // EndUpdate would ignore a deferral of level 1, so it is turned into a counted request here.
    if (sortDeferred)
        ++pendingSorts;  // a record's own load deferred its re-sort
    EndUpdate();
    MarkShadowedTwins();
    return true;
}

int ZrGixManager::Rescan(ZrGixProgress progress, void* form) {
    // Idle libraries are unloaded first, so that the scan reads the files as they are now.
    UnloadIdle(0);
    for (ZrGix* record : records) {
        if (record->LoadSuccess == 0)
            record->fileTime = FILETIME{};
        // With -1 the scan loads every library it finds, even where time and size are unchanged.
        record->LoadSuccess = -1;
    }
    Load(nullptr, progress, form);
    RemoveMissing();
    // Done again after Load already did it: a 64-bit record just removed must no longer hide its
    // 32-bit twin.
    MarkShadowedTwins();
    // From now on SaveCache drops the sections of plug-ins that are not in the list.
    rescanned = 1;
    return 1;
}

// Hides a 32-bit record when a record that is not 32-bit has the same file name, in whatever
// folder, and the same version. With version 5 of both, the 32-bit one is hidden; a 32-bit version
// 6 stays visible.
void ZrGixManager::MarkShadowedTwins() {
    auto version = [](const ZrGix* r) {
        // A failed record counts as version -1, which no unsigned version can equal, so a broken
        // 64-bit build does not hide a working 32-bit one. Two failed twins do match.
        return r->LoadSuccess == 0 ? -1LL
                                   : static_cast<long long>(r->GetModuleInfo().PluginVersion());
    };
    // The versions of the records that are not 32-bit, by file name.
    std::unordered_multimap<std::wstring, long long> wider;
    for (ZrGix* other : records) {
        if (other->GetModuleInfo().Bits() != 32)
            wider.emplace(Folded(ZrGetFileName(other->GetRelativePath())), version(other));
    }
    for (ZrGix* record : records) {
        record->hiddenTwin = 0;
        if (record->GetModuleInfo().Bits() != 32)
            continue;
        auto twins = wider.equal_range(Folded(ZrGetFileName(record->GetRelativePath())));
        for (auto at = twins.first; at != twins.second; ++at) {
            if (at->second == version(record)) {
                record->hiddenTwin = 1;
                break;
            }
        }
    }
}

void ZrGixManager::RemoveMissing() {
    // Runs backwards because Unlink erases from the list; the positions still to be visited do not
    // shift.
    for (int i = GetCount() - 1; i >= 0; --i) {
        ZrGix* record = records[i];
        // A record whose library is loaded stays even when its file is gone.
        if (record->GetLibrary() ||
            (record->GetFullPath()[0] &&
             GetFileAttributesW(record->GetFullPath()) != INVALID_FILE_ATTRIBUTES))
            continue;
        // Unlink first: it compares and drops pointers to the record, which Release may destroy.
        Unlink(record);
        record->Release();
    }
}

bool ZrGixManager::SaveCache(const wchar_t* path) {
    ZrIniFile ini;
    const auto folders = KindFolders();
    std::unordered_set<std::wstring> written;
    for (ZrGix* record : records) {
        const wchar_t* name = record->GetRelativePath();
        // Records whose file no longer exists are left out by the name test, and a path listed
        // twice is written once.
        if (!IsPluginName(folders, name) || !written.insert(Folded(name)).second)
            continue;
        WriteFacts(ini, name, record);
        ini.SetInt(name, L"Enabled", record->Enabled ? 1 : 0);
        const wchar_t* disable = record->GetDisableExts();
        ini.SetStr(name, L"DisableExts", disable ? disable : L"");
        // Comes from the host settings, not from the record's own AlwaysViaExe field.
        ini.SetInt(name, L"AlwaysViaExe",
                   record->GetHostSettings().GetInt(ZrGixHostSection, L"AlwaysViaExe", 0));
        SaveExtra(ini, record);
    }
    // Sections of plug-ins that are not in the list stay, unless a rescan
    // showed what the folders hold.
    ZrIniFile old;
    if (!rescanned && old.Load(path)) {
        for (int s = 0; s < old.GetSectionCount(); ++s) {
            const ZrIniSection* section = old.GetSection(s);
            if (written.count(Folded(section->name)) || !IsPluginName(folders, section->name))
                continue;
            for (int i = 0; i < section->count; ++i)
                ini.SetStr(section->name, section->pairs[i].key, section->pairs[i].value);
        }
    }
    const bool saved = ini.Save(path, true, true);
    // The marks are in the cache now.
    if (saved && !loadingFile.empty() && ZrStrCmpI(path, cacheFile.c_str()) == 0) {
        loadingMarks.Clear();
        DeleteFileW(loadingFile.c_str());
    }
    return saved;
}

// Notes a use of the record and keeps it among the last few used ones. Null unloads all of them
// and empties the slots.
void ZrGixManager::Touch(ZrGix* record) {
    if (!record) {
        for (int i = 0; i < MaxKeepLoaded; ++i) {
            if (keepLoaded[i])
                keepLoaded[i]->Unload();
            keepLoaded[i] = nullptr;
        }
        return;
    }
    const uint32_t now = timeGetTime();
    for (int i = 0; i < keepLoadedSize; ++i) {
        if (keepLoaded[i] == record) {
            record->lastUsedTime = now;
            return;
        }
    }
    if (keepLoadedSize == 0)
        return;  // an empty set keeps nothing
    int slot = -1;
    for (int i = 0; i < keepLoadedSize && slot < 0; ++i) {
        if (!keepLoaded[i])
            slot = i;
    }
    // All slots are taken, so the one used longest ago gives way: with two slots, A used at 100
    // and B at 200, a new C unloads A and takes its place.
    if (slot < 0) {
        slot = 0;
        for (int i = 1; i < keepLoadedSize; ++i) {
            if (keepLoaded[i]->lastUsedTime < keepLoaded[slot]->lastUsedTime)
                slot = i;
        }
        keepLoaded[slot]->Unload();
    }
    keepLoaded[slot] = record;
    record->lastUsedTime = now;
}

void ZrGixManager::SetKeepLoaded(int count) {
    if (count > MaxKeepLoaded)
        count = MaxKeepLoaded;
    if (count < 0)
        count = 0;
    // Slots beyond the new count must be emptied, since Touch looks only at the first
    // keepLoadedSize and would never replace them.
    for (int i = count; i < MaxKeepLoaded; ++i) {
        if (keepLoaded[i])
            keepLoaded[i]->Unload();
        keepLoaded[i] = nullptr;
    }
    keepLoadedSize = count;
}

void ZrGixManager::UnloadIdle(uint32_t ms) {
    const uint32_t now = timeGetTime();
    for (ZrGix* record : records) {
        if (!record->IsLoaded() || record->HasLiveWrappers())
            continue;
        // The unsigned difference stays right when the millisecond clock wraps: now 5 and last use
        // 0xFFFFFFFB give 10. Exactly ms is not yet idle, and 0 unloads regardless of time.
        if (ms == 0 || now - record->lastUsedTime > ms)
            record->Unload();
    }
    if (ms == 0)
        Touch(nullptr);
}
