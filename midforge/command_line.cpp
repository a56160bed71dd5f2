/*
 * Turns the program's arguments into the shared switch and channel tables and the two names of
 * CommandLine. initCommandLine must run first, since storing a name resizes the buffers it
 * allocates. parseArguments then takes each argument as a source name or a group of switch
 * letters, and postCheckSwitches fills defaults and rejects bad values. In the switch table -1 is
 * read as not given, while -2 means given without a number. Bad input ends the program with a
 * message instead of being reported to the caller.
 */
#include "midforge/command_line.h"

#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "midforge/messages.h"
#include "midforge/switch_table.h"
#include "midforge/tracked_memory.h"

namespace {

#include "midforge/usage_text.inc"

// The first -p or -m list decides what unlisted channels get; later lists only change the channels
// they name.
bool channelListSeen = false;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isPortLetter(char c) {
    return (c >= 'a' && c <= 'p') || (c >= 'A' && c <= 'P');
}

[[noreturn]] void badChannelList() {
    fatal(-1, MSG_BAD_CHANNEL_LIST);
}

// Reads a channel number 1..16 of a list; anything else is a bad switch.
int readChannelNumber(const char*& p) {
    int value = 0;
    while (isDigit(*p)) {
        // Once the value reaches 100, further digits are consumed but not added, so a long number
        // cannot overflow: 1234 stays at 123 and is rejected.
        if (value < 100)
            value = value * 10 + (*p - '0');
        ++p;
    }
    if (value < 1 || value > 16)
        badChannelList();
    return value;
}

void setChannels(int first, int last, int32_t value) {
    for (int flat = first; flat <= last; ++flat)
        channelTable[flat] = value;
}

// Reads the list behind -p or -m; returns the position where the group goes on.
const char* readChannelList(const char* p, bool select) {
    if (!channelListSeen) {
        channelListSeen = true;
        // With "-p1-4 -m2" all entries start at 0, entries 0 to 3 become 1 and entry 1 goes back
        // to 0, so channels 1, 3 and 4 of port a remain.
        setChannels(0, 255, select ? 0 : 1);
    }
    int32_t value = select ? 1 : 0;
    for (;;) {
        int port1 = 0, port2 = 0, number1 = 0, number2 = 0;
        bool dash = false;
        if (isPortLetter(*p))
            port1 = (*p++ | 0x20) - 'a';
        if (isDigit(*p))
            number1 = readChannelNumber(p);
        if (*p == '-') {
            dash = true;
            ++p;
            if (isPortLetter(*p))
                port2 = (*p++ | 0x20) - 'a';
            if (isDigit(*p))
                number2 = readChannelNumber(p);
        }
        if (dash) {
            if (number1 == 0 && number2 == 0)
                badChannelList();
            // Ports a to p and channels 1 to 16 map to entries 0 to 255. An open end runs to the
            // edge of the other side's port: b3- gives 18 to 31, and -c5 gives 32 to 36. A
            // backward range sets nothing.
            int first = number1 ? port1 * 16 + number1 - 1 : port2 * 16;
            int last = number2 ? port2 * 16 + number2 - 1 : port1 * 16 + 15;
            if (first <= last)
                setChannels(first, last, value);
        } else if (number1) {
            setChannels(port1 * 16 + number1 - 1, port1 * 16 + number1 - 1, value);
        }
        // A comma at the very end closes the list. Otherwise the returned position is where the
        // group goes on, such as the v in -p1-4v2.
        if (*p != ',' || p[1] == '\0') {
            if (*p == ',')
                ++p;
            return p;
        }
        ++p;
    }
}

// The argument that follows a letter: the rest of the group, else the next argument.
const char* takeOperand(const char* rest, int argc, char** argv, int& index) {
    if (*rest)
        return rest;
    // Advancing the caller's index keeps parseArguments from reading the operand again as an
    // argument of its own.
    if (index + 1 < argc)
        return argv[++index];
    return nullptr;
}

void reopenStandardError(const char* name) {
    // A failed reopen leaves standard error closed, so the file is tried first
    // while the failure can still be told.
    FILE* probe = fopen(name, "w");
    if (!probe)
        fatal(7, "Error: -e: failed to redirect.\n");
    fclose(probe);
    if (!freopen(name, "w", stderr))
        fatal(7, "Error: -e: failed to redirect.\n");
}

void readSwitchGroup(const char* group, int argc, char** argv, int& index, CommandLine& line) {
    const char* p = group;
    bool firstLetter = true;
    while (*p) {
        char c = *p++;
        // Only the first letter is folded here. A later capital, as the P in -v2P1, misses the
        // tests for o, e, p, m and l and goes to the table, whose index folds case itself.
        if (firstLetter && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c | 0x20);
        firstLetter = false;
        if (c == '?') {
            printUsage();
            quit(0);
        }
        if (c == 'o') {
            const char* name = takeOperand(p, argc, argv, index);
            if (!name)
                fatal(7, "Error: -o: no ZMD file specified.\n");
            storeName(line.outputName, name, "outfile_area");
            line.outputGiven = true;
            return;
        }
        if (c == 'e') {
            const char* name = takeOperand(p, argc, argv, index);
            if (!name)
                fatal(7, "Error: -e: no output file specified.\n");
            reopenStandardError(name);
            return;
        }
        if (c == 'p' || c == 'm') {
            p = readChannelList(p, c == 'p');
            continue;
        }
        if (!isLetter(c))
            fatal(7, "Error: %c: it's an invalid switch.\n", c);
        int32_t& entry = switchTable[(c | 0x20) - 'a'];
        if (isDigit(*p)) {
            int64_t number = 0;
            while (isDigit(*p)) {
                number = number * 10 + (*p++ - '0');
                if (number > INT32_MAX) {
                    fprintf(stderr, "invalid number.\n");
                    printUsage();
                    quit(1);
                }
            }
            entry = static_cast<int32_t>(number);
            // -l130 stores 2 and sets z to 0. -l255 also sets z to 0 but stores 256, the value at
            // which makeCmn leaves out the signatures and the rounding of the start.
            if (c == 'l' && number >= 128 && number <= 254) {
                entry = static_cast<int32_t>(number - 128);
                switchValue('z') = 0;
            } else if (c == 'l' && number == 255) {
                entry = 256;
                switchValue('z') = 0;
            }
        } else {
            entry = -2;
        }
    }
}

}  // namespace

