// The host's record of one plug-in file: where it lies, whether it is
// enabled and loads, its cached module information, the host's settings for
// it, the library while it is loaded in process and the wrappers that use
// it. It is also the IGixUnkProvider that the plug-in receives. Each kind
// derives its own record; the kind's manager creates and owns them.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "base/settings/ini_file.h"
#include "gix/host/config_store.h"
#include "gix/abi/gix_unk_provider.h"
#include "gix/abi/gix_unknown_impl.h"
#include "gix/host/module_info.h"

class IZrGixWrapper;
class ZrGixManager;

class ZrGix : public ZrGixUnknownImpl<IGixUnkProvider> {
public:
    // The settings store, a local file or a memory file.
    uint32_t GIX_CALL CreateInstance(const GUID* iid, void* p1, void* p2, void* p3, void* p4,
                                     void** out) override;

    // The full path is base folder + relative path; a full path longer than
    // a path may be leaves the record without a file (it never loads).
    ZrGix(ZrGixManager* manager, const wchar_t* relativePath, const wchar_t* baseFolder);

    // 32 when the last "x86" of the relative path (A-Z folded) follows its
    // last "x64", else 64.
    uint32_t GetBits() const;
    bool IsUsable() const;
    bool ListsExt(const wchar_t* extension) const;
    bool SupportsExt(const wchar_t* extension) const;
    bool IsMultiSongExt(const wchar_t* extension) const;

    // Loads the plug-in (64-bit in process; 32-bit in the x86 runner). True
    // when usable. A C++ exception thrown by the plug-in is a failed load.
    bool Load();
    // Frees the library when no in-process wrapper lives and no settings
    // change is in progress; a changed settings store is saved first.
    void Unload();
    void UpdateModuleInfo(const ZrGixModuleInfo& info);

    uint32_t EnumConfig(IGixConfigEnumerator* enumerator);
    int32_t ApplyConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                        double floatValue, const wchar_t* text);
    // The plug-in's settings store with one reference, or null.
    ZrGixConfig* GetConfig();

    int64_t GetConfigInt(const wchar_t* section, const wchar_t* key, int64_t defaultValue);
    double GetConfigFloat(const wchar_t* section, const wchar_t* key, double defaultValue);
    uint32_t GetConfigString(const wchar_t* section, const wchar_t* key, wchar_t* buffer,
                             uint32_t bytes, const wchar_t* defaultValue);
    void SetConfigFloat(const wchar_t* section, const wchar_t* key, double value);
    void SetConfigBin(const wchar_t* section, const wchar_t* key, const void* data, uint32_t bytes);
    uint32_t GetConfigBin(const wchar_t* section, const wchar_t* key, void* buffer, uint32_t bytes);
    void SetDisableExts(const wchar_t* section, const wchar_t* key, const wchar_t* text);
    void ResetConfig();
    void ResetHostSettings();

    void NotifyWrappers();
    bool HasLiveWrappers();
    void AddLiveWrapper(IZrGixWrapper* wrapper, bool counted);
    void RemoveLiveWrapper(IZrGixWrapper* wrapper, bool counted);
    int GetLiveCount() const { return liveCount; }
    // Every wrapper in the live-wrapper list, in process or through the runner.
    int GetLiveWrapperCount();
    // The newest wrapper still held, with one reference; null when none.
    IZrGixWrapper* GetLastLiveWrapper();

    ZrGixManager* GetManager() const { return manager; }
    const wchar_t* GetFullPath() const { return fullPath; }
    const wchar_t* GetRelativePath() const { return relativePath; }
    HMODULE GetLibrary() const { return library; }
    const ZrGixModuleInfo& GetModuleInfo() const { return moduleInfo; }
    ZrGixModuleInfo& ModuleInfoForCache() { return moduleInfo; }
    const wchar_t* GetDisableExts() const { return disableExts; }
    ZrIniFile& GetHostSettings() { return hostSettings; }
    bool IsLoaded() const { return loadedFlag != 0; }
    // Whether the plug-in loaded successfully at some time during this run.
    bool WasLoadedOnce() const { return loadedOnce != 0; }
    bool IsBusy() const { return busy != 0; }

    // Read and written by the manager and the settings window.
    FILETIME fileTime = {};
    uint64_t fileSize = 0;
    int32_t Enabled = 1;
    int32_t LoadSuccess = -1;
    uint32_t hiddenTwin = 0;
    uint32_t lastUsedTime = 0;
    uint8_t lastAttempt = 0;
    uint8_t AlwaysViaExe = 0;

    // Kind operations.
    virtual bool OnLoad(HMODULE library, GixCreateInstanceProc entryPoint) = 0;
    virtual bool PrepareViaExe();
    virtual void ReleaseModule() = 0;
    virtual uint32_t EnumKindConfig(IGixConfigEnumerator* enumerator) = 0;
    virtual int32_t ApplyKindConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                                    double floatValue, const wchar_t* text) = 0;
    virtual bool QueryModuleInfo() = 0;
    virtual bool HasSettings() const;
    virtual bool IsAtDefaults();

