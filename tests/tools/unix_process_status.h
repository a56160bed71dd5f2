// The memory of a player process seen from another one: under Wine another
// process's memory counters read 0, and its figures come from the /proc
// status file of its Unix process (found by its command line through drive
// Z:).
#pragma once

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/app/program_rig.h"

inline std::string ReadSmallFile(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "";
    std::string text(8192, '\0');
    DWORD got = 0;
    if (!ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &got, nullptr))
        got = 0;
    CloseHandle(file);
    text.resize(got);
    return text;
}

// The /proc status file of the Unix process whose command line starts with
// the program's path; empty when there is none (not under Wine).
inline std::wstring UnixStatusOf(const std::wstring& program) {
    const std::string wanted = program_checks::Narrow(program);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(L"Z:\\proc\\*", &found);
    if (search == INVALID_HANDLE_VALUE)
        return L"";
    std::wstring status;
    do {
        if (found.cFileName[0] < L'0' || found.cFileName[0] > L'9')
            continue;
        const std::wstring folder = std::wstring(L"Z:\\proc\\") + found.cFileName + L"\\";
        if (ReadSmallFile(folder + L"cmdline").compare(0, wanted.size(), wanted) == 0)
            status = folder + L"status";
    } while (status.empty() && FindNextFileW(search, &found));
    FindClose(search);
    return status;
}

// A "Name:   value kB" line of a /proc status text; 0 when missing.
inline double StatusValue(const std::string& text, const char* name) {
    const size_t at = text.find(name);
    return at == std::string::npos ? 0 : atof(text.c_str() + at + strlen(name));
}
