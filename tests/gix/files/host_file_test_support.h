// A folder of its own under the temporary folder for one test, removed with
// everything in it afterwards, and small file helpers.
#pragma once

#include <windows.h>

#include <string>

#include "gix/abi/gix_file.h"

class ScratchFolder {
public:
    ScratchFolder() {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        path_ = std::wstring(temp) + L"gix_files_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                std::to_wstring(GetTickCount64());
        CreateDirectoryW(path_.c_str(), nullptr);
        path_ += L"\\";
    }
    ~ScratchFolder() {
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW((path_ + L"*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                DeleteFileW((path_ + found.cFileName).c_str());
            } while (FindNextFileW(find, &found));
            FindClose(find);
        }
        RemoveDirectoryW(path_.c_str());
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder with its final '\'.
    const std::wstring& path() const { return path_; }

    std::wstring Write(const wchar_t* name, const std::string& bytes) const {
        std::wstring file = path_ + name;
        HANDLE handle =
            CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(handle);
        return file;
    }

private:
    std::wstring path_;
};

// Reads up to count bytes through the interface.
inline std::string ReadText(IGixFile* file, uint32_t count) {
    std::string text(count, '\0');
    text.resize(file->Read(text.data(), count));
    return text;
}
