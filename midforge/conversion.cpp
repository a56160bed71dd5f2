/*
 * Turns a ZMD image into a Standard MIDI File image. `convertZmd` checks the identification, reads
 * the header and keeps its working state in one `Conversion` record. The common area becomes chunk
 * 0 first, because that yields the tick at which the tracks start; then the track table is
 * decoded, `makeMTrk` interprets the tracks and `makeSMF` joins the chunks behind the file header.
 * The working buffers are released once the image exists, and `smf1to0` may then replace that
 * finished image.
 */
#include "midforge/conversion.h"

#include <stdlib.h>
#include <string.h>

#include "midforge/conductor_track.h"
#include "midforge/messages.h"
#include "midforge/section_markers.h"
#include "midforge/smf_merge.h"
#include "midforge/smf_writer.h"
#include "midforge/switch_table.h"
#include "midforge/track_loop.h"
#include "midforge/tracked_memory.h"

namespace {

// Target of a relative position field: 0 means absent.
bool relativeTarget(const ZmdSource& src, uint32_t fieldPos, uint32_t& target) {
    uint32_t v = src.dword(fieldPos);
    if (v == 0)
        return false;
    // The offset counts from the byte after the 4-byte field: a field at 8 that holds 72 points to
    // 84. When the field is 0, `target` keeps its old content, so callers must go by the returned
    // flag.
    target = fieldPos + 4 + v;
    src.require(target, 1);
    return true;
}

// Tests the letters first, then for an older major version, and last the lead byte and a version
// above 3, so the message names the clearest reason. The size test comes before all of them
// because byte 7 is read.
void checkIdentification(const ZmdSource& src, const char* name) {
    static const uint8_t kLetters[6] = {'Z', 'm', 'u', 'S', 'i', 'C'};
    if (src.size < 8 || memcmp(src.data + 1, kLetters, 6) != 0)
        fatal(2, MSG_NOT_ZMD, name);
    // The high half of this byte is the major version: 0x21 is reported as 2, and 0x30 to 0x3F
    // pass.
    uint8_t version = src.data[7];
    if (version < 0x30)
        fatal(3, MSG_OLD_VERSION, name, version >> 4);
    if (src.data[0] != 0x1A || (version >> 4) != 3)
        fatal(3, MSG_NOT_V3, name);
}

const uint32_t kInitialTrackCapacity = 1024;
const uint16_t kDefaultTimebase = 192;

}  // namespace

// Asks for the whole 80-byte header before reading fixed fields. The two positions mean something
// just when their `has` flags are set.
void readZmdHeader(const ZmdSource& src, ZmdHeader& header, SongState& song) {
    src.require(0, 80);
    header.hasCommon = relativeTarget(src, 8, header.commonPos);
    header.hasTrackTable = relativeTarget(src, 12, header.trackTablePos);
    song.timeSignature = src.word(48);
    header.keySignature = src.word(52);
    song.timebase = src.word(54);
    song.tempo = src.word(56);
}

