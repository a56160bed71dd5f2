/*
 * Keeps one plug-in's record through its life: it loads the library or hands it to the runner,
 * reads its module information, passes its extensions to the manager and unloads it when nothing
 * holds it. Load is the gate for the rest: the configuration calls that need the plug-in go
 * through it, and it brackets its work in a manager batch. Settings live in two places, the host's
 * own section and the stores named by GUID, and the section name decides which one answers. The
 * store pointers and the wrapper list are shared between threads under one spin flag, while file
 * writes and calls that rebind a store happen outside it.
 */
#include "gix/host/plugin_record.h"

#include <mmsystem.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "base/files/zr_path.h"
#include "base/settings/app_init.h"
#include "base/text/zr_string.h"
#include "base/threads/scope_guards.h"
#include "gix/files/local_file.h"
#include "gix/files/memory_file.h"
#include "gix/host/plugin_manager.h"
#include "gix/host/plugin_wrapper.h"
#include "gix/remote/remote_channel.h"

namespace {

const wchar_t HostSectionDescription[] =
    L"Orvane Player 本体によって生成されたセクションです。\r\n"
    L"対応拡張子の無効化、プラグインごとの音量調整などを行うことが出来ます。\r\n\r\n"
    L"本セクションの設定を既定値から変更するとプラグイン名とセクション名が太字になります。";
const wchar_t AlwaysViaExeHelp[] =
    L"プラグインを別プロセス経由で使用します。プラグインが異常終了してもプレーヤーが巻き込まれ"
    L"なくなりますが、性能は低下します。プラグイン自身の既定で別プロセスを使う場合や、"
    L"プラグインのプラットフォームがプレーヤーと異なる場合は無視されます。"
    L"一部のプラグインは別プロセス経由では正しく動作しません。";
// The text ends by announcing the selected plug-in's extensions; EnumHostConfig appends the list
// itself.
const wchar_t DisableExtsHelp[] =
    L"対応拡張子を無効化します。一部の拡張子のみ、他のプラグインを使いたい場合に指定します。\r\n"
    L"全ての拡張子を有効にする場合は空白にします。\r\n\r\n.aaa/.bbb\r\n\r\n"
    L"のように、無効化する拡張子を / で繋げて指定します。\r\n"
    L"プラグイン自体を無効化した場合、この設定は無視されます。\r\n"
    L"選択中のプラグインの対応拡張子は以下となります。\r\n";

// Whether extension is one of the '/'-separated list (A-Z folded).
bool ListHas(const wchar_t* list, const wchar_t* extension) {
    if (!list || !extension || !*extension)
        return false;
    const size_t length = wcslen(extension);
    for (const wchar_t* at = list; *at;) {
        const wchar_t* end = wcschr(at, L'/');
        const size_t itemLength = end ? static_cast<size_t>(end - at) : wcslen(at);
        // Lengths are compared first, so ".mp" does not match an item ".mp3". With the list
        // ".aaa/.bbb" and ".bbb", the first item has the right length but differs, and the last
        // item, which has no '/' after it, is measured to the end of the text and matches.
        if (itemLength == length && ZrStrNCmpI(at, extension, static_cast<int>(length)) == 0)
            return true;
        if (!end)
            break;
        at = end + 1;
    }
    return false;
}

// The last occurrence of pattern in text (A-Z folded), or -1.
int LastIndexOfI(const wchar_t* text, const wchar_t* pattern) {
    const int length = ZrStrLen(text);
    const int patternLength = ZrStrLen(pattern);
    // A pattern longer than the text makes the start negative, so the loop is skipped and -1 is
    // returned.
    for (int i = length - patternLength; i >= 0; --i) {
        if (ZrStrNCmpI(text + i, pattern, patternLength) == 0)
            return i;
    }
    return -1;
}

// The handle is kept so that the library's path can be asked for later; ZrForgetGixRuntime gives
// it back.
HMODULE runtimeLibrary = nullptr;
int runtimeState = -1;  // -1 not asked yet, 0 missing, 1 present
int runtime32State = -1;

// The 32-bit run time is found by the x86 runner, which writes the path of
// the library it loaded into a 520-byte mapping of this process.
bool FindRuntimeThroughRunner(wchar_t* buffer, int bytes) {
    // The buffer is emptied before anything can fail, so a caller that gets false finds an empty
    // path. Sizes are in bytes here, and 2 is room for the terminator alone.
    if (buffer && bytes >= 2)
        buffer[0] = 0;
    wchar_t name[64];
    ZrSPrintf(name, sizeof(name), L"filemap_%lu",
              static_cast<unsigned long>(GetCurrentProcessId()));
    HANDLE mapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 520, name);
    if (!mapping)
        return false;
    // CreateFileMappingW also succeeds when the name is taken, and then returns the existing
    // object. That one was not made by this call, so it is not used. The error code has to be read
    // before another API call replaces it.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mapping);
        return false;
    }
    wchar_t* view = static_cast<wchar_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 520));
    bool found = false;
    if (view) {
        // The 520 bytes hold 260 characters, which is MAX_PATH. An empty text at the start means
        // that a runner which writes nothing is seen as finding nothing.
        view[0] = 0;
        wchar_t runner[MAX_PATH];
        ZrGetRunnerPath(runner, sizeof(runner), 32);
        wchar_t commandLine[MAX_PATH + 100];
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process = {};
        // The steps depend on their order: a missing runner or a command line that cannot be built
        // stops the chain before a process is started. CREATE_DEFAULT_ERROR_MODE keeps the runner
        // from inheriting this process's error mode.
        if (runner[0] &&
            ZrSPrintf(commandLine, sizeof(commandLine), L"\"%s\" \"%s\" runtime_path %lu", runner,
                      name, static_cast<unsigned long>(GetCurrentProcessId())) > 0 &&
            CreateProcessW(runner, commandLine, nullptr, nullptr, FALSE, CREATE_DEFAULT_ERROR_MODE,
                           nullptr, nullptr, &startup, &process)) {
            // A runner ended by force lets go of the mapping only once it is
            // gone: until then the next question would find the name taken.
            if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) {
                TerminateProcess(process.hProcess, 0);
                WaitForSingleObject(process.hProcess, 5000);
            }
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
            // The answer is copied out of the shared view first, and the copy is what gets tested
            // and handed on, since another process wrote the view.
            wchar_t path[MAX_PATH];
            if (ZrCopyPeerText(path, sizeof(path), view, 520) && path[0]) {
                found = true;
                if (buffer && bytes >= 2)
                    ZrStrCpy(buffer, path, bytes);
            }
        }
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    return found;
}

}  // namespace

