/*
 * Sets, frees and classifies the cells of a MIDI event list. The kind of a cell decides which
 * payload member is valid and how FreePayload releases it, so the two must change together. The
 * setters release the old payload first, store the new one and set the matching kind, or
 * ZrMidiKindNone when memory or conversion fails. The cells sit in one block from
 * ZrMidiAllocEvents, and ZrMidiFreeEvents gives back the payloads along with it.
 */
#include "midi/midi_event.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/text/text_encoding.h"
#include "base/text/zr_string.h"
#include "media/timed_text.h"

// Leaves kind and pointer as they were, so the caller must overwrite both at once; a second call
// on the same cell would free the memory twice.
void ZrMidiEvent::FreePayload() {
    switch (kind) {
    case ZrMidiKindText:
    case ZrMidiKindWaveCue: std::free(payload.text); break;
    case ZrMidiKindTimedText:
        if (payload.line) {
            payload.line->Free();
            delete payload.line;
        }
        break;
    default:
        // Header and bytes are one allocation, so one free releases both. Kinds 16 to 31 hold
        // their message in the cell itself and own nothing.
        if (kind >= ZrMidiKindSysEx)
            std::free(payload.sysEx);
        break;
    }
}

void ZrMidiEvent::Clear() {
    FreePayload();
    // Time and port go to zero as well, unlike in Discard, which keeps the cell's place in the
    // song.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

void ZrMidiEvent::Discard() {
    FreePayload();
    payload.raw = 0;
    kind = ZrMidiKindNone;
}

void ZrMidiEvent::SetShortMsg(uint32_t message) {
    FreePayload();
    // Writing raw rather than shortMsg also clears the upper half of the eight payload bytes.
    payload.raw = message;
    kind = ZrMidiClassifyShortMsg(message);
}

// Copies bytes into a new allocation. The old payload is freed before that, so bytes must not
// point into this same cell.
void ZrMidiEvent::SetSysEx(const uint8_t* bytes, uint32_t length, bool prefixF0) {
    FreePayload();
    payload.raw = 0;
    // A Standard MIDI File stores an F0 event without its first byte, and prefixF0 puts it back:
    // 10 stored bytes give a total of 11, the length the GS reset test expects.
    uint32_t total = length + (prefixF0 ? 1 : 0);
    auto* header = static_cast<MIDIHDR*>(std::calloc(1, sizeof(MIDIHDR) + total));
    if (!header) {
        kind = ZrMidiKindNone;
        return;
    }
    auto* data = reinterpret_cast<uint8_t*>(header + 1);
    if (prefixF0)
        data[0] = 0xF0;
    if (length)
        std::memcpy(data + (prefixF0 ? 1 : 0), bytes, length);
    header->lpData = reinterpret_cast<LPSTR>(data);
    header->dwBufferLength = total;
    payload.sysEx = header;
    // Roland and Yamaha messages are classified as if sent to device 10; the
    // stored bytes keep their own device number.
    if (total > 3 && (data[1] == 0x41 || data[1] == 0x43)) {
        // Some patterns in ZrMidiClassifySysEx demand 0x10 as the device. A GS reset sent to
        // device 0x11 would otherwise end as plain ZrMidiKindSysEx.
        uint8_t saved = data[2];
        data[2] = 0x10;
        kind = ZrMidiClassifySysEx(data, total);
        data[2] = saved;
    } else {
        kind = ZrMidiClassifySysEx(data, total);
    }
}

void ZrMidiEvent::SetText(const uint8_t* bytes, uint32_t length, bool utf8) {
    FreePayload();
    payload.raw = 0;
    payload.text = ZrMidiTextToWide(bytes, length, utf8);
    kind = payload.text ? ZrMidiKindText : ZrMidiKindNone;
}

void ZrMidiEvent::SetWaveCue(const uint8_t* bytes, uint32_t length, bool utf8) {
    SetText(bytes, length, utf8);
    // After a failed conversion the payload is null and the kind is already ZrMidiKindNone, so
    // there is nothing to trim.
    if (kind != ZrMidiKindText)
        return;
    wchar_t* text = payload.text;
    size_t start = 0;
    size_t end = wcslen(text);
    while (start < end && text[start] == L' ')
        ++start;
    while (end > start && text[end - 1] == L' ')
        --end;
    // The ranges can overlap, hence memmove. Trimming in place keeps the pointer that free needs.
    // For two blanks, "a.wav" and one blank, start is 2, end is 7 and five characters move.
    std::memmove(text, text + start, (end - start) * sizeof(wchar_t));
    text[end - start] = 0;
    kind = ZrMidiKindWaveCue;
}

// Takes ownership: FreePayload later calls Free on the line and deletes it, so it must come from
// new. Null is accepted.
void ZrMidiEvent::SetTimedText(ZrTimedText* newLine) {
    FreePayload();
    payload.raw = 0;
    payload.line = newLine;
    kind = ZrMidiKindTimedText;
}

uint8_t ZrMidiClassifyShortMsg(uint32_t message) {
    // Bits 15 and 23 are the top bits of the two data bytes, which must be clear in a valid
    // message.
    if (message == 0 || (message & 0x8000) || (message & 0x800000))
        return ZrMidiKindNone;
    uint8_t status = message & 0xFF;
    uint8_t data1 = (message >> 8) & 0x7F;
    uint8_t data2 = (message >> 16) & 0x7F;
    switch (status >> 4) {
    case 0x8: return ZrMidiKindNoteOff;
    // A note on with velocity 0 means note off: 0x00403C90 is a note on, 0x00003C90 a note off.
    case 0x9: return data2 ? ZrMidiKindNoteOn : ZrMidiKindNoteOff;
    case 0xB:
        switch (data1) {
        case 7: return ZrMidiKindVolume;
        case 11: return ZrMidiKindExpression;
        case 0:
        case 32: return ZrMidiKindBankSelect;
        case 111: return ZrMidiKindLoopPoint;
        default: return ZrMidiKindChannel;
        }
    case 0xC: return ZrMidiKindProgram;
    default: return ZrMidiKindChannel;
    }
}

namespace {

// Compares the message's first bytes with a pattern in which -1 stands for
// the device byte (any value).
bool Matches(const uint8_t* bytes, uint32_t length, std::initializer_list<int> pattern) {
    // Only the leading bytes are compared, so a longer message passes too. Callers that need an
    // exact length test it themselves.
    if (length < pattern.size())
        return false;
    uint32_t i = 0;
    for (int value : pattern) {
        if (value >= 0 && bytes[i] != value)
            return false;
        ++i;
    }
    return true;
}

constexpr int D = -1;  // the device byte

}  // namespace

// Checks length and leading bytes, and falls back to ZrMidiKindSysEx when no pattern fits. The
// bytes should have the device number already set to 0x10, as SetSysEx does for Roland and Yamaha
// messages.
uint8_t ZrMidiClassifySysEx(const uint8_t* b, uint32_t n) {
    if (!b)
        return ZrMidiKindNone;
    if (n >= 8 && Matches(b, n, {0xF0, 0x41, D, 0x45, 0x12, 0x10, 0x00, 0x00}))
        return ZrMidiKindScDisplayText;
    if (n >= 7) {
        if (Matches(b, n, {0xF0, 0x43, D, 0x4C, 0x06, 0x00, 0x00}))
            return ZrMidiKindXgDisplayLetters;
        if (Matches(b, n, {0xF0, 0x41, D, 0x45, 0x12, 0x10, 0x01}))
            return ZrMidiKindScDisplayBitmap;
    }
    if (n >= 6) {
        if (Matches(b, n, {0xF0, 0x43, D, 0x4C, 0x07, 0x00}))
            return ZrMidiKindXgDisplayBitmap;
        // The reset patterns run up to the closing F7, so a message that is cut short or differs
        // in one byte does not count as a reset.
        if (n == 11 &&
            Matches(b, n, {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}))
            return ZrMidiKindGsReset;
        if (n == 6 && Matches(b, n, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}))
            return ZrMidiKindGmSystemOn;
        if (n == 6 && Matches(b, n, {0xF0, 0x7E, 0x7F, 0x09, 0x03, 0xF7}))
            return ZrMidiKindGm2SystemOn;
        if (n == 11 &&
            Matches(b, n, {0xF0, 0x41, 0x10, 0x42, 0x12, 0x00, 0x00, 0x7F, 0x00, 0x01, 0xF7}))
            return ZrMidiKindGsModeSet1;
        if (n == 11 &&
            Matches(b, n, {0xF0, 0x41, 0x10, 0x42, 0x12, 0x00, 0x00, 0x7F, 0x01, 0x00, 0xF7}))
            return ZrMidiKindGsModeSet2;
    }
    // The pattern covers five of the eight bytes; the two volume bytes and the closing F7 may hold
    // anything.
    if (n == 8 && Matches(b, n, {0xF0, 0x7F, 0x7F, 0x04, 0x01}))
        return ZrMidiKindUniversalMasterVolume;
    if (n == 11 && Matches(b, n, {0xF0, 0x41, D, 0x42, 0x12, 0x40, 0x00, 0x04}))
        return ZrMidiKindGsMasterVolume;
    if (n == 9) {
        if (Matches(b, n, {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}))
            return ZrMidiKindXgSystemOn;
        if (Matches(b, n, {0xF0, 0x43, D, 0x4C, 0x00, 0x00, 0x04}))
            return ZrMidiKindXgMasterVolume;
    }
    if (n >= 7 && Matches(b, n, {0xF0, 0x41, D, 0x42, 0x12, 0x00, 0x01}))
        return ZrMidiKindGsParameter;
    if (n >= 8 && Matches(b, n, {0xF0, 0x41, D, 0x42, 0x12, 0x40, 0x01, 0x00}))
        return ZrMidiKindGsPatchName;
    return ZrMidiKindSysEx;
}