uint8_t* convertZmd(uint8_t* source, uint32_t sourceSize, const char* sourceName,
                    uint32_t& imageSize) {
    const char* name = sourceName ? sourceName : "";
    setSourceNameForMessages(name);
    Conversion& conv = *static_cast<Conversion*>(mmCalloc(sizeof(Conversion), "conversion"));
    conv.source.data = source;
    conv.source.size = sourceSize;
    const ZmdSource& src = conv.source;
    // Runs before the test for a missing name, so a file that is not ZMD is reported as such even
    // with an empty name.
    checkIdentification(src, name);
    if (!sourceName)
        fatal(1, "Error: source file is not specified.\n");

    // -U rounds every tempo value, the header's and the common area's too.
    roundTempo = switchValue('u') != -1;
    SongState& song = conv.song;
    song.tempo = 0xFFFF;
    song.fadeLevel = 0x800000;
    song.endOnFade = 128;
    readZmdHeader(src, conv.header, song);
    // A song without a timebase (a voice bank) counts in the driver's default.
    if (song.timebase == 0)
        song.timebase = kDefaultTimebase;

    conv.waves = static_cast<WaveRegistry*>(mmCalloc(sizeof(WaveRegistry), "wave registry"));
    clearWaveRegistry(*conv.waves);

    // A song without a track table (a voice bank) has no tracks.
    uint16_t trackCount = 0;
    // The table stores its count less one: a stored 0 means one track.
    if (conv.header.hasTrackTable)
        trackCount = static_cast<uint16_t>(src.word(conv.header.trackTablePos) + 1);
    conv.trackCount = trackCount;
    // Index 0 belongs to the conductor and the tracks use 1 to `trackCount`, hence one element
    // more than there are tracks.
    conv.chunks = static_cast<TrackBuffer*>(
        mmCalloc(sizeof(TrackBuffer) * (trackCount + 1u), "MTrk convertZmd"));
    conv.twall =
        static_cast<TrackWork*>(mmCalloc(sizeof(TrackWork) * (trackCount + 1u), "twall makeMTrk"));
    conv.ti =
        static_cast<TrackInfo*>(mmCalloc(sizeof(TrackInfo) * (trackCount + 1u), "ti convertZmd"));
    conv.tx =
        static_cast<TrackExtra*>(mmCalloc(sizeof(TrackExtra) * (trackCount + 1u), "tx convertZmd"));
    conv.chunks[0].allocate(16384, "MTrk_ makeCmn");
    conv.markerCapacity = 100;
    conv.markers =
        static_cast<SectionMarker*>(mmCalloc(sizeof(SectionMarker) * conv.markerCapacity, "debug"));
    conv.conductorEventCapacity = 64;
    conv.conductorEvents = static_cast<ConductorEvent*>(
        mmMalloc(sizeof(ConductorEvent) * conv.conductorEventCapacity, "conductor events"));

    // Needs the cleared registry and the buffer of chunk 0, and comes before the tracks because
    // user waveforms are looked up in the registry.
    conv.startTick = makeCmn(conv);

    uint32_t unused = 0;
    for (uint32_t i = 1; i <= trackCount; ++i) {
        // Entries of 16 bytes follow the 2-byte count: track 3 starts 34 bytes into the table.
        uint32_t entry = conv.header.trackTablePos + 2 + (i - 1) * 16;
        src.require(entry, 16);
        TrackInfo& info = conv.ti[i];
        info.status = src.byte(entry);
        info.keyOffMode = src.byte(entry + 1);
        info.tickDivider = src.byte(entry + 2);
        info.assign = src.word(entry + 4);
        info.channel = src.word(entry + 6);
        if (!relativeTarget(src, entry + 8, info.dataPos))
            brokenZmd(entry + 8);
        uint32_t extra;
        info.hasExtra = relativeTarget(src, entry + 12, extra);
        if (info.hasExtra) {
            src.require(extra, 16);
            for (int k = 0; k < 3; ++k)
                conv.tx[i].values[k] = src.dword(extra + 4 * k);
            conv.tx[i].commentPos = extra + 12;
        }
        if (info.assign == kAssignUnused)
            ++unused;
        // The default port must become a real one first, so that the next test folds its channel
        // in too. The second port with channel 2 gives flat channel 18.
        if (info.assign == kAssignDefaultPort)
            info.assign = static_cast<uint16_t>(kAssignMidiPortA + conv.defaultMidiPort);
        if (info.assign >= kAssignMidiPortA && info.assign <= kAssignMidiPortA + 3)
            info.channel =
                static_cast<uint16_t>((info.assign - kAssignMidiPortA) * 16 + info.channel);
        // Looks up the flat channel, so the port must be folded in by now. A table entry of 0
        // overwrites the first byte of the track's data in the caller's buffer.
        if (channelTable[info.channel & 0xFF] == 0)
            conv.source.data[info.dataPos] = 0xFF;
        conv.chunks[i].allocate(kInitialTrackCapacity, "MTrkStart makeMTrk");
    }

    // The header counts the chunks in 16 bits, the conductor's among them.
    uint32_t usedTracks = trackCount - unused;
    if (usedTracks + 1 > 0xFFFF)
        fatal(2,
              "Error: the song has %u tracks; a Standard MIDI File holds at most 65534 besides "
              "the conductor track.\n",
              usedTracks);

    makeMTrk(conv);
    if (conv.markerCount > 0)
        alignMarkers(conv);

    uint32_t tracksInFile = usedTracks + 1;
    // The timebase counts ticks per whole note and the file wants ticks per quarter: 192 gives 48.
    uint16_t division = static_cast<uint16_t>(song.timebase / 4);
    const uint8_t header[14] = {'M',
                                'T',
                                'h',
                                'd',
                                0,
                                0,
                                0,
                                6,
                                0,
                                1,
                                static_cast<uint8_t>(tracksInFile >> 8),
                                static_cast<uint8_t>(tracksInFile),
                                static_cast<uint8_t>(division >> 8),
                                static_cast<uint8_t>(division)};
    uint32_t size = 0;
    uint8_t* image = makeSMF(header, conv, size);

    // Freed after the image is built. The wave comments go before the registry whose slots point
    // to them, and `conv` goes last because it holds the other pointers.
    for (uint32_t i = 0; i <= trackCount; ++i)
        mmFree(conv.chunks[i].data, "MTrk");
    for (uint32_t w = 0; w < conv.waves->count; ++w)
        mmFree(conv.waves->slots[w].comment, "w_comment");
    mmFree(conv.markers, "debug");
    mmFree(conv.conductorEvents, "conductor events");
    mmFree(conv.tx, "tx");
    mmFree(conv.ti, "ti");
    mmFree(conv.twall, "twall");
    mmFree(conv.chunks, "MTrk");
    mmFree(conv.waves, "wave registry");
    mmFree(&conv, "conversion");

    if (switchValue('z') == 0)
        image = smf1to0(image, size);
    imageSize = size;
    return image;
}
