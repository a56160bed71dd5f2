// The player kind: plug-ins that render and play a file by themselves (their
// own sound output, sometimes their own video window); the player only
// starts, pauses, seeks and watches them. Its record, the wrapper that opens
// a file, and tag reading through a player plug-in. A player that must not
// run in the player's process (a 32-bit plug-in, the "always via runner"
// setting, its instance limit) plays in the runner through its client.
#pragma once

#include "gix/abi/gix_player.h"
#include "gix/host/plugin_record.h"
#include "gix/host/plugin_wrapper.h"

class ZrPlyGix;
class ZrPlyGixManager;
class ZrRemotePlayerClient;
struct IGixConfigEnumerator;

class IGixPlayerWrapper : public IZrGixWrapper {
public:
    // The song count, 0 when the file cannot be played. request: null, or
    // 100 bytes with the size set and all else zero. folder may be null.
    virtual uint32_t Open(const GixOpenRequest* request, IGixFile* file, IGixFolder* folder) = 0;
    // The opened player, null until Open succeeded. Before it starts
    // playback and when it asks for the position or the state, the holder
    // calls TakeConfigUpdate and, when it is true, UpdateConfig(null).
    IGixPlayer* GetPlayer() const { return player; }

protected:
    IGixPlayerWrapper(ZrGix* record, bool viaRunner) : IZrGixWrapper(record, viaRunner) {}
    ~IGixPlayerWrapper() override = default;

    IGixPlayer* player = nullptr;
};

class ZrGixPlayerWrapper : public IGixPlayerWrapper {
public:
    // module: one reference is taken.
    ZrGixPlayerWrapper(ZrGix* record, IGixPlayerModule* module);

    uint32_t Open(const GixOpenRequest* request, IGixFile* file, IGixFolder* folder) override;

protected:
    // Releases the player, then the module.
    ~ZrGixPlayerWrapper() override;

private:
    IGixPlayerModule* module;
};

// A player in the runner of the given bitness. The connection is made on
// first use (Open, or the record's module commands); once open, the client is
// also the player. It goes back to the pool of idle runners when the wrapper
// ends.
class ZrGixPlayerWrapperViaExe : public IGixPlayerWrapper {
public:
    ZrGixPlayerWrapperViaExe(ZrPlyGix* record, uint32_t bits);

    uint32_t Open(const GixOpenRequest* request, IGixFile* file, IGixFolder* folder) override;

    // Loads the plug-in in the runner (once); with info, the module
    // information the runner answers with the load.
    bool Connect(ZrGixModuleInfo* info);
    bool GetModuleInfo(ZrGixModuleInfo* info);
    uint32_t EnumConfig(IGixConfigEnumerator* enumerator);
    int32_t ApplyConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                        double floatValue, const wchar_t* text);
    void Unload();

protected:
    ~ZrGixPlayerWrapperViaExe() override;

private:
    ZrRemotePlayerClient* client = nullptr;
    uint32_t bits;
    bool registered = false;
};

// The plug-in path a runner of the given bitness receives for a player
// plug-in: the runner's folder followed by the record's relative path (at
// most 260 characters). False when it does not fit.
bool ZrPlayerPathForRunner(const wchar_t* relativePath, uint32_t bits, wchar_t* buffer, int bytes);

class ZrPlyGix : public ZrGix {
public:
    ZrPlyGix(ZrPlyGixManager* manager, const wchar_t* relativePath, const wchar_t* baseFolder);

    // A wrapper for one player: in process, or through the runner where the
    // instance limit or the settings ask for it (a 32-bit plug-in's prepared
    // runner wrapper first); null when neither may be made. The caller owns
    // the reference.
    IGixPlayerWrapper* CreateWrapper();
    // 1 when the tags were read (or the plug-in reads none), else 0.
    uint32_t ReadTags(IGixFile* file, IGixFolder* folder, IGixTagInfo* tags, uint32_t flags);

    bool OnLoad(HMODULE library, GixCreateInstanceProc entryPoint) override;
    // A 32-bit plug-in: loaded in the runner, its wrapper kept for the next CreateWrapper.
    bool PrepareViaExe() override;
    void ReleaseModule() override;
    uint32_t EnumKindConfig(IGixConfigEnumerator* enumerator) override;
    int32_t ApplyKindConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                            double floatValue, const wchar_t* text) override;
    bool QueryModuleInfo() override;

protected:
    ~ZrPlyGix() override;

private:
    ZrGixPlayerWrapperViaExe* prepared = nullptr;
    IGixPlayerModule* module = nullptr;
};
