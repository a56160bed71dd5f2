/*
 * Runs one plug-in library for the player, driven by commands in the shared channel memory.
 * Dispatch() serves the load, settings and information commands itself and hands the lower command
 * numbers to the kind's DispatchKind(). Load() first clears whatever was loaded, then sets up the
 * provider and settings client, loads the library and has the kind create its module. The provider
 * lasts from the first load until OnStop(), while the settings client and library are replaced at
 * each load.
 */
#include "runner/module_server.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "base/files/zr_path.h"
#include "base/text/zr_string.h"
#include "base/threads/scope_guards.h"
#include "gix/remote/remote_config.h"
#include "gix/remote/remote_tag_info.h"
#include "runner/runner_provider.h"

namespace {

// The test hook: "hang:N", "crash:N" or "garbage:N" in
// ORVAN_TEST_RUNNER_FAULT makes the runner misbehave on its N-th command.
struct FaultHook {
    int kind = 0;  // 0 none, 1 hang, 2 crash, 3 garbage
    uint32_t command = 0;
};

// "hang:3" gives kind 1 and command 3. A missing colon or an unknown word leaves kind 0, which
// turns the hook off.
FaultHook ReadFaultHook() {
    FaultHook hook;
    wchar_t text[64];
    const DWORD length = GetEnvironmentVariableW(L"ORVAN_TEST_RUNNER_FAULT", text, 64);
    if (length == 0 || length >= 64)
        return hook;
    wchar_t* colon = wcschr(text, L':');
    if (!colon)
        return hook;
    *colon = 0;
    hook.command = static_cast<uint32_t>(ZrStrToInt(colon + 1, 0));
    if (!wcscmp(text, L"hang"))
        hook.kind = 1;
    else if (!wcscmp(text, L"crash"))
        hook.kind = 2;
    else if (!wcscmp(text, L"garbage"))
        hook.kind = 3;
    return hook;
}

// The environment is read at the first call and the result is kept for the life of the process.
const FaultHook& Hook() {
    static const FaultHook hook = ReadFaultHook();
    return hook;
}

}  // namespace

// The channel data holds the common module area first and the kind's own area after it, from
// ZrModuleKindArea on.
ZrRunnerModuleServer::ZrRunnerModuleServer(uint32_t kindAreaBytes, const GUID& kind)
    : ZrRemoteServerBase(ZrModuleKindArea + kindAreaBytes, kind) {}

// The events are made once per channel and survive loads and unloads, so they are closed here and
// not in ReleaseAll().
ZrRunnerModuleServer::~ZrRunnerModuleServer() {
    for (HANDLE event : settingsEvents) {
        if (event)
            CloseHandle(event);
    }
}

// ReleaseAll() comes first because it still uses the provider to detach the settings client.
void ZrRunnerModuleServer::OnStop() {
    ReleaseAll();
    if (provider) {
        provider->Release();
        provider = nullptr;
    }
}

IGixUnkProvider* ZrRunnerModuleServer::Provider() const {
    return provider;
}

// Name slots lie 128 bytes apart, so index 2 is read 256 bytes past ZrModuleFileChannel. A text
// that cannot be copied counts as no name.
void ZrRunnerModuleServer::ServedName(int index, wchar_t* buffer, int bytes) {
    if (!ZrCopyPeerText(buffer, bytes,
                        reinterpret_cast<const wchar_t*>(data + ZrModuleFileChannel + index * 128),
                        ZrChannelNameBytes))
        buffer[0] = 0;
}

bool ZrRunnerModuleServer::AttachServedTags(ZrRemoteTagInfoClient** tags) {
    *tags = nullptr;
    wchar_t name[ZrChannelNameBytes / 2];
    ServedName(2, name, sizeof(name));
    if (!name[0])
        return true;
    ZrRemoteTagInfoClient* attached = new ZrRemoteTagInfoClient;
    if (!attached->Attach(name, PlayerId(), servingId)) {
        attached->Release();
        return false;
    }
    *tags = attached;
    return true;
}

