#include "midi/midi_info.h"

#include <cstring>

// The base keeps only the address of the scratch area until it stores a text.
ZrMidiInfo::ZrMidiInfo() : ZrMediaInfo(scratch, sizeof(scratch)) {
    ResetMidiFields();
}

ZrMidiInfo::~ZrMidiInfo() = default;

void ZrMidiInfo::ResetMidiFields() {
    timeBase = 0;
    length = 0;
    endTime = 0;
    loopTime = -1;
    trackCount = 0;
    format = 255;
    macBinary = damaged = hasLyrics = xf = 0;
    std::memset(portFlags, 0, sizeof(portFlags));
    portFlags[0] = 1;
    std::memset(&moduleInfo, 0, sizeof(moduleInfo));
    moduleInfo.module = 255;
}

void ZrMidiInfo::Clear() {
    ResetMidiFields();
    ZrMediaInfo::Clear();
}
