// A scratch folder per test that stands in for the program's and the settings
// folders, and calls through raw slot indices as a plug-in built by another
// compiler makes them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "base/files/folders.h"
#include "base/settings/app_init.h"
#include "base/text/zr_string.h"
#include "gix/abi/gix_unknown.h"

class HostFolders {
public:
    HostFolders() {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        root_ = std::wstring(temp) + L"gix_host_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                std::to_wstring(GetTickCount64()) + L"_" + std::to_wstring(++serial_) + L"\\";
        ZrCreateFolders((root_ + L"x64").c_str(), true);
        ZrCreateFolders((root_ + L"settings").c_str(), true);
        ZrStrCpy(savedProgram_, ZrProgramFolder, sizeof(savedProgram_));
        ZrStrCpy(savedSettings_, ZrSettingsFolder, sizeof(savedSettings_));
        ZrStrCpy(ZrProgramFolder, (root_ + L"x64\\").c_str(), sizeof(ZrProgramFolder));
        ZrStrCpy(ZrSettingsFolder, (root_ + L"settings\\").c_str(), sizeof(ZrSettingsFolder));
    }
    ~HostFolders() {
        ZrStrCpy(ZrProgramFolder, savedProgram_, sizeof(ZrProgramFolder));
        ZrStrCpy(ZrSettingsFolder, savedSettings_, sizeof(ZrSettingsFolder));
        std::wstring root = root_.substr(0, root_.size() - 1);
        ZrDeleteFolderTree(root.c_str(), true);
    }
    HostFolders(const HostFolders&) = delete;
    HostFolders& operator=(const HostFolders&) = delete;

    // The folder above the program's folder, with its final '\'.
    const std::wstring& root() const { return root_; }
    std::wstring program() const { return root_ + L"x64\\"; }
    std::wstring settings() const { return root_ + L"settings\\"; }

private:
    static inline int serial_ = 0;
    std::wstring root_;
    wchar_t savedProgram_[MAX_PATH] = {};
    wchar_t savedSettings_[MAX_PATH] = {};
};

template <class Result, class... Args>
Result CallSlot(void* object, int slot, Args... args) {
    using Function = Result(GIX_CALL*)(void*, Args...);
    void** table = *static_cast<void***>(object);
    return reinterpret_cast<Function>(table[slot])(object, args...);
}

inline bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Others may go on writing it meanwhile (a plug-in's call log): a writer that
// opens it then is not refused, and drops no line.
inline std::string ReadBytes(const std::wstring& path) {
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    bytes.resize(GetFileSize(file, nullptr));
    DWORD read = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    bytes.resize(read);
    CloseHandle(file);
    return bytes;
}

// The lines of a text file (a log), without their '\n'.
inline std::vector<std::string> ReadLines(const std::wstring& path) {
    std::vector<std::string> lines;
    const std::string text = ReadBytes(path);
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

inline void WriteBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// The UTF-16 text of a file written with a byte-order mark, without it.
inline std::wstring ReadUtf16(const std::wstring& path) {
    std::string bytes = ReadBytes(path);
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xFE)
        return L"";
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
}