void storeName(char*& name, const char* text, const char* tag) {
    // The text must not point into name, because the resize may move or cut the old block before
    // the copy.
    size_t length = strlen(text);
    name = static_cast<char*>(mmRealloc(name, length + 1, tag));
    memcpy(name, text, length + 1);
}

void initCommandLine(CommandLine& line) {
    line.sourceName = static_cast<char*>(mmCalloc(2049, "infile_area"));
    line.outputName = static_cast<char*>(mmCalloc(2049, "outfile_area"));
    line.sourceGiven = false;
    line.outputGiven = false;
    channelListSeen = false;
}

void parseArguments(int argc, char** argv, CommandLine& line) {
    for (int index = 1; index < argc; ++index) {
        char* copy = mmStrdup(argv[index], "optstr");
        const char* arg = copy;
        while (*arg == ' ' || *arg == '\t')
            ++arg;
        if (*arg != '-' && *arg != '/') {
            if (line.sourceGiven)
                fatal(8, "Error: too many sources are specified.\n");
            storeName(line.sourceName, arg, "infile_area");
            line.sourceGiven = true;
        } else if (arg[1] == '\0') {
            if (line.sourceGiven)
                fatal(8, "Error: too many sources are specified.\n");
            storeName(line.sourceName, "-", "infile_area");
            line.sourceGiven = true;
        } else {
            readSwitchGroup(arg + 1, argc, argv, index, line);
        }
        mmFree(copy, "optstr");
    }
}

void postCheckSwitches() {
    int32_t& v = switchValue('v');
    int32_t& t = switchValue('t');
    if (v != -1) {
        // The order matters: v 2 turns a missing t into 1 here, and only afterwards does a missing
        // t become 0 for the other cases.
        if (v == 2) {
            fprintf(stderr, MSG_V2_MODE);
            if (t == -1)
                t = 1;
        } else if (v != 3) {
            fatal(11, MSG_BAD_V_SWITCH);
        }
    }
    if (v != 2 && t == -1)
        t = 0;
    if (switchValue('f') == -1)
        switchValue('f') = 20;
    if (t > 2)
        fatal(11, MSG_BAD_T_SWITCH);
    if (t == 1)
        fprintf(stderr, MSG_TIMER_B);
    if (t == 2)
        fprintf(stderr, MSG_TIMER_A);
    int32_t h = switchValue('h');
    if (h == 1) {
        printTips();
        quit(0);
    }
    if (h != -1) {
        printUsage();
        quit(0);
    }
    // makeCmn adds x to the delta before each exclusive message, so it needs a real number: a
    // missing x becomes 0, and a bare -x, stored as -2, is refused.
    if (switchValue('x') == -1)
        switchValue('x') = 0;
    if (switchValue('x') == -2)
        fatal(11, MSG_BAD_X_SWITCH);
}

void printUsage() {
    for (const char* line : kUsageLines)
        printf("%s\n", line);
}

void printTips() {
    for (const char* line : kTipsLines)
        printf("%s\n", line);
}
