/*
 * Keeps the saved settings of plug-ins in ini files, behind handle objects of which a plug-in may
 * have several. Handles with the same GUID, or with the same path when there is no GUID, share one
 * counted record from a global list, so a change made through one is seen by the others. The first
 * handle loads the file, changes stay in memory and mark the record dirty, and Save writes them.
 * Dropping the last handle discards whatever was not saved. The helpers that touch the list expect
 * the caller to hold the global lock.
 */
#include "gix/host/config_store.h"

#include <shlwapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/files/folders.h"
#include "base/files/zr_path.h"
#include "base/settings/app_init.h"
#include "base/text/zr_string.h"

// One per plug-in file, shared by every ZrGixConfig of that plug-in.
struct ZrGixConfigRecord {
    GUID guid;
    wchar_t* path;
    ZrIniFile ini;
    int users;
    int dirty;
    // Computed once: the file's path, empty when it does not fit.
    wchar_t filePath[MAX_PATH];
    // Set when a file that exists could not be read; a missing file leaves it false.
    bool loadFailed;
};

namespace {

constexpr wchar_t OldHostSection[] = L"%%Orvanplay%%";
// The value under this key is the full path of the plug-in that owns the file, whatever the key's
// name suggests; Save writes it and OpenRecordFile compares it.
constexpr wchar_t LastUpdateKey[] = L"LastUpdateGix";

// The list of records (null-terminated) and the lock that guards it and them.
ZrGixConfigRecord** records = nullptr;
CRITICAL_SECTION globalLock;
// Live ZrGixConfig objects; the global lock lives while it is above 0. The
// count itself is guarded by a spin word.
int lockUsers = 0;
std::atomic<bool> lockUsersSpin{false};

// Guards the creation and deletion of the critical section, which cannot protect its own lifetime.
void TakeSpin() {
    while (lockUsersSpin.exchange(true))
        Sleep(1);
}
void DropSpin() {
    lockUsersSpin = false;
}

void AddLockUser() {
    TakeSpin();
    if (lockUsers++ == 0)
        InitializeCriticalSection(&globalLock);
    DropSpin();
}
void RemoveLockUser() {
    TakeSpin();
    if (--lockUsers == 0)
        DeleteCriticalSection(&globalLock);
    DropSpin();
}

class LockScope {
public:
    LockScope() { EnterCriticalSection(&globalLock); }
    ~LockScope() { LeaveCriticalSection(&globalLock); }
    LockScope(const LockScope&) = delete;
    LockScope& operator=(const LockScope&) = delete;
};

bool IsZeroGuid(const GUID& guid) {
    static const GUID zero = {};
    return GixIsEqualId(guid, zero);
}

int RecordCount() {
    int count = 0;
    while (records && records[count])
        ++count;
    return count;
}

// The plug-in's full path: the program's folder and the relative path,
// canonicalised; empty when it does not fit.
void GetPluginFullPath(const wchar_t* relative, wchar_t* out) {
    out[0] = 0;
    wchar_t joined[MAX_PATH * 2];
    if (ZrSPrintf(joined, sizeof(joined), L"%s%s", ZrProgramFolder, relative ? relative : L"") <
            0 ||
        ZrStrLen(joined) >= MAX_PATH || !PathCanonicalizeW(out, joined))
        out[0] = 0;
}

// settings folder + "config\0001\" + name + suffix + ".ini"; false when longer
// than a path may be (refused, never cut to another plug-in's name).
bool BuildFilePath(const wchar_t* name, const wchar_t* suffix, wchar_t* out) {
    out[0] = 0;
    wchar_t path[MAX_PATH * 2];
    if (ZrSPrintf(path, sizeof(path), L"%sconfig\\0001\\%s%s.ini", ZrSettingsFolder, name, suffix) <
            0 ||
        ZrStrLen(path) >= MAX_PATH)
        return false;
    ZrStrCpy(out, path, MAX_PATH * sizeof(wchar_t));
    return true;
}

// A name-by-path store's file name is the path with '.' and '\' as '_', so
// two paths may map to one name (a.b\c.gix and a\b\c.gix, or a_b.gix and
// a\b.gix). The first plug-in keeps the plain name; another one whose path
// maps to a name already taken gets the name followed by a hash of its path.
unsigned PathHash(const wchar_t* path) {
    // FNV-1a over whole UTF-16 units, upper-cased so that paths differing only in case hash alike,
    // in line with the caseless comparison of paths. The result becomes part of a file name on
    // disk, so with a different hash existing files would no longer be found.
    unsigned hash = 2166136261u;
    for (; *path; ++path) {
        hash ^= static_cast<unsigned>(ZrCharUpper(*path));
        hash *= 16777619u;
    }
    return hash;
}

bool OtherRecordUsesFile(const ZrGixConfigRecord* self, const wchar_t* filePath) {
    for (int i = 0; records && records[i]; ++i) {
        // The record is already in the list while its own file is being chosen, so it must not
        // count as a rival.
        if (records[i] != self && ZrStrCmpI(records[i]->filePath, filePath) == 0)
            return true;
    }
    return false;
}

// Names the record's file and reads it.
void OpenRecordFile(ZrGixConfigRecord* record) {
    if (!IsZeroGuid(record->guid)) {
        wchar_t name[64];
        if (StringFromGUID2(record->guid, name, 64) > 0 &&
            BuildFilePath(name, L"", record->filePath) &&
            GetFileAttributesW(record->filePath) != INVALID_FILE_ATTRIBUTES)
            record->loadFailed = !record->ini.Load(record->filePath);
        return;
    }
    wchar_t name[MAX_PATH];
    ZrStrCpy(name, record->path, sizeof(name));
    // A cut copy could be the name of another path. Like the other early returns, this one leaves
    // filePath empty: the settings then work in memory and Save returns false.
    if (ZrStrLen(name) != ZrStrLen(record->path))
        return;  // longer than a path: no file
    for (wchar_t* c = name; *c; ++c) {
        if (*c == L'.' || *c == L'\\')
            *c = L'_';
    }
    wchar_t fullPath[MAX_PATH];
    GetPluginFullPath(record->path, fullPath);
    wchar_t candidate[MAX_PATH];
    if (!BuildFilePath(name, L"", candidate))
        return;
    // A live record may have claimed the name without having saved a file yet, so the list is
    // asked before the disk.
    bool taken = OtherRecordUsesFile(record, candidate);
    if (!taken && GetFileAttributesW(candidate) != INVALID_FILE_ATTRIBUTES) {
        record->loadFailed = !record->ini.Load(candidate);
        wchar_t owner[MAX_PATH];
        record->ini.GetStr(ZrGixHostSection, LastUpdateKey, L"", owner, sizeof(owner));
        // The file carries another plug-in's path. Its contents are dropped from memory, not from
        // disk, and the load flag is reset, since both concern a file that this record will not
        // use. A file without an owner entry is accepted.
        if (owner[0] && ZrStrCmpI(owner, fullPath) != 0) {
            taken = true;
            record->ini.Clear();
            record->loadFailed = false;
        }
    }
    if (taken) {
        wchar_t suffix[16];
        // For example, a\b.gix becomes a_b_gix followed by an underscore and eight hex digits.
        ZrSPrintf(suffix, sizeof(suffix), L"_%08X", PathHash(record->path));
        if (!BuildFilePath(name, suffix, candidate))
            return;
        if (GetFileAttributesW(candidate) != INVALID_FILE_ATTRIBUTES)
            record->loadFailed = !record->ini.Load(candidate);
    }
    ZrStrCpy(record->filePath, candidate, sizeof(record->filePath));
}

ZrGixConfigRecord* FindOrMakeRecord(const GUID& guid, const wchar_t* path) {
    const bool byGuid = !IsZeroGuid(guid);
    for (int i = 0; records && records[i]; ++i) {
        ZrGixConfigRecord* record = records[i];
        if (byGuid ? GixIsEqualId(record->guid, guid)
                   : IsZeroGuid(record->guid) && ZrStrCmpI(record->path, path) == 0) {
            ++record->users;
            return record;
        }
    }
    const int count = RecordCount();
    auto grown = static_cast<ZrGixConfigRecord**>(
        realloc(records, (count + 2) * sizeof(ZrGixConfigRecord*)));
    if (!grown)
        return nullptr;
    records = grown;
    // The memory that realloc adds is not cleared; without this null the list would have no end if
    // copying the path fails below.
    records[count] = nullptr;
    ZrGixConfigRecord* record = new ZrGixConfigRecord();
    record->guid = guid;
    record->path = _wcsdup(path);
    record->users = 1;
    if (!record->path) {
        delete record;
        if (count == 0) {
            free(records);
            records = nullptr;
        }
        return nullptr;
    }
    records[count] = record;
    records[count + 1] = nullptr;
    OpenRecordFile(record);
    return record;
}

void DropRecord(ZrGixConfigRecord* record) {
    if (--record->users > 0)
        return;
    const int count = RecordCount();
    for (int i = 0; i < count; ++i) {
        if (records[i] == record) {
            // The pointers after slot i number count - i, with the terminating null among them:
            // removing slot 1 of 3 moves 2 pointers.
            memmove(&records[i], &records[i + 1], (count - i) * sizeof(ZrGixConfigRecord*));
            break;
        }
    }
    if (!records[0]) {
        free(records);
        records = nullptr;
    }
    free(record->path);
    delete record;
}

}  // namespace

