/*
 * Takes a run from the arguments to the written MIDI image. The source comes from a file or
 * standard input, and both readers append the same end marker and count it in the size, so the
 * converter sees one form of input. The output name is derived only after the source is opened,
 * because opening may change the source name. The switch values set while parsing later decide
 * between file and standard output. Failures end the program on the spot, so the releases at the
 * end serve the successful run alone.
 */
#include "midforge/program_driver.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "midforge/command_line.h"
#include "midforge/conversion.h"
#include "midforge/crt_random.h"
#include "midforge/messages.h"
#include "midforge/switch_table.h"
#include "midforge/tracked_memory.h"

namespace {

const uint8_t kEndMarker[6] = {0x0D, 0x0A, 0xFF, 0xFF, 0xFF, 0xFF};

// On Windows a text-mode stream would turn LF into CR LF on output and stop reading at a 0x1A
// byte.
void setBinary(FILE* stream) {
#ifdef _WIN32
    _setmode(_fileno(stream), _O_BINARY);
#else
    (void)stream;
#endif
}

uint8_t* readStandardInput(uint32_t& size) {
    setBinary(stdin);
    setBinary(stdout);
    uint32_t capacity = 16384;
    uint8_t* buffer = static_cast<uint8_t*>(mmMalloc(capacity + 6, "zbuf"));
    uint32_t length = 0;
    int c;
    while ((c = getc(stdin)) != EOF) {
        if (length == capacity) {
            // The capacity leaves out the six marker bytes, which each allocation adds. Doubling
            // from 16384 ends at 0x40000000, so one byte more than that stops the program.
            if (capacity > 0x3FFFFFFF)
                fatal(10, "realloc failed.\n");
            capacity *= 2;
            buffer = static_cast<uint8_t*>(mmRealloc(buffer, capacity + 6, "zbuf"));
        }
        buffer[length++] = static_cast<uint8_t>(c);
    }
    memcpy(buffer + length, kEndMarker, 6);
    size = length + 6;
    return buffer;
}

// Takes over `file` and closes it on every path. An empty file is accepted and yields the marker
// alone, size 6.
uint8_t* readSourceFile(FILE* file, const char* name, uint32_t& size) {
    long length = -1;
    if (fseek(file, 0, SEEK_END) == 0)
        length = ftell(file);
    // The upper limit keeps the length plus the marker within 32 bits; -1 stands for a failed
    // seek.
    if (length < 0 || length > 0x7FFFFFF0L || fseek(file, 0, SEEK_SET) != 0) {
        fclose(file);
        fatal(4, "%s\tError: read error.\n", name);
    }
    uint8_t* buffer = static_cast<uint8_t*>(mmMalloc(static_cast<size_t>(length) + 6, "zbuf"));
    size_t got = fread(buffer, 1, static_cast<size_t>(length), file);
    fclose(file);
    if (got != static_cast<size_t>(length))
        fatal(4, "%s\tError: read error.\n", name);
    memcpy(buffer + length, kEndMarker, 6);
    size = static_cast<uint32_t>(length) + 6;
    return buffer;
}

bool isLeadByte(uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Where the last element of a path begins: behind its last '\' (and '/' when
// asked), a byte inside a two-byte Shift-JIS character never counting as one.
size_t lastElementStart(const char* name, bool slashSeparates) {
    size_t start = 0;
    for (size_t i = 0; name[i]; ++i) {
        uint8_t b = static_cast<uint8_t>(name[i]);
        // The second byte of a character may be 0x5C, the code of '\': 0x83 0x5C is one character
        // and must not split the path. A lead byte right before the terminator is not skipped
        // over, which keeps the scan inside the string.
        if (isLeadByte(b) && name[i + 1]) {
            ++i;
            continue;
        }
        if (b == '\\' || (slashSeparates && b == '/'))
            start = i + 1;
    }
    return start;
}

// The output name: the -o name or the source name with ".MID" in place of its
// extension; without -o in the current folder.
void nameOutput(CommandLine& line) {
    const char* base = line.outputGiven ? line.outputName : line.sourceName;
    size_t length = strlen(base);
    size_t stem = length;
    // Only a '.' of the file's own name starts its extension, not one in a
    // folder name ("..\out\song"); the system takes '/' for a folder too.
    const char* dot = strrchr(base + lastElementStart(base, true), '.');
    // A name that begins with its only '.' is kept whole: ".zmd" becomes ".zmd.MID".
    if (dot && dot > base)
        stem = static_cast<size_t>(dot - base);
    char* name = static_cast<char*>(mmMalloc(stem + 5, "outfile_area"));
    memcpy(name, base, stem);
    memcpy(name + stem, ".MID", 5);
    if (!line.outputGiven) {
        // "songs\a.zmd" gives "a.MID". The ranges overlap, hence memmove, and the + 1 moves the
        // terminator too.
        size_t cut = lastElementStart(name, false);
        memmove(name, name + cut, strlen(name + cut) + 1);
    }
    storeName(line.outputName, name, "outfile_area");
    mmFree(name, "outfile_area");
}

void writeImage(const CommandLine& line, const uint8_t* image, uint32_t size) {
    if (switchValue('c') == -1) {
        FILE* file = fopen(line.outputName, "wb");
        if (!file)
            fatal(1, "%s\tError: destination file can't open.", line.outputName);
        size_t written = fwrite(image, 1, size, file);
        // A partial file is removed rather than left looking complete; it is closed first because
        // Windows does not delete a file that is open this way.
        if (written != size) {
            fclose(file);
            remove(line.outputName);
            fatal(5, MSG_WRITE_FAILED);
        }
        if (fflush(file) != 0) {
            fclose(file);
            remove(line.outputName);
            fatal(6, MSG_FLUSH_FAILED);
        }
        // Closing can still report a failed write. The stream is gone even then, so it must not be
        // closed again.
        if (fclose(file) != 0) {
            remove(line.outputName);
            fatal(6, MSG_FLUSH_FAILED);
        }
    } else {
        setBinary(stdout);
        setBinary(stdin);
        if (fwrite(image, 1, size, stdout) != size)
            fatal(5, MSG_WRITE_FAILED);
        if (fflush(stdout) != 0)
            fatal(6, MSG_FLUSH_FAILED);
    }
}

}  // namespace

int runMidforge(int argc, char** argv) {
    if (!mmInit()) {
        fprintf(stderr, "memMaster initialize failed.\n");
        quit(12);
    }
    CommandLine line;
    initCommandLine(line);
    resetSwitchTables();
    // Messages go to stderr because stdout may carry the MIDI image.
    fprintf(stderr, "midforge v1.31 (Velmid v3beta), by Tesmer's Soft.\n");
    crtSrand(static_cast<uint32_t>(clock() / CLOCKS_PER_SEC));

    if (argc <= 1) {
        printUsage();
        quit(0);
    }
    parseArguments(argc, argv, line);
    postCheckSwitches();

    bool fromStandardInput = line.sourceName[0] == '-';
    // No useful output name can be derived from "-", so a name is required unless the image goes
    // to standard output.
    if (fromStandardInput && switchValue('c') == -1 && !line.outputGiven)
        fatal(11, "Error: destination file is not specified.\n");

    uint8_t* source;
    uint32_t sourceSize;
    if (fromStandardInput) {
        source = readStandardInput(sourceSize);
    } else {
        FILE* file = fopen(line.sourceName, "rb");
        if (!file) {
            char* withExtension =
                static_cast<char*>(mmMalloc(strlen(line.sourceName) + 5, "infile_area"));
            strcpy(withExtension, line.sourceName);
            strcat(withExtension, ".ZMD");
            file = fopen(withExtension, "rb");
            if (!file)
                fatal(1, "%s\tError: file not found.\n", line.sourceName);
            // The name that opened replaces the typed one for messages, conversion and output. If
            // "song.v2" opens only as "song.v2.ZMD", the output is "song.v2.MID"; the typed name
            // would have given "song.MID".
            storeName(line.sourceName, withExtension, "infile_area");
            mmFree(withExtension, "infile_area");
        }
        source = readSourceFile(file, line.sourceName, sourceSize);
    }
    nameOutput(line);

    uint32_t imageSize = 0;
    uint8_t* image = convertZmd(source, sourceSize, line.sourceName, imageSize);
    writeImage(line, image, imageSize);

    // The image is released with plain free, unlike the tracked blocks below, so convertZmd has to
    // return memory from the C heap.
    free(image);
    mmFree(source, "zbuf");
    mmFree(line.outputName, "outfile_area");
    mmFree(line.sourceName, "infile_area");
    mmFreeAll();
    return 0;
}