// Tells whether the run time for a bitness is present and, with a buffer, where it is. The 64-bit
// answer is remembered until ZrForgetGixRuntime. A 32-bit question with a buffer starts the runner
// anew and leaves the remembered 32-bit answer as it was.
bool ZrFindGixRuntime(wchar_t* buffer, int bytes, bool is64) {
    if (!is64) {
        // Asked without a buffer (after a failed load) the first answer
        // stands: each question starts the runner and may wait 10 s.
        if (buffer && bytes >= 2)
            return FindRuntimeThroughRunner(buffer, bytes);
        if (runtime32State < 0)
            runtime32State = FindRuntimeThroughRunner(nullptr, 0) ? 1 : 0;
        return runtime32State == 1;
    }
    if (runtimeState < 0) {
        // Never from the search path: the program's folder and the system folder only.
        runtimeLibrary =
            LoadLibraryExW(L"vcruntime140_1.dll", nullptr,
                           LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        runtimeState = runtimeLibrary ? 1 : 0;
    }
    // GetModuleFileNameW counts characters, so the byte size is halved: 520 bytes become 260
    // characters.
    if (buffer && bytes >= 2) {
        buffer[0] = 0;
        if (runtimeLibrary)
            GetModuleFileNameW(runtimeLibrary, buffer, static_cast<DWORD>(bytes / 2));
    }
    return runtimeState == 1;
}

// Puts both states back to "not asked yet", so that a run time installed or removed meanwhile is
// noticed by the next question.
void ZrForgetGixRuntime() {
    if (runtimeLibrary)
        FreeLibrary(runtimeLibrary);
    runtimeLibrary = nullptr;
    runtimeState = -1;
    runtime32State = -1;
}

namespace {

// A missing file gives 0, so a file that is created between two calls shows up as a change just as
// a rewritten one does.
ULONGLONG WriteTimeOf(const wchar_t* path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!path[0] || !GetFileAttributesExW(path, GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) |
           data.ftLastWriteTime.dwLowDateTime;
}

}  // namespace

// Remembers the write time of the ini file that shares the program's path and base name. The guard
// must be made before the plug-in code that may write that file runs.
ZrRunnerIniGuard::ZrRunnerIniGuard() {
    iniPath[0] = 0;
    if (ZrModulePath[0])
        ZrChangeExt(iniPath, ZrModulePath, L".ini", sizeof(iniPath));
    writeTime = WriteTimeOf(iniPath);
}

ZrRunnerIniGuard::~ZrRunnerIniGuard() {
    // An unchanged time means nothing was written while the guard lived, and the copy is left as
    // it is.
    if (!iniPath[0] || WriteTimeOf(iniPath) == writeTime)
        return;
    wchar_t target[MAX_PATH];
    ZrGetFolder(target, iniPath, sizeof(target));
    // The appended name has 12 characters; the strict comparison leaves one more for the
    // terminator.
    if (target[0] && ZrStrLen(target) + 12 < MAX_PATH) {
        ZrStrCat(target, L"zrrungix.ini", sizeof(target));
        CopyFileW(iniPath, target, FALSE);
    }
}

ZrGix::ZrGix(ZrGixManager* owner, const wchar_t* relative, const wchar_t* baseFolder)
    : manager(owner) {
    // Both texts are measured at once, so neither may be null. They are copied, and the caller may
    // release them afterwards; the manager is kept by pointer and has to outlive its use here.
    const size_t baseLength = wcslen(baseFolder);
    const size_t relativeLength = wcslen(relative);
    // A full path longer than a path may be is refused rather than cut: a cut
    // path could name another file. The path is held in a block of its own
    // length: a start may make thousands of records.
    if (baseLength + relativeLength < MAX_PATH)
        pathBlock =
            static_cast<wchar_t*>(malloc((baseLength + relativeLength + 1) * sizeof(wchar_t)));
    // One block serves both paths: relativePath points into fullPath just behind the base. With
    // "C:\P\" (5 characters) and "x\a.gix" (7), the block holds 13 characters with the terminator
    // and relativePath starts at offset 5.
    if (pathBlock) {
        wmemcpy(pathBlock, baseFolder, baseLength);
        wmemcpy(pathBlock + baseLength, relative, relativeLength + 1);
        fullPath = pathBlock;
        relativePath = pathBlock + baseLength;
    }
}

ZrGix::~ZrGix() {
    // The kind's destructor has released its module objects already.
    if (library) {
        FreeLibrary(library);
        library = nullptr;
    }
    // Changed settings are written here too, so a record deleted without an Unload before it does
    // not lose them.
    SaveAndReleaseStores();
    free(disableExts);
    free(pathBlock);
}

uint32_t ZrGix::GetBits() const {
    // The later of the two names in the path decides: "..\x86\a.gix" has x86 at 3 and x64 at -1,
    // giving 32. With neither name both are -1, and the answer is 64.
    const int x86 = LastIndexOfI(relativePath, L"x86");
    const int x64 = LastIndexOfI(relativePath, L"x64");
    return x86 > x64 ? 32 : 64;
}

bool ZrGix::IsUsable() const {
    // LoadSuccess of -1 passes as well as 1; 0 alone rules the record out. A hidden twin counts as
    // unusable just while the manager hides twins.
    return Enabled != 0 && LoadSuccess != 0 && !(manager->HidesTwins() && hiddenTwin);
}

bool ZrGix::ListsExt(const wchar_t* extension) const {
    return ListHas(moduleInfo.ExtensionList(), extension);
}

bool ZrGix::SupportsExt(const wchar_t* extension) const {
    // A null disableExts matches nothing, so all listed extensions are supported then. With the
    // list ".aaa/.bbb" and ".bbb" disabled, ListsExt still accepts ".bbb" but this does not.
    return ListsExt(extension) && !ListHas(disableExts, extension);
}

bool ZrGix::IsMultiSongExt(const wchar_t* extension) const {
    return ListHas(moduleInfo.MultiExtensionList(), extension) && !ListHas(disableExts, extension);
}

// This version refuses, so Load fails for a 32-bit record whose kind does not replace it.
bool ZrGix::PrepareViaExe() {
    OutputDebugStringW(L"gix: this kind of plug-in cannot be loaded in the runner\n");
    return false;
}

bool ZrGix::HasSettings() const {
    return moduleInfo.HasSettings() != 0;
}

bool ZrGix::IsAtDefaults() {
    // The two host settings alone are compared; the plug-in's own store has no part in the answer.
    return (!disableExts || !disableExts[0]) &&
           hostSettings.GetInt(ZrGixHostSection, L"AlwaysViaExe", 0) == 0;
}

bool ZrGix::LoadDll() {
    if (!fullPath[0])
        return false;
    wchar_t folder[MAX_PATH];
    ZrGetFolder(folder, fullPath, sizeof(folder));
    ZrRemoveBackslash(folder);
    // Libraries that lie beside the plug-in are found through this setting. It holds for the whole
    // process, which is why it is taken back below whether the load worked or not.
    SetDllDirectoryW(folder);
    HMODULE loaded;
    {
        ZrErrorModeGuard quiet;
        loaded = LoadLibraryW(fullPath);
    }
    bool ok = false;
    if (loaded) {
        auto entry = reinterpret_cast<GixCreateInstanceProc>(
            reinterpret_cast<void*>(GetProcAddress(loaded, GIX_CREATE_INSTANCE_NAME)));
        // The handle is set before OnLoad runs, and on failure it is cleared before the library is
        // freed, so the record does not keep a handle to an unloaded module.
        library = loaded;
        // No exception may cross the plug-in boundary; one that does is a
        // failed load, not the end of the program.
        try {
            ok = OnLoad(loaded, entry);
        } catch (...) {
            ok = false;
        }
        if (!ok) {
            library = nullptr;
            FreeLibrary(loaded);
        }
    }
    // Null restores the default search order; without this, later loads elsewhere in the program
    // would look into this plug-in's folder.
    SetDllDirectoryW(nullptr);
    return ok;
}

bool ZrGix::Load() {
    // The batch is opened before any path branches, and both ways out close it. Changes to order
    // and extensions made while loading are thereby gathered in the manager.
    manager->BeginUpdate();
    bool ok;
    // Bitness is tested before the library handle, since a 32-bit plug-in has no library in this
    // process. PrepareViaExe is therefore called at each Load of such a record.
    if (GetBits() == 32) {
        ok = PrepareViaExe();
    } else if (library) {
        manager->EndUpdate();
        return true;
    } else {
        ok = LoadDll();
    }
    if (ok) {
        // The query can run plug-in code, so an exception from it is turned into a failed load, as
        // in LoadDll.
        try {
            ok = QueryModuleInfo();
        } catch (...) {
            ok = false;
        }
        // What the load made goes with it: the module in process and its
        // library, or the plug-in loaded in the runner and the wrapper kept
        // for it, which nothing else would release (the record is not loaded).
        if (!ok) {
            ReleaseModule();
            if (library) {
                FreeLibrary(library);
                library = nullptr;
            }
        }
    }
    if (!ok) {
        const bool wasEmpty = moduleInfo.IsEmpty();
        // The index entries are removed by means of the extension list in moduleInfo, so this must
        // come before Clear empties it.
        if (manager && !wasEmpty)
            RemoveExtsFromManager();
        moduleInfo.Clear();
        // The list keeps its order until the manager's next batch: a caller
        // walking it by index must not skip a record because this one failed.
        if (!wasEmpty)
            manager->DeferSort();
    }
    if (ok) {
        // The plug-in asked for its own store while loading for the first
        // time, before its GUID was known: what it wrote goes on in the
        // store its GUID names, the one every later load reads.
        TakeSpin();
        ZrGixConfig* early = configBeforeInfo ? config : nullptr;
        // The extra reference keeps the store alive once the spin flag is dropped, even if another
        // thread lets go of the record's own. Rebind then runs without making other threads wait.
        if (early)
            early->AddRef();
        configBeforeInfo = false;
        DropSpin();
        if (early) {
            const GUID guid = moduleInfo.Guid();
            early->Rebind(&guid, relativePath);
            early->Release();
        }
    }
    LoadSuccess = ok ? 1 : 0;
    lastAttempt = ok ? 1 : 0;
    if (ok) {
        loadedFlag = 1;
        loadedOnce = 1;
    }
    // The batch ends after the state fields are set, so whatever the manager does at its end sees
    // the outcome of this load.
    manager->EndUpdate();
    // A failure while the run time is missing is marked -1 instead of 0, which IsUsable still
    // accepts. The question comes after the batch, because the first one for 32 bits may wait for
    // the runner; later ones use the remembered answer.
    if (!ok && !ZrFindGixRuntime(nullptr, 0, GetBits() == 64))
        LoadSuccess = -1;
    return ok;
}

void ZrGix::RemoveExtsFromManager() {
    manager->RemoveExts(moduleInfo.ExtensionList(), this);
}

void ZrGix::UpdateModuleInfo(const ZrGixModuleInfo& info) {
    // A new version asks for a sort, and so does any state other than a successful load. Several
    // requests within one Load fall into its batch.
    if (info.PluginVersion() != moduleInfo.PluginVersion() || LoadSuccess != 1)
        manager->RequestSort();
    const bool listsChanged =
        ZrStrCmpI(info.ExtensionList(), moduleInfo.ExtensionList()) != 0 ||
        ZrStrCmpI(info.MultiExtensionList(), moduleInfo.MultiExtensionList()) != 0;
    if (listsChanged) {
        // The old list is needed to take the entries out and the new one to put them in, so the
        // copy has to stand between the two calls. Going from ".aaa/.bbb" to ".aaa/.ccc" removes
        // both old entries and adds both new ones.
        manager->RemoveExts(moduleInfo.ExtensionList(), this);
        moduleInfo.CopyFrom(info);
        manager->AddExts(moduleInfo.ExtensionList(), moduleInfo.MultiExtensionList(), this);
    } else {
        moduleInfo.CopyFrom(info);
    }
}

void ZrGix::Unload() {
    // A counted live wrapper or a settings call in progress holds the plug-in in memory. The
    // request is then dropped, not queued, and the caller has to ask again.
    if (!loadedFlag || liveCount > 0 || busy)
        return;
    ZrRunnerIniGuard guard;
    // The module's objects run code from the library, so they go before it is freed. The stores
    // are saved last, which includes what the plug-in writes while it is being released.
    // LoadSuccess stays, so an unloaded record can still be chosen.
    ReleaseModule();
    if (library) {
        FreeLibrary(library);
        library = nullptr;
    }
    SaveAndReleaseStores();
    lastUsedTime = 0;
    loadedFlag = 0;
}

ZrGixConfig* ZrGix::Store() {
    // The runner asks for it from its channel's serving thread while the
    // main thread may be unloading the plug-in and letting go of it.
    TakeSpin();
    if (!config) {
        const GUID guid = moduleInfo.Guid();
        config = new ZrGixConfig(&guid, relativePath);
        // An interface version of 0 means the module information has not been read yet, so the
        // GUID used here is provisional. The flag tells Load to rebind this store once the real
        // GUID is known.
        configBeforeInfo = moduleInfo.InterfaceVersion() == 0;
    }
    ZrGixConfig* store = config;
    // The caller gets a reference of its own and must release it; the record keeps the first one
    // until SaveAndReleaseStores.
    store->AddRef();
    DropSpin();
    return store;
}

ZrGixConfig* ZrGix::NamedStore(const GUID& guid) {
    TakeSpin();
    ZrGixConfig* store = nullptr;
    // An entry is added just when no match was found, so a GUID occurs once in the list and all
    // who ask for it share one store.
    for (const NamedStoreEntry& entry : namedStores) {
        if (GixIsEqualId(entry.guid, guid))
            store = entry.store;
    }
    if (!store) {
        store = new ZrGixConfig(&guid, relativePath);
        namedStores.push_back({guid, store});
    }
    store->AddRef();
    DropSpin();
    return store;
}

void ZrGix::SaveAndReleaseStores() {
    TakeSpin();
    // The pointers are taken out under the flag and the saving is done after it is dropped, so
    // that no thread waits for a file write. A request arriving meanwhile gets a new store, and
    // holders of the old one keep it alive by their own references.
    ZrGixConfig* own = config;
    config = nullptr;
    std::vector<NamedStoreEntry> named;
    named.swap(namedStores);
    DropSpin();
    if (own) {
        if (own->IsDirty())
            own->Save();
        own->Release();
    }
    for (const NamedStoreEntry& entry : named) {
        if (entry.store->IsDirty())
            entry.store->Save();
        entry.store->Release();
    }
}

ZrGixConfig* ZrGix::GetConfig() {
    // Loading comes first so that the store is opened under the plug-in's GUID. The caller
    // releases the result.
    if (!Load())
        return nullptr;
    return Store();
}

uint32_t ZrGix::CreateInstance(const GUID* iid, void* p1, void* p2, void* p3, void* p4,
                               void** out) {
    // The meaning of p1 to p4 depends on the interface asked for, and 1 is returned just when *out
    // was filled. An object handed out carries a reference that the caller releases.
    if (!out)
        return 0;
    *out = nullptr;
    if (!iid)
        return 0;
    if (GixIsEqualId(*iid, IID_IGixConfig)) {
        if (p2)
            *static_cast<int32_t*>(p2) = 0;
        const GUID own = moduleInfo.Guid();
        // For a store, p1 may name a GUID. Null or the plug-in's own GUID leads to the record's
        // main store, any other to a named one.
        if (p1 && !GixIsEqualId(*static_cast<const GUID*>(p1), own)) {
            *out = static_cast<IGixConfig*>(NamedStore(*static_cast<const GUID*>(p1)));
            return 1;
        }
        *out = static_cast<IGixConfig*>(Store());
        return 1;
    }
    if (!GixIsEqualId(*iid, IID_IGixFile) || !p1)
        return 0;
    const GUID& kind = *static_cast<const GUID*>(p1);
    if (GixIsEqualId(kind, CLSID_GixLocalFile)) {
        ZrGixLocalFile* file = new ZrGixLocalFile;
        // A file that cannot be opened is released here, since nobody else holds it yet.
        if (!p2 || !file->Open(static_cast<const wchar_t*>(p2))) {
            file->Release();
            return 0;
        }
        *out = static_cast<IGixFile*>(file);
        return 1;
    }
    if (GixIsEqualId(kind, CLSID_GixMemoryFile)) {
        if (!p2 || !p3 || !p4)
            return 0;
        // p3 carries the size in the pointer value itself and is not dereferenced. The null test
        // above therefore also refuses a size of 0.
        const uint64_t size = reinterpret_cast<uintptr_t>(p3);
        *out =
            static_cast<IGixFile*>(new ZrGixMemoryFile(p2, size, static_cast<const wchar_t*>(p4)));
        return 1;
    }
    return 0;
}

void ZrGix::EnumHostConfig(IGixConfigEnumerator* enumerator, bool withDisableExts) {
    GixConfigSection section = {ZrGixHostSection, nullptr, HostSectionDescription};
    enumerator->AddSection(&section);
    GixConfigItem item{};
    item.type = GixConfigOnOff;
    item.section = ZrGixHostSection;
    item.key = L"AlwaysViaExe";
    item.label = L"別プロセス経由で使用";
    item.defaultValue = L"0";
    item.description = AlwaysViaExeHelp;
    enumerator->AddItem(&item);
    if (!withDisableExts)
        return;
    const wchar_t* list = moduleInfo.ExtensionList();
    std::wstring values;  // the empty value, each extension alone, the whole list
    int count = 0;
    // Each item is preceded by a tab, so the text begins with an empty first value, the one that
    // disables nothing. ".aaa/.bbb" becomes: empty, ".aaa", ".bbb" and, from the step below,
    // ".aaa/.bbb", four values separated by tabs.
    for (const wchar_t* at = list; *at;) {
        const wchar_t* end = wcschr(at, L'/');
        values += L'\t';
        values.append(at, end ? static_cast<size_t>(end - at) : wcslen(at));
        ++count;
        if (!end)
            break;
        at = end + 1;
    }
    // With a single extension the whole list would repeat the value already there.
    if (count > 1)
        values += std::wstring(L"\t") + list;
    // The empty value's label; the extensions are their own labels.
    const std::wstring labels = std::wstring(L"全ての拡張子を有効にする") + values;
    // The help and the list are joined by a line break of their own.
    std::wstring help = std::wstring(DisableExtsHelp) + L"\r\n" + list;
    GixConfigItem text{};
    text.type = GixConfigExtensions;
    text.section = ZrGixHostSection;
    text.key = L"DisableExts";
    text.label = L"拡張子の無効化";
    text.maximum = L"4096";
    // The item points into strings local to this call, so its texts are valid until this method
    // returns; an enumerator that keeps them has to copy them.
    text.suggestions = values.c_str();
    text.suggestionLabels = labels.c_str();
    text.description = help.c_str();
    enumerator->AddItem(&text);
}

uint32_t ZrGix::EnumConfig(IGixConfigEnumerator* enumerator) {
    if (!enumerator || !Load())
        return 0;
    const uint32_t listed = EnumKindConfig(enumerator);
    // A plug-in that listed nothing is let go at once; one that did stays loaded for the settings
    // calls that follow.
    if (!listed)
        Unload();
    return listed ? 1 : 0;
}

int32_t ZrGix::ApplyConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                           double floatValue, const wchar_t* text) {
    if (busy || !Load())
        return 0;
    if (section && ZrStrCmp(section, ZrGixHostSection) == 0) {
        // The host's own keys are handled here without calling the plug-in, and the result tells
        // the caller which kind of change was made: 2 for the extensions, 3 for the switch to the
        // runner.
        if (key && ZrStrCmp(key, L"DisableExts") == 0) {
            SetDisableExts(section, key, text);
            return 2;
        }
        if (key && ZrStrCmp(key, L"AlwaysViaExe") == 0) {
            const bool is64 = GetBits() == 64;
            // A 32-bit plug-in goes through the runner in any case, so its switch is held at 0 and
            // the result is 0.
            AlwaysViaExe = is64 && intValue ? 1 : 0;
            hostSettings.SetInt(ZrGixHostSection, L"AlwaysViaExe", AlwaysViaExe);
            return is64 ? 3 : 0;
        }
    } else if (!HasSettings()) {
        Unload();
        return 0;
    }
    // While this is set, Unload and a nested ApplyConfig return at once, so the library cannot go
    // away beneath the kind's call.
    busy = 1;
    int32_t result;
    {
        ZrRunnerIniGuard guard;
        result = ApplyKindConfig(section, key, intValue, floatValue, text);
        // A call without a key concerns no single item, so the module information is read afresh
        // in case the settings altered it.
        if (!key || !key[0])
            QueryModuleInfo();
    }
    busy = 0;
    // The unsigned comparison catches negative results too: -1 becomes 4294967295. Results 0, 1
    // and 2 leave the state alone, while others set it to -1, which makes the next
    // UpdateModuleInfo ask for a sort.
    if (static_cast<uint32_t>(result) > 2)
        LoadSuccess = -1;
    return result;
}

