/*
 * Runs decoder plug-ins behind one wrapper interface, in process or through a runner client, and
 * lets a plug-in open a song with another plug-in's decoder. A record loads or prepares its
 * module, reports its information and hands out wrappers; a wrapper opens one file and holds its
 * decoder. CreateInstance is the service entry: it picks another record, opens the song there and
 * returns a ZrGixDec, which owns that wrapper and adapts sample format and length. On a ZrGixDec,
 * Select must come before Render, as it sets the formats and the frame limit Render works from.
 */
#include "gix/host/decoder_record.h"

#include <cstdlib>
#include <cstring>

#include "base/audio/pcm_convert.h"
#include "base/files/zr_path.h"
#include "base/text/zr_string.h"
#include "gix/host/config_store.h"
#include "gix/host/decoder_manager.h"
#include "gix/abi/gix_file.h"
#include "gix/abi/gix_module_factory.h"
#include "gix/abi/gix_null_folder.h"
#include "gix/host/kind_record_steps.h"
#include "gix/host/old_decoder.h"
#include "gix/host/old_decoder_module.h"
#include "gix/remote/remote_decoder_client.h"
#include "media/file_types.h"
#include "midi/midi_data.h"
#include "playback/play_status.h"

namespace {

// Plug-ins that open files through the decoder service may delegate to each
// other (A opens B opens A ...): nesting deeper than this fails.
constexpr int MaxServiceDepth = 4;
// Counted per thread, so songs opened at the same time on different threads do not use up each
// other's depth. CreateInstance raises it just before the nested open and lowers it right after.
thread_local int serviceDepth = 0;

bool IsUsableVersion(uint32_t version) {
    return version == GixDecoderInterfaceVersion100 || version == GixDecoderInterfaceVersion200;
}

}  // namespace

ZrGixDecoderWrapper::ZrGixDecoderWrapper(ZrGix* owner, IGixDecoderModule* decoderModule)
    : IGixDecoderWrapper(owner, false), module(decoderModule) {
    module->AddRef();
}

ZrGixDecoderWrapper::~ZrGixDecoderWrapper() {
    if (decoder)
        decoder->Release();
    module->Release();
}

uint32_t ZrGixDecoderWrapper::Open(const GixOpenRequest* request, IGixFile* file,
                                   IGixFolder* folder) {
    // A wrapper holds one decoder for its whole life, so a second Open after a success returns 0.
    if (decoder || !file)
        return 0;
    IGixDecoder* opened = nullptr;
    uint32_t songs = 0;
    try {
        songs = module->Open(request, file, folder, &opened);
    } catch (...) {
        songs = 0;  // no exception may cross the plug-in boundary
    }
    // Three answers count as failure: no songs, the bad-count marker, and a count without a
    // decoder. A decoder handed out anyway, even before an exception, is released here.
    if (!songs || songs == ZrGixBadSongCount || !opened) {
        if (opened)
            opened->Release();
        return 0;
    }
    decoder = opened;
    return songs;
}

void ZrGixDecoderWrapper::GetStatusMappingName(wchar_t* buffer, int bytes) {
    // Two bytes are the least that hold the terminating zero. The buffer is emptied first, so a
    // wrapper without a decoder gives an empty name.
    if (!buffer || bytes < 2)
        return;
    buffer[0] = 0;
    if (!decoder)
        return;
    // An older plug-in's song is named by the plug-in's own handle.
    const void* handle = decoder;
    ZrGixOldDecoder* older = nullptr;
    if (decoder->QueryInterface(&IID_ZrGixOldDecoder, reinterpret_cast<void**>(&older)) == GixOk &&
        older) {
        // The handle is used only as a number in the name, so the reference gained by the query
        // can go at once.
        handle = older->GetHandle();
        older->Release();
    }
    // The name joins the process id, the library's address and the song's handle, all in decimal:
    // a library at 0x10000 shows as 65536. The handle keeps two songs of one plug-in apart, the
    // process id two players.
    ZrSPrintf(buffer, bytes, L"hux_status_filemapping_%lu_%llu_%llu", GetCurrentProcessId(),
              static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(record->GetLibrary())),
              static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle)));
}

ZrGixDecoderWrapperViaExe::ZrGixDecoderWrapperViaExe(ZrDecGix* owner, uint32_t bitness)
    : IGixDecoderWrapper(owner, true), bits(bitness) {}

