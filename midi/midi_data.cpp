/*
 * Holds a MIDI song as a list of parsed events with its timing, and can write that list back as a
 * plain single-track Standard MIDI File. Loading hands direct MIDI formats straight to the parser
 * and sends other formats through a converter plug-in first. The writer needs a loaded song: it
 * walks the parsed events, unrolls the loop into repeated passes, and can add a fade and a bank
 * and program setup on the way. Two free functions use the same parser and loader to test a file
 * for notes and to find a playable song beside another file.
 */
#include "midi/midi_data.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "base/text/zr_string.h"
#include "gix/files/cloneable_file.h"
#include "gix/host/converter_manager.h"
#include "gix/host/converter_record.h"
#include "gix/host/gix_system.h"
#include "gix/files/write_file.h"
#include "base/files/temp_folder.h"
#include "media/riff_info.h"

namespace {

// Counted in characters, terminator included; GetFileName and ZrStrCpy are given bytes, hence the
// sizeof at the calls.
constexpr int ZrMidiNameChars = 260;

// The extension of a file's name (with its dot), or an empty text.
const wchar_t* Extension(const wchar_t* name) {
    // The last dot counts, so "a.b.mid" gives ".mid". The result points into the caller's buffer
    // and lives only as long as that does.
    const wchar_t* dot = ZrStrRChr(name, L'.');
    return dot ? dot : L"";
}

bool IsDirectMidi(const wchar_t* name) {
    const wchar_t* ext = Extension(name);
    return !ZrStrCmpI(ext, L".mid") || !ZrStrCmpI(ext, L".rmi") || !ZrStrCmpI(ext, L".mds");
}

}  // namespace

ZrMidiData::~ZrMidiData() {
    // The parser was opened over the file's buffer, so it lets go before the file is released.
    parser.Reset();
    // The file first: a converted song lies in its converter's output
    // folder, which goes with the converter.
    if (file)
        file->Release();
    if (converter)
        converter->Release();
    events = nullptr;
    length = fade = loopLength = loopCount = total = end = 0;
}

// Needs an opened parser. For a looped song of 60000 ms whose loop starts at 20000, a fade of 5000
// and a count of 2 give a loop length of 40000 and a total of 60000 + 5000 + 40000 = 105000.
// Without a loop the total is just the length.
void ZrMidiData::SetTiming(int32_t fadeMs, int32_t count) {
    length = int32_t(parser.Length());
    total = length;
    if (parser.LoopIndex() >= 0) {
        fade = fadeMs < 0 ? -fadeMs : fadeMs;
        loopLength = length - parser.LoopTime();
        loopCount = count;
        total = length + fade + loopLength * (loopCount - 1);
    }
}

// Other MIDI song formats: the converter plug-in for the extension must make
// Standard MIDI Files (".mid" in its second list); the result holds one
// reference to the wrapper, whose output folder keeps the converted song.
IGixFile* ZrMidiData::Convert(IGixFile* source, IGixFolder* folder, ZrMidiInfo* info,
                              IGixConverterWrapper** madeBy) {
    *madeBy = nullptr;
    wchar_t name[ZrMidiNameChars] = {};
    source->GetFileName(name, sizeof(name));
    ZrCnvGix* record =
        ZrConverterManager ? ZrConverterManager->FindForFile(Extension(name)) : nullptr;
    if (!record || !record->IsMultiSongExt(L".mid"))
        return nullptr;
    IGixConverterWrapper* wrapper = record->CreateWrapper();
    if (!wrapper)
        return nullptr;
    IGixFile* converted = nullptr;
    // Success without a file counts as a failure too, and the wrapper's reference is dropped here
    // because the caller gets none.
    if (!wrapper->Open(source, folder) || !wrapper->Convert(&converted, info, 0xFFFFFFFFu) ||
        !converted) {
        wrapper->Release();
        return nullptr;
    }
    // The cloneable file takes over as the holder of the converted song, so the local reference
    // goes right after. On success the caller owns two references, the song and the wrapper, and
    // must release the song first.
    IGixFile* song = new ZrGixCloneableFile(nullptr, converted, nullptr);
    converted->Release();
    *madeBy = wrapper;
    return song;
}