int64_t ZrGix::GetConfigInt(const wchar_t* section, const wchar_t* key, int64_t defaultValue) {
    if (section && ZrStrCmp(section, ZrGixHostSection) == 0)
        return hostSettings.GetInt64(section, key, defaultValue);
    // Reading does not load the plug-in: while no store is open, the default is returned even if a
    // value lies on disk.
    return config ? config->GetInt(section, key, defaultValue) : defaultValue;
}

double ZrGix::GetConfigFloat(const wchar_t* section, const wchar_t* key, double defaultValue) {
    if (section && ZrStrCmp(section, ZrGixHostSection) == 0) {
        wchar_t text[512];
        // Host values are kept as text. An absent key yields an empty text, and the conversion is
        // given the default to fall back on.
        hostSettings.GetStr(section, key, L"", text, sizeof(text));
        return ZrStrToDouble(text, defaultValue);
    }
    return config ? config->GetFloat(section, key, defaultValue) : defaultValue;
}

uint32_t ZrGix::GetConfigString(const wchar_t* section, const wchar_t* key, wchar_t* buffer,
                                uint32_t bytes, const wchar_t* defaultValue) {
    if (!defaultValue)
        defaultValue = L"";
    // The limit becomes a signed int further on, so larger sizes are capped to stay positive. The
    // cap is even and thus a whole number of characters; a null buffer counts as no room.
    const int limit = buffer ? static_cast<int>(std::min<uint32_t>(bytes, 0x7FFFFFFE)) : 0;
    if (section && ZrStrCmp(section, ZrGixHostSection) == 0)
        return static_cast<uint32_t>(
            hostSettings.GetStr(section, key, defaultValue, buffer, limit));
    if (config)
        return config->GetStr(section, key, buffer, bytes, defaultValue);
    ZrStrCpy(buffer, defaultValue, limit);
    // The result is the size the text needs in bytes with its terminator, whatever the buffer
    // could take: "abc" gives 8.
    return static_cast<uint32_t>((wcslen(defaultValue) + 1) * sizeof(wchar_t));
}

