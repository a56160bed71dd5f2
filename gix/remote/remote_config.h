// A plug-in's settings store across processes. The player serves the store
// (and, while the module lists its settings, the settings window's
// enumerator) with ZrRemoteConfigServer; the runner hands the plug-in
// ZrRemoteConfigClient, an IGixConfig and IGixConfigEnumerator whose every
// call is one command on that channel.
//
// Data area (8196 bytes): u32 payload form at 0, then 8192 bytes of payload.
// Form 0: the payload lies inline. Form 1: it lies in an extra page-file
// mapping named by the 48-letter UTF-16 name at 4 (opened by name, so a
// runner never makes the player map or close a handle of its choice). Form 2:
// raw bytes inline (command 10). A payload is section, key, then what the
// command needs; answer room comes last.
#pragma once

#include "gix/abi/gix_config.h"
#include "gix/remote/remote_channel.h"

struct IGixUnkProvider;

enum : int32_t {
    ZrConfigSetInt = 0,
    ZrConfigSetFloat = 1,
    ZrConfigSetStr = 2,
    ZrConfigSetBin = 3,
    ZrConfigGetInt = 4,
    ZrConfigGetFloat = 5,
    ZrConfigGetStr = 6,
    ZrConfigGetBin = 7,
    ZrConfigAddSection = 8,
    ZrConfigAddItem = 9,
    ZrConfigAttach = 10,
};

class ZrRemoteConfigServer : public ZrRemoteServerBase {
public:
    ZrRemoteConfigServer();
    bool Serve(IGixUnkProvider* provider, const wchar_t* name, DWORD servingId, DWORD requestingId,
               bool create);
    // Takes a reference on the new enumerator (or none), drops the one held.
    void SetEnumerator(IGixConfigEnumerator* enumerator);

protected:
    ~ZrRemoteConfigServer() override;
    void Dispatch() override;

private:
    IGixUnkProvider* provider = nullptr;
    IGixConfig* store = nullptr;
    IGixConfigEnumerator* enumerator = nullptr;
    CRITICAL_SECTION enumeratorLock;
};

// The runner's half.
class ZrRemoteConfigClient : public ZrRemoteClientBase,
                             public IGixConfig,
                             public IGixConfigEnumerator {
public:
    explicit ZrRemoteConfigClient(const GUID* pluginId);

    bool Attach(const wchar_t* name, DWORD servingId, DWORD requestingId);
    void Detach() { Close(); }
    // Names the store by the plug-in's GUID (known once its module exists).
    bool SetPluginId(const GUID& id);
    wchar_t* GetDescription(wchar_t* buffer, int bytes) override;

    HRESULT GIX_CALL QueryInterface(const GUID* iid, void** out) override;
    uint32_t GIX_CALL AddRef() override;
    uint32_t GIX_CALL Release() override;
    uint32_t GIX_CALL SetInt(const wchar_t* section, const wchar_t* key, int64_t value) override;
    int64_t GIX_CALL GetInt(const wchar_t* section, const wchar_t* key,
                            int64_t defaultValue) override;
    uint32_t GIX_CALL SetFloat(const wchar_t* section, const wchar_t* key, double value) override;
    double GIX_CALL GetFloat(const wchar_t* section, const wchar_t* key,
                             double defaultValue) override;
    uint32_t GIX_CALL SetStr(const wchar_t* section, const wchar_t* key,
                             const wchar_t* value) override;
    uint32_t GIX_CALL GetStr(const wchar_t* section, const wchar_t* key, wchar_t* buffer,
                             uint32_t bytes, const wchar_t* defaultValue) override;
    uint32_t GIX_CALL SetBin(const wchar_t* section, const wchar_t* key, const void* value,
                             uint32_t bytes) override;
    uint32_t GIX_CALL GetBin(const wchar_t* section, const wchar_t* key, void* buffer,
                             uint32_t bytes) override;
    uint32_t GIX_CALL AddSection(const GixConfigSection* section) override;
    uint32_t GIX_CALL AddItem(const GixConfigItem* item) override;

    ~ZrRemoteConfigClient() override;

private:
    // Packs the strings (and extra bytes, and answer room) into the payload,
    // inline or in the extra mapping, and sends command. The answer room's
    // start is returned in room (valid until the next request).
    bool Send(int32_t command, const wchar_t* const* strings, int stringCount, const void* extra,
              uint32_t extraBytes, uint32_t roomBytes, uint64_t argument1, uint64_t preset,
              unsigned char** room);

    GUID pluginId;
    CRITICAL_SECTION lock;
    HANDLE extraMapping = nullptr;
    unsigned char* extraView = nullptr;
    uint32_t extraBytes = 0;
    wchar_t extraName[ZrChannelNameLetters + 1] = {};
};
