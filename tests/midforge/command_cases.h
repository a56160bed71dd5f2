// The fixture table of the track commands: each case is a song of one or
// more tracks (port A, channels 1, 2, ...) with switches, and the events its
// conversion shows through midicsv. Shared by the native command tests and
// the Windows build's comparison of output bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

struct CommandCase {
    const char* name;
    std::vector<std::string> tracks;  // byte lists, port A channels 1, 2, ...
    std::vector<std::string> switches;
    std::string events;  // midicsv lines of every track chunk, headers and ends left out
    std::string err = "";
    std::string common = "";
    // When given: the bytes of the first track chunk behind its header, in
    // hexadecimal (midicsv does not show whether a status byte was written).
    std::string trackBytes = "";
};

extern const CommandCase kCommandCases[];
extern const size_t kCommandCaseCount;

// The ZMD song of a case.
std::vector<uint8_t> songOf(const CommandCase& c);
