// Random operations on the play controller from the main thread while the
// engine's threads run, as the main window makes them through the
// song-to-song logic: opening entries of every kind the rig plays, play,
// pause, seek, next, stop, fades, settings changes and turns of the message
// loop. A watchdog ends the process with the seed and the last operations
// when an operation does not come back. Shared by the controller test (a
// brief run) and the controller benchmark (at length).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>

#include "app/play_control.h"
#include "midi/lcd_control.h"
#include "playback/media_player.h"
#include "tests/gix/host/process_resources.h"
#include "tests/midi/midi_out_recorder.h"
#include "tests/playback/controller_rig.h"
#include "tests/playback/list_host.h"

class ControllerStress {
public:
    // The plug-ins the play list needs, added to the rig before its Start:
    // decoders for counters, sub-songs and a CUE sheet's file, the test
    // player (its own songs and MIDI songs through port A) and the ustar
    // archive plug-in.
    static void AddPlugins(ControllerRig& rig);

    // Writes the songs into the started rig's tree and builds the play list:
    // files, a sub-song, a CUE track, an archive member, a player-plug-in
    // song, a MIDI song (for the player plug-in or the internal sequencer,
    // as port A is set) and a missing entry.
    explicit ControllerStress(ControllerRig& rig);
    ~ControllerStress();
    ControllerStress(const ControllerStress&) = delete;
    ControllerStress& operator=(const ControllerStress&) = delete;

    // Opens, plays and stops every entry once (the MIDI song also on the
    // sequencer), so that what is made once per process (plug-in loads, the
    // thread pool's workers, the kept sequencer) exists before resources are
    // counted; the number of entries that opened both ways.
    int WarmUp();
    // count operations from seed, then Close. Without progress for
    // watchdogMs the process ends (exit code 3) after printing the seed and
    // the last operations to standard error; a crash prints them too.
    void Run(uint32_t seed, int count, DWORD watchdogMs = 60000);
    // Closes the controller and lets the thread pool's workers that ended
    // their jobs settle.
    void Settle();

    // The operations of the last run, oldest first (at most the last 16).
    std::string LastOperations() const;

    double longestMs = 0;
    std::string longestOperation;
    int operationsDone = 0;

    // The MIDI output ports of the internal sequencer, recorded; they must
    // outlive the controller (its kept sequencer holds them).
    MidiOutRecorder midiPorts{{L"Dev0", L"Dev1"}};
    ZrMediaPlayer controller;
    ListHost host;

private:
    // Port A names the player plug-in, or the sequencer plays MIDI songs on
    // the recorded ports.
    void UsePorts(bool playerPlugin);
    void Note(std::string text);
    void RunOne(std::mt19937& random);

    static constexpr int Remembered = 16;
    ControllerRig& rig;
    TZrLCD lcd;
    ZrPlayControl control;
    mutable std::mutex notesLock;
    std::string notes[Remembered];
    int noteCount = 0;
};
