// Test-side assembler of ZMD songs: header fields, the common area and the
// track data are given as short byte lists, the assembler lays them out and
// computes every relative position.
//
// Byte lists are whitespace-separated tokens:
//   3C          one byte in hexadecimal
//   loop:       a label at this position (labels are shared by the whole file)
//   >loop       a 32-bit field holding label - (field + 4)   (forward offsets)
//   <loop       a 32-bit field holding (field + 4) - label   (backward offsets)
//   "text"      the ASCII bytes of the text, without terminator
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct ZmdTrack {
    uint16_t assign = 0x8000;
    uint16_t channel = 0;
    std::string data;  // byte list; the assembler does not add the end byte
    std::string comment;
    uint8_t status = 0;
    uint8_t keyOffMode = 0;
    uint8_t tickDivider = 0;
};

struct ZmdSong {
    uint8_t firstByte = 0x1A;
    uint8_t version = 0x30;
    uint16_t timeSignature = 0;
    uint16_t keySignature = 0;
    uint16_t timebase = 192;
    uint16_t tempo = 120;
    std::string common;  // byte list; empty: no common area
    bool hasTrackTable = true;
    std::vector<ZmdTrack> tracks;
};

// Assembles the song; a bad token or unknown label fails the calling test.
std::vector<uint8_t> assembleZmd(const ZmdSong& song);
// Assembles one byte list placed at `origin` (labels resolve within it).
std::vector<uint8_t> assembleBytes(const std::string& list, uint32_t origin = 0);