ZrGixConfig::ZrGixConfig(const GUID* guid, const wchar_t* path) {
    // Must come before LockScope, which enters the critical section that this call may have to
    // create.
    AddLockUser();
    const GUID key = guid ? *guid : GUID{};
    LockScope lock;
    record = FindOrMakeRecord(key, path ? path : L"");
}

ZrGixConfig::~ZrGixConfig() {
    {
        // The inner block releases the lock before RemoveLockUser, which may delete the critical
        // section.
        LockScope lock;
        if (record)
            DropRecord(record);
    }
    RemoveLockUser();
}

uint32_t ZrGixConfig::SetInt(const wchar_t* section, const wchar_t* key, int64_t value) {
    LockScope lock;
    if (!record)
        return 0;
    record->ini.SetInt64(section, key, value);
    record->dirty = 1;
    return 1;
}

int64_t ZrGixConfig::GetInt(const wchar_t* section, const wchar_t* key, int64_t defaultValue) {
    LockScope lock;
    return record ? record->ini.GetInt64(section, key, defaultValue) : defaultValue;
}

uint32_t ZrGixConfig::SetFloat(const wchar_t* section, const wchar_t* key, double value) {
    char text[512];
    snprintf(text, sizeof(text), "%.16g", value);
    wchar_t wide[512];
    // The assignment in the condition copies the terminating NUL as well and ends the loop on it.
    // The number's text is plain ASCII, so each character widens unchanged.
    for (int i = 0; (wide[i] = static_cast<unsigned char>(text[i])) != 0; ++i) {
    }
    return SetStr(section, key, wide);
}