void ZrGix::SetConfigFloat(const wchar_t* section, const wchar_t* key, double value) {
    if (section && ZrStrCmp(section, ZrGixHostSection) == 0) {
        wchar_t text[512];
        // Sixteen significant digits keep common decimals short: 0.1 is written as 0.1, where
        // seventeen would give 0.10000000000000001.
        ZrSPrintf(text, sizeof(text), L"%.16g", value);
        hostSettings.SetStr(section, key, text);
    } else if (config) {
        config->SetFloat(section, key, value);
    }
}

void ZrGix::SetConfigBin(const wchar_t* section, const wchar_t* key, const void* data,
                         uint32_t bytes) {
    if (section && ZrStrCmp(section, ZrGixHostSection) == 0) {
        // The length is passed on as an int, so a larger block is ignored instead of turning
        // negative.
        if (bytes <= 0x7FFFFFFF)
            hostSettings.SetBinary(section, key, data, static_cast<int>(bytes));
    } else if (config) {
        config->SetBin(section, key, data, bytes);
    }
}

uint32_t ZrGix::GetConfigBin(const wchar_t* section, const wchar_t* key, void* buffer,
                             uint32_t bytes) {
    if (section && ZrStrCmp(section, ZrGixHostSection) == 0) {
        unsigned char* data = nullptr;
        int size = 0;
        hostSettings.GetBinary(section, key, &data, &size);
        if (buffer) {
            memset(buffer, 0, bytes);
            // A value is copied whole or not at all. A 16-byte value asked for with an 8-byte
            // buffer leaves 8 zero bytes and returns 16, from which the caller can tell that it
            // did not fit.
            if (size > 0 && static_cast<uint32_t>(size) <= bytes)
                memcpy(buffer, data, size);
        }
        free(data);
        return size > 0 ? static_cast<uint32_t>(size) : 0;
    }
    if (config)
        return config->GetBin(section, key, buffer, bytes);
    if (buffer)
        memset(buffer, 0, bytes);
    return 0;
}

