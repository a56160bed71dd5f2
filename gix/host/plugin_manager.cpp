#include "gix/host/plugin_manager.h"

#include <mmsystem.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "base/files/folders.h"
#include "base/files/zr_path.h"
#include "base/settings/app_init.h"
#include "base/text/zr_string.h"
#include "gix/host/plugin_record.h"

namespace {

int liveManagers = 0;

// The extension text as the index keeps it: cut at "::", upper-cased A-Z;
// false when it does not fit an entry.
bool IndexText(const wchar_t* extension, wchar_t* out, size_t units) {
    size_t length = 0;
    while (extension[length] && !(extension[length] == L':' && extension[length + 1] == L':'))
        ++length;
    if (length >= units)
        return false;
    for (size_t i = 0; i < length; ++i)
        out[i] = ZrCharUpper(extension[i]);
    out[length] = 0;
    return true;
}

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
    return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) |
                                time.dwLowDateTime);
}

}  // namespace

ZrGixManager::ZrGixManager(const wchar_t* base, CRITICAL_SECTION* sharedLock)
    : lock(sharedLock ? sharedLock : &ownLock) {
    ZrStrCpy(baseFolder, base ? base : ZrProgramFolder, sizeof(baseFolder));
    InitializeCriticalSection(&ownLock);
    ++liveManagers;
}

ZrGixManager::~ZrGixManager() {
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

int ZrGixManager::Compare(const ZrGix* a, const ZrGix* b) const {
    if (!a || !b)
        return a ? -1 : (b ? 1 : 0);
    if ((a->LoadSuccess != 0) != (b->LoadSuccess != 0))
        return a->LoadSuccess != 0 ? -1 : 1;
    const uint32_t va = a->GetModuleInfo().PluginVersion();
    const uint32_t vb = b->GetModuleInfo().PluginVersion();
    if (va != vb)
        return va > vb ? -1 : 1;
    int order = ZrStrCmpI(ZrGetFileName(a->GetRelativePath()), ZrGetFileName(b->GetRelativePath()));
    if (order)
        return order;
    const bool a64 = a->GetModuleInfo().Bits() == 64;
    const bool b64 = b->GetModuleInfo().Bits() == 64;
    if (a64 != b64)
        return a64 ? -1 : 1;
    const int64_t ta = FileTimeValue(a->fileTime);
    const int64_t tb = FileTimeValue(b->fileTime);
    if (ta != tb)
        return ta > tb ? -1 : 1;
    return ZrStrCmpI(a->GetFullPath(), b->GetFullPath());
}

void ZrGixManager::LinkBuiltin(ZrGix*, ZrGixExtEntry* entry) {
    entry->builtin = nullptr;
}

void ZrGixManager::SaveExtra(ZrIniFile&, ZrGix*) {}
void ZrGixManager::LoadExtra(ZrIniFile&, ZrGix*) {}

void ZrGixManager::SortAll() {
    std::stable_sort(records.begin(), records.end(),
                     [this](const ZrGix* a, const ZrGix* b) { return Compare(a, b) < 0; });
    std::stable_sort(index.begin(), index.end(),
                     [this](const ZrGixExtEntry& a, const ZrGixExtEntry& b) {
                         const int order = ZrStrCmp(a.extension, b.extension);
                         if (order)
                             return order < 0;
                         return Compare(a.record, b.record) < 0;
                     });
}

void ZrGixManager::BeginUpdate() {
    ++batchDepth;
}

void ZrGixManager::EndUpdate() {
    if (batchDepth > 0 && --batchDepth == 0 && pendingSorts > 0) {
        SortAll();
        pendingSorts = 0;
    }
}

void ZrGixManager::RequestSort() {
    if (batchDepth > 0)
        ++pendingSorts;
    else
        SortAll();
}

int ZrGixManager::FindEntry(const wchar_t* upper) const {
    auto first = std::lower_bound(index.begin(), index.end(), upper,
                                  [](const ZrGixExtEntry& entry, const wchar_t* text) {
                                      return ZrStrCmp(entry.extension, text) < 0;
                                  });
    if (first == index.end() || ZrStrCmp(first->extension, upper) != 0)
        return -1;
    return static_cast<int>(first - index.begin());
}

ZrGix* ZrGixManager::FindForFile(const wchar_t* extension) {
    wchar_t upper[128];
    if (!extension || !IndexText(extension, upper, 128))
        return nullptr;
    for (int i = FindEntry(upper); i >= 0 && i < GetExtEntryCount(); ++i) {
        const ZrGixExtEntry& entry = index[i];
        if (ZrStrCmp(entry.extension, upper) != 0)
            break;
        if (entry.record && entry.record->IsUsable() && entry.record->SupportsExt(upper))
            return entry.record;
    }
    return nullptr;
}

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
    for (int i = FindEntry(upper); i >= 0 && i < GetExtEntryCount(); ++i) {
        if (ZrStrCmp(index[i].extension, upper) != 0)
            break;
        if (!index[i].record)
            return true;
    }
    return false;
}

