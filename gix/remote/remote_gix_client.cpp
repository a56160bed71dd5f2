#include "gix/remote/remote_gix_client.h"

#include <cstring>
#include <cwchar>

#include "base/text/zr_string.h"
#include "gix/abi/gix_config.h"
#include "gix/abi/gix_decoder.h"
#include "gix/abi/gix_unk_provider.h"
#include "gix/remote/remote_config.h"
#include "gix/remote/remote_file.h"
#include "gix/remote/remote_pool.h"
#include "gix/remote/remote_tag_info.h"

namespace {

constexpr DWORD ZrServerEndWaitMs = 5000;

// Ends a serving object that this client owns: its thread drops the last
// reference; with wait, after the thread ended (at most a few seconds).
template <class Server>
void DropServer(Server*& server, bool wait = false) {
    if (server) {
        server->SignalExit();
        if (wait)
            server->WaitEnd(ZrServerEndWaitMs);
        server->Release();
        server = nullptr;
    }
}

}  // namespace

// ---------------------------------------------------------------------------

void ZrPutOpenRequest(unsigned char* at, const GixOpenRequest* request) {
    memset(at, 0, sizeof(GixSoundInfo));
    if (request) {
        memcpy(at, request, 96);
        memcpy(at + 96, reinterpret_cast<const unsigned char*>(request) + 96, 4);
    } else {
        const uint32_t size = sizeof(GixSoundInfo);
        memcpy(at, &size, 4);
    }
}

ZrRemoteGixClient::ZrRemoteGixClient(uint32_t kindAreaBytes, const GUID& channelKind,
                                     const wchar_t* serverName)
    : ZrRemoteClientBase(ZrModuleKindArea + kindAreaBytes, channelKind), serverName(serverName) {
    InitializeCriticalSection(&lock);
}

ZrRemoteGixClient::~ZrRemoteGixClient() {
    Lock();
    Call(ZrModuleReleaseAll, 0, 0, 0);
    Unlock();
    SignalExit();
    // The runner and the objects served to it end here, not some time after.
    DropServer(fileServer, true);
    DropServer(folderServer, true);
    DropServer(tagServer, true);
    DropServer(configServer, true);
    DeleteCriticalSection(&lock);
    CloseSettingsEvents();
    Close();
}

wchar_t* ZrRemoteGixClient::GetDescription(wchar_t* buffer, int bytes) {
    ZrStrCpy(buffer, serverName, bytes);
    ZrStrCat(buffer, L"\r\n", bytes);
    if (data) {
        wchar_t path[MAX_PATH];
        if (ZrCopyPeerText(path, sizeof(path),
                           reinterpret_cast<const wchar_t*>(data + ZrModulePluginPath),
                           ZrModulePathBytes))
            ZrStrCat(buffer, path, bytes);
    }
    return buffer;
}

void ZrRemoteGixClient::CloseSettingsEvents() {
    for (HANDLE& event : settingsEvents) {
        if (event)
            CloseHandle(event);
        event = nullptr;
    }
}

void ZrRemoteGixClient::DropServers() {
    DropServer(fileServer);
    DropServer(folderServer);
    DropServer(tagServer);
}

bool ZrRemoteGixClient::ReturnToPool() {
    Lock();
    Call(ZrModuleReleaseAll, 0, 0, 0);
    CloseSettingsEvents();
    ResetKind();
    DropServers();
    DropServer(configServer);
    // The idle command goes out before the client is in the pool, where
    // another thread may take it at once.
    Call(ZrRemoteIdleCommand, 0, 0, 0);
    Unlock();
    ZrRemotePoolPut(this);
    return false;
}

