/*
 * Builds the full path of a DLL and passes it to LoadLibraryExW. Two functions find a folder, the
 * executable's own or the system's, and both end in ZrLoadFolderLibrary, which joins folder and
 * name. Null stands alike for a bad argument, a failed folder query and a failed load.
 */
#include "base/files/program_library.h"

#include <cwchar>
#include <vector>

HMODULE ZrLoadProgramLibrary(const wchar_t* fileName) {
    if (!fileName || !*fileName) {
        return nullptr;
    }
    // Long module paths are possible; grow until the whole path fits.
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        // A cut path returns the buffer size itself, so only a smaller length proves the path
        // whole. Sizes run 260, 520 and so on to 33280, the last one tried.
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return nullptr;
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= 32768) {
            return nullptr;
        }
        path.resize(path.size() * 2);
    }
    while (!path.empty() && path.back() != L'\\' && path.back() != L'/') {
        path.pop_back();
    }
    path.push_back(L'\0');
    return ZrLoadFolderLibrary(path.data(), fileName);
}

HMODULE ZrLoadSystemLibrary(const wchar_t* fileName) {
    if (!fileName || !*fileName) {
        return nullptr;
    }
    std::vector<wchar_t> path(MAX_PATH);
    UINT length = GetSystemDirectoryW(path.data(), static_cast<UINT>(path.size()));
    // A buffer that is too small makes the call return the size it needs, otherwise the length
    // without terminator.
    if (length >= path.size()) {
        path.resize(length + 1);
        length = GetSystemDirectoryW(path.data(), static_cast<UINT>(path.size()));
    }
    if (length == 0 || length >= path.size()) {
        return nullptr;
    }
    path.resize(length);
    path.push_back(L'\0');
    return ZrLoadFolderLibrary(path.data(), fileName);
}

HMODULE ZrLoadFolderLibrary(const wchar_t* folder, const wchar_t* fileName) {
    if (!folder || !fileName || !*fileName) {
        return nullptr;
    }
    const size_t length = wcslen(folder);
    const bool absolute =
        (length >= 3 && folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/')) ||
        (length >= 2 && folder[0] == L'\\' && folder[1] == L'\\');
    // LOAD_WITH_ALTERED_SEARCH_PATH is defined for full paths only. An empty folder stops here
    // too, so path.back() below has a unit to read.
    if (!absolute) {
        return nullptr;
    }
    std::vector<wchar_t> path(folder, folder + length);
    if (path.back() != L'\\' && path.back() != L'/') {
        path.push_back(L'\\');
    }
    path.insert(path.end(), fileName, fileName + wcslen(fileName));
    path.push_back(L'\0');
    return LoadLibraryExW(path.data(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