// The order matters: instance and module go before the library that holds their code, and the
// provider lets go of the settings client before that is released. Pointers are cleared on the
// way, so a repeated call does nothing more.
void ZrRunnerModuleServer::ReleaseAll() {
    ReleaseInstance();
    ReleaseModule();
    if (provider)
        provider->SetConfig(nullptr);
    if (config) {
        config->Release();
        config = nullptr;
    }
    if (library) {
        FreeLibrary(library);
        library = nullptr;
    }
}

// Whatever was loaded before is gone even when this load fails.
bool ZrRunnerModuleServer::Load() {
    ReleaseAll();
    wchar_t path[MAX_PATH];
    if (!ZrCopyPeerText(path, sizeof(path), reinterpret_cast<const wchar_t*>(data),
                        ZrModulePathBytes) ||
        !path[0])
        return false;
    if (!provider)
        provider = new ZrRunnerProvider;
    wchar_t name[ZrChannelNameBytes / 2];
    ServedName(3, name, sizeof(name));
    // The client exists even when no store was named or reached, so later uses test IsOpen() and
    // not just the pointer.
    config = new ZrRemoteConfigClient(nullptr);
    if (name[0] && config->Attach(name, requestingId, servingId))
        provider->SetConfig(config);
    provider->SetPluginPath(path);
    provider->SetMidiSettings(0, 0, L"");
    wchar_t folder[MAX_PATH];
    ZrGetFolder(folder, path, sizeof(folder));
    ZrRemoveBackslash(folder);
    // Lets the plug-in's own dependent DLLs be found in its folder. The setting holds for the
    // whole process, so it is put back to the default right after the load.
    SetDllDirectoryW(folder);
    {
        ZrErrorModeGuard quiet;
        library = LoadLibraryW(path);
    }
    SetDllDirectoryW(nullptr);
    if (!library)
        return false;
    auto entry = reinterpret_cast<GixCreateInstanceProc>(
        reinterpret_cast<void*>(GetProcAddress(library, GIX_CREATE_INSTANCE_NAME)));
    // The export decides the route: with it only CreateModule() is tried, without it only
    // CreateOlderModule(). A refusal by either unloads the library again.
    if (entry ? !CreateModule(entry, provider) : !CreateOlderModule(library, provider)) {
        ReleaseAll();
        return false;
    }
    // The settings store is named by the module's GUID, known only now.
    ZrGixModuleInfo info;
    if (config->IsOpen() && GetModuleInfo(&info)) {
        const GUID id = info.Guid();
        const GUID none = {};
        if (memcmp(&id, &none, sizeof(id)) != 0)
            config->SetPluginId(id);
    }
    return true;
}

// Dispatch() calls this on both sides of a command. Hang and crash act before it, so it never
// runs; garbage acts after it, so that it overwrites the real answer.
void ZrRunnerModuleServer::ApplyFaultHook(bool before) {
    const FaultHook& hook = Hook();
    if (!hook.kind || hook.command != commandCount)
        return;
    if (before && hook.kind == 1) {
        // Hangs until the player gives the channel up or ends the runner.
        WaitForSingleObject(exitEvent, INFINITE);
        ExitProcess(4);
    }
    if (before && hook.kind == 2)
        TerminateProcess(GetCurrentProcess(), 3);
    if (!before && hook.kind == 3) {
        // Lengths, sizes and names that lie past everything the player
        // holds: the whole module record and the whole kind area.
        header->argument3 = 0x7FFFFFFFFFFFFFFFull;
        memset(data + ZrModuleInfoRecord, 0xFF, ZrModuleInfoBytes);
        memset(KindArea(), 0xFF, dataSize - ZrModuleKindArea);
    }
}