void ZrGix::SetDisableExts(const wchar_t* section, const wchar_t* key, const wchar_t* text) {
    if (!section || ZrStrCmp(section, ZrGixHostSection) != 0) {
        if (config)
            config->SetStr(section, key, text);
        return;
    }
    // The setting is written first and the copy in disableExts follows, null standing for nothing
    // disabled. The manager's index is not touched here; SupportsExt consults the copy whenever it
    // is asked.
    hostSettings.SetStr(section, key, text ? text : L"");
    if (key && ZrStrCmp(key, L"DisableExts") == 0) {
        free(disableExts);
        disableExts = text && text[0] ? _wcsdup(text) : nullptr;
    }
}

void ZrGix::ResetHostSettings() {
    // The fields mirror values of these settings, so they are reset together with them.
    hostSettings.Clear();
    free(disableExts);
    disableExts = nullptr;
    AlwaysViaExe = 0;
}

void ZrGix::ResetConfig() {
    if (config) {
        config->DeleteFile();
    } else {
        const GUID guid = moduleInfo.Guid();
        // With no store open, a temporary one is made from the GUID and path just to delete its
        // file. It does not become the record's store.
        ZrGixConfig* store = new ZrGixConfig(&guid, relativePath);
        store->DeleteFile();
        store->Release();
    }
    ResetHostSettings();
}