bool ZrGixManager::IsMultiSong(const wchar_t* extension) {
    ZrGix* record = FindForFile(extension);
    wchar_t upper[128];
    return record && IndexText(extension, upper, 128) && record->IsMultiSongExt(upper);
}

const ZrBuiltinTagReader* ZrGixManager::FindTagSource(const wchar_t* extension, ZrGix** out) {
    if (out) {
        *out = nullptr;
        ZrGix* record = FindForFile(extension);
        if (record && record->Load() && (record->GetModuleInfo().TagFlags() & 1u))
            *out = record;
    }
    wchar_t upper[128];
    if (!extension || !IndexText(extension, upper, 128))
        return nullptr;
    const int at = FindEntry(upper);
    return at < 0 ? nullptr : static_cast<const ZrBuiltinTagReader*>(index[at].builtin);
}

void ZrGixManager::GetSupportedExts(wchar_t** text) {
    if (index.empty() || !text)
        return;
    std::vector<std::wstring> all;
    auto add = [&all](const std::wstring& item) {
        if (item.empty())
            return;
        for (const std::wstring& known : all) {
            if (ZrStrCmpI(known.c_str(), item.c_str()) == 0)
                return;
        }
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
    wchar_t* grown = static_cast<wchar_t*>(realloc(*text, (joined.size() + 1) * sizeof(wchar_t)));
    if (!grown)
        return;
    wmemcpy(grown, joined.c_str(), joined.size() + 1);
    *text = grown;
}

void ZrGixManager::AddBuiltinExt(const wchar_t* extension) {
    ZrGixExtEntry entry{};
    if (!IndexText(extension, entry.extension, 32))
        return;
    LinkBuiltin(nullptr, &entry);
    index.push_back(entry);
    SortAll();
}

void ZrGixManager::AddExts(const wchar_t* extensions, const wchar_t* secondList, ZrGix* record) {
    if (!indexesExtensions)
        return;
    ForEachExt(extensions, [&](const wchar_t* extension) {
        wchar_t upper[32];
        if (!IndexText(extension, upper, 32))
            return;
        ZrGixExtEntry* found = nullptr;
        for (ZrGixExtEntry& entry : index) {
            if (entry.record == record && ZrStrCmp(entry.extension, upper) == 0)
                found = &entry;
        }
        if (!found) {
            ZrGixExtEntry entry{};
            entry.record = record;
            wmemcpy(entry.extension, upper, wcslen(upper) + 1);
            LinkBuiltin(record, &entry);
            index.push_back(entry);
            found = &index.back();
        }
        bool multi = false;
        ForEachExt(secondList, [&](const wchar_t* second) {
            if (ZrStrCmpI(second, extension) == 0)
                multi = true;
        });
        found->multiSong = multi ? 1 : 0;
    });
    RequestSort();
}

void ZrGixManager::RemoveExts(const wchar_t* extensions, ZrGix* record) {
    ForEachExt(extensions, [&](const wchar_t* extension) {
        wchar_t upper[32];
        if (!IndexText(extension, upper, 32))
            return;
        index.erase(std::remove_if(index.begin(), index.end(),
                                   [&](const ZrGixExtEntry& entry) {
                                       return entry.record == record &&
                                              ZrStrCmp(entry.extension, upper) == 0;
                                   }),
                    index.end());
    });
}

void ZrGixManager::Unlink(ZrGix* record) {
    for (int i = 0; i < MaxKeepLoaded; ++i) {
        if (keepLoaded[i] == record)
            keepLoaded[i] = nullptr;
    }
    index.erase(std::remove_if(index.begin(), index.end(),
                               [record](const ZrGixExtEntry& e) { return e.record == record; }),
                index.end());
    records.erase(std::remove(records.begin(), records.end(), record), records.end());
}

void ZrGixManager::BuildKindFolder(wchar_t* buffer, int bytes, int bits, const wchar_t* kind) {
    if (ZrSPrintf(buffer, bytes, L"%s..\\%s\\%s", baseFolder, bits == 32 ? L"x86" : L"x64", kind) <
        0)
        buffer[0] = 0;
}

bool ZrGixManager::ScanFolder(const wchar_t* folder, int depth, ZrGixProgress progress,
                              void* form) {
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
            if (wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0 &&
                depth > 0)
                changed |= ScanFolder((path + L"\\").c_str(), depth - 1, progress, form);
            continue;
        }
        if (ZrStrCmpI(ZrGetExt(found.cFileName), L".gix") != 0)
            continue;
        // Longer than a path: refused, never cut to another file's name.
        if (path.size() >= MAX_PATH || path.size() <= baseLength)
            continue;
        ZrGix* record = nullptr;
        for (ZrGix* known : records) {
            if (ZrStrCmpI(known->GetFullPath(), path.c_str()) == 0)
                record = known;
        }
        bool isNew = false;
        if (record) {
            if (record->LoadSuccess != -1 &&
                CompareFileTime(&record->fileTime, &found.ftLastWriteTime) == 0)
                continue;
            record->LoadSuccess = -1;
            record->fileTime = found.ftLastWriteTime;
        } else {
            record = CreateRecord(path.c_str() + baseLength, baseFolder);
            if (!record)
                continue;
            records.push_back(record);
            record->fileTime = found.ftLastWriteTime;
            isNew = true;
        }
        if (progress)
            progress(record->GetRelativePath(), form);
        const bool loaded = record->Load();
        if (isNew && loaded)
            record->Enabled = 1;
        record->Unload();
        RequestSort();
        changed = true;
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return changed;
}

