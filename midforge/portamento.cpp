/*
 * Turns a pair of pitches into one key-on plus a bend slide. The block reader decodes its bytes
 * and hands them to startPortamentoNote, which leaves the slide in the track's fields and ends by
 * keying the note. Slide offset and step are kept in 1/65536 of a bend unit.
 */
#include "midforge/portamento.h"

#include "midforge/smf_writer.h"
#include "midforge/track_notes.h"

namespace {

// One byte below 0x80, else ((first - 0x80) x 256 + second), 0 meaning 32768.
uint16_t readNumber(const ZmdSource& src, uint32_t& pos) {
    uint8_t first = src.byte(pos++);
    if (first < 0x80)
        return first;
    uint16_t value = static_cast<uint16_t>((first - 0x80) * 256 + src.byte(pos++));
    return value == 0 ? 0x8000 : value;
}

int32_t limitBend(int32_t value) {
    return value < -8192 ? -8192 : value > 8191 ? 8191 : value;
}

}  // namespace

void readPortamentoNote(Conversion& conv, TrackWork& track, uint32_t tick, int mode) {
    const ZmdSource& src = conv.source;
    uint32_t p = track.readPos;
    uint8_t start = src.byte(p++);
    uint8_t target = src.byte(p++);
    track.slideDelay = (start & 0x80) ? readNumber(src, p) : 0;
    if (target & 0x80) {
        track.slideLength = readNumber(src, p);
        // Remembered as read, so that a 0 is worked out again from each later note's own step and
        // delay.
        track.lastSlideLength = track.slideLength;
    } else {
        track.slideLength = track.lastSlideLength;
    }
    uint16_t step = readNumber(src, p);
    int16_t gate = static_cast<int16_t>(readNumber(src, p));
    uint8_t velocity = src.byte(p++);
    track.readPos = p;
    startPortamentoNote(conv, track, tick, mode, step, gate, velocity, start & 0x7F, target & 0x7F);
}

void startPortamentoNote(Conversion& conv, TrackWork& track, uint32_t tick, int mode, uint16_t step,
                         int16_t gate, uint8_t velocity, uint8_t startNote, uint8_t targetNote) {
    bool tiePending = false;
    for (int i = 0; i < 16; ++i)
        if (track.slotGate[i] == kGateTie)
            tiePending = true;

    // Must run before slideOffset is cleared below. With bendRange 2 a semitone is 4096 units: an
    // offset of 4095 is raised to 4096 and moves the start by one note, where plain division would
    // give 0.
    if (mode == 2) {
        int32_t o = track.slideOffset >> 16;
        int32_t rounded = o > 0 ? o + 1 : o - 1;
        int32_t r = track.bendRange != 0 ? limitBend(8192 / track.bendRange) : 8191;
        // A start outside the MIDI range is held at its edge (before it is
        // narrowed to a note number, so that one above 127 stays high).
        int32_t corrected = startNote + rounded / r;
        startNote = static_cast<uint8_t>(corrected < 0 ? 0 : corrected > 127 ? 127 : corrected);
    }
    track.slideOffset = 0;
    track.autoBendFlags = 0;
    track.slideRun = static_cast<int16_t>(track.slideLength) >= 0 ? 1 : -1;
    if (track.slideLength == 0)
        track.slideLength = static_cast<uint16_t>(step - track.slideDelay);

    // Start 60, target 64 and bendRange 12 give d = 132 and a distance of 32768 / 12 = 2730.
    int32_t d = targetNote - startNote + 128;
    d = d < 0 ? 0 : d > 255 ? 255 : d;
    int32_t distance;
    if (track.bendRange != 0)
        distance = limitBend(((d * 8192) - 0x100000) / track.bendRange);
    else
        distance = d > 128 ? 8191 : d < 128 ? -8192 : 0;
    // The second term of the step makes up for truncation: 2730 over a length of 50 sums to just
    // above 2730, not to 2729.
    int32_t length = static_cast<int16_t>(track.slideLength);
    // A slide of no length has no step (the division is undefined).
    track.slideStep = length != 0 ? (distance * 65536) / length + 32768 / length : 0;

    // While a tie is pending the track keeps its slide mode, and a positive one replaces the mode
    // asked for.
    if (!tiePending)
        track.slideMode = static_cast<int8_t>(mode);
    else if (track.slideMode > 0)
        mode = track.slideMode;

    uint8_t note = startNote;
    if (mode == 0) {
        // The target note is keyed, bent back by the whole distance; the bend goes first so that
        // the note does not begin unbent.
        track.slideOffset = -distance * 65536;
        putPitchBend(conv, track, tick, track.bend);
        note = targetNote;
    }
    keyOnNote(conv, track, tick, note, step, gate, velocity);
}