bool ZrMidiData::Load(IGixFile* source, IGixFolder* folder, ZrMidiInfo* info, int32_t portMode,
                      int32_t fadeMs, int32_t count) {
    if (!source)
        return false;
    wchar_t name[ZrMidiNameChars] = {};
    source->GetFileName(name, sizeof(name));
    IGixConverterWrapper* madeBy = nullptr;
    IGixFile* song = source;
    if (IsDirectMidi(name)) {
        // Matches the reference that Convert returns, so from here on both paths own one reference
        // to song and release it the same way.
        source->AddRef();
    } else {
        song = Convert(source, folder, info, &madeBy);
        if (!song)
            return false;
    }
    const void* bytes = nullptr;
    uint64_t size = 0;
    // The parser takes a 32-bit size, so a larger buffer is refused before the cast could cut it.
    // A file that offers no whole buffer leaves the song loaded before untouched, because the
    // parser is reset only after this test.
    const bool whole = song->GetBuffer(&bytes, &size) && bytes && size <= 0xFFFFFFFFull;
    if (whole)
        parser.Reset();
    if (!whole || !parser.Open(bytes, uint32_t(size), portMode) || !parser.BuildEvents()) {
        if (whole) {
            parser.Reset();
            // The reset took the old event list away, so the pointer to it must not stay.
            events = nullptr;
        }
        song->Release();
        if (madeBy)
            madeBy->Release();
        return false;
    }
    // The new song replaces the old one only now that parsing has succeeded. The old file goes
    // before its converter, as in the destructor.
    if (file)
        file->Release();
    file = song;
    if (converter)
        converter->Release();
    converter = madeBy;
    events = parser.Events();
    moduleInfo.secondPort = int8_t(parser.Info().portFlags[1]);
    moduleInfo.module = parser.Module();
    if (info) {
        // WriteInfo has to run before endTime is read, as it fills in the structure.
        parser.WriteInfo(info);
        end = info->endTime;
    } else {
        end = int32_t(parser.Length());
    }
    SetTiming(fadeMs, count);
    // RMID and MIDS files are RIFF forms that may carry an INFO list.
    const wchar_t* ext = Extension(name);
    // The extension is that of the source, so a converted song never gets here. The seek
    // afterwards puts the file back at its start for the next reader.
    if (info && (!ZrStrCmpI(ext, L".rmi") || !ZrStrCmpI(ext, L".mds"))) {
        ZrReadRiffInfo(file, info, ZrTagAll);
        file->Seek(0, 0);
    }
    return true;
}

namespace {

// Builds the bytes of the flat track.
class FlatTrackWriter {
public:
    explicit FlatTrackWriter(uint32_t division) : division(division) {}

    std::vector<uint8_t> bytes;

    // The track's tempo is 500 ms per quarter note and division is the ticks per quarter note:
    // with 9600, 10 ms become 192 ticks.
    uint64_t TickOf(uint64_t ms) const { return ms * division / 500; }