ZrGixDecoderWrapperViaExe::~ZrGixDecoderWrapperViaExe() {
    // The decoder is the client: its last release pools the connection.
    decoder = nullptr;
    if (client)
        client->Release();
}

bool ZrGixDecoderWrapperViaExe::Prepare(ZrGixModuleInfo* info) {
    // Loads the plug-in in the runner once and keeps the client for later calls. Settings calls
    // come through here too, so a client may exist long before Open. After a failed Load it is
    // dropped, and the next call starts again.
    if (!client) {
        client = ZrRemoteDecoderClient::Create();
        // The host's multi-song extensions, for a runner that asks for them.
        wchar_t* multiSong = nullptr;
        ZrGetMultiSongExts(nullptr, &multiSong);
        const bool loaded =
            client->Load(nullptr, record->GetFullPath(), multiSong ? multiSong : L"", bits, record);
        // The list is allocated by ZrGetMultiSongExts and owned here; it is freed before the
        // result is looked at, so the failure path does not leak it.
        free(multiSong);
        if (!loaded) {
            client->Release();
            client = nullptr;
            return false;
        }
    }
    return !info || client->GetModuleInfo(info);
}

uint32_t ZrGixDecoderWrapperViaExe::Open(const GixOpenRequest* request, IGixFile* file,
                                         IGixFolder* folder) {
    if (decoder || !file || !Prepare(nullptr))
        return 0;
    // The plug-in may open a MIDI song through the runner's decoder service.
    const ZrDecGixManager* manager = static_cast<ZrDecGixManager*>(record->GetManager());
    // Sent on each Open rather than once in Prepare, because the manager's settings may have
    // changed since the connection was made.
    client->SetMidiSettings(manager->GetSeqSettings().mapMode, manager->GetSeqSettings().portMode,
                            manager->GetMidiPorts().GetPort(0));
    const uint32_t songs = client->Open(request, file, folder);
    if (!songs || songs == ZrGixBadSongCount) {
        // A failed open gives up the connection as well. The wrapper itself stays usable, since
        // the next Prepare makes a new client.
        client->Release();
        client = nullptr;
        return 0;
    }
    decoder = client;
    // A wrapper counts as live only from its first opened song; one that merely connected for
    // settings is not registered here.
    if (!registered) {
        record->AddLiveWrapper(this, false);
        registered = true;
    }
    // A priority set before there was a client was only remembered, so it is passed on now. Zero
    // is not sent.
    if (priority)
        client->SetServingThreadPriority(priority);
    return songs;
}

void ZrGixDecoderWrapperViaExe::SetPriority(int32_t value) {
    // Only the listed levels are accepted. Any other value, 3 for example, is ignored and the
    // earlier priority stays.
    switch (value) {
    case -15:
    case -2:
    case -1:
    case 0:
    case 1:
    case 2:
    case 15: break;
    default: return;
    }
    // A repeated value costs no call to the runner.
    if (value == priority)
        return;
    priority = value;
    if (client)
        client->SetServingThreadPriority(value);
}

void ZrGixDecoderWrapperViaExe::GetStatusMappingName(wchar_t* buffer, int bytes) {
    if (!buffer || bytes < 2)
        return;
    buffer[0] = 0;
    if (client)
        client->GetStatusMappingName(buffer, bytes);
}

uint32_t ZrGixDecoderWrapperViaExe::EnumConfig(IGixConfigEnumerator* enumerator) {
    return Prepare(nullptr) && client->EnumConfig(enumerator) ? 1 : 0;
}

int32_t ZrGixDecoderWrapperViaExe::ApplyConfig(const wchar_t* section, const wchar_t* key,
                                               int64_t intValue, double floatValue,
                                               const wchar_t* text) {
    return Prepare(nullptr) ? client->ApplyConfig(section, key, intValue, floatValue, text) : 0;
}

void ZrGixDecoderWrapperViaExe::Unload() {
    if (client)
        client->UnloadModule();
}

ZrDecGix::ZrDecGix(ZrDecGixManager* owner, const wchar_t* relativePath, const wchar_t* baseFolder)
    : ZrGix(owner, relativePath, baseFolder) {}

