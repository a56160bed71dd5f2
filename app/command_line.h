// The player's command lines: its own start-up command line and the command
// line of every later start, which arrives over DDE. Reading one collects what
// it asks for and acts at once on the switches that act while the text is
// read; what follows the reading is the main window's (TFrmMIDI).
#pragma once

#include <cstdint>

#include "base/files/zr_file_name.h"

// A time of "/seek:" and "/fadeout:" in ms: seconds ("90", "2.5", "90s", or
// "2500ms" as whole milliseconds), minutes:seconds or hours:minutes:seconds.
// -1 for null, empty, negative or unreadable text.
int32_t ZrParseTime(const wchar_t* text);

// The switches that act at once, in the order the text gives them.
class ZrCommandLineActions {
public:
    virtual void Stop() = 0;         // "/stop"
    virtual void TogglePause() = 0;  // "/pause"
    virtual void Next() = 0;         // "/next"
    virtual void Previous() = 0;     // "/prev"
    virtual void CloseFile() = 0;    // "/fileclose"
    // "/fadeout": the parsed time, or -1 for the "FadeOut" setting.
    virtual void FadeOut(int32_t ms) = 0;
    virtual void ShowInTray() = 0;  // "/tray"
    virtual void Restore() = 0;     // "/restore"
    // "/mx": the folder to show in the media explorer (empty: the saved one).
    virtual void ShowFolder(const wchar_t* folder) = 0;
    // Between two arguments of the text: a command line may hold thousands
    // of switches, and the program answers others meanwhile.
    virtual void AfterSwitch() {}

protected:
    ~ZrCommandLineActions() = default;
};

// What a command line asks for besides its at-once switches.
struct ZrCommandLine {
    int play = -1;                 // -1 not given, 0 "/np", 1 "/p", 2 "/play"
    bool addToList = false;        // the caller's default; "/a" and "/na" set it
    int singleRepeat = -1;         // -1 not given, 0 "/nr1", 1 "/r1"
    bool quit = false;             // "/quit"
    bool clear = false;            // "/clear"
    bool folderOrArchive = false;  // an item names a folder or an archive
    int32_t seek = -1;             // "/seek:" time in ms, -1 none
    ZrFileNameList items;          // existing files, folders and archive members
};

// Reads text (split at blanks outside double quotes, each argument unquoted),
// filling out and calling actions (may be null) for the at-once switches.
// Arguments that are no switch and name nothing existing are ignored.
void ZrReadCommandLine(const wchar_t* text, ZrCommandLine* out, ZrCommandLineActions* actions);

// True when text asks the player to quit ("/quit" among its arguments), read
// without acting on anything.
bool ZrCommandLineAsksToQuit(const wchar_t* text);

// An argument without its quotes: the text up to the next double quote when it
// begins with one that is closed, else the argument as it is.
void ZrUnquoteArgument(const wchar_t* argument, wchar_t* buffer, int bytes);