    // Writes the distance from the last written position. A tick at or before that position gives
    // 0, so time never runs backwards. The cap is the largest value that four variable-length
    // bytes hold, and the position advances by what was really written.
    void Delta(uint64_t tick) {
        uint64_t delta = tick > written ? tick - written : 0;
        if (delta > 0x0FFFFFFF)
            delta = 0x0FFFFFFF;
        written += delta;
        VarLen(uint32_t(delta));
    }
    // The groups of seven bits are collected lowest first and pushed in reverse, with the top bit
    // set on all but the last byte: 200 becomes 0x81 0x48.
    void VarLen(uint32_t value) {
        uint8_t buffer[5];
        int n = 0;
        buffer[n++] = value & 0x7F;
        while (value >>= 7)
            buffer[n++] = uint8_t(0x80 | (value & 0x7F));
        while (n > 0)
            bytes.push_back(buffer[--n]);
    }
    void Put(std::initializer_list<uint8_t> list) { bytes.insert(bytes.end(), list); }
    void PortChange(uint64_t tick, uint8_t port) {
        Delta(tick);
        Put({0xFF, 0x21, 0x01, port});
    }
    uint64_t Position() const { return written; }

private:
    uint32_t division;
    uint64_t written = 0;
};

// Used with map mode 10 only, one entry per channel, as is the program table below.
constexpr uint8_t ZrCm64Msb[16] = {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F,
                                   0x7F, 0x00, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E};
constexpr uint8_t ZrCm64Program[16] = {0,   68,  48, 95, 78, 41, 3,  110,
                                       122, 127, 27, 29, 0,  43, 13, 46};

// Modes 2 to 5 and 6 to 9 yield the same values 1 to 4; they differ in WriteSmf, where the first
// group replaces only a zero in the song's own bank selects and the second replaces any value.
uint8_t MapLsb(int32_t mapMode) {
    static const uint8_t lsb[11] = {0, 0, 1, 2, 3, 4, 1, 2, 3, 4, 1};
    return mapMode >= 0 && mapMode <= 10 ? lsb[mapMode] : 0;
}

}  // namespace