ZrDecGix::~ZrDecGix() {
    // Called from here because the base destructor can no longer reach this class's override.
    ReleaseModule();
}

bool ZrDecGix::PrepareViaExe() {
    if (prepared)
        return true;
    ZrGixDecoderWrapperViaExe* wrapper = new ZrGixDecoderWrapperViaExe(this, GetBits());
    ZrGixModuleInfo info;
    // The plug-in must both load and report one of the two known interface versions. Otherwise the
    // wrapper is released and prepared stays null, so a later call tries again.
    if (!wrapper->Prepare(&info) || (info.InterfaceVersion() != GixDecoderInterfaceVersion100 &&
                                     info.InterfaceVersion() != GixDecoderInterfaceVersion200)) {
        wrapper->Release();
        return false;
    }
    runnerInfo.CopyFrom(info);
    prepared = wrapper;
    return true;
}

void ZrDecGix::SetSettingsWrapper(ZrGixDecoderWrapperViaExe* wrapper) {
    // The new reference is taken before the old one is dropped: if the same wrapper is passed
    // again, releasing first could destroy it.
    if (wrapper)
        wrapper->AddRef();
    if (settingsWrapper)
        settingsWrapper->Release();
    settingsWrapper = wrapper;
}

uint32_t ZrDecGix::ClampSampleRate(uint32_t value) {
    // Rates below 8000 mean no request and become 0, and higher ones stop at 192000. So 7999 gives
    // 0, 44100 stays, and 200000 gives 192000.
    if (value < 8000)
        return 0;
    return value > 192000 ? 192000 : value;
}

void ZrDecGix::SetVolume(uint32_t value) {
    // The volume lives in two places, this field and the host section of the settings; changing
    // one without the other would let them drift apart.
    volume = value > MaxVolume ? MaxVolume : value;
    GetHostSettings().SetInt(ZrGixHostSection, L"Volume", static_cast<int>(volume));
}

void ZrDecGix::SetSampleRate(uint32_t value) {
    // Unlike the volume, the rate has no field here: GetSampleRate reads it back from the settings
    // each time.
    GetHostSettings().SetInt(ZrGixHostSection, L"SampleRate",
                             static_cast<int>(ClampSampleRate(value)));
}

uint32_t ZrDecGix::GetSampleRate() {
    // Clamped again on reading, because the stored number need not have come through
    // SetSampleRate.
    return ClampSampleRate(
        static_cast<uint32_t>(GetHostSettings().GetInt(ZrGixHostSection, L"SampleRate", 0)));
}

bool ZrDecGix::IsAtDefaults() {
    // A stored rate below 8000 still counts as default, since GetSampleRate would turn it into 0.
    if (volume != 100 ||
        static_cast<uint32_t>(GetHostSettings().GetInt(ZrGixHostSection, L"SampleRate", 0)) >= 8000)
        return false;
    return ZrGix::IsAtDefaults();
}

bool ZrDecGix::OnLoad(HMODULE library, GixCreateInstanceProc entryPoint) {
    IGixDecoderModule* created = nullptr;
    // The entry point decides the interface: with one, the module is made through it; without one,
    // the library is tried as an older plug-in.
    if (entryPoint) {
        if (ZrCreateDecoderModule(entryPoint, this, &created) != GixOk || !created)
            return false;
    } else {
        // A library of the older interface, through its adapter.
        wchar_t* multiSong = nullptr;
        ZrGetMultiSongExts(nullptr, &multiSong);
        created = ZrLoadHuxModule(library, multiSong, this);
        free(multiSong);
        if (!created)
            return false;
    }
    // Holds the new module so that the early return below releases it. Take hands the reference to
    // the record once the version is accepted, so module is never set to a refused one.
    ZrReleaseOnExit<IGixDecoderModule> held(created);
    const GixDecoderModuleInfo* info = nullptr;
    if (!created->GetModuleInfo(&info) || !info || !IsUsableVersion(info->interfaceVersion))
        return false;
    module = held.Take();
    return true;
}

void ZrDecGix::ReleaseModule() {
    // The wrappers in the runner are let go before the module in process. The settings wrapper
    // holds its own reference, so it must be cleared as well or its connection would outlive the
    // record's use of it.
    ZrReleasePreparedWrapper(&prepared);
    SetSettingsWrapper(nullptr);
    ZrReleaseKindModule(&module);
}

