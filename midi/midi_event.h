// One cell of a MIDI song's event list and the classifiers that give a
// message its kind.
#pragma once
#include <windows.h>
#include <mmsystem.h>

#include <cstdint>

class ZrTimedText;

enum ZrMidiKind : uint8_t {
    ZrMidiKindEmpty = 0,
    ZrMidiKindNone = 2,  // nothing to send
    ZrMidiKindText = 3,
    ZrMidiKindTimedText = 4,
    ZrMidiKindWaveCue = 5,
    ZrMidiKindChannel = 16,
    ZrMidiKindNoteOn = 17,
    ZrMidiKindNoteOff = 18,
    ZrMidiKindVolume = 19,
    ZrMidiKindExpression = 20,
    ZrMidiKindProgram = 21,
    ZrMidiKindBankSelect = 22,
    ZrMidiKindLoopPoint = 23,
    ZrMidiKindSysEx = 32,
    ZrMidiKindGsParameter = 33,
    ZrMidiKindUniversalMasterVolume = 34,
    ZrMidiKindGsMasterVolume = 35,
    ZrMidiKindXgMasterVolume = 36,
    ZrMidiKindScDisplayText = 37,
    ZrMidiKindXgDisplayLetters = 38,
    ZrMidiKindScDisplayBitmap = 39,
    ZrMidiKindXgDisplayBitmap = 40,
    ZrMidiKindGsPatchName = 41,
    ZrMidiKindGmSystemOn = 64,
    ZrMidiKindGm2SystemOn = 65,
    ZrMidiKindGsReset = 66,
    ZrMidiKindGsModeSet1 = 67,
    ZrMidiKindGsModeSet2 = 68,
    ZrMidiKindXgSystemOn = 69,
};

inline bool ZrMidiIsChannelKind(uint8_t kind) {
    return kind >= 16 && kind < 32;
}
inline bool ZrMidiIsSysExKind(uint8_t kind) {
    return kind >= 32;
}
inline bool ZrMidiIsResetKind(uint8_t kind) {
    return kind >= 64;
}

#pragma pack(push, 1)
// 14 bytes, packed: other parts of the program walk arrays of these.
struct ZrMidiEvent {
    uint32_t time;  // ms from the song's start; 0xFFFFFFFF in the terminating cell
    union {
        uint32_t shortMsg;  // status in bits 0..7, data bytes above
        wchar_t* text;      // kinds 3 and 5
        ZrTimedText* line;  // kind 4
        MIDIHDR* sysEx;     // kinds 32 and above: header followed by the bytes
        uint64_t raw;
    } payload;
    uint8_t port;  // 0..7 = A..H
    uint8_t kind;

    void FreePayload();
    void Clear();
    void Discard();
    void SetShortMsg(uint32_t message);
    void SetSysEx(const uint8_t* bytes, uint32_t length, bool prefixF0);
    void SetText(const uint8_t* bytes, uint32_t length, bool utf8);
    void SetWaveCue(const uint8_t* bytes, uint32_t length, bool utf8);
    void SetTimedText(ZrTimedText* line);

    const uint8_t* SysExBytes() const {
        return reinterpret_cast<const uint8_t*>(payload.sysEx->lpData);
    }
    uint32_t SysExLength() const { return payload.sysEx->dwBufferLength; }
};
#pragma pack(pop)
static_assert(sizeof(ZrMidiEvent) == 14, "the event cell is 14 bytes");

uint8_t ZrMidiClassifyShortMsg(uint32_t message);
uint8_t ZrMidiClassifySysEx(const uint8_t* bytes, uint32_t length);

// A new UTF-16 string (free with free()); from UTF-8 when utf8 is set, else
// from the ANSI code page.
wchar_t* ZrMidiTextToWide(const uint8_t* bytes, uint32_t length, bool utf8);
// A song text (title, copyright) as the information shows it: converted as
// above, tabs and line breaks as blanks, no blanks at either end.
wchar_t* ZrMidiSongTextToWide(const uint8_t* bytes, uint32_t length, bool utf8);

// Standard MIDI File variable-length number of at most 4 bytes: the bytes
// used (1..4), or 0 when the fourth byte still has its top bit set.
uint32_t ZrMidiReadVarLen(const uint8_t* bytes, uint32_t* value);
// The same reading no more than available bytes: 0 when more are needed.
uint32_t ZrMidiReadVarLenBounded(const uint8_t* bytes, uint32_t* value, uint32_t available);

// An event array: one block holding its cell count and count + 1 cells. The
// cells start zeroed.
ZrMidiEvent* ZrMidiAllocEvents(uint32_t cells);
// Frees every cell's payload, last cell first, then the block; null is allowed.
void ZrMidiFreeEvents(ZrMidiEvent* events);
