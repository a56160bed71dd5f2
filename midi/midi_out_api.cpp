#include "midi/midi_out_api.h"

ZrMidiOutApi ZrMidiOutCalls = {
    midiOutGetNumDevs, midiOutGetDevCapsW,     midiOutOpen,
    midiOutClose,      midiOutShortMsg,        midiOutPrepareHeader,
    midiOutLongMsg,    midiOutUnprepareHeader, midiOutReset,
};

ZrSeqClockApi ZrSeqClock = {timeGetTime, Sleep};

ZrWaveCueApi ZrWaveCues = {PlaySoundW};