bool ZrDecGix::QueryModuleInfo() {
    // The runner answers only when no module is loaded in process. Its answer also refreshes
    // runnerInfo, which PrepareViaExe filled first.
    if (!module && prepared) {
        ZrGixModuleInfo info;
        if (!prepared->Prepare(&info))
            return false;
        runnerInfo.CopyFrom(info);
        UpdateModuleInfo(info);
        return true;
    }
    const GixDecoderModuleInfo* info = nullptr;
    if (!module || !module->GetModuleInfo(&info) || !info)
        return false;
    GixDecoderModuleInfo copy;
    // The version check and everything after it use this copy, so the values that were checked are
    // the ones stored.
    memcpy(&copy, info, sizeof(copy));
    // Checked again: a module may change its record after the load's check.
    if (!IsUsableVersion(copy.interfaceVersion))
        return false;
    ZrGixModuleInfo flat;
    if (!flat.Set(64, copy.interfaceVersion, copy.pluginVersion, copy.instanceLimit, copy.pluginId,
                  copy.hasConfig, copy.tagFlags, copy.description, copy.credits, copy.extensions,
                  copy.multiSongExtensions))
        return false;
    UpdateModuleInfo(flat);
    return true;
}

uint32_t ZrDecGix::EnumKindConfig(IGixConfigEnumerator* enumerator) {
    EnumHostConfig(enumerator, true);
    // One item serves both host settings: type and section carry over from the volume to the
    // sample rate, while the other fields are replaced. A new field set for the volume must be
    // reset before the second AddItem.
    GixConfigItem item{};
    item.type = GixConfigInteger;
    item.section = ZrGixHostSection;
    item.key = L"Volume";
    item.label = L"音量(%)";
    item.defaultValue = L"100";
    item.minimum = L"0";
    item.maximum = L"400";
    item.suggestions = L"50\t75\t100\t125\t150\t200\t250\t300\t400";
    item.description =
        L"音量が小さい形式(主にゲーム音楽のエミュレーション)の音量を他のプラグインに合わせて"
        L"上げます。大きな値では音が歪みます。拡張子ごとには設定できません。"
        L"プラグイン自身に音量設定がある場合はそちらを使ってください。";
    enumerator->AddItem(&item);
    item.key = L"SampleRate";
    item.label = L"再生周波数(Hz)";
    item.defaultValue = L"0";
    item.minimum = L"0";
    item.maximum = L"192000";
    item.suggestions = L"0\t44100\t48000\t88200\t96000\t176400\t192000";
    item.suggestionLabels = L"デバイス設定に従う\t44100\t48000\t88200\t96000\t176400\t192000";
    item.description =
        L"このプラグインだけ要求する再生周波数を変えます。0 はデバイスの設定に従います。"
        L"例えばデバイスを 192000Hz に設定していて、192000Hz では 44100Hz で出力するが "
        L"96000Hz には従うプラグインに 96000 を指定します。"
        L"要求に従わないプラグインもあります。";
    enumerator->AddItem(&item);
    if (module) {
        module->EnumConfig(enumerator);
        return 1;
    }
    if (prepared) {
        // The host's items stand even when the runner cannot list the plug-in's.
        prepared->EnumConfig(enumerator);
        return 1;
    }
    return 0;
}

int32_t ZrDecGix::ApplyKindConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                                  double floatValue, const wchar_t* text) {
    // The host's section is handled entirely here and never reaches the plug-in; an unknown key in
    // it changes nothing and answers 0. A volume change answers 0 and a sample rate change 2, so
    // the caller can tell them apart.
    if (section && ZrStrCmp(section, ZrGixHostSection) == 0) {
        if (key && ZrStrCmp(key, L"Volume") == 0) {
            SetVolume(static_cast<uint32_t>(intValue));
            return 0;
        }
        if (key && ZrStrCmp(key, L"SampleRate") == 0) {
            SetSampleRate(static_cast<uint32_t>(intValue));
            return 2;
        }
        return 0;
    }
    // The newest live decoder's module hears the change; in process every
    // wrapper shares the record's module, so that is the module itself. A
    // decoder in the runner hears it through its own connection.
    SetSettingsWrapper(nullptr);
    IZrGixWrapper* live = GetLastLiveWrapper();
    if (live) {
        if (live->IsViaRunner()) {
            ZrGixDecoderWrapperViaExe* viaExe = static_cast<ZrGixDecoderWrapperViaExe*>(live);
            // Takes a reference of its own before the one from GetLastLiveWrapper is released,
            // which keeps viaExe valid for the call below even if its player lets go meanwhile.
            SetSettingsWrapper(viaExe);
            live->Release();
            return viaExe->ApplyConfig(section, key, intValue, floatValue, text);
        }
        live->Release();
    }
    if (module)
        return module->ApplyConfig(section, key, intValue, floatValue, text);
    // With no live decoder in the runner and no module in process, the prepared connection hears
    // the change.
    if (prepared) {
        SetSettingsWrapper(prepared);
        return prepared->ApplyConfig(section, key, intValue, floatValue, text);
    }
    return 0;
}

