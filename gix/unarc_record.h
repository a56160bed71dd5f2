// The archive kind: its plug-in record and its in-process wrapper. An
// archive plug-in opens an archive file and hands out its members as files;
// the opened archive is the wrapper itself, handed out through its IGixUnArc
// part. Wrappers through the runner come with the runner: until then every
// path that would use one fails and says so.
#pragma once

#include "gix/gix_unarc.h"
#include "gix/plugin_record.h"
#include "gix/plugin_wrapper.h"

class ZrArcGixManager;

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

class ZrArcGix : public ZrGix {
public:
    ZrArcGix(ZrArcGixManager* manager, const wchar_t* relativePath, const wchar_t* baseFolder);

    // A wrapper for one archive: in process, or null where the instance limit
    // or the settings would send it to the runner (not available yet).
    IGixUnArcWrapper* CreateWrapper();

    bool OnLoad(HMODULE library, GixCreateInstanceProc entryPoint) override;
    void ReleaseModule() override;
    uint32_t EnumKindConfig(IGixConfigEnumerator* enumerator) override;
    int32_t ApplyKindConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                            double floatValue, const wchar_t* text) override;
    bool QueryModuleInfo() override;

protected:
    ~ZrArcGix() override;

private:
    IGixUnArcModule* module = nullptr;
};
