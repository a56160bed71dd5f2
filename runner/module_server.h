// The runner's end of a module channel: loads one plug-in library at a time
// for the player, answers the module commands, and leaves the kind's own
// commands to the kind's server. Everything the player serves (settings store,
// file, folder, tag store) is reached through a client of that channel.
#pragma once

#include "gix/abi/gix_unk_provider.h"
#include "gix/host/module_info.h"
#include "gix/remote/remote_channel.h"
#include "gix/remote/remote_module_layout.h"

class ZrRemoteConfigClient;
class ZrRemoteTagInfoClient;
class ZrRunnerProvider;
struct IGixConfigEnumerator;

class ZrRunnerModuleServer : public ZrRemoteServerBase {
public:
    ZrRunnerModuleServer(uint32_t kindAreaBytes, const GUID& kind);

protected:
    ~ZrRunnerModuleServer() override;
    void Dispatch() override;
    void OnStop() override;

    // The kind's part. CreateModule asks the entry point for the kind's module.
    virtual bool CreateModule(GixCreateInstanceProc entry, IGixUnkProvider* provider) = 0;
    // A library without the gix entry point: the kinds that adapt an older
    // interface take it here; the others refuse it.
    virtual bool CreateOlderModule(HMODULE, IGixUnkProvider*) { return false; }
    virtual bool GetModuleInfo(ZrGixModuleInfo* out) = 0;
    virtual uint32_t EnumConfig(IGixConfigEnumerator* enumerator) = 0;
    virtual int32_t ApplyConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                                double floatValue, const wchar_t* text) = 0;
    virtual uint64_t UpdateInstanceConfig() = 0;
    // Drops the open instance and what it uses, then (ReleaseModule) the module.
    virtual void ReleaseInstance() = 0;
    virtual void ReleaseModule() = 0;
    virtual void DispatchKind(int32_t command) = 0;

    unsigned char* KindArea() const { return data + ZrModuleKindArea; }
    HMODULE Library() const { return library; }
    // The channel name the player gave for one of its served objects (0 file,
    // 1 folder, 2 tag store, 3 settings store); empty when there is none.
    void ServedName(int index, wchar_t* buffer, int bytes);
    // A client of the tag store the player serves for this command (one
    // reference) in *tags, null when the player names none. False when it
    // names one that cannot be reached: the command then fails rather than
    // leave the store empty without a word.
    bool AttachServedTags(ZrRemoteTagInfoClient** tags);
    DWORD PlayerId() const { return requestingId; }
    IGixUnkProvider* Provider() const;

private:
    bool Load();
    void ReleaseAll();
    void ApplyFaultHook(bool before);

    HMODULE library = nullptr;
    ZrRunnerProvider* provider = nullptr;
    ZrRemoteConfigClient* config = nullptr;
    HANDLE settingsEvents[3] = {};
    uint32_t commandCount = 0;
};
