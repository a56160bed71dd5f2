// The end-to-end item of a Standard MIDI File played by the internal
// sequencer onto MIDI output ports (recorded devices on a clock that moves
// only when the sequencer waits, so every message's time is the song time it
// was sent at).
#pragma once

#include <string>

// Plays the fixture two-ports.mid on the sequencer and prints one line;
// false when wrong.
bool RunMidiItems(const std::wstring& fixtures);
