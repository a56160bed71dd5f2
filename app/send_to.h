// Handing files to other programs: the three send-to programs (the first is
// by default the Windows Explorer with the file selected), the file's
// property sheet, and the shell calls of the main window's commands.
#pragma once

#include <windows.h>

#include <string>
#include <thread>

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

// The shell builds its icon cache at the first icon asked of it, some 100 ms
// under Wine, and the main window's tool bar asks for the send-to program's
// icon while the window is made. From its construction a thread of its own
// asks for an icon (the default send-to program's); Wait, and the
// destruction, let it end, so that the shell is not asked for icons from two
// threads at once.
class ZrShellIconWarmUp {
public:
    ZrShellIconWarmUp();
    ~ZrShellIconWarmUp() { Wait(); }
    ZrShellIconWarmUp(const ZrShellIconWarmUp&) = delete;
    ZrShellIconWarmUp& operator=(const ZrShellIconWarmUp&) = delete;
    void Wait() {
        if (worker.joinable())
            worker.join();
    }

private:
    std::thread worker;
};

// ShellExecuteW without a working folder: the door of the main window's
// commands to the shell.
HINSTANCE ZrShellOpen(HWND owner, const wchar_t* verb, const wchar_t* file,
                      const wchar_t* parameters, int show);