wchar_t* ZrMidiTextToWide(const uint8_t* bytes, uint32_t length, bool utf8) {
    wchar_t* text = nullptr;
    const char* source =
        reinterpret_cast<const char*>(bytes ? bytes : reinterpret_cast<const uint8_t*>(""));
    int count = bytes ? int(length) : 0;
    if (utf8)
        ZrUtf8ToWideAlloc(source, &text, count);
    else
        ZrAnsiToWideAlloc(source, &text, count);
    return text;
}

wchar_t* ZrMidiSongTextToWide(const uint8_t* bytes, uint32_t length, bool utf8) {
    wchar_t* converted = ZrMidiTextToWide(bytes, length, utf8);
    if (!converted)
        return nullptr;
    // Runs before the trimming so that tabs and line breaks at either end are removed as blanks
    // too.
    for (wchar_t* p = converted; *p; ++p)
        if (*p == L'\t' || *p == L'\r' || *p == L'\n')
            *p = L' ';
    size_t first = 0;
    size_t end = wcslen(converted);
    while (first < end && converted[first] == L' ')
        ++first;
    while (end > first && converted[end - 1] == L' ')
        --end;
    std::memmove(converted, converted + first, (end - first) * sizeof(wchar_t));
    converted[end - first] = 0;
    return converted;
}