IGixDecoderWrapper* ZrDecGix::CreateWrapper() {
    return ZrCreateKindWrapper<IGixDecoderWrapper, ZrGixDecoderWrapper, ZrGixDecoderWrapperViaExe,
                               GixDecoderModuleInfo>(this, &module, &prepared);
}

uint32_t ZrDecGix::ReadTags(IGixFile* file, IGixFolder* folder, IGixTagInfo* tags, uint32_t flags) {
    if (!Load())
        return 0;
    // A plug-in without title tags answers 1 and leaves tags untouched, so the caller reads them
    // by other means. No wrapper is made for it.
    if (!(GetModuleInfo().TagFlags() & GixModuleTitleTags))
        return 1;
    IGixDecoderWrapper* wrapper = CreateWrapper();
    if (!wrapper)
        return 0;
    uint32_t result = 0;
    ZrGixNullFolder* none = folder ? nullptr : new ZrGixNullFolder;
    if (wrapper->Open(nullptr, file, folder ? folder : none)) {
        wchar_t name[MAX_PATH];
        name[0] = 0;
        file->GetFileName(name, sizeof(name));
        // A multi-song extension asks for song 0, any other for song 1. With song 1, an answer of
        // 1 is enough for success.
        const uint32_t song = IsMultiSongExt(ZrGetExt(name)) ? 0 : 1;
        const GixSoundInfo* info = nullptr;
        const uint32_t selected = wrapper->GetDecoder()->Select(song, &info, tags, flags);
        // Song 0 equals a failed Select's answer: it counts only when the
        // decoder also gave its sound information.
        result = selected == song && (song != 0 || info) ? 1 : 0;
    }
    if (none)
        none->Release();
    wrapper->Release();
    return result;
}

