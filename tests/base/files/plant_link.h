// Links made for tests of code that must never follow them.
#pragma once

#include <windows.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "base/files/folders.h"

// Runs the Unix program (under Wine) on the Unix names of paths, waiting
// until check is true (Wine may not wait for a Unix program). False without
// Wine, with a name holding a blank, or when check stays false.
template <typename Check>
bool RunUnixOnPaths(const char* program, const char* options,
                    std::initializer_list<const std::wstring*> paths, Check check) {
    using UnixName = char*(CDECL*)(const wchar_t*);
    auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName)
        return false;
    std::string command = std::string(program) + " " + options;
    bool named = true;
    for (const std::wstring* path : paths) {
        char* name = unixName(path->c_str());
        // Wine hands a Unix program its command line split at spaces, quotes and all.
        named = named && name && !strchr(name, ' ');
        if (name)
            command += std::string(" ") + name;
        HeapFree(GetProcessHeap(), 0, name);
    }
    if (!named)
        return false;
    std::wstring line(command.begin(), command.end());
    std::wstring file =
        std::wstring(L"Z:\\bin\\") + std::wstring(program, program + strlen(program));
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(file.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    // Wine starts a Unix program without a process handle, and its thread
    // handle is then no handle of ours: closing it could close another.
    if (process.hProcess) {
        WaitForSingleObject(process.hProcess, 10000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    for (int tries = 0; tries < 50; ++tries) {
        if (check())
            return true;
        Sleep(100);
    }
    return false;
}

// Makes link point at target: a Windows symbolic link where the system
// allows it, else (under Wine, whose links are the Unix file system's) one
// made by the Unix ln. False when neither works.
inline bool PlantLink(const std::wstring& link, const std::wstring& target, bool folder) {
    const DWORD flags =
        (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    auto exists = [&] { return GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES; };
    if (CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) && exists())
        return true;
    return RunUnixOnPaths("ln", "-s", {&target, &link}, exists);
}

// Removes a test's tree with the links it planted: the program's removal
// walk leaves links that the system cannot remove as links (Wine's Unix
// links), so the Unix rm, which never follows them, removes what is left.
inline void RemovePlantedTree(const std::wstring& folder) {
    ZrDeleteFolderTree(folder.c_str(), true);
    auto gone = [&] { return GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES; };
    if (!gone())
        RunUnixOnPaths("rm", "-rf", {&folder}, gone);
}
