/*
 * Holds the process-wide tables and restores their defaults, where -1 marks a switch not given.
 */
#include "midforge/switch_table.h"

int32_t switchTable[26];
int32_t channelTable[256];

void resetSwitchTables() {
    for (int32_t& value : switchTable)
        value = -1;
    switchValue('b') = 1;
    switchValue('l') = 2;
    switchValue('v') = 3;
    switchValue('z') = 1;
    for (int32_t& value : channelTable)
        value = 1;
}
