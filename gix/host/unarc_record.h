// The archive kind: its plug-in record and its wrappers in process and in
// the runner. An archive plug-in opens an archive file and hands out its
// members as files; the opened archive is the wrapper itself, handed out
// through its IGixUnArc part.
#pragma once

#include "gix/abi/gix_unarc.h"
#include "gix/host/plugin_record.h"
#include "gix/host/plugin_wrapper.h"

class ZrArcGix;
class ZrArcGixManager;
class ZrRemoteUnArcClient;

// Both a wrapper and the opened archive: AddRef and Release of either part
// act on the one reference count, and the last Release, through either,
// destroys the wrapper, releases the archive and deletes its extraction
// folder.
class IGixUnArcWrapper : public IZrGixWrapper, public IGixUnArc {
public:
    // Opens the archive; tempFolder (ending with '\') is the extraction
    // folder the caller chose for it. The host does not create it; the
    // plug-in may, and whatever it holds goes with the wrapper. Non-zero on
    // success. folder may be null.
    virtual uint32_t Open(IGixFile* file, IGixFolder* folder, const wchar_t* tempFolder) = 0;

    // The opened archive as the plug-in interface; no reference is added.
    IGixUnArc* AsUnArc() { return this; }
    // The extraction folder given to a successful Open; empty before.
    const wchar_t* GetTempFolder() const { return tempFolder; }

    HRESULT GIX_CALL QueryInterface(const GUID* iid, void** out) override;
    uint32_t GIX_CALL AddRef() override { return IZrGixWrapper::AddRef(); }
    uint32_t GIX_CALL Release() override { return IZrGixWrapper::Release(); }
    // Passed to the archive; OpenEntry first lets it hear of a settings
    // change made since its last OpenEntry.
    uint32_t GIX_CALL GetInfo(const GixArchiveInfo** info) override;
    uint32_t GIX_CALL GetEntry(uint32_t index, const GixArchiveEntry** entry) override;
    uint32_t GIX_CALL OpenEntry(uint32_t index, IGixFile** out, uint64_t bytesWanted) override;
    // Reaches the archive only before its next OpenEntry; 0.
    uint64_t GIX_CALL UpdateConfig(void* reserved) override;

protected:
    IGixUnArcWrapper(ZrGix* record, bool viaRunner) : IZrGixWrapper(record, viaRunner) {}
    // Releases the archive, then deletes the extraction folder.
    ~IGixUnArcWrapper() override;
    void SetTempFolder(const wchar_t* folder);

    IGixUnArc* instance = nullptr;
    wchar_t tempFolder[MAX_PATH] = {};
};

class ZrGixUnArcWrapper : public IGixUnArcWrapper {
public:
    // module: one reference is taken.
    ZrGixUnArcWrapper(ZrGix* record, IGixUnArcModule* module);

    uint32_t Open(IGixFile* file, IGixFolder* folder, const wchar_t* tempFolder) override;

protected:
    ~ZrGixUnArcWrapper() override;

private:
    IGixUnArcModule* module;
};

// An archive in the runner of the record's bitness. The connection is made
// on first use (Open, or the record's settings) and goes back to the pool of
// idle runners when the wrapper ends; the archive is the connection's
// client, and members are read from the runner.
class ZrGixUnArcWrapperViaExe : public IGixUnArcWrapper {
public:
    ZrGixUnArcWrapperViaExe(ZrArcGix* record, uint32_t bits);

    // A failed Open drops the connection; the next Open connects anew.
    uint32_t Open(IGixFile* file, IGixFolder* folder, const wchar_t* tempFolder) override;

    // Loads the plug-in in the runner (once); with info, its module information.
    bool Connect(ZrGixModuleInfo* info);
    uint32_t EnumConfig(IGixConfigEnumerator* enumerator);
    int32_t ApplyConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                        double floatValue, const wchar_t* text);
    void Unload();

protected:
    ~ZrGixUnArcWrapperViaExe() override;

private:
    ZrRemoteUnArcClient* client = nullptr;
    uint32_t bits;
    bool registered = false;
};

class ZrArcGix : public ZrGix {
public:
    ZrArcGix(ZrArcGixManager* manager, const wchar_t* relativePath, const wchar_t* baseFolder);

    // A wrapper for one archive, in process or in the runner as the instance
    // limit and the settings say; null when the plug-in does not load or its
    // one instance lives.
    IGixUnArcWrapper* CreateWrapper();

    bool OnLoad(HMODULE library, GixCreateInstanceProc entryPoint) override;
    // A 32-bit plug-in: loaded in the runner, its wrapper kept for the next CreateWrapper.
    bool PrepareViaExe() override;
    void ReleaseModule() override;
    uint32_t EnumKindConfig(IGixConfigEnumerator* enumerator) override;
    int32_t ApplyKindConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                            double floatValue, const wchar_t* text) override;
    bool QueryModuleInfo() override;

protected:
    ~ZrArcGix() override;

private:
    ZrGixUnArcWrapperViaExe* prepared = nullptr;
    IGixUnArcModule* module = nullptr;
};