uint32_t ZrDecGix::CreateInstance(const GUID* iid, void* p1, void* p2, void* p3, void* p4,
                                  void** out) {
    // Serves decoder requests itself and leaves every other interface to the base class. Here p1
    // is the open request, which may be null, p2 the file and p3 the folder; the result is the
    // number of songs, 0 on failure.
    if (!iid || !GixIsEqualId(*iid, IID_IGixDecoder))
        return ZrGix::CreateInstance(iid, p1, p2, p3, p4, out);
    if (!out)
        return 0;
    *out = nullptr;
    IGixFile* file = static_cast<IGixFile*>(p2);
    if (!file)
        return 0;
    wchar_t name[261];
    // The array takes 522 bytes and 520 are offered, which leaves one character spare. A needed
    // size of 0 or above 520 is refused, as the extension could not be relied on.
    const uint32_t needed = file->GetFileName(name, sizeof(name) - 2);
    if (needed == 0 || needed > 520)
        return 0;
    const wchar_t* extension = ZrGetExt(name);
    ZrDecGixManager* manager = static_cast<ZrDecGixManager*>(GetManager());
    IGixFolder* folder = static_cast<IGixFolder*>(p3);
    ZrDecGix* chosen = nullptr;
    IGixFile* flat = nullptr;
    int64_t cut = -1;
    if (ZrStrCmpI(extension, L".mid") == 0) {
        // A flat Standard MIDI File of the song without a fade, the loop
        // written the loop count's times, decoded up to the song's length.
        if (!WriteFlatMidi(manager, file, folder, &flat, &cut))
            return 0;
        // From here on the flat file replaces the caller's, both for choosing the plug-in and for
        // opening. It is borrowed from flat, which is released at the end.
        file = flat;
        const wchar_t* port = manager->GetMidiPorts().GetPort(0);
        // The first MIDI port's text is tried as a plug-in's relative path. When it is empty or
        // names no plug-in, the flat file's own extension decides.
        chosen = port[0] ? manager->FindByPath(port) : nullptr;
        if (!chosen) {
            flat->GetFileName(name, sizeof(name) - 2);
            chosen = manager->FindForFile(ZrGetExt(name));
        }
    } else {
        chosen = manager->FindForFile(extension);
    }
    uint32_t songs = 0;
    // A plug-in never gets itself back, which would recurse at once. Longer circles end by depth:
    // with a limit of 4, depths 0 to 3 go on, and a fifth nested request on the thread returns 0.
    if (chosen && chosen != this && serviceDepth < MaxServiceDepth) {
        ++serviceDepth;
        IGixDecoderWrapper* wrapper = chosen->CreateWrapper();
        if (wrapper) {
            ZrGixNullFolder* none = folder ? nullptr : new ZrGixNullFolder;
            const GixOpenRequest* request = static_cast<const GixOpenRequest*>(p1);
            songs = wrapper->Open(request, file, folder ? folder : none);
            if (none)
                none->Release();
            if (songs) {
                // Format 0 stands for no wish, so a missing request keeps the decoder's own
                // format. On success the new ZrGixDec takes over the wrapper's reference;
                // otherwise it is released below.
                int32_t format = 0;
                if (request)
                    memcpy(&format, &request->sampleFormat, sizeof(format));
                *out = static_cast<IGixDecoder*>(new ZrGixDec(wrapper, format, cut));
            } else {
                wrapper->Release();
            }
        }
        --serviceDepth;
    }
    if (flat)
        flat->Release();
    return songs;
}

bool ZrDecGix::WriteFlatMidi(ZrDecGixManager* manager, IGixFile* song, IGixFolder* folder,
                             IGixFile** flat, int64_t* cut) {
    ZrPlayLimits limits;
    ZrGetPlayLimits(&limits);
    const ZrSeqSettings& settings = manager->GetSeqSettings();
    ZrMidiData data;
    if (!data.Load(song, folder, nullptr, settings.portMode, limits.DefaultFadeOut,
                   limits.DefaultLoopCount) ||
        !data.WriteSmf(flat, settings.mapMode, limits.DefaultFadeOut, limits.DefaultLoopCount,
                       false, false) ||
        !*flat)
        return false;
    *cut = static_cast<int64_t>(data.length) * 10000;
    return true;
}

// Takes over the caller's reference to the wrapper without adding one; the destructor releases it.
// A negative cut means no length limit.
ZrGixDec::ZrGixDec(IGixDecoderWrapper* owner, int32_t format, int64_t cut)
    : wrapper(owner), requestedFormat(format), lengthCut(cut) {}

ZrGixDec::~ZrGixDec() {
    // Both buffers may still be null when no conversion was needed, which free accepts.
    free(conversion);
    free(doubles);
    wrapper->Release();
}

void ZrGixDec::ApplyPendingUpdate() {
    // UpdateConfig only records the request. The decoder is told here, on the thread that calls
    // Render or Seek, and so between two of its own calls.
    if (wrapper->TakeConfigUpdate())
        wrapper->GetDecoder()->UpdateConfig(nullptr);
}

uint32_t ZrGixDec::Select(uint32_t song, const GixSoundInfo** info, IGixTagInfo* tags,
                          uint32_t flags) {
    if (info)
        *info = nullptr;
    const GixSoundInfo* own = nullptr;
    const uint32_t selected = wrapper->GetDecoder()->Select(song, &own, tags, flags);
    // Without a song or sound information the formats, limit and position of the last good Select
    // stay, and the caller's info remains null.
    if (!selected || !own)
        return selected;
    // Two copies are kept: decoderInfo says what the decoder delivers, presented what the caller
    // is told. Render converts when their formats differ. The caller gets a pointer to presented,
    // whose contents the next successful Select overwrites.
    memcpy(&decoderInfo, own, sizeof(decoderInfo));
    presented = decoderInfo;
    if (requestedFormat != 0)
        presented.sampleFormat = requestedFormat;
    if (lengthCut >= 0) {
        presented.length = static_cast<uint64_t>(lengthCut);
        // Frames are rounded down. A cut of 30000000 at 44100 Hz gives 132300 frames, and Render
        // stops there.
        frameLimit = static_cast<int64_t>(static_cast<uint64_t>(lengthCut) * presented.sampleRate /
                                          10000000ull);
    } else {
        frameLimit = -1;
    }
    // Goes back to the start and takes the position the decoder reports, so the frame count begins
    // from where it really is.
    delivered = wrapper->GetDecoder()->Seek(0, 0);
    if (info)
        *info = &presented;
    return selected;
}

