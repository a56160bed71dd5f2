// One loaded MIDI song: its file, the parser with the event list, and the
// song's lengths with loop and fade. Writes the song out again as one flat
// Standard MIDI File for plug-ins that play ".mid" files.
#pragma once

#include <cstdint>

#include "gix/abi/gix_file.h"
#include "gix/abi/gix_folder.h"
#include "midi/midi_parser.h"

class IGixConverterWrapper;

class ZrMidiData {
public:
    ZrMidiData() = default;
    ~ZrMidiData();
    ZrMidiData(const ZrMidiData&) = delete;
    ZrMidiData& operator=(const ZrMidiData&) = delete;

    // Loads ".mid", ".rmi" and ".mds" files, and other MIDI song formats
    // through the converter plug-in for their extension when it makes
    // Standard MIDI Files; info, when given, receives the song's tags (the
    // converter's among them) and MIDI fields. False: nothing new is held.
    bool Load(IGixFile* file, IGixFolder* folder, ZrMidiInfo* info, int32_t portMode,
              int32_t fadeMs, int32_t loopCount);
    // Writes the flat format-0 file; *out receives a new file (one reference)
    // named like the song, or null with false.
    bool WriteSmf(IGixFile** out, int32_t mapMode, int32_t fadeMs, int32_t loopCount,
                  bool fadeInFile, bool extraPass);

    IGixFile* File() const { return file; }
    ZrMidiParser& Parser() { return parser; }
    const ZrMidiParser& Parser() const { return parser; }
    ZrMidiEvent* Events() const { return events; }
    uint32_t EventCount() const { return parser.EventCount(); }
    int32_t LoopIndex() const { return parser.LoopIndex(); }
    // Where a looping song jumps back to its loop point: its last cell.
    uint32_t LoopEnd() const { return parser.EndTime(); }
    // A MIDI song's file-type code is its module code.
    int32_t FileType() const { return parser.Module(); }

    int32_t length = 0;
    int32_t fade = 0;
    int32_t loopLength = 0;
    int32_t loopCount = 0;
    int32_t total = 0;
    int32_t end = 0;
    ZrMidiModuleInfo moduleInfo = {0, {}, 255};

private:
    void SetTiming(int32_t fadeMs, int32_t count);
    IGixFile* Convert(IGixFile* source, IGixFolder* folder, ZrMidiInfo* info,
                      IGixConverterWrapper** madeBy);

    IGixFile* file = nullptr;
    IGixConverterWrapper* converter = nullptr;  // that made the file, or null
    ZrMidiParser parser;
    ZrMidiEvent* events = nullptr;
};

// True for a ".mid", ".mds" or ".rmi" file that parses and holds no note on.
bool ZrIsSilentMidiFile(IGixFile* file);
// The first of the song's name with ".rcp", ".r36", ".g36", ".mid", ".rmi"
// that the folder opens and that loads; the caller deletes it. Null when none.
ZrMidiData* ZrFindMidiCompanion(IGixFile* file, IGixFolder* folder);
