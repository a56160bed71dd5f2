// The tag reader fixtures the media tests write (build tree: bench\ and
// tests\media\fixtures\ side by side), or the folder given on the command line.
#pragma once

#include <windows.h>

#include <string>

inline std::wstring TagFixtureFolder(int argc, wchar_t** argv) {
    if (argc > 1)
        return argv[1];
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    folder.resize(folder.rfind(L'\\') + 1);
    return folder + L"..\\tests\\media\\fixtures";
}
