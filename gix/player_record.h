// The player kind: plug-ins that render and play a file by themselves (their
// own sound output, sometimes their own video window); the player only
// starts, pauses, seeks and watches them. Its record, the wrapper that opens
// a file, and tag reading through a player plug-in. Wrappers through the
// runner come with the runner: until then a wrapper that would go there is
// not made and says so.
#pragma once

#include "gix/gix_player.h"
#include "gix/plugin_record.h"
#include "gix/plugin_wrapper.h"

class ZrPlyGixManager;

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

class ZrPlyGix : public ZrGix {
public:
    ZrPlyGix(ZrPlyGixManager* manager, const wchar_t* relativePath, const wchar_t* baseFolder);

    // A wrapper for one player: in process, or null where the instance limit
    // or the settings would send it to the runner (not available yet). The
    // caller owns the reference.
    IGixPlayerWrapper* CreateWrapper();
    // 1 when the tags were read (or the plug-in reads none), else 0.
    uint32_t ReadTags(IGixFile* file, IGixFolder* folder, IGixTagInfo* tags, uint32_t flags);

    bool OnLoad(HMODULE library, GixCreateInstanceProc entryPoint) override;
    void ReleaseModule() override;
    uint32_t EnumKindConfig(IGixConfigEnumerator* enumerator) override;
    int32_t ApplyKindConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                            double floatValue, const wchar_t* text) override;
    bool QueryModuleInfo() override;

protected:
    ~ZrPlyGix() override;

private:
    IGixPlayerModule* module = nullptr;
};
