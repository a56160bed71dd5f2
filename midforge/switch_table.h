// The process-wide switch and channel tables of the command line. Filled by
// the command-line parser and its post-check; the conversion only reads them.
#pragma once

#include <stdint.h>

// One entry per letter a..z: -1 not given, -2 given without a number, else the number.
extern int32_t switchTable[26];
// One entry per flat channel (port x 16 + channel - 1): 1 converted, 0 masked.
extern int32_t channelTable[256];

inline int32_t& switchValue(char letter) {
    return switchTable[letter - 'a'];
}

// Every entry -1 except b = 1, l = 2, v = 3, z = 1; every channel converted.
void resetSwitchTables();
