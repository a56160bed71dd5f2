/*
 * Turns one song of a file into 64-bit float audio through a decoder plug-in, adding sample loops,
 * fade-out, CUE ranges and silence detection. The open functions pick a plug-in, and Open keeps
 * the wrapper, file and folder. SelectSong must come next: it checks the reported format,
 * allocates the buffers and has SetTiming work out where the fade starts and the play ends. Render
 * then gathers parts from RenderPart, which drains the leftover frames before it asks the decoder
 * for more and jumps back at the loop end. Position counts file frames within the current pass,
 * loopsDone the jumps back; seeking, looping and fading rely on both.
 */
#include "playback/decode_context.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/audio/pcm_convert.h"
#include "base/files/zr_path.h"
#include "base/text/text_encoding.h"
#include "base/text/zr_string.h"
#include "gix/host/decoder_manager.h"
#include "gix/abi/gix_file.h"
#include "gix/abi/gix_folder.h"
#include "gix/host/gix_system.h"
#include "media/cue_sheet.h"
#include "media/file_types.h"
#include "media/media_info.h"
#include "midi/midi_data.h"
#include "playback/device_record.h"
#include "playback/midi_out_settings.h"
#include "playback/play_status.h"
#include "playback/silence.h"
#include "playback/status_mapping.h"