// Also updates the stored timing through SetTiming. With fadeInFile the volumes are scaled and the
// track stops when the fade ends; otherwise extraPass only appends enough unscaled loop passes to
// cover a fade. On failure after the first check, *out is null.
bool ZrMidiData::WriteSmf(IGixFile** out, int32_t mapMode, int32_t fadeMs, int32_t count,
                          bool fadeInFile, bool extraPass) {
    if (!out)
        return false;
    *out = nullptr;
    if (!events || parser.EventCount() == 0)
        return false;
    SetTiming(fadeMs, count);
    uint32_t timeBase = parser.timeBase ? parser.timeBase : 48;
    // Rounds 9600 up to a multiple of the song's time base: 480 stays at 9600, 1000 gives 10000.
    uint32_t division = (9600 + timeBase - 1) / timeBase * timeBase;
    // Bit 15 of the division would make it SMPTE time: the events are in
    // milliseconds, so any division serves.
    if (division > 0x7FFF)
        division = 9600;
    FlatTrackWriter w(division);
    uint32_t cells = parser.EventCount();
    int32_t loopIndex = parser.LoopIndex();
    bool hasLoop = loopIndex >= 0;
    uint8_t portFlags[8];
    parser.GetPortFlags(portFlags);
    int64_t fadeAbs = fadeMs < 0 ? -int64_t(fadeMs) : fadeMs;
    // A loop count below 1 would write no events at all: the song plays once.
    int64_t passesOfLoop = count < 1 ? 1 : count;
    // A loop of zero or negative length is treated as a single pass, which also keeps the
    // divisions below from dividing by zero.
    int64_t loopLen = hasLoop ? int64_t(length) - parser.LoopTime() : 0;
    int64_t passes = 1;
    int64_t fadeStart = -1;
    if (hasLoop && loopLen > 0) {
        if (fadeInFile) {
            // With a length of 60000, a loop of 40000, a count of 2 and a fade of 5000, this gives
            // 3 passes and a fade start of 100000. The third pass covers 100000 to 140000 and so
            // holds the whole fade.
            passes = passesOfLoop + 1 + fadeAbs / loopLen;
            fadeStart = length + (passesOfLoop - 1) * loopLen;
        } else if (extraPass) {
            passes = loopLen < fadeAbs ? passesOfLoop + 1 + fadeAbs / loopLen : passesOfLoop + 1;
        } else {
            passes = passesOfLoop;
        }
    }

    // Where the GS map setup goes: before the first written cell, or after
    // the last reset that precedes the first note on.
    int64_t firstNote = -1;
    int64_t lastReset = -1;
    // The search stops at the first note on, so resets later in the song do not move the setup.
    for (uint32_t i = 0; i < cells && firstNote < 0; ++i) {
        if (events[i].kind == ZrMidiKindNoteOn)
            firstNote = i;
        else if (ZrMidiIsResetKind(events[i].kind))
            lastReset = i;
    }
    // Mode 1 adds its setup only if no reset comes before the first note; modes 2 to 10 add it in
    // either case.
    bool setupPending = mapMode > 0 && mapMode <= 10 && (lastReset < 0 || mapMode >= 2);
    int64_t setupAfter = lastReset;  // -1: at the first written cell

    // The header and the track's tempo.
    w.Put({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, uint8_t(division >> 8), uint8_t(division),
           'M', 'T', 'r', 'k', 0, 0, 0, 0});
    size_t trackStart = w.bytes.size();
    // A tempo of 500000 microseconds per quarter note; TickOf depends on this value.
    w.Put({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});

    uint8_t volume[8][16];
    std::memset(volume, 0xFF, sizeof(volume));  // 0xFF: unset
    uint32_t lastPort = 0;
    double factor = 1.0;
    int64_t lastFadeStep = -1;
    bool stopped = false;
    // The track starts out on port 0, so a song that stays there gets no port events.
    auto portChange = [&](uint64_t tick, uint32_t port) {
        if (port != lastPort) {
            w.PortChange(tick, uint8_t(port));
            lastPort = port;
        }
    };
    auto writeSetup = [&](uint64_t tick) {
        for (uint32_t p = 0; p < 8; ++p) {
            if (!portFlags[p])
                continue;
            portChange(tick, p);
            for (uint8_t ch = 0; ch < 16; ++ch) {
                uint8_t msb = mapMode == 10 ? ZrCm64Msb[ch] : 0;
                uint8_t lsb = mapMode == 10 ? 1 : MapLsb(mapMode);
                uint8_t program = mapMode == 10 ? ZrCm64Program[ch] : 0;
                w.Delta(tick);
                w.Put({uint8_t(0xB0 | ch), 0x00, msb});
                w.Delta(tick);
                w.Put({uint8_t(0xB0 | ch), 0x20, lsb});
                w.Delta(tick);
                w.Put({uint8_t(0xC0 | ch), program});
            }
        }
    };

    for (int64_t pass = 0; pass < passes && !stopped; ++pass) {
        // Later passes start at the loop cell and are shifted by whole loop lengths: a cell at
        // 25000 with a loop of 40000 lands at 65000 in the second pass.
        uint32_t first = pass == 0 ? 0 : uint32_t(loopIndex);
        int64_t shift = pass * loopLen;
        for (uint32_t i = first; i < cells; ++i) {
            const ZrMidiEvent& cell = events[i];
            int64_t t = int64_t(cell.time) + shift;
            if (fadeStart >= 0 && t >= fadeStart) {
                int64_t j = t - fadeStart;
                // With a fade of 0 this stops at once, before the division below could see a zero.
                if (j >= fadeAbs) {
                    stopped = true;
                    break;
                }
                // Halfway through the fade the factor is about 0.707, so a volume of 100 is
                // written as 70.
                factor = std::sqrt(double(fadeAbs - j) / double(fadeAbs));
            }
            uint8_t kind = cell.kind;
            // Kinds below 16 are not written, except that empty cells are kept in a looped song as
            // time marks.
            if (kind < 16 && !(kind == ZrMidiKindNone && hasLoop))
                continue;
            if (cell.port < 8 && portFlags[cell.port] == 0)
                continue;
            // Mode 1 drops the song's own bank selects.
            if (kind == ZrMidiKindBankSelect && mapMode == 1)
                continue;
            uint64_t tick = w.TickOf(uint64_t(t));
            uint32_t slotPort = cell.port < 8 ? cell.port : 0;
            // Known volumes are sent again at the first faded cell and then at least 100 ms apart.
            // Cells drive these steps, so a gap in the song is a gap in the fade. The table keeps
            // unscaled values, otherwise the factor would be applied on top of itself.
            if (fadeStart >= 0 && t >= fadeStart && (lastFadeStep < 0 || t - lastFadeStep >= 100)) {
                lastFadeStep = t;
                for (uint32_t p = 0; p < 8; ++p)
                    for (uint8_t ch = 0; ch < 16; ++ch)
                        if (volume[p][ch] != 0xFF) {
                            portChange(tick, p);
                            uint32_t v = uint32_t(volume[p][ch] * factor);
                            w.Delta(tick);
                            w.Put({uint8_t(0xB0 | ch), 0x07, uint8_t(v > 127 ? 127 : v)});
                        }
            }
            if (setupPending && int64_t(i) > setupAfter) {
                setupPending = false;
                writeSetup(tick);
            }
            // A loop point is written in the first pass only, so that repeated passes do not
            // repeat the mark.
            if (kind == ZrMidiKindLoopPoint && (!hasLoop || pass > 0))
                continue;
            portChange(tick, cell.port);
            if (kind == ZrMidiKindNone) {
                // An empty text event carries the position forward. The end of the track is the
                // last position written, so silence after the last message would otherwise be
                // lost.
                if (tick > w.Position()) {
                    w.Delta(tick);
                    w.Put({0xFF, 0x01, 0x01, 0x00});
                }
                continue;
            }
            if (ZrMidiIsSysExKind(kind)) {
                const uint8_t* b = cell.SysExBytes();
                uint32_t n = cell.SysExLength();
                // Guards the n - 1 below against wrapping around.
                if (n == 0)
                    continue;
                w.Delta(tick);
                w.Put({0xF0});
                w.VarLen(n - 1);
                // The file format puts the length between 0xF0 and the data, so the cell's first
                // byte is left out and 0xF0 is written separately.
                w.bytes.insert(w.bytes.end(), b + 1, b + n);
                continue;
            }
            uint32_t m = cell.payload.shortMsg;
            uint8_t status = m & 0xFF;
            uint8_t d1 = (m >> 8) & 0xFF;
            uint8_t d2 = (m >> 16) & 0xFF;
            uint8_t ch = status & 0x0F;
            if (kind == ZrMidiKindBankSelect && d1 == 32 && mapMode >= 2 && mapMode <= 9) {
                if (mapMode >= 6 || d2 == 0)
                    d2 = MapLsb(mapMode);
            } else if (kind == ZrMidiKindNoteOn) {
                // A channel that plays without having set a volume is taken to be at 100, the
                // usual default, so that the fade reaches it too.
                if (volume[slotPort][ch] == 0xFF)
                    volume[slotPort][ch] = 100;
            } else if (kind == ZrMidiKindVolume) {
                volume[slotPort][ch] = d2;
                uint32_t v = uint32_t(d2 * factor);
                d2 = uint8_t(v > 127 ? 127 : v);
            }
            w.Delta(tick);
            // Matches program change (0xC0) and channel pressure (0xD0), which have one data byte.
            if ((status & 0xE0) == 0xC0)
                w.Put({status, d1});
            else
                w.Put({status, d1, d2});
        }
    }
    // Channels that played a note or set a volume get controller 120, all sound off, so that notes
    // cut by the fade or the last pass do not hang.
    uint64_t endTick = w.Position();
    for (uint32_t p = 0; p < 8; ++p)
        for (uint8_t ch = 0; ch < 16; ++ch)
            if (volume[p][ch] != 0xFF) {
                portChange(endTick, p);
                w.Delta(endTick);
                w.Put({uint8_t(0xB0 | ch), 0x78, 0x00});
            }
    w.Delta(endTick);
    w.Put({0xFF, 0x2F, 0x00});
    // Counts from the tempo event through the end-of-track event, without the eight-byte chunk
    // header, and is stored high byte first.
    uint32_t trackLength = uint32_t(w.bytes.size() - trackStart);
    w.bytes[trackStart - 4] = uint8_t(trackLength >> 24);
    w.bytes[trackStart - 3] = uint8_t(trackLength >> 16);
    w.bytes[trackStart - 2] = uint8_t(trackLength >> 8);
    w.bytes[trackStart - 1] = uint8_t(trackLength);

    // A memory file under a fresh temporary name, so that a plug-in that
    // asks for a real path gets the song extracted into the work folder;
    // it bears the song's own name.
    wchar_t tempName[MAX_PATH];
    ZrMakeTempName(tempName, L".mid", sizeof(tempName));
    ZrGixWriteFile* memory = new ZrGixWriteFile;
    if (!memory->OpenMemory(tempName) ||
        memory->Write(w.bytes.data(), uint32_t(w.bytes.size())) != uint32_t(w.bytes.size())) {
        memory->Release();
        return false;
    }
    // Writing left the position at the end; readers expect the start.
    memory->Seek(0, GixSeekBegin);
    ZrGixCloneableFile* flat = new ZrGixCloneableFile(nullptr, memory, nullptr);
    memory->Release();
    wchar_t name[ZrMidiNameChars] = {};
    if (file && file->GetFileName(name, sizeof(name)) && name[0])
        flat->SetName(name);
    *out = flat;
    return true;
}

