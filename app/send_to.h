// Handing files to other programs: the three send-to programs (the first is
// by default the Windows Explorer with the file selected), the file's
// property sheet, and the shell calls of the main window's commands.
#pragma once

#include <windows.h>

#include <string>

// A send-to program; in a command "%1" stands for the path.
struct ZrSendToProgram {
    std::wstring name;
    std::wstring path;
    std::wstring fileCommand;
    std::wstring folderCommand;
};

// "Explorer": the Windows folder's explorer.exe with the file selected, or
// the folder opened.
ZrSendToProgram ZrExplorerSendTo();

// The parameters of the record for the path: the file command for an
// existing file (the folder command on the file's folder when it has none),
// the folder command for an existing folder; the path is canonicalised and
// cut at "::" first. False when nothing is to be run: no such file or folder
// for a record with commands, a path that no file can have, or a folder
// without a folder command. A "%1" outside double quotes gets them, so that
// a path with blanks stays one argument.
bool ZrSendToParameters(const ZrSendToProgram& record, const wchar_t* path,
                        std::wstring* parameters);
// Runs the record's program on the path (ShellExecuteW "open", shown normal);
// false when nothing was run, also when the program is not an existing file.
bool ZrRunSendToProgram(const ZrSendToProgram& record, const wchar_t* path);

// The property sheet of the file: a CD track path becomes its ".cda" file;
// an existing file goes to mp3infp.dll from the program's folder when it is
// there, else (and for anything else) to the shell's "properties" verb.
void ZrShowFileProperties(HWND owner, const wchar_t* path);

// ShellExecuteW without a working folder: the door of the main window's
// commands to the shell.
HINSTANCE ZrShellOpen(HWND owner, const wchar_t* verb, const wchar_t* file,
                      const wchar_t* parameters, int show);
