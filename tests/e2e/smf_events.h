// Reads a Standard MIDI File as the test sees it: its header and, in time
// order, the channel messages and SysEx it sends, each with its time in ms
// by the file's tempo map and the port its track names (FF 21), so that
// what a plug-in was handed can be compared with the song's events.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SmfEvent {
    double ms;
    int port;
    std::vector<uint8_t> bytes;  // status byte first; SysEx from F0 on
};

struct SmfContents {
    bool valid = false;
    int format = 0;
    int tracks = 0;
    int division = 0;
    // Tempo events in microseconds a quarter, in tick order.
    std::vector<uint32_t> tempos;
    // Events at one time keep the order of their tracks, then of the file.
    std::vector<SmfEvent> events;
};

SmfContents ReadSmf(const std::string& bytes);
