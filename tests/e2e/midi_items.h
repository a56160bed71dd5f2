// The play list's entries of a Standard MIDI File: one played by the
// internal sequencer onto MIDI output ports, one played through the player
// plug-in that port A names. The ports are recorded devices on a clock that
// moves only when the sequencer waits, so every message's time is the song
// time it was sent at; the player plug-in keeps the file it was handed,
// which must be the song as one flat Standard MIDI File.
#pragma once

#include <string>

#include "tests/midi/midi_out_recorder.h"

class InstalledTree;
class ZrMediaPlayer;

// The player plug-in that port A names: a copy of the test player for
// ".mid" that keeps what it is handed and logs its calls.
void AddMidiItemPlugins(InstalledTree* tree);

// Records the MIDI output ports for its lifetime, which must enclose the
// controller's (the kept sequencer holds the ports until it unloads).
class MidiEntries {
public:
    explicit MidiEntries(const InstalledTree& tree);
    MidiEntries(const MidiEntries&) = delete;
    MidiEntries& operator=(const MidiEntries&) = delete;

    // The MIDI output settings the user picks before each entry: ports A
    // and B on the two recorded devices for the sequencer, or port A naming
    // the player plug-in.
    static void ChooseSequencer(ZrMediaPlayer* controller);
    static void ChoosePortAPlugin(ZrMediaPlayer* controller);

    // Each gives the text of its summary (events expected and got, the
    // largest time difference) and sets *right. two-ports.mid must have
    // played once each way.
    std::string CheckSequencer(bool* right);
    std::string CheckPortAPlugin(bool* right);

private:
    MidiOutRecorder recorder;
    std::wstring kept;
    std::wstring log;
};