void ZrGixManager::LoadCache(const wchar_t* path) {
    ZrIniFile ini;
    if (!ini.Load(path))
        return;
    for (int s = 0; s < ini.GetSectionCount(); ++s) {
        const wchar_t* name = ini.GetSection(s)->name;
        std::wstring file = std::wstring(baseFolder) + name;
        if (!name[0] || file.size() >= MAX_PATH ||
            GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES || IndexOfPath(name) >= 0)
            continue;
        unsigned char* data = nullptr;
        int size = 0;
        ini.GetBinary(name, L"ModuleInfo", &data, &size);
        ZrGixModuleInfo info;
        const bool valid = data && size > 55 && info.SetBytes(data, static_cast<uint32_t>(size));
        free(data);
        if (!valid)
            continue;
        ZrGix* record = CreateRecord(name, baseFolder);
        if (!record)
            continue;
        const int64_t time = ini.GetInt64(name, L"FileTime", 0);
        record->fileTime.dwLowDateTime = static_cast<DWORD>(time);
        record->fileTime.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(time) >> 32);
        record->Enabled = ini.GetInt(name, L"Enabled", 1);
        record->LoadSuccess = ini.GetInt(name, L"LoadSuccess", -1);
        record->ModuleInfoForCache().CopyFrom(info);
        wchar_t disable[4096];
        ini.GetStr(name, L"DisableExts", L"", disable, sizeof(disable));
        record->SetDisableExts(ZrGixHostSection, L"DisableExts", disable);
        const int viaExe = ini.GetInt(name, L"AlwaysViaExe", 0);
        if (record->GetBits() == 64) {
            record->AlwaysViaExe = viaExe ? 1 : 0;
            record->GetHostSettings().SetInt(ZrGixHostSection, L"AlwaysViaExe", viaExe ? 1 : 0);
        }
        records.push_back(record);
        LoadExtra(ini, record);
    }
    RequestSort();
}