uint32_t ZrGixDec::Render(void* buffer, uint32_t frames) {
    ApplyPendingUpdate();
    if (!buffer || frames == 0)
        return 0;
    // Once the limit is reached the song has ended for the caller, even if the decoder could go
    // on.
    if (frameLimit >= 0 && delivered >= static_cast<uint64_t>(frameLimit))
        return 0;
    const int32_t from = decoderInfo.sampleFormat;
    const int32_t to = presented.sampleFormat;
    const uint32_t channels = decoderInfo.channels;
    uint32_t got;
    if (from == to) {
        got = wrapper->GetDecoder()->Render(buffer, frames);
    } else {
        if (channels == 0 || channels > 64)
            return 0;
        // Negative formats count by their absolute size. For 480 frames of 24-bit stereo this is
        // 480 * 24 / 8 * 2, or 2880 bytes. The channel check above bounds the factor.
        const size_t bytes = static_cast<size_t>(frames) *
                             static_cast<size_t>(from < 0 ? -from : from) / 8 * channels;
        if (bytes > conversionBytes) {
            // The buffer only grows and is reused by later calls. When realloc fails the old block
            // is still valid, so pointer and size change only after success.
            unsigned char* grown = static_cast<unsigned char*>(realloc(conversion, bytes));
            if (!grown)
                return 0;
            conversion = grown;
            conversionBytes = bytes;
        }
        const size_t needDoubles = static_cast<size_t>(frames) * channels;
        // The middle buffer is needed only when neither side is 64-bit floating point, as from 16
        // to 24 bits. With doubles on one side, a single conversion step does it.
        if (from != -64 && to != -64 && needDoubles > doubleCount) {
            double* grown = static_cast<double*>(realloc(doubles, needDoubles * sizeof(double)));
            if (!grown)
                return 0;
            doubles = grown;
            doubleCount = needDoubles;
        }
        got = wrapper->GetDecoder()->Render(conversion, frames);
        // Must come before the conversion: a count above frames would read and write past buffers
        // sized for frames.
        if (got > frames)
            return 0;
        const int n = static_cast<int>(got);
        const int ch = static_cast<int>(channels);
        if (from == -64)
            ZrPcmFromDouble(buffer, reinterpret_cast<const double*>(conversion), n, to, ch);
        else if (to == -64)
            ZrPcmToDouble(static_cast<double*>(buffer), conversion, n, from, ch);
        else {
            ZrPcmToDouble(doubles, conversion, n, from, ch);
            ZrPcmFromDouble(buffer, doubles, n, to, ch);
        }
    }
    if (got > frames)
        return 0;
    // Shortens the last block to the limit. With a limit of 132300, 132000 delivered and 480
    // received, 300 are reported. The early return above makes sure delivered is below the limit,
    // so the subtraction cannot wrap.
    if (frameLimit >= 0 && delivered + got > static_cast<uint64_t>(frameLimit))
        got = static_cast<uint32_t>(static_cast<uint64_t>(frameLimit) - delivered);
    delivered += got;
    return got;
}

uint64_t ZrGixDec::Seek(uint64_t frame, uint32_t flags) {
    ApplyPendingUpdate();
    // Keeps the frame the decoder reports, not the one asked for, so the limit in Render still
    // falls at the right place after an inexact seek.
    delivered = wrapper->GetDecoder()->Seek(frame, flags);
    return delivered;
}

uint64_t ZrGixDec::UpdateConfig(void*) {
    // Nothing reaches the decoder yet; the next Render or Seek passes the change on.
    wrapper->RequestConfigUpdate();
    return 0;
}
