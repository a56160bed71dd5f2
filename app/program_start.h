// The program's start: whether this is the first instance of the player in
// the logon (two named mutexes held for the life of the process), the hand-over
// of a second start's command line to the running instance over DDE, the
// question about a hung instance, the count of starts without a normal close
// ("ExitSuccess") with its reset question, and the first instance's main
// window and message loop.
#pragma once

#include <cstdint>

// The whole program: 0 after a first instance's message loop ended, 1 for
// every second start (handed over, refused or hung).
int ZrRunPlayer();

// A first instance's start count: reads "ExitSuccess" (missing: 1), asks the
// reset question when it is negative (deleting every setting on two Yes
// answers, then counting as 1), and writes the value read minus one.
void ZrCountProgramStart();