uint32_t ZrMidiReadVarLen(const uint8_t* bytes, uint32_t* value) {
    // No end is known here, so the caller must guarantee four readable bytes or a number that ends
    // sooner.
    return ZrMidiReadVarLenBounded(bytes, value, 4);
}

uint32_t ZrMidiReadVarLenBounded(const uint8_t* bytes, uint32_t* value, uint32_t available) {
    if (available == 0)
        return 0;
    uint32_t result = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        if (i >= available)
            return 0;
        // Each byte adds seven bits, highest first: 0x81 0x48 gives 1 * 128 + 72 = 200 with 2
        // bytes used. When the bytes run out, value is left untouched, so callers must look at the
        // returned count first.
        result = (result << 7) | (bytes[i] & 0x7F);
        if (!(bytes[i] & 0x80)) {
            *value = result;
            return i + 1;
        }
    }
    *value = 0;
    return 0;
}

namespace {

// Sits directly in front of the first cell, where ZrMidiFreeEvents finds the count again.
struct EventBlock {
    uint32_t cells;
    uint8_t pad[4];
};

}  // namespace

ZrMidiEvent* ZrMidiAllocEvents(uint32_t count) {
    // Adds the terminating cell in 64 bits, so that a count of 0xFFFFFFFF cannot wrap to 0 and
    // pass the size check.
    uint64_t cells = uint64_t(count) + 1;
    uint64_t bytes = sizeof(EventBlock) + cells * sizeof(ZrMidiEvent);
    if (bytes > 0x7FFFFFFF)
        return nullptr;
    // Zeroed cells have ZrMidiKindEmpty, which owns nothing, so a partly filled array can be freed
    // at any time.
    auto* block = static_cast<EventBlock*>(std::calloc(1, size_t(bytes)));
    if (!block)
        return nullptr;
    block->cells = uint32_t(cells);
    return reinterpret_cast<ZrMidiEvent*>(block + 1);
}

void ZrMidiFreeEvents(ZrMidiEvent* events) {
    if (!events)
        return;
    // Only a pointer that came from ZrMidiAllocEvents has this header before it.
    auto* block = reinterpret_cast<EventBlock*>(events) - 1;
    for (uint32_t i = block->cells; i-- > 0;)
        events[i].FreePayload();
    std::free(block);
}