void ZrGix::TakeSpin() {
    // exchange returns the former value, so true means that someone else holds the flag. It is not
    // recursive: code holding it must not call a method that takes it, or it waits for itself for
    // ever.
    while (spin.exchange(true))
        Sleep(1);
}

void ZrGix::DropSpin() {
    spin = false;
}

void ZrGix::AddLiveWrapper(IZrGixWrapper* wrapper, bool counted) {
    TakeSpin();
    // A wrapper entered twice is listed and counted once, which keeps liveCount in step with the
    // single removal. The list holds no reference, so a wrapper has to be removed before it is
    // gone, with the same value of counted.
    if (std::find(wrappers.begin(), wrappers.end(), wrapper) == wrappers.end()) {
        wrappers.push_back(wrapper);
        if (counted)
            ++liveCount;
    }
    DropSpin();
}

void ZrGix::RemoveLiveWrapper(IZrGixWrapper* wrapper, bool counted) {
    TakeSpin();
    auto found = std::find(wrappers.begin(), wrappers.end(), wrapper);
    if (found != wrappers.end()) {
        wrappers.erase(found);
        // The time of the last removal marks when the plug-in was last in use. A wrapper that is
        // not listed changes neither the time nor the count.
        lastUsedTime = timeGetTime();
        if (counted)
            --liveCount;
    }
    DropSpin();
}

