// A small Standard MIDI File for the tests of the players that take MIDI
// songs.
#pragma once

// A format-0 song at 96 ticks a quarter named "Tune": a note, the loop point
// (controller 111) at 500 ms, another note, the end at 1000 ms.
inline constexpr unsigned char LoopingSong[] = {
    'M', 'T',  'h', 'd',  0,    0,    0,    6,    0,  0,    0,    1,    0,   96,
    'M', 'T',  'r', 'k',  0,    0,    0,    32,   0,  0xFF, 0x03, 4,    'T', 'u',
    'n', 'e',  0,   0x90, 60,   100,  0x60, 0x80, 60, 0,    0,    0xB0, 111, 0,
    0,   0x90, 64,  100,  0x60, 0x80, 64,   0,    0,  0xFF, 0x2F, 0};