void ZrRunnerModuleServer::Dispatch() {
    // Counted before the hook looks, so the first command is number 1.
    ++commandCount;
    ApplyFaultHook(true);
    const int32_t command = header->command;
    switch (command) {
    case ZrModuleLoad: header->argument3 = Load() ? 1 : 0; break;
    // Unlike ZrModuleReleaseAll, this keeps the library, the provider and the settings client.
    case ZrModuleUnload:
        ReleaseInstance();
        ReleaseModule();
        break;
    case ZrModuleReleaseAll: ReleaseAll(); break;
    case ZrModuleUpdateConfig: header->argument3 = UpdateInstanceConfig(); break;
    case ZrModuleApplyConfig: {
        header->argument3 = 0;
        // Created at the first apply command and reused later. They are auto-reset, start
        // unsignalled and take their names from the channel name plus a suffix; if one cannot be
        // made, the answer stays 0.
        for (int i = 0; i < 3; ++i) {
            if (settingsEvents[i])
                continue;
            wchar_t name[80];
            ZrSPrintf(name, sizeof(name), L"%s%s", channelName, ZrModuleEventSuffixes[i]);
            settingsEvents[i] = CreateEventW(nullptr, FALSE, FALSE, name);
            if (!settingsEvents[i])
                return;
        }
        // One block holds section, key and text in that order, so a single free() of section
        // releases them all. The sizes are in bytes, hence the halving when stepping wchar_t
        // pointers.
        wchar_t* section =
            static_cast<wchar_t*>(malloc(ZrModuleSectionBytes * 2 + ZrModuleTextBytes));
        if (!section)
            return;
        wchar_t* key = section + ZrModuleSectionBytes / 2;
        wchar_t* text = key + ZrModuleSectionBytes / 2;
        ZrCopyPeerText(section, ZrModuleSectionBytes,
                       reinterpret_cast<const wchar_t*>(data + ZrModuleSection),
                       ZrModuleSectionBytes);
        ZrCopyPeerText(key, ZrModuleSectionBytes,
                       reinterpret_cast<const wchar_t*>(data + ZrModuleKey), ZrModuleSectionBytes);
        ZrCopyPeerText(text, ZrModuleTextBytes,
                       reinterpret_cast<const wchar_t*>(data + ZrModuleText), ZrModuleTextBytes);
        // All input is copied out before AnswerNow(), because the channel data cannot be relied on
        // once the player has its answer.
        int64_t intValue;
        double floatValue;
        memcpy(&intValue, data + ZrModuleInt, 8);
        memcpy(&floatValue, data + ZrModuleFloat, 8);
        // Accepted before the module runs: it may open a settings window,
        // and the player waits for the settings event with its own windows
        // alive instead of inside this command.
        header->argument3 = 1;
        AnswerNow();
        const int32_t result = ApplyConfig(section, key, intValue, floatValue, text);
        free(section);
        // The result must be in place before the event is set, or a woken player could read an old
        // one.
        memcpy(data + ZrModuleApplyResult, &result, 4);
        SetEvent(settingsEvents[0]);
        break;
    }
    case ZrModuleEnumConfig:
        header->argument3 =
            config && config->IsOpen() ? EnumConfig(static_cast<IGixConfigEnumerator*>(config)) : 0;
        break;
    case ZrModuleGetInfo: {
        ZrGixModuleInfo info;
        header->argument3 = 0;
        if (GetModuleInfo(&info) && info.Size() <= ZrModuleInfoBytes) {
            // Stamps the runner's own pointer width: 64 in a 64-bit build, 32 in a 32-bit one.
            info.SetBits(sizeof(void*) * 8);
            memcpy(data + ZrModuleInfoRecord, info.Bytes(), info.Size());
            header->argument3 = 1;
        }
        break;
    }
    default:
        // Numbers from 0 up to ZrModuleLoad belong to the kind; negative and unknown ones do
        // nothing here.
        if (command >= 0 && command < ZrModuleLoad)
            DispatchKind(command);
        break;
    }
    ApplyFaultHook(false);
}
