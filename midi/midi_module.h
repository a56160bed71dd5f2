// Which sound module a MIDI song was written for.
#pragma once

#include <cstdint>

#include "midi/midi_event.h"

class ZrMidiInfo;

enum ZrMidiModule : int32_t {
    ZrMidiModuleGs = 65,
    ZrMidiModuleKorg = 66,
    ZrMidiModuleXg = 67,
    ZrMidiModuleGm = 253,
    ZrMidiModuleUnknown = 254,  // a module the song names but that is not recognised
    ZrMidiModuleNone = 255,
    ZrMidiModuleMu80 = 256,
    ZrMidiModuleMu90 = 257,
    ZrMidiModuleMu100 = 258,
    ZrMidiModuleMu128 = 259,
    ZrMidiModuleMu500 = 260,
    ZrMidiModuleMu1000 = 261,
    ZrMidiModuleMu2000 = 262,
    ZrMidiModuleSc88 = 512,
    ZrMidiModuleSc88Pro = 513,
    ZrMidiModuleSc8850 = 514,
    ZrMidiModuleGm2 = 768,
};

inline bool ZrMidiIsGsModule(int32_t code) {
    return code == 65 || (code >= 512 && code <= 514);
}
inline bool ZrMidiIsXgModule(int32_t code) {
    return code == 67 || (code >= 256 && code <= 262);
}

// The "MIDIModule" text of a module code ("????" for codes it does not know).
const wchar_t* ZrMidiModuleText(int32_t code);

// Makes the tone tables available to the detection (once per process).
void ZrMidiToneTablesInit();

// Detects the module of a song's cells; also fills info's port flags.
int32_t ZrMidiDetectModule(const ZrMidiEvent* cells, uint32_t count, ZrMidiInfo* info);
// The module a title or memo names; 255 for a null or empty text.
int32_t ZrMidiModuleFromName(const wchar_t* text);
// The first occurrence of word in text; with wholeWord only one bounded by
// separators (or the ends of the text). Null when there is none.
const wchar_t* ZrFindWord(const wchar_t* text, const wchar_t* word, bool wholeWord);