double ZrGixConfig::GetFloat(const wchar_t* section, const wchar_t* key, double defaultValue) {
    wchar_t text[512];
    GetStr(section, key, text, sizeof(text), L"");
    return ZrStrToDouble(text, defaultValue);
}

uint32_t ZrGixConfig::SetStr(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
    LockScope lock;
    if (!record)
        return 0;
    record->ini.SetStr(section, key, value ? value : L"");
    record->dirty = 1;
    return 1;
}

uint32_t ZrGixConfig::GetStr(const wchar_t* section, const wchar_t* key, wchar_t* buffer,
                             uint32_t bytes, const wchar_t* defaultValue) {
    LockScope lock;
    if (!defaultValue)
        defaultValue = L"";
    // The string calls take an int length. The cap is even, so it is still a whole number of
    // two-byte characters; a null buffer gives a limit of 0.
    const int limit = buffer ? static_cast<int>(bytes > 0x7FFFFFFE ? 0x7FFFFFFE : bytes) : 0;
    if (!record) {
        ZrStrCpy(buffer, defaultValue, limit);
        return static_cast<uint32_t>((wcslen(defaultValue) + 1) * sizeof(wchar_t));
    }
    return static_cast<uint32_t>(record->ini.GetStr(section, key, defaultValue, buffer, limit));
}

uint32_t ZrGixConfig::SetBin(const wchar_t* section, const wchar_t* key, const void* data,
                             uint32_t bytes) {
    if (bytes > 0x7FFFFFFF || (!data && bytes))
        return 0;
    LockScope lock;
    if (!record)
        return 0;
    record->ini.SetBinary(section, key, data, static_cast<int>(bytes));
    record->dirty = 1;
    return 1;
}