void ZrGix::NotifyWrappers() {
    TakeSpin();
    // The flag is held during the calls, so no wrapper can leave the list midway.
    // RequestConfigUpdate must therefore not call back into a method here that takes the flag.
    for (IZrGixWrapper* wrapper : wrappers)
        wrapper->RequestConfigUpdate();
    DropSpin();
}

bool ZrGix::HasLiveWrappers() {
    TakeSpin();
    // Uncounted wrappers are included, so this can be true while liveCount is 0 and Unload is
    // allowed.
    const bool any = !wrappers.empty();
    DropSpin();
    return any;
}

int ZrGix::GetLiveWrapperCount() {
    TakeSpin();
    const int count = static_cast<int>(wrappers.size());
    DropSpin();
    return count;
}

IZrGixWrapper* ZrGix::GetLastLiveWrapper() {
    // A wrapper being destroyed is still listed: the newest one still held.
    IZrGixWrapper* last = nullptr;
    TakeSpin();
    // The walk goes from the newest to the oldest and stops at the first that can still be
    // referenced. If the newest of three is being destroyed, the second is returned; with none
    // left the result is null. The caller releases the reference.
    for (auto at = wrappers.rbegin(); at != wrappers.rend() && !last; ++at) {
        if ((*at)->TryAddRef())
            last = *at;
    }
    DropSpin();
    return last;
}