bool ZrRemoteGixClient::LoadModule(const wchar_t* kindWord, const wchar_t* path, uint32_t bitness,
                                   IGixUnkProvider* provider) {
    if (!path || (wcslen(path) + 1) * sizeof(wchar_t) > ZrModulePathBytes)
        return false;
    Lock();
    if (header && RunnerBits() != bitness) {
        Close();
        ClearRunnerBits();
    }
    if (!header && !StartRunner(kindWord, bitness)) {
        Unlock();
        return false;
    }
    // The names stay in this process too: the runner can write the data area.
    // The tag store gets a name of its own with each call that serves one.
    for (int i = 0; i < 4; ++i) {
        if (i == ZrServedTags)
            names[i][0] = 0;
        else
            ZrMakeChannelName(names[i], sizeof(names[i]));
        wchar_t* field = reinterpret_cast<wchar_t*>(data + ZrModuleFileChannel + i * 128);
        memset(field, 0, ZrChannelNameBytes);
        ZrStrCpy(field, names[i], ZrChannelNameBytes);
    }
    ZrStrCpy(reinterpret_cast<wchar_t*>(data + ZrModulePluginPath), path, ZrModulePathBytes);
    const uint32_t bits = 64;
    memcpy(data + ZrModulePlayerBits, &bits, 4);
    DropServer(configServer);
    configServer = new ZrRemoteConfigServer;
    // The player serves; the runner (the serving side of this channel) requests.
    if (!configServer->Serve(provider, names[3], requestingId, servingId, true)) {
        configServer->Release();
        configServer = nullptr;
        Unlock();
        return false;
    }
    const bool ok = Call(ZrModuleLoad, 0, 0, 0) && Answer() != 0;
    Unlock();
    return ok;
}

bool ZrRemoteGixClient::LoadWithInfo(const wchar_t* kindWord, ZrGixModuleInfo* info,
                                     const wchar_t* path, uint32_t bitness,
                                     IGixUnkProvider* provider) {
    return LoadModule(kindWord, path, bitness, provider) && (!info || GetModuleInfo(info));
}

void ZrRemoteGixClient::UnloadModule() {
    Lock();
    Call(ZrModuleUnload, 0, 0, 0);
    Unlock();
}

bool ZrRemoteGixClient::GetModuleInfo(ZrGixModuleInfo* out) {
    if (!data || !out)
        return false;
    Lock();
    bool ok = Call(ZrModuleGetInfo, 0, 0, 0) && Answer() != 0;
    if (ok) {
        // Taken over only when its size field and texts lie inside the record.
        uint32_t size;
        memcpy(&size, data + ZrModuleInfoRecord, 4);
        ok = size <= ZrModuleInfoBytes && out->SetBytes(data + ZrModuleInfoRecord, size);
    }
    Unlock();
    return ok;
}

uint64_t ZrRemoteGixClient::UpdateConfig() {
    Lock();
    const uint64_t answer = Call(ZrModuleUpdateConfig, 0, 0, 0) ? Answer() : 0;
    Unlock();
    return answer;
}

bool ZrRemoteGixClient::EnumConfig(IGixConfigEnumerator* enumerator) {
    if (!data || !configServer)
        return false;
    Lock();
    configServer->SetEnumerator(enumerator);
    const bool ok = Call(ZrModuleEnumConfig, 0, 0, 0) && Answer() != 0;
    configServer->SetEnumerator(nullptr);
    Unlock();
    return ok;
}