// True only for a direct MIDI file that the parser opens and that has no note on. A file that
// cannot be read or parsed counts as not silent.
bool ZrIsSilentMidiFile(IGixFile* file) {
    if (!file)
        return false;
    wchar_t name[ZrMidiNameChars] = {};
    file->GetFileName(name, sizeof(name));
    if (!IsDirectMidi(name))
        return false;
    const void* bytes = nullptr;
    uint64_t size = 0;
    // Declared ahead of the parser so that it outlives it, since the parser may be working on
    // these bytes.
    std::vector<uint8_t> copy;
    if (!file->GetBuffer(&bytes, &size) || !bytes) {
        int64_t whole = file->GetSize();
        if (whole <= 0 || whole > 0x7FFFFFFF)
            return false;
        copy.resize(size_t(whole));
        uint32_t read = file->Read(copy.data(), uint32_t(whole));
        file->Seek(0, 0);
        if (read != uint32_t(whole))
            return false;
        bytes = copy.data();
        size = copy.size();
    }
    if (size > 0xFFFFFFFFull)
        return false;
    ZrMidiParser parser;
    if (!parser.Open(bytes, uint32_t(size), 0))
        return false;
    ZrMidiEvent* list = parser.BuildEvents();
    // A file that opens but yields no event list counts as silent.
    if (!list)
        return true;
    for (uint32_t i = 0; i < parser.EventCount(); ++i)
        if (list[i].kind == ZrMidiKindNoteOn)
            return false;
    return true;
}

