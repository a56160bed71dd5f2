/*
 * Locates the generated fixtures, reads one whole into memory with an empty vector standing for
 * failure, and tells tests about their own process: its program folder and a load count kept in an
 * environment variable.
 */
#pragma once

// Reading the generated fixtures of these tests (tests/fixtures/make_binding_fixtures.py).

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

inline std::wstring FixturePath(const wchar_t* name) {
    const wchar_t* binary = _wgetenv(L"ORVAN_BINARY_DIR");
    return std::wstring(binary ? binary : L".") + L"\\fixtures\\" + name;
}

inline std::vector<unsigned char> ReadFixture(const wchar_t* name) {
    std::vector<unsigned char> data;
    HANDLE file = CreateFileW(FixturePath(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return data;
    }
    LARGE_INTEGER size;
    // A file of 16 MiB (1 << 24 bytes) or more is not read and gives empty data, just like one
    // that cannot be opened.
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < (1 << 24)) {
        data.resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        // A short read counts as a failure, so callers never get part of a file.
        if (!ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &got, nullptr) ||
            got != data.size()) {
            data.clear();
        }
    }
    CloseHandle(file);
    return data;
}

// The folder of the running test program, with its trailing '\'.
inline std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// How often the stand-in zlib library was loaded into this process.
inline int StandInLoads() {
    wchar_t text[16];
    DWORD length = GetEnvironmentVariableW(L"ZR_STANDIN_LOADS", text, 16);
    // The call returns 0 for an unset variable and the needed size when 16 characters are too few,
    // and both count as no loads.
    return (length > 0 && length < 16) ? _wtoi(text) : 0;
}