bool ZrGixManager::Load(const wchar_t* cachePath, ZrGixProgress progress, void* form) {
    ZrRunnerIniGuard guard;
    BeginUpdate();
    if (cachePath)
        LoadCache(cachePath);
    wchar_t folder[MAX_PATH];
    GetFolder(folder, sizeof(folder), 64);
    if (folder[0])
        ScanFolder(folder, 5, progress, form);
    GetFolder(folder, sizeof(folder), 32);
    if (folder[0])
        ScanFolder(folder, 5, progress, form);
    EndUpdate();
    MarkShadowedTwins();
    return true;
}

int ZrGixManager::Rescan(ZrGixProgress progress, void* form) {
    UnloadIdle(0);
    for (ZrGix* record : records) {
        if (record->LoadSuccess == 0)
            record->fileTime = FILETIME{};
        record->LoadSuccess = -1;
    }
    Load(nullptr, progress, form);
    RemoveMissing();
    MarkShadowedTwins();
    rescanned = 1;
    return 1;
}

void ZrGixManager::MarkShadowedTwins() {
    auto version = [](const ZrGix* r) {
        return r->LoadSuccess == 0 ? -1LL
                                   : static_cast<long long>(r->GetModuleInfo().PluginVersion());
    };
    for (ZrGix* record : records) {
        record->hiddenTwin = 0;
        if (record->GetModuleInfo().Bits() != 32)
            continue;
        for (ZrGix* other : records) {
            if (other->GetModuleInfo().Bits() != 32 &&
                ZrStrCmpI(ZrGetFileName(other->GetRelativePath()),
                          ZrGetFileName(record->GetRelativePath())) == 0 &&
                version(other) == version(record)) {
                record->hiddenTwin = 1;
                break;
            }
        }
    }
}

void ZrGixManager::RemoveMissing() {
    for (int i = GetCount() - 1; i >= 0; --i) {
        ZrGix* record = records[i];
        if (record->GetLibrary() ||
            (record->GetFullPath()[0] &&
             GetFileAttributesW(record->GetFullPath()) != INVALID_FILE_ATTRIBUTES))
            continue;
        Unlink(record);
        record->Release();
    }
}

bool ZrGixManager::SaveCache(const wchar_t* path) {
    ZrIniFile ini;
    if (!rescanned)
        ini.Load(path);
    for (ZrGix* record : records) {
        const wchar_t* name = record->GetRelativePath();
        if (!name[0])
            continue;
        ini.DeleteSection(name);
        const ZrGixModuleInfo& info = record->GetModuleInfo();
        ini.SetBinary(name, L"ModuleInfo", info.Bytes(), static_cast<int>(info.Size()));
        ini.SetInt64(name, L"FileTime", FileTimeValue(record->fileTime));
        ini.SetInt(name, L"Enabled", record->Enabled ? 1 : 0);
        ini.SetInt(name, L"LoadSuccess", record->LoadSuccess);
        const wchar_t* disable = record->GetDisableExts();
        ini.SetStr(name, L"DisableExts", disable ? disable : L"");
        ini.SetInt(name, L"AlwaysViaExe",
                   record->GetHostSettings().GetInt(ZrGixHostSection, L"AlwaysViaExe", 0));
        SaveExtra(ini, record);
    }
    return ini.Save(path, true, true);
}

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
        if (ms == 0 || now - record->lastUsedTime > ms)
            record->Unload();
    }
    if (ms == 0)
        Touch(nullptr);
}