protected:
    ~ZrGix() override;

    // Lists the host's own items (section "%ORVANPLAY%", "AlwaysViaExe",
    // "DisableExts").
    void EnumHostConfig(IGixConfigEnumerator* enumerator, bool withDisableExts);
    // The store named by the module's GUID (or the path), with one
    // reference; made on first use.
    ZrGixConfig* Store();
    // The store another GUID names, kept from its first request until the
    // plug-in unloads; with one reference.
    ZrGixConfig* NamedStore(const GUID& guid);
    // Saves the stores that changed and lets go of them.
    void SaveAndReleaseStores();
    void TakeSpin();
    void DropSpin();

private:
    bool LoadDll();
    void RemoveExtsFromManager();

    // The manager owns its records and each record tells its manager of its
    // extensions and sort key as they change: the two know each other by
    // design, the record through this back pointer only.
    ZrGixManager* manager;
    std::atomic<bool> spin{false};
    HMODULE library = nullptr;
    // Both in pathBlock; empty for a record without a file.
    const wchar_t* fullPath = L"";
    const wchar_t* relativePath = L"";
    wchar_t* pathBlock = nullptr;
    int liveCount = 0;
    uint8_t loadedFlag = 0;
    uint8_t loadedOnce = 0;
    uint8_t busy = 0;
    ZrGixConfig* config = nullptr;
    // The store was made before the module information was ever read (the
    // plug-in asked for it during its first load): it is named by the path
    // until the information tells the GUID.
    bool configBeforeInfo = false;
    // Stores named by a GUID other than the plug-in's own, one per GUID;
    // guarded by the spin lock (the runner asks for them from its channel's
    // serving thread).
    struct NamedStoreEntry {
        GUID guid;
        ZrGixConfig* store;
    };
    std::vector<NamedStoreEntry> namedStores;
    ZrIniFile hostSettings;
    std::vector<IZrGixWrapper*> wrappers;
    ZrGixModuleInfo moduleInfo;
    wchar_t* disableExts = nullptr;
};

// Whether the C run time that plug-ins of a bitness need is present; with a
// buffer, its path. The 32-bit answer comes from the x86 runner; asked without
// a buffer, its first answer is remembered until ZrForgetGixRuntime.
bool ZrFindGixRuntime(wchar_t* buffer, int bytes, bool is64);
// Forgets the run time found (the last manager ends).
void ZrForgetGixRuntime();

// While it lives, the program's ini file is watched: when it changed at the
// end, it is copied to "zrrungix.ini" beside it for the runner to read.
class ZrRunnerIniGuard {
public:
    ZrRunnerIniGuard();
    ~ZrRunnerIniGuard();
    ZrRunnerIniGuard(const ZrRunnerIniGuard&) = delete;
    ZrRunnerIniGuard& operator=(const ZrRunnerIniGuard&) = delete;

private:
    wchar_t iniPath[MAX_PATH];
    ULONGLONG writeTime;
};
