// Turns the bytes of a MIDI song (Standard MIDI File formats 0 to 2, RIFF
// RMID, MacBinary-wrapped, RIFF "MIDS" streams) into a time-ordered event
// list with times in milliseconds.
#pragma once

#include <cstdint>
#include <vector>

#include "midi/midi_event.h"
#include "midi/midi_info.h"
#include "midi/tempo_map.h"

class ZrMidiParser : public ZrTempoMap {
public:
    struct Track {
        const uint8_t* data;
        uint32_t length;
        uint32_t position;
        uint64_t tick;  // 64-bit: deltas add up past 32 bits
        uint8_t status;
        uint8_t port;  // 0xFF = none
        uint8_t pending;
    };

    ZrMidiParser();
    ~ZrMidiParser() override;

    // Reads the header and scans the tracks; data must stay valid until the
    // parser is reset or destroyed.
    bool Open(const void* data, uint32_t size, int32_t portMode);
    // Builds the song's event list; null when nothing is open or the build
    // failed (the parser is then reset). The parser owns the list.
    ZrMidiEvent* BuildEvents();
    void Reset();
    void FreeSong();
    void GetPortFlags(uint8_t flags[8]) const;
    // Publishes tags and MIDI fields into target; always true.
    bool WriteInfo(ZrMidiInfo* target) const;

    ZrMidiEvent* Events() const { return events; }
    uint32_t EventCount() const { return eventCount; }
    int32_t LoopIndex() const { return loopIndex; }
    int32_t LoopTime() const { return loopTime; }
    uint32_t Length() const { return length; }
    uint32_t EndTime() const { return endTime; }
    int32_t Module() const { return module; }
    const wchar_t* Title() const { return title; }
    const wchar_t* Copyright() const { return copyright; }
    uint32_t TrackCount() const { return trackCount; }
    const ZrMidiInfo& Info() const { return info; }
    ZrMidiInfo& Info() { return info; }

private:
    struct TempoChange {
        uint64_t tick;
        uint32_t tempo;
    };

    bool ReadHeader();
    void ScanTrack(Track& track, std::vector<TempoChange>& tempos);
    void AddTempos(std::vector<TempoChange>& tempos);
    bool MergeTracks();
    bool ReadMidsEvents();
    void TakeSongText(wchar_t** target, const uint8_t* bytes, uint32_t length);

    Track* tracks = nullptr;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t countedEvents = 0;
    uint32_t trackCount = 0;

    ZrMidiEvent* events = nullptr;
    uint32_t eventCount = 0;
    int32_t loopIndex = -1;
    uint8_t utf8 = 0;
    ZrMidiInfo info;
    const wchar_t* title = nullptr;
    wchar_t* sequenceName = nullptr;
    wchar_t* text = nullptr;
    wchar_t* copyright = nullptr;
    uint32_t length = 0;
    uint32_t endTime = 0;
    int32_t loopTime = -1;
    int32_t portMode = 0;
    int32_t module = 255;
};