int32_t ZrRemoteGixClient::ApplyConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                                       double floatValue, const wchar_t* text) {
    if (!data)
        return 0;
    Lock();
    ZrStrCpy(reinterpret_cast<wchar_t*>(data + ZrModuleSection), section ? section : L"",
             ZrModuleSectionBytes);
    ZrStrCpy(reinterpret_cast<wchar_t*>(data + ZrModuleKey), key ? key : L"", ZrModuleSectionBytes);
    ZrStrCpy(reinterpret_cast<wchar_t*>(data + ZrModuleText), text ? text : L"", ZrModuleTextBytes);
    memcpy(data + ZrModuleInt, &intValue, 8);
    memcpy(data + ZrModuleFloat, &floatValue, 8);
    memset(data + ZrModuleApplyResult, 0, 4 + 24);
    if (!Call(ZrModuleApplyConfig, 0, 0, 0) || Answer() == 0) {
        Unlock();
        return 0;
    }
    for (int i = 0; i < 3; ++i) {
        if (settingsEvents[i])
            continue;
        wchar_t name[80];
        ZrSPrintf(name, sizeof(name), L"%s%s", channelName, ZrModuleEventSuffixes[i]);
        settingsEvents[i] = OpenEventW(SYNCHRONIZE, FALSE, name);
        if (!settingsEvents[i]) {
            Unlock();
            return 0;
        }
    }
    // The runner answers before the module applies the setting, which may
    // open a settings window there: after a short plain wait this thread
    // keeps its own windows alive while it waits. A runner that shows a
    // window answering messages is left alone however long the user keeps
    // it open; one that shows none, or whose window hangs, and neither
    // finishes nor ends raises the not-answering box.
    HANDLE waits[5] = {settingsEvents[0], peerProcess, settingsEvents[1], settingsEvents[2],
                       exitEvent};
    DWORD result = WaitForMultipleObjects(5, waits, FALSE, 100);
    if (result == WAIT_TIMEOUT)
        result = WaitAnswering(waits, 5, ZrModuleApplyConfig, true, true);
    if (result != WAIT_OBJECT_0 && result != WAIT_OBJECT_0 + 2 && result != WAIT_OBJECT_0 + 3) {
        SignalExit();
        Unlock();
        return 0;
    }
    int32_t applied = 0;
    if (data)
        memcpy(&applied, data + ZrModuleApplyResult, 4);
    Unlock();
    return applied;
}

bool ZrRemoteGixClient::ServeFileAndFolder(IGixFile* file, IGixFolder* folder) {
    if (!data || !names[0][0])
        return false;
    // Once per client: a first call may have served a folder alone, on the
    // name a second server could not have.
    if (fileServer || folderServer)
        return true;
    if (file) {
        fileServer = new ZrRemoteFileServer;
        if (!bulkKeeper)
            bulkKeeper = std::make_shared<ZrFileBulkKeeper>();
        fileServer->KeepBulkWith(bulkKeeper);
        if (!fileServer->Serve(file, nullptr, names[0], requestingId, servingId, true)) {
            fileServer->Release();
            fileServer = nullptr;
            return false;
        }
    }
    if (folder) {
        folderServer = new ZrRemoteFileServer;
        if (!folderServer->Serve(nullptr, folder, names[1], requestingId, servingId, true)) {
            folderServer->Release();
            folderServer = nullptr;
        }
    }
    return true;
}

bool ZrRemoteGixClient::ServeTagInfo(IGixTagInfo* tags) {
    if (!data)
        return false;
    // The previous call's channel may live on after its server was told to
    // end: its thread ends a moment later, and a plug-in that kept the store
    // keeps the runner's end open. A name of its own for each call never
    // meets it.
    DropTagInfo();
    wchar_t* name = names[ZrServedTags];
    wchar_t* field = reinterpret_cast<wchar_t*>(data + ZrModuleTagChannel);
    memset(field, 0, ZrChannelNameBytes);
    name[0] = 0;
    if (!tags)
        return true;
    ZrMakeChannelName(name, sizeof(names[ZrServedTags]));
    tagServer = new ZrRemoteTagInfoServer;
    if (!tagServer->Serve(tags, name, requestingId, servingId, true)) {
        tagServer->Release();
        tagServer = nullptr;
        name[0] = 0;
        return false;
    }
    ZrStrCpy(field, name, ZrChannelNameBytes);
    return true;
}

void ZrRemoteGixClient::DropTagInfo() {
    // Waited for: a plug-in that kept the store may write to it from another
    // thread of the runner, and the caller's store is the caller's again once
    // its call returned.
    DropServer(tagServer, true);
}

void ZrRemoteGixClient::DropFileAndFolder() {
    DropServer(fileServer);
    DropServer(folderServer);
}

bool ZrRemoteGixClient::KindCall(int32_t command, uint64_t argument1, uint64_t argument2,
                                 uint64_t preset, uint64_t* answer, int spinMicroseconds) {
    Lock();
    const bool ok = Call(command, argument1, argument2, preset, spinMicroseconds);
    if (answer)
        *answer = ok ? Answer() : preset;
    Unlock();
    return ok;
}
