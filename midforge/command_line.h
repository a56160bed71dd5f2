// The command line of midforge: switches, channel lists, the source and
// output names, and the post-check that fills the remaining defaults.
#pragma once

struct CommandLine {
    char* sourceName;  // tracked; "-" for standard input; empty when none was given
    char* outputName;  // tracked; empty when -o was not given
    bool sourceGiven;
    bool outputGiven;
};

// Allocates the two names (empty texts).
void initCommandLine(CommandLine& line);
// Parses the arguments into the switch table, the channel table and the names.
void parseArguments(int argc, char** argv, CommandLine& line);
// Checks the switches and fills the defaults that depend on others.
void postCheckSwitches();
// Stores `text` in a tracked name, resizing it to the text's length.
void storeName(char*& name, const char* text, const char* tag);

void printUsage();
void printTips();