// Tries the same base name with each extension in turn, so the order of the list is the order of
// preference: "song.wav" looks for "song.rcp" first. The caller owns the returned object and must
// delete it.
ZrMidiData* ZrFindMidiCompanion(IGixFile* file, IGixFolder* folder) {
    if (!file || !folder)
        return nullptr;
    wchar_t name[ZrMidiNameChars] = {};
    file->GetFileName(name, sizeof(name));
    wchar_t* dot = ZrStrRChr(name, L'.');
    size_t stem = dot ? size_t(dot - name) : wcslen(name);
    static const wchar_t* const extensions[] = {L".rcp", L".r36", L".g36", L".mid", L".rmi"};
    for (const wchar_t* ext : extensions) {
        wchar_t candidate[ZrMidiNameChars];
        // Room for the terminator is included: a stem of 255 characters with ".mid" just fits, 256
        // is skipped.
        if (stem + wcslen(ext) + 1 > ZrMidiNameChars)
            continue;
        std::memcpy(candidate, name, stem * sizeof(wchar_t));
        ZrStrCpy(candidate + stem, ext, int((ZrMidiNameChars - stem) * sizeof(wchar_t)));
        IGixFile* companion = nullptr;
        if (!folder->OpenFile(candidate, &companion) || !companion)
            continue;
        auto* data = new ZrMidiData();
        ZrMidiInfo scratch;
        bool loaded = data->Load(companion, folder, &scratch, 0, 0, 0);
        companion->Release();
        // A companion that opens but does not load is passed over, and the search goes on with the
        // next extension.
        if (loaded)
            return data;
        delete data;
    }
    return nullptr;
}
