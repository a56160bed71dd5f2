// Runs the midforge program as its users do and collects what it leaves:
// exit code, standard output and standard error bytes, files.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct MidforgeRun {
    int exitCode = 0;
    std::string out;
    std::string err;  // without the banner line
    std::string banner;
};

// A fresh working folder for the calling test (named after it).
std::string makeWorkFolder();
std::string joinPath(const std::string& folder, const std::string& name);
// Creates a folder (its parent must exist).
void makeFolderPath(const std::string& path);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

// Runs midforge in `folder` with the arguments (no shell quoting is needed
// for the arguments the tests use); `stdinFile` names a file for standard input.
MidforgeRun runMidforge(const std::string& folder, const std::vector<std::string>& args,
                        const std::string& stdinFile = "");

// The exit code a program's `exit(code)` shows on this platform.
int platformExitCode(int code);
// A text as the program writes it on this platform (CR LF line ends on Windows).
std::string platformText(const std::string& text);

// Converts a ZMD image with the given switches; returns the SMF bytes (empty on failure).
std::string convertWithMidforge(const std::vector<uint8_t>& zmd,
                                const std::vector<std::string>& switches,
                                MidforgeRun* run = nullptr);

#ifndef _WIN32
// midicsv's text of a Standard MIDI File image.
std::string midiToCsv(const std::string& smf);
// csvmidi's Standard MIDI File image of a CSV text.
std::string csvToMidi(const std::string& csv);
#endif
