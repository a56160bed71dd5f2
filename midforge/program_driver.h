// The program run of midforge: parse, post-check, read, convert, write.
#pragma once

// Runs the whole program and returns its exit code (0); every failure leaves
// through `fatal` or `quit`.
int runMidforge(int argc, char** argv);
