// The decoder kind: its plug-in record, its in-process and runner wrappers,
// and the decoder that the decoder service hands to a plug-in that opens
// another plug-in's file.
#pragma once

#include "gix/abi/gix_decoder.h"
#include "gix/host/plugin_record.h"
#include "gix/host/plugin_wrapper.h"

// A song count that is -1 read unsigned: an error answer, never a count.
constexpr uint32_t ZrGixBadSongCount = 0xFFFFFFFFu;

class ZrDecGixManager;
class ZrDecGix;
class ZrRemoteDecoderClient;

class IGixDecoderWrapper : public IZrGixWrapper {
public:
    // The song count, 0 when the file cannot be decoded. folder may be null.
    virtual uint32_t Open(const GixOpenRequest* request, IGixFile* file, IGixFolder* folder) = 0;
    virtual void SetPriority(int32_t value) = 0;
    virtual void GetStatusMappingName(wchar_t* buffer, int bytes) = 0;
    // The decoder, null until Open succeeded. Before each Render or Seek the
    // holder calls TakeConfigUpdate and, when it is true, UpdateConfig(null).
    IGixDecoder* GetDecoder() const { return decoder; }

protected:
    IGixDecoderWrapper(ZrGix* record, bool viaRunner) : IZrGixWrapper(record, viaRunner) {}
    ~IGixDecoderWrapper() override = default;

    IGixDecoder* decoder = nullptr;
};

class ZrGixDecoderWrapper : public IGixDecoderWrapper {
public:
    // module: one reference is taken.
    ZrGixDecoderWrapper(ZrGix* record, IGixDecoderModule* module);

    uint32_t Open(const GixOpenRequest* request, IGixFile* file, IGixFolder* folder) override;
    void SetPriority(int32_t) override {}
    // "hux_status_filemapping_<process>_<library>_<decoder>"; empty before Open.
    void GetStatusMappingName(wchar_t* buffer, int bytes) override;
    IGixDecoderModule* GetModule() const { return module; }

protected:
    ~ZrGixDecoderWrapper() override;

private:
    IGixDecoderModule* module;
};

// A decoder in the runner of the record's bitness. The connection is made
// on first use (Open, or the record's module commands) and goes back to the
// pool of idle runners when the wrapper ends.
class ZrGixDecoderWrapperViaExe : public IGixDecoderWrapper {
public:
    ZrGixDecoderWrapperViaExe(ZrDecGix* record, uint32_t bits);

    uint32_t Open(const GixOpenRequest* request, IGixFile* file, IGixFolder* folder) override;
    // Windows thread priorities only (-15, -2, -1, 0, 1, 2, 15), for the
    // runner's serving thread.
    void SetPriority(int32_t value) override;
    void GetStatusMappingName(wchar_t* buffer, int bytes) override;

    // Loads the plug-in in the runner (once); with info, its module information.
    bool Prepare(ZrGixModuleInfo* info);
    uint32_t EnumConfig(IGixConfigEnumerator* enumerator);
    int32_t ApplyConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                        double floatValue, const wchar_t* text);
    void Unload();

protected:
    ~ZrGixDecoderWrapperViaExe() override;

private:
    ZrRemoteDecoderClient* client = nullptr;
    uint32_t bits;
    int32_t priority = 0;
    bool registered = false;
};

// Reads its manager's MIDI and sequencer settings and asks it for another
// decoder when it hands a MIDI song on: a record of the decoder kind and its
// manager refer to each other by design.
class ZrDecGix : public ZrGix {
public:
    static constexpr uint32_t MaxVolume = 400;

    ZrDecGix(ZrDecGixManager* manager, const wchar_t* relativePath, const wchar_t* baseFolder);

    // The decoder service (IGixDecoder) and everything the base provides.
    uint32_t GIX_CALL CreateInstance(const GUID* iid, void* p1, void* p2, void* p3, void* p4,
                                     void** out) override;

    // A wrapper for one decoder: in process, or through the runner where the
    // instance limit or the settings send it there; null when none can be made.
    IGixDecoderWrapper* CreateWrapper();
    // 1 when the tags were read (or the plug-in reads none), else 0.
    uint32_t ReadTags(IGixFile* file, IGixFolder* folder, IGixTagInfo* tags, uint32_t flags);
    // 0 below 8000, at most 192000.
    uint32_t GetSampleRate();
    uint32_t GetVolume() const { return volume; }
    void SetVolume(uint32_t value);
    void SetSampleRate(uint32_t value);

    bool OnLoad(HMODULE library, GixCreateInstanceProc entryPoint) override;
    // A 32-bit plug-in: loaded in the runner, its wrapper kept for the next CreateWrapper.
    bool PrepareViaExe() override;
    void ReleaseModule() override;
    uint32_t EnumKindConfig(IGixConfigEnumerator* enumerator) override;
    int32_t ApplyKindConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                            double floatValue, const wchar_t* text) override;
    bool QueryModuleInfo() override;
    bool IsAtDefaults() override;

    static uint32_t ClampSampleRate(uint32_t value);

protected:
    ~ZrDecGix() override;

private:
    // A ".mid" song for the decoder service: its flat Standard MIDI File and
    // the length (100 ns) after which its decoding stops.
    static bool WriteFlatMidi(ZrDecGixManager* manager, IGixFile* song, IGixFolder* folder,
                              IGixFile** flat, int64_t* cut);
    void SetSettingsWrapper(ZrGixDecoderWrapperViaExe* wrapper);

    ZrGixDecoderWrapperViaExe* prepared = nullptr;
    IGixDecoderModule* module = nullptr;
    ZrGixDecoderWrapperViaExe* settingsWrapper = nullptr;
    ZrGixModuleInfo runnerInfo;
    uint32_t volume = 100;
};

// A decoder handed out by the decoder service: another plug-in's decoder
// behind a wrapper, delivering the sample format the asking plug-in wanted
// and stopping at a length cut.
class ZrGixDec : public ZrGixUnknownImpl<IGixDecoder> {
public:
    // wrapper: the reference is taken over. format 0: as the decoder gives.
    // lengthCut in 100 ns, -1 none.
    ZrGixDec(IGixDecoderWrapper* wrapper, int32_t format, int64_t lengthCut);

    uint32_t GIX_CALL Select(uint32_t song, const GixSoundInfo** info, IGixTagInfo* tags,
                             uint32_t flags) override;
    uint32_t GIX_CALL Render(void* buffer, uint32_t frames) override;
    uint64_t GIX_CALL Seek(uint64_t frame, uint32_t flags) override;
    uint64_t GIX_CALL UpdateConfig(void* reserved) override;

protected:
    ~ZrGixDec() override;

private:
    void ApplyPendingUpdate();

    IGixDecoderWrapper* wrapper;
    GixSoundInfo decoderInfo = {};
    GixSoundInfo presented = {};
    int32_t requestedFormat;
    unsigned char* conversion = nullptr;
    size_t conversionBytes = 0;
    double* doubles = nullptr;
    size_t doubleCount = 0;
    uint64_t delivered = 0;
    int64_t frameLimit = -1;
    int64_t lengthCut;
};