uint32_t ZrGixConfig::GetBin(const wchar_t* section, const wchar_t* key, void* buffer,
                             uint32_t bytes) {
    unsigned char* data = nullptr;
    int size = 0;
    {
        LockScope lock;
        if (record)
            record->ini.GetBinary(section, key, &data, &size);
    }
    if (buffer) {
        // A value that does not fit is not copied in part: 10 stored bytes and a 4-byte buffer
        // give four zeros and a return of 10, which tells the caller how much room is needed. A
        // shorter value is followed by zeros up to the end of the buffer.
        if (size >= 0 && static_cast<uint32_t>(size) <= bytes) {
            if (size > 0)
                memcpy(buffer, data, size);
            memset(static_cast<unsigned char*>(buffer) + size, 0, bytes - size);
        } else {
            memset(buffer, 0, bytes);
        }
    }
    free(data);
    return size > 0 ? static_cast<uint32_t>(size) : 0;
}

bool ZrGixConfig::Save() {
    LockScope lock;
    if (!record || !record->filePath[0])
        return false;
    if (GetFileAttributesW(record->filePath) == INVALID_FILE_ATTRIBUTES) {
        wchar_t folder[MAX_PATH];
        ZrGetFolder(folder, record->filePath, sizeof(folder));
        ZrRemoveBackslash(folder);
        ZrCreateFolders(folder, true);
    }
    // The owner's path: for a store named by GUID as the file format has it,
    // for one named by path it also tells apart plug-ins whose names collide.
    if (record->ini.GetSectionCount() > 0) {
        wchar_t fullPath[MAX_PATH];
        GetPluginFullPath(record->path, fullPath);
        if (!IsZeroGuid(record->guid))
            record->ini.DeleteSection(OldHostSection);
        if (fullPath[0])
            record->ini.SetStr(ZrGixHostSection, LastUpdateKey, fullPath);
    }
    const bool saved = record->ini.Save(record->filePath, true, true);
    // After a failed write the record stays dirty, so IsDirty still reports the changes and Save
    // can be tried again.
    if (saved)
        record->dirty = 0;
    return saved;
}

void ZrGixConfig::DeleteFile() {
    LockScope lock;
    if (!record)
        return;
    if (record->filePath[0])
        ::DeleteFileW(record->filePath);
    // Other handles on this record see the emptied store too. The file path is kept, so a later
    // Save writes the file anew.
    record->ini.Clear();
    record->dirty = 0;
}

void ZrGixConfig::CopySection(const wchar_t* target, const wchar_t* source) {
    LockScope lock;
    if (!record)
        return;
    record->ini.CopySection(target, source);
    record->dirty = 1;
}

void ZrGixConfig::DeleteSection(const wchar_t* section) {
    LockScope lock;
    if (!record)
        return;
    record->ini.DeleteSection(section);
    record->dirty = 1;
}

void ZrGixConfig::Rebind(const GUID* guid, const wchar_t* path) {
    LockScope lock;
    // Taken before the old record is dropped. On failure the handle keeps what it had, and when
    // both keys lead to the same record its user count goes up and down again without reaching
    // zero.
    ZrGixConfigRecord* next = FindOrMakeRecord(guid ? *guid : GUID{}, path ? path : L"");
    if (!next)
        return;
    ZrGixConfigRecord* old = record;
    record = next;
    if (!old)
        return;
    // Unsaved values move along as text and overwrite those loaded for the new key, while entries
    // found only in the new store stay. A record that is not dirty carries nothing over.
    if (old != next && old->dirty) {
        for (int i = 0; i < old->ini.GetSectionCount(); ++i) {
            const ZrIniSection* section = old->ini.GetSection(i);
            for (int k = 0; section && k < section->count; ++k)
                next->ini.SetStr(section->name, section->pairs[k].key, section->pairs[k].value);
        }
        next->dirty = 1;
    }
    DropRecord(old);
}

bool ZrGixConfig::IsDirty() {
    LockScope lock;
    return record && record->dirty;
}

// Reflects the load done when the record was opened; a later Save does not reset it.
bool ZrGixConfig::LoadFailed() {
    LockScope lock;
    return record && record->loadFailed;
}

// The size is in bytes, not characters. The text is empty when there is no record or no usable
// file path.
void ZrGixConfig::GetFilePath(wchar_t* buffer, int bytes) {
    LockScope lock;
    ZrStrCpy(buffer, record ? record->filePath : L"", bytes);
}