namespace {

// Times are in 100-ns units, so one millisecond is 10000 of them.
constexpr uint64_t TicksPerSecond = 10000000;
// The raw buffer's size in frames when the plug-in reports no block size of its own.
constexpr uint32_t DefaultRawFrames = 4096;
// SelectSong refuses a larger block. At 16 bytes a frame this holds each of the two buffers to 4
// MiB.
constexpr uint32_t MaxBlockFrames = 0x40000;

// frames = time x rate / 10,000,000, truncated; time -1 stays -1.
int64_t ToFrames(uint64_t time, uint32_t rate) {
    if (time == UINT64_MAX)
        return -1;
    // Split so that no product overflows: (q x 10^7 + r) x rate / 10^7.
    const uint64_t q = time / TicksPerSecond;
    // The remainder is below 10^7, so its product with a 32-bit rate fits 64 bits. For 15000000
    // units at 44100 Hz, q is 1 and r 5000000, which gives 44100 + 22050 = 66150 frames.
    const uint64_t r = time % TicksPerSecond;
    return static_cast<int64_t>(q * rate + r * rate / TicksPerSecond);
}

// A range's ends are CUE times of 1/75 s, which 100-ns units hold only
// rounded down (00:00:40 is 5333333.3 units): truncating again would start
// and end a track one frame early, so these are rounded to the nearest frame.
int64_t RangeFrames(uint64_t time, uint32_t rate) {
    if (time == UINT64_MAX)
        return -1;
    const uint64_t q = time / TicksPerSecond;
    const uint64_t r = time % TicksPerSecond;
    // Half a divisor is added before dividing: 5333333 units at 44100 Hz are 23519.998 frames,
    // which become 23520 here and 23519 in ToFrames.
    return static_cast<int64_t>(q * rate + (r * rate + TicksPerSecond / 2) / TicksPerSecond);
}

// The way back from ToFrames, also truncated. A rate of 0 (no song selected yet) and negative
// frame counts give 0 instead of a division by zero or a huge unsigned time.
uint64_t ToTime(int64_t frames, uint32_t rate) {
    if (rate == 0 || frames < 0)
        return 0;
    const uint64_t q = static_cast<uint64_t>(frames) / rate;
    const uint64_t r = static_cast<uint64_t>(frames) % rate;
    return q * TicksPerSecond + r * TicksPerSecond / rate;
}

int32_t ToPlayMs(uint64_t time) {
    // Rounded to the nearest millisecond, so 15000 units give 2 ms. Longer times than an int32 can
    // hold, about 24.8 days, stay at its maximum instead of turning negative.
    const uint64_t ms = (time + 5000) / 10000;
    return ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
}

// SelectSong takes the magnitude as the width in bits, so -64 means 8 bytes a sample just as 32
// means 4.
bool ValidBits(int32_t bits) {
    return bits == -64 || bits == -32 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Files whose data never names a companion file: no search for them.
const wchar_t* const NoCompanionExts[] = {
    L".mid",  L".rcp", L".g36",  L".r36", L".rmi", L".mld", L".pmd",  L".mds",  L".mpg",  L".avi",
    L".m1v",  L".mov", L".qt",   L".swf", L".viv", L".mpe", L".mpeg", L".cstr", L".str",  L".wmv",
    L".mpv2", L".mpa", L".ogm",  L".mp3", L".mp2", L".mp1", L".rmp",  L".wav",  L".mod",  L".s3m",
    L".xm",   L".it",  L".mdl",  L".wma", L".asf", L".snd", L".au",   L".aif",  L".aiff", L".aifc",
    L".ra",   L".rm",  L".rmj",  L".rmx", L".lqt", L".vqf", L".ogg",  L".aac",  L".pac",  L".ape",
    L".nsf",  L".gym", L".flac", L".tta", L".tak", L".cda"};
// Folder items that are never companions.
const wchar_t* const NotCompanionExts[] = {L".tag", L".txt", L".hed", L".doc"};
// Older plug-ins read at most this much of a song to find the files it names.
constexpr uint32_t MaxCompanionSearchBytes = 0x2000000;

bool ExtIn(const wchar_t* ext, const wchar_t* const* list, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (ZrStrCmpI(ext, list[i]) == 0)
            return true;
    }
    return false;
}

// Folds ASCII letters without regard to the locale. Names and song data both pass through it, so
// equal bytes stay equal even where the second byte of a double-byte character falls in a..z.
uint8_t UpperByte(uint8_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

// Boyer-Moore-Horspool over data upper-cased byte by byte; the pattern is
// already upper-cased.
bool ContainsUpper(const uint8_t* data, size_t size, const uint8_t* pattern, size_t length) {
    // An empty pattern would match everywhere. A folder item whose name is nothing but an
    // extension has an empty stem and must not count as named by the song.
    if (length == 0 || length > size)
        return false;
    size_t shift[256];
    for (size_t& s : shift)
        s = length;
    // The last pattern byte is left out, which keeps each shift at 1 or more; a shift of 0 would
    // stall the search. For "DRUM", D gives 3, R 2, U 1 and the other bytes 4.
    for (size_t i = 0; i + 1 < length; ++i)
        shift[pattern[i]] = length - 1 - i;
    for (size_t at = 0; at + length <= size;) {
        size_t i = length;
        while (i > 0 && UpperByte(data[at + i - 1]) == pattern[i - 1])
            --i;
        if (i == 0)
            return true;
        // Moves on by the data byte under the pattern's last place, whichever byte failed to
        // match.
        at += shift[UpperByte(data[at + length - 1])];
    }
    return false;
}

// The size is in bytes, not characters. The extension is taken from the name buffer, so the buffer
// has to live as long as ext is used; a null file leaves the name empty.
void FileExtension(IGixFile* file, wchar_t* name, uint32_t bytes, const wchar_t** ext) {
    name[0] = 0;
    if (file)
        file->GetFileName(name, bytes);
    *ext = ZrGetExt(name);
}

}  // namespace

ZrDecodeContext::ZrDecodeContext() {
    ResetFields();
}

ZrDecodeContext::~ZrDecodeContext() {
    ReleaseAll();
}

// Sets the state of an unopened context and releases nothing, so whatever the pointers hold must
// have been released before. The silence limits are read here, not in SelectSong: a changed
// setting reaches this context with its next Reset.
void ZrDecodeContext::ResetFields() {
    wrapper = nullptr;
    file = nullptr;
    folder = nullptr;
    midiData = nullptr;
    midiInfo.Clear();
    fader = ZrFader();
    outFrameSize = 0;
    srcFrameSize = 0;
    // A negative position tells Render that nothing has been positioned yet, and it rewinds before
    // decoding.
    position = -1;
    fadeStart = -1;
    rangeStartFrames = 0;
    rangeStart = 0;
    rangeEnd = UINT64_MAX;
    endPadding = 0;
    endPaddingMs = 0;
    playEnd = 0;
    leftover = nullptr;
    leftoverCount = 0;
    raw = nullptr;
    rawCapacity = 0;
    widen = false;
    ZrPlayLimits limits;
    ZrGetPlayLimits(&limits);
    silenceMs = limits.SilenceMS > 0 ? static_cast<uint32_t>(limits.SilenceMS) : 0;
    silenceLength = 0;
    quietCount = 0;
    equalCount = 0;
    // Decibels become a linear amplitude: -60 gives 0.001. Below -199 the threshold is 0, so that
    // just samples exactly equal to their predecessors count as quiet.
    threshold = limits.SilenceDB < -199 ? 0.0 : std::pow(10.0, limits.SilenceDB / 20.0);
    previous[0] = previous[1] = 0.0;
    loopsDone = 0;
    loopsToDo = 0;
    loopStart = 0;
    loopLength = 0;
    hasLoop = outroExceeded = rangeSet = loopForever = lengthUnknown = 0;
    endOfStream = positioned = dead = 0;
    mapping = nullptr;
    record = nullptr;
    memset(&selected, 0, sizeof(selected));
    memset(&output, 0, sizeof(output));
    selected.size = output.size = sizeof(GixSoundInfo);
    fileType = 0;
    currentSong = 0;
    songCount = 0;
    pcm = 1;
}

// The wrapper goes first, so the song and its companion files outlive the decoder that uses them.
// Apart from the wrapper, the fields keep their old pointers; the caller must end the object or
// run ResetFields next, as the destructor and Reset do.
void ZrDecodeContext::ReleaseAll() {
    if (wrapper) {
        wrapper->Release();
        wrapper = nullptr;
    }
    // The library stays loaded while the record is in the keep-loaded set.
    if (record && record->GetManager())
        record->GetManager()->Touch(record);
    free(raw);
    free(leftover);
    // Each entry holds the reference that GatherCompanions got from the folder.
    for (int i = 0; i < companions.count; ++i)
        static_cast<IGixFile*>(companions.Get(i))->Release();
    companions.SetCapacity(0);
    if (file)
        file->Release();
    if (folder)
        folder->Release();
    if (mapping)
        mapping->Release();
    delete midiData;
}

void ZrDecodeContext::Reset() {
    ReleaseAll();
    ResetFields();
}

// The decoder is fetched through here for each use, not stored. A pending change of the plug-in's
// settings is thus applied on the calling thread between two decoder calls, not in the middle of
// one.
IGixDecoder* ZrDecodeContext::Instance() {
    IGixDecoder* decoder = wrapper ? wrapper->GetDecoder() : nullptr;
    if (decoder && wrapper->TakeConfigUpdate())
        decoder->UpdateConfig(nullptr);
    return decoder;
}

uint32_t ZrDecodeContext::OpenByExt(IGixFile* source, IGixFolder* sourceFolder,
                                    const wchar_t* pluginPath, const GixOpenRequest* request) {
    if (!source || !ZrDecoderManager)
        return 0;
    ZrDecGix* plugin = nullptr;
    // A given plug-in path decides alone: when it finds no plug-in, Open gets null and returns 0,
    // without a second try by extension.
    if (pluginPath && pluginPath[0]) {
        plugin = ZrDecoderManager->FindByPath(pluginPath);
    } else {
        wchar_t name[MAX_PATH];
        const wchar_t* ext;
        FileExtension(source, name, sizeof(name), &ext);
        // A CD item such as "E:\::AudioCD::05" has no file extension to go by, so it is looked up
        // as a CD track file.
        plugin = ZrDecoderManager->FindForFile(ZrStrStrI(name, L"::AudioCD::") ? L".cda" : ext);
    }
    return Open(plugin, source, sourceFolder, request);
}

uint32_t ZrDecodeContext::OpenFile(IGixFile* source, IGixFolder* sourceFolder,
                                   const ZrSeqSettings* seq, const ZrMidiOutSettings* ports,
                                   const GixOpenRequest* request) {
    if (!source || !ZrDecoderManager)
        return 0;
    wchar_t name[MAX_PATH];
    const wchar_t* ext;
    FileExtension(source, name, sizeof(name), &ext);
    // A file that a converter would have made MIDI of, left unconverted, goes
    // to the decoder chosen for its own extension.
    if (ZrIsMidiFileExt(ext))
        return OpenMidi(source, sourceFolder, seq, ports, request);
    ZrDecGix* plugin = ZrDecoderManager->FindForFile(ext);
    const uint32_t songs = Open(plugin, source, sourceFolder, request);
    // The second try needs a first plug-in, because the search continues behind the one that
    // failed.
    if (songs || !plugin || ZrStrCmpI(ext, L".dsf") != 0)
        return songs;
    return OpenDsfFallback(plugin, source, sourceFolder, request);
}

// ".dsf" names both DSD audio and a chip-tune format: after a failure the
// first following plug-in of the other kind gets one try.
uint32_t ZrDecodeContext::OpenDsfFallback(ZrDecGix* failed, IGixFile* source,
                                          IGixFolder* sourceFolder, const GixOpenRequest* request) {
    auto chipTune = [](ZrGix* plugin) {
        return plugin->ListsExt(L".minidsf") || plugin->ListsExt(L".dcsf");
    };
    const bool failedChipTune = chipTune(failed);
    for (ZrGix* next = ZrDecoderManager->FindNextForFile(failed, L".dsf"); next;
         next = ZrDecoderManager->FindNextForFile(next, L".dsf")) {
        // The test is stricter than the one for the failed plug-in: a chip-tune candidate must
        // list both extensions, the other kind neither. A plug-in that lists just one of them is
        // passed over.
        const bool other = failedChipTune
                               ? !next->ListsExt(L".minidsf") && !next->ListsExt(L".dcsf")
                               : next->ListsExt(L".minidsf") && next->ListsExt(L".dcsf");
        if (other)
            return Open(static_cast<ZrDecGix*>(next), source, sourceFolder, request);
    }
    return 0;
}

// Plays a MIDI file through a decoder plug-in: the file is loaded, written out again as a standard
// MIDI file in memory terms of IGixFile, and that file is opened in place of the source. Other
// player choices than 1 give 0.
uint32_t ZrDecodeContext::OpenMidi(IGixFile* source, IGixFolder* sourceFolder,
                                   const ZrSeqSettings* seq, const ZrMidiOutSettings* ports,
                                   const GixOpenRequest* request) {
    if (!ports || ports->PlayerChoice() != 1)
        return 0;
    ZrPlayLimits limits;
    ZrGetPlayLimits(&limits);
    const ZrSeqSettings defaults;
    if (!seq)
        seq = &defaults;
    ZrMidiData* data = new ZrMidiData;
    IGixFile* smf = nullptr;
    uint32_t songs = 0;
    if (data->Load(source, sourceFolder, &midiInfo, seq->portMode, limits.DefaultFadeOut,
                   limits.DefaultLoopCount) &&
        data->WriteSmf(&smf, seq->mapMode, limits.DefaultFadeOut, limits.DefaultLoopCount, false,
                       true)) {
        // The first port setting is tried as a plug-in path; if it names none, the extension of
        // the written file decides.
        ZrDecGix* plugin = ZrDecoderManager->FindByPath(ports->GetPort(0));
        if (!plugin) {
            wchar_t name[MAX_PATH];
            const wchar_t* ext;
            FileExtension(smf, name, sizeof(name), &ext);
            plugin = ZrDecoderManager->FindForFile(ext);
        }
        songs = Open(plugin, smf, sourceFolder, request);
    }
    // Open took its own reference if it succeeded, so this one can go in either case.
    if (smf)
        smf->Release();
    // Kept for as long as the song is open, since SelectSong and SetTiming take the lengths, loop
    // and fade from it. After a failure nothing else refers to the data.
    if (songs)
        midiData = data;
    else
        delete data;
    return songs;
}

// Opens the song in a new wrapper and touches the old wrapper, file and folder just when that
// worked, so a failed call leaves those of an earlier song in place. Returns the number of songs,
// 0 for failure.
uint32_t ZrDecodeContext::Open(ZrDecGix* plugin, IGixFile* source, IGixFolder* sourceFolder,
                               const GixOpenRequest* request) {
    if (!plugin)
        return 0;
    IGixDecoderWrapper* made = plugin->CreateWrapper();
    if (!made)
        return 0;
    // Before the plug-in opens the song, which is when it looks for them.
    if (plugin->GetModuleInfo().InterfaceVersion() == 100)
        GatherCompanions(source, sourceFolder);

    ZrPlayLimits limits;
    ZrGetPlayLimits(&limits);
    GixOpenRequest ask;
    memset(&ask, 0, sizeof(ask));
    ask.size = sizeof(ask);
    // The plug-in's own rate setting comes first; 0 there means the rate of the output device.
    ask.sampleRate = plugin->GetSampleRate();
    if (!ask.sampleRate)
        ask.sampleRate = static_cast<uint32_t>(ZrGetDeviceSampleRate());
    // The same format that Render hands out, so a plug-in that honours it needs no conversion.
    ask.sampleFormat = GixSampleFloat64;
    // Milliseconds to 100-ns units: a fade of 5000 ms is 50000000.
    ask.fadeOutLength = static_cast<int64_t>(limits.DefaultFadeOut) * 10000;
    ask.loopCount = static_cast<uint32_t>(limits.DefaultLoopCount);
    // A caller's request replaces all four values, including those it left at 0.
    if (request) {
        ask.sampleRate = request->sampleRate;
        ask.sampleFormat = request->sampleFormat;
        ask.fadeOutLength = request->fadeOutLength;
        ask.loopCount = request->loopCount;
    }
    const uint32_t songs = made->Open(&ask, source, sourceFolder);
    if (!songs) {
        made->Release();
        return 0;
    }

    // A context is opened once; a second Open replaces what the first kept.
    if (wrapper)
        wrapper->Release();
    // The new references are added further down, so the caller must hold its own on the source and
    // folder; otherwise reopening the same file could destroy it here.
    if (file)
        file->Release();
    if (folder)
        folder->Release();
    wrapper = made;
    record = plugin;
    file = source;
    file->AddRef();
    folder = sourceFolder;
    if (folder)
        folder->AddRef();
    pcm = 0;
    songCount = songs;

    wchar_t name[MAX_PATH];
    const wchar_t* ext;
    FileExtension(source, name, sizeof(name), &ext);
    fileType = static_cast<int32_t>(ZrGetFormatFamily(ext));

    wchar_t mappingName[256];
    mappingName[0] = 0;
    wrapper->GetStatusMappingName(mappingName, sizeof(mappingName));
    if (mappingName[0]) {
        if (mapping)
            mapping->Release();
        mapping = ZrStatusMapping::Open(mappingName);
    }
    return songs;
}

// Older plug-ins find the files a song names (samples, drum kits) in its
// folder by themselves, reading them from disk: every folder item whose name
// (without its extension) appears in the song's data is extracted and kept
// open while the song plays.
void ZrDecodeContext::GatherCompanions(IGixFile* song, IGixFolder* songFolder) {
    wchar_t name[MAX_PATH];
    const wchar_t* ext;
    FileExtension(song, name, sizeof(name), &ext);
    if (!songFolder ||
        ExtIn(ext, NoCompanionExts, sizeof(NoCompanionExts) / sizeof(*NoCompanionExts)))
        return;
    const int64_t size = song->GetSize();
    IGixFile* reader = nullptr;
    // Reading goes through a clone, which leaves the song's own read position alone for the
    // decoder.
    if (size <= 0 || !song->Clone(&reader) || !reader)
        return;
    const uint32_t want = static_cast<uint32_t>(std::min<int64_t>(size, MaxCompanionSearchBytes));
    uint8_t* data = static_cast<uint8_t*>(malloc(want));
    uint32_t have = 0;
    if (data && reader->Seek(0, GixSeekBegin) == 0) {
        // A read may give less than asked, so it repeats until the wanted size is reached or
        // nothing more comes. A partly read song is still searched.
        for (uint32_t got; have < want && (got = reader->Read(data + have, want - have)) > 0;)
            have += got;
    }
    reader->Release();
    wchar_t item[MAX_PATH];
    char stem[MAX_PATH * 2];
    // The index limit ends the walk even if a folder keeps reporting entries. With no song data
    // there is nothing to search and the loop is skipped.
    for (uint32_t index = 0; have > 0 && index <= 0xFFFF; ++index) {
        const uint32_t needed = songFolder->EnumEntries(index, item, sizeof(item), 0);
        if (needed == 0)
            break;
        const int length = ZrStrLen(item);
        // Passed over are names that did not fit the buffer, names ending in a slash or ">", the
        // song itself and the excluded extensions.
        if (needed > sizeof(item) || length == 0 || item[length - 1] == L'/' ||
            item[length - 1] == L'>' || ZrStrCmpI(item, name) == 0 ||
            ExtIn(ZrGetExt(item), NotCompanionExts,
                  sizeof(NotCompanionExts) / sizeof(*NotCompanionExts)))
            continue;
        // The song's data is searched for the name in ANSI bytes. The stem has two bytes per
        // character, and its extension is cut off, so "Kick.wav" is found wherever the data holds
        // "kick" in upper or lower case.
        ZrWideToAnsi(stem, item, sizeof(stem));
        char* dot = strrchr(stem, '.');
        if (dot)
            *dot = 0;
        for (char* c = stem; *c; ++c)
            *c = static_cast<char>(UpperByte(static_cast<uint8_t>(*c)));
        if (!ContainsUpper(data, have, reinterpret_cast<const uint8_t*>(stem), strlen(stem)))
            continue;
        IGixFile* companion = nullptr;
        const wchar_t* real = nullptr;
        if (!songFolder->OpenFile(item, &companion) || !companion)
            continue;
        // The plug-in opens these files by path, so a companion without a real file on disk is of
        // no use to it. A kept one holds its reference until ReleaseAll.
        if (companion->GetRealFileW(&real) && real)
            companions.Add(companion);
        else
            companion->Release();
    }
    free(data);
}

uint32_t ZrDecodeContext::SelectSong(uint32_t number, ZrMediaInfo* info) {
    // Selecting the current song again without asking for its tags changes nothing: position, loop
    // count and buffers stay, and playback goes on undisturbed.
    if (!info && number == currentSong && number != 0)
        return number;
    if (number < 1 || number > songCount)
        return 0;
    IGixDecoder* decoder = Instance();
    if (!decoder)
        return 0;
    // The decoder sees the rewritten MIDI data, so the tags come from what was read out of the
    // source file.
    if (info && midiData) {
        midiInfo.CopyTo(info);
        // The notice that the built-in tag reader is not needed.
        info->SetValueWW(nullptr, 0, L"", -1);
    }

    // The next Render or Seek must go through the decoder's own seek, since the old position says
    // nothing about the newly selected song.
    positioned = 0;
    const GixSoundInfo* reported = nullptr;
    const uint32_t chosen = decoder->Select(number, &reported, info, 0xFFFFFFFFu);
    if (chosen != number) {
        // Without a current song the shortcut at the top cannot report success for a selection
        // that failed.
        currentSong = 0;
        return 0;
    }
    currentSong = number;
    if (!reported)
        return 0;
    memcpy(&selected, reported, sizeof(selected));
    // Everything below relies on these checks: the rate is a divisor, the buffers and the mixing
    // of frames allow for one or two channels, and the block size sets the allocation.
    if (selected.song != number || selected.songCount < number || selected.sampleRate == 0 ||
        (selected.channels != 1 && selected.channels != 2) || !ValidBits(selected.sampleFormat) ||
        selected.maxRenderFrames > MaxBlockFrames)
        return 0;

    const uint32_t rate = selected.sampleRate;
    // The silence limit in frames: 2000 ms at 44100 Hz are 88200.
    silenceLength =
        static_cast<uint32_t>(static_cast<uint64_t>(rate) * silenceMs * 10000 / TicksPerSecond);
    pcm = selected.sampleKind == GixSamplePcm ? 1 : 0;
    memcpy(&output, &selected, sizeof(output));
    // Mono PCM is doubled to stereo on the way out. Other sample kinds keep their channel count,
    // because their data is not a waveform that may be copied from one channel to another.
    widen = pcm && selected.channels == 1;
    output.channels = widen ? 2 : selected.channels;
    outFrameSize = output.channels * 8;
    hasLoop = selected.loopLength != 0 ? 1 : 0;
    loopsDone = 0;
    ResetSilence();
    leftoverCount = 0;
    endOfStream = 0;
    output.sampleFormat = GixSampleFloat64;
    output.maxRenderFrames = 0;
    const int32_t bits = selected.sampleFormat;
    // Bytes in a source frame: 24-bit stereo gives 2 x 24 / 8 = 6, while an output frame of
    // doubles takes 16.
    srcFrameSize = selected.channels * static_cast<uint32_t>(bits < 0 ? -bits : bits) / 8;
    rawCapacity = selected.maxRenderFrames ? selected.maxRenderFrames : DefaultRawFrames;

    free(leftover);
    free(raw);
    // Room for one whole converted block, the most that RenderRaw can put there.
    leftover = static_cast<double*>(malloc(static_cast<size_t>(outFrameSize) * rawCapacity));
    // Mono is converted into the raw buffer and widened in place: room for both.
    raw = static_cast<uint8_t*>(
        malloc(static_cast<size_t>(rawCapacity) * std::max(srcFrameSize, outFrameSize)));
    if (!leftover || !raw) {
        // Marks the missing buffers: TakeLeftover then gives nothing and Render returns 0.
        leftoverCount = -1;
        return 0;
    }
    fader.SetFadeOut(fader.fadeOutLength, output.channels);

    if (midiData) {
        const int64_t ms = 10000;
        if (midiData->LoopIndex() < 0) {
            selected.length = static_cast<uint64_t>(midiData->total) * ms;
        } else {
            selected.length = static_cast<uint64_t>(midiData->length) * ms;
            selected.fadeOutLength = -1;
            selected.loopCount = 0;
            if (selected.loopLength != 0) {
                selected.loopLength = midiData->loopLength * ms;
                SetTiming(midiData->length * ms, midiData->loopLength * ms, midiData->fade * ms,
                          midiData->loopCount);
            } else {
                selected.length = static_cast<uint64_t>(midiData->total - midiData->fade) * ms;
                SetTiming(static_cast<int64_t>(selected.length), 0, midiData->fade * ms, 0);
            }
        }
    }

    // A range may be set before a song is selected, when the rate is still unknown; its frames are
    // worked out here.
    rangeStartFrames = RangeFrames(rangeStart, rate);
    // Four times -1 lets SetTiming take the song's own values. With a closed range the fade start
    // serves as the range's end frame instead.
    if (rangeEnd == UINT64_MAX)
        SetTiming(-1, -1, -1, -1);
    else
        fadeStart = RangeFrames(rangeEnd, rate);
    // The padding is kept in ms and counted again in frames of the new song's rate.
    SetEndPadding(endPaddingMs);
    return number;
}

void ZrDecodeContext::SetRange(const ZrCueTrack* track) {
    if (!track) {
        SetRangeTimes(-1, -1);
        return;
    }
    SetRangeTimes(track->GetStartTime(), track->GetEndTime());
}

void ZrDecodeContext::SetRangeTimes(int64_t start, int64_t end) {
    // A negative start removes the range, so the whole file plays again.
    if (start < 0) {
        rangeStart = 0;
        rangeStartFrames = 0;
        rangeEnd = UINT64_MAX;
        rangeSet = 0;
        return;
    }
    rangeStart = static_cast<uint64_t>(start);
    // An end not after the start plays to the end of the file.
    rangeEnd = end <= start ? UINT64_MAX : static_cast<uint64_t>(end);
    rangeSet = 1;
    const uint32_t rate = selected.sampleRate;
    // Without a selected song there is no rate yet, and SelectSong does this conversion later. An
    // open end turns into a fade start of -1, which means none.
    if (rate) {
        rangeStartFrames = RangeFrames(rangeStart, rate);
        fadeStart = RangeFrames(rangeEnd, rate);
        silenceLength =
            static_cast<uint32_t>(static_cast<uint64_t>(rate) * silenceMs * 10000 / TicksPerSecond);
    }
}

// Sets the sample loop in frames counted from the range start. A length of 0 means no sample loop,
// -1 a loop up to the song's end. SetTiming has to run afterwards, as it resolves the -1, drops
// loops that are too short and derives the fade from it.
void ZrDecodeContext::SetLoopFrames(int64_t start, int64_t length) {
    loopStart = start < 0 ? 0 : start;
    loopLength = length;
}

// The result is a frame position, not an amount of silence: Render fills up until the position
// reaches it. 500 ms at 44100 Hz give 22050, so a song of 20000 frames gets 2050 more.
void ZrDecodeContext::SetEndPadding(int32_t ms) {
    endPaddingMs = ms < 0 ? 0 : ms;
    endPadding =
        static_cast<int64_t>(static_cast<uint64_t>(selected.sampleRate) *
                             (static_cast<uint64_t>(endPaddingMs) * 10000) / TicksPerSecond);
}

// Works out the fade start and play end from a (length or fade start), b (loop length), c (fade
// length), all in 100-ns units, and e (loop count). -1 leaves a value to the song or the settings.
// Returns the play length in ms, counted from the range start, or -1 when it is unknown.
int32_t ZrDecodeContext::SetTiming(int64_t a, int64_t b, int64_t c, int32_t e) {
    // A closed range fixes the length by itself; fade and loop settings do not count.
    if (rangeSet && rangeEnd != UINT64_MAX)
        return ToPlayMs(rangeEnd - rangeStart);
    const uint32_t rate = selected.sampleRate;
    if (rate == 0)
        return 0;
    ZrPlayLimits limits;
    ZrGetPlayLimits(&limits);
    const int64_t defaultFade = static_cast<int64_t>(limits.DefaultFadeOut) * 10000;

    int64_t length = static_cast<int64_t>(selected.length);
    int64_t loop = selected.loopLength;
    const int64_t songFade = selected.fadeOutLength;
    int64_t count = selected.loopCount;
    // The MIDI data's own loop and length take the place of what the decoder reported for the
    // rewritten file.
    if (midiData && midiData->loopLength != 0) {
        loop = static_cast<int64_t>(midiData->loopLength) * 10000;
        length = static_cast<int64_t>(midiData->length) * 10000;
    }
    if (e != 0 && e != -1)
        count = e;
    // With this flag clear the setting's loop count wins, even over one passed in e.
    if (!(limits.LoopFlags & 1))
        count = limits.DefaultLoopCount;
    if (b != -1)
        loop = b;
    // A song without a loop fades just when the caller asks for it. For a looping one the default
    // fade applies while flag 2 is clear; otherwise the order is the caller's value, the song's,
    // then the default.
    int64_t f;
    if (loop == 0)
        f = c == -1 ? 0 : c;
    else if (!(limits.LoopFlags & 2))
        f = defaultFade;
    else
        f = c != -1 ? c : songFade != -1 ? songFade : defaultFade;
    lengthUnknown = length == -1 ? 1 : 0;

    uint64_t end = 0;
    if (loop == 0 && loopLength == 0) {
        if (a == -1) {
            fadeStart = -1;
            // Going through whole frames and back makes the end fall on a frame that the decoder
            // can deliver.
            end = lengthUnknown ? UINT64_MAX : ToTime(ToFrames(length, rate), rate);
        } else {
            // The fade begins at the given length and adds to the play time: a length of 180 s
            // with a fade of 5 s ends at 185 s.
            fadeStart = ToFrames(static_cast<uint64_t>(a), rate);
            fader.SetFadeOut(static_cast<uint32_t>(ToFrames(static_cast<uint64_t>(f), rate)),
                             output.channels);
            end = ToTime(ToFrames(static_cast<uint64_t>(a + f), rate), rate);
        }
        hasLoop = 0;
    } else {
        if (a != -1) {
            length = a;
            lengthUnknown = 0;
        }
        // A looping song of unknown length is timed as if its first pass took the default length.
        const int64_t start =
            lengthUnknown ? static_cast<int64_t>(limits.DefaultLengthMS) * 10000 : length;
        if (loopLength == 0) {
            const int64_t loopTime = std::max<int64_t>(loop, 0);
            const int64_t n = count > 0 ? count : limits.DefaultLoopCount;
            fader.SetFadeOut(static_cast<uint32_t>(ToFrames(static_cast<uint64_t>(f), rate)),
                             output.channels);
            // The length already holds the first pass of the loop, so n passes add n - 1 loops.
            // With a length of 120 s, a loop of 90 s, a count of 2 and a fade of 5 s, the fade
            // starts at 210 s and the play ends at 215 s.
            const uint64_t fadeAt = static_cast<uint64_t>(start + (n - 1) * loopTime);
            fadeStart = ToFrames(fadeAt, rate);
            end = ToTime(ToFrames(fadeAt + static_cast<uint64_t>(f), rate), rate);
        } else {
            // Unlike a song that loops by itself, a sample loop takes the default for a fade of 0,
            // and below also for a loop count of 1.
            const int64_t fade = (f != 0 && f != -1) ? f : defaultFade;
            const int64_t n = count > 1 ? count : limits.DefaultLoopCount;
            const int64_t startFrames = ToFrames(static_cast<uint64_t>(start), rate);
            int64_t loopFrames = loopLength;
            // A loop up to the song's end gets its real frame count here, from the loop start to
            // the length.
            if (loopFrames == -1)
                loopFrames = std::max<int64_t>(startFrames - loopStart, 0);
            const int64_t duration = static_cast<int64_t>(ToTime(loopFrames, rate));
            // Dropped are loops of 0.1 s or less, all loops when the setting is negative, and
            // those within both an eighth of the length and the setting. For 80 s and a setting of
            // 15000 ms, a loop of 9 s goes while one of 11 s stays.
            if (duration <= 1000000 || limits.IgnoreLoopLength < 0 ||
                (duration <= start / 8 &&
                 duration <= static_cast<int64_t>(limits.IgnoreLoopLength) * 10000)) {
                // The loop is too short to be one: dropped. Fade start, fader and
                // play end stay as the last call set them (the play end is already
                // counted from the range start).
                loopStart = 0;
                loopLength = 0;
                end = playEnd + rangeStart;
            } else {
                loopLength = loopFrames;
                fader.SetFadeOut(static_cast<uint32_t>(ToFrames(static_cast<uint64_t>(fade), rate)),
                                 output.channels);
                // Counted over all passes, so it can lie far behind the file's last frame: a
                // length of 1323000 frames with a loop of 441000 played twice gives 1764000.
                // RenderPart adds the finished passes to the position before comparing.
                fadeStart = loopFrames * (n - 1) + startFrames;
                end = ToTime(fadeStart, rate);
                const int64_t outro =
                    (loopStart + loopFrames - startFrames) * 1000 / static_cast<int64_t>(rate);
                if (limits.IgnoreOutro < 0 || outro < 0 || outro <= limits.IgnoreOutro) {
                    end += static_cast<uint64_t>(fade);
                    outroExceeded = 0;
                } else {
                    outroExceeded = 1;
                }
                // The first pass needs no jump back, so n passes take n - 1.
                loopsToDo = static_cast<uint32_t>(n - 1);
            }
        }
        hasLoop = loop != 0 ? 1 : 0;
    }
    if (end == UINT64_MAX) {
        playEnd = UINT64_MAX;
        return -1;
    }
    // Up to here the end was counted from the start of the file; the play length leaves out what
    // lies before the range.
    playEnd = end > rangeStart ? end - rangeStart : 0;
    return ToPlayMs(playEnd);
}

// The file's size in bits divided by its whole seconds: 4800000 bytes over 200 s give 192000.
// Without a range the result is 0; it is -1 where no average can be formed, as with looping songs,
// unknown lengths and songs under one second.
int64_t ZrDecodeContext::GetAverageBitRate() {
    if (!rangeSet)
        return 0;
    const uint64_t length = selected.length;
    if (length == 0 || length == UINT64_MAX || selected.loopLength != 0 || !file)
        return -1;
    const uint64_t seconds = length / TicksPerSecond;
    const int64_t size = file->GetSize();
    if (seconds == 0 || size < 0)
        return -1;
    return static_cast<int64_t>(static_cast<uint64_t>(size) * 8 / seconds);
}

// Converts one block to doubles. For widened mono the destination must hold twice as many samples
// as there are source frames.
void ZrDecodeContext::ConvertRaw(double* destination, const void* source, uint32_t frames) {
    ZrPcmToDouble(destination, source, static_cast<int>(frames), selected.sampleFormat,
                  static_cast<int>(selected.channels));
    if (widen) {
        // Backwards, so that each sample is read before its slot is written.
        for (uint32_t i = frames; i-- > 0;) {
            const double sample = destination[i];
            destination[2 * i] = sample;
            destination[2 * i + 1] = sample;
        }
    }
}

// Moves up to the given number of kept frames to the destination, or drops them when it is null,
// as a seek does. The rest moves to the front of the buffer, where the next call expects it.
uint32_t ZrDecodeContext::TakeLeftover(double* destination, uint32_t frames) {
    if (leftoverCount <= 0)
        return 0;
    const uint32_t channels = output.channels;
    const uint32_t take = std::min(frames, static_cast<uint32_t>(leftoverCount));
    if (destination)
        memcpy(destination, leftover, static_cast<size_t>(take) * channels * sizeof(double));
    leftoverCount -= static_cast<int32_t>(take);
    memmove(leftover, leftover + static_cast<size_t>(take) * channels,
            static_cast<size_t>(leftoverCount) * channels * sizeof(double));
    return take;
}

// Decodes one block and returns how many frames went to the destination; a null destination drops
// them. Frames beyond the request replace the leftover buffer's content, so the caller has to
// empty that first. -1 means the decoder broke its contract.
int64_t ZrDecodeContext::RenderRaw(double* destination, uint32_t want) {
    IGixDecoder* decoder = Instance();
    if (!decoder || !raw)
        return 0;
    const uint32_t channels = output.channels;
    const bool blocks = selected.maxRenderFrames != 0;
    // A plug-in with a block size is asked for whole blocks, however few frames are wanted; one
    // without gets the exact number, up to the buffer's size.
    const uint32_t ask = blocks ? rawCapacity : std::min(want, rawCapacity);
    const uint32_t got = decoder->Render(raw, ask);
    if (got > ask)
        return -1;
    // A short block is how a decoder reports its end; no further call is made until a seek clears
    // the flag.
    if (got < ask)
        endOfStream = 1;
    // Converted in the raw buffer itself when it is the same format (the
    // widening happens in place); else straight into the destination.
    double* converted = reinterpret_cast<double*>(raw);
    if (!(selected.sampleFormat == GixSampleFloat64 && !widen)) {
        if (got <= want && destination) {
            ConvertRaw(destination, raw, got);
            return got;
        }
        // Frames beyond the request: convert through the leftover's room.
        const uint32_t rest = got - std::min(got, want);
        ZrPcmToDouble(leftover, raw, static_cast<int>(got), selected.sampleFormat,
                      static_cast<int>(selected.channels));
        converted = leftover;
        if (widen) {
            for (uint32_t i = got; i-- > 0;) {
                const double sample = converted[i];
                converted[2 * i] = sample;
                converted[2 * i + 1] = sample;
            }
        }
        const uint32_t used = got - rest;
        if (destination)
            memcpy(destination, converted, static_cast<size_t>(used) * channels * sizeof(double));
        // The source and destination overlap within the same buffer, so a plain memcpy would not
        // do here.
        memmove(leftover, converted + static_cast<size_t>(used) * channels,
                static_cast<size_t>(rest) * channels * sizeof(double));
        leftoverCount = static_cast<int32_t>(rest);
        return used;
    }
    const uint32_t used = std::min(got, want);
    if (destination)
        memcpy(destination, converted, static_cast<size_t>(used) * channels * sizeof(double));
    leftoverCount = static_cast<int32_t>(got - used);
    memcpy(leftover, converted + static_cast<size_t>(used) * channels,
           static_cast<size_t>(leftoverCount) * channels * sizeof(double));
    return used;
}

// Goes to a frame counted from the range start and returns the frame reached, counted likewise. It
// either decodes on from the current position or has the decoder seek, then drops frames up to the
// target where exactness is needed.
int64_t ZrDecodeContext::SeekRaw(int64_t target, bool force) {
    if (target < 0)
        target = 0;
    const int64_t t = target + rangeStartFrames;
    const uint32_t rate = selected.sampleRate;
    const bool canSeek = selected.capabilities != 0;
    const bool wasUnpositioned = position < 0;
    // A target less than 3 s ahead is reached by decoding and dropping, without a seek. At 44100
    // Hz, going from 44100 to 100000 drops 55900 frames. A decoder that cannot seek goes forward
    // this way over any distance.
    bool forward =
        positioned && t >= position && (!canSeek || t < position + 3 * static_cast<int64_t>(rate));
    if (!forward) {
        IGixDecoder* decoder = Instance();
        if (!decoder)
            return position - rangeStartFrames;
        uint64_t to = 0;
        if (canSeek) {
            // Within a range the decoder is sent 0.1 s ahead of the target and the gap is dropped
            // below, so a track still starts on its exact frame when the decoder lands a little
            // off. Without seeking ability it restarts at 0.
            int64_t early = rangeSet ? t - static_cast<int64_t>(rate / 10) : t;
            to = static_cast<uint64_t>(std::max<int64_t>(early, 0));
        }
        // The decoder tells where it landed, which need not be the place asked for. Frames kept
        // from the old place are void.
        position = static_cast<int64_t>(decoder->Seek(to, 1));
        leftoverCount = 0;
        endOfStream = 0;
        positioned = 1;
    }
    // A plain seek by the user accepts the landing place; the first positioning, a range, a forced
    // call and the forward case go on to the exact frame.
    if (position < t && (force || wasUnpositioned || rangeSet || forward)) {
        // Leftover frames come first, then raw blocks are decoded and dropped.
        position +=
            TakeLeftover(nullptr, static_cast<uint32_t>(std::min<int64_t>(
                                      t - position, leftoverCount > 0 ? leftoverCount : 0)));
        while (position < t && !endOfStream) {
            const uint32_t want =
                static_cast<uint32_t>(std::min<int64_t>(t - position, rawCapacity));
            const int64_t got = RenderRaw(nullptr, want);
            if (got <= 0) {
                if (got < 0)
                    leftoverCount = 0;
                // The song ended before the target. The position stays short of it, which is how
                // RenderPart notices that a loop start could not be reached.
                endOfStream = 1;
                break;
            }
            position += got;
        }
    }
    return position - rangeStartFrames;
}

int64_t ZrDecodeContext::LoopFramesOrToEnd() const {
    if (loopLength != -1)
        return loopLength;
    const int64_t songFrames = ToFrames(selected.length, selected.sampleRate);
    // With an unknown song length there is no loop end to find, and 0 tells the callers that there
    // is no loop.
    return songFrames < 0 ? 0 : std::max<int64_t>(songFrames - loopStart, 0);
}

void ZrDecodeContext::ResetSilence() {
    quietCount = 0;
    equalCount = 0;
    previous[0] = previous[1] = 0.0;
}

// Takes a target on the time line of all passes. With a loop start of 1000 and a loop of 4000
// frames, 14000 gives k = 3 and a target of 2000 in the file; the three passes are added again to
// the result.
int64_t ZrDecodeContext::Seek(int64_t target, bool force) {
    int64_t k = 0;
    const int64_t span = loopLength != 0 ? LoopFramesOrToEnd() : 0;
    // Only a target past the loop's end folds back into the loop: the part
    // before the loop start plays once.
    if (span > 0 && target >= loopStart + span) {
        k = (target - loopStart) / span;
        target -= k * span;
    }
    const int64_t reached = SeekRaw(target, force);
    loopsDone = static_cast<uint32_t>(k);
    // The fade starts afresh and, when the target lies inside it, is moved on without audio by the
    // frames already past. Playback then goes on at the level it would have had.
    fader.fadeOutDone = 0;
    ResetSilence();
    const int64_t heard = k * span + position;
    if (fadeStart >= 0 && heard >= fadeStart)
        fader.Apply(nullptr, static_cast<int32_t>(std::min<int64_t>(heard - fadeStart, INT32_MAX)),
                    true);
    return k * span + reached;
}

// Back to the range start. The pass count, fade and silence counters go with it, or the song would
// start again partly faded or be taken for silent too early.
void ZrDecodeContext::Rewind(bool force) {
    SeekRaw(0, force);
    loopsDone = 0;
    fader.fadeOutDone = 0;
    ResetSilence();
}

// Compares each sample with the one before it, so a constant offset counts as silence too. The
// counters and last samples carry over between blocks, which lets a quiet stretch build up over
// many calls. Returns the silent frames counted back from the block's end, 0 for none.
uint32_t ZrDecodeContext::DetectSilence(const double* block, uint32_t frames) {
    const uint32_t channels = output.channels;
    // For mono the second channel reads the first one's sample again.
    const uint32_t second = channels > 1 ? 1 : 0;
    const uint32_t rate = selected.sampleRate;
    for (uint32_t j = 0; j < frames; ++j) {
        const double l = block[static_cast<size_t>(j) * channels];
        const double r = block[static_cast<size_t>(j) * channels + second];
        const double dl = std::fabs(l - previous[0]);
        const double dr = std::fabs(r - previous[1]);
        previous[0] = l;
        previous[1] = r;
        if (dl <= threshold && dr <= threshold) {
            ++quietCount;
            if (dl == 0.0 && dr == 0.0)
                ++equalCount;
            else
                equalCount = 0;
        } else {
            quietCount = 0;
            equalCount = 0;
        }
        if (silenceLength && quietCount >= silenceLength) {
            const int64_t rest = frames - j;
            // Half a second of the quiet part is left out of the count, unless the samples were
            // exactly equal for longer. With 88200 frames of silence, 3096 left in the block and
            // 44100 Hz, a is 69246; with 88200 equal frames b is 91296 and wins.
            const int64_t a = static_cast<int64_t>(silenceLength) + rest - rate / 2;
            const int64_t b = static_cast<int64_t>(equalCount) + rest;
            return static_cast<uint32_t>(std::max<int64_t>(std::max(a, b), 1));
        }
    }
    return 0;
}

// Renders up to the request, the song's end or one jump back in the loop, whichever comes first.
// After a jump wrapped is set and Render calls again for the rest. UINT32_MAX reports a decoder
// that returned more frames than asked.
uint32_t ZrDecodeContext::RenderPart(double* destination, uint32_t frames, uint32_t* silence,
                                     bool* wrapped) {
    *wrapped = false;
    const uint32_t channels = output.channels;
    uint32_t done = TakeLeftover(destination, frames);
    while (done < frames && !endOfStream) {
        IGixDecoder* decoder = Instance();
        if (!decoder)
            break;
        // Matching samples are decoded straight into the destination while more than a whole block
        // is still wanted. Smaller remainders go through RenderRaw, which keeps what is too much.
        if (selected.sampleFormat == GixSampleFloat64 && !widen &&
            (!selected.maxRenderFrames || frames - done > selected.maxRenderFrames)) {
            const uint32_t ask =
                selected.maxRenderFrames ? selected.maxRenderFrames : frames - done;
            const uint32_t got =
                decoder->Render(destination + static_cast<size_t>(done) * channels, ask);
            if (got > ask)
                return UINT32_MAX;
            done += got;
            if (got < ask)
                endOfStream = 1;
            continue;
        }
        const int64_t got =
            RenderRaw(destination + static_cast<size_t>(done) * channels, frames - done);
        if (got < 0)
            return UINT32_MAX;
        done += static_cast<uint32_t>(got);
    }

    // Loop by samples: the block is cut at the loop end, and the loop goes
    // back to its start there or where the plug-in's end came first.
    const int64_t span = loopLength != 0 ? LoopFramesOrToEnd() : 0;
    bool jump = false;
    // Once the wanted passes are done and the outro is to be heard, the song runs on past the loop
    // end, unless it loops forever.
    if (span > 0 && !(!loopForever && outroExceeded && loopsDone >= loopsToDo)) {
        const int64_t loopEnd = rangeStartFrames + loopStart + span;
        // With the position at 90000, 4096 frames done and the loop end at 92000, the block is cut
        // to 2000. The other frames belong behind the loop and are lost with the jump.
        if (position <= loopEnd && position + done >= loopEnd) {
            done = static_cast<uint32_t>(loopEnd - position);
            jump = true;
        } else if (done < frames && position + done <= loopEnd) {
            jump = true;
        }
    }

    // Silence that ends a song looping by itself.
    uint32_t out = 0;
    if (selected.loopLength != 0 && silenceMs && done) {
        if (!lengthUnknown && fadeStart >= 0) {
            // While the length is known, listening for silence begins at the fade start; quiet
            // passages before it are part of the song.
            const int64_t from = std::max<int64_t>(0, fadeStart - position);
            if (from < done) {
                if (fader.fadeOutLength == 0) {
                    // Without a fade the song is over right at the fade start.
                    done = static_cast<uint32_t>(from);
                    jump = false;
                    endOfStream = 1;
                } else {
                    out = DetectSilence(destination + static_cast<size_t>(from) * channels,
                                        done - static_cast<uint32_t>(from));
                }
            }
        } else {
            out = DetectSilence(destination, done);
        }
    }

    // Fade-out; a song that does not loop by itself ends with it.
    if (!(selected.loopLength != 0 && loopForever) && fadeStart >= 0) {
        // The place on the time line of all passes, which is the one the fade start of a sample
        // loop is counted on.
        const int64_t v = position + static_cast<int64_t>(loopsDone) * span;
        const bool byLoop = span > 0 && !loopForever && !outroExceeded;
        if (position + done >= fadeStart || (byLoop && v + done >= fadeStart)) {
            // The frames before the fade pass unchanged. With the fade start at 10000, v at 8000
            // and 4096 frames done, 2000 are kept and 2096 go to the fader.
            const int64_t keep = std::min<int64_t>(std::max<int64_t>(0, fadeStart - v), done);
            uint32_t end = static_cast<uint32_t>(keep);
            // Other sample kinds cannot be scaled like a waveform, so for them the audible part
            // ends where the fade would start.
            if (pcm) {
                end += static_cast<uint32_t>(
                    fader.Apply(destination + static_cast<size_t>(keep) * channels,
                                static_cast<int32_t>(done - keep), true));
            }
            if (selected.loopLength == 0) {
                if (end < done || (pcm && fader.fadeOutDone >= fader.fadeOutLength)) {
                    done = end;
                    // The jump is cancelled as well; otherwise a loop end in the same block would
                    // start another pass after the fade.
                    jump = false;
                    endOfStream = 1;
                }
            } else if (!out && end < done) {
                // A song that loops by itself is not ended here: the frames behind the fade are
                // reported as trailing silence, and the caller decides.
                out = done - end;
            }
        }
    }
    *silence = out;
    position += done;

    if (jump) {
        // The kept frames were decoded behind the loop end and must not be heard at the loop
        // start.
        leftoverCount = 0;
        // Just an exact landing counts as a new pass. Anything else would shift the loop against
        // the fade's frame count, so the song ends.
        if (SeekRaw(loopStart, true) == loopStart) {
            ++loopsDone;
            *wrapped = true;
        } else {
            endOfStream = 1;
        }
    }
    return done;
}

// Fills the destination with up to the given number of frames and returns how many there are. The
// silence value reports the quiet frames at the end of them; a decoder error gives 0.
uint32_t ZrDecodeContext::Render(double* destination, uint32_t frames, uint32_t* silence) {
    uint32_t trailing = 0;
    if (silence)
        *silence = 0;
    if (!wrapper || !raw || !destination)
        return 0;
    // The first call needs the exact start. After another song was selected the old position is
    // still there, and a plain seek to the start is enough.
    if (position < 0) {
        Rewind(true);
    } else if (!positioned) {
        SeekRaw(0, false);
    }
    if (leftoverCount < 0)
        return 0;
    const int64_t startPosition = position;
    const uint32_t channels = output.channels;
    uint32_t done = 0;
    int zeroWraps = 0;
    while (done < frames) {
        bool wrapped = false;
        uint32_t out = 0;
        const uint32_t got = RenderPart(destination + static_cast<size_t>(done) * channels,
                                        frames - done, &out, &wrapped);
        if (got == UINT32_MAX)
            return 0;
        done += got;
        if (out)
            trailing = out;
        // A part that did not jump back has filled the request or reached the end.
        if (!wrapped)
            break;
        // A loop that gives nothing after going back would spin: it ends.
        zeroWraps = got == 0 ? zeroWraps + 1 : 0;
        if (zeroWraps > 1)
            break;
    }

    // End padding: silence up to the padding's end.
    if (done < frames && position < endPadding) {
        const uint32_t pad =
            static_cast<uint32_t>(std::min<int64_t>(frames - done, endPadding - position));
        ZrFillSilenceForKind(destination + static_cast<size_t>(done) * channels, pad, channels,
                             GixSampleFloat64, selected.sampleKind);
        done += pad;
        position += pad;
    }

    // The plug-in's own volume setting.
    if (pcm && record && record->GetVolume() != 100) {
        const double factor = record->GetVolume() / 100.0;
        const size_t samples = static_cast<size_t>(done) * channels;
        for (size_t i = 0; i < samples; ++i)
            destination[i] *= factor;
    }

    if (done == 0 && startPosition == 0 && loopsDone == 0) {
        // Nothing at all from the start: one frame of silence, and the song is dead.
        dead = 1;
        ZrFillSilenceForKind(destination, 1, channels, GixSampleFloat64, selected.sampleKind);
        return 1;
    }
    if (silence)
        *silence = trailing;
    return done;
}
